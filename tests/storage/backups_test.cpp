/*
 * Checks how backups of a project folder are named, where they are put, how they are written and
 * which old ones are deleted. The file name ties these together: it carries the title, the start
 * of the id and the UTC time, and retention recognises a project's backups by that form alone. The
 * writing tests go through writeBackup, which refuses bad input, creates the folder, writes the
 * archive and then prunes. Times are passed in as fixed points, so the expected names are exact.
 * Tests that touch the disk work in their own ScratchDir.
 */
#include "storage/backups.h"

#include "storage/archive.h"
#include "storage_test_support.h"

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <optional>

using namespace folio::storage;
using namespace folio::storage::testing;
using namespace std::chrono;
using folio::editing::AutoBackup;

namespace {

// The same id as the one makeProject writes into project.json. Only its first eight characters,
// V1StGXR8, appear in backup names.
constexpr std::string_view kId = "V1StGXR8_Z5jdHi6B-myT";
constexpr std::string_view kOtherId = "Qq9zK0Lm3Nn4Pp5Rr6Ss7";

// sys_days is midnight UTC, so the result does not depend on the time zone of the machine running
// the tests. Dates before 1970 give negative counts, which one naming case relies on.
system_clock::time_point at(year_month_day day, int h, int m, int s, int ms = 0) {
  return sys_days{day} + hours(h) + minutes(m) + seconds(s) + milliseconds(ms);
}

/// Every regular file below `root` with its bytes, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> out;
  // Folders leave no entry of their own, so comparing two of these maps says nothing about empty
  // directories. The map is ordered by path, which makes the comparison independent of the
  // iteration order.
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      out[fs::relative(e.path(), root).string()] = readBytes(e.path());
  return out;
}

// Lists one level only, and includes links and folders as well as files. The sort is needed
// because directory iteration has no fixed order, and callers compare whole lists or take front()
// as the oldest date.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes no folder itself and relies on writeBytes to create the missing parents. The three files
// cover plain JSON, UTF-8 text in a nested folder and binary data, so a round trip through an
// archive is tested on each kind.
void makeProject(const fs::path& p) {
  writeBytes(p / "project.json", "{\n  \"id\": \"V1StGXR8_Z5jdHi6B-myT\"\n}\n");
  writeBytes(p / "content/body/chapter-one/001--arrival.md", "---\nid: s1\n---\n\nCaf\xC3\xA9.\n");
  // The length must be given because the data holds NUL bytes, at which a plain C string would
  // end. It counts 14 written bytes plus the literal's own terminator, so it has to change
  // together with the literal.
  writeBytes(p / "assets/images/photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0bin", 15));
}

/// Sets an environment variable for one scope and puts the old value back.
class EnvOverride {
public:
  // The old value is copied into a string before the change, since setenv or unsetenv may
  // invalidate the pointer that getenv returned. Passing nullopt removes the variable for the
  // scope instead of setting it to empty.
  EnvOverride(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Overrides of the same variable may be nested: locals are destroyed in reverse order, so the
  // inner one puts back the outer one's value before the outer one restores the original.
  ~EnvOverride() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would run the restoring destructor a second time, possibly after a later override had
  // changed the variable.
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  // Empty when the variable was not set at all, which is different from being set to an empty
  // string.
  std::optional<std::string> old_;
};

} // namespace

TEST(BackupName, FormsFromTitleIdAndUtcTime) {
  const auto noon = at(2024y / May / 1, 12, 3, 4, 789);
  struct Case {
    std::string title;
    std::string id;
    system_clock::time_point time;
    std::string expected;
  };
  // A title is lowercased and each run of other characters becomes one hyphen, so "My Book: Part
  // 2" gives my-book-part-2; a title with nothing usable becomes "untitled". An id shorter than
  // eight characters is used whole. The 1969 time lies 500 ms before the epoch: cutting towards
  // zero would name it 1970-01-01_00-00-00, so the time has to be rounded down.
  const std::vector<Case> cases = {
      {"My Book: Part 2", std::string(kId), noon,
       "my-book-part-2_V1StGXR8_backup_2024-05-01_12-03-04.zip"},
      {"", std::string(kId), noon, "untitled_V1StGXR8_backup_2024-05-01_12-03-04.zip"},
      {"!!! ???", std::string(kId), noon, "untitled_V1StGXR8_backup_2024-05-01_12-03-04.zip"},
      {"Novel", "abc", noon, "novel_abc_backup_2024-05-01_12-03-04.zip"},
      // Fractions are cut, never rounded up into the next second (or day, or year).
      {"Novel", std::string(kId), at(2023y / December / 31, 23, 59, 59, 999),
       "novel_V1StGXR8_backup_2023-12-31_23-59-59.zip"},
      {"Novel", std::string(kId), at(1969y / December / 31, 23, 59, 59, 500),
       "novel_V1StGXR8_backup_1969-12-31_23-59-59.zip"},
  };
  for (const auto& c : cases) {
    auto name = backupFileName(c.title, c.id, c.time);
    // The fatal form ends the test here, because value() is read on the next line and there is
    // none after an error.
    ASSERT_TRUE(name) << c.title << ": " << name.error().message;
    EXPECT_EQ(name.value(), c.expected) << c.title;
  }
}

TEST(BackupName, LongTitleStillGivesAUsableFileName) {
  ScratchDir dir;
  auto name = backupFileName(std::string(400, 'a'), kId, at(2024y / May / 1, 0, 0, 0));
  ASSERT_TRUE(name);
  EXPECT_LE(name.value().size(), 200u);
  // The underscore straight after the hundredth "a" pins the cut at exactly 100 characters. The
  // whole name is then 100 + 17 + 19 + 4 = 140 characters, well below the limit tested above.
  EXPECT_TRUE(name.value().starts_with(std::string(100, 'a') + "_V1StGXR8_backup_"));
  writeBytes(dir / name.value(), "x"); // the file system accepts it
}

TEST(BackupName, RefusesIdsThatCannotTellProjectsApart) {
  // Covers an empty id, path separators, a space, parent steps, non-ASCII bytes and an embedded
  // NUL. The last needs the explicit length, or the string would end after "a" and be a valid id.
  const std::vector<std::string> ids = {"",     "ab/cd",       "a b",
                                        "../x", "caf\xC3\xA9", std::string("a\0b", 3)};
  for (const auto& id : ids) {
    auto name = backupFileName("Novel", id, at(2024y / May / 1, 0, 0, 0));
    ASSERT_FALSE(name) << id;
    EXPECT_EQ(name.error().message, "The project has no valid id, so its backups cannot be named.");
  }
}

TEST(BackupSettings, IntervalAndMaximumFallBackAndClamp) {
  // Zero and negative intervals mean the default of 30 minutes, and 240 passes through unchanged.
  // Both accessors are checked on the same input so that the duration and the plain number cannot
  // drift apart.
  const std::vector<std::pair<int, int>> intervals = {{0, 30}, {-5, 30}, {15, 15}, {240, 240}};
  for (auto [given, expected] : intervals) {
    AutoBackup settings;
    settings.intervalMinutes = given;
    EXPECT_EQ(effectiveInterval(settings), minutes(expected)) << given;
    EXPECT_EQ(effectiveIntervalMinutes(settings), expected) << given;
  }
  // The limits are tested at their edges: 1 and 100 are kept, 101 is cut to 100, and anything
  // below 1 becomes the default of 10 rather than the nearest allowed value.
  const std::vector<std::pair<int, int>> maxima = {{0, 10}, {-1, 10},   {1, 1},
                                                   {3, 3},  {100, 100}, {101, 100}};
  for (auto [given, expected] : maxima) {
    AutoBackup settings;
    settings.maxBackups = given;
    EXPECT_EQ(effectiveMaxBackups(settings), expected) << given;
  }
}

TEST(BackupDirectory, DefaultFollowsTheUserDocumentsFolder) {
  ScratchDir dir;
  const fs::path home = dir / "home";
  struct Case {
    std::string userDirs; // empty: no file
    fs::path expected;
  };
  // $HOME stands for the home passed in, not for the environment. The "$HOME//x" row guards a trap
  // in path joining: home / "/x" drops home and yields /x, because the right side is absolute. The
  // quoted row checks that \" inside the value is unescaped.
  const std::vector<Case> cases = {
      {"", home / "Documents/Folioforge Backups"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       home / "Dokumente/Folioforge Backups"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs/Folioforge Backups"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home / "My \"Docs\"/Folioforge Backups"},
      {"XDG_DOCUMENTS_DIR=\"$HOME//x\"\n", home / "x/Folioforge Backups"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home / "Folioforge Backups"},
      // A relative value or a commented line means nothing; the last assignment wins.
      {"XDG_DOCUMENTS_DIR=\"Docs\"\n", home / "Documents/Folioforge Backups"},
      {"#XDG_DOCUMENTS_DIR=\"/srv/a\"\n", home / "Documents/Folioforge Backups"},
      {"XDG_DOCUMENTS_DIR=\"/srv/a\"\nXDG_DOCUMENTS_DIR=\"/srv/b\"\n", "/srv/b/Folioforge Backups"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh folder per case keeps an earlier user-dirs.dirs from leaking into the next one. The
    // first case writes no file, so config0 stays an empty folder.
    const fs::path config = dir / ("config" + std::to_string(n++));
    fs::create_directories(config);
    if (!c.userDirs.empty())
      writeBytes(config / "user-dirs.dirs", c.userDirs);
    EXPECT_EQ(defaultBackupDirectory(home, config), c.expected) << c.userDirs;
  }
  // Without a config folder the Documents default still applies, but without an absolute home
  // there is nothing to build on. The answer is then an empty path, which resolveBackupDirectory
  // reports as a missing documents folder.
  EXPECT_EQ(defaultBackupDirectory(home, {}), home / "Documents/Folioforge Backups");
  EXPECT_TRUE(defaultBackupDirectory({}, dir / "config0").empty());
  EXPECT_TRUE(defaultBackupDirectory("relative/home", {}).empty());
}

TEST(BackupDirectory, DefaultReadsHomeAndConfigFromTheEnvironment) {
  ScratchDir dir;
  // The two files name different folders, Papers and Texts, so the result shows which of them was
  // read.
  writeBytes(dir / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  writeBytes(dir / "home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Texts\"\n");
  EnvOverride home("HOME", (dir / "home").string());
  {
    EnvOverride config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(defaultBackupDirectory(), dir / "home/Papers/Folioforge Backups");
  }
  {
    // With XDG_CONFIG_HOME unset, the lookup moves to .config below HOME.
    EnvOverride config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(defaultBackupDirectory(), dir / "home/Texts/Folioforge Backups");
  }
  // Declared after `home`, so it is destroyed first: HOME returns to the scratch folder and then
  // to its value from before the test.
  EnvOverride noHome("HOME", std::nullopt);
  EXPECT_TRUE(defaultBackupDirectory().empty());
}

TEST(BackupDirectory, ResolvesConfiguredOrDefaultAndNeverInsideTheProject) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  fs::create_directories(project / "content");
  // A path through this link has no "Novel" in its text yet lands inside the project, so comparing
  // spellings alone would let it pass.
  fs::create_symlink(project / "content", dir / "link-into-project");
  const fs::path fallback = dir / "Documents/Folioforge Backups";
  const std::string inside = "The backup folder cannot be inside the project folder.";

  struct Case {
    std::string configured;
    fs::path defaultDir;
    std::optional<fs::path> expected; // none: refused
    std::string message;
  };
  // "Novel-backups" starts with the project's name but is a sibling, so the check must compare
  // whole path components. The folder that contains the project is allowed too. Refused targets
  // such as backups/new do not exist yet, so the check has to work on paths with missing ends. The
  // default folder counts only when none is configured, and it is held to the same rule.
  const std::vector<Case> cases = {
      {"", fallback, fallback, ""},
      {(dir / "elsewhere").string(), fallback, dir / "elsewhere", ""},
      {(dir / "Novel-backups").string(), fallback, dir / "Novel-backups", ""},
      {dir.str(), fallback, dir.path(), ""},
      {"backups", fallback, std::nullopt,
       "The backup folder must be a full path, not a relative one."},
      {"", "", std::nullopt,
       "No documents folder was found for backups; choose a backup folder in the project "
       "settings."},
      {project.string(), fallback, std::nullopt, inside},
      {(project / "backups/new").string(), fallback, std::nullopt, inside},
      {(dir / "other/../Novel/backups").string(), fallback, std::nullopt, inside},
      {(dir / "link-into-project/backups").string(), fallback, std::nullopt, inside},
      {"", project / "Folioforge Backups", std::nullopt, inside},
  };
  for (const auto& c : cases) {
    AutoBackup settings;
    settings.directory = c.configured;
    auto resolved = resolveBackupDirectory(settings, project, c.defaultDir);
    if (c.expected) {
      ASSERT_TRUE(resolved) << c.configured << ": " << resolved.error().message;
      EXPECT_EQ(resolved.value(), *c.expected) << c.configured;
    } else {
      ASSERT_FALSE(resolved) << c.configured;
      EXPECT_EQ(resolved.error().message, c.message) << c.configured;
    }
  }
}

TEST(BackupWrite, CreatesTheFolderAndTheArchiveRestoresToTheSameFiles) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  makeProject(project);
  const fs::path backups = dir / "Documents/Folioforge Backups";

  // Neither Documents nor the folder below it exists yet, so this call has to create both levels.
  auto written = writeBackup(project, backups, "My Novel", kId, at(2024y / May / 1, 8, 30, 0), 10);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written.value().path, backups / "my-novel_V1StGXR8_backup_2024-05-01_08-30-00.zip");
  EXPECT_TRUE(written.value().removed.empty());
  EXPECT_EQ(namesIn(backups),
            std::vector<std::string>{"my-novel_V1StGXR8_backup_2024-05-01_08-30-00.zip"});

  // Reading the archive back and comparing bytes proves more than its existence would, since a
  // damaged or partial zip would also have the right name.
  auto restored = restoreArchiveInto(written.value().path, dir / "restored");
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(filesBelow(dir / "restored"), filesBelow(project));
}

TEST(BackupWrite, SameSecondReplacesTheBackup) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  makeProject(project);
  const auto when = at(2024y / May / 1, 8, 30, 0);
  ASSERT_TRUE(writeBackup(project, dir / "b", "Novel", kId, when, 10));
  writeBytes(project / "notes.md", "added");
  // Names hold whole seconds, so 400 ms later gives the same name. The added notes.md tells the
  // second archive from the first, which a count of one file could not.
  auto second = writeBackup(project, dir / "b", "Novel", kId, when + milliseconds(400), 10);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(namesIn(dir / "b").size(), 1u);
  ASSERT_TRUE(restoreArchiveInto(second.value().path, dir / "restored"));
  EXPECT_EQ(readBytes(dir / "restored/notes.md"), "added");
}

TEST(BackupWrite, FailuresAreSentencesAndLeaveNothingBehind) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  makeProject(project);
  const auto before = filesBelow(project);
  const auto when = at(2024y / May / 1, 8, 30, 0);

  // The refusal must come before any folder is created; otherwise the project itself would gain a
  // backups folder.
  auto inside = writeBackup(project, project / "backups", "Novel", kId, when, 10);
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error().message, "The backup folder cannot be inside the project folder.");
  EXPECT_FALSE(fs::exists(project / "backups"));

  auto relative = writeBackup(project, "backups", "Novel", kId, when, 10);
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().message, "The backup folder must be a full path, not a relative one.");

  // An unusable id is found before the target folder is made, so b1 never appears.
  auto badId = writeBackup(project, dir / "b1", "Novel", "", when, 10);
  ASSERT_FALSE(badId);
  EXPECT_FALSE(fs::exists(dir / "b1"));

  // A regular file where a parent folder is needed makes creation fail. The error text is only
  // checked for not being empty, and the file in the way must keep its bytes.
  writeBytes(dir / "blocker", "a file where the folder should be");
  auto blocked = writeBackup(project, dir / "blocker/backups", "Novel", kId, when, 10);
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().message.empty());
  EXPECT_EQ(readBytes(dir / "blocker"), "a file where the folder should be");

  auto missingProject = writeBackup(dir / "Gone", dir / "b2", "Novel", kId, when, 10);
  ASSERT_FALSE(missingProject);
  EXPECT_FALSE(fs::exists(dir / "b2"));

  EXPECT_EQ(filesBelow(project), before);
}

TEST(BackupRetention, KeepsTheNewestOfThisProjectAndTouchesNothingElse) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  makeProject(project);
  const fs::path backups = dir / "backups";
  // Ends in the first digit of the day, so adding 1 to 5 gives 2024-01-01 to 2024-01-05.
  const std::string ours = "my-novel_V1StGXR8_backup_2024-01-0";
  for (int day = 1; day <= 5; ++day)
    writeBytes(backups / (ours + std::to_string(day) + "_10-00-00.zip"), "old");
  // Same title, another project; the name form of earlier versions; near misses of the form.
  const std::vector<std::string> foreign = {
      "my-novel_Qq9zK0Lm_backup_2024-01-01_10-00-00.zip",
      "my-novel_Qq9zK0Lm_backup_2024-01-02_10-00-00.zip",
      "my-novel_backup_2023-12-01_10-00-00.zip",
      "my-novel_V1StGXR8_backup_latest.zip",
      "my-novel_V1StGXR8_backup_2023-01-01_10-00-00.zip.bak",
      "my-novel_V1StGXR8_backup_2023-01-01_10-00-0x.zip",
      "my-novel_V1StGXR8_backup_2023-01-01_10-00-00 (1).zip",
      "notes.txt",
  };
  for (const auto& name : foreign)
    writeBytes(backups / name, "keep");
  // Links and folders shaped like old backups are never followed or deleted.
  writeBytes(dir / "precious.txt", "precious");
  // The dates in 2000 make the link and the folder the oldest entries of all, so pruning would
  // choose them first if it looked at names only.
  fs::create_symlink(dir / "precious.txt",
                     backups / "my-novel_V1StGXR8_backup_2000-01-01_00-00-00.zip");
  fs::create_directories(backups / "my-novel_V1StGXR8_backup_2000-01-02_00-00-00.zip");

  // Five old backups plus this one make six. With a maximum of three, 1 February, 5 January and 4
  // January stay, and 1 to 3 January go. The link and the folder do not use up any of the three
  // places.
  auto written =
      writeBackup(project, backups, "My Novel", kId, at(2024y / February / 1, 9, 0, 0), 3);
  ASSERT_TRUE(written) << written.error().message;

  std::vector<std::string> expected = foreign;
  expected.push_back(ours + "4_10-00-00.zip");
  expected.push_back(ours + "5_10-00-00.zip");
  expected.push_back("my-novel_V1StGXR8_backup_2024-02-01_09-00-00.zip");
  expected.push_back("my-novel_V1StGXR8_backup_2000-01-01_00-00-00.zip");
  expected.push_back("my-novel_V1StGXR8_backup_2000-01-02_00-00-00.zip");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(backups), expected);

  std::vector<fs::path> removed = written.value().removed;
  // Sorted here so that the test does not depend on the order in which files were deleted.
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<fs::path>{backups / (ours + "1_10-00-00.zip"),
                                            backups / (ours + "2_10-00-00.zip"),
                                            backups / (ours + "3_10-00-00.zip")}));
  EXPECT_EQ(readBytes(dir / "precious.txt"), "precious");
  for (const auto& name : foreign)
    EXPECT_EQ(readBytes(backups / name), "keep") << name;
}

TEST(BackupRetention, ABackupWrittenAfterTheClockWentBackIsKept) {
  ScratchDir dir;
  const fs::path project = dir / "Novel";
  makeProject(project);
  const fs::path backups = dir / "backups";
  for (int day = 1; day <= 3; ++day)
    writeBytes(
        backups / ("novel_V1StGXR8_backup_2030-01-0" + std::to_string(day) + "_10-00-00.zip"), "x");

  // The new name sorts before all three from 2030, so keeping simply the three latest dates would
  // delete the backup just written. It takes one of the three places instead, and 2030-01-01 is
  // removed to make room.
  auto written = writeBackup(project, backups, "Novel", kId, at(2024y / May / 1, 8, 0, 0), 3);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_TRUE(fs::is_regular_file(written.value().path));
  EXPECT_EQ(namesIn(backups), (std::vector<std::string>{
                                  "novel_V1StGXR8_backup_2024-05-01_08-00-00.zip",
                                  "novel_V1StGXR8_backup_2030-01-02_10-00-00.zip",
                                  "novel_V1StGXR8_backup_2030-01-03_10-00-00.zip",
                              }));
}

TEST(BackupRetention, PruneReadsTheMaximumLikeTheSettingAndNeedsAValidId) {
  ScratchDir dir;
  const fs::path backups = dir / "backups";
  auto fill = [&](int count) {
    for (int i = 0; i < count; ++i)
      writeBytes(backups / fmt::format("novel_V1StGXR8_backup_2024-01-{:02}_00-00-00.zip", i + 1),
                 "x");
  };
  fill(12);
  // Zero or less means the default of ten, never "delete everything".
  auto pruned = pruneBackups(backups, "Novel", kId, 0);
  // Twelve files with a maximum read as ten lose the two oldest, 01 and 02, so the listing now
  // starts at 03.
  ASSERT_TRUE(pruned);
  EXPECT_EQ(pruned.value().size(), 2u);
  EXPECT_EQ(namesIn(backups).front(), "novel_V1StGXR8_backup_2024-01-03_00-00-00.zip");

  pruned = pruneBackups(backups, "Novel", kId, 1);
  ASSERT_TRUE(pruned);
  EXPECT_EQ(namesIn(backups),
            std::vector<std::string>{"novel_V1StGXR8_backup_2024-01-12_00-00-00.zip"});

  // Adds 01 to 03 beside the surviving 12, which makes four files. The refused calls ask for a
  // maximum of 1 and would remove three of them if the id were not checked first.
  fill(3);
  EXPECT_FALSE(pruneBackups(backups, "Novel", "", 1));
  EXPECT_FALSE(pruneBackups(backups, "Novel", "V1St/../x", 1));
  EXPECT_EQ(namesIn(backups).size(), 4u);
  EXPECT_FALSE(pruneBackups(dir / "missing", "Novel", kId, 1));
}
