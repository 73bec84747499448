/*
 * Builds small EPUB archives in a temporary directory, runs them through readEpub and checks the
 * Markdown, pictures, warnings and error messages that come back. Tests about the content of a
 * book describe it as manifest items, a spine and files, which bookWith turns into archive
 * entries; readBook then writes and reads the archive. Tests that need another layout list the
 * entries by hand. Where the exact Markdown spelling does not matter, the result is turned into
 * HTML with content::markdownToHtml before comparing.
 */
#include "import/readers.h"

#include "content/content.h"

#include "test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::importing {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using ::testing::Not;

using Items = std::vector<std::tuple<std::string, std::string, std::string>>;
constexpr const char* kXhtml = "application/xhtml+xml";

// The archive has one fixed name, so a test that calls this repeatedly with the same directory
// reuses the path, and each call must write its archive before reading it. Tests that need two
// books at once would need two directories.
Result<ReaderOutput> readBook(const TempDir& dir, const std::vector<ZipEntry>& entries) {
  const fs::path file = dir / "book.epub";
  writeZip(file, entries);
  return readEpub(file);
}

// The package file sits in OEBPS, so item paths are relative to that folder while the files carry
// full archive names: item "text/one.xhtml" needs a file "OEBPS/text/one.xhtml". The spine holds
// item ids, not paths.
std::vector<ZipEntry> bookWith(const Items& items, const std::vector<std::string>& spine,
                               std::vector<ZipEntry> files) {
  std::vector<ZipEntry> entries = {{"mimetype", "application/epub+zip"},
                                   {"META-INF/container.xml", containerXml("OEBPS/content.opf")},
                                   {"OEBPS/content.opf", opfXml(items, spine)}};
  // The files parameter is taken by value, so its entries can be moved out here without touching
  // anything the caller still holds.
  for (ZipEntry& f : files)
    entries.push_back(std::move(f));
  return entries;
}

// The manifest lists c2 before c1 while the spine has them the other way round, so only a reader
// that follows the spine gives the expected order. The spine also names the nav and a style sheet,
// and neither may add text.
TEST(Epub, Epub3ReadsTheSpineInOrderAndSkipsTheNav) {
  TempDir dir;
  const Result<ReaderOutput> result = readBook(
      dir, bookWith({{"nav", "nav.xhtml", kXhtml},
                     {"c2", "text/two.xhtml", kXhtml},
                     {"c1", "text/one.xhtml", kXhtml},
                     {"css", "style.css", "text/css"}},
                    {"nav", "c1", "c2", "css"},
                    {{"OEBPS/nav.xhtml",
                      xhtml("<nav epub:type=\"toc\"><ol><li><a href=\"text/one.xhtml\">Contents "
                            "entry</a></li></ol></nav>")},
                     {"OEBPS/text/one.xhtml",
                      xhtml("<section><h1 class=\"chapter\">Chapter One</h1><p>It was "
                            "<em>dark</em>.<a epub:type=\"noteref\" href=\"#n1\"><sup>1</sup></a>"
                            "</p><hr/><p>Later.</p><aside epub:type=\"footnote\" id=\"n1\"><p>A "
                            "note. <a role=\"doc-backlink\" href=\"#r1\">\xE2\x86\xA9</a></p>"
                            "</aside></section><section epub:type=\"footnotes\"><hr/>"
                            "<p>Rear note.</p></section>")},
                     {"OEBPS/text/two.xhtml",
                      xhtml("<h1>Chapter Two</h1><p>Morning &amp; tea.</p><p>&#160;</p>"
                            "<ol type=\"1\"><li>Toast</li></ol>")},
                     {"OEBPS/style.css", "p { color: red }"}}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  // One string pins several rules. The note reference becomes an escaped [1], and the rule between
  // two paragraphs becomes a scene break, but the one that opens the footnotes section does not.
  // The back link arrow disappears, and so does the paragraph holding just a no-break space.
  EXPECT_EQ(result.value().markdown, "# Chapter One\n\nIt was *dark*.\\[1\\]\n\n---\n\nLater.\n\nA "
                                     "note.\n\nRear note.\n\n# Chapter Two\n\nMorning & tea.\n\n"
                                     "1.  Toast");
  EXPECT_THAT(result.value().markdown, Not(HasSubstr("Contents entry")));
  EXPECT_THAT(result.value().markdown, Not(HasSubstr("Head title")));
}

TEST(Epub, Epub2WithNcxAndXhtmlDoctype) {
  TempDir dir;
  // The doctype names an external DTD but has no internal subset. XML itself predefines neither
  // nbsp nor mdash, so the chapter below imports in full only if the reader knows these names
  // without fetching the DTD.
  const std::string doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                              "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";
  // The package file is at the archive root here, so item paths have no folder in front. The item
  // path "chapter%201.html" must be percent-decoded to match the entry "chapter 1.html"; without
  // that the chapter would not be found.
  std::vector<ZipEntry> entries = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml", containerXml("content.opf")},
      {"content.opf",
       opfXml({{"ncx", "toc.ncx", "application/x-dtbncx+xml"}, {"c1", "chapter%201.html", kXhtml}},
              {"c1"}, "2.0")},
      {"toc.ncx", "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">"
                  "<navMap><navPoint><navLabel><text>NCX label</text></navLabel></navPoint>"
                  "</navMap></ncx>"},
      {"chapter 1.html",
       xhtml("<h2>Opening</h2><p>One&nbsp;two &mdash; three &#x2026; &lt;four&gt;</p>", doctype)}};
  const Result<ReaderOutput> result = readBook(dir, entries);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The named dash and the numeric reference x2026 come out as UTF-8 characters, while the
  // no-break space and the angle brackets stay as references in the HTML. Comparing HTML also
  // proves that the Markdown does not turn the escaped brackets into a tag.
  EXPECT_EQ(content::markdownToHtml(result.value().markdown),
            "<h2>Opening</h2><p>One&nbsp;two \xE2\x80\x94 three \xE2\x80\xA6 &lt;four&gt;</p>");
  EXPECT_THAT(result.value().markdown, Not(HasSubstr("NCX label")));
}

// These notes carry no epub:type or role, so the class names footnote-ref, footnotes and
// footnote-back are what is left to tell the reference, the note section and the back link apart.
TEST(Epub, Epub2NotesMarkedByClassOpenNoSceneAndLoseTheirBackLinks) {
  TempDir dir;
  const Result<ReaderOutput> result = readBook(
      dir, bookWith({{"c1", "one.xhtml", kXhtml}}, {"c1"},
                    {{"OEBPS/one.xhtml",
                      xhtml("<h1>Chapter One</h1><p>Hello.<a href=\"#fn1\" class=\"footnote-ref\" "
                            "id=\"r1\">1</a></p><div class=\"footnotes\"><hr /><ol><li id=\"fn1\">"
                            "<p>The note.<a href=\"#r1\" class=\"footnote-back\">\xE2\x86\xA9</a>"
                            "</p></li></ol></div>")}}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_THAT(result.value().markdown, HasSubstr("Hello.\\[1\\]"));
  EXPECT_THAT(result.value().markdown, HasSubstr("The note."));
  // The rule at the top of the footnotes block divides notes from text. If it were kept, it would
  // read as a scene break in the imported chapter.
  EXPECT_THAT(result.value().markdown, Not(HasSubstr("---")));
  EXPECT_THAT(result.value().markdown, Not(HasSubstr("\xE2\x86\xA9")));
}

TEST(Epub, MissingPartsGiveTheirErrors) {
  TempDir dir;
  struct Case {
    std::vector<ZipEntry> entries;
    std::string error;
  };
  // Each case gets one step further than the one before: no container, a container without a
  // usable package path, then a path with no entry behind it. A container that is not XML gives
  // the same message as one whose rootfile has no path.
  const std::vector<Case> cases = {
      {{{"mimetype", "application/epub+zip"}, {"OEBPS/content.opf", "<package/>"}},
       "Invalid EPUB: missing META-INF/container.xml"},
      {{{"META-INF/container.xml",
         "<?xml version=\"1.0\"?><container><rootfiles><rootfile/></rootfiles></container>"}},
       "Invalid EPUB: cannot find OPF path in container.xml"},
      {{{"META-INF/container.xml", "not xml at all <"}},
       "Invalid EPUB: cannot find OPF path in container.xml"},
      {{{"META-INF/container.xml", containerXml("OEBPS/content.opf")}},
       "Invalid EPUB: missing OPF file at OEBPS/content.opf"},
      {{{"META-INF/container.xml", containerXml("../content.opf")}, {"content.opf", "<package/>"}},
       "Invalid EPUB: missing OPF file at ../content.opf"},
  };
  // The last case does hold a "content.opf" entry, yet the container asks for "../content.opf".
  // The expected error shows that a path climbing out of the archive is not shortened to the entry
  // it resembles, and that the message quotes the path as written.
  for (const Case& c : cases) {
    const Result<ReaderOutput> result = readBook(dir, c.entries);
    EXPECT_EQ(result.error().message, c.error);
    EXPECT_FALSE(result.ok());
  }
}

TEST(Epub, OnlyDocumentsInsideTheBookAreRead) {
  TempDir dir;
  // Paths start from OEBPS. "../shared.xhtml" climbs one level to the archive root and is read,
  // while "../../secret.xhtml" climbs past the root and is skipped, even though an entry with a
  // similar name exists. The absolute path is skipped although its target is present.
  const Result<ReaderOutput> result =
      readBook(dir, bookWith({{"out", "../../secret.xhtml", kXhtml},
                              {"abs", "/OEBPS/abs.xhtml", kXhtml},
                              {"up", "../shared.xhtml", kXhtml},
                              {"gone", "missing.xhtml", kXhtml},
                              {"ok", "ok.xhtml", kXhtml}},
                             {"out", "abs", "up", "gone", "ok"},
                             {{"../secret.xhtml", xhtml("<p>SECRET</p>")},
                              {"OEBPS/abs.xhtml", xhtml("<p>ABSOLUTE</p>")},
                              {"shared.xhtml", xhtml("<p>Shared, inside the book.</p>")},
                              {"OEBPS/ok.xhtml", xhtml("<p>Fine.</p>")}}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The refused and absent chapters are left out without failing the import, so one bad spine item
  // does not cost the user the whole book.
  EXPECT_EQ(result.value().markdown, "Shared, inside the book.\n\nFine.");
}

TEST(Epub, PicturesAreCarriedAndRewritten) {
  TempDir dir;
  // The length is given because the first eight bytes are the binary PNG signature; the text after
  // them makes the content easy to compare byte for byte.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  // Picture paths start from the folder of the chapter, not of the package file: from OEBPS/text,
  // "../images/my%20cat.png" decodes and resolves to "OEBPS/images/my cat.png". The other three
  // references are to an absent entry, a web address and a path above the archive root.
  const Result<ReaderOutput> result = readBook(
      dir, bookWith({{"c1", "text/c1.xhtml", kXhtml}}, {"c1"},
                    {{"OEBPS/text/c1.xhtml",
                      xhtml("<p>Look:</p><p><img src=\"../images/my%20cat.png\" alt=\"Cat\"/></p>"
                            "<p><img src=\"../images/missing.png\" alt=\"x\"/></p>"
                            "<p><img src=\"https://example.com/remote.png\" alt=\"r\"/></p>"
                            "<p><img src=\"../../../../etc/x.png\" alt=\"e\"/></p>")},
                     {"OEBPS/images/my cat.png", png}}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result.value().images.size(), 1u);
  EXPECT_EQ(result.value().images[0].bytes, png);
  // The space becomes a hyphen and eight hex digits are added. The test cannot know those digits
  // beforehand, so the Markdown check below takes the name from the result, which also proves that
  // link and picture agree.
  EXPECT_THAT(result.value().images[0].fileName,
              ::testing::MatchesRegex("my-cat-[0-9a-f]{8}\\.png"));
  // The paragraphs of the three dropped pictures vanish completely, leaving neither broken links
  // nor blank paragraphs at the end.
  EXPECT_EQ(result.value().markdown,
            "Look:\n\n![Cat](assets/images/" + result.value().images[0].fileName + ")");
  // ElementsAre demands exactly this one warning: the absent picture is reported, but the web
  // address and the path above the root are dropped silently.
  EXPECT_THAT(result.value().warnings,
              ::testing::ElementsAre("EPUB: The picture \"OEBPS/images/missing.png\" is missing "
                                     "from the book and was left out."));
}

TEST(Epub, EncryptedContentIsDrmButFontObfuscationIsNot) {
  TempDir dir;
  // Builds an encryption.xml with a single encrypted entry. Its URI is a full archive path, such
  // as "OEBPS/c1.xhtml", unlike the manifest paths, which are relative to the package file.
  const auto encryption = [](const char* algorithm, const char* uri) {
    return std::string("<?xml version=\"1.0\"?><encryption "
                       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                       "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                       "<enc:EncryptionMethod Algorithm=\"") +
           algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri +
           "\"/></enc:CipherData></enc:EncryptedData></encryption>";
  };
  const Items items = {{"c1", "c1.xhtml", kXhtml}, {"f", "font.otf", "font/otf"}};
  {
    const Result<ReaderOutput> result = readBook(
        dir,
        bookWith(items, {"c1"},
                 {{"OEBPS/c1.xhtml", "\x01\x02 encrypted bytes"},
                  {"META-INF/encryption.xml",
                   encryption("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "OEBPS/c1.xhtml")}}));
    EXPECT_EQ(result.error().message, "This EPUB is protected by DRM and cannot be imported.");
  }
  // These two algorithms are applied to embedded fonts and leave the chapters readable, so the
  // mere presence of encryption.xml must not stop the import. The decision rests on what the file
  // lists.
  for (const char* algorithm :
       {"http://www.idpf.org/2008/embedding", "http://ns.adobe.com/pdf/enc#RC"}) {
    const Result<ReaderOutput> result = readBook(
        dir, bookWith(items, {"c1"},
                      {{"OEBPS/c1.xhtml", xhtml("<p>Readable.</p>")},
                       {"OEBPS/font.otf", "obfuscated"},
                       {"META-INF/encryption.xml", encryption(algorithm, "OEBPS/font.otf")}}));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().markdown, "Readable.");
  }
}

// The br and p elements are left open, b is never closed and the body tags differ in case, so this
// chapter is not well-formed XML. The import must still succeed.
TEST(Epub, HtmlThatIsNotXmlStillImports) {
  TempDir dir;
  const Result<ReaderOutput> result = readBook(
      dir, bookWith({{"c1", "c1.html", "text/html"}}, {"c1"},
                    {{"OEBPS/c1.html", "<html><head><title>T</title></head><BODY><p>One<br>two"
                                       "<p>Caf&eacute; <b>bold</BODY></html>"}}));
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The second p closes the first, and the open b ends with the body. The named reference for the
  // accented e comes out as its two UTF-8 bytes.
  EXPECT_EQ(content::markdownToHtml(result.value().markdown),
            "<p>One<br>two</p><p>Caf\xC3\xA9 <strong>bold</strong></p>");
}

} // namespace
} // namespace folio::importing
