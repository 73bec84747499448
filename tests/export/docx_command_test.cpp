// export_docx through the dispatcher, on a real project: the book built from the session, the
// pictures its scenes place packed, the file written; errors as sentences.

#include "../session/session_fixture.h"
#include "docx_test_support.h"

#include "app/commands/docx_commands.h"
#include "app/commands/export_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

namespace folio::session_testing {
namespace {

using exporting::docx_test::Parsed;
using exporting::docx_test::readFixture;
using exporting::docx_test::textOf;

// Runs the command the way the application does, through a dispatcher with the path guard
// installed, so refusals by the guard and by the command reach the tests in the same form.
class DocxCommandTest : public SessionTest {
protected:
  DocxCommandTest() {
    exporting::registerDocxCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    // Everything below the scratch folder counts as chosen with a picker.
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  app::CommandResult run(const app::Json& args) { return dispatcher.dispatch("export_docx", args); }

  // Declared in the derived class, so it is destroyed before the base fixture's members, among
  // them the session its commands refer to.
  app::Dispatcher dispatcher;
};

TEST_F(DocxCommandTest, ExportsTheOpenProjectWithItsPictures) {
  ASSERT_TRUE(session->createProject("Lantern Road", projectPath(), std::nullopt));
  // Placed at the path the scene's img names relative to the project folder; otherwise there would
  // be no picture to pack.
  writeBytes(fs::path(projectPath()) / "assets/images/map.png", readFixture("picture.png"));
  const std::string chapter = firstChapterId();
  // A new project already has a scene, and its content is replaced here.
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) {
    return s.updateSceneContent(sceneId, "<p>Rain &amp; <em>wind</em> on the road.</p>"
                                         "<img src=\"assets/images/map.png\" alt=\"Map\">");
  });
  const fs::path out = scratch.path() / "home" / "Lantern-Road.docx";
  app::CommandResult result = run({{"outputPath", out.string()}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  // A picture that could not be read would be reported here, so an empty list shows it was found.
  EXPECT_TRUE(result.value()["warnings"].empty()) << result.value().dump();

  Parsed doc;
  exporting::docx_test::parse(readBytes(out), doc);
  ASSERT_TRUE(doc.ok);
  const std::string text = textOf(doc.document.document_element());
  // The search leaves out the first letter, so it does not depend on how the opening of the
  // chapter is set. It also runs across the italic word, which textOf must join to its neighbours.
  EXPECT_NE(text.find("ain & wind on the road."), std::string::npos) << text;
  EXPECT_NE(text.find("LANTERN ROAD"), std::string::npos)
      << "the title page, in the template's capitals";
  std::size_t pictures = 0;
  // Counts the media parts whose bytes equal the fixture, which shows that the picture is packed
  // once and unaltered.
  for (const auto& [name, bytes] : doc.parts) {
    if (name.starts_with("word/media/"))
      pictures += bytes == readFixture("picture.png") ? 1 : 0;
  }
  EXPECT_EQ(pictures, 1u);

  // Leaving the chapter out leaves the scene's text out.
  const std::string second = edit([](editing::EditorState& s) { return s.addChapter(); });
  ASSERT_FALSE(second.empty());
  const fs::path without = scratch.path() / "home" / "without.docx";
  result =
      run({{"outputPath", without.string()}, {"selection", {{"excludedChapterIds", {chapter}}}}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  Parsed rest;
  exporting::docx_test::parse(readBytes(without), rest);
  EXPECT_EQ(textOf(rest.document.document_element()).find("on the road"), std::string::npos);
}

TEST_F(DocxCommandTest, FailuresAreSentences) {
  // Sent before any project exists, hence the position above createProject.
  app::CommandResult none = run({{"outputPath", (scratch.path() / "x.docx").string()}});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "No project is open.");
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  app::CommandResult relative = run({{"outputPath", "x.docx"}});
  ASSERT_FALSE(relative.ok());
  EXPECT_FALSE(relative.error().message.empty());
  app::CommandResult missing = run(app::Json::object());
  ASSERT_FALSE(missing.ok());
  // A selection that is not an object fails the whole command instead of being taken as
  // "everything", and the check below shows that no file was started.
  app::CommandResult badSelection =
      run({{"outputPath", (scratch.path() / "y.docx").string()}, {"selection", 3}});
  ASSERT_FALSE(badSelection.ok());
  EXPECT_FALSE(fs::exists(scratch.path() / "y.docx"));
}

TEST_F(DocxCommandTest, RefusedWhileAnotherFormatIsExporting) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const fs::path out = scratch.path() / "busy.docx";
  {
    // What a PDF or EPUB export holds while it runs.
    exporting::ExportSlot running;
    // The slot is held by the enclosing block, so the command must refuse at once instead of
    // waiting, which would hang the test.
    app::CommandResult refused = run({{"outputPath", out.string()}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "An export is already running.");
    EXPECT_FALSE(fs::exists(out));
  }
  // The same request succeeds once the block has ended and released the slot, so the refusal
  // leaves nothing locked.
  EXPECT_TRUE(run({{"outputPath", out.string()}}).ok());
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(DocxCommandTest, ACancelledRequestWritesNothing) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const fs::path out = scratch.path() / "cancelled.docx";
  app::CommandContext context;
  // Cancelled before the dispatch, so the outcome does not depend on timing.
  context.cancel.cancel();
  app::CommandResult result =
      dispatcher.dispatch("export_docx", {{"outputPath", out.string()}}, context);
  ASSERT_FALSE(result.ok());
  // Callers tell a cancellation from a real failure by this code, not by the message.
  EXPECT_EQ(result.error().code, "cancelled");
  EXPECT_FALSE(fs::exists(out));
}

} // namespace
} // namespace folio::session_testing
