/*
 * Exercises the project file operations on real folders in a scratch directory, then checks the
 * disk with separate test helpers so that a wrong write cannot be hidden by an equally wrong read.
 * The fixture supplies an empty project folder, and its tests pass that folder plus a path
 * relative to it; the copy and absolute-write tests pass whole paths instead. Failures come back
 * as values with a code and a message, and many failing cases also check that existing content
 * survived and that no temporary file stayed behind.
 */
#include "storage/file_io.h"
#include "storage/file_system.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <sys/stat.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;
namespace fs = std::filesystem;

class StorageFiles : public ::testing::Test {
protected:
  // Members are initialised in declaration order, and both paths below are built from this one, so
  // it has to stay first.
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  std::string dir = project.string();

  void SetUp() override { fs::create_directories(project); }
};

// None of the parent folders exist before the first write, so writeFile has to create the whole
// chain itself.
TEST_F(StorageFiles, WriteCreatesTheFolderChainAndReadsBack) {
  ASSERT_TRUE(writeFile(dir, "content/body/chapter-one/001--arrival.md", "It was night.\n").ok());
  EXPECT_EQ(readBytes(project / "content/body/chapter-one/001--arrival.md"), "It was night.\n");
  auto back = readFile(dir, "content/body/chapter-one/001--arrival.md");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), "It was night.\n");
  // Replacing leaves exactly the target: no temporary file behind.
  ASSERT_TRUE(writeFile(dir, "content/body/chapter-one/001--arrival.md", "Morning.").ok());
  EXPECT_EQ(readBytes(project / "content/body/chapter-one/001--arrival.md"), "Morning.");
  EXPECT_THAT(treeOf(project / "content/body/chapter-one"), ElementsAre("001--arrival.md"));
}

TEST_F(StorageFiles, BinaryContentIsByteExact) {
  std::string bytes;
  // Covers NUL, carriage return and line feed, which a text-mode or C-string path would change or
  // cut. Bytes 0 to 127 alone would be valid UTF-8; 128 is the first that makes the content
  // invalid as text.
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<char>(i));
  // The explicit length is needed because the literal begins with NUL and would otherwise give an
  // empty string. The content is then 256 + 3 = 259 bytes.
  bytes += std::string("\0\xff\xfe", 3);
  ASSERT_TRUE(writeBinaryFile(dir, "assets/images/raw.bin", bytes).ok());
  auto back = readBinaryFile(dir, "assets/images/raw.bin");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), bytes);
  // The same bytes are not text.
  auto asText = readFile(dir, "assets/images/raw.bin");
  ASSERT_FALSE(asText.ok());
  EXPECT_EQ(asText.error().code, "invalid_utf8");
}

TEST_F(StorageFiles, ErrorsAreClearValues) {
  auto missing = readFile(dir, "content/body/none.md");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, "not_found");
  // The message names the path relative to the project, as the caller gave it, and not the
  // absolute location on disk.
  EXPECT_EQ(missing.error().message, "Could not read content/body/none.md: it was not found.");

  fs::create_directories(project / "styles");
  auto folder = readFile(dir, "styles");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().code, "is_a_directory");

  // A folder standing where a file should be written: the write fails, the folder survives.
  fs::create_directories(project / "reference/characters.json");
  Status blocked = writeFile(dir, "reference/characters.json", "{}");
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(fs::is_directory(project / "reference/characters.json"));
  EXPECT_THAT(treeOf(project / "reference"), ElementsAre("characters.json"))
      << "temporary file removed";

  // A file standing where a folder is needed.
  writeBytes(project / "knowledge", "not a folder");
  EXPECT_FALSE(writeFile(dir, "knowledge/notebook/item.json", "{}").ok());
  // Creating the missing parent folders must stop at the file in the way and not replace it.
  EXPECT_EQ(readBytes(project / "knowledge"), "not a folder");
}

TEST_F(StorageFiles, TraversalIsRefusedAndNothingOutsideIsTouched) {
  writeBytes(scratch / "outside.txt", "keep");
  // The entries are a direct climb, a climb after a valid first folder, an absolute path, an empty
  // path and an empty segment. The second one goes up two levels from content, which ends beside
  // the project folder.
  for (const char* bad :
       {"../outside.txt", "content/../../outside.txt", "/etc/passwd", "", "a//b"}) {
    EXPECT_EQ(readFile(dir, bad).error().code, "invalid_path") << bad;
    EXPECT_FALSE(writeFile(dir, bad, "x").ok()) << bad;
    EXPECT_FALSE(deleteFile(dir, bad).ok()) << bad;
    EXPECT_FALSE(deleteDirectory(dir, bad).ok()) << bad;
    EXPECT_FALSE(renameEntry(dir, "x", bad).ok()) << bad;
  }
  EXPECT_EQ(readBytes(scratch / "outside.txt"), "keep");
}

// These paths are well formed as text, so refusing them depends on following the links on disk.
// One link names a file and the other a folder, because a write can escape through the last part
// of a path or through a parent.
TEST_F(StorageFiles, LinksLeadingOutsideAreNeitherReadNorWrittenThrough) {
  writeBytes(scratch / "outside/secret.txt", "secret");
  fs::create_directories(project / "reference");
  fs::create_symlink(scratch / "outside/secret.txt", project / "reference/secret.txt");
  fs::create_directory_symlink(scratch / "outside", project / "assets");

  EXPECT_EQ(readFile(dir, "reference/secret.txt").error().code, "invalid_path");
  EXPECT_FALSE(writeFile(dir, "reference/secret.txt", "overwritten").ok());
  EXPECT_FALSE(writeFile(dir, "assets/new.png", "x").ok());
  EXPECT_FALSE(ensureDirectory(dir, "assets/images").ok());
  EXPECT_EQ(readBytes(scratch / "outside/secret.txt"), "secret");
  // Shows that the refused calls created neither new.png nor an images folder behind the link.
  EXPECT_THAT(treeOf(scratch / "outside"), ElementsAre("secret.txt"));

  // Listings leave such entries out; removing the link removes only the link.
  EXPECT_THAT(listDirectory(dir, "reference").value(), IsEmpty());
  // For a listing the empty path means the project folder itself, although reads, writes and
  // deletions refuse it.
  EXPECT_THAT(listDirectories(dir, "").value(), ElementsAre("reference"));
  ASSERT_TRUE(deleteFile(dir, "reference/secret.txt").ok());
  ASSERT_TRUE(deleteDirectory(dir, "assets").ok());
  EXPECT_EQ(readBytes(scratch / "outside/secret.txt"), "secret");
}

// One folder holds a regular file, two folders, a pipe and a link to a folder inside the project,
// so the three listings can be told apart. b-chapter is created before a-chapter while ElementsAre
// checks order, so the results must be sorted by name.
TEST_F(StorageFiles, Listings) {
  writeBytes(project / "content/body/b-chapter/001--x.md", "x");
  writeBytes(project / "content/body/a-chapter/_meta.yaml", "id: a");
  writeBytes(project / "content/body/stray.md", "s");
  ASSERT_EQ(::mkfifo((project / "content/body/pipe").c_str(), 0644), 0);
  fs::create_directory_symlink(project / "content/body/a-chapter", project / "content/body/c-link");

  // The pipe is left out here although it is not a folder either: this listing is for regular
  // files.
  EXPECT_THAT(listDirectory(dir, "content/body").value(), ElementsAre("stray.md"));
  // A link to a folder counts as a folder as long as it stays inside the project.
  EXPECT_THAT(listSubdirectories(dir, "content/body").value(),
              ElementsAre("a-chapter", "b-chapter", "c-link"));
  // This listing differs from the one above by also returning the pipe; the regular file stray.md
  // is still left out.
  EXPECT_THAT(listDirectories(dir, "content/body").value(),
              ElementsAre("a-chapter", "b-chapter", "c-link", "pipe"));
  // The three functions share one signature, so they can be looped over as pointers. A folder that
  // does not exist yet is an empty success, which spares callers a special case for optional
  // folders.
  for (auto list : {listDirectory, listSubdirectories, listDirectories}) {
    auto none = list(dir, "content/frontMatter");
    ASSERT_TRUE(none.ok());
    EXPECT_THAT(none.value(), IsEmpty());
  }
  // A path that exists but is a file is an error, unlike a missing folder.
  auto notFolder = listDirectory(dir, "content/body/stray.md");
  ASSERT_FALSE(notFolder.ok());
  EXPECT_EQ(notFolder.error().code, "not_a_directory");
}

TEST_F(StorageFiles, ExistsEnsureDeleteRename) {
  // Absence is a successful answer of false, not a not_found error; the same holds further down
  // when the project folder itself is missing.
  EXPECT_FALSE(fileExists(dir, "styles").value());
  ASSERT_TRUE(ensureDirectory(dir, "styles/nested").ok());
  ASSERT_TRUE(ensureDirectory(dir, "styles/nested").ok()) << "an existing folder is fine";
  EXPECT_TRUE(fileExists(dir, "styles/nested").value());
  EXPECT_FALSE(fileExists((scratch / "missing").string(), "x").value());

  writeBytes(project / "content/body/old-name/001--a.md", "a");
  ASSERT_TRUE(renameEntry(dir, "content/body/old-name", "content/body/new-name").ok());
  EXPECT_EQ(readBytes(project / "content/body/new-name/001--a.md"), "a");
  EXPECT_FALSE(fs::exists(project / "content/body/old-name"));

  // The two delete functions are not interchangeable: deleteFile refuses a folder, so a mistaken
  // path cannot remove a whole chapter.
  EXPECT_EQ(deleteFile(dir, "content/body/new-name").error().code, "is_a_directory");
  EXPECT_EQ(deleteFile(dir, "content/body/none.md").error().code, "not_found");
  ASSERT_TRUE(deleteFile(dir, "content/body/new-name/001--a.md").ok());
  EXPECT_EQ(deleteDirectory(dir, "content/body/gone").error().code, "not_found");
  ASSERT_TRUE(deleteDirectory(dir, "content/body/new-name").ok());
  EXPECT_FALSE(fs::exists(project / "content/body/new-name"));
  EXPECT_TRUE(fs::exists(project)) << "the project folder itself cannot be named";
}

TEST_F(StorageFiles, ProjectJsonKeepsKeyOrderAndRefusesMalformedText) {
  // The nested keys stand as b before a on purpose, since a JSON type that sorts its keys would
  // write them the other way round.
  OrderedJson manifest = {
      {"id", "p1"}, {"title", "Störm"}, {"version", "2.0"}, {"settings", {{"b", 1}, {"a", 2}}}};
  ASSERT_TRUE(writeProjectJson(dir, manifest).ok());
  // Fixes the exact bytes: two-space indentation, a final newline, and ö written as UTF-8 instead
  // of an escape sequence.
  EXPECT_EQ(
      readBytes(project / "project.json"),
      "{\n  \"id\": \"p1\",\n  \"title\": \"Störm\",\n  \"version\": \"2.0\",\n  \"settings\": {\n"
      "    \"b\": 1,\n    \"a\": 2\n  }\n}\n");
  auto back = readProjectJson(dir);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), manifest);

  // The first text is valid UTF-8 with a doubled comma; the second has sound JSON structure around
  // a byte that cannot occur in UTF-8.
  for (std::string bad :
       {std::string("{\"id\": \"p1\",,}"), std::string("{\"title\": \"\xff\"}")}) {
    writeBytes(project / "project.json", bad);
    auto r = readProjectJson(dir);
    ASSERT_FALSE(r.ok());
    // Either code is accepted for either text, so the order of the encoding check and the parse is
    // left open.
    EXPECT_THAT(std::set<std::string>({"invalid_json", "invalid_utf8"}),
                ::testing::Contains(r.error().code));
    EXPECT_EQ(readBytes(project / "project.json"), bad) << "a failed read changes nothing";
  }
}

// Opening a pipe for reading normally blocks until a writer appears, and none does here. If this
// protection were lost, the test would hang instead of failing.
TEST_F(StorageFiles, SpecialFilesDoNotHangReads) {
  ASSERT_EQ(::mkfifo((project / "reference.json").c_str(), 0644), 0);
  auto r = readFile(dir, "reference.json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "not_a_file");
}

TEST_F(StorageFiles, UnreadableFileIsAClearError) {
  writeBytes(project / "reference/comments.json", "{}");
  ::chmod((project / "reference/comments.json").c_str(), 0000);
  // Root can read a file whatever its mode bits say, so the read has to run without privileges.
  // Code and message are joined into one string because the helper hands back a single string.
  std::string answer = testing::runUnprivileged([&] {
    auto r = readFile(dir, "reference/comments.json");
    return r.ok() ? std::string("read") : r.error().code + "|" + r.error().message;
  });
  EXPECT_EQ(answer, "permission_denied|Could not read reference/comments.json: permission denied.");
}

// A write that replaces the target with a new file would give it default permissions, so the old
// mode has to be carried over or a private file could become readable by others.
TEST_F(StorageFiles, AtomicWriteKeepsPermissionBits) {
  writeBytes(project / "private.json", "old");
  ::chmod((project / "private.json").c_str(), 0600);
  ASSERT_TRUE(writeFile(dir, "private.json", "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat((project / "private.json").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Ties the two sides of the naming rule together: each generated name must be recognised as a
// leftover, and 2000 names made in quick succession must all differ.
TEST(AtomicWriteNames, FollowTheConventionAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string name = temporaryNameFor("001--arrival.md");
    ASSERT_TRUE(name.starts_with("001--arrival.md.ff-tmp-")) << name;
    ASSERT_TRUE(isLeftoverTempName(name)) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 2000u);

  // After the marker come digits, a hyphen and an optional run of lower-case letters or digits, up
  // to the end of the name. Thus x.ff-tmp-3- matches, x.ff-tmp-3 lacks the hyphen, and
  // x.ff-tmp-3-abc.md goes on too long. A name ending in plain .ff-tmp also matches. The false
  // rows matter because a loose match would take a user's file for a leftover.
  struct Case {
    const char* name;
    bool leftover;
  } cases[] = {
      {"001--arrival.md.ff-tmp-17-k3x9qa", true},
      {"project.json.ff-tmp", true},
      {"x.ff-tmp-3-", true},
      {"x.ff-tmp-3-abc", true},
      {"x.ff-tmp-", false},
      {"x.ff-tmp-abc", false},
      {"x.ff-tmp-3", false},
      {"x.ff-tmp-3-ABC", false},
      {"x.ff-tmp-3-abc.md", false},
      {"notes.ff-tmp.md", false},
      {"ff-tmp", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isLeftoverTempName(c.name), c.leftover) << c.name;
}

// Four threads write the same file 50 times each. Thread t writes 1000 + t copies of its own
// letter, so thread 2 writes 1002 times c, and bytes from two writers would show as mixed letters.
TEST_F(StorageFiles, ConcurrentWritesToOneFileEachUseTheirOwnTemporary) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(writeFile(dir, "content/body/c/001--a.md",
                              std::string(1000 + t, static_cast<char>('a' + t)))
                        .ok());
      }
    });
  }
  for (auto& w : writers)
    w.join();
  std::string last = readBytes(project / "content/body/c/001--a.md");
  ASSERT_GE(last.size(), 1000u);
  // Which writer finishes last is not fixed, so the expected text is built from the first byte and
  // length found. The size check above guarantees that a first byte exists.
  EXPECT_EQ(last, std::string(last.size(), last.front())) << "one writer's whole content";
  EXPECT_THAT(treeOf(project / "content/body/c"), ElementsAre("001--a.md"));
}

TEST(StorageCopy, CopiesBytesAndRefusesLoops) {
  ScratchDir scratch;
  const fs::path source = scratch / "novel";
  writeBytes(source / "project.json", "{}");
  writeBytes(source / "content/body/one/001--a.md", std::string("a\0b", 3));
  writeBytes(source / "assets/images/empty.png", "");
  writeBytes(scratch / "outside/secret.txt", "secret");
  fs::create_symlink(scratch / "outside/secret.txt", source / "reference-link.txt");
  fs::create_directory_symlink(scratch / "outside", source / "assets/linked");

  auto copied = copyDirectoryRecursive(source.string(), (scratch / "copy").string());
  ASSERT_TRUE(copied.ok()) << copied.error().message;
  // Counts project.json, the scene and the empty image; an empty file is still a file to copy.
  EXPECT_EQ(copied.value().files, 3u);
  // One link names a file and one a folder. Both are reported to the caller instead of being
  // followed or silently dropped.
  EXPECT_EQ(copied.value().skippedLinks.size(), 2u);
  EXPECT_THAT(treeOf(scratch / "copy"),
              ElementsAre("assets", "assets/images", "assets/images/empty.png", "content",
                          "content/body", "content/body/one", "content/body/one/001--a.md",
                          "project.json"));
  EXPECT_EQ(readBytes(scratch / "copy/content/body/one/001--a.md"), std::string("a\0b", 3));

  // Copying a folder into itself would keep finding its own output. The last two targets do not
  // exist yet, so containment has to be decided for missing paths too.
  for (fs::path inside : {source, source / "backup", source / "assets/images/deeper/copy"}) {
    auto refused = copyDirectoryRecursive(source.string(), inside.string());
    ASSERT_FALSE(refused.ok()) << inside;
    EXPECT_EQ(refused.error().code, "invalid_path");
  }
  EXPECT_FALSE(fs::exists(source / "backup"));
  // Reached through a link, the source is still the same folder.
  fs::create_directory_symlink(source, scratch / "novel-link");
  // Compared as text, novel-link and novel look unrelated; the loop shows only once the link is
  // resolved.
  EXPECT_FALSE(
      copyDirectoryRecursive((scratch / "novel-link").string(), (source / "x").string()).ok());
  EXPECT_FALSE(
      copyDirectoryRecursive((scratch / "missing").string(), (scratch / "y").string()).ok());
}

TEST(StorageAbsoluteWrites, AreAtomicAndRefuseTraversal) {
  ScratchDir scratch;
  ASSERT_TRUE(writeAbsoluteText((scratch / "exports/book.md").string(), "# Book").ok());
  EXPECT_EQ(readBytes(scratch / "exports/book.md"), "# Book");
  ASSERT_TRUE(writeAbsoluteBinary((scratch / "exports/book.md").string(), "PDF").ok());
  EXPECT_EQ(readBytes(scratch / "exports/book.md"), "PDF");
  EXPECT_FALSE(writeAbsoluteText("relative/book.md", "x").ok());
  // This path would end up at x.md inside the scratch folder, yet it is refused: a parent step is
  // rejected outright, not folded away.
  EXPECT_FALSE(writeAbsoluteText((scratch / "exports/../x.md").string(), "x").ok());
  EXPECT_TRUE(directoryExists(scratch.str()));
  // directoryExists gives a plain bool, so a file and a relative path both read as false instead
  // of as errors.
  EXPECT_FALSE(directoryExists((scratch / "exports/book.md").string()));
  EXPECT_FALSE(directoryExists("not/absolute"));
}

} // namespace
} // namespace folio::storage
