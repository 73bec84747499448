// `folioforge check DIR --proofread`: the whole-book report over a project imported from a
// small manuscript: its findings and scores, the same bytes on every run, a folder left as it
// was, a long list cut at 50 per scene, and the exit codes.

#include "cli_run.h"

#include "../storage/storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using folio::host::testing::cli;
using folio::storage::testing::readBytes;
using folio::storage::testing::ScratchDir;
using ::testing::HasSubstr;

// Maps each relative path to the file's bytes, so that comparing two snapshots shows files
// changed, added or removed. Directories are entered as "<dir>", which makes a new empty folder
// count as a difference too.
std::map<std::string, std::string> contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? readBytes(entry.path()) : "<dir>";
  return files;
}

class CliProofread : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path project;

  // Builds the project through the real import command and leaves its path in project, so a test
  // calls this before anything else. It must return void because ASSERT_EQ leaves the function
  // with a plain return. The temporary stream closes at the end of its statement, which puts the
  // text on disk before the import reads it.
  void importBook(const std::string& markdown) {
    const fs::path source = scratch.path() / "book.md";
    std::ofstream(source) << markdown;
    project = scratch.path() / "book";
    ASSERT_EQ(cli("import", {source.string(), "--output", project.string()}).code, 0);
  }
};

// The first chapter holds one wrong article and one doubled word in 7 + 8 = 15 words. The second
// is the control: "an hour" is right despite its first letter, so its 12 words give no finding and
// bring the book to 27.
TEST_F(CliProofread, JsonReportIsStableReadOnlyAndHoldsFindingsAndScores) {
  importBook("# Arrival\n\nShe bought a apple at the market. It was the the end of the day.\n\n"
             "# Departure\n\nHe waited for an hour at the station and then went home.\n");
  // Taken before both runs and compared after them, so a write by either one would show.
  const auto before = contents(project);
  const auto first = cli("check", {project.string(), "--proofread", "--format", "json"});
  const auto second = cli("check", {project.string(), "--proofread", "--format", "json"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(contents(project), before);

  const auto report = nlohmann::json::parse(first.out);
  ASSERT_EQ(report["chapters"].size(), 2u);
  EXPECT_EQ(report["chapters"][0]["title"], "Arrival");
  const auto& scene = report["chapters"][0]["scenes"][0];
  EXPECT_EQ(scene["counts"]["words"], 15);
  EXPECT_EQ(scene["counts"]["sentences"], 2);
  EXPECT_EQ(scene["grammarTotal"], 2);
  EXPECT_EQ(scene["grammar"][0]["span"], "a");
  EXPECT_EQ(scene["grammar"][0]["replacements"][0], "an");
  EXPECT_EQ(scene["grammar"][1]["span"], "the the");
  EXPECT_EQ(report["chapters"][1]["scenes"][0]["grammarTotal"], 0);
  EXPECT_EQ(report["book"]["counts"]["words"], 27);
  EXPECT_EQ(report["book"]["readability"].size(), 8u);
  EXPECT_EQ(report["book"]["grammarByCategory"]["indefinite-article"], 1);
  EXPECT_EQ(report["spelling"]["summary"]["findings"], 0);
}

TEST_F(CliProofread, SpellingAcceptsTheAuthorsWordsAndTheCastsNames) {
  importBook("# One\n\nZyrel Quenby met teh ferryman at Vastmoor. Zyrel’s boat was late.\n");
  // A stream does not create folders, so this write relies on the import having made
  // reference/characters. Without that folder the names would be missing and turn up as
  // misspellings.
  std::ofstream(project / "reference/characters/zyrel.json")
      << R"({"id": "c1", "name": "Zyrel Quenby", "aliases": []})";
  std::ofstream(project / "reference/dictionary.json")
      << R"({"version": 1, "words": ["Vastmoor"]})";
  // The snapshot comes after the two reference files are added, or they would themselves count as
  // changes.
  const auto before = contents(project);
  const auto run = cli("check", {project.string(), "--proofread", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(contents(project), before);
  const auto report = nlohmann::json::parse(run.out);
  const auto& spelling = report["spelling"];
  // Only "teh" may remain: the character file covers both of its names, also in the possessive
  // with a curly apostrophe, and the dictionary covers "Vastmoor".
  ASSERT_EQ(spelling["summary"]["findings"], 1) << spelling.dump(2);
  EXPECT_EQ(spelling["scenes"][0]["findings"][0]["word"], "teh");
  ASSERT_EQ(spelling["summary"]["unknownWords"].size(), 1u);
  EXPECT_EQ(spelling["summary"]["unknownWords"][0]["word"], "teh");

  const auto text = cli("check", {project.string(), "--proofread"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("teh"));
  EXPECT_THAT(text.out, ::testing::Not(HasSubstr("Zyrel")));
}

// Each of the 60 sentences has one wrong article, so the scene lists 50 findings and sums up the
// other 60 - 50 = 10. The total still has to say 60, because the cut applies to the listing and
// not to the count.
TEST_F(CliProofread, TextReportListsFiftyFindingsPerSceneThenCountsTheRest) {
  std::string paragraph;
  for (int i = 0; i < 60; ++i)
    paragraph += "She ate a egg. ";
  importBook("# One\n\n" + paragraph + "\n");
  const auto run = cli("check", {project.string(), "--proofread"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[Article Usage] Use \"an\" instead of \"a\" before \"egg\""));
  EXPECT_THAT(run.out, HasSubstr("    and 10 more\n"));
  EXPECT_THAT(run.out, HasSubstr("Grammar findings: 60"));
}

TEST_F(CliProofread, ExitCodes) {
  importBook("# One\n\nA short scene of a few words.\n");
  // A well-formed command on a folder that is not there gives 1; the calls below fail on their
  // options and give 2.
  EXPECT_EQ(cli("check", {(scratch.path() / "missing").string(), "--proofread"}).code, 1);
  EXPECT_EQ(cli("check", {project.string(), "--proofread", "--format", "xml"}).code, 2);
  // The format option is accepted only together with --proofread, and --proofread in turn cannot
  // be joined with --resave.
  EXPECT_EQ(cli("check", {project.string(), "--format", "json"}).code, 2);
  EXPECT_EQ(cli("check", {project.string(), "--proofread", "--resave"}).code, 2);
  EXPECT_EQ(cli("check", {project.string(), "--proofread", "--format"}).code, 2);
}

} // namespace
