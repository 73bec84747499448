/*
 * Checks how paths are cleaned, validated and confined to a project. The first tests work on path
 * text alone and need nothing on disk. The fixture tests then resolve paths against a real folder
 * with links in it, where a path can be well formed and still lead outside. Asset URLs come last
 * and combine both: the URL is decoded, and the result has to pass the same confinement.
 */
#include "storage/asset_url.h"
#include "storage/paths.h"

#include "storage_test_support.h"

#include <gtest/gtest.h>

namespace folio::storage {
namespace {

using testing::ScratchDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// Backslashes become slashes and trailing slashes go, so the first two rows give the same string
// for one folder. The lone slash is the exception, since stripping it would turn the root into an
// empty path.
TEST(NormalizePath, OneStringPerFolder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\Books\\Novel\\", "C:/Books/Novel"},
      {"C:/Books/Novel", "C:/Books/Novel"},
      {"/home/a/novel///", "/home/a/novel"},
      {"", ""},
      {"/", "/"},
      {"relative\\dir/", "relative/dir"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalizePath(c.in), c.out) << c.in;
}

TEST(PathConfinement, SegmentsAndRelativePaths) {
  struct Case {
    // Has to be std::string: as a C string the last row would end at its NUL and be tested as the
    // valid name a.
    std::string path;
    bool ok;
  } cases[] = {
      {"project.json", true},
      {"content/body/chapter-one/001--arrival.md", true},
      {"assets/images/photo..jpg", true},
      {"..hidden", true},
      {"", false},
      {"..", false},
      {".", false},
      {"../outside.txt", false},
      {"content/../../etc/passwd", false},
      {"content/./body", false},
      {"content//body", false},
      {"content/body/", false},
      {"/etc/passwd", false},
      {"content\\..\\x", false},
      {std::string("a\0b", 3), false},
  };
  // Two dots are refused only as a whole segment, so photo..jpg and ..hidden pass. A doubled or
  // trailing slash fails because it leaves an empty segment, and a backslash is refused, not
  // converted as normalizePath does.
  for (const auto& c : cases) {
    Status status = checkRelativePath(c.path);
    EXPECT_EQ(status.ok(), c.ok) << c.path;
    if (!status) {
      EXPECT_EQ(status.error().code, "invalid_path") << c.path;
    }
  }
}

TEST(PathConfinement, ComponentWiseContainment) {
  EXPECT_TRUE(isWithin("/a/b", "/a/b"));
  EXPECT_TRUE(isWithin("/a/b", "/a/b/c"));
  // A plain prefix comparison would accept this one, because /a/bc begins with the text /a/b.
  EXPECT_FALSE(isWithin("/a/b", "/a/bc"));
  EXPECT_FALSE(isWithin("/a/b", "/a"));
  EXPECT_FALSE(isStrictlyWithin("/a/b", "/a/b"));
  EXPECT_TRUE(isStrictlyWithin("/a/b", "/a/b/c"));
}

TEST(PathConfinement, AbsolutePathsFromTheInterface) {
  EXPECT_TRUE(checkAbsolutePath("/home/a/Novel/").ok());
  // The trailing slash must be gone, since fs::path treats a path with one as different from the
  // same path without it.
  EXPECT_EQ(checkAbsolutePath("/home/a/Novel/").value(), fs::path("/home/a/Novel"));
  EXPECT_FALSE(checkAbsolutePath("home/a").ok());
  EXPECT_FALSE(checkAbsolutePath("/home/a/../b").ok());
  EXPECT_FALSE(checkAbsolutePath("").ok());
}

class ProjectPaths : public ::testing::Test {
protected:
  // Declared first because the two paths below are initialised from it.
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  fs::path outside = scratch / "outside";

  // Lays out links of three kinds: escape leads to a folder outside, linked-secret.txt to a file
  // outside, and alias to a folder inside the project. Refusing every link would therefore fail
  // these tests just as following every link would.
  void SetUp() override {
    writeBytes(project / "content/body/one/001--a.md", "a");
    writeBytes(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside, project / "content/body/escape");
    fs::create_directories(project / "reference");
    fs::create_symlink(outside / "secret.txt", project / "reference/linked-secret.txt");
    fs::create_directory_symlink(project / "content/body/one", project / "content/body/alias");
  }
};

TEST_F(ProjectPaths, ResolvesInsideAndRefusesEscapes) {
  auto inside = resolveProjectPath(project.string(), "content/body/one/001--a.md");
  ASSERT_TRUE(inside.ok());
  // Compared in canonical form because the scratch folder may itself be reached through a link.
  EXPECT_EQ(inside.value().path, fs::canonical(project / "content/body/one/001--a.md"));

  // Neither the folder nor the file exists. This must still resolve, or new files could not be
  // given a path.
  auto notYet = resolveProjectPath(project.string(), "content/body/new/001--b.md");
  EXPECT_TRUE(notYet.ok());

  auto alias = resolveProjectPath(project.string(), "content/body/alias/001--a.md");
  EXPECT_TRUE(alias.ok()) << "a link to another folder inside the project is fine";

  // The second entry does not exist, so the escape has to be noticed from its parent, which is the
  // link.
  for (const char* escape : {"content/body/escape/secret.txt", "content/body/escape/new.md",
                             "reference/linked-secret.txt"}) {
    auto r = resolveProjectPath(project.string(), escape);
    ASSERT_FALSE(r.ok()) << escape;
    EXPECT_EQ(r.error().code, "invalid_path");
    // Badly formed paths give the same code, so the message is what shows that the link caused the
    // refusal.
    EXPECT_NE(r.error().message.find("outside the project"), std::string::npos)
        << r.error().message;
  }
}

TEST_F(ProjectPaths, LinksThemselvesCanBeActedOn) {
  // Removing or renaming a link touches only the link, so only its folder must be inside.
  auto link =
      resolveProjectPath(project.string(), "reference/linked-secret.txt", LinkPolicy::ActOnLink);
  ASSERT_TRUE(link.ok());
  // The folder is made canonical but the last name is kept as it stands. Resolving the whole path
  // would give the file outside, and a deletion would then hit the target instead of the link.
  EXPECT_EQ(link.value().path, fs::canonical(project / "reference") / "linked-secret.txt");
  // A link in the middle of the path still counts.
  EXPECT_FALSE(
      resolveProjectPath(project.string(), "content/body/escape/secret.txt", LinkPolicy::ActOnLink)
          .ok());
}

TEST_F(ProjectPaths, ProjectFolderMustExistAndBeAbsolute) {
  EXPECT_EQ(resolveProjectPath((scratch / "missing").string(), "a.txt").error().code, "not_found");
  EXPECT_EQ(resolveProjectPath("relative/novel", "a.txt").error().code, "invalid_path");
  EXPECT_EQ(resolveProjectPath((project / "content/body/one/001--a.md").string(), "x").error().code,
            "not_a_directory");
  // A project reached through a link is its canonical folder.
  fs::create_directory_symlink(project, scratch / "novel-link");
  auto viaLink =
      resolveProjectPath((scratch / "novel-link").string(), "content/body/one/001--a.md");
  ASSERT_TRUE(viaLink.ok());
  // The root is canonical as well, so a project opened through a link and one opened directly
  // share the same root.
  EXPECT_EQ(viaLink.value().root, fs::canonical(project));
}

TEST_F(ProjectPaths, AssetUrlsNameProjectFilesOnly) {
  writeBytes(project / "assets/images/my photo..jpg", "jpg");
  auto url = getAssetUrl(project.string(), "assets/images/my photo..jpg");
  ASSERT_TRUE(url.ok());
  // The space is percent-encoded while the slashes and the double dot in the file name stay as
  // they are.
  EXPECT_EQ(url.value(), "folio://project/assets/images/my%20photo..jpg");

  // The path part of a URL starts with a slash, which project paths must not have, so it is
  // removed before the check.
  auto back = resolveAssetUrlPath(project.string(), "/assets/images/my%20photo..jpg");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().path, fs::canonical(project / "assets/images/my photo..jpg"));

  // Whatever the encoding hides, the decoded path is what gets checked.
  for (const char* bad :
       {"/..%2F..%2Foutside%2Fsecret.txt", "/assets/%2e%2e/%2e%2e/outside/secret.txt",
        "/content/body/escape/secret.txt", "/assets%00.png", "/assets/%zz", "/assets/%2"}) {
    // The first entry decodes to ../../outside/secret.txt, and the second hides its dots as %2e.
    // The third is plain text that escapes through a link, the fourth decodes to a NUL byte, and
    // the last two are a non-hexadecimal and a cut-off escape, which must fail instead of being
    // passed on literally.
    auto r = resolveAssetUrlPath(project.string(), bad);
    EXPECT_FALSE(r.ok()) << bad;
  }
  // The rule holds in the other direction too: no URL is made for a path that leaves the project.
  EXPECT_FALSE(getAssetUrl(project.string(), "../outside/secret.txt").ok());
}

} // namespace
} // namespace folio::storage
