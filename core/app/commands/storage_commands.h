#pragma once
// The storage state a page reaches as commands: recent projects, the pickers and the author's
// preferences in the settings store, under "fileSystem.*" and "settings.*".
//
// The file layer itself (reads, writes, deletes, transactions, the sweep) has no commands: a
// page that could name a folder could read or delete anything the user can. Core features call
// it on the open project and on paths a picker answered.

#include "app/dispatcher.h"
#include "platform/pickers.h"
#include "platform/recent_projects.h"
#include "platform/settings_store.h"
#include "storage/base64.h"
#include "storage/path_grants.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace folio::storage {

/// The storage state that lives for the whole process: the settings store with the bookkeeping
/// kept in it, and the pickers.
class StorageServices {
public:
  /// `dataDirectory` holds the settings file (applicationDataDirectory() in the application).
  explicit StorageServices(const std::filesystem::path& dataDirectory, SettingsOptions options = {},
                           DialogHost* dialogs = nullptr);

  SettingsStore& settings() { return settings_; }
  RecentProjects& recentProjects() { return recent_; }
  Pickers& pickers() { return pickers_; }
  /// The places outside any project that pickers answered in this run.
  PathGrants& grants() { return grants_; }
  void setDialogHost(DialogHost* dialogs) { pickers_.setDialogHost(dialogs); }
  /// Saves pending settings; call at shutdown.
  Status flush() { return settings_.flush(); }

private:
  SettingsStore settings_;
  RecentProjects recent_;
  Pickers pickers_;
  PathGrants grants_;
};

/// The handlers keep a reference to `services`: it must live as long as the dispatcher runs them.
void registerStorageCommands(app::Dispatcher& dispatcher, StorageServices& services);

/// The settings keys a page may read and write through "settings.get" and "settings.set": the
/// author's preferences. Everything else in the store is kept by the core.
const std::vector<std::string_view>& pagePreferenceKeys();
bool isPagePreferenceKey(std::string_view key);

} // namespace folio::storage
