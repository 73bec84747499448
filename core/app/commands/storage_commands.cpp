/*
 * Gives a page a narrow view of the storage state: recent projects, native pickers and a fixed set
 * of preferences. Rows are declared in one schema table, then handlers are attached to them by
 * name. Settings keys pass through preferenceKeyArg before the store is touched. Picker handlers
 * run on the GUI thread and record what was chosen as a grant before answering. An absent value is
 * answered as null throughout.
 */
#include "app/commands/storage_commands.h"

#include "content/utf8.h"
#include "storage/path_grants.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::storage {

using app::Affinity;
using app::CommandContext;
using app::CommandFailure;
using app::Json;
using app::PathClass;

namespace {

Json optionalString(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json optionalList(const std::optional<std::vector<std::string>>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string pathArg(const Json& args) { return app::stringArg(args, "path"); }

// The schema accepts an empty string as text, so emptiness is refused here.
std::string keyArg(const Json& args) {
  std::string key = app::stringArg(args, "key");
  if (key.empty())
    throw CommandFailure("invalid_argument", "\"key\" must not be empty.");
  return key;
}

/// The page reads and writes only the author's preferences; the bookkeeping keys (recent
/// projects, the last folders, the folders the page may browse) are the core's, or a page could
/// widen what it may reach.
std::string preferenceKeyArg(const Json& args) {
  std::string key = keyArg(args);
  if (!isPagePreferenceKey(key)) {
    throw CommandFailure(
        "invalid_argument",
        fmt::format("The setting \"{}\" cannot be changed here.", content::utf8::sanitize(key)));
  }
  return key;
}

} // namespace

// Built on first use and kept for the rest of the run, so the returned reference stays valid. The
// views point at string literals and need no owner. A key added here becomes both readable and
// writable by a page.
const std::vector<std::string_view>& pagePreferenceKeys() {
  static const std::vector<std::string_view> keys{
      "theme",          "editorWidth",      "measurementSystem", "hiddenToolbarButtons",
      "activeRailItem", "structuralLabels",
  };
  return keys;
}

// The match is exact and case-sensitive: "theme" is accepted, "Theme" is not.
bool isPagePreferenceKey(std::string_view key) {
  const auto& keys = pagePreferenceKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Members are built in declaration order, settings_, recent_, pickers_, and each of the last two
// is handed the one before it. Reordering them in the class would pass on an object that is not
// yet constructed.
StorageServices::StorageServices(const std::filesystem::path& dataDirectory,
                                 SettingsOptions options, DialogHost* dialogs)
    : settings_(dataDirectory / settingsFileName(), options), recent_(settings_),
      pickers_(recent_, dialogs) {}

void registerStorageCommands(app::Dispatcher& dispatcher, StorageServices& services) {
  const app::ArgSpec key = app::text("key", "PreferenceKey");
  const app::RowSchema pick{{}, "string | null"};
  // RowTable::add looks a name up here and throws std::logic_error when it is missing, so a
  // misspelt name below stops registration. The table holds the argument and result types; the
  // calls below supply the thread and the handler.
  const app::RowTable d(
      dispatcher,
      {
          {"fileSystem.getRecentProjects", {{}, "unknown[]"}},
          {"fileSystem.removeRecentProject", {{app::path("path", PathClass::Recent)}, "null"}},
          {"fileSystem.getLastProjectDirectory", {{}, "string | null"}},
          {"fileSystem.openProjectDirectory", pick},
          {"fileSystem.openContainerDirectory", pick},
          {"fileSystem.openImageFile", pick},
          {"fileSystem.openArchiveFile", pick},
          {"fileSystem.openRestoreLocation", pick},
          {"fileSystem.openBackupDirectory", pick},
          {"fileSystem.openResearchFile", pick},
          {"fileSystem.openFilesForImport", {{}, "string[] | null"}},
          {"settings.get", {{key}, "unknown"}},
          // Null is a value to store, so it must be sent.
          {"settings.set", {{key, app::anyValue("value")}, "null"}},
      });
  // Recent projects and the folders last used.
  d.add("fileSystem.getRecentProjects", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          Json out = Json::array();
          for (const auto& project : services.recentProjects().getRecentProjects())
            out.push_back(Json(project.toJson()));
          return out;
        });
  d.add("fileSystem.removeRecentProject", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          // The row marks this path as PathClass::Recent, so before this runs the dispatcher has
          // required a full path without ".." and asked the path guard about it.
          services.recentProjects().removeRecentProject(pathArg(args));
          return nullptr;
        });
  d.add("fileSystem.getLastProjectDirectory", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.recentProjects().getLastProjectDirectory());
        });

  // Pickers: native dialogs belong to the GUI thread. What they answer becomes a place the
  // page may name afterwards.
  const auto single = [&d, &services](const char* name,
                                      std::optional<std::string> (Pickers::*pick)()) {
    // The handler outlives this call and keeps `name` as a bare pointer, so callers must pass a
    // string literal or something else that lives as long.
    d.add(std::string("fileSystem.") + name, Affinity::Gui,
          [&services, name, pick](const Json&, CommandContext&) -> Json {
            auto chosen = (services.pickers().*pick)();
            // With no choice nothing is granted and the page gets null. Otherwise the grant is
            // recorded before the path is returned, so the page can name the place as soon as it
            // has the answer.
            if (chosen)
              grantPickerAnswer(services.grants(), name, {*chosen});
            return optionalString(chosen);
          });
  };
  single("openProjectDirectory", &Pickers::openProjectDirectory);
  single("openContainerDirectory", &Pickers::openContainerDirectory);
  single("openImageFile", &Pickers::openImageFile);
  single("openArchiveFile", &Pickers::openArchiveFile);
  single("openRestoreLocation", &Pickers::openRestoreLocation);
  single("openBackupDirectory", &Pickers::openBackupDirectory);
  single("openResearchFile", &Pickers::openResearchFile);
  d.add("fileSystem.openFilesForImport", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          auto chosen = services.pickers().openFilesForImport();
          if (chosen)
            grantPickerAnswer(services.grants(), "openFilesForImport", *chosen);
          // Null means no choice was made, which stays distinct from an empty list.
          return optionalList(chosen);
        });

  // The settings store.
  d.add("settings.get", Affinity::Session, [&services](const Json& args, CommandContext&) -> Json {
    auto value = services.settings().get(preferenceKeyArg(args));
    // A key that was never stored and a key stored as null both read as null here.
    return value ? Json(*value) : Json(nullptr);
  });
  d.add("settings.set", Affinity::Session, [&services](const Json& args, CommandContext&) -> Json {
    // The key is checked first, so a refused key leaves the store unchanged whatever the value is.
    std::string key = preferenceKeyArg(args);
    auto it = args.find("value");
    // Only a missing value is refused. {"key": "theme", "value": null} gets through and stores
    // null.
    if (it == args.end())
      throw CommandFailure("invalid_argument", "\"value\" is missing.");
    services.settings().set(key, OrderedJson(*it));
    return nullptr;
  });
}

} // namespace folio::storage
