// The book record's JSON form: what is accepted, what is refused and how chapter content becomes
// scenes.

#include "app/commands/storage_commands.h"
#include "content/plain_text.h"
#include "export/book_data.h"

#include <gtest/gtest.h>

namespace folio::exporting {
namespace {

// The smallest record the reader accepts. Each test changes only what it is about, and the keys
// left out here (headingLabel, author, trimSize, styles and so on) are the ones whose defaults are
// checked further down.
Json minimalRecord() {
  return Json{
      {"title", "T"},
      {"chapters", Json::array({{{"id", "c1"}, {"title", "One"}, {"content", "<p>x</p>"}}})},
      {"parts", Json::array()}};
}

// A style with its four basic groups present but empty. Cases add properties to them, or further
// groups such as openingScene, and the case that erases spacing shows that an empty group is
// accepted where a missing one is refused.
Json basicStyle() {
  return Json{{"typography", Json::object()},
              {"spacing", Json::object()},
              {"alignment", Json::object()},
              {"ornamentation", Json::object()}};
}

TEST(BookRecord, AcceptsAndRefuses) {
  struct Case {
    const char* name;
    // Edits the case's own copy of the minimal record in place.
    std::function<void(Json&)> change;
    // Searched for inside the error message with its quotation marks. The opening quote pins the
    // whole path: "title" in quotes does not match a message about "chapters[0].title".
    const char* errorNames; // empty: accepted
  };
  const Case cases[] = {
      {"minimal", [](Json&) {}, ""},
      {"unknown keys and the subtitle are ignored",
       [](Json& r) {
         // A number here would be refused for title, so acceptance shows that subtitle is not
         // type-checked at all.
         r["subtitle"] = 3;
         r["whatever"] = {1, 2};
         r["chapters"][0]["ornamentOverrides"] = "x";
       },
       ""},
      {"null author and trim size", [](Json& r) { r["author"] = nullptr, r["trimSize"] = nullptr; },
       ""},
      {"no parts", [](Json& r) { r.erase("parts"); }, "\"parts\""},
      {"no chapters", [](Json& r) { r.erase("chapters"); }, "\"chapters\""},
      {"no title", [](Json& r) { r.erase("title"); }, "\"title\""},
      {"title a number", [](Json& r) { r["title"] = 1; }, "\"title\""},
      {"facingPages null", [](Json& r) { r["facingPages"] = nullptr; }, "\"facingPages\""},
      {"facingPages text", [](Json& r) { r["facingPages"] = "true"; }, "\"facingPages\""},
      {"author a number", [](Json& r) { r["author"] = 5; }, "\"author\""},
      {"chapter without content", [](Json& r) { r["chapters"][0].erase("content"); },
       "\"chapters[0].content\""},
      {"chapter heading label a number", [](Json& r) { r["chapters"][0]["headingLabel"] = 2; },
       "\"chapters[0].headingLabel\""},
      {"part without id",
       [](Json& r) {
         // The three brace levels build an array holding one object, which is why the expected
         // path has index 0.
         r["parts"] = {{{"title", "P"}}};
       },
       "\"parts[0].id\""},
      {"section without sectionType",
       [](Json& r) {
         r["frontMatter"] = {{{"label", "L"}, {"content", ""}}};
       },
       "\"frontMatter[0].sectionType\""},
      {"frontMatter null", [](Json& r) { r["frontMatter"] = nullptr; }, "\"frontMatter\""},
      {"styles with a full style",
       [](Json& r) {
         // Gathers the looser forms that are let through: null for a boolean, a scale given as
         // text, a number for numberingStyle, hyphenation as the text "true", and a sectionBody
         // that is not even an object.
         Json s = basicStyle();
         s["typography"]["fontFamily"] = "Georgia";
         s["ornamentation"]["ornamentSize"] = 1.5;
         s["ornamentation"]["ornamentFlipH"] = nullptr;
         s["openingScene"] = {{"dropCapLines", 3}, {"dropCapEnabled", true}};
         s["chapterHeading"] = {{"stackedTitleScale", "1.25"}, {"numberingStyle", 7}};
         s["printTypography"] = {{"widows", 2}, {"hyphenation", "true"}};
         s["sectionBody"] = "ignored";
         r["styles"] = {{"body", s}};
       },
       ""},
      {"style without spacing",
       [](Json& r) {
         Json s = basicStyle();
         // The group is removed altogether, not emptied, so the path in the error ends at the
         // group and names no property.
         s.erase("spacing");
         r["styles"] = {{"body", s}};
       },
       "\"styles.body.spacing\""},
      {"string property given a number",
       [](Json& r) {
         Json s = basicStyle();
         // Line height is a text property in a record, so a bare 1.5 is refused even though it
         // looks like a sensible value.
         s["typography"]["lineHeight"] = 1.5;
         r["styles"] = {{"body", s}};
       },
       "\"styles.body.typography.lineHeight\""},
      {"number property given a string",
       [](Json& r) {
         Json s = basicStyle();
         // Text is not converted for this property, unlike stackedTitleScale, where "1.25" is
         // accepted as a number.
         s["ornamentation"]["ornamentSize"] = "2";
         r["styles"] = {{"body", s}};
       },
       "\"styles.body.ornamentation.ornamentSize\""},
      {"boolean property given a string",
       [](Json& r) {
         Json s = basicStyle();
         // Booleans are strict here, while hyphenation takes the text "true" in the accepted style
         // above.
         s["runningContent"] = {{"suppressFirstPage", "yes"}};
         r["styles"] = {{"body", s}};
       },
       "\"styles.body.runningContent.suppressFirstPage\""},
      {"negative drop cap lines",
       [](Json& r) {
         Json s = basicStyle();
         // The type is right and the range is wrong: 3 passes in the full style above, -1 does
         // not.
         s["openingScene"] = {{"dropCapLines", -1}};
         r["styles"] = {{"body", s}};
       },
       "\"styles.body.openingScene.dropCapLines\""},
      {"ornament without previewText",
       [](Json& r) {
         // Type and value are both given, so the missing previewText is the one thing left to
         // complain about. The path uses the ornament's key in the library, "o", rather than an
         // index.
         r["ornamentLibrary"] = {{"o", {{"type", "unicode"}, {"value", "*"}}}};
       },
       "\"ornamentLibrary.o.previewText\""},
      {"ornament image data not Base64",
       [](Json& r) {
         // The @ sign is not in the Base64 alphabet, so decoding fails, and that refuses the whole
         // record instead of dropping the one image.
         r["ornamentLibrary"] = {
             {"o", {{"type", "image"}, {"value", ""}, {"previewText", ""}, {"imageData", "@@@"}}}};
       },
       "\"ornamentLibrary.o.imageData\""},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so that one case's change cannot decide the result of the
    // next.
    Json record = minimalRecord();
    c.change(record);
    Result<BookData> result = readBookData(record);
    if (std::string(c.errorNames).empty()) {
      // GoogleTest evaluates the streamed text only when the check fails, so error() is not called
      // on a result that succeeded.
      EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().message;
    } else {
      EXPECT_FALSE(result.ok()) << c.name;
      EXPECT_NE(result.error().message.find(c.errorNames), std::string::npos)
          << c.name << ": " << result.error().message;
    }
  }
  // The root itself must be an object; an array is refused before any key could be looked up.
  EXPECT_FALSE(readBookData(Json::array()).ok());
}

TEST(BookRecord, DefaultsForAbsentKeys) {
  Result<BookData> result = readBookData(minimalRecord());
  // A fatal check, because everything below reads value() and would mean nothing on a failed
  // result.
  ASSERT_TRUE(result.ok());
  const BookData& book = result.value();
  // Absent means false, but an explicit null is refused, as the table above shows. Author and
  // trimSize differ: they may be null.
  EXPECT_FALSE(book.facingPages);
  EXPECT_EQ(book.trimSize, "5.5x8.5");
  EXPECT_FALSE(book.author);
  EXPECT_TRUE(book.frontMatter.empty());
  EXPECT_TRUE(book.styles.empty());
  EXPECT_TRUE(book.ornamentLibrary.empty());
  const ChapterData& c = book.chapters[0];
  EXPECT_EQ(c.headingLabel, "One") << "falls back to the title";
  EXPECT_EQ(c.headingLayout, "inline");
  EXPECT_EQ(c.headingSeparator, ":");
  EXPECT_EQ(c.headingTitlePage, "off");
  EXPECT_FALSE(c.partId);
}

TEST(BookRecord, StackedTitleScaleAsTextOrNumber) {
  // Both spellings must give the same number, so code that reads the style need not know which one
  // the record used.
  for (Json scale : {Json("1.25"), Json(1.25)}) {
    Json record = minimalRecord();
    Json style = basicStyle();
    style["chapterHeading"] = {{"stackedTitleScale", scale}};
    record["styles"] = {{"chapter_title", style}};
    Result<BookData> result = readBookData(record);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Exact comparison is fine here, since 1.25 is 5/4 and has an exact binary form.
    EXPECT_EQ(
        result.value().styles.at("chapter_title").number("chapterHeading", "stackedTitleScale"),
        1.25)
        << scale;
  }
}

TEST(BookRecord, GettersTreatNullAsUnset) {
  Json style = basicStyle();
  style["typography"]["fontFamily"] = nullptr;
  style["typography"]["fontSize"] = "11pt";
  Json record = minimalRecord();
  record["styles"] = {{"body", style}};
  Result<BookData> result = readBookData(record);
  ASSERT_TRUE(result.ok());
  const ResolvedStyle& body = result.value().styles.at("body");
  // The key exists but holds null, and the getter reports it as unset, so callers need only one
  // test for "no value".
  EXPECT_FALSE(body.string("typography", "fontFamily"));
  EXPECT_EQ(body.string("typography", "fontSize"), "11pt");
  // Asking for a group the style does not have gives an unset value instead of an error.
  EXPECT_FALSE(body.string("nogroup", "x"));
  // raw() gives back the stored null, for callers that need the JSON itself.
  EXPECT_TRUE(body.raw("typography", "fontFamily").is_null());
}

TEST(BookRecord, ChapterContentBecomesScenes) {
  Json record = minimalRecord();
  // Two rules of class scene-break cut this into three scenes. The first has a full header, the
  // second only a number, the third none, and the plain hr in the second must not cut.
  record["chapters"][0]["content"] =
      "<div class=\"scene-header\"><p class=\"scene-header-number\">Scene 1</p>"
      "<p class=\"scene-header-title\">= #x</p>"
      "<p class=\"scene-header-location\">Rome &amp; \"Sons\"</p></div>"
      "<p>She read <em>Hamlet</em>.</p>"
      "<hr class=\"scene-break\">"
      "<div class=\"scene-header\"><p class=\"scene-header-number\">Scene 2</p></div>"
      "<p>Two <span class=\"ornament-inline\" data-ornament-id=\"star\" "
      "data-ornament-size=\"1.5\"></span></p><hr><p>still two</p>"
      "<hr class=\"scene-break\"><p>Three</p>";
  Result<BookData> result = readBookData(record);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& scenes = result.value().chapters[0].scenes;
  ASSERT_EQ(scenes.size(), 3u);
  // The number is taken from the text "Scene 1" and kept apart from the header lines.
  EXPECT_EQ(scenes[0].header.number, 1);
  using model::HeaderField;
  // Title and location stay in document order, with entities decoded: &amp; arrives as a plain
  // ampersand. The number paragraph is not repeated as a line.
  EXPECT_EQ(scenes[0].header.lines,
            (std::vector<model::HeaderLine>{{HeaderField::Title, "= #x"},
                                            {HeaderField::Location, "Rome & \"Sons\""}}));
  // The header's text is gone from the content, so it cannot be printed twice.
  EXPECT_EQ(content::plainText(scenes[0].content), "She read Hamlet.");
  const content::Node& para = scenes[0].content.blocks.at(0);
  // Three runs: "She read ", the italic "Hamlet" and the full stop.
  ASSERT_EQ(para.children.size(), 3u);
  EXPECT_TRUE(content::hasMark(para.children[1].marks, content::MarkType::Italic));

  EXPECT_EQ(scenes[1].header.number, 2);
  EXPECT_TRUE(scenes[1].header.lines.empty());
  // Paragraph, rule, paragraph.
  ASSERT_EQ(scenes[1].content.blocks.size(), 3u) << "a plain rule stays in the scene";
  // Child 0 is the text "Two ", so the ornament comes second; its id and size are read from the
  // data attributes of the span.
  const content::Node& ornament = scenes[1].content.blocks[0].children.at(1);
  EXPECT_EQ(ornament.type, content::NodeType::OrnamentInline);
  EXPECT_EQ(ornament.ornamentId, "star");
  EXPECT_EQ(ornament.ornamentSize, 1.5);

  EXPECT_TRUE(scenes[2].header.empty());
  EXPECT_EQ(content::plainText(scenes[2].content), "Three");
}

TEST(BookRecord, HostileContentIsSanitised) {
  Json record = minimalRecord();
  // Mixes an event attribute, a script element, a run of 500 opening brackets and the bytes FF FE,
  // which cannot occur in UTF-8. The record must still be read, not refused.
  record["chapters"][0]["content"] =
      std::string("<p onclick=\"x()\">a<script>alert(1)</script></p>") + std::string(500, '<') +
      "div>" + std::string("\xff\xfe") + "<hr class=\"scene-break\"><p>b</p>";
  Result<BookData> result = readBookData(record);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& scenes = result.value().chapters[0].scenes;
  // Only a lower bound, because the test does not settle how the run of brackets affects the scene
  // break after it.
  ASSERT_GE(scenes.size(), 1u);
  // The script's body has to go with its element; dropping just the tags would leave the code as
  // readable text.
  EXPECT_EQ(content::plainText(scenes[0].content).find("alert"), std::string::npos);

  // An attribute name that is not a plain name cannot smuggle markup through the rewrite.
  record["chapters"][0]["content"] = "<p a\"><img src=x onerror=alert(1)>=\"1\">kept</p>";
  result = readBookData(record);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const std::string text = content::plainText(result.value().chapters[0].scenes.at(0).content);
  // The text is searched, not compared whole, so remains of the broken tag may stay as long as the
  // paragraph's words survive.
  EXPECT_NE(text.find("kept"), std::string::npos) << text;
  EXPECT_EQ(text.find("alert"), std::string::npos) << text;
}

TEST(BookRecord, ImageDataIsDecoded) {
  Json record = minimalRecord();
  record["ornamentLibrary"] = {{"o",
                                {{"type", "image"},
                                 {"value", "assets/o.png"},
                                 {"previewText", ""},
                                 {"defaultSize", 2},
                                 {"imageData", storage::encodeBase64("\x89PNGdata")},
                                 {"imageExt", "PNG"},
                                 {"defaultSpacingAbove", "1em"}}}};
  Result<BookData> result = readBookData(record);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const OrnamentData& o = result.value().ornamentLibrary.at("o");
  // The result holds the decoded bytes, not the Base64 text. The first byte, 0x89, lies outside
  // ASCII, so the check also covers binary data.
  EXPECT_EQ(o.imageData, "\x89PNGdata");
  EXPECT_EQ(o.defaultSize, 2.0);
  // The extension keeps the case it was written in.
  EXPECT_EQ(o.imageExt, "PNG");
}

} // namespace
} // namespace folio::exporting
