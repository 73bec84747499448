/*
 * Checks archive, restore and check end to end by running them on small folders made in the
 * system's temporary directory. The write and read helpers set up the input and fetch the results,
 * while the shared runner supplies exit code and messages. The archive test is one chain, in which
 * the restores depend on the zip files made before them. Folder names carry the process id and are
 * cleared before use, so a leftover from an earlier run cannot change a result.
 */
#include "cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using folio::host::testing::cli;

void write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// A file that cannot be opened reads as an empty string. Two missing files would therefore compare
// equal, which is why the exit codes are asserted before contents are compared.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Cli, ArchiveThenRestore) {
  const fs::path dir = fs::temp_directory_path() / ("folio-cli-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  write(dir / "book/project.json", "{}\n");
  write(dir / "book/content/body/one/001--a.md", "text\n");

  auto a = cli("archive", {(dir / "book").string(), "--output", (dir / "book.zip").string()});
  ASSERT_EQ(a.code, 0) << a.err;
  // Archiving the same folder again must give the same bytes, so nothing that varies between runs
  // may get into the zip.
  auto b = cli("archive", {(dir / "book").string(), "--output", (dir / "again.zip").string()});
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(read(dir / "book.zip"), read(dir / "again.zip"));

  auto r = cli("restore", {(dir / "book.zip").string(), "--output", (dir / "copy").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(dir / "copy/content/body/one/001--a.md"), "text\n");

  // The copy now has files in it, and restore refuses to mix an archive into them.
  auto twice = cli("restore", {(dir / "book.zip").string(), "--output", (dir / "copy").string()});
  EXPECT_EQ(twice.code, 1);
  EXPECT_EQ(twice.err, "The restore folder must be new or empty.\n");

  // Archive accepts a folder that is no project; it is restore that looks for a valid one and
  // refuses.
  write(dir / "notaproject/readme.txt", "x");
  ASSERT_EQ(cli("archive", {(dir / "notaproject").string(), "-o", (dir / "np.zip").string()}).code,
            0);
  auto invalid = cli("restore", {(dir / "np.zip").string(), "--output", (dir / "np").string()});
  EXPECT_EQ(invalid.code, 1);
  EXPECT_EQ(invalid.err, "Restored archive does not contain a valid project.\n");
  fs::remove_all(dir);
}

TEST(Cli, UsageAndMissingInput) {
  struct Case {
    const char* command;
    std::vector<std::string> args;
    int code;
  };
  // Code 2 marks arguments that cannot be used, code 1 usable arguments whose input is not there.
  const Case cases[] = {
      {"archive", {}, 2},
      {"archive", {"/tmp"}, 2},
      {"archive", {"/tmp", "--output"}, 2},
      {"archive", {"/tmp", "--bogus", "x"}, 2},
      {"restore", {"a.zip", "b.zip", "--output", "x"}, 2},
      {"archive", {"/no/such/folder", "--output", "/tmp/x.zip"}, 1},
      {"restore", {"/no/such/file.zip", "--output", "/tmp/folio-never"}, 1},
  };
  for (const auto& c : cases) {
    auto r = cli(c.command, c.args);
    EXPECT_EQ(r.code, c.code) << c.command;
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
  }
  // A restore that fails on its input must not leave an output folder.
  EXPECT_FALSE(fs::exists("/tmp/folio-never"));
}

TEST(Cli, CheckReportsAndExitStatus) {
  // The hand-written fixture project loads cleanly.
  // The hand-written fixture project loads cleanly (checked on a copy: check never writes
  // without --resave, but the fixture must stay pristine whatever happens).
  const fs::path copy =
      fs::temp_directory_path() / ("folio-cli-fixture-" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::copy(FOLIO_FIXTURES_DIR "/project_format/complete", copy, fs::copy_options::recursive);
  auto clean = cli("check", {copy.string()});
  // Removed before the checks, so the copy is gone whether or not they pass.
  fs::remove_all(copy);
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out.front(), '{');

  const fs::path dir =
      fs::temp_directory_path() / ("folio-cli-check-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  write(dir / "project.json", "{ not json");
  auto broken = cli("check", {dir.string()});
  EXPECT_EQ(broken.code, 1);
  // Even when asked to save, check must leave a manifest it could not parse as it was.
  auto resave = cli("check", {dir.string(), "--resave"});
  EXPECT_EQ(resave.code, 1);
  EXPECT_EQ(read(dir / "project.json"), "{ not json") << "a failed check must write nothing";
  EXPECT_EQ(cli("check", {}).code, 2);
  fs::remove_all(dir);
}
