/*
 * Moves ornament pictures between a source file, a project and the application data folder, and
 * keeps the in-memory global list in step with the settings store. Functions such as
 * makeImageOrnament and globalImagePath decide on records and paths; the code here does the reads
 * and writes and turns failures into logged errors. load() has to run before the list is used or
 * changed, since store() writes the whole in-memory list over the stored one. mutex_ guards list_,
 * while the file copying in saveOrnamentToGlobal and importOrnamentFromGlobal runs without it.
 */
#include "design/global_ornaments.h"

#include "design/svg.h"
#include "platform/settings_store.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/paths.h"

#include <iostream>

namespace folio::design {
namespace {

// `detail` goes to the log and `message` to the caller, so the wording of a storage error stays in
// the log unless the same text is passed for both. T appears only in the return type, so it has to
// be spelled out at each call.
template <typename T>
Result<T> fail(const char* logPrefix, std::string message, const std::string& detail) {
  std::cerr << "[globalOrnaments] " << logPrefix << " " << detail << "\n";
  return Error{"ornament_failed", std::move(message), {}};
}

} // namespace

Result<OrnamentDefinition> importOrnamentImage(std::string_view projectDir,
                                               std::string_view filePath,
                                               std::optional<std::string_view> name) {
  const char* log = "Ornament import failed:";
  const std::string message = "The image could not be imported as an ornament.";
  auto source = storage::checkAbsolutePath(filePath);
  if (!source.ok())
    return fail<OrnamentDefinition>(log, message, source.error().message);
  std::error_code ec;
  // The size is checked before the bytes are read, so that an oversized picture is not loaded into
  // memory first. The limit is inclusive: 20971520 bytes pass, 20971521 are refused. If the size
  // cannot be found, `ec` is set and the outcome is left to the read below.
  auto size = std::filesystem::file_size(source.value(), ec);
  if (!ec && size > kMaxOrnamentImageBytes)
    return fail<OrnamentDefinition>(log, "The image is too large for an ornament.",
                                    "file too large");
  auto made = makeImageOrnament(newImageOrnamentId(), filePath, name);
  if (!made.ok())
    return fail<OrnamentDefinition>(log, made.error().message, made.error().message);
  auto bytes = storage::readFileBytes(source.value(), storage::displayPath(source.value()));
  if (!bytes.ok())
    return fail<OrnamentDefinition>(log, message, bytes.error().message);
  std::string content = std::move(bytes).value();
  // The cleaned markup replaces the bytes that were read. A sanitiser failure returns here, before
  // the project's folder or file has been touched.
  if (imageExtension(filePath) == "svg") {
    auto clean = sanitizeSvg(content);
    if (!clean.ok())
      return fail<OrnamentDefinition>(log, clean.error().message, clean.error().message);
    content = std::move(clean.value());
  }
  if (auto dir = storage::ensureDirectory(projectDir, kProjectOrnamentFolder); !dir.ok())
    return fail<OrnamentDefinition>(log, message, dir.error().message);
  if (auto written = storage::writeBinaryFile(projectDir, *made.value().value, content);
      !written.ok())
    return fail<OrnamentDefinition>(log, message, written.error().message);
  return made;
}

// False means there was nothing to delete: the ornament is no image, has no path, or its file was
// already gone. An error is kept for a path that fails the check or a file that exists but cannot
// be removed.
Result<bool> deleteOrnamentImage(std::string_view projectDir, const OrnamentDefinition& ornament) {
  if (!isImageOrnament(ornament) || !ornament.value)
    return Result<bool>(false);
  auto path = checkProjectImagePath(*ornament.value);
  if (!path.ok())
    return fail<bool>("Failed to delete ornament image file:", path.error().message,
                      path.error().message);
  auto deleted = storage::deleteFile(projectDir, path.value());
  if (!deleted.ok() && !deleted.error().is(storage::codes::kNotFound))
    return fail<bool>("Failed to delete ornament image file:",
                      "The ornament's image could not be deleted.", deleted.error().message);
  return Result<bool>(deleted.ok());
}

GlobalOrnaments::GlobalOrnaments(storage::SettingsStore& settings, std::filesystem::path appDataDir)
    : settings_(settings), appDataDir_(std::move(appDataDir)) {}

Result<bool> GlobalOrnaments::load() {
  std::lock_guard lock(mutex_);
  list_.clear();
  // A missing key counts as success with an empty library; only a stored value of the wrong shape
  // is an error.
  auto stored = settings_.get(kGlobalOrnamentsKey);
  if (!stored)
    return Result<bool>(true);
  if (!stored->is_array())
    return fail<bool>("Failed to load global ornaments:",
                      "The global ornament library cannot be read.", "not a list");
  // The settings store and the ornament code use different JSON types, so the value crosses over
  // as text: dumped from one, parsed into the other. store() makes the same trip the other way.
  OrnamentList read = readOrnamentList(Json::parse(stored->dump()));
  list_ = std::move(read.ornaments);
  for (const std::string& s : read.skipped)
    std::cerr << "[globalOrnaments] Failed to load global ornaments: " << s << "\n";
  return Result<bool>(true);
}

std::vector<OrnamentDefinition> GlobalOrnaments::getGlobalOrnaments() const {
  std::lock_guard lock(mutex_);
  return list_;
}

// The caller must hold mutex_. This method does not lock it, because both callers already do and a
// std::mutex cannot be locked twice by one thread.
void GlobalOrnaments::store(const std::vector<OrnamentDefinition>& list) {
  settings_.set(kGlobalOrnamentsKey, storage::OrderedJson::parse(ornamentListToJson(list).dump()));
}

Result<OrnamentDefinition> GlobalOrnaments::saveOrnamentToGlobal(const OrnamentDefinition& ornament,
                                                                 std::string_view projectDir) {
  const char* log = "Failed to save ornament to global library:";
  const std::string message = "The ornament could not be saved to the global library.";
  // The `design::` is required: inside this class the bare name finds the member function, not the
  // free function that makes the plan.
  auto plan = design::saveOrnamentToGlobal(ornament, appDataDir_);
  if (!plan.ok())
    return fail<OrnamentDefinition>(log, plan.error().message, plan.error().message);
  if (plan.value().copy) {
    const FileCopy& copy = *plan.value().copy;
    auto bytes = storage::readBinaryFile(projectDir, copy.projectPath);
    if (!bytes.ok())
      return fail<OrnamentDefinition>(log, message, bytes.error().message);
    auto folder = appDataDir_ / std::string(kGlobalOrnamentFolder);
    if (auto made = storage::createDirectories(folder, storage::displayPath(folder)); !made.ok())
      return fail<OrnamentDefinition>(log, message, made.error().message);
    if (auto written = storage::writeAbsoluteBinary(copy.globalPath.string(), bytes.value());
        !written.ok())
      return fail<OrnamentDefinition>(log, message, written.error().message);
  }
  // Reached only once any image copy has been written, so a failed read or write returns with the
  // list and the settings untouched.
  std::lock_guard lock(mutex_);
  list_ = withOrnament(list_, plan.value().ornament);
  store(list_);
  return Result<OrnamentDefinition>(plan.value().ornament);
}

// Works from the `global` record it is given and never looks at list_, which is why it takes no
// lock.
Result<OrnamentDefinition>
GlobalOrnaments::importOrnamentFromGlobal(const OrnamentDefinition& global,
                                          std::string_view projectDir) const {
  const char* log = "Failed to import ornament from global library:";
  const std::string message = "The ornament could not be imported from the global library.";
  auto plan = design::importOrnamentFromGlobal(global, appDataDir_);
  if (!plan.ok())
    return fail<OrnamentDefinition>(log, plan.error().message, plan.error().message);
  if (plan.value().copy) {
    const FileCopy& copy = *plan.value().copy;
    auto bytes = storage::readFileBytes(copy.globalPath, storage::displayPath(copy.globalPath));
    if (!bytes.ok())
      return fail<OrnamentDefinition>(log, message, bytes.error().message);
    if (auto written = storage::writeBinaryFile(projectDir, copy.projectPath, bytes.value());
        !written.ok())
      return fail<OrnamentDefinition>(log, message, written.error().message);
  }
  return Result<OrnamentDefinition>(plan.value().ornament);
}

Result<bool> GlobalOrnaments::removeGlobalOrnament(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(list_.begin(), list_.end(),
                         [&](const OrnamentDefinition& o) { return o.id == id; });
  if (it == list_.end())
    return Result<bool>(false);
  // The image path is worked out while `it` is still valid; the assignment to list_ further down
  // replaces the elements it points into. remove() answers false without setting `ec` when the
  // file is already gone, so that case is not logged.
  if (isImageOrnament(*it)) {
    auto path = globalImagePath(*it, appDataDir_);
    std::error_code ec;
    if (!path.ok())
      std::cerr << "[globalOrnaments] Failed to delete global ornament image: "
                << path.error().message << "\n";
    else if (!std::filesystem::remove(path.value(), ec) && ec)
      std::cerr << "[globalOrnaments] Failed to delete global ornament image: " << ec.message()
                << "\n";
  }
  list_ = withoutOrnament(list_, id);
  store(list_);
  return Result<bool>(true);
}

} // namespace folio::design
