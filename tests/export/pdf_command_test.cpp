// generate_pdf through the dispatcher: the book built from the open project (or a record the
// caller sends), one export at a time, errors as sentences.

#include "../session/session_fixture.h"
#include "../typeset/pdf_tools.h"

#include "app/commands/export_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <cstdlib>
#include <thread>

namespace folio::session_testing {
namespace {

// The fixture sends generate_pdf through a dispatcher that has the path guard installed and the
// scratch folder granted, then reads the written file back as text. The book comes from the
// session's project, or from a "book" argument when there is one, in which case no project needs
// to be open. The last test calls the command from several threads at once, and they compete for a
// single export slot.
class PdfCommandTest : public SessionTest {
protected:
  PdfCommandTest() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
    exporting::registerExportCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    // Everything below the scratch folder counts as chosen with a picker.
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  app::CommandResult run(const app::Json& args) {
    return dispatcher.dispatch("generate_pdf", args);
  }

  // The final dash makes pdftotext write to standard output, which the helper returns. Line breaks
  // stay as extracted, so a phrase to search for should be short enough to fit on one line.
  std::string pdfText(const fs::path& file) {
    return typeset::testing::run("pdftotext " + typeset::testing::quoted(file) + " -");
  }

  app::Dispatcher dispatcher;
};

TEST_F(PdfCommandTest, RunsOnTheJobRunner) {
  EXPECT_EQ(dispatcher.affinity("generate_pdf"), app::Affinity::Job);
}

TEST_F(PdfCommandTest, ExportsTheOpenProject) {
  const fs::path out = scratch.path() / "home" / "lantern-road.pdf";
  // This has to come before createProject, while the session still has no project.
  app::CommandResult closed = run({{"outputPath", out.string()}});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message, "No project is open.");

  ASSERT_TRUE(session->createProject("Lantern Road", projectPath(), std::nullopt));
  const std::string chapter = firstChapterId();
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) {
    return s.updateSceneContent(sceneId, "<p>Rain and wind on the long road home.</p>");
  });
  app::CommandResult result = run({{"outputPath", out.string()}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The list must be present even when no font was replaced. It may be empty, and then the loop
  // below has nothing to check.
  ASSERT_TRUE(result.value()["substitutions"].is_array()) << result.value().dump();
  for (const app::Json& s : result.value()["substitutions"]) {
    EXPECT_TRUE(s["family"].is_string() && s["substitute"].is_string()) << s.dump();
  }
  // The search leaves out the opening R, because a drop cap can be extracted apart from the rest
  // of its word.
  EXPECT_NE(pdfText(out).find("ain and wind on the long road home."), std::string::npos);

  // Everything left out: nothing is written.
  const fs::path none = scratch.path() / "home" / "none.pdf";
  // Leaving out this one chapter must empty the selection, so the test counts on a new project
  // having nothing else to export.
  result = run({{"outputPath", none.string()}, {"selection", {{"excludedChapterIds", {chapter}}}}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Select at least one section to export.");
  EXPECT_FALSE(fs::exists(none));

  // A string where a list of ids belongs must be refused, not read as no exclusions.
  result = run({{"outputPath", none.string()}, {"selection", {{"excludedChapterIds", "x"}}}});
  EXPECT_FALSE(result.ok());
}

TEST_F(PdfCommandTest, ExportsARecordTheCallerSends) {
  const fs::path out = scratch.path() / "home" / "record.pdf";
  app::Json book = {
      {"title", "Sent Book"},
      {"chapters",
       {{{"id", "c1"}, {"title", "Chapter 1: Sent"}, {"content", "<p>A record sent whole.</p>"}}}},
      {"parts", app::Json::array()}};
  app::CommandResult result = run({{"book", book}, {"outputPath", out.string()}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_NE(pdfText(out).find("record sent whole."), std::string::npos);

  // An empty list of parts was accepted above, but a record without the field is refused, and the
  // message has to name it.
  book.erase("parts");
  const fs::path bad = scratch.path() / "home" / "bad.pdf";
  result = run({{"book", book}, {"outputPath", bad.string()}});
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message.find("\"parts\""), std::string::npos) << result.error().message;
  EXPECT_FALSE(fs::exists(bad));
}

TEST_F(PdfCommandTest, OneExportAtATime) {
  app::Json book = {
      {"title", "Busy"}, {"chapters", app::Json::array()}, {"parts", app::Json::array()}};
  std::string content;
  // 400 paragraphs in each of 6 chapters make 2400, so that one export lasts long enough for the
  // other threads to meet it. With a tiny book the three could finish in turn and none would be
  // refused.
  for (int i = 0; i < 400; ++i)
    content += "<p>Paragraph " + std::to_string(i) + " of a longer chapter.</p>";
  for (int c = 0; c < 6; ++c) {
    book["chapters"].push_back(
        {{"id", "c" + std::to_string(c)}, {"title", "Chapter"}, {"content", content}});
  }
  constexpr int kThreads = 3;
  // Sized before the threads start, so each one writes to its own element and the vector never
  // reallocates. The results are read after the joins.
  std::vector<app::CommandResult> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while the threads are starting.
    threads.emplace_back([&, i] {
      const fs::path out = scratch.path() / "home" / ("busy-" + std::to_string(i) + ".pdf");
      results[static_cast<std::size_t>(i)] = run({{"book", book}, {"outputPath", out.string()}});
    });
  }
  for (std::thread& t : threads)
    t.join();
  // Which thread gets the slot is not fixed, and a late one may find it free again, so the counts
  // have lower bounds and no exact values.
  int written = 0;
  int refused = 0;
  for (const app::CommandResult& r : results) {
    if (r.ok()) {
      ++written;
    } else {
      EXPECT_EQ(r.error().message, "An export is already running.");
      ++refused;
    }
  }
  EXPECT_GE(written, 1);
  EXPECT_GE(refused, 1);
  // The slot is free again afterwards.
  EXPECT_TRUE(
      run({{"book", book}, {"outputPath", (scratch.path() / "home" / "after.pdf").string()}}).ok());
}

} // namespace
} // namespace folio::session_testing
