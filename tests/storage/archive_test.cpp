/*
 * Builds small projects and hand-made ZIP files in scratch folders and checks what the archive
 * code writes and restores. A project goes through buildProjectArchive, is stored as a file, and
 * comes back through restoreProjectArchive, with archiveTree comparing both folders by path and
 * bytes. The remaining tests feed in damaged, oversized or hostile archives and check that refused
 * content leaves nothing outside the target. Failures are matched by their exact message, so
 * changing a text in the archive code means changing it here too.
 */
#include "storage/archive.h"
#include "storage_test_support.h"

#include <zip.h>

#include <map>

using namespace folio::storage;
using namespace folio::storage::testing;

namespace {

/// Every regular file below `root` with its bytes, by relative path.
std::map<std::string, std::string> archiveTree(const fs::path& root) {
  // Folders are listed as well, with a trailing slash and an empty value, so a lost empty folder
  // shows up as a difference.
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    // This test follows links, so a link to a file is listed with its target's content. The
    // round-trip test therefore has to take its link out of the expected tree by name.
    if (e.is_regular_file())
      out[fs::relative(e.path(), root).string()] = readBytes(e.path());
    else if (e.is_directory())
      out[fs::relative(e.path(), root).string() + "/"] = "";
  }
  return out;
}

// Each entry covers a case that could get lost: text beyond ASCII, two dots in a file name, binary
// data with zero bytes, and a folder with nothing in it.
void makeProject(const fs::path& p) {
  writeBytes(p / "project.json", "{\n  \"id\": \"x\"\n}\n");
  writeBytes(p / "content/body/chapter-one/_meta.yaml", "id: c1\ntitle: One\n");
  writeBytes(p / "content/body/chapter-one/001--arrival.md", "---\nid: s1\n---\n\nCaf\xC3\xA9.\n");
  // The explicit length is needed because a plain string would end at the first zero byte.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0binary", 16);
  writeBytes(p / "assets/images/photo..png", png);
  fs::create_directories(p / "reference/characters");
}

/// Writes a ZIP with the given raw entry names (and optional symlink entries) for hostile tests.
void writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::vector<std::string>& symlinks = {}) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it as late as
    // zip_close(), so `entries` must stay alive and unchanged until then.
    auto* src = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0) << name;
  }
  for (const auto& name : symlinks) {
    // Static for the same reason: the bytes must still exist when zip_close() reads them.
    static const std::string target = "/etc/passwd";
    auto* src = zip_source_buffer(z, target.data(), target.size(), 0);
    auto idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    ASSERT_GE(idx, 0);
    // Unix file modes sit in the upper 16 bits of the external attributes. 0120777 marks the entry
    // as a symbolic link, with the data as its target.
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                     (0120777u << 16));
  }
  ASSERT_EQ(zip_close(z), 0);
}

} // namespace

// Two builds of the same content must give the same bytes, and restoring must give back the
// project without the files an archive leaves out.
TEST(ProjectArchive, RoundTripIsExactAndBuildsAreByteIdentical) {
  ScratchDir dir;
  const fs::path project = dir / "My Book";
  makeProject(project);
  // What an archive leaves out.
  writeBytes(project / ".DS_Store", "junk");
  writeBytes(project / ".git/config", "x");
  writeBytes(project / "content/.hidden/file.md", "x");
  writeBytes(project / "folioforge-txn.json", "{}");
  writeBytes(project / "content/body/chapter-one/001--arrival.md.ff-tmp-3-abc123", "half");
  writeBytes(dir / "outside.txt", "secret");
  // Following this link would carry a file from outside the project into the archive.
  fs::create_symlink(dir / "outside.txt", project / "assets/images/link.png");

  auto first = buildProjectArchive(project.string());
  ASSERT_TRUE(first) << first.error().message;
  // Touch every file: times must not reach the archive.
  for (auto& e : fs::recursive_directory_iterator(project))
    if (e.is_regular_file() && !e.is_symlink())
      fs::last_write_time(e.path(), fs::file_time_type::clock::now());
  auto second = buildProjectArchive(project.string());
  ASSERT_TRUE(second);
  EXPECT_EQ(first.value(), second.value());

  // The upper-case extension is deliberate: it must still be cut off, giving the folder name
  // "Book".
  const fs::path zipFile = dir / "Book.ZIP";
  writeBytes(zipFile, first.value());
  fs::create_directories(dir / "restore");
  auto restored = restoreProjectArchive(zipFile, dir / "restore");
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored.value(), dir / "restore" / "Book");

  // The expected tree is the project itself minus what is left out, so new files in makeProject()
  // are covered without changes here.
  auto expected = archiveTree(project);
  for (auto it = expected.begin(); it != expected.end();) {
    const std::string& k = it->first;
    // The first part finds hidden names at any depth, such as content/.hidden/file.md; the second
    // finds those at the top, such as .git/config.
    bool hidden = k.find("/.") != std::string::npos || k.front() == '.';
    bool left = k == "folioforge-txn.json" || k.find(".ff-tmp-") != std::string::npos ||
                k == "assets/images/link.png";
    // erase() already returns the next entry, which is why the loop header has no increment.
    it = (hidden || left) ? expected.erase(it) : std::next(it);
  }
  EXPECT_EQ(archiveTree(restored.value()), expected);

  // Entries are sorted and carry the fixed time.
  int err = 0;
  zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(z, nullptr);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    names.push_back(st.name);
    struct tm when;
    gmtime_r(&st.mtime, &when);
    EXPECT_EQ(when.tm_year + 1900, 2000) << st.name;
  }
  // Closes the archive without writing anything back.
  zip_discard(z);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Folders have entries of their own ending in a slash, and these sort ahead of their contents.
  EXPECT_EQ(names.front(), "assets/");

  // A second restore into the same place fails and changes nothing.
  auto again = restoreProjectArchive(zipFile, dir / "restore");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "A folder named \"Book\" already exists at this location.");
  EXPECT_EQ(archiveTree(restored.value()), expected);
}

// Bad entries are skipped one by one while the good ones are still restored. The names climb out
// directly, after a subfolder, from the root and with backslashes, and one entry is a link.
TEST(ProjectArchive, HostileEntriesNeverLeaveTheTarget) {
  ScratchDir dir;
  const fs::path zipFile = dir / "evil.zip";
  writeZip(zipFile,
           {{"project.json", "{}"},
            {"../escape.txt", "x"},
            {"a/../../escape2.txt", "x"},
            {"/abs.txt", "x"},
            {"ok/..\\..\\escape3.txt", "x"},
            {"ok/file.md", "fine"}},
           {"ok/link"});
  fs::create_directories(dir / "into");
  auto restored = restoreProjectArchive(zipFile, dir / "into");
  ASSERT_TRUE(restored) << restored.error().message;
  // Comparing the whole tree also shows that no bad entry was stored under a changed name.
  EXPECT_EQ(archiveTree(restored.value()),
            (std::map<std::string, std::string>{
                {"project.json", "{}"}, {"ok/", ""}, {"ok/file.md", "fine"}}));
  EXPECT_FALSE(fs::exists(dir / "escape.txt"));
  // The files are restored into into/evil, so this is where "../escape.txt" would lead from there.
  EXPECT_FALSE(fs::exists(dir / "into/escape.txt"));
  EXPECT_FALSE(fs::exists(dir / "escape2.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST(ProjectArchive, BadArchivesAndLimits) {
  ScratchDir dir;
  writeBytes(dir / "garbage.zip", "this is not a zip file at all");
  fs::create_directories(dir / "dest");
  auto garbage = restoreProjectArchive(dir / "garbage.zip", dir / "dest");
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().message,
            "The archive could not be read. It may be damaged or not a ZIP file.");
  EXPECT_FALSE(fs::exists(dir / "dest/garbage")) << "a bad archive must create nothing";

  // Three entries against a limit of two.
  writeZip(dir / "many.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  ArchiveLimits few;
  few.maxEntries = 2;
  auto tooMany = restoreArchiveInto(dir / "many.zip", dir / "t1", few);
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().message, "The archive holds too many files to restore.");

  // Each file fits under 8000 bytes but together they make 10,000, so the limit has to count the
  // sum.
  writeZip(dir / "big.zip", {{"a", std::string(5000, 'x')}, {"b", std::string(5000, 'y')}});
  ArchiveLimits small;
  small.maxTotalBytes = 8000;
  auto tooBig = restoreArchiveInto(dir / "big.zip", dir / "t2", small);
  ASSERT_FALSE(tooBig);
  EXPECT_EQ(tooBig.error().message, "The archive is too large to restore.");

  writeBytes(dir / "t3/existing.txt", "keep");
  // The target must be empty; a folder already in use is refused and its file stays as it was.
  auto notEmpty = restoreArchiveInto(dir / "many.zip", dir / "t3");
  ASSERT_FALSE(notEmpty);
  EXPECT_EQ(readBytes(dir / "t3/existing.txt"), "keep");
}

// Archive names are lower-cased, runs of other characters become one hyphen, and the é is dropped.
// For folder names only the ".zip" ending is cut. If nothing usable remains, as with "...zip",
// which would leave "..", a fixed name steps in.
TEST(ProjectArchive, Names) {
  EXPECT_EQ(archiveFileNameFor("My Book: Part 2!"), "my-book-part-2.zip");
  EXPECT_EQ(archiveFileNameFor("  Café  "), "caf.zip");
  EXPECT_EQ(archiveFileNameFor("???"), "untitled.zip");
  EXPECT_EQ(restoredFolderNameFor("/x/Novel.ZIP"), "Novel");
  EXPECT_EQ(restoredFolderNameFor("/x/novel.zip"), "novel");
  EXPECT_EQ(restoredFolderNameFor("/x/.zip"), "restored-project");
  EXPECT_EQ(restoredFolderNameFor("/x/...zip"), "restored-project");
  EXPECT_EQ(restoredFolderNameFor("/x/archive"), "archive");
}
