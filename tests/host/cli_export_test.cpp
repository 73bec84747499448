// `folioforge export` on a copy of the hand-written fixture project with a scene picture and an
// approved cover: each format's file, the pictures inside it, and a project folder left as it was.

#include "cli_run.h"

#include "../export/epub_test_support.h"
#include "../storage/storage_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folio::exporting::testing::readZip;
using folio::storage::testing::readBytes;
using folio::storage::testing::ScratchDir;
using folio::storage::testing::writeBytes;

using folio::host::testing::CliRun;

// Fixes the subcommand, so each test passes only what follows `export` and reads the exit code and
// both output streams from the result.
CliRun exportCli(std::vector<std::string> args) {
  return folio::host::testing::cli("export", std::move(args));
}

std::string fixture(const std::string& name) {
  return readBytes(fs::path(FOLIO_FIXTURES_DIR) / "export/docx" / name);
}

/// Every file under `root` with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>
snapshot(const fs::path& root) {
  // Folders are recorded with size 0 but keep their modification time. Adding or removing an entry
  // changes that time, so even a temporary file that was created and deleted again can show up,
  // and a rewrite of the same length is caught by the file's own time.
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    files[rel] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
  }
  return files;
}

class CliExport : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The final 0 tells setenv to keep a value that is
  // already set, so the environment can point the tests at other folders.
  static void SetUpTestSuite() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
    ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  }

  void SetUp() override {
    fs::copy(FOLIO_FIXTURES_DIR "/project_format/complete", project, fs::copy_options::recursive);
    const fs::path scene = project / "content/body/chapter-one-the-storm/001--the-storm-breaks.md";
    // The scene names the picture by its path from the project folder, which is where the next
    // line puts the file.
    writeBytes(scene, readBytes(scene) + "\n![Map of the coast](assets/images/map.png)\n");
    writeBytes(project / "assets/images/map.png", picture);
    writeBytes(project / "assets/covers/final-cover.png", cover);
    // Parsed and written back, so only this one setting changes in value. Indexing creates
    // `settings` or `ai` if the fixture lacks them.
    nlohmann::json json = nlohmann::json::parse(readBytes(project / "project.json"));
    json["settings"]["ai"]["approvedCoverId"] = "cover-1";
    writeBytes(project / "project.json", json.dump(2));
  }

  // `project` is initialised from scratch.path(), so `scratch` has to be declared before it.
  ScratchDir scratch;
  const fs::path project = scratch.path() / "book";
  const std::string picture = fixture("picture.png");
  const std::string cover = fixture("ornament-wide.png");
};

TEST_F(CliExport, EachFormatWritesItsFileWithThePicturesAndLeavesTheProjectAlone) {
  const auto before = snapshot(project);
  for (const char* format : {"pdf", "epub", "docx"}) {
    SCOPED_TRACE(format);
    // Written beside the project and not inside it, or the output itself would change the
    // snapshot.
    const fs::path output = scratch.path() / (std::string("book.") + format);
    const CliRun run =
        exportCli({project.string(), "--format", format, "--output", output.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Exported "), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(output));
    const std::string bytes = readBytes(output);
    // `format` is a plain char pointer, and comparing it with == would compare addresses; the
    // string_view compares the text.
    const std::string_view name = format;
    if (name == "pdf") {
      EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
      // The fixture's template asks for catalogue families this machine does not have.
      EXPECT_NE(run.out.find("Font substitution: "), std::string::npos) << run.out;
      // A PDF is checked only by its signature and the font message; everything below reads the
      // file as a ZIP archive.
      continue;
    }
    ASSERT_EQ(bytes.rfind("PK\x03\x04", 0), 0u);
    const auto entries = readZip(bytes);
    ASSERT_FALSE(entries.empty());
    // Looks for an entry by folder and exact bytes, because the exporter picks the file name.
    // Equal bytes also show that the picture was packed without being encoded again.
    const auto holds = [&](std::string_view prefix, const std::string& data) {
      return std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
        return e.name.starts_with(prefix) && e.data == data;
      });
    };
    if (name == "epub") {
      EXPECT_EQ(entries.front().name, "mimetype");
      EXPECT_EQ(entries.front().data, "application/epub+zip");
      // A ZIP local header has 30 fixed bytes followed by the entry's name, so bytes 30 to 37 hold
      // the eight letters of "mimetype" when that entry comes first.
      EXPECT_EQ(bytes.substr(30, 8), "mimetype") << "the first entry, stored under its own name";
      EXPECT_TRUE(holds("OEBPS/images/", picture)) << "the scene's picture";
      const auto* packedCover =
          folio::exporting::testing::findEntry(entries, "OEBPS/images/cover.png");
      ASSERT_NE(packedCover, nullptr);
      EXPECT_EQ(packedCover->data, cover);
    } else {
      EXPECT_NE(folio::exporting::testing::findEntry(entries, "word/document.xml"), nullptr);
      EXPECT_TRUE(holds("word/media/", picture)) << "the scene's picture";
    }
  }
  // Compared once after all three formats, so a change made by any of them fails here.
  EXPECT_EQ(snapshot(project), before) << "an export only reads the project";
}

TEST_F(CliExport, AFailedWritePrintsWhatTheBuildSaidThenWhyItFailed) {
  // The scene still refers to the picture, so the build has something to warn about before the
  // write fails.
  fs::remove(project / "assets/images/map.png");
  for (const char* format : {"epub", "docx"}) {
    SCOPED_TRACE(format);
    // A folder where the file should go: the output check passes, the build warns about the
    // missing picture, and the final rename fails.
    const fs::path output = scratch.path() / (std::string("taken.") + format);
    // The inner folder gives the last check something to find: it would be gone if the export had
    // cleared the way for its file.
    fs::create_directories(output / "inside");
    const CliRun run =
        exportCli({project.string(), "--format", format, "--output", output.string()});
    EXPECT_EQ(run.code, 1);
    // Warnings and the failure both belong on the error stream, so standard output stays empty.
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    // getline drops the line ends, and the final newline adds no empty entry, so lines.back() is
    // the last sentence printed.
    for (std::string line; std::getline(err, line);)
      lines.push_back(line);
    // Stops the test here if there are fewer than two lines, because the checks below use back()
    // and end() - 1.
    ASSERT_GE(lines.size(), 2u) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    const std::string warning = "The picture \"assets/images/map.png\" could not be read; it is "
                                "left out: Could not read assets/images/map.png: it was not found.";
    // The search stops before the last line, so end() - 1 stands for "not found" and the warning
    // must come before the failure.
    EXPECT_NE(std::find(lines.begin(), lines.end() - 1, warning), lines.end() - 1) << run.err;
    EXPECT_EQ(lines.back(), "Could not write " + output.string() + ": it is a folder.")
        << "the failure comes last";
    EXPECT_TRUE(fs::is_directory(output / "inside")) << "the folder in the way is left alone";
  }
}

TEST_F(CliExport, AMissingProjectIsOneSentenceAndWrongUsageIsExitTwo) {
  const fs::path output = scratch.path() / "out.pdf";
  const CliRun missing = exportCli(
      {(scratch.path() / "no-such-book").string(), "--format", "pdf", "--output", output.string()});
  EXPECT_EQ(missing.code, 1);
  ASSERT_FALSE(missing.err.empty());
  // The first newline is also the last character, so the message is exactly one line: in "Gone.\n"
  // it is at index 5 of 6 characters.
  EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
  EXPECT_EQ(missing.err.substr(missing.err.size() - 2), ".\n") << missing.err;
  EXPECT_FALSE(fs::exists(output));

  const std::string dir = project.string();
  // Each row has one fault: no arguments, no options, a missing output, a missing format, an
  // unknown format, an option without its value, an unknown option, or a second folder. Where a
  // folder is given it is the real project, so a missing project cannot be the cause.
  const std::vector<std::vector<std::string>> usages = {
      {},
      {dir},
      {dir, "--format", "pdf"},
      {dir, "--output", output.string()},
      {dir, "--format", "odt", "--output", output.string()},
      {dir, "--format", "pdf", "--output"},
      {dir, "--format", "pdf", "--output", output.string(), "--colour", "red"},
      {dir, dir, "--format", "pdf", "--output", output.string()},
  };
  for (const auto& args : usages) {
    const CliRun run = exportCli(args);
    EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("Usage: folioforge export DIR --format pdf|docx|epub --output FILE"),
              std::string::npos)
        << run.err;
  }
  // Covers every run above, since they all name this same output or none.
  EXPECT_FALSE(fs::exists(output));
}

} // namespace
