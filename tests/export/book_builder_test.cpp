// The book record built from a manuscript: reading order, headings, scene headers, sections,
// styles converted to the record's types, and the ornaments in use.

#include "content/plain_text.h"
#include "design/style_model.h"
#include "export/book_builder.h"
#include "export/ornament_collection.h"
#include "model/records.h"
#include "storage/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace folio::exporting {
namespace {

namespace fs = std::filesystem;

// Holds the input for one test. The helpers append records to source, build() turns them into a
// book, and warnings keeps what the latest build reported. Helpers return a reference into a
// vector, so it is valid until the next record of the same kind is appended; set extra fields
// right after the call.
class BookBuilder : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The last argument 0 keeps a value already set in
  // the environment, so a caller can point the tests at another resources folder.
  static void SetUpTestSuite() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
  }

  // The id is set after the factory call, so tests can refer to parts by a fixed name whatever id
  // the factory gave. The chapter and scene helpers do the same.
  model::Part& part(std::string id, std::string title, int order) {
    model::Part p = model::createPart(std::move(title), order);
    p.id = std::move(id);
    source.manuscript.parts.push_back(p);
    return source.manuscript.parts.back();
  }
  model::Chapter& chapter(std::string id, std::string title,
                          std::optional<std::string> partId = std::nullopt) {
    model::Chapter c = model::createChapter(std::move(title), std::move(partId));
    c.id = std::move(id);
    source.manuscript.chapters.push_back(c);
    return source.manuscript.chapters.back();
  }
  model::Scene& scene(std::string id, std::string chapterId, int order, std::string html) {
    model::Scene s = model::createScene(std::move(chapterId), order);
    s.id = std::move(id);
    s.content = std::move(html);
    source.manuscript.scenes.push_back(s);
    return source.manuscript.scenes.back();
  }
  // Fills the record field by field, and the category picks the list. Appending does not sort, so
  // a test can add sections out of order on purpose.
  model::Section& section(std::string id, std::string type, model::SectionCategory category,
                          int order, std::string html) {
    model::Section s;
    s.id = std::move(id);
    s.type = std::move(type);
    s.category = category;
    s.order = order;
    s.content = std::move(html);
    auto& list = category == model::SectionCategory::Front ? source.manuscript.frontMatter
                                                           : source.manuscript.backMatter;
    list.push_back(s);
    return list.back();
  }

  // Meant for input that should build. Tests that expect a refusal call buildBookData themselves
  // and look at the error. Each call replaces the warnings of the one before.
  BookData build(const ExportSelection& selection = {}, std::string_view target = "print") {
    Result<BookBuild> built = buildBookData(source, selection, target);
    EXPECT_TRUE(built.ok()) << built.error().message;
    warnings = built.value().warnings;
    return built.ok() ? built.value().book : BookData{};
  }

  static std::vector<std::string> ids(const BookData& book) {
    std::vector<std::string> out;
    for (const ChapterData& c : book.chapters)
      out.push_back(c.id);
    return out;
  }

  // Compares documents by their words alone, so a test need not spell out the block structure.
  static std::string text(const content::Document& doc) { return content::plainText(doc); }

  BookSource source;
  std::vector<std::string> warnings;
};

TEST_F(BookBuilder, BookFieldsComeFromTheProject) {
  // An empty title must not reach the book as an empty string; it becomes "Untitled".
  source.manuscript.project.projectTitle = "";
  source.manuscript.project.projectAuthor = "Ann Lee";
  source.manuscript.project.trimSize = "6x9";
  source.manuscript.project.facingPages = true;
  // A book with nothing selected is refused, so even a test of plain project fields needs a
  // chapter.
  chapter("c1", "One");
  BookData book = build();
  EXPECT_EQ(book.title, "Untitled");
  EXPECT_EQ(book.author, "Ann Lee");
  EXPECT_EQ(book.trimSize, "6x9");
  EXPECT_TRUE(book.facingPages);
}

// Chapters outside every part keep their place in a book with two parts.
TEST_F(BookBuilder, ReadingOrderKeepsChaptersOutsideParts) {
  // Added in reverse: the part with order 1 comes first in the list, so the result shows that
  // parts are sorted by order. Chapters, in contrast, keep their place in the list, with c2 and c4
  // outside both parts.
  part("p-late", "The Fall", 1);
  part("p-early", "Part 1", 0);
  chapter("c1", "Arrival", "p-early");
  chapter("c2", "Interlude");
  chapter("c3", "Departure", "p-late");
  chapter("c4", "Coda");
  BookData book = build();
  EXPECT_EQ(ids(book), (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  ASSERT_EQ(book.parts.size(), 2u);
  EXPECT_EQ(book.parts[0].id, "p-early");
  EXPECT_EQ(book.parts[1].id, "p-late");

  ExportSelection selection;
  // c3 is the one chapter of p-late, so leaving it out empties that part.
  selection.excludedChapterIds = {"c3"};
  BookData partial = build(selection);
  EXPECT_EQ(ids(partial), (std::vector<std::string>{"c1", "c2", "c4"}));
  ASSERT_EQ(partial.parts.size(), 1u) << "a part without an included chapter is left out";
  EXPECT_EQ(partial.parts[0].id, "p-early");
}

TEST_F(BookBuilder, ChapterAndPartHeadings) {
  // Three titles for the same rule. "Part 1" merely repeats the label and is dropped, "the fall"
  // is a real title and is capitalised, and "Partridge Hill" must survive although it begins with
  // the letters of "Part".
  part("p1", "Part 1", 0);
  part("p2", "the fall", 1);
  part("p3", "Partridge Hill", 2);
  // A prologue takes its label from its type and uses up no number, so the chapter after it is
  // still Chapter 1.
  chapter("c0", "before it all", "p1").chapterType = "prologue";
  chapter("c1", "THE DARK FOREST", "p1");
  chapter("c2", "", "p2");
  chapter("c3", "Hill", "p3");
  BookData book = build();
  ASSERT_EQ(book.chapters.size(), 4u);
  EXPECT_EQ(book.chapters[0].headingLabel, "Prologue");
  EXPECT_EQ(book.chapters[0].headingTitle, "Before It All");
  EXPECT_EQ(book.chapters[1].headingLabel, "Chapter 1");
  EXPECT_EQ(book.chapters[1].headingTitle, "The Dark Forest");
  // The title joins number and text and keeps the stored capitals, whereas headingTitle is recased
  // for display.
  EXPECT_EQ(book.chapters[1].title, "Chapter 1: THE DARK FOREST");
  EXPECT_EQ(book.chapters[1].headingSeparator, ":");
  EXPECT_EQ(book.chapters[1].headingTitlePage, "off");
  // With an empty title the label stands alone, without a trailing separator. Numbering runs on
  // across parts: c2 is the first chapter of p2 and still gets 2.
  EXPECT_EQ(book.chapters[2].title, "Chapter 2");
  EXPECT_EQ(book.chapters[2].partId, "p2");

  ASSERT_EQ(book.parts.size(), 3u);
  // The number in a part label is spelled out, unlike the digit in a chapter label.
  EXPECT_EQ(book.parts[0].headingLabel, "Part One");
  EXPECT_EQ(book.parts[0].headingTitle, "") << "the label already carries the number";
  EXPECT_EQ(book.parts[1].headingTitle, "The Fall");
  EXPECT_EQ(book.parts[2].headingTitle, "Partridge Hill");
  EXPECT_EQ(book.parts[0].headingLayout, "stacked");
}

TEST_F(BookBuilder, SubtitleFromTheFirstScene) {
  chapter("c1", "One");
  // Added first but with order 1. The subtitle has to come from the scene with the lowest order,
  // so picking the first list entry would give "ignored".
  scene("s2", "c1", 1, "<p>b</p>").chapterSubtitle = "ignored";
  scene("s1", "c1", 0, "<p>a</p>").chapterSubtitle = "THE RETURN";
  BookData book = build();
  EXPECT_EQ(book.chapters[0].subtitle, "The Return");
  ASSERT_EQ(book.chapters[0].scenes.size(), 2u);
  EXPECT_EQ(text(book.chapters[0].scenes[0].content), "a") << "scenes by order";
}

TEST_F(BookBuilder, SceneHeaders) {
  source.manuscript.project.showSceneNumbers = true;
  // Titles are hidden for the whole project, which leaves the location as the line under test. The
  // lower-case "rome" below also shows that location names are capitalised in the header.
  source.manuscript.project.sceneHeaderVisibility = std::map<std::string, bool>{{"title", false}};
  source.locationNames = {{"loc-rome", "rome"}, {"loc-paris", "Paris"}};
  chapter("c1", "Three scenes");
  scene("s1", "c1", 0, "<p>one</p>").locationId = "loc-rome";
  scene("s2", "c1", 1, "<p>two</p>").locationId = "loc-rome";
  scene("s3", "c1", 2, "<p>three</p>").locationId = "loc-paris";
  // The scene before s4 was in Paris too, but in another chapter. Repeated lines are left out
  // within a chapter only, so s4 shows Paris again.
  chapter("c2", "One scene");
  scene("s4", "c2", 0, "<p>alone</p>").locationId = "loc-paris";

  BookData book = build();
  const auto& scenes = book.chapters[0].scenes;
  ASSERT_EQ(scenes.size(), 3u);
  using model::HeaderField;
  using Lines = std::vector<model::HeaderLine>;
  EXPECT_EQ(scenes[0].header.number, 1);
  EXPECT_EQ(scenes[0].header.lines, (Lines{{HeaderField::Location, "Rome"}}));
  // The number stays even where the location line is left out as a repeat.
  EXPECT_EQ(scenes[1].header.number, 2);
  EXPECT_TRUE(scenes[1].header.lines.empty()) << "same location as the scene before";
  EXPECT_EQ(scenes[2].header.lines, (Lines{{HeaderField::Location, "Paris"}}));

  const auto& single = book.chapters[1].scenes;
  ASSERT_EQ(single.size(), 1u);
  EXPECT_FALSE(single[0].header.number) << "no number line in a one-scene chapter";
  EXPECT_EQ(single[0].header.lines, (Lines{{HeaderField::Location, "Paris"}}));
}

// A line the previous scene hides was never shown, so the next scene still shows it.
TEST_F(BookBuilder, HiddenLineOfThePreviousSceneIsNotDeduplicated) {
  source.locationNames = {{"loc", "Rome"}};
  chapter("c1", "One");
  // The reference is used up before s2 is appended, since growing the vector may move its elements
  // and leave this reference dangling.
  model::Scene& first = scene("s1", "c1", 0, "<p>one</p>");
  first.locationId = "loc";
  first.headerVisibility = std::map<std::string, bool>{{"location", false}};
  scene("s2", "c1", 1, "<p>two</p>").locationId = "loc";
  BookData book = build();
  const auto& scenes = book.chapters[0].scenes;
  EXPECT_TRUE(scenes[0].header.empty());
  // Comparing with the stored location of s1 would drop this line, and the reader would not learn
  // the place from either scene. The comparison has to use what was shown.
  ASSERT_EQ(scenes[1].header.lines.size(), 1u);
  EXPECT_EQ(scenes[1].header.lines[0].value, "Rome");
}

TEST_F(BookBuilder, HeaderValuesStayPlainText) {
  chapter("c1", "One");
  // Holds characters that a typesetter or an HTML reader could take for markup. The record keeps
  // them as they are, neither stripped nor escaped. The scene has no location, so the title is the
  // one header line.
  scene("s1", "c1", 0, "<p>x</p>").title = "= #x <b>Y</b>";
  BookData book = build();
  ASSERT_EQ(book.chapters[0].scenes[0].header.lines.size(), 1u);
  EXPECT_EQ(book.chapters[0].scenes[0].header.lines[0].value, "= #x <b>Y</b>");
}

TEST_F(BookBuilder, SectionsSortedLabelledAndSelected) {
  chapter("c1", "One");
  // The dedication is added first but has order 2, so the epigraph with order 1 must come out
  // ahead of it. Labels are derived from the type.
  section("f2", "dedication", model::SectionCategory::Front, 2, "<p>For M.</p>");
  section("f1", "epigraph", model::SectionCategory::Front, 1, "<p>Words.</p>");
  section("b1", "acknowledgments", model::SectionCategory::Back, 0, "<p>Thanks.</p>");
  ExportSelection selection;
  selection.excludedBackMatterIds = {"b1"};
  BookData book = build(selection);
  ASSERT_EQ(book.frontMatter.size(), 2u);
  EXPECT_EQ(book.frontMatter[0].id, "f1");
  EXPECT_EQ(book.frontMatter[0].label, "Epigraph");
  EXPECT_EQ(book.frontMatter[1].sectionType, "dedication");
  EXPECT_EQ(text(book.frontMatter[1].content), "For M.");
  EXPECT_TRUE(book.backMatter.empty());
}

TEST_F(BookBuilder, TitlePageKeepsOnlyWhatTheTypesetterDoesNotPrint) {
  source.manuscript.project.projectTitle = "The Long Road";
  // The doubled space is deliberate: the first case writes the name with one space and the second
  // with a non-breaking one, and both must match, so whitespace is evened out before comparing.
  source.manuscript.project.projectAuthor = "Ann  Lee";
  struct Case {
    const char* html;
    const char* kept; // plain text of what remains, paragraphs joined by blank lines
  };
  // Lines that repeat title or author are dropped whatever their case, with or without "by", even
  // when "by" stands on its own line. Headings and blank paragraphs go as well. Other text stays:
  // "A Novel" is kept, and "Second edition" is lifted out of its blockquote into a plain
  // paragraph.
  const Case cases[] = {
      {"<p>The Long Road</p><p>By Ann Lee</p>", ""},
      {"<p style=\"text-align:center\">THE LONG ROAD</p><p>by</p><p>Ann&nbsp;Lee</p>", ""},
      {"<h1>Heading</h1><p>&nbsp;</p><p>A Novel</p>", "A Novel"},
      {"<blockquote><p>Second edition</p></blockquote><p>the long road</p>", "Second edition"},
  };
  for (const Case& c : cases) {
    // Otherwise the title page of the previous case would still be in the list and the size check
    // would fail.
    source.manuscript.frontMatter.clear();
    section("t", "title-page", model::SectionCategory::Front, 0, c.html);
    BookData book = build();
    // The section stays in the book even when nothing of its text is left, as in the first two
    // cases.
    ASSERT_EQ(book.frontMatter.size(), 1u);
    EXPECT_EQ(text(book.frontMatter[0].content), c.kept) << c.html;
    for (const content::Node& block : book.frontMatter[0].content.blocks) {
      EXPECT_EQ(block.type, content::NodeType::Paragraph);
      EXPECT_FALSE(block.textAlign) << "styles are dropped";
    }
  }
}

TEST_F(BookBuilder, NothingSelectedIsRefused) {
  chapter("c1", "One");
  ExportSelection selection;
  // Excludes the sole chapter of a project that has no sections, so the selection comes out empty.
  selection.excludedChapterIds = {"c1"};
  Result<BookBuild> built = buildBookData(source, selection, "print");
  EXPECT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "Select at least one section to export.");
}

TEST_F(BookBuilder, SelectionFromJson) {
  // Unknown keys are ignored, and null means that nothing is excluded. A list with a non-string
  // entry or a bare string in place of a list is refused, so a malformed selection cannot pass for
  // an empty one.
  auto ok = selectionFromJson(Json{{"excludedChapterIds", {"a", "b"}}, {"other", 1}});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().excludedChapterIds.size(), 2u);
  EXPECT_TRUE(selectionFromJson(nullptr).ok());
  EXPECT_FALSE(selectionFromJson(Json{{"excludedFrontMatterIds", {1}}}).ok());
  EXPECT_FALSE(selectionFromJson(Json{{"excludedBackMatterIds", "b"}}).ok());
}

// Stored values of another type than the record's are converted, never failing the export.
TEST_F(BookBuilder, StylesAreResolvedForTheTargetAndConvertedToTheRecordTypes) {
  chapter("c1", "One");
  Json mine = design::cloneStyleTemplate(design::classicTemplate(), "Mine");
  // A fixed id, so that loadTemplates below can name this clone as the active template.
  mine["id"] = "tpl-mine";
  for (Json& d : mine["definitions"]) {
    if (d["target"] == "paragraph") {
      d["typography"]["lineHeight"] = 1.5;
      // Both targets override the same field with different values, so a mix-up shows: print must
      // give 10pt and the ebook build 1em.
      d["printOverrides"] = {{"typography", {{"fontSize", "10pt"}}}};
      d["ebookOverrides"] = {{"typography", {{"fontSize", "1em"}}}};
    }
    if (d["target"] == "chapter_title") {
      // The stored types are wrong on purpose: a string for the numeric size, a boolean for the
      // title page setting and a string for the scale. They come out as 2.0, "verso" and 1.25.
      d["ornamentation"]["ornamentSize"] = "2";
      d["chapterHeading"]["titlePage"] = true;
      d["chapterHeading"]["stackedTitleScale"] = "1.25";
    }
  }
  source.styles.loadTemplates({mine}, "tpl-mine", Json::object());

  BookData print = build();
  const ResolvedStyle& body = print.styles.at("paragraph");
  EXPECT_EQ(body.string("typography", "lineHeight"), "1.5");
  EXPECT_EQ(body.string("typography", "fontSize"), "10pt");
  EXPECT_EQ(print.styles.at("chapter_title").raw("ornamentation", "ornamentSize"), Json(2.0));
  EXPECT_EQ(print.styles.at("chapter_title").number("chapterHeading", "stackedTitleScale"), 1.25);
  EXPECT_EQ(print.chapters[0].headingTitlePage, "verso") << "legacy true";
  // Each target the style model knows gets an entry, and the loop below checks that four groups
  // are present in each, so readers need not test for missing ones.
  EXPECT_EQ(print.styles.size(), design::StyleModel::shared().targets().size());
  for (const auto& [target, style] : print.styles) {
    for (const char* group : {"typography", "spacing", "alignment", "ornamentation"}) {
      EXPECT_TRUE(style.groups().contains(group)) << target << " " << group;
    }
  }

  // Built from the same source, so the differing font size can only come from the target.
  BookData ebook = build({}, "ebook");
  EXPECT_EQ(ebook.styles.at("paragraph").string("typography", "fontSize"), "1em");
}

// Numbers in text fields become strings without a needless fraction, 12 giving "12" and 1.5 giving
// "1.5". Strings in number and boolean fields are parsed. What cannot be converted, such as an
// array for a font family or "big" for a size, becomes null.
TEST_F(BookBuilder, ToRecordStyleConversions) {
  Json groups = {
      {"typography", {{"lineHeight", 1.5}, {"fontSize", 12}, {"fontFamily", Json::array()}}},
      {"ornamentation",
       {{"ornamentSize", "1.75"}, {"ornamentSizeAbove", "big"}, {"ornamentFlipH", "true"}}},
      {"openingScene", {{"dropCapLines", "3"}, {"textTransformWordCount", -1}}},
      {"printTypography", {{"hyphenation", "true"}}},
  };
  ResolvedStyle style = toRecordStyle(groups);
  EXPECT_EQ(style.raw("typography", "lineHeight"), "1.5");
  EXPECT_EQ(style.raw("typography", "fontSize"), "12");
  EXPECT_TRUE(style.raw("typography", "fontFamily").is_null());
  EXPECT_EQ(style.raw("ornamentation", "ornamentSize"), 1.75);
  EXPECT_TRUE(style.raw("ornamentation", "ornamentSizeAbove").is_null());
  EXPECT_EQ(style.raw("ornamentation", "ornamentFlipH"), true);
  EXPECT_EQ(style.raw("openingScene", "dropCapLines"), 3);
  // Minus one is a number but no possible count of words, so it too becomes null.
  EXPECT_TRUE(style.raw("openingScene", "textTransformWordCount").is_null());
  EXPECT_EQ(style.boolean("printTypography", "hyphenation"), true);
  EXPECT_TRUE(style.groups()["spacing"].is_object()) << "required groups are always present";
}

// Adds a project folder on disk, since image ornaments are read from files relative to projectDir.
class BookOrnaments : public BookBuilder {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder. Deleting
    // it first removes leftovers of an earlier run that ended before TearDown and had the same id.
    dir = fs::temp_directory_path() / ("folio-book-ornaments-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets/ornaments");
    source.projectDir = dir;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the bytes unchanged, zero bytes included, and the temporary stream closes at the end of
  // the statement, so the file is complete before a build reads it. The folder in rel must already
  // exist.
  void file(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
  // Only defines an ornament. It reaches the book's library when a style, an override or a scene
  // uses its id.
  void custom(std::string id, std::string type, std::optional<std::string> value,
              std::string preview = "*") {
    design::OrnamentDefinition o;
    o.id = std::move(id);
    o.name = o.id;
    o.type = std::move(type);
    o.value = std::move(value);
    o.previewText = std::move(preview);
    source.customOrnaments.push_back(o);
  }

  fs::path dir;
};

TEST_F(BookOrnaments, LibraryHoldsEveryOrnamentInUseWithItsBytes) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  // The explicit length matters: without it the string would end at the first zero byte, after
  // "RIFF", and would no longer be recognised as WebP.
  const std::string webp = std::string("RIFF\0\0\0\0WEBPVP8 ", 16);
  file("assets/ornaments/leaf.png", png);
  file("assets/ornaments/wave.webp", webp);
  // An svg ornament carries its markup in the value instead of a path. The script element has to
  // be gone from the result while the circle stays.
  custom("my-svg", "svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><script>x()</script>"
         "<circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>",
         "o");
  custom("leaf", "image", "assets/ornaments/leaf.png");
  custom("wave", "image", "assets/ornaments/wave.webp");
  custom("gone", "image", "assets/ornaments/gone.png");
  custom("escape", "image", "../outside.png");
  custom("star", "unicode", "✦", "✦");
  custom("unused", "unicode", "x");

  model::Chapter& c = chapter("c1", "One");
  // Two of the ornaments are used through chapter overrides and the others through the scene's
  // HTML, so both ways of using one are covered.
  c.ornamentOverrides = {{"chapter_title", {{"ornamentAbove", "leaf"}}},
                         {"scene_break", {{"ornament", "star"}}}};
  scene(
      "s1", "c1", 0,
      "<p>a <span class=\"ornament-inline\" data-ornament-id=\"my-svg\" "
      "data-ornament-size=\"1\"></span></p>"
      "<div class=\"ornament-block\" data-ornament-id=\"wave\" data-ornament-size=\"1\"></div>"
      "<div class=\"ornament-block\" data-ornament-id=\"gone\" data-ornament-size=\"1\"></div>"
      "<div class=\"ornament-block\" data-ornament-id=\"escape\" data-ornament-size=\"1\"></div>"
      "<div class=\"ornament-block\" data-ornament-id=\"nowhere\" data-ornament-size=\"1\"></div>");

  BookData book = build();
  EXPECT_EQ(book.chapters[0].ornamentOverrides.ornamentAbove, "leaf");
  EXPECT_EQ(book.chapters[0].ornamentOverrides.sceneBreakOrnament, "star");

  const auto& lib = book.ornamentLibrary;
  ASSERT_TRUE(lib.contains("my-svg"));
  EXPECT_EQ(lib.at("my-svg").imageExt, "svg");
  ASSERT_TRUE(lib.at("my-svg").imageData);
  EXPECT_NE(lib.at("my-svg").imageData->find("<circle"), std::string::npos);
  EXPECT_EQ(lib.at("my-svg").imageData->find("script"), std::string::npos) << "sanitised";
  EXPECT_EQ(lib.at("my-svg").value, "o") << "an svg entry's value is its preview text";

  ASSERT_TRUE(lib.contains("leaf"));
  // The image data is the file's content byte for byte, and the extension comes out without a dot.
  EXPECT_EQ(lib.at("leaf").imageData, png);
  EXPECT_EQ(lib.at("leaf").imageExt, "png");
  ASSERT_TRUE(lib.contains("star"));
  EXPECT_EQ(lib.at("star").value, "✦");
  EXPECT_FALSE(lib.at("star").imageData);

  // The first three are used but cannot be embedded. "nowhere" is used but has no definition, and
  // "unused" is defined but not used; neither of these two adds a warning, which is why the count
  // below is 3 and not 5.
  for (const char* left : {"wave", "gone", "escape", "nowhere", "unused"}) {
    EXPECT_FALSE(lib.contains(left)) << left;
  }
  EXPECT_EQ(warnings.size(), 3u) << "webp, missing file, path outside the project";
  for (const std::string& w : warnings)
    EXPECT_FALSE(w.empty());
}

// The style's own ornaments count too; a built-in ornament is found by its id.
TEST_F(BookOrnaments, StyleOrnamentsAreCollected) {
  chapter("c1", "One");
  ResolvedStyles styles;
  styles["scene_break"] =
      toRecordStyle({{"ornamentation", {{"ornament", "a"}, {"cornerOrnament", "b"}}}});
  // Left empty, so both ids must come from the style. Neither has a definition, which shows that
  // collecting the ids does not look them up.
  BookData book;
  auto used = collectUsedOrnamentIds(styles, book);
  EXPECT_EQ(used, (std::set<std::string, std::less<>>{"a", "b"}));
}

TEST(ImageKind, FromTheFirstBytes) {
  struct Case {
    std::string bytes;
    const char* kind;
  };
  // Unrecognised data falls back to png. A WebP header must be longer than 12 bytes: four for
  // RIFF, four for the size and four for WEBP make 12, which still gives png, while one byte more
  // gives webp. Likewise the cut-off "<?xm" is not taken for XML.
  const Case cases[] = {
      {std::string("\x89PNG", 4), "png"},
      {std::string("\xFF\xD8\xFF\xE0", 4), "jpg"},
      {"GIF89a", "gif"},
      {std::string("RIFF\0\0\0\0WEBPV", 13), "webp"},
      {std::string("RIFF\0\0\0\0WEBP", 12), "png"},
      {"<svg xmlns=''/>", "svg"},
      {"<?xml version='1.0'?><svg/>", "svg"},
      {"<?xm", "png"},
      {"ab", "png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detectImageKind(c.bytes), c.kind) << c.bytes;
}

TEST(LocationNames, ReadFromTheProjectFolder) {
  const fs::path dir =
      fs::temp_directory_path() / ("folio-book-locations-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "reference/locations");
  // Of the three files one is usable. The unparsable file and the one without a name are skipped,
  // and neither keeps rome.json from being read. The name comes from the JSON, not from the file
  // name.
  std::ofstream(dir / "reference/locations/rome.json") << R"({"id":"loc-1","name":"Rome"})";
  std::ofstream(dir / "reference/locations/bad.json") << "{not json";
  std::ofstream(dir / "reference/locations/noname.json") << R"({"id":"loc-2"})";
  auto names = readLocationNames(dir);
  EXPECT_EQ(names, (std::map<std::string, std::string, std::less<>>{{"loc-1", "Rome"}}));
  fs::remove_all(dir);
}

} // namespace
} // namespace folio::exporting
