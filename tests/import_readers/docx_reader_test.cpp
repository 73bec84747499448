/*
 * Builds small Word documents from XML fragments, writes them to a temporary directory, reads them
 * back with readDocx and compares what comes out. All tests go through readDoc, which also turns
 * the reader's Markdown into content HTML, so most checks name elements; where the Markdown form
 * itself is the rule, as with scene breaks, the raw text is compared instead. The order runs from
 * paragraph styles through runs and fields to tables, notes, pictures, lists and scene breaks.
 * Warnings are checked too, because they are how the reader reports something it could not carry
 * over.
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

/// Reads the document and returns its Markdown as the content HTML it stands for, so the
/// checks name elements rather than Markdown spellings.
struct Read {
  // Starts as an empty success so that a Read can exist before the file is read; readDoc then
  // replaces it.
  Result<ReaderOutput> result = ReaderOutput{};
  std::string html;
};

Read readDoc(const TempDir& dir, const DocxFile& docx, const std::string& name = "book.docx") {
  const fs::path file = dir / name;
  docx.write(file);
  Read read;
  read.result = readDocx(file);
  // A fatal assertion cannot be used in a function that returns a value, so a failed read is
  // recorded with EXPECT. The error message is evaluated only when the check fails.
  EXPECT_TRUE(read.result.ok()) << read.result.error().message;
  read.html = content::markdownToHtml(read.result.value().markdown);
  return read;
}

TEST(DocxStyleMap, EachMappedNameGivesItsElement) {
  struct Case {
    const char* name;
    const char* html;
  };
  // Every row uses the style id "Custom" and varies only the display name, so the name alone must
  // select the element. Heading names match in either case. A break style gives a bare rule and
  // drops the paragraph's own text.
  const Case cases[] = {
      {"Chapter Title", "<h1>Text</h1>"},
      {"Chapter Heading", "<h1>Text</h1>"},
      {"Chapter Number", "<h1>Text</h1>"},
      {"Part Title", "<h1>Text</h1>"},
      {"Part Heading", "<h1>Text</h1>"},
      {"Book Title", "<h1>Text</h1>"},
      {"Title", "<h1>Text</h1>"},
      {"Scene Heading", "<h2>Text</h2>"},
      {"Scene Title", "<h2>Text</h2>"},
      {"Section Title", "<h2>Text</h2>"},
      {"Section Heading", "<h2>Text</h2>"},
      {"Subtitle", "<h2>Text</h2>"},
      {"Subsection Title", "<h3>Text</h3>"},
      {"Subsection Heading", "<h3>Text</h3>"},
      {"Scene Break", "<hr>"},
      {"Separator", "<hr>"},
      {"Section Break", "<hr>"},
      {"Block Text", "<blockquote><p>Text</p></blockquote>"},
      {"Block Quote", "<blockquote><p>Text</p></blockquote>"},
      {"Letter", "<blockquote><p>Text</p></blockquote>"},
      {"Diary", "<blockquote><p>Text</p></blockquote>"},
      {"Excerpt", "<blockquote><p>Text</p></blockquote>"},
      {"Epigraph", "<blockquote><p>Text</p></blockquote>"},
      {"Callout", "<blockquote><p>Text</p></blockquote>"},
      {"Sidebar", "<blockquote><p>Text</p></blockquote>"},
      {"Note", "<blockquote><p>Text</p></blockquote>"},
      {"Tip", "<blockquote><p>Text</p></blockquote>"},
      {"Warning", "<blockquote><p>Text</p></blockquote>"},
      {"Important", "<blockquote><p>Text</p></blockquote>"},
      {"Pull Quote", "<blockquote><p>Text</p></blockquote>"},
      {"Abstract", "<blockquote><p>Text</p></blockquote>"},
      {"Quote", "<blockquote><p>Text</p></blockquote>"},
      {"Intense Quote", "<blockquote><p>Text</p></blockquote>"},
      {"Centered", "<p>Text</p>"},
      {"Body Text", "<p>Text</p>"},
      {"Body Text 2", "<p>Text</p>"},
      {"Body Text 3", "<p>Text</p>"},
      {"Caption", "<p>Text</p>"},
      {"Figure", "<p>Text</p>"},
      {"heading 1", "<h1>Text</h1>"},
      {"Heading 2", "<h2>Text</h2>"},
      {"heading 6", "<h6>Text</h6>"},
      {"Normal", "<p>Text</p>"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    DocxFile docx;
    docx.styles = style("Custom", c.name);
    docx.body = textPara("Text", "Custom");
    const Read read = readDoc(dir, docx);
    EXPECT_EQ(read.html, c.html) << c.name;
    // Names such as Caption and an unknown name both give a plain paragraph. The missing warning
    // is what shows that the name is in the map.
    EXPECT_THAT(read.result.value().warnings, ::testing::IsEmpty()) << c.name;
  }
}

TEST(DocxStyleMap, LocalisedAndInheritedHeadings) {
  TempDir dir;
  DocxFile docx;
  // Outline levels count from 0, so the value 2 on Kapitel gives h3. FancyQuote comes before the
  // style it is based on, so bases cannot be resolved while the styles are still being read in
  // order. The literal with the UTF-8 bytes of the capital U umlaut is split because the "b" that
  // follows would otherwise be taken as another hex digit.
  docx.styles =
      // German Word: the id is localised, the name is the built-in English one.
      style("berschrift1", "heading 1", "Normal", "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>") +
      // Other writers show the localised name.
      style("Ueberschrift2", "\xC3\x9C"
                             "berschrift 2") +
      // A custom name known only by its outline level.
      style("Kapitel", "Kapiteltitel", "Normal", "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr>") +
      style("MyHeading", "My Heading", "Heading1") +
      style("FancyQuote", "Fancy Quote", "BlockQuote") + style("BlockQuote", "Block Quote") +
      // Its own name is in the map, so the base does not decide.
      style("ChapterTitle", "Chapter Title", "Heading2");
  docx.body = textPara("A", "berschrift1") + textPara("B", "Ueberschrift2") +
              textPara("C", "Kapitel") + textPara("D", "MyHeading") + textPara("E", "FancyQuote") +
              textPara("F", "ChapterTitle");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<h1>A</h1><h2>B</h2><h3>C</h3><h1>D</h1><blockquote><p>E</p></blockquote>"
                       "<h1>F</h1>");
  EXPECT_THAT(read.result.value().warnings, ::testing::IsEmpty());
}

TEST(DocxStyleMap, UnknownStyleWarnsOnceEachAndKeepsItsText) {
  TempDir dir;
  DocxFile docx;
  // Fancy is used three times but warned about once, and the warnings name the display name, in
  // order of first use. The unmapped character style Strong brings no warning, and as it sets no
  // properties the run is not bold either: the name alone does not count.
  docx.styles = style("Fancy", "Fancy Body", "Normal") + style("Other", "Other Look") +
                style("Strong", "Strong", {}, {}, "character");
  docx.body = textPara("one", "Fancy") + textPara("two", "Other") +
              para(run("three", "<w:rStyle w:val=\"Strong\"/>"), "Fancy") +
              textPara("four", "Fancy");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p>one</p><p>two</p><p>three</p><p>four</p>");
  EXPECT_THAT(read.result.value().warnings,
              ::testing::ElementsAre(
                  "DOCX: Unrecognized paragraph style \"Fancy Body\" was imported as plain text.",
                  "DOCX: Unrecognized paragraph style \"Other Look\" was imported as plain text."));
}

TEST(DocxRuns, BoldAndItalicFollowEveryLayer) {
  TempDir dir;
  DocxFile docx;
  // With italic on for the whole document, a run is upright only if something nearer to it says
  // so. That is why the runs below that should be plain switch italic off themselves.
  docx.docDefaultsRPr = "<w:i/>";
  docx.styles = style("Emph", "Emphasis", {}, "<w:rPr><w:b/></w:rPr>", "character") +
                style("EmphChild", "Emphasis Child", "Emph", {}, "character") +
                style("BodyText", "Body Text", {}, "<w:rPr><w:b/></w:rPr>");
  docx.body =
      // Document default italic, turned off directly.
      para(run("plain", "<w:i w:val=\"0\"/>") + run(" slanted") + run(" bold", "<w:b/>")) +
      // Bold from a run style's base, italic switched off by "false".
      para(run("styled", "<w:rStyle w:val=\"EmphChild\"/><w:i w:val=\"false\"/>")) +
      // Bold from the paragraph style.
      para(run("whole", "<w:i w:val=\"0\"/>"), "BodyText") +
      // A heading's own weight is its look, not emphasis.
      para(run("Heading", "<w:i w:val=\"0\"/>"), "Heading1");
  const Read read = readDoc(dir, docx);
  // The spaces that open the slanted and bold runs end up outside their own marks, since Markdown
  // emphasis cannot open before a space. The one before "bold" therefore closes the italic run
  // instead.
  EXPECT_EQ(read.html, "<p>plain <em>slanted </em><strong><em>bold</em></strong></p>"
                       "<p><strong>styled</strong></p><p><strong>whole</strong></p>"
                       "<h1>Heading</h1>");
}

TEST(DocxRuns, LinksBreaksTabsAndSymbols) {
  const std::string kLinkTail = " target=\"_blank\" rel=\"noopener noreferrer nofollow\"";
  TempDir dir;
  DocxFile docx;
  // A w:hyperlink names its target by relationship id. The https and mailto targets become links;
  // the javascript one keeps its text and loses the link.
  docx.relationships =
      "<Relationship Id=\"rL1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/hyperlink\" Target=\"https://example.com/a?b=1&amp;c=2\" "
      "TargetMode=\"External\"/>"
      "<Relationship Id=\"rL2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/hyperlink\" Target=\"javascript:alert(1)\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rL3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/hyperlink\" Target=\"mailto:a@example.com\" TargetMode=\"External\"/>";
  // A hyperlink with only an anchor points inside the document and comes out as plain text. A bare
  // break gives a line break, but a page break leaves nothing, so "next" and "same" meet without a
  // space, and a tab becomes one space. For Symbol, F066 stands for the character at 66 hex, the
  // Greek phi; the Wingdings character is dropped, and the Arial one is an ordinary code point.
  docx.body =
      para("<w:hyperlink r:id=\"rL1\">" + run("site") + "</w:hyperlink>" + run(" and ") +
           "<w:hyperlink r:id=\"rL2\">" + run("script") + "</w:hyperlink>" + run(" and ") +
           "<w:hyperlink r:id=\"rL3\">" + run("mail") + "</w:hyperlink>" +
           "<w:hyperlink w:anchor=\"_Toc1\">" + run(" inside") + "</w:hyperlink>") +
      para(run("line") + "<w:r><w:br/></w:r>" + run("next") + "<w:r><w:br w:type=\"page\"/></w:r>" +
           run("same") + "<w:r><w:tab/></w:r>" + run("tabbed")) +
      para("<w:r><w:sym w:font=\"Symbol\" w:char=\"F066\"/><w:sym w:font=\"Wingdings\" "
           "w:char=\"F04A\"/><w:sym w:font=\"Arial\" w:char=\"2014\"/></w:r>");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p><a href=\"https://example.com/a?b=1&amp;c=2\"" + kLinkTail +
                           ">site</a> and script and "
                           "<a href=\"mailto:a@example.com\"" +
                           kLinkTail +
                           ">mail</a> inside</p>"
                           "<p>line<br>nextsame tabbed</p>"
                           "<p>\xCF\x86\xE2\x80\x94</p>");
}

TEST(DocxRuns, FieldsKeepTheirResultOnly) {
  TempDir dir;
  DocxFile docx;
  const auto fld = [](const char* type) {
    return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>";
  };
  // A field runs from begin through its instruction to separate, then its result up to end. In the
  // second paragraph a whole field sits inside the outer instruction, so "inner", though a result
  // itself, is dropped; this needs a stack or depth count rather than a flag. The last field
  // begins in one paragraph and ends in the next, so its state has to outlive a paragraph.
  docx.body =
      para(run("Page ") + "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>") +
      para(run("See ") + fld("begin") + "<w:r><w:instrText> REF _Ref1 \\h </w:instrText></w:r>" +
           fld("begin") + "<w:r><w:instrText>QUOTE nested</w:instrText></w:r>" + fld("separate") +
           run("inner") + fld("end") + fld("separate") + run("the result") + fld("end") +
           run(" here.")) +
      // A field whose result runs over into the next paragraph.
      para(fld("begin") + "<w:r><w:instrText>TOC \\o</w:instrText></w:r>" + fld("separate") +
           run("Entry one")) +
      para(run("Entry two") + fld("end"));
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p>Page 7</p><p>See the result here.</p><p>Entry one</p><p>Entry two</p>");
  EXPECT_THAT(read.result.value().markdown, Not(HasSubstr("REF")));
}

TEST(DocxRuns, ContentControlsChangesAndComments) {
  TempDir dir;
  DocxFile docx;
  docx.extra = {{"word/comments.xml",
                 "<?xml version=\"1.0\"?><w:comments " + std::string(kWordNs) +
                     "><w:comment w:id=\"0\"><w:p><w:r><w:t>SECRET COMMENT</w:t></w:r></w:p>"
                     "</w:comment></w:comments>"}};
  // Content controls are unwrapped both around paragraphs and around runs. Tracked changes read as
  // if accepted: insertions stay and deletions go. A moved sentence is dropped where it left and
  // kept where it arrived, so it appears once. Comment ranges and references leave no trace in the
  // text.
  docx.body =
      "<w:sdt><w:sdtPr><w:alias w:val=\"Box\"/></w:sdtPr><w:sdtContent>" +
      textPara("Block control") + "</w:sdtContent></w:sdt>" +
      para(run("Run ") + "<w:sdt><w:sdtPr/><w:sdtContent>" + run("control") +
           "</w:sdtContent></w:sdt>") +
      para(run("Kept ") + "<w:ins w:id=\"1\" w:author=\"A\">" + run("inserted ") + "</w:ins>" +
           "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>deleted </w:delText></w:r></w:del>" +
           run("text.")) +
      para("<w:moveFrom w:id=\"3\" w:author=\"A\">" + run("Moved sentence.") + "</w:moveFrom>" +
           run(" Stays.")) +
      para(run("Elsewhere. ") + "<w:moveTo w:id=\"4\" w:author=\"A\">" + run("Moved sentence.") +
           "</w:moveTo>") +
      para("<w:commentRangeStart w:id=\"0\"/>" + run("Commented") +
           "<w:commentRangeEnd w:id=\"0\"/>" + "<w:r><w:commentReference w:id=\"0\"/></w:r>");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p>Block control</p><p>Run control</p><p>Kept inserted text.</p>"
                       "<p>Stays.</p><p>Elsewhere. Moved sentence.</p><p>Commented</p>");
  EXPECT_THAT(read.result.value().markdown, Not(HasSubstr("SECRET")));
  EXPECT_THAT(read.result.value().markdown, Not(HasSubstr("deleted")));
}

TEST(DocxBlocks, TableCellsBecomeParagraphsInOrder) {
  TempDir dir;
  DocxFile docx;
  // Cells are read along each row, and a cell with two paragraphs gives two. The empty last cell
  // adds no empty paragraph.
  docx.body = textPara("Before") +
              "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>"
              "<w:tr><w:tc><w:tcPr/>" +
              textPara("A1") + textPara("A1 second") + "</w:tc><w:tc>" + textPara("B1") +
              "</w:tc></w:tr><w:tr><w:tc>" + textPara("A2") + "</w:tc><w:tc>" + textPara("") +
              "</w:tc></w:tr></w:tbl>" + textPara("After");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p>Before</p><p>A1</p><p>A1 second</p><p>B1</p><p>A2</p><p>After</p>");
}

TEST(DocxBlocks, TextBoxesKeepTheirTextOnce) {
  TempDir dir;
  DocxFile docx;
  // The same box goes into both the Choice and the Fallback branch, which are alternatives for one
  // object, so reading both would double the text. Words in the box follow the paragraph that
  // anchors it instead of splitting it. The second AlternateContent stands between paragraphs, not
  // inside a run, and obeys the same rule.
  const std::string box = "<w:txbxContent>" + textPara("Boxed words.") + "</w:txbxContent>";
  docx.body =
      para(run("Around ") +
           "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/"
           "markup-compatibility/2006\"><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
           "<a:graphic><a:graphicData><wps:wsp xmlns:wps=\"urn:wps\"><wps:txbx>" +
           box +
           "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>" +
           box + "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>" +
           run("the box.")) +
      "<mc:AlternateContent "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"w14\">" +
      textPara("Modern.") + "</mc:Choice><mc:Fallback>" + textPara("Modern.") +
      "</mc:Fallback></mc:AlternateContent>";
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html, "<p>Around the box.</p><p>Boxed words.</p><p>Modern.</p>");
}

TEST(DocxBlocks, DropCapFramesJoinTheParagraphTheyOpen) {
  // A drop cap is a paragraph of its own holding the first letters, here bold and at 48 points, as
  // w:sz counts half points. Joined to the next paragraph, the letters lose that bold as mere
  // decoration; with no paragraph after them they keep it. The value "none" marks an ordinary
  // frame, which is not joined.
  const auto frame = [](std::string_view letters, std::string_view dropCap) {
    return para(run(letters, "<w:b/><w:sz w:val=\"96\"/>"), "Normal",
                "<w:framePr w:dropCap=\"" + std::string(dropCap) +
                    "\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"text\"/>");
  };
  struct Case {
    const char* name;
    std::string body;
    const char* html;
  };
  const Case cases[] = {
      {"dropped", frame("M", "drop") + textPara("orning came.") + textPara("Then noon."),
       "<p>Morning came.</p><p>Then noon.</p>"},
      {"in the margin, before emphasis",
       frame("O", "margin") + para(run("nce", "<w:i/>") + run(" more.")),
       "<p>O<em>nce</em> more.</p>"},
      {"two letters", frame("Th", "drop") + textPara("e end."), "<p>The end.</p>"},
      {"a plain frame is its own paragraph",
       para(run("Aside"), "", "<w:framePr w:w=\"2000\" w:dropCap=\"none\"/>") + textPara("Text."),
       "<p>Aside</p><p>Text.</p>"},
      {"nothing after it: read as it stands", textPara("Before.") + frame("Z", "drop"),
       "<p>Before.</p><p><strong>Z</strong></p>"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    DocxFile docx;
    docx.body = c.body;
    const Read read = readDoc(dir, docx);
    EXPECT_EQ(read.html, c.html) << c.name;
  }
}

TEST(DocxBlocks, FootnotesAndEndnotesAreNumberedAndGatheredUnderNotes) {
  TempDir dir;
  DocxFile docx;
  const auto note = [](const char* kind, const char* id, const std::string& inner) {
    return std::string("<w:") + kind + " w:id=\"" + id + "\">" + inner + "</w:" + kind + ">";
  };
  // Footnote 1 and endnote 1 share an id, so a lookup needs the kind as well. Nothing refers to
  // the separator, and it must not use up a number.
  docx.footnotes =
      note("footnote", "-1", textPara("")) /* the separator */ +
      note("footnote", "1", para("<w:r><w:footnoteRef/></w:r>" + run(" First note."))) +
      note("footnote", "2", textPara("Second note.") + textPara("Its second paragraph."));
  docx.endnotes = note("endnote", "1", para(run("An ") + run("endnote", "<w:i/>") + run(".")));
  docx.body = para(run("Alpha") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + run(" beta") +
                   "<w:r><w:endnoteReference w:id=\"1\"/></w:r>" + run(".")) +
              para(run("Gamma") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>");
  const Read read = readDoc(dir, docx);
  // Numbers follow the references through the text, across both kinds: footnote 1 is [1], endnote
  // 1 is [2] and footnote 2 is [3]. Only a note's first paragraph carries its number. Under the
  // level-one "Notes" heading, parseStructure files them as back matter.
  EXPECT_EQ(read.html, "<p>Alpha[1] beta[2].</p><p>Gamma[3]</p><h1>Notes</h1>"
                       "<p>[1] First note.</p><p>[2] An <em>endnote</em>.</p>"
                       "<p>[3] Second note.</p><p>Its second paragraph.</p>");
}

TEST(DocxBlocks, PicturesAreCarriedWithTheirBytes) {
  TempDir dir;
  DocxFile docx;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07');
  // Targets are relative to the word folder, so media/image1.png means word/media/image1.png. The
  // third target climbs out of the package, and the test expects neither a picture nor a warning
  // for it.
  docx.relationships =
      "<Relationship Id=\"rImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/image\" Target=\"media/image1.png\"/>"
      "<Relationship Id=\"rEmf\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/image\" Target=\"media/image2.emf\"/>"
      "<Relationship Id=\"rOut\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/image\" Target=\"../../../etc/passwd.png\"/>";
  docx.extra = {{"word/media/image1.png", png}, {"word/media/image2.emf", "EMF"}};
  const auto drawing = [](const char* relId, const char* descr) {
    return std::string(
               "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Picture 1\" descr=\"") +
           descr + "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" +
           relId +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></"
           "w:r>";
  };
  // One picture used twice must be stored once and referenced twice. The last two paragraphs hold
  // nothing but pictures that are left out, so they vanish from the HTML.
  docx.body = para(drawing("rImg", "A cat")) + para(run("Again ") + drawing("rImg", "")) +
              para(drawing("rEmf", "vector")) + para(drawing("rOut", "escape"));
  const Read read = readDoc(dir, docx);
  ASSERT_EQ(read.result.value().images.size(), 1u);
  const storage::ImportImage& image = read.result.value().images[0];
  EXPECT_EQ(image.bytes, png);
  // The stored name is the original stem, eight hex digits and the extension. The hex part is
  // matched by pattern, and the HTML check then reuses the actual name.
  EXPECT_THAT(image.fileName, ::testing::MatchesRegex("image1-[0-9a-f]{8}\\.png"));
  EXPECT_EQ(read.html, "<p><img src=\"assets/images/" + image.fileName +
                           "\" alt=\"A cat\"></p>"
                           "<p>Again <img src=\"assets/images/" +
                           image.fileName + "\" alt=\"\"></p>");
  EXPECT_THAT(read.result.value().warnings,
              ::testing::ElementsAre(
                  "DOCX: A picture in a format that cannot be shown (EMF) was left out."));
}

TEST(DocxBlocks, ListsFromNumbering) {
  TempDir dir;
  DocxFile docx;
  // A paragraph reaches its list format in steps: numId selects a w:num, which names an
  // abstractNum, whose entry for the level holds the format. The ids differ on purpose: numId 1
  // leads to abstract 0, with bullets outside and numbers inside, and numId 2 to abstract 1.
  docx.numbering = "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                   "w:val=\"bullet\"/></w:lvl>"
                   "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
                   "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                   "w:val=\"decimal\"/></w:lvl>"
                   "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                   "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>";
  // The numbering here comes from the paragraph style alone and gives no level, which has to count
  // as level 0.
  docx.styles = style("ListNumber", "List Number", "Normal",
                      "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr>");
  const auto item = [](const char* text, const char* numId, const char* level) {
    return para(run(text), {},
                std::string("<w:numPr><w:ilvl w:val=\"") + level + "\"/><w:numId w:val=\"" + numId +
                    "\"/></w:numPr>");
  };
  docx.body = item("apple", "1", "0") + item("first", "1", "1") + item("second", "1", "1") +
              item("pear", "1", "0") + textPara("Between") + textPara("one", "ListNumber") +
              textPara("two", "ListNumber");
  const Read read = readDoc(dir, docx);
  EXPECT_EQ(read.html,
            "<ul><li><p>apple</p><ol><li><p>first</p></li><li><p>second</p></li></ol></li>"
            "<li><p>pear</p></li></ul><p>Between</p><ol><li><p>one</p></li><li><p>two</p>"
            "</li></ol>");
}

TEST(DocxSceneBreaks, TypedBreaksBecomeRules) {
  struct Case {
    std::string text;
    std::string styleId;
    bool isBreak;
  };
  // Unstyled text needs a longer mark: three stars, hashes, tildes or dashes count, two do not,
  // and neither do four spaced stars, though five joined ones do. The asterism and the section
  // sign count alone. A single tilde, hash or en dash is a break only when centred. The SceneBreak
  // style decides by itself, whatever the text and even without any. Non-breaking spaces at the
  // ends are ignored.
  const Case cases[] = {
      {"* * *", "", true},
      {"***", "", true},
      {"*****", "", true},
      {"  *  *  * ", "", true},
      {"# # #", "", true},
      {"###", "", true},
      {"~~~", "", true},
      {"---", "", true},
      {"\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94", "", true},
      {"\xE2\x81\x82", "", true},
      {"\xC2\xA7", "", true},
      {"\xC2\xA0* * *\xC2\xA0", "", true},
      {"**", "", false},
      {"* * * *", "", false},
      {"--", "", false},
      {"* * * the end", "", false},
      {"~", "Centered", true},
      {"\xE2\x80\x93", "Centered", true},
      {"#", "Centered", true},
      {"~", "", false},
      {"Hello", "Centered", false},
      {"", "SceneBreak", true},
      {"Any words", "SceneBreak", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    DocxFile docx;
    docx.styles = style("Centered", "Centered") + style("SceneBreak", "Scene Break");
    docx.body = textPara("Before.") + textPara(c.text, c.styleId) + textPara("After.");
    const Read read = readDoc(dir, docx);
    // For a break the exact Markdown is compared, which also proves that the typed marks are gone.
    // Other rows only need to show that no rule appeared.
    if (c.isBreak) {
      EXPECT_EQ(read.result.value().markdown, "Before.\n\n---\n\nAfter.") << c.text;
    } else {
      EXPECT_THAT(read.html, Not(HasSubstr("<hr>"))) << c.text;
    }
  }
  // Wrapping inline formatting does not hide a break, and Word's drawn horizontal line is one.
  DocxFile docx;
  // The three stars are spread over a bold and an italic run, so the test for a break must look at
  // the joined text. Two breaks in a row stay two rules.
  docx.body = textPara("Before.") + para(run("*", "<w:b/>") + run(" * *", "<w:i/>")) +
              para("<w:r><w:pict><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                   "xmlns:o=\"urn:schemas-microsoft-com:office:office\" o:hralign=\"center\" "
                   "o:hr=\"t\"/></w:pict></w:r>") +
              textPara("After.");
  EXPECT_EQ(readDoc(dir, docx).result.value().markdown, "Before.\n\n---\n\n---\n\nAfter.");
}

TEST(DocxMarkdown, ConventionsOfTheImport) {
  TempDir dir;
  DocxFile docx;
  docx.body = textPara("Chapter One", "Heading1") + para(run("Bold", "<w:b/>") + run(" text.")) +
              textPara("* * *") + textPara("Subhead", "Heading2");
  const Read read = readDoc(dir, docx);
  // These are the forms parseStructure works on: hash headings open chapters and a line of three
  // hyphens parts scenes.
  EXPECT_EQ(read.result.value().markdown, "# Chapter One\n\n**Bold** text.\n\n---\n\n## Subhead");
}

} // namespace
} // namespace folio::importing
