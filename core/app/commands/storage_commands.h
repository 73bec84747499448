#pragma once
// The storage layer as commands: the file layer, transactions, the sweep, recent projects, the
// pickers and the settings store under "fileSystem.*" and "settings.*", and the chapter bundle
// reader as "read_chapter_bundle". Every path argument passes the confinement helper.
//
// Binary content crosses the bridge as base64 text ("bytes"). writeAbsoluteText/Binary and
// copyDirectoryRecursive are deliberately not commands: they write anywhere the author chose
// and are called by core features (export, duplicate) with paths from a dialog.

#include "app/dispatcher.h"
#include "platform/pickers.h"
#include "platform/recent_projects.h"
#include "platform/settings_store.h"
#include "storage/base64.h"

#include <filesystem>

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
  void setDialogHost(DialogHost* dialogs) { pickers_.setDialogHost(dialogs); }
  /// Saves pending settings; call at shutdown.
  Status flush() { return settings_.flush(); }

private:
  SettingsStore settings_;
  RecentProjects recent_;
  Pickers pickers_;
};

/// The handlers keep a reference to `services`: it must live as long as the dispatcher runs them.
void registerStorageCommands(app::Dispatcher& dispatcher, StorageServices& services);

} // namespace folio::storage
