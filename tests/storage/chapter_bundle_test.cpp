/*
 * Runs readChapterBundle against real files: each test gets a fresh copy of a fixture project in a
 * scratch folder, alters that copy, then checks the returned variant. The helpers read and failure
 * unwrap its two sides, so the helper a test calls states which outcome it expects. Trouble that
 * ends the whole call comes back as a ChapterBundleError, while trouble with a single scene file
 * lands in bundle.errors beside the scenes that could be read. Expected errors are usually
 * compared as whole JSON objects, which pins the keys as well as the wording.
 */
#include "storage/chapter_bundle.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;
namespace fs = std::filesystem;

class ChapterBundleTest : public ::testing::Test {
protected:
  // Declaration order matters: members are initialised from top to bottom, project is built from
  // scratch and body from project.
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  fs::path body = project / "content/body";

  // Tests delete, add and chmod files, so they work on a copy and the shared fixtures stay as they
  // were.
  void SetUp() override {
    fs::copy(fs::path(FOLIO_FIXTURES_DIR) / "storage/chapter-project", project,
             fs::copy_options::recursive);
  }

  // On an error this records a non-fatal failure with the error's JSON and returns an empty
  // bundle. ADD_FAILURE is used because gtest's fatal assertions need a function that returns
  // void.
  ChapterBundle read(const std::string& chapter) {
    auto outcome = readChapterBundle(project.string(), chapter);
    if (auto* error = std::get_if<ChapterBundleError>(&outcome)) {
      ADD_FAILURE() << chapter << ": " << error->toJson().dump();
      return {};
    }
    return std::get<ChapterBundle>(outcome);
  }

  // Takes the project path as an argument so that tests can pass bad ones. An unexpected success
  // is recorded and returns JSON null, which equals none of the expected objects.
  nlohmann::json failure(const std::string& projectPath, const std::string& chapter) {
    auto outcome = readChapterBundle(projectPath, chapter);
    if (auto* error = std::get_if<ChapterBundleError>(&outcome))
      return error->toJson();
    ADD_FAILURE() << chapter << " was read";
    return nullptr;
  }

  // Keeps the bundle's order, so ElementsAre on the result checks the sorting as well as which
  // files are present.
  static std::vector<std::string> names(const ChapterBundle& bundle) {
    std::vector<std::string> out;
    for (const auto& s : bundle.scenes)
      out.push_back(s.filename);
    return out;
  }
};

TEST_F(ChapterBundleTest, ReadsMetadataAndScenesInStoredOrder) {
  ChapterBundle bundle = read("chapter-one");
  EXPECT_EQ(bundle.metaYaml, readBytes(body / "chapter-one/_meta.yaml"));
  EXPECT_THAT(names(bundle), ElementsAre("001--a.md", "002--b.md", "010--c.md"));
  EXPECT_EQ(bundle.scenes[0].content, readBytes(body / "chapter-one/001--a.md"))
      << "front matter included";
  EXPECT_THAT(bundle.errors, IsEmpty());

  nlohmann::json json = bundle.toJson();
  EXPECT_EQ(json["meta_yaml"], *bundle.metaYaml);
  // Object equality is exact: a third key on a scene would fail here, not just a wrong value.
  EXPECT_EQ(json["scenes"][2],
            nlohmann::json({{"filename", "010--c.md"}, {"content", bundle.scenes[2].content}}));
  // With no errors the key must hold an empty array; a null would not compare equal.
  EXPECT_EQ(json["errors"], nlohmann::json::array());
}

TEST_F(ChapterBundleTest, UnsafeArgumentsAreRejectedWithTheirExactDetail) {
  const std::string dir = project.string();
  // The rule works on the text, not on what it resolves to: "a..b" is a single harmless component,
  // yet its double dot is enough to refuse it, and a backslash is refused even where file names
  // may contain one. The detail repeats the argument unchanged.
  for (const char* bad :
       {"chapter-one/../../etc", "..", "a..b", "sub/dir", "back\\slash", "/etc"}) {
    EXPECT_EQ(failure(dir, bad),
              nlohmann::json(
                  {{"kind", "invalid_path"},
                   {"detail",
                    std::string("chapter_dirname contains path separators or traversal: ") + bad}}))
        << bad;
  }
  EXPECT_EQ(failure(dir, ""),
            nlohmann::json({{"kind", "invalid_path"}, {"detail", "chapter_dirname is empty"}}));
  // This path leads back to the existing project folder, so resolving it would succeed; it has to
  // be refused for its ".." alone.
  EXPECT_EQ(failure(dir + "/../novel", "chapter-one"),
            nlohmann::json({{"kind", "invalid_path"},
                            {"detail", "project_path contains parent-dir traversal"}}));
  EXPECT_EQ(
      failure((scratch / "missing").string(), "chapter-one"),
      nlohmann::json({{"kind", "invalid_path"},
                      {"detail", "canonicalize project_path failed: No such file or directory"}}));
}

TEST_F(ChapterBundleTest, MissingAndMisnamedChapters) {
  // A manifest that names a folder which is not there.
  EXPECT_EQ(
      failure(project.string(), "chapter-two"),
      nlohmann::json({{"kind", "invalid_path"},
                      {"detail", "canonicalize chapter dir failed: No such file or directory"}}));
  writeBytes(body / "stray.md", "x");
  // "stray.md" passes the name check and exists, so it gets as far as the directory check. That
  // error carries a path instead of a detail, and the path is canonical because the scratch folder
  // may itself be reached through a link.
  EXPECT_EQ(failure(project.string(), "stray.md"),
            nlohmann::json({{"kind", "not_a_directory"},
                            {"path", fs::canonical(body / "stray.md").string()}}));
}

// What counts is where a link ends up, not that it is a link: "escape" resolves to a sibling of
// the project and is refused, "alias" resolves to a chapter inside it and reads normally.
TEST_F(ChapterBundleTest, ChapterLinks) {
  writeBytes(scratch / "elsewhere/001--secret.md", "secret");
  fs::create_directory_symlink(scratch / "elsewhere", body / "escape");
  EXPECT_EQ(
      failure(project.string(), "escape"),
      nlohmann::json({{"kind", "invalid_path"},
                      {"detail", "chapter dir resolves outside project root (symlink escape?)"}}));

  fs::create_directory_symlink(body / "chapter-one", body / "alias");
  EXPECT_THAT(names(read("alias")), ElementsAre("001--a.md", "002--b.md", "010--c.md"));
}

TEST_F(ChapterBundleTest, SceneFilesLinkingOutsideAreNotRead) {
  writeBytes(scratch / "elsewhere/secret.md", "secret");
  fs::create_symlink(scratch / "elsewhere/secret.md", body / "chapter-one/005--leak.md");
  // A link that stays inside the project is read under its own name and sorted by it, hence 004
  // between 002 and 010.
  fs::create_symlink(body / "chapter-one/001--a.md", body / "chapter-one/004--inside.md");
  ChapterBundle bundle = read("chapter-one");
  EXPECT_THAT(names(bundle), ElementsAre("001--a.md", "002--b.md", "004--inside.md", "010--c.md"));
  // Fatal, because the next lines index errors[0].
  ASSERT_EQ(bundle.errors.size(), 1u);
  EXPECT_EQ(bundle.errors[0].filename, "005--leak.md");
  EXPECT_EQ(bundle.errors[0].error, "the file links outside the project");
  for (const auto& scene : bundle.scenes)
    EXPECT_NE(scene.content, "secret");

  // The same for the chapter's metadata: the whole call fails rather than read it.
  fs::remove(body / "chapter-one/_meta.yaml");
  fs::create_symlink(scratch / "elsewhere/secret.md", body / "chapter-one/_meta.yaml");
  auto error = failure(project.string(), "chapter-one");
  EXPECT_EQ(error["kind"], "read_dir_failed");
  // Only the folder is made canonical before the file name is appended. Canonicalising the full
  // path would follow the link and name secret.md instead.
  EXPECT_EQ(error["path"], (fs::canonical(body / "chapter-one") / "_meta.yaml").string());
}

TEST_F(ChapterBundleTest, PerFileFailuresSitBesideTheSuccesses) {
  // In UTF-8 the byte E9 opens a three-byte sequence, but a newline follows it, so the text is
  // invalid.
  writeBytes(body / "chapter-one/003--bad.md", "caf\xe9\n");
  fs::create_directories(body / "chapter-one/004--folder.md");
  // Opening a pipe for reading normally blocks until a writer appears. The reader has to notice
  // the file type without waiting, or this test would hang.
  ASSERT_EQ(::mkfifo((body / "chapter-one/006--pipe.md").c_str(), 0644), 0);
  ChapterBundle bundle = read("chapter-one");
  EXPECT_THAT(names(bundle), ElementsAre("001--a.md", "002--b.md", "010--c.md"));
  ASSERT_EQ(bundle.errors.size(), 3u);
  EXPECT_EQ(bundle.errors[0].filename, "003--bad.md");
  EXPECT_EQ(bundle.errors[0].error, "the file is not valid UTF-8");
  EXPECT_EQ(bundle.errors[1].filename, "004--folder.md");
  EXPECT_EQ(bundle.errors[1].error, "Is a directory");
  EXPECT_EQ(bundle.errors[2].filename, "006--pipe.md");
  EXPECT_EQ(bundle.errors[2].error, "not a regular file");
}

TEST_F(ChapterBundleTest, MetadataCases) {
  // Without _meta.yaml: null, scenes still listed.
  fs::remove(body / "chapter-one/_meta.yaml");
  ChapterBundle bundle = read("chapter-one");
  // Absent metadata is a normal result, unlike metadata that exists but cannot be read, which ends
  // the call.
  EXPECT_FALSE(bundle.metaYaml.has_value());
  EXPECT_EQ(bundle.toJson()["meta_yaml"], nullptr);
  EXPECT_EQ(bundle.scenes.size(), 3u);

  // Malformed YAML is not this reader's business: it comes back as written.
  writeBytes(body / "chapter-one/_meta.yaml", "id: [unclosed\n  title: : :\n");
  EXPECT_EQ(read("chapter-one").metaYaml, "id: [unclosed\n  title: : :\n");

  // Metadata that is not text fails the call.
  writeBytes(body / "chapter-one/_meta.yaml", "title: \xff\n");
  // FF never occurs in UTF-8. The same fault in a scene would only add an entry to errors.
  EXPECT_EQ(failure(project.string(), "chapter-one"),
            nlohmann::json({{"kind", "read_dir_failed"},
                            {"path", (fs::canonical(body / "chapter-one") / "_meta.yaml").string()},
                            {"error", "the file is not valid UTF-8"}}));
}

TEST_F(ChapterBundleTest, UnreadableFilesAsAnOrdinaryUser) {
  ::chmod((body / "chapter-one/002--b.md").c_str(), 0000);
  // Root ignores permission bits, so the read runs through runUnprivileged. The callback hands
  // back text, and returns the error object if the whole call failed, so a mismatch shows what
  // happened.
  std::string answer = testing::runUnprivileged([&] {
    auto outcome = readChapterBundle(project.string(), "chapter-one");
    if (auto* error = std::get_if<ChapterBundleError>(&outcome))
      return error->toJson().dump();
    return std::get<ChapterBundle>(outcome).toJson()["errors"].dump();
  });
  // The keys appear alphabetically because nlohmann::json sorts object keys by default.
  EXPECT_EQ(answer, R"([{"error":"Permission denied","filename":"002--b.md"}])");

  ::chmod((body / "chapter-one/002--b.md").c_str(), 0644);
  ::chmod((body / "chapter-one/_meta.yaml").c_str(), 0000);
  // Each step first restores the mode changed by the one before, so a single denial is in play at
  // a time.
  answer = testing::runUnprivileged([&] {
    auto outcome = readChapterBundle(project.string(), "chapter-one");
    if (auto* error = std::get_if<ChapterBundleError>(&outcome))
      return error->toJson().dump();
    return std::string("read");
  });
  EXPECT_EQ(answer,
            nlohmann::json({{"kind", "read_dir_failed"},
                            {"path", (fs::canonical(body / "chapter-one") / "_meta.yaml").string()},
                            {"error", "Permission denied"}})
                .dump());

  ::chmod((body / "chapter-one/_meta.yaml").c_str(), 0644);
  ::chmod((body / "chapter-one").c_str(), 0311); // can enter, cannot list
  // Execute without read lets the chapter path resolve but stops the listing, so the error names
  // the folder itself and not _meta.yaml.
  answer = testing::runUnprivileged([&] {
    auto outcome = readChapterBundle(project.string(), "chapter-one");
    if (auto* error = std::get_if<ChapterBundleError>(&outcome))
      return error->toJson().dump();
    return std::string("read");
  });
  ::chmod((body / "chapter-one").c_str(), 0755);
  EXPECT_EQ(answer, nlohmann::json({{"kind", "read_dir_failed"},
                                    {"path", fs::canonical(body / "chapter-one").string()},
                                    {"error", "Permission denied"}})
                        .dump());
}

TEST_F(ChapterBundleTest, ChangesNothingOnDisk) {
  // Covers a call that succeeds and one refused for its chapter name; neither may leave a trace in
  // the tree.
  auto before = testing::treeOf(project);
  (void)read("chapter-one");
  (void)readChapterBundle(project.string(), "../x");
  EXPECT_EQ(testing::treeOf(project), before);
}

} // namespace
} // namespace folio::storage
