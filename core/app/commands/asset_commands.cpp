/*
 * Serves the page's commands for adding images, listing folders and choosing files, whether in a
 * native dialog or in the page itself. For a picker in the page, one command runs the picker
 * against a recording dialog and returns what it asked; a second runs it again to learn the same
 * rules, checks the reported choice, and then replays the picker with that choice as the dialog's
 * answer. Answers are recorded as grants, which the image command consults before it reads a
 * source file. Folder listings and choices are both confined to the same browse roots, compared by
 * resolved path.
 */
#include "app/commands/asset_commands.h"

#include "app/commands/storage_commands.h"
#include "app/session.h"
#include "content/utf8.h"
#include "design/svg.h"
#include "platform/pickers.h"
#include "platform/settings_store.h"
#include "storage/asset_url.h"
#include "storage/assets.h"
#include "storage/file_io.h"
#include "storage/path_grants.h"
#include "storage/paths.h"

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
using app::ArgSpec;
using app::CommandContext;
using app::CommandFailure;
using app::Json;
using app::PathClass;

namespace {

// Setting that may hold an array of extra folders to browse beside the home directory. Items that
// are not strings are skipped.
constexpr const char* kBrowseRootsKey = "browseRoots";

/// An absolute path from the page, without "." or ".." parts.
Result<fs::path> fullPath(std::string_view path) {
  auto checked = checkAbsolutePath(path);
  if (!checked) {
    return Error{codes::kInvalidPath,
                 fmt::format("\"{}\" is not a full path.", printablePath(path)),
                 checked.error().detail};
  }
  return checked;
}

// Resolves links so that later containment tests compare real locations. An empty, relative,
// missing or unreadable path, or one that is not a directory, gives nullopt, which lets the caller
// drop it quietly.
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

// Candidates should already be resolved by the caller, as a link's own path says nothing of where
// it leads. With no roots the answer is false.
bool insideAnyRoot(const std::vector<fs::path>& roots, const fs::path& candidate) {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const fs::path& root) { return isWithin(root, candidate); });
}

/// A picker shown in the page instead of natively: it records what the native dialog would
/// have been asked, and answers what the author chose in the page (or cancels).
class PageDialogs : public DialogHost {
public:
  // Without a choice each dialog method answers as if the author had cancelled, which is how a
  // picker is probed for its request.
  explicit PageDialogs(std::optional<std::vector<std::string>> choice = std::nullopt)
      : choice_(std::move(choice)) {}

  std::optional<std::string> openFile(const DialogRequest& request) override {
    return one(request, "file");
  }
  // Unlike the single-path methods, this hands back the whole list.
  std::optional<std::vector<std::string>> openFiles(const DialogRequest& request) override {
    request_ = request;
    kind_ = "files";
    return choice_;
  }
  std::optional<std::string> openDirectory(const DialogRequest& request) override {
    return one(request, "directory");
  }
  std::optional<std::string> saveFile(const DialogRequest& request) override {
    return one(request, "save");
  }

  const std::optional<DialogRequest>& request() const { return request_; }
  const std::string& kind() const { return kind_; }

private:
  // Records the request before looking at the choice, so the question is known even when the
  // answer is a cancel. An empty list counts as a cancel, and of several paths only the first is
  // used. A second dialog in the same run would replace the first record.
  std::optional<std::string> one(const DialogRequest& request, const char* kind) {
    request_ = request;
    kind_ = kind;
    if (!choice_ || choice_->empty())
      return std::nullopt;
    return choice_->front();
  }

  std::optional<std::vector<std::string>> choice_;
  // Stays empty until a dialog method is called. The commands test this to detect a picker that
  // opened no dialog, and requestJson and acceptedExtensions rely on it being set.
  std::optional<DialogRequest> request_;
  // One of "file", "files", "directory" or "save". The checks and the JSON answer branch on these
  // exact words, so a new kind needs handling in choiceArg, checkChoice and requestJson.
  std::string kind_;
};

Json optionalPath(const std::optional<std::string>& path) {
  return path ? Json(*path) : Json(nullptr);
}

Json optionalPaths(const std::optional<std::vector<std::string>>& paths) {
  return paths ? Json(*paths) : Json(nullptr);
}

ExportFormat exportFormatArg(const Json& args) {
  const std::string name = app::stringArg(args, "format");
  auto format = exportFormatNamed(name);
  if (!format) {
    throw CommandFailure("invalid_argument",
                         fmt::format("There is no export format called \"{}\".", name));
  }
  return *format;
}

// Shared by the picker table and the native export command. The format is resolved first, so an
// unknown name fails before a dialog is opened.
Json chooseExportPath(Pickers& pickers, const Json& args) {
  const ExportFormat format = exportFormatArg(args);
  return optionalPath(
      pickers.chooseExportPath(format, app::optionalStringArg(args, "fileName").value_or("")));
}

/// One picker run: the path, the list of paths, or null when nothing was chosen.
using PickerRun = std::function<Json(Pickers&, const Json& args)>;

// Maps the names the page may send to picker runs. The helper wraps a Pickers method that takes no
// arguments and returns at most one path; the other two entries need a list or the command's
// arguments, so they have their own functions. The table is built once and not changed afterwards.
const std::map<std::string, PickerRun, std::less<>>& pagePickers() {
  const auto single = [](std::optional<std::string> (Pickers::*pick)()) -> PickerRun {
    return [pick](Pickers& p, const Json&) { return optionalPath((p.*pick)()); };
  };
  static const std::map<std::string, PickerRun, std::less<>> table{
      {"openProjectDirectory", single(&Pickers::openProjectDirectory)},
      {"openContainerDirectory", single(&Pickers::openContainerDirectory)},
      {"openArchiveFile", single(&Pickers::openArchiveFile)},
      {"openRestoreLocation", single(&Pickers::openRestoreLocation)},
      {"openBackupDirectory", single(&Pickers::openBackupDirectory)},
      {"openImageFile", single(&Pickers::openImageFile)},
      {"openResearchFile", single(&Pickers::openResearchFile)},
      {"openImportFolder", single(&Pickers::openImportFolder)},
      {"openFilesForImport",
       [](Pickers& p, const Json&) { return optionalPaths(p.openFilesForImport()); }},
      {"saveExportFile", chooseExportPath},
  };
  return table;
}

// The returned reference stays valid because it points into the static table.
const PickerRun& pickerArg(const Json& args) {
  const std::string name = app::stringArg(args, "picker");
  auto it = pagePickers().find(name);
  if (it == pagePickers().end()) {
    throw CommandFailure("invalid_argument",
                         fmt::format("There is no picker called \"{}\".", name));
  }
  return it->second;
}

// A session may have no storage services; pickers then fail with a message instead of following a
// null pointer.
StorageServices& servicesOf(app::Session& session) {
  StorageServices* services = session.services();
  if (!services)
    throw CommandFailure("unavailable", "File pickers are not available here.");
  return *services;
}

/// A picker's answer (a path, a list of paths or null) becomes a place the page may name.
void grantAnswer(StorageServices& services, std::string_view picker, const Json& answer) {
  // A cancelled picker answers null, which leaves this list empty, so no path is granted.
  std::vector<std::string> paths;
  if (answer.is_string())
    paths.push_back(answer.get<std::string>());
  // When the answer is not an array the loop runs over an empty one. The conditional makes a
  // temporary, which the range-for keeps alive until the loop ends.
  for (const Json& path : answer.is_array() ? answer : Json::array()) {
    if (path.is_string())
      paths.push_back(path.get<std::string>());
  }
  grantPickerAnswer(services.grants(), picker, paths);
}

// The caller must first make sure that a request was recorded, since it is dereferenced without a
// test.
Json requestJson(const PageDialogs& dialogs) {
  Json filters = Json::array();
  const DialogRequest& request = *dialogs.request();
  for (const FileFilter& filter : request.filters) {
    filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  }
  Json answer = {{"title", request.title},
                 {"kind", dialogs.kind()},
                 {"defaultPath", optionalPath(request.defaultPath)},
                 {"filters", filters}};
  // A save dialog is given the suggested file itself; the page shows its folder and its name
  // apart.
  if (dialogs.kind() == "save" && request.defaultPath) {
    // A suggestion of "/home/ann/Book.pdf" gives the folder "/home/ann" and the name "Book.pdf". A
    // bare "Book.pdf" has no parent, so the folder is null and only the name is sent.
    const fs::path suggested(*request.defaultPath);
    answer["defaultPath"] = suggested.has_parent_path()
                                ? Json(normalizePath(suggested.parent_path().string()))
                                : Json(nullptr);
    answer["defaultName"] = suggested.filename().string();
  }
  return answer;
}

// Returns the last extension without its dot: "Photo.PNG" gives "png" and "a.tar.gz" gives "gz". A
// name such as ".png" has no extension and gives an empty string. Only ASCII letters are lowered,
// so the result does not depend on the locale.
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

// Joins the extensions of all filters, so a file matching any one of them is accepted, not just
// one matching the first.
std::vector<std::string> acceptedExtensions(const PageDialogs& dialogs) {
  std::vector<std::string> accepted;
  for (const FileFilter& filter : dialogs.request()->filters)
    accepted.insert(accepted.end(), filter.extensions.begin(), filter.extensions.end());
  return accepted;
}

/// A new file's place: its folder must exist, and the name must not be taken by a folder. The
/// extension is the picker's to add.
void checkSaveChoice(const fs::path& path) {
  std::error_code ec;
  const fs::path folder = path.parent_path();
  // A path ending in a slash has an empty file name and is refused here, along with a folder that
  // is missing or is really a file.
  if (path.filename().empty() || !fs::is_directory(folder, ec)) {
    throw CommandFailure(codes::kNotFound, fmt::format("{} was not found.", displayPath(folder)));
  }
  // An existing regular file passes this test; only a folder of that name is refused.
  if (fs::is_directory(path, ec))
    throw CommandFailure(codes::kNotAFile, "Choose a file name, not a folder.");
}

/// The page's own browser shows only the browse roots and no hidden names, so a choice it
/// reports must lie there too: anything else did not come from the author's clicks, and it would
/// become a place the page may write to or read from.
void checkBrowsable(const fs::path& path, const std::vector<std::string>& roots) {
  std::error_code ec;
  // Resolving first means a link is judged by where it leads. If resolving fails, inside stays
  // false and the choice is refused.
  const fs::path real = fs::canonical(path, ec);
  bool inside = false;
  if (!ec) {
    for (const std::string& root : roots) {
      const fs::path base(root);
      if (!isWithin(base, real))
        continue;
      inside = true;
      // Only the parts below the root are tested for a leading dot, so a root that itself lies
      // under a hidden folder remains usable. With root "/home/ann", the path "/home/ann/.cache/x"
      // is refused. Choosing the root itself gives the relative path ".", which is why that one
      // name is excepted.
      for (const fs::path& part : real.lexically_relative(base)) {
        const std::string name = part.string();
        if (!name.empty() && name.front() == '.' && name != ".")
          inside = false;
      }
      // One root that shows the path is enough. A path hidden below one root may still be visible
      // from another nested deeper, so the loop goes on after a refusal.
      if (inside)
        break;
    }
  }
  if (!inside) {
    throw CommandFailure(codes::kPermissionDenied,
                         "Choose a place inside the folders this window can browse.");
  }
}

/// A path chosen in the page must be what the native dialog would have allowed, in a place the
/// page's browser shows.
void checkChoice(const std::string& chosen, const PageDialogs& dialogs,
                 const std::vector<std::string>& roots) {
  auto checked = fullPath(chosen);
  if (!checked)
    throw CommandFailure(checked.error());
  const fs::path& path = checked.value();
  // The file to be saved need not exist yet and so could not be resolved; its folder is tested
  // against the roots instead. checkSaveChoice goes first because it confirms that the folder
  // exists.
  if (dialogs.kind() == "save") {
    checkSaveChoice(path);
    checkBrowsable(path.parent_path(), roots);
    return;
  }
  std::error_code ec;
  // status follows links, so a link is judged as the file or folder it points to. An error that
  // leaves the type undetermined is reported as not found.
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    throw CommandFailure(codes::kNotFound, fmt::format("{} was not found.", displayPath(path)));
  }
  if (dialogs.kind() == "directory") {
    if (!fs::is_directory(status))
      throw CommandFailure(codes::kNotADirectory, "Choose a folder, not a file.");
    checkBrowsable(path, roots);
    return;
  }
  if (!fs::is_regular_file(status))
    throw CommandFailure(codes::kNotAFile, "Choose a file, not a folder.");
  checkBrowsable(path, roots);
  const std::vector<std::string> accepted = acceptedExtensions(dialogs);
  // A picker without extensions in its filters accepts any regular file. The comparison is exact
  // against a lowered extension, so filter entries must be lower case and have no dot.
  if (!accepted.empty() &&
      std::find(accepted.begin(), accepted.end(), lowerExtension(path)) == accepted.end()) {
    std::string list;
    for (const std::string& ext : accepted)
      list += (list.empty() ? "" : ", ") + ext;
    throw CommandFailure("unsupported_file",
                         fmt::format("Choose a file of one of these types: {}.", list));
  }
}

/// The page's choice: "paths" for a picker of several files, else "path".
std::vector<std::string> choiceArg(const Json& args, const PageDialogs& dialogs) {
  // The kind recorded by the probe decides which argument is read, so a "paths" list sent to a
  // single-file picker is not considered. The returned list has at least one item; an empty array
  // is refused.
  if (dialogs.kind() != "files")
    return {app::stringArg(args, "path")};
  auto it = args.find("paths");
  if (it == args.end() || !it->is_array() || it->empty())
    throw CommandFailure("invalid_argument", "Choose at least one file.");
  std::vector<std::string> paths;
  for (const Json& path : *it) {
    if (!path.is_string())
      throw CommandFailure("invalid_argument", "\"paths\" must list file paths.");
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

// Adapts the design module's sanitizer to the storage Result type that addImage works with. The
// parser's message goes into the error's detail, while the author gets a plain sentence.
Result<std::string> sanitizeSvgMarkup(std::string_view markup) {
  auto clean = design::sanitizeSvg(markup);
  if (!clean.ok())
    return Error{"invalid_image", "This SVG image cannot be read.", clean.error().message};
  return std::move(clean.value());
}

// Gathers a name and bytes from one of two sources, then stores them through a single addImage
// call. A sourcePath takes precedence: when it is given, the fileName and bytes arguments are not
// read.
Json addImageCommand(app::Session& session, const Json& args) {
  const std::string project = session.projectPath();
  if (project.empty())
    throw CommandFailure("no_project", "Open a project before adding images.");

  std::string fileName;
  std::string bytes;
  if (auto source = app::optionalStringArg(args, "sourcePath")) {
    // The page may name only a path that the grants accept. The file is then read through the path
    // this check returns, not through the page's own string.
    auto checked = servicesOf(session).grants().check(*source);
    if (!checked)
      throw CommandFailure(checked.error());
    auto read = readFileBytes(checked.value(), displayPath(checked.value()));
    if (!read)
      throw CommandFailure(read.error());
    bytes = std::move(read).value();
    fileName = checked.value().filename().string();
  } else {
    fileName = app::stringArg(args, "fileName");
    auto decoded = decodeBase64(app::stringArg(args, "bytes"));
    if (!decoded)
      throw CommandFailure("invalid_argument", "\"bytes\" must be base64 text.");
    bytes = std::move(*decoded);
  }

  AddImageOptions options;
  // Passes the sanitizer in as a callback for addImage to use.
  options.sanitizeSvg = sanitizeSvgMarkup;
  auto added = addImage(project, fileName, bytes, options);
  if (!added)
    throw CommandFailure(added.error());
  // The image has already been added by now, so a failure to form its address gives a null url
  // instead of failing the command.
  auto url = getAssetUrl(project, added.value().path);
  return {{"path", added.value().path},
          {"url", url ? Json(url.value()) : Json(nullptr)},
          {"reused", added.value().reused}};
}

} // namespace

// Prefers a non-empty HOME and falls back to the user database. The passwd entry belongs to the C
// library and a later call may overwrite it, so its text is copied into the returned string at
// once. With neither source the result is empty, which browseRoots drops.
std::string userHomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return {};
}

// Home is tried first, so when usable it stays at the front, where browseFolder takes its default;
// otherwise the first usable extra folder takes that place. Candidates that cannot be resolved to
// a directory are left out.
std::vector<std::string> browseRoots(const std::string& homeDirectory, SettingsStore* settings) {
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
    std::string text = canonical->string();
    // Duplicates are compared after resolving, so a folder and a link to it become one root.
    // Nested roots differ and are both kept.
    if (std::find(roots.begin(), roots.end(), text) == roots.end())
      roots.push_back(text);
  }
  return roots;
}

// Lists one folder, or the first root when the path is absent or empty. The root texts must
// already be resolved, as browseRoots returns them, because they are compared with the resolved
// folder.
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
      // A missing folder gets its own error code and message; other failures, such as denied
      // access, go through the system error text.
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
  // Leaves parent unset where the page must not go further up. With roots "/home/ann" and
  // "/home/ann/docs/x", listing the second offers "/home/ann/docs", while listing the first offers
  // nothing. The self-comparison stops "/" from being its own parent.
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
    // Hidden names are left out of the listing, which agrees with checkBrowsable refusing them as
    // choices.
    if (name.empty() || name.front() == '.')
      continue;
    std::error_code entryError;
    // Looks at the entry itself without following it, so links can be recognised. An entry whose
    // status cannot be read is skipped and does not fail the whole listing.
    const fs::file_status own = it->symlink_status(entryError);
    if (entryError)
      continue;
    // A link is shown only if its target resolves to a place inside some root; broken links and
    // those leading elsewhere are dropped.
    if (fs::is_symlink(own)) {
      fs::path target = fs::canonical(it->path(), entryError);
      if (entryError || !insideAnyRoot(roots, target))
        continue;
    }
    // This status follows the link, so a link to a folder is listed as a folder. Sockets, devices
    // and other special files match neither branch and are left out.
    const fs::file_status status = it->status(entryError);
    if (entryError)
      continue;
    if (fs::is_directory(status))
      directories.push_back(name);
    else if (fs::is_regular_file(status))
      files.push_back(name);
  }
  // The two lists are sorted apart and then joined, so folders come before files.
  sortForPeople(directories);
  sortForPeople(files);
  for (auto& name : directories)
    listing.entries.push_back({std::move(name), true});
  for (auto& name : files)
    listing.entries.push_back({std::move(name), false});
  return listing;
}

// The table declares the arguments and result type of each command, and the add calls below attach
// a handler to each by name, so the two sets of names must agree. Handlers hold a reference to the
// session, which must outlive them.
void registerAssetCommands(app::Dispatcher& dispatcher, app::Session& session) {
  const ArgSpec picker = app::text("picker", "PickerName");
  // The save picker's own arguments, handed on to it.
  const ArgSpec format = optional(app::text("format"));
  // The same spec serves assets.addImage as well as the pickers, so a change here affects both.
  const ArgSpec fileName = optional(app::text("fileName"));
  const app::RowTable d(
      dispatcher,
      {
          // The picture comes either as a file a picker chose or as the page's own bytes.
          {"assets.addImage",
           {{optional(app::path("sourcePath", PathClass::Granted)), fileName,
             optional(app::text("bytes"))},
            "{ path: string }"}},
          {"fileSystem.browse",
           {{optional(app::path("path", PathClass::Browsed))}, "FolderListing"}},
          {"fileSystem.pickerRequest", {{picker, format, fileName}, "PickerRequest"}},
          {"fileSystem.pickerChosen",
           {{picker, format, fileName, optional(app::path("path", PathClass::Browsed)),
             optional(app::pathList("paths", PathClass::Browsed))},
            "string | string[] | null"}},
          {"fileSystem.openImportFolder", {{}, "string | null"}},
          {"fileSystem.saveExportFile", {{app::text("format"), fileName}, "string | null"}},
      });
  d.add("assets.addImage", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          return addImageCommand(session, args);
        });

  d.add("fileSystem.browse", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          // Missing services are tolerated here, unlike in the pickers: browsing then covers only
          // the home directory.
          StorageServices* services = session.services();
          const auto roots =
              browseRoots(userHomeDirectory(), services ? &services->settings() : nullptr);
          auto listing = browseFolder(roots, app::optionalStringArg(args, "path"));
          if (!listing)
            throw CommandFailure(listing.error());
          Json entries = Json::array();
          for (const BrowseEntry& entry : listing.value().entries) {
            entries.push_back({{"name", entry.name}, {"kind", entry.directory ? "dir" : "file"}});
          }
          const auto& parent = listing.value().parent;
          // The path sent back is the resolved one, so it can differ from the path asked for when
          // links are involved.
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
          // With no choice to give, the picker sees a cancel; its return value is ignored and only
          // the recorded request matters.
          PageDialogs dialogs;
          Pickers pickers(servicesOf(session).recentProjects(), &dialogs);
          run(pickers, args);
          if (!dialogs.request())
            throw CommandFailure("unavailable", "This picker asks nothing.");
          return requestJson(dialogs);
        });
  d.add("fileSystem.pickerChosen", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const PickerRun& run = pickerArg(args);
          // Runs the picker once as if cancelled, to learn the kind and filters from the picker
          // itself instead of from the page's message. The choice is judged by these rules.
          PageDialogs probe;
          {
            Pickers pickers(servicesOf(session).recentProjects(), &probe);
            run(pickers, args);
          }
          if (!probe.request())
            throw CommandFailure("unavailable", "This picker asks nothing.");
          std::vector<std::string> chosen = choiceArg(args, probe);
          const auto roots = browseRoots(userHomeDirectory(), &servicesOf(session).settings());
          // Every path is checked before the picker runs with any of them, so one bad path refuses
          // the whole choice.
          for (const std::string& path : chosen)
            checkChoice(path, probe, roots);
          // The list is moved only now, after the checks have finished reading it.
          PageDialogs dialogs(std::move(chosen));
          StorageServices& services = servicesOf(session);
          Pickers pickers(services.recentProjects(), &dialogs);
          // The second run lets the picker process the choice as it would a native answer. The
          // grant below uses this result, not the page's path, since the picker may change it, for
          // example by adding an extension.
          Json answer = run(pickers, args);
          grantAnswer(services, app::stringArg(args, "picker"), answer);
          return answer;
        });

  // The native dialogs of the export and import dialogs that the storage commands lack.
  d.add("fileSystem.openImportFolder", Affinity::Gui,
        [&session](const Json&, CommandContext&) -> Json {
          StorageServices& services = servicesOf(session);
          Json answer = optionalPath(services.pickers().openImportFolder());
          grantAnswer(services, "openImportFolder", answer);
          return answer;
        });
  d.add("fileSystem.saveExportFile", Affinity::Gui,
        [&session](const Json& args, CommandContext&) -> Json {
          StorageServices& services = servicesOf(session);
          // Uses the same function as the page's export picker, so both treat the format and the
          // suggested name alike.
          Json answer = chooseExportPath(services.pickers(), args);
          grantAnswer(services, "saveExportFile", answer);
          return answer;
        });
}

} // namespace folio::storage
