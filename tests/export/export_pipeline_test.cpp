// Every format through the one export pipeline, on a real project: the output checked before
// anything is built, an empty selection refused, progress reported, a cancellation at any
// stage leaving no file, and each picture that cannot be placed named once.

#include "../session/session_fixture.h"

#include "app/commands/docx_commands.h"
#include "app/commands/epub_commands.h"
#include "app/commands/export_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "export/export_pipeline.h"

#include <cstdlib>

namespace folio::session_testing {
namespace {

// Exports run here by two routes. Direct calls to exporting::runExport take a BookSource copied
// from the session, so a test can count progress reports and cancellation polls itself. Dispatcher
// commands go through the registered handlers and the path guard, and their outputs lie below the
// granted scratch folder. A project has to be open before source() or a command is used, which is
// why the tests begin by creating one.
struct Format {
  const char* name;
  const char* command;
};

// The name serves twice: as the format key given to runExport and as the extension of the output
// file. A format added here joins the loops over this list, but the table of bad output paths has
// its own rows and must be extended by hand.
const std::vector<Format> kFormats = {
    {"pdf", "generate_pdf"}, {"epub", "export_epub"}, {"docx", "export_docx"}};

class ExportPipelineTest : public SessionTest {
protected:
  // The last argument 0 tells setenv to keep a value already in the environment, so a run can
  // point the resources or fonts elsewhere from outside.
  ExportPipelineTest() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
    ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
    exporting::registerExportCommands(dispatcher, *session);
    exporting::registerEpubCommands(dispatcher, *session);
    exporting::registerDocxCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    // Everything below the scratch folder counts as chosen with a picker.
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  // This relies on a new project already holding a scene, since front() on an empty list is
  // undefined. A failed ASSERT ends this helper but not the test that called it.
  void openBook() {
    ASSERT_TRUE(session->createProject("Lantern Road", projectPath(), std::nullopt));
    const std::string sceneId = state().manuscript().scenes.front().id;
    edit([&](editing::EditorState& s) {
      return s.updateSceneContent(sceneId, "<p>Rain on the road.</p>");
    });
  }

  // ASSERT cannot be used in a function that returns a value, so a missing copy is recorded with
  // EXPECT and an empty BookSource lets the test run on to its own checks.
  exporting::BookSource source() {
    auto copy = exporting::bookSourceFromSession(*session);
    EXPECT_TRUE(copy.has_value());
    return copy.value_or(exporting::BookSource{});
  }

  /// Everything in `folder` (the output folder of a test).
  static std::size_t entries(const fs::path& folder) {
    // Counts direct children, hidden or temporary files included, without descending into
    // subfolders. The iterator throws if the folder does not exist, so create it first.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  app::Dispatcher dispatcher;
};

TEST_F(ExportPipelineTest, TheOutputIsCheckedBeforeAnythingIsBuilt) {
  openBook();
  // A regular file standing where a parent folder is needed gives a different system error from a
  // parent that is absent, so both are tried.
  writeBytes(scratch.path() / "plain-file", "not a folder");
  const fs::path missing = scratch.path() / "no-such-folder";
  struct Case {
    const char* format;
    std::string output;
    std::string sentence; // empty: any sentence
  };
  // Four kinds of bad path: a missing parent, a parent that is a file, a relative path and an
  // empty one. The sentences for relative paths differ by format, so they are listed in full
  // rather than put together from the format name.
  const std::vector<Case> cases = {
      {"pdf", (missing / "b.pdf").string(), "Failed to write PDF: No such file or directory"},
      {"epub", (missing / "b.epub").string(), "Failed to write EPUB: No such file or directory"},
      {"docx", (missing / "b.docx").string(), "Failed to write DOCX: No such file or directory"},
      {"pdf", (scratch.path() / "plain-file" / "b.pdf").string(),
       "Failed to write PDF: Not a directory"},
      {"docx", (scratch.path() / "plain-file" / "b.docx").string(),
       "Failed to write DOCX: Not a directory"},
      {"pdf", "b.pdf", "Failed to write PDF: the output path must be an absolute path."},
      {"epub", "b.epub", "Choose a full path for the EPUB file."},
      {"docx", "b.docx", ""},
      {"epub", "", "Choose a full path for the EPUB file."},
  };
  const exporting::BookSource book = source();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.output);
    int stages = 0;
    // Calling the pipeline directly passes by the dispatcher and its path guard, so the refusal
    // has to come from the pipeline's own check of the output.
    Result<exporting::ExportReport> outcome = exporting::runExport(
        book, {c.format, {}, c.output, false}, [&](double, const std::string&) { ++stages; });
    ASSERT_FALSE(outcome.ok());
    // The code is the same for all these refusals, and only the sentence varies with the format
    // and the cause.
    EXPECT_EQ(outcome.error().code, "invalid_output");
    if (!c.sentence.empty()) {
      EXPECT_EQ(outcome.error().message, c.sentence);
    }
    EXPECT_FALSE(outcome.error().message.empty());
    EXPECT_EQ(stages, 0) << "refused before the book was built or typeset";
    // A slot still held after one refusal would make the next case fail for being busy instead of
    // for its path.
    EXPECT_FALSE(exporting::exportRunning()) << "the slot is free again";
  }
  EXPECT_FALSE(fs::exists(missing)) << "no folder grows from a mistyped path";
  // Relative paths resolve against the working directory, so a file written by mistake would turn
  // up there and not in the scratch folder.
  EXPECT_FALSE(fs::exists("b.pdf") || fs::exists("b.epub") || fs::exists("b.docx"));
}

TEST_F(ExportPipelineTest, AnEmptySelectionIsRefusedForEveryFormat) {
  openBook();
  // A selection lists what to leave out, so an empty one has to name the id of each chapter, front
  // matter section and back matter section. One id forgotten here would leave something to export.
  app::Json none = {
      {"excludedChapterIds", app::Json::array()},
      {"excludedFrontMatterIds", app::Json::array()},
      {"excludedBackMatterIds", app::Json::array()},
  };
  for (const auto& c : state().manuscript().chapters)
    none["excludedChapterIds"].push_back(c.id);
  for (const auto& s : state().manuscript().frontMatter)
    none["excludedFrontMatterIds"].push_back(s.id);
  for (const auto& s : state().manuscript().backMatter)
    none["excludedBackMatterIds"].push_back(s.id);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const fs::path out = scratch.path() / (std::string("empty.") + format.name);
    app::CommandResult result =
        dispatcher.dispatch(format.command, {{"outputPath", out.string()}, {"selection", none}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Select at least one section to export.");
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ExportPipelineTest, EveryFormatReportsProgressToTheEnd) {
  openBook();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const fs::path out = scratch.path() / (std::string("book.") + format.name);
    std::vector<double> fractions;
    app::CommandContext context;
    context.progress = [&](double fraction, const std::string& label) {
      EXPECT_FALSE(label.empty());
      fractions.push_back(fraction);
    };
    app::CommandResult result =
        dispatcher.dispatch(format.command, {{"outputPath", out.string()}}, context);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_GE(fractions.size(), 3u);
    // Equal neighbours pass is_sorted, so a fraction may be repeated but must never step back.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // An exact comparison is sound because 1.0 has an exact floating-point form. An export that
    // stopped reporting at 0.99 would fail here.
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(fs::exists(out));
  }
}

TEST_F(ExportPipelineTest, ACancellationAtAnyStageLeavesNoFile) {
  openBook();
  const exporting::BookSource book = source();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const fs::path folder = scratch.path() / (std::string("out-") + format.name);
    fs::create_directories(folder);
    const fs::path out = folder / (std::string("book.") + format.name);
    // How often this format's export asks, when nobody cancels.
    int polls = 0;
    // The comma expression counts the poll and then answers false, so this run completes and its
    // total tells the loop below how many stopping points to try.
    Result<exporting::ExportReport> whole = exporting::runExport(
        book, {format.name, {}, out, false}, {}, [&] { return ++polls, false; });
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    ASSERT_GE(polls, 3) << "before the build, before the writer, before the write";
    // The finished file has to go, or the count of folder entries after a cancelled run could not
    // be zero.
    fs::remove(out);
    // Each poll takes its turn as the moment of cancellation. With a stop of 3 the answers are
    // false, false, true. This needs the same number of polls in each run, which is why the book
    // and the format stay unchanged.
    for (int stop = 1; stop <= polls; ++stop) {
      SCOPED_TRACE(stop);
      int asked = 0;
      // Using >= keeps the answer true after the first time, as with a real cancellation that is
      // not taken back.
      Result<exporting::ExportReport> cancelled = exporting::runExport(
          book, {format.name, {}, out, false}, {}, [&] { return ++asked >= stop; });
      ASSERT_FALSE(cancelled.ok());
      EXPECT_EQ(cancelled.error().code, "cancelled");
      EXPECT_EQ(entries(folder), 0u) << "neither the file nor a temporary one";
      EXPECT_FALSE(exporting::exportRunning());
    }
  }
  // And through a command: the dispatcher's cancellation answer.
  app::CommandContext context;
  // Cancelled before dispatch, so the command never sees an uncancelled state, and it must answer
  // with the same code as the pipeline.
  context.cancel.cancel();
  const fs::path out = scratch.path() / "cancelled.epub";
  app::CommandResult result =
      dispatcher.dispatch("export_epub", {{"outputPath", out.string()}}, context);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "cancelled");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportPipelineTest, EachUnplaceablePictureIsNamedOnceInEveryFormat) {
  ASSERT_TRUE(session->createProject("Lantern Road", projectPath(), std::nullopt));
  const fs::path project = projectPath();
  writeBytes(project / "assets/images/notes.png", "these are notes, not a picture");
  writeBytes(scratch.path() / "secret.png", "outside the project");
  // Four different reasons to fail: no such file, a file whose bytes are no picture, a path
  // climbing out of the project and a web address.
  const std::vector<std::string> pictures = {"assets/images/none.png", "assets/images/notes.png",
                                             "../secret.png", "https://example.com/x.png"};
  std::string html = "<p>Pictures follow.</p>";
  for (const std::string& src : pictures)
    html += "<img src=\"" + src + "\" alt=\"alt\">";
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) { return s.updateSceneContent(sceneId, html); });

  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const fs::path out = scratch.path() / (std::string("pictures.") + format.name);
    app::CommandResult result = dispatcher.dispatch(format.command, {{"outputPath", out.string()}});
    // A picture that cannot be placed is a warning and not an error, so the export succeeds and
    // the file is written.
    ASSERT_TRUE(result.ok()) << result.error().message;
    const app::Json& warnings = result.value()["warnings"];
    for (const std::string& src : pictures) {
      SCOPED_TRACE(src);
      // The quotation marks belong to the search, so the source must appear whole and as it was
      // typed in the scene, not shortened or resolved to another path.
      const auto named = std::count_if(warnings.begin(), warnings.end(), [&](const app::Json& w) {
        return w.get<std::string>().find("\"" + src + "\"") != std::string::npos;
      });
      EXPECT_EQ(named, 1) << warnings.dump();
    }
    // The total catches a fifth warning, such as one on another matter, which the search by name
    // would not notice.
    EXPECT_EQ(warnings.size(), pictures.size()) << warnings.dump();
    EXPECT_TRUE(fs::exists(out));
  }
}

} // namespace
} // namespace folio::session_testing
