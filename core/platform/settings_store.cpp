/*
 * Holds the settings as one JSON object in memory and writes it to disk from a background queue.
 * The first access loads the file; each change raises a version number and makes sure one delayed
 * save is queued, and the save writes a snapshot when its version differs from the last saved one.
 * One mutex guards the in-memory state, while a second serialises writers, so file writes do not
 * hold up readers. A file that exists but cannot be used is renamed before anything replaces it.
 */
#include "platform/settings_store.h"

#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace folio::storage {

namespace fs = std::filesystem;

std::string settingsFileName() { return std::string(FOLIO_SETTINGS_PREFIX) + "-settings.json"; }

SettingsStore::SettingsStore(fs::path file, SettingsOptions options)
    : file_(std::move(file)), options_(options) {}

// Setting the flag and waking the worker ends a delayed save's wait at once instead of at its
// deadline. The last writePending() runs after the queue has shut down and picks up whatever is
// still unsaved.
SettingsStore::~SettingsStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  queue_.shutdown();
  if (auto saved = writePending(); !saved) {
    std::cerr << "[Settings] could not save the settings at exit: " << saved.error().message
              << '\n';
  }
}

// Callers hold mutex_. A missing file is a normal first run; any other read failure, bad JSON or a
// non-object root leaves the defaults in place and marks the file to be kept.
void SettingsStore::ensureLoaded() {
  if (loaded_)
    return;
  // Set before reading, so a failed load is not tried again and cannot later replace changes made
  // in memory.
  loaded_ = true;
  const std::string shown = displayPath(file_.filename());
  auto text = readTextFile(file_, shown);
  if (!text) {
    if (!text.error().is(codes::kNotFound)) {
      std::cerr << "[Settings] " << text.error().message << " Starting with default settings.\n";
      keepBadFile_ = true;
    }
    return;
  }
  try {
    OrderedJson parsed = OrderedJson::parse(text.value());
    if (parsed.is_object()) {
      data_ = std::move(parsed);
      return;
    }
    std::cerr << "[Settings] " << shown
              << " does not hold a JSON object. Starting with default settings.\n";
  } catch (const OrderedJson::parse_error& e) {
    std::cerr << "[Settings] " << shown << " is not valid JSON (" << e.what()
              << "). Starting with default settings.\n";
  }
  keepBadFile_ = true;
}

std::optional<OrderedJson> SettingsStore::get(std::string_view key) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = data_.find(key);
  if (it == data_.end())
    return std::nullopt;
  return *it;
}

void SettingsStore::set(std::string_view key, OrderedJson value) {
  {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    data_[std::string(key)] = std::move(value);
    changed();
  }
  wake_.notify_all();
}

bool SettingsStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = data_.find(key);
  if (it == data_.end())
    return false;
  data_.erase(it);
  changed();
  return true;
}

OrderedJson SettingsStore::snapshot() {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  return data_;
}

// Callers hold mutex_. The savePending_ flag lets a burst of changes share one queued save, which
// sees the newer lastChange_ when it next works out its deadline.
void SettingsStore::changed() {
  ++version_;
  lastChange_ = Clock::now();
  if (!firstUnsaved_)
    firstUnsaved_ = lastChange_;
  if (!savePending_ && !stopping_) {
    savePending_ = true;
    queue_.post([this] { saveWhenQuiet(); });
  }
}

void SettingsStore::saveWhenQuiet() {
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopping_ || !firstUnsaved_)
        break;
      // With the default delays, changes at 0 and 100 ms give a deadline of 350 ms. If changes
      // keep coming every 100 ms, the first term keeps moving and the 2000 ms limit forces the
      // write.
      const auto deadline =
          std::min(lastChange_ + options_.saveDelay, *firstUnsaved_ + options_.maxSaveDelay);
      if (Clock::now() >= deadline)
        break;
      wake_.wait_until(lock, deadline);
    }
    // Cleared before the write, so a change arriving while the file is being written queues
    // another save.
    savePending_ = false;
  }
  if (auto saved = writePending(); !saved) {
    std::cerr << "[Settings] " << saved.error().message << '\n';
  }
}

Status SettingsStore::writePending() {
  // Taken before mutex_ and held throughout, so a flush and a background save cannot interleave,
  // and an older snapshot cannot land on top of a newer one.
  std::lock_guard writing(writeMutex_);
  std::string text;
  unsigned long long version;
  bool keepBadFile;
  {
    std::lock_guard lock(mutex_);
    if (!loaded_ || savedVersion_ == version_)
      return {};
    text = serializeJson(data_);
    version = version_;
    keepBadFile = keepBadFile_;
  }
  if (keepBadFile) {
    // The file could not be used; replacing it would throw away whatever the author had there.
    fs::path aside = file_;
    aside += fmt::format(".unreadable-{}", nowMilliseconds());
    // ENOENT is accepted because a file that has since vanished leaves nothing to keep. On any
    // other failure the save stops here and the original stays untouched.
    if (std::rename(file_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
      Error error =
          systemError(errno, "set aside the unreadable settings file", displayPath(file_));
      error.message += " Settings are kept for this session only.";
      std::lock_guard lock(mutex_);
      lastError_ = error;
      return error;
    }
    std::cerr << "[Settings] the unreadable settings file was kept as " << displayPath(aside)
              << '\n';
    std::lock_guard lock(mutex_);
    keepBadFile_ = false;
    setAside_ = aside;
  }
  Status written = atomicWriteFile(file_, text, displayPath(file_.filename()));
  std::lock_guard lock(mutex_);
  if (!written) {
    lastError_ = written.error();
    return written;
  }
  lastError_.reset();
  // Records the version of the snapshot, not the current one. If version 7 was written while a
  // change made it 8, savedVersion_ becomes 7, firstUnsaved_ stays set and the next save still has
  // work.
  savedVersion_ = std::max(savedVersion_, version);
  if (savedVersion_ == version_)
    firstUnsaved_.reset();
  return {};
}

Status SettingsStore::flush() { return writePending(); }

bool SettingsStore::hadUnreadableFile() {
  {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    if (keepBadFile_ || setAside_)
      return true;
  }
  // Looks for files set aside by earlier runs, matched by name prefix. A directory that cannot be
  // listed simply ends the search with false.
  const std::string prefix = file_.filename().string() + ".unreadable-";
  std::error_code ec;
  for (fs::directory_iterator it(file_.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) == 0)
      return true;
  }
  return false;
}

std::optional<Error> SettingsStore::lastSaveError() {
  std::lock_guard lock(mutex_);
  return lastError_;
}

std::optional<fs::path> SettingsStore::setAsideFile() {
  std::lock_guard lock(mutex_);
  return setAside_;
}

} // namespace folio::storage
