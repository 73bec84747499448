// export_epub through the dispatcher, and the style sheets and ornament markup of a real project.

#include "../session/session_fixture.h"
#include "epub_test_support.h"

#include "app/commands/epub_commands.h"
#include "app/commands/style_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "export/ornament_markup.h"
#include "export/stylesheet.h"

namespace folio::session_testing {
namespace {

const unsigned char kGifBytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                                   0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                   0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

class EpubCommandTest : public SessionTest {
protected:
  // The members and the base class are complete before this body runs, so dispatcher and session
  // can both be used here.
  EpubCommandTest() {
    exporting::registerEpubCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    // Everything below the scratch folder counts as chosen with a picker.
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  // Goes through the dispatcher by command name, so registration and the handling of arguments are
  // tested along with the export.
  app::CommandResult run(const app::Json& args) { return dispatcher.dispatch("export_epub", args); }

  app::Dispatcher dispatcher;
};

TEST_F(EpubCommandTest, ExportsTheOpenProjectWithItsPictures) {
  ASSERT_TRUE(session->createProject("Lantern Road", projectPath(), std::nullopt));
  // The length is passed explicitly because the data contains zero bytes, at which a conversion
  // from a plain pointer would stop.
  const std::string gif(reinterpret_cast<const char*>(kGifBytes), sizeof kGifBytes);
  writeBytes(fs::path(projectPath()) / "assets/images/map.gif", gif);
  // Relies on a newly created project already having a scene.
  const std::string sceneId = state().manuscript().scenes.front().id;
  // One picture lies inside the project folder and the other path climbs out of it. Only the first
  // may reach the book; the second has to turn into a warning.
  edit([&](editing::EditorState& s) {
    return s.updateSceneContent(sceneId, "<p>Rain &amp; <em>wind</em> on the road.</p>"
                                         "<img src=\"assets/images/map.gif\" alt=\"Map\">"
                                         "<img src=\"../outside.png\" alt=\"Out\">");
  });
  const fs::path out = scratch.path() / "home" / "lantern-road.epub";
  app::CommandResult result = run({{"outputPath", out.string()}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto entries = exporting::testing::readZip(readBytes(out));
  ASSERT_FALSE(entries.empty());
  // The EPUB container format requires the mimetype entry to come first, so this check needs a
  // list of entries in archive order.
  EXPECT_EQ(entries.front().name, "mimetype");
  const auto* picture = exporting::testing::findEntry(entries, "OEBPS/images/image-1.gif");
  ASSERT_NE(picture, nullptr);
  // The picture gets a new name in the package, but its bytes must be unchanged.
  EXPECT_EQ(picture->data, gif);
  // The test doesn't assume which chapter file holds the scene, so it looks through them all and
  // remembers a match.
  bool sawText = false;
  for (const auto& e : entries) {
    if (e.name.starts_with("OEBPS/chapter-")) {
      sawText =
          sawText || e.data.find("Rain &amp; <em>wind</em> on the road.") != std::string::npos;
      // The search is case-sensitive: it would catch the path "../outside.png" in any chapter
      // file, while the alt text "Out" doesn't trigger it.
      EXPECT_EQ(e.data.find("outside"), std::string::npos);
    }
  }
  EXPECT_TRUE(sawText);
  EXPECT_EQ(result.value()["warnings"].size(), 1u) << result.value().dump(); // the image outside
}

// The first call has to come before createProject(), as it depends on no project being open. The
// later calls then fail on their arguments alone.
TEST_F(EpubCommandTest, FailuresAreSentencesAndWriteNothing) {
  app::CommandResult none = run({{"outputPath", (scratch.path() / "x.epub").string()}});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "No project is open.");
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  app::CommandResult relative = run({{"outputPath", "x.epub"}});
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().message, "\"outputPath\" must be a full path.");
  // The path is acceptable here, so the failure comes from the number given as selection. No file
  // may be left at that path either.
  app::CommandResult badSelection =
      run({{"outputPath", (scratch.path() / "y.epub").string()}, {"selection", 3}});
  ASSERT_FALSE(badSelection.ok());
  EXPECT_FALSE(fs::exists(scratch.path() / "y.epub"));
}

TEST_F(EpubCommandTest, StyleSheetAndOrnamentMarkupOfTheOpenProject) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  exporting::StyleInputs ebook = exporting::styleInputs(*session, "ebook");
  const std::string sheet = exporting::generateStylesheet(
      {&ebook.styles, ebook.fontOverrides, &ebook.ornaments}, "ebook");
  // Tests for a prefix: the sheet must begin with the body rule, not merely contain it.
  EXPECT_EQ(sheet.rfind("body {", 0), 0u);
  EXPECT_NE(sheet.find("page-break-before: auto"), std::string::npos);

  exporting::StyleInputs plain = exporting::styleInputs(*session, {});
  const std::string preview = exporting::generatePreviewStylesheet(
      {&plain.styles, plain.fontOverrides, &plain.ornaments}, {}, ".style-preview-content");
  // The preview is scoped to the selector passed in, and page rules have no place in it.
  EXPECT_EQ(preview.find("@page"), std::string::npos);

  exporting::StyleInputs withDinkus = exporting::styleInputs(*session, {}, {"classic-dinkus"});
  exporting::OrnamentMarkupRequest request;
  request.id = "classic-dinkus";
  request.size = 1;
  // The three escaped bytes are the UTF-8 form of U+2042, the asterism.
  EXPECT_EQ(exporting::generateOrnamentHtml(request, withDinkus.ornaments),
            "<div class=\"ornament\">\xE2\x81\x82</div>");
  // An id that isn't in the ornament set gives empty markup, with no wrapper left around nothing.
  request.id = "no-such";
  EXPECT_EQ(exporting::generateOrnamentHtml(request, withDinkus.ornaments), "");
}

} // namespace
} // namespace folio::session_testing
