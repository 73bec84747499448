/*
 * Tests the way images get into a project and how the page reaches files on disk, from plain
 * functions up to dispatched commands. The first groups check name clean-up, addImage and
 * browseFolder directly against scratch folders. The last group runs the commands through a
 * dispatcher with the path guard installed, so a path has to be chosen in a picker or granted
 * before a command may read it. Links that lead outside, wrong content and wrong types are tried
 * throughout, together with a check that nothing was written or copied.
 */
#include "app/commands/asset_commands.h"
#include "storage/assets.h"

#include "app/commands/storage_commands.h"
#include "app/event_bus.h"
#include "app/granted_paths.h"
#include "app/session.h"
#include "design/svg.h"
#include "platform/settings_store.h"
#include "storage/paths.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;
namespace fs = std::filesystem;

// Not a real picture: a PNG signature followed by text. That is enough here, as the content check
// is satisfied by the leading bytes. The two PNG values differ after the signature, so they count
// as different images of the same type.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "first picture";
const std::string kOtherPng = std::string("\x89PNG\r\n\x1A\n", 8) + "second picture";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";

// Fits the sanitiser from the design code to the form addImage() takes in its options: the cleaned
// markup on success, or a storage Error that carries the sanitiser's message.
Result<std::string> cleanSvg(std::string_view markup) {
  auto clean = design::sanitizeSvg(markup);
  if (!clean.ok())
    return Error{"invalid_image", "bad svg", clean.error().message};
  return clean.value();
}

// ---- Names.

TEST(ImageNames, SanitisedToOneSafeSegmentWithTheExtensionKept) {
  // The part after the last slash or backslash counts, so folders and drive letters fall away.
  // Leading dots go, as do dots and spaces at the end of the stem, the extension is lower-cased,
  // and reserved or control characters become hyphens. If no stem is left, as in "..png", the name
  // becomes "image".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"map.png", "map.png"},
      {"Map Of The Isles.JPG", "Map Of The Isles.jpg"},
      {"photo.jpeg", "photo.jpeg"},
      {"../../etc/evil.png", "evil.png"},
      {"C:\\Users\\ann\\cover.webp", "cover.webp"},
      {".hidden.gif", "hidden.gif"},
      {"..png", "image.png"},
      {".png", "image.png"},
      {"a<b>c:d\"e|f?g*h.png", "a-b-c-d-e-f-g-h.png"},
      {std::string("tab\there\x01.png"), "tab-here-.png"},
      {"trailing dots... .svg", "trailing dots.svg"},
      {"été.png", "été.png"},
  };
  for (const auto& [input, expected] : cases) {
    auto name = sanitizeImageName(input);
    ASSERT_TRUE(name.ok()) << input;
    EXPECT_EQ(name.value(), expected) << input;
    // Whatever the input was, the result must be usable as a single path segment.
    EXPECT_TRUE(isSafeSegment(name.value())) << input;
  }
}

TEST(ImageNames, LongNamesAreCutOnACharacterBoundary) {
  // The letter é takes two bytes in UTF-8, so counting bytes and counting characters give
  // different results here.
  std::string stem;
  for (int i = 0; i < 80; ++i)
    stem += "é"; // 160 bytes
  auto name = sanitizeImageName(stem + ".png");
  ASSERT_TRUE(name.ok());
  EXPECT_LE(name.value().size(), 104u);
  // The stem is cut from 160 to 100 bytes, which is 50 whole letters. The four bytes of ".png" are
  // added after the cut, hence the limit of 104 above.
  EXPECT_EQ(name.value(), std::string(stem, 0, 100) + ".png");
}

TEST(ImageNames, OtherTypesAreRefused) {
  // The last extension decides, so "archive.png.exe" is refused although it contains ".png".
  for (const char* input : {"notes.txt", "page.html", "noextension", "archive.png.exe", "x.tiff"}) {
    auto name = sanitizeImageName(input);
    ASSERT_FALSE(name.ok()) << input;
    EXPECT_EQ(name.error().code, "unsupported_image");
    EXPECT_EQ(name.error().message, "Only PNG, JPEG, GIF, WebP and SVG images can be added.");
  }
}

// ---- Adding images.

class AddImage : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared: `project` is built from `scratch` and
  // `dir` from `project`, so the order must stay.
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  std::string dir = project.string();
  void SetUp() override { fs::create_directories(project); }

  // For images that are expected to be accepted. On failure it records the error and returns an
  // empty AddedImage, so the test carries on without reading a missing value. By default no SVG
  // sanitiser is passed.
  AddedImage add(const std::string& name, const std::string& bytes,
                 const AddImageOptions& options = {}) {
    auto added = addImage(dir, name, bytes, options);
    EXPECT_TRUE(added.ok()) << (added.ok() ? "" : added.error().message);
    return added.ok() ? added.value() : AddedImage{};
  }
};

// The project folder starts empty, so addImage() must create assets/images. The returned path is
// relative to the project, and the listing shows that no temporary file stays behind.
TEST_F(AddImage, WritesIntoTheImagesFolderCreatingIt) {
  AddedImage added = add("Map.PNG", kPng);
  EXPECT_EQ(added.path, "assets/images/Map.png");
  EXPECT_FALSE(added.reused);
  EXPECT_EQ(readBytes(project / "assets/images/Map.png"), kPng);
  EXPECT_THAT(treeOf(project / "assets/images"), ElementsAre("Map.png"));
}

// Within one name, content decides: equal bytes answer with the existing file, other bytes get the
// next free number.
TEST_F(AddImage, SameBytesReuseTheFileAndDifferentBytesNeverReplaceIt) {
  EXPECT_EQ(add("map.png", kPng).path, "assets/images/map.png");

  AddedImage again = add("map.png", kPng);
  EXPECT_EQ(again.path, "assets/images/map.png");
  EXPECT_TRUE(again.reused);

  // map.png holds other bytes, so the new image becomes map-2.png and both files keep their
  // content.
  AddedImage other = add("map.png", kOtherPng);
  EXPECT_EQ(other.path, "assets/images/map-2.png");
  EXPECT_FALSE(other.reused);
  EXPECT_EQ(readBytes(project / "assets/images/map.png"), kPng);
  EXPECT_EQ(readBytes(project / "assets/images/map-2.png"), kOtherPng);

  // The second image added again finds its numbered copy.
  AddedImage otherAgain = add("map.png", kOtherPng);
  EXPECT_EQ(otherAgain.path, "assets/images/map-2.png");
  EXPECT_TRUE(otherAgain.reused);

  // These bytes match neither map.png nor map-2.png, so the search goes on to number 3.
  EXPECT_EQ(add("map.png", kOtherPng + "3").path, "assets/images/map-3.png");
  // The hyphen sorts before the dot in ASCII, which puts map.png last.
  EXPECT_THAT(treeOf(project / "assets/images"), ElementsAre("map-2.png", "map-3.png", "map.png"));
}

// The names shot.png, shot-2.png and shot-3.png are taken by a folder, a link to a folder and a
// link to a file.
TEST_F(AddImage, EntriesThatAreNotPlainFilesAreSkippedNotFollowed) {
  ScratchDir outside;
  writeBytes(outside / "target.png", kPng);
  fs::create_directories(project / "assets/images/shot.png"); // a folder with an image's name
  fs::create_directory_symlink(outside.path(), project / "assets/images/shot-2.png");
  // The target holds the same bytes as the new image. Following the link would report it as reused
  // and tie the project to a file outside it.
  fs::create_symlink(outside / "target.png", project / "assets/images/shot-3.png");

  // The first three names are passed over, so the image is written as number 4.
  EXPECT_EQ(add("shot.png", kPng).path, "assets/images/shot-4.png");
  EXPECT_EQ(readBytes(outside / "target.png"), kPng);
  EXPECT_THAT(treeOf(outside.path()), ElementsAre("target.png"));
}

// Here the images folder itself is a link, so an image written below it would land outside the
// project although its path looks right.
TEST_F(AddImage, AnImagesFolderLinkedOutsideTheProjectIsRefused) {
  ScratchDir outside;
  fs::create_directories(project / "assets");
  fs::create_directory_symlink(outside.path(), project / "assets/images");
  auto added = addImage(dir, "map.png", kPng);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().code, codes::kInvalidPath);
  EXPECT_TRUE(treeOf(outside.path()).empty());
}

// The extension says what the file claims to be and the bytes must agree with it, so a web page
// cannot come in under an image name.
TEST_F(AddImage, ContentMustMatchTheExtension) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  // Each message names the file and the type its extension stands for. Empty content is reported
  // separately, and for SVG it is not enough that an svg element occurs somewhere inside a page.
  const std::vector<Case> cases = {
      {"map.png", kJpeg, "\"map.png\" is not a valid PNG image."},
      {"map.jpg", "<html><script>alert(1)</script>", "\"map.jpg\" is not a valid JPEG image."},
      {"map.webp", "RIFF\x10\0\0\0WAVE", "\"map.webp\" is not a valid WebP image."},
      {"map.gif", "GIF90a", "\"map.gif\" is not a valid GIF image."},
      {"map.svg", "<html><svg/></html>", "\"map.svg\" is not a valid SVG image."},
      {"map.png", "", "The image file is empty."},
  };
  for (const Case& c : cases) {
    auto added = addImage(dir, c.name, c.bytes);
    ASSERT_FALSE(added.ok()) << c.name;
    EXPECT_EQ(added.error().message, c.message);
  }
  // map.png was refused twice above, once for wrong bytes and once for being empty, and neither
  // attempt left a file.
  EXPECT_FALSE(fs::exists(project / "assets/images/map.png"));
  EXPECT_EQ(add("photo.jpg", kJpeg).path, "assets/images/photo.jpg");
  EXPECT_EQ(add("anim.gif", "GIF89a....").path, "assets/images/anim.gif");
  // The length of 16 keeps the zero bytes: four for "RIFF", four for the size, four for "WEBP" and
  // four for "VP8 ".
  EXPECT_EQ(add("pic.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)).path,
            "assets/images/pic.webp");
}

// SVG can carry scripts, so it is accepted only if the caller supplies a sanitiser, and the
// cleaned markup is what gets stored.
TEST_F(AddImage, SvgIsStoredOnlyInItsSanitisedForm) {
  const std::string markup =
      "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" onload=\"alert(1)\">"
      "<script>alert(2)</script><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>";
  // Without a sanitiser the image is refused and not stored as it came.
  auto refused = addImage(dir, "leaf.svg", markup);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "unsupported_image");

  AddImageOptions options;
  options.sanitizeSvg = cleanSvg;
  AddedImage added = add("leaf.svg", markup, options);
  EXPECT_EQ(added.path, "assets/images/leaf.svg");
  // The drawing must survive while both ways of running code, the script element and the onload
  // attribute, are gone.
  const std::string stored = readBytes(project / "assets/images/leaf.svg");
  EXPECT_THAT(stored, HasSubstr("<circle"));
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("script")));
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("onload")));
  // The same drawing added again compares by its sanitised form.
  EXPECT_TRUE(add("leaf.svg", markup, options).reused);
}

// ---- Browsing folders.

class Browse : public ::testing::Test {
protected:
  // `home` and `elsewhere` are built from this member, so it has to be declared first.
  ScratchDir scratch;
  fs::path home = scratch / "home";
  fs::path elsewhere = scratch / "elsewhere";
  std::vector<std::string> roots;

  // Builds a home folder with visible and hidden names and three links: two lead out to
  // `elsewhere`, one stays inside. Without settings, home is the one root.
  void SetUp() override {
    fs::create_directories(home / "Books/Novel");
    fs::create_directories(home / "archive");
    fs::create_directories(home / ".config");
    writeBytes(home / "notes.txt", "n");
    writeBytes(home / "Zebra.md", "z");
    writeBytes(home / ".bashrc", "b");
    fs::create_directories(elsewhere / "secret");
    writeBytes(elsewhere / "secret.txt", "s");
    fs::create_directory_symlink(elsewhere, home / "escape");
    fs::create_symlink(elsewhere / "secret.txt", home / "secret-link.txt");
    fs::create_directory_symlink(home / "Books", home / "books-link");
    roots = browseRoots(home.string(), nullptr);
  }

  // Puts the kind before the name, so one comparison covers kind, name and order together.
  static std::vector<std::string> names(const FolderListing& listing) {
    std::vector<std::string> out;
    for (const auto& e : listing.entries)
      out.push_back((e.directory ? "dir " : "file ") + e.name);
    return out;
  }
};

TEST_F(Browse, ListsHomeWithoutHiddenNamesOrLinksLeavingIt) {
  // Without a path the first root is opened.
  auto listing = browseFolder(roots, std::nullopt);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing.value().path, fs::canonical(home).string());
  // A root reports no parent, so the page has no way up and out of it.
  EXPECT_FALSE(listing.value().parent.has_value());
  // Folders come before files, and within each group case is ignored: "archive" before "Books",
  // "notes.txt" before "Zebra.md". The link that stays inside home is listed like a folder.
  EXPECT_THAT(names(listing.value()), ElementsAre("dir archive", "dir Books", "dir books-link",
                                                  "file notes.txt", "file Zebra.md"));
}

TEST_F(Browse, SubfoldersHaveParentsAndNothingOutsideTheRootsOpens) {
  auto novel = browseFolder(roots, (home / "Books").string());
  ASSERT_TRUE(novel.ok());
  // Below a root the parent is given, because it can be browsed as well.
  EXPECT_EQ(novel.value().parent, fs::canonical(home).string());
  EXPECT_THAT(names(novel.value()), ElementsAre("dir Novel"));

  // Links are judged by where they lead, so home/escape counts as outside although its path starts
  // with home. A path containing ".." is turned away as not being a full path.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {(home / "escape").string(), "outside the places that can be browsed"},
      {(home / "escape/secret").string(), "outside the places that can be browsed"},
      {elsewhere.string(), "outside the places that can be browsed"},
      {"/", "outside the places that can be browsed"},
      {(home / "Books/../..").string(), "is not a full path"},
      {"relative/path", "is not a full path"},
      {(home / "missing").string(), "was not found"},
      {(home / "notes.txt").string(), "is not a folder"},
  };
  for (const auto& [path, message] : refused) {
    auto listing = browseFolder(roots, path);
    ASSERT_FALSE(listing.ok()) << path;
    EXPECT_THAT(listing.error().message, HasSubstr(message)) << path;
  }
}

TEST_F(Browse, ExtraRootsComeFromTheSettings) {
  SettingsStore settings(scratch / "settings.json");
  // The list mixes one good folder with a missing one, home again and a number. The last three are
  // dropped without an error.
  settings.set("browseRoots",
               OrderedJson::array({elsewhere.string(), "/no/such/folder", home.string(), 42}));
  auto extended = browseRoots(home.string(), &settings);
  // Home stays in first place, so it is still what opens when no path is given.
  EXPECT_THAT(extended,
              ElementsAre(fs::canonical(home).string(), fs::canonical(elsewhere).string()));

  // The link out of home now leads somewhere browsable, so it is listed and opens.
  auto listing = browseFolder(extended, std::nullopt);
  ASSERT_TRUE(listing.ok());
  EXPECT_THAT(names(listing.value()), ::testing::Contains("dir escape"));
  EXPECT_THAT(names(listing.value()), ::testing::Contains("file secret-link.txt"));
  EXPECT_TRUE(browseFolder(extended, (elsewhere / "secret").string()).ok());
}

// ---- Commands.

class AssetCommands : public ::testing::Test {
protected:
  // The session holds pointers to `services` and `events`. Members are destroyed in reverse order,
  // so declaring both before `session` keeps them alive until it is gone.
  ScratchDir scratch;
  StorageServices services{scratch / "data"};
  app::EventBus events;
  std::unique_ptr<app::Session> session;
  app::Dispatcher dispatcher;

  void SetUp() override {
    fs::create_directories(scratch / "home");
    // The page's browser, and so its pickers, reach the scratch home.
    services.settings().set("browseRoots", OrderedJson::array({(scratch / "home").string()}));
    app::Session::Options options;
    options.services = &services;
    options.events = &events;
    options.homeDirectory = (scratch / "home").string();
    options.platform = "linux";
    options.log = [](const std::string&) {};
    session = std::make_unique<app::Session>(options);
    registerAssetCommands(dispatcher, *session);
    // From here on a path in a command's arguments is refused unless it was chosen in a picker or
    // granted.
    app::installPathGuard(dispatcher, *session);
  }
  // Closes the project while the services it uses still exist. The result is ignored because some
  // tests never open one.
  void TearDown() override { (void)session->closeProject(true); }

  // Goes through the dispatcher and not straight to the handler, so the path guard takes part in
  // each call.
  app::CommandResult run(const std::string& name, const app::Json& args) {
    return dispatcher.dispatch(name, args);
  }
  // Answers the path as the session reports it, which the tests then use to find the files.
  std::string openProject() {
    const std::string path = (scratch / "home/book").string();
    EXPECT_TRUE(session->createProject("Book", path, std::nullopt));
    return session->projectPath();
  }
};

TEST_F(AssetCommands, AddImageNeedsAnOpenProject) {
  // The arguments are valid, so the missing project is the only reason left to refuse.
  auto result = run("assets.addImage", {{"fileName", "a.png"}, {"bytes", encodeBase64(kPng)}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "no_project");
  EXPECT_EQ(result.error().message, "Open a project before adding images.");
}

// Covers both sources, bytes sent by the page and a file on disk, and the guard that stands before
// the second.
TEST_F(AssetCommands, AddImageFromBytesOrFromAChosenFile) {
  const fs::path project = openProject();
  auto added = run("assets.addImage", {{"fileName", "a b.png"}, {"bytes", encodeBase64(kPng)}});
  ASSERT_TRUE(added.ok()) << added.error().message;
  EXPECT_EQ(added.value()["path"], "assets/images/a b.png");
  // The stored path keeps the space while the URL has it encoded as %20.
  EXPECT_EQ(added.value()["url"], "folio://project/assets/images/a%20b.png");
  EXPECT_EQ(added.value()["reused"], false);

  writeBytes(scratch / "home/Pictures/a b.png", kOtherPng);
  writeBytes(scratch / "home/Pictures/other.png", kOtherPng);
  // A file the page names without a picker is refused, and nothing is copied.
  auto unchosen =
      run("assets.addImage", {{"sourcePath", (scratch / "home/Pictures/a b.png").string()}});
  ASSERT_FALSE(unchosen.ok());
  EXPECT_EQ(unchosen.error().message, "Choose that location with the file picker first.");
  EXPECT_FALSE(fs::exists(project / "assets/images/a b-2.png"));
  // Chosen in the page's picker, it may be copied; its neighbour still may not.
  ASSERT_TRUE(
      run("fileSystem.pickerChosen",
          {{"picker", "openImageFile"}, {"path", (scratch / "home/Pictures/a b.png").string()}})
          .ok());
  EXPECT_FALSE(
      run("assets.addImage", {{"sourcePath", (scratch / "home/Pictures/other.png").string()}})
          .ok());
  // The chosen file has the same name as the image already added but other bytes, so it is stored
  // as number 2 and the first one stays untouched.
  auto copied =
      run("assets.addImage", {{"sourcePath", (scratch / "home/Pictures/a b.png").string()}});
  ASSERT_TRUE(copied.ok()) << copied.error().message;
  EXPECT_EQ(copied.value()["path"], "assets/images/a b-2.png");
  EXPECT_EQ(readBytes(project / "assets/images/a b.png"), kPng);
  EXPECT_EQ(readBytes(project / "assets/images/a b-2.png"), kOtherPng);

  // No sanitiser is passed here; the command has to supply its own, or the SVG would be refused.
  auto svg = run("assets.addImage",
                 {{"fileName", "x.svg"},
                  {"bytes", encodeBase64("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect "
                                         "width=\"1\" height=\"1\"/><script>x()</script></svg>")}});
  ASSERT_TRUE(svg.ok()) << svg.error().message;
  EXPECT_THAT(readBytes(project / "assets/images/x.svg"), ::testing::Not(HasSubstr("script")));

  auto bad = run("assets.addImage", {{"fileName", "a.png"}, {"bytes", "not base64!"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "\"bytes\" must be base64 text.");
  // The grant gets the path past the guard, so what fails is reading the missing file and not the
  // permission.
  services.grants().grant((scratch / "home/none.png").string(), GrantScope::Exact);
  auto missing = run("assets.addImage", {{"sourcePath", (scratch / "home/none.png").string()}});
  ASSERT_FALSE(missing.ok());
}

TEST_F(AssetCommands, BrowseAnswersTheListingOfTheHomeFolder) {
  const char* savedHome = std::getenv("HOME");
  // Copied into a string because the pointer from getenv() may no longer be valid once setenv()
  // has run.
  const std::string saved = savedHome ? savedHome : "";
  fs::create_directories(scratch / "home/Books");
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  // HOME is changed just around these two calls and put back before the first assertion, so a
  // failing check cannot leave it changed for other tests.
  auto listing = run("fileSystem.browse", app::Json::object());
  auto outside = run("fileSystem.browse", {{"path", scratch.str()}});
  ::setenv("HOME", saved.c_str(), 1);

  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing.value()["path"], fs::canonical(scratch / "home").string());
  EXPECT_TRUE(listing.value()["parent"].is_null());
  EXPECT_EQ(listing.value()["entries"], app::Json::parse(R"([{"name":"Books","kind":"dir"}])"));
  // SetUp lists this same home folder under "browseRoots". It must be counted once.
  EXPECT_EQ(listing.value()["roots"].size(), 1u);
  // The scratch folder is the parent of home and so lies outside the roots.
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().code, codes::kPermissionDenied);
}

TEST_F(AssetCommands, PagePickersAskWhatTheNativeOnesAskAndRememberTheSame) {
  // The request below takes its default path from this remembered folder.
  services.recentProjects().setLastProjectDirectory((scratch / "home").string());
  auto request = run("fileSystem.pickerRequest", {{"picker", "openArchiveFile"}});
  ASSERT_TRUE(request.ok()) << request.error().message;
  // Doubled braces are how fmt writes a single one. Both sides are compared as parsed JSON, so
  // spacing and line breaks do not matter.
  EXPECT_EQ(request.value(), app::Json::parse(fmt::format(
                                 R"({{"title":"Select Project Archive","kind":"file",
                                     "defaultPath":"{}",
                                     "filters":[{{"name":"ZIP Archive","extensions":["zip"]}}]}})",
                                 (scratch / "home").string())));

  fs::create_directories(scratch / "home/Books/Novel");
  writeBytes(scratch / "home/Books/Novel/project.json", "{}");
  writeBytes(scratch / "home/Books/novel.zip", "PK");
  auto chosen =
      run("fileSystem.pickerChosen",
          {{"picker", "openProjectDirectory"}, {"path", (scratch / "home/Books/Novel/").string()}});
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  // The path was sent with a trailing slash and comes back without it.
  EXPECT_EQ(chosen.value(), (scratch / "home/Books/Novel").string());
  // What is remembered is the folder that holds the project, so the next picker starts beside it
  // and not inside it.
  EXPECT_EQ(services.recentProjects().getLastProjectDirectory(), (scratch / "home/Books").string());
  // Checked before front() is called, which would be undefined on an empty list.
  ASSERT_FALSE(services.recentProjects().getRecentProjects().empty());
  EXPECT_EQ(services.recentProjects().getRecentProjects().front().path,
            (scratch / "home/Books/Novel").string());

  struct Refused {
    std::string picker;
    std::string path;
    std::string message;
  };
  // Choosing checks that the path is full, exists, is of the right kind and has an allowed
  // extension. The last entry shows that an unknown picker name is refused by name.
  const std::vector<Refused> refused = {
      {"openProjectDirectory", (scratch / "home/Books/novel.zip").string(),
       "Choose a folder, not a file."},
      {"openArchiveFile", (scratch / "home/Books").string(), "Choose a file, not a folder."},
      {"openArchiveFile", (scratch / "home/Books/Novel/project.json").string(),
       "Choose a file of one of these types: zip."},
      {"openArchiveFile", (scratch / "home/none.zip").string(), "was not found"},
      {"openArchiveFile", "relative.zip", "\"path\" must be a full path."},
      {"format", (scratch / "home").string(), "There is no picker called \"format\"."},
  };
  for (const Refused& r : refused) {
    auto result = run("fileSystem.pickerChosen", {{"picker", r.picker}, {"path", r.path}});
    ASSERT_FALSE(result.ok()) << r.picker << ' ' << r.path;
    EXPECT_THAT(result.error().message, HasSubstr(r.message));
  }
  // The same file that was refused as a project folder above is accepted by the archive picker.
  auto archive =
      run("fileSystem.pickerChosen",
          {{"picker", "openArchiveFile"}, {"path", (scratch / "home/Books/novel.zip").string()}});
  ASSERT_TRUE(archive.ok());
  EXPECT_EQ(archive.value(), (scratch / "home/Books/novel.zip").string());
}

TEST_F(AssetCommands, PageSaveAndMultiFilePickers) {
  const fs::path books = scratch / "home/Books";
  // A folder with a PDF's name: its extension is right, so only the check for folders can refuse
  // it below.
  fs::create_directories(books / "Taken.pdf");
  services.recentProjects().setLastProjectDirectory(books.string());
  auto request =
      run("fileSystem.pickerRequest",
          {{"picker", "saveExportFile"}, {"format", "pdf"}, {"fileName", "my-book.pdf"}});
  ASSERT_TRUE(request.ok()) << request.error().message;
  EXPECT_EQ(request.value(), app::Json::parse(fmt::format(
                                 R"({{"title":"Export PDF","kind":"save","defaultPath":"{}",
                                     "defaultName":"my-book.pdf",
                                     "filters":[{{"name":"PDF","extensions":["pdf"]}}]}})",
                                 books.string())));

  // A new file needs an existing folder; the extension is added when the name lacks it.
  auto saved =
      run("fileSystem.pickerChosen",
          {{"picker", "saveExportFile"}, {"format", "pdf"}, {"path", (books / "final").string()}});
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(saved.value(), (books / "final.pdf").string());
  EXPECT_FALSE(fs::exists(books / "final.pdf")) << "choosing writes nothing";

  struct Refused {
    app::Json args;
    std::string message;
  };
  // cover.png does not exist yet, so it is refused as not found. Further down, once written, the
  // same path is refused for its type.
  const std::vector<Refused> refused = {
      {{{"picker", "saveExportFile"}, {"format", "pdf"}, {"path", (books / "Taken.pdf").string()}},
       "Choose a file name, not a folder."},
      {{{"picker", "saveExportFile"},
        {"format", "pdf"},
        {"path", (scratch / "home/Gone/a.pdf").string()}},
       "was not found."},
      {{{"picker", "saveExportFile"}, {"format", "odt"}, {"path", (books / "a.odt").string()}},
       "There is no export format called \"odt\"."},
      {{{"picker", "openFilesForImport"}, {"paths", app::Json::array()}},
       "Choose at least one file."},
      {{{"picker", "openFilesForImport"},
        {"paths", app::Json::array({(books / "cover.png").string()})}},
       "was not found."},
  };
  // The arguments are printed with each failure, as the cases share this one loop.
  for (const Refused& r : refused) {
    auto result = run("fileSystem.pickerChosen", r.args);
    ASSERT_FALSE(result.ok()) << r.args.dump();
    EXPECT_THAT(result.error().message, HasSubstr(r.message)) << r.args.dump();
  }

  writeBytes(books / "one.md", "# One");
  // The files lie in different folders, so the check on the remembered folder below can tell which
  // of them decided.
  writeBytes(books / "Drafts/two.docx", "PK");
  writeBytes(books / "cover.png", kPng);
  auto files = run("fileSystem.pickerRequest", {{"picker", "openFilesForImport"}});
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(files.value()["kind"], "files");
  EXPECT_EQ(files.value()["title"], "Import Manuscript");
  auto chosen = run("fileSystem.pickerChosen",
                    {{"picker", "openFilesForImport"},
                     {"paths", app::Json::array({(books / "Drafts/two.docx").string(),
                                                 (books / "one.md").string()})}});
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  // The paths come back in the order they were chosen, not sorted.
  EXPECT_EQ(chosen.value(),
            app::Json::array({(books / "Drafts/two.docx").string(), (books / "one.md").string()}));
  // The first file's folder is remembered: Drafts, and not Books, where the second file lies.
  EXPECT_EQ(services.recentProjects().getLastImportDirectory(), (books / "Drafts").string());
  auto wrongType = run("fileSystem.pickerChosen",
                       {{"picker", "openFilesForImport"},
                        {"paths", app::Json::array({(books / "cover.png").string()})}});
  ASSERT_FALSE(wrongType.ok());
  // The message lists every type that can be imported, so a new import type changes this text.
  EXPECT_THAT(wrongType.error().message, HasSubstr("md, markdown, txt, docx, epub"));

  auto folder = run("fileSystem.pickerChosen",
                    {{"picker", "openImportFolder"}, {"path", (books / "Drafts").string()}});
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  EXPECT_EQ(folder.value(), (books / "Drafts").string());
  // For a chosen folder its parent is remembered, so picking Drafts moves the starting point back
  // to Books.
  EXPECT_EQ(services.recentProjects().getLastImportDirectory(), books.string());
}

} // namespace
} // namespace folio::storage
