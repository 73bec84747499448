/*
 * Sends import.run through a dispatcher and checks the answer together with what the run leaves in
 * the session, the settings and on disk. The fixture wires the commands and the path guard to the
 * session, and the tests write their sources into the scratch folder before calling run. A run
 * that finds a book leaves a pending result in the session, from which a project can be created; a
 * failed run leaves none, even if an earlier one succeeded.
 */
#include "../session/session_fixture.h"

#include "app/commands/import_commands.h"
#include "app/granted_paths.h"

namespace folio::session_testing {
namespace {

class ImportCommandsTest : public SessionTest {
protected:
  ImportCommandsTest() {
    app::registerImportCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    // Everything below the scratch folder counts as chosen with a picker.
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  app::CommandResult run(const app::Json& args) { return dispatcher.dispatch("import.run", args); }

  // Being a member of the derived class, it is destroyed before the inherited session that the
  // registered commands were given.
  app::Dispatcher dispatcher;
};

TEST_F(ImportCommandsTest, RunAnswersTheSummaryAndHoldsTheBook) {
  const fs::path source = scratch.path() / "sources";
  writeBytes(source / "book.md", "## THE LONG ROAD\n\nby Ann Lee\n\n# Part One\n\n# Chapter "
                                 "1\n\nOne two three.\n\n* * *\n\nFour five.\n\n"
                                 "# Notes\n\nA note.\n\n# Prologue\n");
  // Has to be read before the run, because a successful run writes this key.
  EXPECT_FALSE(services->settings().get(app::kLastImportDirectoryKey).has_value());
  const app::CommandResult result = run({{"paths", {(source / "book.md").string()}}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  const app::Json& s = result.value();
  EXPECT_EQ(s["parts"], 1);
  EXPECT_EQ(s["chapters"], 2);
  EXPECT_EQ(s["scenes"], 3);
  EXPECT_EQ(s["frontMatter"], 1);
  EXPECT_EQ(s["backMatter"], 1);
  // The scenes of Chapter 1 give 3 and 2 words, the title page 6 with its heading and byline, and
  // the notes 2. The empty prologue is the third scene and adds 0, so the total is 13.
  EXPECT_EQ(s["wordCount"], 3 + 2 + 6 + 2);
  EXPECT_EQ(s["suggestedTitle"], "THE LONG ROAD");
  EXPECT_TRUE(s["warnings"].is_array());
  EXPECT_TRUE(session->hasImportResult());
  EXPECT_EQ(services->settings().get(app::kLastImportDirectoryKey).value_or(nullptr),
            source.string());

  // Works from the held result alone; the source path is not passed again.
  ASSERT_TRUE(session->createProjectFromPendingImport("The Long Road", projectPath()));
  EXPECT_TRUE(fs::exists(fs::path(projectPath()) / "project.json"));
}

TEST_F(ImportCommandsTest, FailureSetsTheSaveErrorAndCreatesNothing) {
  const fs::path source = scratch.path() / "sources";
  writeBytes(source / "good.md", "# One\n\nText.");
  writeBytes(source / "empty.md", "");
  // Puts a pending result in the session first, so the last check shows that the failed run drops
  // it.
  ASSERT_TRUE(run({{"paths", {(source / "good.md").string()}}}).ok());
  const app::CommandResult result =
      run({{"paths", {(source / "good.md").string(), (source / "empty.md").string()}}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "import_failed");
  EXPECT_EQ(result.error().message, "File is empty: empty.md");
  EXPECT_EQ(session->persistenceState().saveError, "File is empty: empty.md");
  EXPECT_FALSE(session->hasImportResult());
}

TEST_F(ImportCommandsTest, FolderImport) {
  const fs::path source = scratch.path() / "sources" / "novel";
  fs::create_directories(source);
  app::CommandResult empty = run({{"folder", source.string()}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value()["warnings"],
            app::Json::array({"No importable files found in the selected folder."}));
  EXPECT_EQ(empty.value()["chapters"], 0);
  EXPECT_FALSE(session->hasImportResult());
  // The parent of the chosen folder is remembered, not the folder itself, and this happens even
  // when nothing was found.
  EXPECT_EQ(services->settings().get(app::kLastImportDirectoryKey).value_or(nullptr),
            (scratch.path() / "sources").string());

  writeBytes(source / "02.md", "# Chapter 2\n\nSecond.");
  writeBytes(source / "01.md", "# Chapter 1\n\nFirst.");
  app::CommandResult full = run({{"folder", source.string()}});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value()["chapters"], 2);
  EXPECT_TRUE(session->hasImportResult());
}

TEST_F(ImportCommandsTest, BadArguments) {
  const std::string chosen = scratch.path().string();
  // In turn: no source at all, an empty list, a relative path, an entry that is not a string, and
  // folder and paths given together.
  const app::Json cases[] = {
      app::Json::object(),
      {{"paths", app::Json::array()}},
      {{"paths", {"relative/file.md"}}},
      {{"paths", {42}}},
      {{"folder", chosen}, {"paths", {chosen + "/a.md"}}},
  };
  for (const app::Json& args : cases) {
    const app::CommandResult result = run(args);
    ASSERT_FALSE(result.ok()) << args.dump();
    EXPECT_EQ(result.error().code, "invalid_argument") << args.dump();
    EXPECT_FALSE(result.error().message.empty());
  }
}

} // namespace
} // namespace folio::session_testing
