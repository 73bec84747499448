// `folioforge find` on a copy of the hand-written fixture project: what it prints, its exit
// codes, a replacement read back from the scene file, and a dry run that leaves every byte.

#include "cli_run.h"

#include "../storage/storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using folio::host::testing::CliRun;
using folio::storage::testing::readBytes;
using folio::storage::testing::ScratchDir;
using ::testing::HasSubstr;

// Fixes the subcommand, so each test passes only what follows `find`.
CliRun findCli(std::vector<std::string> args) {
  return folio::host::testing::cli("find", std::move(args));
}

/// Every file under `root` with its bytes.
std::map<std::string, std::string> contents(const fs::path& root) {
  // Compares bytes and not times, so a file rewritten with the same content would pass. Folders
  // are listed as well, so an added or removed empty folder shows.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    files[rel] = entry.is_regular_file() ? readBytes(entry.path()) : "<dir>";
  }
  return files;
}

// Each test gets its own copy of the fixture, so the one that replaces text cannot affect the
// others.
class CliFind : public ::testing::Test {
protected:
  void SetUp() override {
    fs::copy(FOLIO_FIXTURES_DIR "/project_format/complete", project, fs::copy_options::recursive);
  }

  ScratchDir scratch;
  // Built from scratch.path(), and `storm` from this, so the three members must stay in this
  // order.
  fs::path project = scratch.path() / "book";
  const fs::path storm = project / "content/body/chapter-one-the-storm/001--the-storm-breaks.md";
};

TEST_F(CliFind, PrintsEachMatchWithItsPlaceAndTheMatchMarked) {
  const CliRun run = findCli({project.string(), "the", "--word", "--case"});
  EXPECT_EQ(run.code, 0) << run.err;
  // Each match has its own line with only that match in brackets, so the storm scene's sentence
  // appears three times. With one match in each of the other three places, the total is 1 + 3 + 1
  // + 1 = 6. `--word` keeps the start of "Then" from counting.
  EXPECT_EQ(run.out, "Prologue › Arrival:1: The boat came in slowly through [the] fog.\n"
                     "Chapter One: The Storm! › The Storm Breaks:2: Then [the] rain, and after "
                     "it the long dark of the sea.\n"
                     "Chapter One: The Storm! › The Storm Breaks:2: Then the rain, and after "
                     "it [the] long dark of the sea.\n"
                     "Chapter One: The Storm! › The Storm Breaks:2: Then the rain, and after "
                     "it the long dark of [the] sea.\n"
                     "The Long Night › No:1: She climbed [the] stairs.\n"
                     "Back Matter › Acknowledgments:1: Thanks to [the] sea.\n"
                     "6 matches.\n");
}

TEST_F(CliFind, TheQueryLanguageAndPatternsAreTheFindBars) {
  const CliRun chapter = findCli({project.string(), "chapter:storm"});
  EXPECT_EQ(chapter.code, 0);
  // The lower-case query finds "Storm" in the title, so without `--case` letter case is ignored.
  // The count also uses the singular for one match.
  EXPECT_EQ(chapter.out, "Chapter One: The Storm! (title): [Storm]\n1 match.\n");
  // The doubled backslash reaches the program as `\w`. In "climbed", `\w+` covers "imb" between
  // "cl" and "ed".
  const CliRun pattern = findCli({project.string(), "cl\\w+ed|dark", "--regex"});
  EXPECT_EQ(pattern.code, 0);
  EXPECT_THAT(pattern.out, HasSubstr("[dark]"));
  EXPECT_THAT(pattern.out, HasSubstr("She [climbed] the stairs."));
}

TEST_F(CliFind, ExitCodesSayMatchedNoneOrCannotRun) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  // 1 means the search ran and found nothing, while 2 means it could not run. The texts are
  // matched as parts of the output, so the folder path or further detail may follow them.
  const std::vector<Case> cases = {
      {{project.string(), "zebra"}, 1, "No matches found.\n"},
      {{project.string(), "(", "--regex"}, 2, "The pattern is not valid: missing closing"},
      {{(scratch.path() / "nothing").string(), "x"}, 2, "No project found in"},
      {{project.string()}, 2, "Usage: folioforge find DIR PATTERN"},
      {{project.string(), "x", "--bogus"}, 2, "Unknown option \"--bogus\"."},
      {{project.string(), "x", "--dry-run"}, 2, "--dry-run goes with --replace."},
      {{project.string(), "x", "--replace"}, 2, "The option --replace needs a value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const CliRun run = findCli(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_THAT(run.err, HasSubstr(c.err));
  }
}

TEST_F(CliFind, ADryRunAndAPlainSearchLeaveTheFolderByteIdentical) {
  const auto before = contents(project);
  const CliRun dry = findCli({project.string(), "sea", "--replace", "ocean", "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  // A dry run still shows the change, with old and new text in the brackets, and exits with 0 like
  // a search that matched.
  EXPECT_THAT(dry.out, HasSubstr("the long dark of the [sea → ocean].\n"));
  EXPECT_THAT(dry.out, HasSubstr("Dry run: nothing was written.\n"));
  EXPECT_EQ(findCli({project.string(), "sea"}).code, 0);
  // One comparison covers both runs, the dry run and the plain search.
  EXPECT_EQ(contents(project), before);
}

TEST_F(CliFind, ReplaceSavesThroughTheProjectAndKeepsTheFormatting) {
  const CliRun run = findCli({project.string(), "dark", "--replace", "deep"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The printed line shows the plain text, while the scene file checked below has the word between
  // `**` marks: only the word is replaced and the bold stays.
  EXPECT_THAT(run.out, HasSubstr("the long [dark → deep] of the sea."));
  EXPECT_THAT(run.out, HasSubstr("Replaced 1 occurrence across 1 section.\n"));
  const std::string scene = readBytes(storm);
  EXPECT_THAT(scene, HasSubstr("the long **deep** of the sea."));
  // A new run reads the project from disk again, and exit code 1 confirms that no "dark" is left
  // anywhere in it.
  EXPECT_EQ(findCli({project.string(), "dark"}).code, 1);
}

} // namespace
