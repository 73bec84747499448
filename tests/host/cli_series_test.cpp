// `folioforge series create|add-book|list` against scratch folders: what each prints, the
// folders it makes, and the refusals a hand-edited series.json or a bad name get.

#include "cli_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using folio::host::testing::cli;

// Gives each test an empty folder of its own under the system's temporary directory. The process
// id in the name keeps test programs running side by side apart, while tests within one process
// take turns with the same path.
class CliSeries : public ::testing::Test {
protected:
  CliSeries() {
    dir = fs::temp_directory_path() / ("folio-cli-series-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~CliSeries() override { fs::remove_all(dir); }

  // Makes the parent folders first, because a stream cannot. Binary mode keeps the bytes exactly
  // as given.
  static void write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
  }

  fs::path dir;
};

// Follows one series through three commands, each building on the last. Titles become folder
// names, as "Long Saga" becomes long-saga, and the draft keeps its folder name under books. In the
// listing the star stays on the first book after a second is added.
TEST_F(CliSeries, CreateAddAndList) {
  write(dir / "draft/project.json", R"({"id":"p","title":"The Draft","structure":{}})");
  auto created = cli(
      "series", {"create", "Long Saga", "--in", dir.string(), "--from", (dir / "draft").string()});
  ASSERT_EQ(created.code, 0) << created.err;
  EXPECT_NE(created.out.find("long-saga"), std::string::npos) << created.out;
  const std::string series = (dir / "long-saga").string();

  auto added = cli("series", {"add-book", series, "Second Book"});
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "Added the book \"Second Book\" in books/second-book.\n");
  EXPECT_TRUE(fs::is_regular_file(dir / "long-saga/books/second-book/project.json"));

  auto listed = cli("series", {"list", series});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "Long Saga\n"
                        "* 1. The Draft (books/draft)\n"
                        "  2. Second Book (books/second-book)\n");
}

TEST_F(CliSeries, RefusalsAreSentencesWithTheirExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // From the books folder this name climbs two levels and would land on etc inside the test's own
  // folder, which is the path checked at the end.
  write(dir / "hostile/series.json",
        R"({"id":"s","title":"H","books":[{"id":"a","title":"Away","dirname":"../../etc"}]})");
  write(dir / "broken/series.json", "{");
  // Texts without a closing newline are only beginnings, since a path or further usage text
  // follows them.
  const std::vector<Case> cases = {
      {{"create", "???", "--in", dir.string()},
       1,
       "Series name must contain at least one letter or number.\n"},
      {{"list", (dir / "nothing").string()}, 1, "There is no series.json in "},
      {{"list", (dir / "broken").string()}, 1, "series.json is not valid JSON.\n"},
      {{"list", (dir / "hostile").string()},
       1,
       "The book \"Away\" names the folder \"../../etc\", which cannot be used; it is not "
       "opened.\n"},
      {{"add-book", (dir / "hostile").string(), "  "},
       1,
       "Book name must contain at least one letter or number.\n"},
      {{"create", "Saga"}, 2, "Usage: folioforge series create"},
      {{"rename"}, 2, "Unknown series command \"rename\"."},
      {{}, 2, "Usage: folioforge series create"},
  };
  for (const Case& c : cases) {
    auto run = cli("series", c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    // Compares just the expected beginning; a shorter message fails as well, because substr then
    // returns less than the expected text.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir / "etc"));
}

// A plain TEST, since the help text needs no folder.
TEST(CliSeriesHelp, TheHelpListsTheSeriesCommands) {
  const std::string help = folio::host::helpText();
  for (const char* usage : {"series create TITLE --in DIR [--from PROJECT]",
                            "series add-book SERIES TITLE", "series list SERIES"})
    EXPECT_NE(help.find(usage), std::string::npos) << usage;
}

} // namespace
