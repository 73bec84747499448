/*
 * Runs the import command in this process on manuscripts written to a scratch folder, and judges
 * it by its exit code, its printed summary and the project.json it leaves. A call passes through
 * importCli to the shared runner and comes back as a code with the captured output and error text.
 * Order matters in the folder test, where a later import is refused because an earlier one already
 * filled its output folder. Code 0 stands for a finished import, 1 for one that was refused and 2
 * for unusable arguments.
 */
#include "cli_run.h"

#include "../storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;
using folio::storage::testing::readBytes;
using folio::storage::testing::ScratchDir;
using folio::storage::testing::writeBytes;

using ImportRun = folio::host::testing::CliRun;

ImportRun importCli(std::vector<std::string> args) {
  return folio::host::testing::cli("import", std::move(args));
}

TEST(CliImport, FilesIntoANewProject) {
  ScratchDir dir;
  writeBytes(dir.path() / "src" / "a.md", "## THE LONG ROAD\n\nby Ann Lee\n\n# Part One\n\n# "
                                          "Chapter 1: Arrival\n\nOne two three.\n\n* * *\n\n"
                                          "Four five six.\n");
  writeBytes(dir.path() / "src" / "b.md", "Loose words.\n\n# Chapter 2\n\nSeven.");
  const ImportRun run =
      importCli({(dir.path() / "src" / "a.md").string(), (dir.path() / "src" / "b.md").string(),
                 "--output", (dir.path() / "out").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // The total fits six words of title and byline plus nine of prose (3 + 3 + 2 + 1), with the part
  // and chapter headings left out.
  EXPECT_NE(run.out.find("15 words detected"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Parts: 1"), std::string::npos);
  // Two headed chapters plus the untitled one that takes "Loose words." from the start of b.md.
  // The "* * *" break splits Arrival in two, which gives four scenes in three chapters.
  EXPECT_NE(run.out.find("Chapters: 3"), std::string::npos);
  EXPECT_NE(run.out.find("Scenes: 4"), std::string::npos);
  EXPECT_NE(run.out.find("Front Matter Artifacts: 1"), std::string::npos);
  EXPECT_EQ(run.out.find("Back Matter"), std::string::npos);
  EXPECT_NE(run.out.find("1 Warning\n"), std::string::npos);
  EXPECT_NE(
      run.out.find("Content before the first chapter heading was placed in an untitled chapter."),
      std::string::npos);
  const std::string project = readBytes(dir.path() / "out" / "project.json");
  EXPECT_NE(project.find("\"THE LONG ROAD\""), std::string::npos) << project;
  EXPECT_NE(project.find("Ann Lee"), std::string::npos);
}

TEST(CliImport, FolderTitleAndFailures) {
  ScratchDir dir;
  writeBytes(dir.path() / "novel" / "01.md", "# Chapter 1\n\nText here.");
  // An empty dot-file must not stop a folder import, although a blank file given by name is
  // refused below.
  writeBytes(dir.path() / "novel" / ".skip.md", "");
  ImportRun ok = importCli({"--folder", (dir.path() / "novel").string(), "--output",
                            (dir.path() / "book").string(), "--title", "My Title"});
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(readBytes(dir.path() / "book" / "project.json").find("\"My Title\""),
            std::string::npos);

  // The title falls back to the first file's name.
  ok = importCli(
      {(dir.path() / "novel" / "01.md").string(), "--output", (dir.path() / "book2").string()});
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(readBytes(dir.path() / "book2" / "project.json").find("\"01\""), std::string::npos);

  // An existing project is never written over.
  ImportRun failed = importCli(
      {(dir.path() / "novel" / "01.md").string(), "--output", (dir.path() / "book").string()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_FALSE(failed.err.empty());

  writeBytes(dir.path() / "empty.md", "   \n");
  failed =
      importCli({(dir.path() / "empty.md").string(), "--output", (dir.path() / "book3").string()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("File is empty: empty.md"), std::string::npos);
  // A refused import must not leave a half-made project behind.
  EXPECT_FALSE(fs::exists(dir.path() / "book3"));

  // The folder has to exist, so that the refusal is about finding no files in it and not about a
  // missing path.
  fs::create_directories(dir.path() / "nothing");
  failed = importCli(
      {"--folder", (dir.path() / "nothing").string(), "--output", (dir.path() / "book4").string()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("No importable files found in the selected folder."),
            std::string::npos);
}

TEST(CliImport, WrongUsage) {
  // In order: nothing at all, no output, an output option without its value, a folder mixed with
  // single files, and an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.md"},
      {"a.md", "--output"},
      {"--folder", "x", "a.md", "--output", "o"},
      {"a.md", "--output", "o", "--colour", "red"},
  };
  for (const auto& args : cases) {
    const ImportRun run = importCli(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("Usage: folioforge import"), std::string::npos);
  }
}

} // namespace
