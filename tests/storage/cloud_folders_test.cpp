/*
 * Checks how detectCloudSyncRoot turns a path, a home folder and a platform name into a service
 * name or nullopt. A table drives the form with all three arguments; the call with a path alone
 * takes the home folder from HOME, which the last test changes and then puts back. The sample
 * folders are never created, so the answers rest on the path text.
 */
#include "platform/cloud_folders.h"

#include "storage_test_support.h"

#include <cstdlib>
#include <optional>

using namespace folio::storage;

namespace {

// Rows are filled by position and the first three fields are all strings, so reordering them would
// still compile. A nullopt service means no match is expected.
struct Case {
  std::string path;
  std::string home;
  std::string platform;
  std::optional<std::string> service;
};

} // namespace

TEST(CloudSyncRoot, MatchesServiceFoldersByPlatform) {
  const std::string mac = "/Users/ana";
  const std::string win = "C:\\Users\\Ana";
  const std::string lin = "/home/ana";
  // A match needs the service folder directly below home, compared as a whole component: with home
  // /Users/ana, "/Users/ana/box/Novel" gives Box, while "Boxes" and "Documents/Dropbox" give
  // nothing. iCloud on macOS is the exception with two components, Library/Mobile Documents. The
  // platform decides which folder names count and whether case matters, so "dropbox" fails on
  // linux where "DROPBOX" passes on darwin.
  const std::vector<Case> cases = {
      // The examples authors meet.
      {mac + "/Library/Mobile Documents/com~apple~CloudDocs/Novel", mac, "macos", "iCloud Drive"},
      {win + "\\onedrive - Contoso\\Book", win, "windows", "OneDrive"},
      {lin + "/dropbox/Book", lin, "linux", std::nullopt},
      {lin + "/Dropbox/Book", lin, "linux", "Dropbox"},
      // macOS and darwin: every service, case-insensitive, tenant suffix for OneDrive only.
      {mac + "/Library/Mobile Documents", mac, "darwin", "iCloud Drive"},
      {mac + "/DROPBOX/Novel", mac, "darwin", "Dropbox"},
      {mac + "/Google Drive/My Drive/Novel", mac, "macos", "Google Drive"},
      {mac + "/GoogleDrive/Novel", mac, "macos", "Google Drive"},
      {mac + "/OneDrive - Contoso Ltd/Novel", mac, "macos", "OneDrive"},
      {mac + "/Box Sync/Novel", mac, "macos", "Box"},
      {mac + "/box/Novel", mac, "macos", "Box"},
      {mac + "/Dropbox - Team/Novel", mac, "macos", std::nullopt},
      {mac + "/Boxes/Novel", mac, "macos", std::nullopt},
      {mac + "/Library/Mobile Documents2/Novel", mac, "macos", std::nullopt},
      {mac + "/Documents/Dropbox/Novel", mac, "macos", std::nullopt},
      {mac + "/iCloudDrive/Novel", mac, "macos", std::nullopt},
      // Windows: its own folder for iCloud, mixed separators, trailing separators, case.
      {"c:/users/ana/iCloudDrive/Novel", win, "windows", "iCloud Drive"},
      {win + "\\Box\\Novel\\", win, "windows", "Box"},
      {win + "\\Box Sync\\Novel", win, "windows", std::nullopt},
      {win + "\\Google Drive\\Novel", win, "Windows", std::nullopt}, // platform names are exact
      {win + "\\OneDrive", win + "\\", "windows", "OneDrive"},
      // Linux: exact case and no tenant suffix.
      {lin + "/OneDrive/Novel", lin, "linux", "OneDrive"},
      {lin + "/OneDrive - Contoso/Novel", lin, "linux", std::nullopt},
      {lin + "/GoogleDrive/Novel", lin, "linux", "Google Drive"},
      {lin + "/Box/Novel", lin, "linux", std::nullopt},
      {"/HOME/ana/Dropbox/Novel", lin, "linux", std::nullopt},
      // Outside home, home itself, a sibling whose name starts like home, nothing to go on.
      {"/srv/Dropbox/Novel", lin, "linux", std::nullopt},
      {"/Volumes/Dropbox/Novel", mac, "macos", std::nullopt},
      {lin, lin, "linux", std::nullopt},
      {lin + "/", lin, "linux", std::nullopt},
      {"/home/anaDropbox/Novel", lin, "linux", std::nullopt},
      {"/home/ana2/Dropbox/Novel", lin, "linux", std::nullopt},
      {"", lin, "linux", std::nullopt},
      {lin + "/Dropbox/Novel", "", "linux", std::nullopt},
      {lin + "/Dropbox/Novel", "/", "linux", std::nullopt},
      {lin + "/Dropbox/Novel", lin, "freebsd", std::nullopt},
      {lin + "/Dropbox/Novel", lin, "", std::nullopt},
  };
  // The check is non-fatal and prints its row, so one run reports every row that fails.
  for (const auto& c : cases) {
    EXPECT_EQ(detectCloudSyncRoot(c.path, c.home, c.platform), c.service)
        << c.platform << " " << c.path << " (home " << c.home << ")";
  }
}

TEST(CloudSyncRoot, CaseIsFoldedBeyondAscii) {
  // C3 89 is a capital E with an acute accent and C3 A9 the small one. Folding ASCII letters alone
  // would leave them different, and home would no longer be a prefix of the path.
  EXPECT_EQ(
      detectCloudSyncRoot("/Users/\xC3\x89lise/Dropbox/Roman", "/Users/\xC3\xA9lise", "macos"),
      "Dropbox");
  // The same pair on linux is compared exactly, so the path lies outside home.
  EXPECT_EQ(detectCloudSyncRoot("/home/\xC3\x89lise/Dropbox/Roman", "/home/\xC3\xA9lise", "linux"),
            std::nullopt);
}

TEST(CloudSyncRoot, CurrentPlatformUsesTheHomeFolder) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. After this, old serves
  // only to tell whether HOME was set.
  const std::string saved = old ? old : "";
  ::setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(detectCloudSyncRoot("/home/tester/Dropbox/Book"), "Dropbox");
  EXPECT_EQ(detectCloudSyncRoot("/home/tester/Documents/Book"), std::nullopt);
  EXPECT_EQ(detectCloudSyncRoot("/home/other/Dropbox/Book"), std::nullopt);
  ::unsetenv("HOME");
  // Without HOME there is no folder to measure from, so the answer matches the table row with an
  // empty home.
  EXPECT_EQ(detectCloudSyncRoot("/home/tester/Dropbox/Book"), std::nullopt);
  // If HOME was unset at the start it stays unset; an empty value would be a different state for
  // later tests.
  if (old)
    ::setenv("HOME", saved.c_str(), 1);
}
