/*
 * Writes small hand-made books with the EPUB writer and checks the archive that comes out. Most
 * tests change a shortBook(), pass it to build(), which writes it and unpacks the result, then
 * pick a document with findEntry() and query it through parseXml(). Others call writeEpub(),
 * epubIdentifier(), exportEpub() or epubFileNameFor() directly, to compare bytes, identifiers,
 * files on disk and offered names. The expected values rest on the fixed clock and on the texts in
 * shortBook().
 */
#include "epub_test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <regex>

namespace folio::exporting {
namespace {

using namespace testing;

// A document that isn't well-formed fails the running test here, with its name and full text in
// the message. EXPECT is used because ASSERT can't be used in a function that returns a value.
pugi::xml_document parseXml(const ZipEntry& e) {
  pugi::xml_document doc;
  // load_buffer() copies the bytes, so the document stays valid after the entry is gone. Calls
  // that parse an entry of a temporary build() result depend on this.
  const auto r = doc.load_buffer(e.data.data(), e.data.size());
  EXPECT_TRUE(r) << e.name << ": " << r.description() << "\n" << e.data;
  return doc;
}

// Writes the book and reads the archive straight back. When a list is passed for the warnings its
// old content is replaced, not extended, so one list can serve several builds.
std::vector<ZipEntry> build(const BookData& book, const EpubOptions& options = fixedOptions(),
                            std::vector<std::string>* warnings = nullptr) {
  Result<EpubBook> r = writeEpub(book, options);
  EXPECT_TRUE(r.ok()) << r.error().message;
  if (warnings)
    *warnings = r.value().warnings;
  return readZip(r.value().bytes);
}

// Gives the manifest ids in reading order, such as "front-1" or "chapter-2", which are not file
// names.
std::vector<std::string> spine(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> out;
  auto opf = parseXml(*findEntry(entries, "OEBPS/content.opf"));
  for (auto item : opf.child("package").child("spine").children("itemref"))
    out.push_back(item.attribute("idref").value());
  return out;
}

// The pieces are joined without a separator, so a phrase that inline elements cut into several
// text nodes can still be found whole.
std::string allText(const pugi::xml_node& node) {
  std::string out;
  for (auto n : node.select_nodes(".//text()"))
    out += n.node().value();
  return out;
}

TEST(EpubWriter, ContainerLayoutIsOrderedStoredFirstAndWellFormed) {
  const auto entries = build(shortBook());
  std::vector<std::string> names;
  for (const auto& e : entries)
    names.push_back(e.name);
  // The book has one front section but two front files: front-1 is the generated title page and
  // front-2 the dedication. The comparison covers the order as well as the names.
  const std::vector<std::string> expected = {"mimetype",
                                             "META-INF/container.xml",
                                             "OEBPS/content.opf",
                                             "OEBPS/nav.xhtml",
                                             "OEBPS/styles.css",
                                             "OEBPS/front-1.xhtml",
                                             "OEBPS/front-2.xhtml",
                                             "OEBPS/chapter-1.xhtml",
                                             "OEBPS/chapter-2.xhtml",
                                             "OEBPS/back-1.xhtml"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(entries[0].data, "application/epub+zip");
  // The EPUB container format wants this entry first and uncompressed, so that the type can be
  // read at a fixed place in the file.
  EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
  for (const auto& e : entries) {
    if (e.name != "mimetype") {
      EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    }
    std::tm tm{};
    // The archive stores a time without a zone and libzip reads it as local time, so localtime_r()
    // gives back the stored year in whatever zone the test runs.
    localtime_r(&e.mtime, &tm);
    // The options say 2026, so this shows that the entries carry a fixed date of their own instead
    // of the export time.
    EXPECT_EQ(tm.tm_year + 1900, 2000) << e.name;
    // The returned document is dropped; the call is made for the well-formedness check inside
    // parseXml().
    if (e.name.ends_with(".xhtml") || e.name.ends_with(".opf") || e.name.ends_with(".xml"))
      parseXml(e);
  }
  // The generated title page comes first and carries title, subtitle, byline and author.
  auto title = parseXml(*findEntry(entries, "OEBPS/front-1.xhtml"));
  auto div = title.child("html").child("body").child("div");
  EXPECT_STREQ(div.attribute("class").value(), "front-matter title-page");
  EXPECT_STREQ(div.child("h1").text().get(), "The Lantern Road");
  EXPECT_STREQ(div.find_child_by_attribute("div", "class", "subtitle").text().get(), "A Novel");
  EXPECT_STREQ(div.find_child_by_attribute("p", "class", "author").text().get(), "Ryan Howard");
}

TEST(EpubWriter, PackageMetadataFollowsTheAuthorAndTheClock) {
  struct Case {
    std::optional<std::string> author;
    std::string creator;
    std::string fileAs; // empty: none
    bool rights;
  };
  const Case cases[] = {{"Ryan Howard", "Ryan Howard", "Howard, Ryan", true},
                        {"Mary Ann Evans", "Mary Ann Evans", "Evans, Mary Ann", true},
                        {"Madonna", "Madonna", "", true},
                        {std::nullopt, "Unknown Author", "", false}};
  for (const Case& c : cases) {
    BookData book = shortBook();
    book.author = c.author;
    auto opf = parseXml(*findEntry(build(book), "OEBPS/content.opf"));
    auto meta = opf.child("package").child("metadata");
    EXPECT_EQ(std::string(meta.child("dc:creator").text().get()), c.creator);
    auto fileAs = meta.find_child_by_attribute("meta", "property", "file-as");
    // Where the element is absent pugixml returns an empty node whose text is "", which is what
    // the cases without a sort form compare with.
    EXPECT_EQ(std::string(fileAs.text().get()), c.fileAs);
    EXPECT_EQ(!meta.child("dc:rights").empty(), c.rights);
    // The author may be dereferenced below because the one case without an author has rights set
    // to false.
    if (c.rights) {
      EXPECT_EQ(std::string(meta.child("dc:rights").text().get()),
                "Copyright \u00A9 2026 " + *c.author);
    }
    EXPECT_STREQ(meta.child("dc:date").text().get(), "2026-06-11");
    // regex_match() has to cover the whole text, so anything before the prefix or after the last
    // hexadecimal digit fails the test.
    EXPECT_TRUE(std::regex_match(
        meta.child("dc:identifier").text().get(),
        std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  }
}

TEST(EpubWriter, SameBookSameDayGivesTheSameBytesAndContentChangesTheIdentifier) {
  const BookData book = shortBook();
  // Two separate runs over the same input: a random value or the real time anywhere in the archive
  // would make the bytes differ.
  const Result<EpubBook> a = writeEpub(book, fixedOptions());
  const Result<EpubBook> b = writeEpub(book, fixedOptions());
  ASSERT_FALSE(a.value().bytes.empty());
  EXPECT_EQ(a.value().bytes, b.value().bytes);
  BookData changed = book;
  // Title and author stay the same, so the differing identifier must come from the text of the
  // scene.
  changed.chapters[1].scenes[0] = scene("<p>A different morning.</p>");
  EXPECT_NE(epubIdentifier(book), epubIdentifier(changed));
  // A second book built from scratch with equal content has the same identifier, so it depends on
  // values and not on the particular object.
  EXPECT_EQ(epubIdentifier(book), epubIdentifier(shortBook()));
}

TEST(EpubWriter, EveryAuthorValueIsEscapedInEveryDocument) {
  // Holds the ampersand, both kinds of quote and both angle brackets, so a missed escape shows in
  // element text as well as in attributes.
  const std::string evil = "Tom & \"Jerry\" <script>alert('x')</script>";
  BookData book = shortBook();
  book.title = evil;
  book.subtitle = evil;
  book.author = evil;
  book.chapters[0].headingTitle = evil;
  // Set by hand, since chapter() put the full title together before headingTitle was changed.
  book.chapters[0].title = "Chapter 1: " + evil;
  book.chapters[0].subtitle = evil;
  book.chapters[0].scenes[0].header.lines = {{model::HeaderField::Title, evil},
                                             {model::HeaderField::Location, evil}};
  book.frontMatter[0].label = evil;
  book.backMatter[0].label = evil;
  // Two parts are needed here: a book with a single part gets no part pages, and the label would
  // go unchecked there.
  PartData p1{"p1", evil, "Part 1", evil, "stacked", ""};
  PartData p2{"p2", "Two", "Part 2", "", "stacked", ""};
  book.parts = {p1, p2};
  book.chapters[0].partId = "p1";
  book.chapters[1].partId = "p2";
  OrnamentData glyph{"unicode", evil, evil, 1.0, std::nullopt, ""};
  book.ornamentLibrary.emplace("evil", glyph);
  book.styles["chapter_title"] =
      ResolvedStyle(Json{{"ornamentation", {{"ornamentAbove", "evil"}}}});

  const auto entries = build(book);
  // Guards against a loop that passes without having met the first chapter, for instance after a
  // change of file names.
  bool sawScene = false;
  for (const auto& e : entries) {
    if (!e.name.ends_with(".xhtml") && !e.name.ends_with(".opf"))
      continue;
    // Looks at the raw bytes, where an escaped title shows "&lt;script" and so doesn't match.
    EXPECT_EQ(e.data.find("<script"), std::string::npos) << e.name;
    auto doc = parseXml(e);
    // The parsed tree is checked as well, which would also catch a script element written with a
    // namespace prefix.
    EXPECT_TRUE(doc.select_node("//*[local-name()='script']").node().empty()) << e.name;
    if (e.name == "OEBPS/chapter-1.xhtml") {
      auto loc = doc.select_node("//*[@class='scene-header-location']").node();
      // The parser undoes one level of escaping, so equality means the text was escaped exactly
      // once. Escaped twice, it would come back with a visible "&amp;".
      EXPECT_EQ(std::string(loc.text().get()), evil);
      EXPECT_NE(allText(doc).find(evil), std::string::npos);
      sawScene = true;
    }
  }
  EXPECT_TRUE(sawScene);
}

TEST(EpubWriter, PartsNestInTheContentsAndChaptersOutsideAPartKeepTheirPlace) {
  BookData book = shortBook();
  book.chapters.insert(book.chapters.begin(),
                       chapter("pro", "Prologue", "", {scene("<p>Before.</p>")}));
  book.chapters.push_back(chapter("c3", "Chapter 3", "Far", {scene("<p>Far.</p>")}));
  book.chapters.push_back(chapter("epi", "Epilogue", "", {scene("<p>After.</p>")}));
  // With the prologue in front, indexes 1 and 2 are Chapter 1 and Chapter 2, both in the first
  // part, and index 3 is Chapter 3 in the second. Prologue and epilogue belong to no part.
  book.chapters[1].partId = "p1";
  book.chapters[2].partId = "p1";
  book.chapters[3].partId = "p2";
  book.parts = {PartData{"p1", "Part One: Sea", "Part One", "Sea", "stacked", ""},
                PartData{"p2", "Part Two", "Part Two", "", "stacked", ""}};
  const auto entries = build(book);
  // Files are numbered over all chapters, so the prologue is chapter-1 and the book's "Chapter 1"
  // is chapter-2. Each part page stands directly before the first chapter of its part.
  EXPECT_EQ(spine(entries),
            (std::vector<std::string>{"front-1", "front-2", "chapter-1", "part-1", "chapter-2",
                                      "chapter-3", "part-2", "chapter-4", "chapter-5", "back-1"}));
  auto nav = parseXml(*findEntry(entries, "OEBPS/nav.xhtml"));
  auto list = nav.select_node("//*[local-name()='nav']/*[local-name()='ol']").node();
  std::vector<std::string> top;
  // Takes direct children only, so chapters nested under a part don't show up in this list.
  for (auto li : list.children("li"))
    top.push_back(li.child("a").text().get());
  // The generated title page is not listed.
  EXPECT_EQ(top, (std::vector<std::string>{"Dedication", "Prologue", "Part One: Sea", "Part Two",
                                           "Epilogue", "About the Author"}));
  // Looked up by its label, so the check of the nested list doesn't depend on its position.
  auto partOne = list.find_child(
      [](pugi::xml_node li) { return std::string(li.child("a").text().get()) == "Part One: Sea"; });
  std::vector<std::string> nested;
  for (auto li : partOne.child("ol").children("li"))
    nested.push_back(li.child("a").attribute("href").value());
  EXPECT_EQ(nested, (std::vector<std::string>{"chapter-2.xhtml", "chapter-3.xhtml"}));
  // A stacked part with a title below its label.
  auto part = parseXml(*findEntry(entries, "OEBPS/part-1.xhtml"));
  EXPECT_STREQ(part.select_node("//*[@class='stacked-part-title']").node().text().get(), "Sea");

  // One part: no part pages, a flat list.
  BookData one = shortBook();
  one.parts = {PartData{"p1", "Only", "Part One", "", "stacked", ""}};
  for (auto& c : one.chapters)
    c.partId = "p1";
  const auto flat = build(one);
  // No part page exists even though every chapter names the part; the number of parts decides, not
  // the chapters.
  EXPECT_EQ(findEntry(flat, "OEBPS/part-1.xhtml"), nullptr);
  EXPECT_EQ(spine(flat),
            (std::vector<std::string>{"front-1", "front-2", "chapter-1", "chapter-2", "back-1"}));
}

TEST(EpubWriter, ScenesAreSeparatedByOneBreakWithTheFallbackWithoutAnOrnament) {
  BookData book = shortBook();
  auto doc = parseXml(*findEntry(build(book), "OEBPS/chapter-1.xhtml"));
  auto breaks = doc.select_nodes("//*[@class='scene-break']");
  // Two scenes give one break, between them: none before the first scene and none after the last.
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_STREQ(breaks.first().node().child("div").text().get(), "***");
  // Headers, opening paragraph and attribution.
  EXPECT_EQ(doc.select_nodes("//*[@class='scene-header']").size(), 2u);
  EXPECT_STREQ(doc.select_node("//*[@class='attribution']").node().name(), "p");

  // The scene break style refers to the ornament by its library id, so both the style and the
  // library entry are needed for the glyph to appear.
  book.styles["scene_break"] = ResolvedStyle(Json{{"ornamentation", {{"ornament", "dinkus"}}}});
  book.ornamentLibrary.emplace(
      "dinkus", OrnamentData{"unicode", "\xE2\x81\x82", "\xE2\x81\x82", 1.2, std::nullopt, ""});
  book.chapters[0].ornamentOverrides.sceneBreakOrnament = "";
  doc = parseXml(*findEntry(build(book), "OEBPS/chapter-1.xhtml"));
  auto ornament = doc.select_node("//*[@class='scene-break']/*[@class='ornament']").node();
  EXPECT_STREQ(ornament.text().get(), "\xE2\x81\x82");
  // The scale 1.2 of the library entry becomes the font size in em.
  EXPECT_STREQ(ornament.attribute("style").value(), "font-size: 1.2em;");
}

TEST(EpubWriter, OpeningTreatmentMarksTheFirstParagraphsAndWrapsTheFirstPhrase) {
  BookData book = shortBook();
  book.styles["first_paragraph"] = ResolvedStyle(
      Json{{"openingScene",
            {{"textTransformType", "uppercase"}, {"textTransformScope", "firstPhrase"}}}});
  auto doc = parseXml(*findEntry(build(book), "OEBPS/chapter-1.xhtml"));
  auto opening = doc.select_node("//*[local-name()='p'][@class='opening-paragraph']").node();
  // The phrase ends before the comma: of "It was night, and cold." the span holds "It was night",
  // without the comma.
  EXPECT_STREQ(opening.child("span").text().get(), "It was night");
  auto scene = doc.select_node("//*[local-name()='p'][@class='scene-opening']").node();
  // This scene has a full stop before any comma, and the stop belongs to the phrase: "Later that
  // day. Rain." gives "Later that day."
  EXPECT_STREQ(scene.child("span").text().get(), "Later that day.");

  // With a drop cap the chapter opening keeps its text whole; later scenes still transform.
  book.styles["first_paragraph"] = ResolvedStyle(
      Json{{"openingScene", {{"dropCapEnabled", true}, {"textTransformType", "smallCaps"}}}});
  doc = parseXml(*findEntry(build(book), "OEBPS/chapter-1.xhtml"));
  EXPECT_TRUE(
      doc.select_node("//*[@class='opening-paragraph']/*[local-name()='span']").node().empty());
  // The drop cap affects just the chapter opening, so the second scene still gets its span.
  EXPECT_FALSE(
      doc.select_node("//*[@class='scene-opening']/*[local-name()='span']").node().empty());
}

TEST(EpubWriter, ImagesArePackedWithTheirOwnMediaTypeAndNothingPointsOutside) {
  BookData book = shortBook();
  // Four pictures with different fates: the GIF is supplied below, the second has no entry in
  // book.images, the WebP has one but in a format that isn't packed, and the last is a web
  // address.
  book.chapters[1].scenes[0] =
      scene("<p>Pictures.</p><img src=\"assets/images/map.gif\" alt='A \"map\" &amp; more'>"
            "<img src=\"assets/images/missing.png\" alt=\"gone\"><img "
            "src=\"assets/images/photo.webp\" alt=\"w\">"
            "<img src=\"https://example.com/remote.png\" alt=\"r\">");
  // The drawing carries a script element and an event attribute, neither of which may reach the
  // page. Its size of 20 × 10 is the base for the scaling check at the end of this test.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
      "<script>alert(1)</script><path d=\"M0 0L20 10\" onclick=\"x()\"/></svg>";
  book.ornamentLibrary.emplace("leaf", OrnamentData{"svg", "", "leaf", 1.0, svg, "svg"});
  // Eight signature bytes and the four letters of "rest" make the length of 12.
  book.ornamentLibrary.emplace("stamp",
                               OrnamentData{"image", "assets/ornaments/stamp.png", "stamp", 1.0,
                                            std::string("\x89PNG\r\n\x1a\nrest", 12), "png"});
  book.chapters[0].scenes[0] =
      scene("<p>Leaf <span class=\"ornament-inline\" data-ornament-id=\"leaf\" "
            "data-ornament-size=\"1.5\"></span> here.</p>"
            "<div class=\"ornament-block\" data-ornament-id=\"stamp\"></div>");
  EpubOptions options = fixedOptions();
  book.images["assets/images/map.gif"] = ExportImage{"GIF89a....", "gif"};
  // A record built by hand can hold what the builder would have turned into PNG.
  book.images["assets/images/photo.webp"] =
      ExportImage{std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "webp"};
  std::vector<std::string> warnings;
  const auto entries = build(book, options, &warnings);
  EXPECT_EQ(warnings.size(), 3u); // missing, WebP, remote

  auto opf = parseXml(*findEntry(entries, "OEBPS/content.opf"));
  auto manifest = opf.child("package").child("manifest");
  std::map<std::string, std::string> types;
  for (auto item : manifest.children("item")) {
    const std::string href = item.attribute("href").value();
    types[href] = item.attribute("media-type").value();
    // Manifest paths are relative to the folder of content.opf, so the folder is put in front to
    // find the entry. A manifest line without a file behind it fails here.
    EXPECT_NE(findEntry(entries, "OEBPS/" + href), nullptr) << href;
  }
  // A missing path makes operator[] add an empty string, so the comparison fails with a readable
  // message and doesn't crash.
  EXPECT_EQ(types["images/image-1.gif"], "image/gif");
  EXPECT_EQ(types["images/stamp.png"], "image/png");
  // EPUB 3 wants pages with inline SVG marked in the manifest. Chapter 1 holds the leaf drawing
  // and is marked; Chapter 2 has none, and its missing attribute reads as an empty string.
  EXPECT_STREQ(
      manifest.find_child_by_attribute("item", "id", "chapter-1").attribute("properties").value(),
      "svg");
  EXPECT_STREQ(
      manifest.find_child_by_attribute("item", "id", "chapter-2").attribute("properties").value(),
      "");

  auto ch2 = parseXml(*findEntry(entries, "OEBPS/chapter-2.xhtml"));
  auto imgs = ch2.select_nodes("//*[local-name()='img']");
  // Of the four pictures just the GIF is left as an img element; the three that caused warnings
  // must not leave a dangling reference.
  ASSERT_EQ(imgs.size(), 1u);
  EXPECT_STREQ(imgs.first().node().attribute("src").value(), "images/image-1.gif");
  EXPECT_STREQ(imgs.first().node().attribute("alt").value(), "A \"map\" & more");

  const ZipEntry& ch1 = *findEntry(entries, "OEBPS/chapter-1.xhtml");
  EXPECT_EQ(ch1.data.find("script"), std::string::npos);
  EXPECT_EQ(ch1.data.find("onclick"), std::string::npos);
  // The 20 × 10 drawing placed at size 1.5 comes out as 30 × 15.
  EXPECT_NE(ch1.data.find("width=\"30\" height=\"15\""), std::string::npos) << ch1.data;
  EXPECT_NE(ch1.data.find("src=\"images/stamp.png\""), std::string::npos);
}

TEST(EpubWriter, CoverIsPackedOnlyWhenItIsAPng) {
  BookData book = shortBook();
  EpubOptions options = fixedOptions();
  // The PNG signature of eight bytes followed by "cover", 13 in all; the test needs no decodable
  // picture to have it accepted.
  options.coverPng = std::string("\x89PNG\r\n\x1a\ncover", 13);
  auto entries = build(book, options);
  ASSERT_NE(findEntry(entries, "OEBPS/cover.xhtml"), nullptr);
  EXPECT_EQ(spine(entries).front(), "cover-page");
  auto opf = parseXml(*findEntry(entries, "OEBPS/content.opf"));
  // This meta element is the EPUB 2 way to name the cover, which older reading programs still look
  // for.
  EXPECT_FALSE(opf.select_node("//*[@name='cover'][@content='cover-image']").node().empty());

  options.coverPng = "not a picture";
  std::vector<std::string> warnings;
  entries = build(book, options, &warnings);
  // A cover of the wrong kind doesn't stop the export: the book is written without one and a
  // single warning says so.
  EXPECT_EQ(findEntry(entries, "OEBPS/cover.xhtml"), nullptr);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(EpubWriter, ExportWritesAtomicallyAndReportsAFailedWrite) {
  const auto dir = std::filesystem::temp_directory_path() / "folio-epub-export";
  // Leftovers of an earlier run would upset the count of files at the end of the test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto target = dir / "book.epub";
  const Result<std::vector<std::string>> ok = exportEpub(shortBook(), fixedOptions(), target);
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  // The lambda's bytes and the list from readZip() are temporaries that live until the comparison
  // is done, so front() refers to a live entry.
  EXPECT_EQ(readZip([&] {
              std::ifstream in(target, std::ios::binary);
              return std::string(std::istreambuf_iterator<char>(in), {});
            }())
                .front()
                .name,
            "mimetype");
  // A folder in the way: the export fails with a sentence and leaves nothing behind.
  const Result<std::vector<std::string>> bad = exportEpub(shortBook(), fixedOptions(), dir);
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(bad.error().message.empty());
  // The one file left is book.epub from the first export; a partial file left in the folder would
  // make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(EpubWriter, OfferedFileName) {
  EXPECT_EQ(epubFileNameFor("The Lantern Road!"), "the-lantern-road.epub");
  // Letters outside a–z and other signs become hyphens, a run of them just one, and hyphens at the
  // ends are cut. So "é" gives one hyphen, "à" with the space after it also one, and the outer
  // "--" vanish.
  EXPECT_EQ(epubFileNameFor("  --Déjà vu 2--"), "d-j-vu-2.epub");
  // When no usable character remains, a fixed name takes over, so the offer is never a bare
  // extension.
  EXPECT_EQ(epubFileNameFor("???"), "book.epub");
}

} // namespace
} // namespace folio::exporting
