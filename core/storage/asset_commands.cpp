/*
 * Serves the page's file commands: adding an image to the open project, listing folders, and
 * running file pickers inside the page. Listing takes its roots from the home folder and the
 * settings, resolves the asked folder through links, and refuses what falls outside those roots.
 * The page pickers reuse Pickers with a dialog object that records the question and answers from a
 * stored choice; one command returns the question, the next checks the answer against it and
 * passes it on. Helpers mostly return Result values, which the handlers turn into CommandFailure
 * through fail.
 */
#include "storage/asset_commands.h"

#include "app/session.h"
#include "content/utf8.h"
#include "design/svg.h"
#include "storage/asset_url.h"
#include "storage/assets.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "storage/pickers.h"
#include "storage/settings_store.h"
#include "storage/storage_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

using app::Affinity;
using app::CommandContext;
using app::CommandFailure;
using app::Json;

namespace {

constexpr const char* kBrowseRootsKey = "browseRoots";

[[noreturn]] void fail(const Error& error) { throw CommandFailure(error.code, error.message); }

/// An absolute path from the page, without "." or ".." parts.
Result<fs::path> fullPath(std::string_view path) {
  auto checked = checkAbsolutePath(path);
  if (!checked) {
    return Error{codes::kInvalidPath,
                 fmt::format("\"{}\" is not a full path.", content::utf8::sanitize(path)),
                 checked.error().detail};
  }
  return checked;
}

// Resolves links so that roots can be compared as plain paths. A path that is empty, refused by
// checkAbsolutePath, missing or not a folder gives nullopt, which browseRoots skips without an
// error.
std::optional<fs::path> canonicalDirectory(const std::string& path) {
  if (path.empty())
    return std::nullopt;
  auto checked = checkAbsolutePath(path);
  if (!checked)
    return std::nullopt;
  std::error_code ec;
  fs::path canonical = fs::canonical(checked.value(), ec);
  if (ec || !fs::is_directory(canonical, ec) || ec)
    return std::nullopt;
  return canonical;
}

// Callers pass candidates with links already resolved; an unresolved path could look inside a root
// and lead out of it.
bool insideAnyRoot(const std::vector<fs::path>& roots, const fs::path& candidate) {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const fs::path& root) { return isWithin(root, candidate); });
}

/// A picker shown in the page instead of natively: it records what the native dialog would
/// have been asked, and answers what the author chose in the page (or cancels).
class PageDialogs : public DialogHost {
public:
  // Without a choice each dialog method answers nullopt, as a cancelled dialog would; that form
  // serves to learn the question. With a choice the same call returns it.
  explicit PageDialogs(std::optional<std::string> choice = std::nullopt)
      : choice_(std::move(choice)) {}

  std::optional<std::string> openFile(const DialogRequest& request) override {
    return record(request, "file");
  }
  std::optional<std::vector<std::string>> openFiles(const DialogRequest& request) override {
    auto one = record(request, "files");
    if (!one)
      return std::nullopt;
    return std::vector<std::string>{*one};
  }
  std::optional<std::string> openDirectory(const DialogRequest& request) override {
    return record(request, "directory");
  }
  std::optional<std::string> saveFile(const DialogRequest& request) override {
    return record(request, "save");
  }

  const std::optional<DialogRequest>& request() const { return request_; }
  const std::string& kind() const { return kind_; }

private:
  std::optional<std::string> record(const DialogRequest& request, const char* kind) {
    request_ = request;
    kind_ = kind;
    return choice_;
  }

  std::optional<std::string> choice_;
  std::optional<DialogRequest> request_;
  std::string kind_;
};

using PickerRun = std::function<std::optional<std::string>(Pickers&)>;

// The names the page may ask for; anything else is refused in pickerArg. The table is static, so
// the references pickerArg returns stay valid after the call.
const std::map<std::string, PickerRun, std::less<>>& pagePickers() {
  static const std::map<std::string, PickerRun, std::less<>> table{
      {"openProjectDirectory", [](Pickers& p) { return p.openProjectDirectory(); }},
      {"openContainerDirectory", [](Pickers& p) { return p.openContainerDirectory(); }},
      {"openArchiveFile", [](Pickers& p) { return p.openArchiveFile(); }},
      {"openRestoreLocation", [](Pickers& p) { return p.openRestoreLocation(); }},
      {"openBackupDirectory", [](Pickers& p) { return p.openBackupDirectory(); }},
      {"openImageFile", [](Pickers& p) { return p.openImageFile(); }},
      {"openResearchFile", [](Pickers& p) { return p.openResearchFile(); }},
  };
  return table;
}

const PickerRun& pickerArg(const Json& args) {
  const std::string name = app::stringArg(args, "picker");
  auto it = pagePickers().find(name);
  if (it == pagePickers().end()) {
    throw CommandFailure("invalid_argument",
                         fmt::format("There is no picker called \"{}\".", name));
  }
  return it->second;
}

StorageServices& servicesOf(app::Session& session) {
  StorageServices* services = session.services();
  if (!services)
    throw CommandFailure("unavailable", "File pickers are not available here.");
  return *services;
}

Json requestJson(const PageDialogs& dialogs) {
  Json filters = Json::array();
  // Valid only after a picker has asked something; the caller tests request() first, as
  // dereferencing an empty optional is undefined.
  const DialogRequest& request = *dialogs.request();
  for (const FileFilter& filter : request.filters) {
    filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  }
  return {{"title", request.title},
          {"kind", dialogs.kind()},
          {"defaultPath", request.defaultPath ? Json(*request.defaultPath) : Json(nullptr)},
          {"filters", filters}};
}

// Cover.PNG gives png and scan.tar.gz gives gz. A name without an extension, or one like .png that
// is only a dot name, gives an empty string.
std::string lowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty())
    ext.erase(0, 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

/// A path chosen in the page must be what the native dialog would have allowed.
void checkChoice(const std::string& chosen, const PageDialogs& dialogs) {
  auto checked = fullPath(chosen);
  if (!checked)
    fail(checked.error());
  const fs::path& path = checked.value();
  std::error_code ec;
  // Follows links, so a link to a file counts as that file. A status that cannot be read is
  // treated like a missing path, as exists is false for it.
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    throw CommandFailure(codes::kNotFound, fmt::format("{} was not found.", displayPath(path)));
  }
  if (dialogs.kind() == "directory") {
    if (!fs::is_directory(status))
      throw CommandFailure(codes::kNotADirectory, "Choose a folder, not a file.");
    return;
  }
  if (!fs::is_regular_file(status))
    throw CommandFailure(codes::kNotAFile, "Choose a file, not a folder.");
  // The extensions of all filters are merged into one list. With png and jpg in it, Cover.PNG
  // passes and notes.txt is refused with "png, jpg" in the message. Filters must hold lower-case
  // extensions without a dot to match, and an empty list lets every regular file through.
  std::vector<std::string> accepted;
  for (const FileFilter& filter : dialogs.request()->filters)
    accepted.insert(accepted.end(), filter.extensions.begin(), filter.extensions.end());
  if (!accepted.empty() &&
      std::find(accepted.begin(), accepted.end(), lowerExtension(path)) == accepted.end()) {
    std::string list;
    for (const std::string& ext : accepted)
      list += (list.empty() ? "" : ", ") + ext;
    throw CommandFailure("unsupported_file",
                         fmt::format("Choose a file of one of these types: {}.", list));
  }
}

Result<std::string> sanitizeSvgMarkup(std::string_view markup) {
  auto clean = design::sanitizeSvg(markup);
  if (!clean.ok())
    return Error{"invalid_image", "This SVG image cannot be read.", clean.error.message};
  return std::move(*clean.value);
}

Json addImageCommand(app::Session& session, const Json& args) {
  const std::string project = session.projectPath();
  if (project.empty())
    throw CommandFailure("no_project", "Open a project before adding images.");

  std::string fileName;
  std::string bytes;
  // Either sourcePath names a file to read here, or the page sends fileName with the content as
  // base64. sourcePath wins when both are given.
  if (auto source = app::optionalStringArg(args, "sourcePath")) {
    auto checked = fullPath(*source);
    if (!checked)
      fail(checked.error());
    auto read = readFileBytes(checked.value(), displayPath(checked.value()));
    if (!read)
      fail(read.error());
    bytes = std::move(read).value();
    fileName = checked.value().filename().string();
  } else {
    fileName = app::stringArg(args, "fileName");
    auto decoded = decodeBase64(app::stringArg(args, "bytes"));
    if (!decoded)
      throw CommandFailure("invalid_argument", "The argument \"bytes\" must be base64 text.");
    bytes = std::move(*decoded);
  }

  AddImageOptions options;
  options.sanitizeSvg = sanitizeSvgMarkup;
  auto added = addImage(project, fileName, bytes, options);
  if (!added)
    fail(added.error());
  // The image has already been added at this point, so a failing URL lookup yields a null url
  // instead of failing the command.
  auto url = getAssetUrl(project, added.value().path);
  return {{"path", added.value().path},
          {"url", url ? Json(url.value()) : Json(nullptr)},
          {"reused", added.value().reused}};
}

} // namespace

std::string userHomeDirectory() {
  // An empty HOME counts as unset. When the user database has no answer either, the empty result
  // is dropped later by canonicalDirectory, leaving only the roots from the settings.
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return {};
}

std::vector<std::string> browseRoots(const std::string& homeDirectory, SettingsStore* settings) {
  // The home folder goes first because browseFolder opens the first root when no path is given.
  std::vector<std::string> candidates{homeDirectory};
  if (settings) {
    if (auto extra = settings->get(kBrowseRootsKey); extra && extra->is_array()) {
      for (const auto& item : *extra) {
        if (item.is_string())
          candidates.push_back(item.get<std::string>());
      }
    }
  }
  std::vector<std::string> roots;
  for (const std::string& candidate : candidates) {
    auto canonical = canonicalDirectory(candidate);
    if (!canonical)
      continue;
    // Duplicates are compared after links are resolved, so /data/books and a link /data/b leading
    // to it become one root. The first occurrence keeps its place.
    std::string text = canonical->string();
    if (std::find(roots.begin(), roots.end(), text) == roots.end())
      roots.push_back(text);
  }
  return roots;
}

// Lists one folder for the page. The root texts must already be resolved, as browseRoots returns
// them, since the folder is resolved before it is compared with them. No path, or an empty one,
// opens the first root.
Result<FolderListing> browseFolder(const std::vector<std::string>& rootTexts,
                                   const std::optional<std::string>& path) {
  std::vector<fs::path> roots;
  for (const std::string& root : rootTexts)
    roots.emplace_back(root);
  if (roots.empty()) {
    return Error{codes::kNotFound, "There is no folder that can be browsed.", "no roots"};
  }

  fs::path folder = roots.front();
  if (path && !path->empty()) {
    auto checked = fullPath(*path);
    if (!checked)
      return checked.error();
    std::error_code ec;
    folder = fs::canonical(checked.value(), ec);
    if (ec) {
      if (ec == std::errc::no_such_file_or_directory) {
        return Error{codes::kNotFound,
                     fmt::format("The folder {} was not found.", displayPath(checked.value())),
                     ec.message()};
      }
      return systemError(ec.value(), "open the folder", displayPath(checked.value()));
    }
    // Resolved first, so a link inside a root cannot lead the listing elsewhere.
    if (!insideAnyRoot(roots, folder)) {
      return Error{codes::kPermissionDenied,
                   fmt::format("The folder {} is outside the places that can be browsed.",
                               displayPath(checked.value())),
                   "outside the browse roots"};
    }
    if (!fs::is_directory(folder, ec)) {
      return Error{codes::kNotADirectory,
                   fmt::format("{} is not a folder.", displayPath(checked.value())),
                   "not a directory"};
    }
  }

  FolderListing listing;
  listing.path = folder.string();
  // The parent is offered only if it may be browsed too. With roots /data and /data/books,
  // /data/books/old leads up to /data/books, that to /data, and /data has no parent. The root / is
  // its own parent_path, which the second branch excludes.
  if (std::none_of(roots.begin(), roots.end(), [&](const fs::path& r) { return r == folder; })) {
    const fs::path parent = folder.parent_path();
    if (insideAnyRoot(roots, parent))
      listing.parent = parent.string();
  } else if (folder.has_parent_path() && folder.parent_path() != folder &&
             insideAnyRoot(roots, folder.parent_path())) {
    // A root nested inside another root still leads up into it.
    listing.parent = folder.parent_path().string();
  }

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec)
    return systemError(ec.value(), "open the folder", displayPath(folder));
  std::vector<std::string> directories;
  std::vector<std::string> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      return systemError(ec.value(), "list the folder", displayPath(folder));
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.')
      continue;
    std::error_code entryError;
    const fs::file_status own = it->symlink_status(entryError);
    if (entryError)
      continue;
    // A link is listed under its own name, but only when its target lies inside a root; a broken
    // link fails to resolve and is left out.
    if (fs::is_symlink(own)) {
      fs::path target = fs::canonical(it->path(), entryError);
      if (entryError || !insideAnyRoot(roots, target))
        continue;
    }
    // Follows the link this time, so a link to a folder is sorted with the folders. Sockets,
    // devices and the like match neither test below and are dropped.
    const fs::file_status status = it->status(entryError);
    if (entryError)
      continue;
    if (fs::is_directory(status))
      directories.push_back(name);
    else if (fs::is_regular_file(status))
      files.push_back(name);
  }
  sortForPeople(directories);
  sortForPeople(files);
  for (auto& name : directories)
    listing.entries.push_back({std::move(name), true});
  for (auto& name : files)
    listing.entries.push_back({std::move(name), false});
  return listing;
}

// The handlers keep a reference to session, which must therefore outlive the dispatcher's use of
// them.
void registerAssetCommands(app::Dispatcher& d, app::Session& session) {
  d.add("assets.addImage", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          return addImageCommand(session, args);
        });

  d.add("fileSystem.browse", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          // Roots are worked out anew on each call, so a changed setting can take effect at the
          // next listing. Without services only the home folder is left.
          StorageServices* services = session.services();
          const auto roots =
              browseRoots(userHomeDirectory(), services ? &services->settings() : nullptr);
          auto listing = browseFolder(roots, app::optionalStringArg(args, "path"));
          if (!listing)
            fail(listing.error());
          Json entries = Json::array();
          for (const BrowseEntry& entry : listing.value().entries) {
            entries.push_back({{"name", entry.name}, {"kind", entry.directory ? "dir" : "file"}});
          }
          const auto& parent = listing.value().parent;
          return {{"path", listing.value().path},
                  {"parent", parent ? Json(*parent) : Json(nullptr)},
                  {"entries", entries},
                  {"roots", roots}};
        });

  // The same Pickers the native dialogs go through, so the page's pickers start in the same
  // folders and remember the same things.
  d.add("fileSystem.pickerRequest", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const PickerRun& run = pickerArg(args);
          PageDialogs dialogs;
          Pickers pickers(servicesOf(session).recentProjects(), &dialogs);
          // The dialog answers as if cancelled, so the returned value means nothing here; only the
          // recorded request matters.
          run(pickers);
          if (!dialogs.request())
            throw CommandFailure("unavailable", "This picker asks nothing.");
          return requestJson(dialogs);
        });
  d.add("fileSystem.pickerChosen", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const PickerRun& run = pickerArg(args);
          const std::string chosen = app::stringArg(args, "path");
          // No state is kept from pickerRequest: the picker is run again to get its current
          // question, and the chosen path is checked against that.
          PageDialogs probe;
          {
            Pickers pickers(servicesOf(session).recentProjects(), &probe);
            run(pickers);
          }
          if (!probe.request())
            throw CommandFailure("unavailable", "This picker asks nothing.");
          checkChoice(chosen, probe);
          // Second run, now with the checked choice, so the picker handles it as it would a native
          // answer. It must come after checkChoice, which throws on a path of the wrong kind or
          // type.
          PageDialogs dialogs(chosen);
          Pickers pickers(servicesOf(session).recentProjects(), &dialogs);
          auto result = run(pickers);
          return result ? Json(*result) : Json(nullptr);
        });
}

} // namespace folio::storage
