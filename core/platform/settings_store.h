#pragma once
// The application-wide settings: one JSON object in the application data folder, read once into
// memory, changed in memory at once and saved in the background. The core is the file's only
// writer. Keys it does not know are kept as they are, in their order.

#include "platform/worker_queue.h"
#include "storage/result.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#ifndef FOLIO_SETTINGS_PREFIX
#define FOLIO_SETTINGS_PREFIX "folioforge"
#endif

namespace folio::storage {

using OrderedJson = nlohmann::ordered_json;

/// "folioforge-settings.json" unless the build sets another prefix, so development builds can
/// keep their own file.
std::string settingsFileName();

struct SettingsOptions {
  /// A save waits this long after the last change, so a burst of changes costs one write...
  std::chrono::milliseconds saveDelay{250};
  /// ...but never longer than this after the first unsaved change.
  std::chrono::milliseconds maxSaveDelay{2000};
};

class SettingsStore {
public:
  explicit SettingsStore(std::filesystem::path file, SettingsOptions options = {});
  /// Saves what is still pending.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  std::optional<OrderedJson> get(std::string_view key);
  void set(std::string_view key, OrderedJson value);
  /// True when the key was there.
  bool remove(std::string_view key);
  /// The whole store.
  OrderedJson snapshot();

  /// Writes pending changes now and answers how that went; for shutdown and tests.
  Status flush();
  /// The failure of the most recent save, cleared by the next successful one.
  std::optional<Error> lastSaveError();
  /// Where an unreadable settings file was moved before the first save replaced it.
  std::optional<std::filesystem::path> setAsideFile();
  /// The file could not be read in this run, or an earlier run set one aside beside it: the
  /// author had settings once, whatever the store holds now.
  bool hadUnreadableFile();

  const std::filesystem::path& file() const { return file_; }

private:
  using Clock = std::chrono::steady_clock;

  void ensureLoaded();
  void changed();
  void saveWhenQuiet();
  Status writePending();

  const std::filesystem::path file_;
  const SettingsOptions options_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool loaded_ = false;
  /// The file existed but could not be used: it must be kept, not overwritten.
  bool keepBadFile_ = false;
  std::optional<std::filesystem::path> setAside_;
  OrderedJson data_ = OrderedJson::object();
  unsigned long long version_ = 0;
  unsigned long long savedVersion_ = 0;
  Clock::time_point lastChange_{};
  std::optional<Clock::time_point> firstUnsaved_;
  bool savePending_ = false;
  bool stopping_ = false;
  std::optional<Error> lastError_;

  std::mutex writeMutex_;
  app::WorkerQueue queue_{"Settings", 1};
};

} // namespace folio::storage
