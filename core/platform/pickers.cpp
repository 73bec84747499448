/*
 * Shows the native open and save dialogs and turns their answers into normalised paths. Every
 * dialog except the multi-file import runs through `single`, which folds cancelling, a missing
 * host and exceptions into an empty answer, so the callers only handle a real choice. Starting
 * folders come from `RecentProjects`, with projects and imports remembered apart. Folder imports
 * add a recursive walk and a locale-aware sort, and exports take their titles, filters and
 * extensions from one table.
 */
#include "platform/pickers.h"

#include "base/ascii.h"
#include "storage/paths.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

// A bare relative name has no parent, so "book" answers "book" rather than an empty path.
std::string parentOf(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? path : normalizePath(parent);
}

// Uses error codes instead of exceptions, so a folder that cannot be read ends only its own
// listing and the files already in `out` stay.
void walkImportable(const fs::path& dir, std::vector<std::string>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec)
    return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      return;
    const std::string name = it->path().filename().string();
    // This skips folders as well as files, so nothing below a folder such as ".git" is visited.
    if (name.starts_with("."))
      continue;
    std::error_code entryError;
    // Looks at the entry itself without following a link. A linked folder is therefore no
    // directory here, and the later check, which does follow links, drops it because its target is
    // not a regular file.
    fs::file_status own = it->symlink_status(entryError);
    if (entryError)
      continue;
    if (fs::is_directory(own)) {
      walkImportable(it->path(), out);
      continue;
    }
    // A linked file is read like any other; a linked folder is not entered (it may loop).
    if (!fs::is_regular_file(it->status(entryError)) || entryError)
      continue;
    // Lower-cased first, so "Draft.DOCX" is found too.
    const std::string ext = ascii::lower(it->path().extension().string());
    if (ext == ".md" || ext == ".markdown" || ext == ".docx" || ext == ".epub") {
      out.push_back(normalizePath(it->path().string()));
    }
  }
}

// `name` does double duty: it is the format's name for `exportFormatNamed` and the file extension
// without its dot.
struct ExportDialog {
  ExportFormat format;
  const char* name;
  const char* title;
  const char* filterName;
};

// Each `ExportFormat` needs a row here, since `exportDialog` answers the first row for a format it
// does not find.
constexpr ExportDialog kExportDialogs[] = {
    {ExportFormat::Pdf, "pdf", "Export PDF", "PDF"},
    {ExportFormat::Epub, "epub", "Export EPUB", "EPUB"},
    {ExportFormat::Docx, "docx", "Export Word Document", "Word Document"},
    {ExportFormat::Archive, "zip", "Export Project Archive", "ZIP Archive"},
};

const ExportDialog& exportDialog(ExportFormat format) {
  for (const ExportDialog& dialog : kExportDialogs) {
    if (dialog.format == format)
      return dialog;
  }
  return kExportDialogs[0];
}

// Asks for at least one character before the dot: for "pdf", "a.pdf" passes (5 > 4, and the
// character at index 1 is the dot), while ".pdf" does not (4 > 4 is false). Only the name is
// lower-cased, so `extension` must already be lower case.
bool endsWithExtension(const std::string& name, std::string_view extension) {
  const std::string lower = ascii::lower(name);
  return lower.size() > extension.size() + 1 && lower.ends_with(extension) &&
         lower[lower.size() - extension.size() - 1] == '.';
}

} // namespace

std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  for (const ExportDialog& dialog : kExportDialogs) {
    if (name == dialog.name)
      return dialog.format;
  }
  return std::nullopt;
}

const char* exportExtension(ExportFormat format) { return exportDialog(format).name; }

void sortForPeople(std::vector<std::string>& names) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::getDefault();
  // Without a configured locale ICU falls back to en_US_POSIX, whose collation is byte order.
  if (std::string_view(locale.getVariant()) == "POSIX" ||
      std::string_view(locale.getLanguage()).empty()) {
    locale = icu::Locale::getRoot();
  }
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  // Without a collator the names are still put in a fixed order, by bytes.
  if (U_FAILURE(status) || !collator) {
    std::sort(names.begin(), names.end());
    return;
  }
  // The stable sort keeps names that the collator holds equal in the order they came in.
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    UErrorCode cmp = U_ZERO_ERROR;
    auto order = collator->compareUTF8(a, b, cmp);
    if (U_FAILURE(cmp))
      return a < b;
    return order == UCOL_LESS;
  });
}

std::vector<std::string> collectImportableFiles(const std::string& folder) {
  std::vector<std::string> files;
  walkImportable(fs::path(folder), files);
  // Whole paths are compared, folders included, not just the file names.
  sortForPeople(files);
  return files;
}

Pickers::Pickers(RecentProjects& recent, DialogHost* dialogs)
    : recent_(recent), dialogs_(dialogs) {}

DialogHost* Pickers::host(const char* failureLog) {
  // Loaded once, so the pointer tested is the pointer returned even if `setDialogHost` swaps it on
  // another thread meanwhile.
  DialogHost* dialogs = dialogs_.load();
  if (!dialogs)
    std::cerr << failureLog << " no dialogs are available in this mode\n";
  return dialogs;
}

std::optional<std::string> Pickers::openProjectDirectory() {
  auto path = single("Failed to open directory:", [this](DialogHost& dialogs) {
    return dialogs.openDirectory(
        {"Select Project Directory", recent_.getLastProjectDirectory(), {}});
  });
  if (path) {
    // The parent is remembered so that the next dialog opens among the project's neighbours:
    // choosing /books/Novel stores /books, while the recent list gets /books/Novel.
    recent_.setLastProjectDirectory(parentOf(*path));
    recent_.addRecentProject(*path);
  }
  return path;
}

std::optional<std::string> Pickers::openContainerDirectory() {
  auto path = single("Failed to open container directory:", [this](DialogHost& dialogs) {
    return dialogs.openDirectory(
        {"Select Project Location", recent_.getLastProjectDirectory(), {}});
  });
  if (path)
    recent_.setLastProjectDirectory(*path);
  return path;
}

// `show` runs inside the try block, so exceptions from the dialog or from reading the start folder
// are logged here. An empty path counts as a cancel.
std::optional<std::string>
Pickers::single(const char* failureLog,
                const std::function<std::optional<std::string>(DialogHost&)>& show) {
  try {
    DialogHost* dialogs = host(failureLog);
    if (!dialogs)
      return std::nullopt;
    auto chosen = show(*dialogs);
    if (!chosen || chosen->empty())
      return std::nullopt;
    return normalizePath(*chosen);
  } catch (const std::exception& e) {
    std::cerr << failureLog << ' ' << e.what() << '\n';
    return std::nullopt;
  }
}

// Starts in the last project folder but does not change it; `openRestoreLocation` does the same.
std::optional<std::string> Pickers::openArchiveFile() {
  return single("Failed to open archive:", [this](DialogHost& dialogs) {
    return dialogs.openFile(
        {"Select Project Archive", recent_.getLastProjectDirectory(), {{"ZIP Archive", {"zip"}}}});
  });
}

std::optional<std::string> Pickers::openRestoreLocation() {
  return single("Failed to choose restore location:", [this](DialogHost& dialogs) {
    return dialogs.openDirectory(
        {"Select Restore Location", recent_.getLastProjectDirectory(), {}});
  });
}

std::optional<std::string> Pickers::openBackupDirectory() {
  return single("Failed to choose backup location:", [](DialogHost& dialogs) {
    return dialogs.openDirectory({"Select Backup Location", std::nullopt, {}});
  });
}

// Repeats the steps of `single`, which can only answer one path.
std::optional<std::vector<std::string>> Pickers::openFilesForImport() {
  const char* log = "Failed to open files for import:";
  try {
    DialogHost* dialogs = host(log);
    if (!dialogs)
      return std::nullopt;
    auto chosen =
        dialogs->openFiles({"Import Manuscript",
                            recent_.getLastImportDirectory(),
                            {{"Manuscripts", {"md", "markdown", "txt", "docx", "epub"}}}});
    if (!chosen || chosen->empty())
      return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& p : *chosen)
      paths.push_back(normalizePath(p));
    // Files after the first do not affect the remembered folder. `front()` is valid because an
    // empty choice has already returned.
    recent_.setLastImportDirectory(parentOf(paths.front()));
    return paths;
  } catch (const std::exception& e) {
    std::cerr << log << ' ' << e.what() << '\n';
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> Pickers::openFolderForImport() {
  auto folder = openImportFolder();
  if (!folder)
    return std::nullopt;
  // A folder with nothing to import answers an empty list, which callers can tell from the empty
  // optional of a cancelled dialog.
  return collectImportableFiles(*folder);
}

std::optional<std::string> Pickers::openImportFolder() {
  auto folder = single("Failed to open folder for import:", [this](DialogHost& dialogs) {
    return dialogs.openDirectory({"Import Folder", recent_.getLastImportDirectory(), {}});
  });
  if (folder)
    recent_.setLastImportDirectory(parentOf(*folder));
  return folder;
}

std::optional<std::string> Pickers::openImageFile() {
  return single("Failed to open image file:", [](DialogHost& dialogs) {
    return dialogs.openFile({"Import Ornament Image",
                             std::nullopt,
                             {{"Images", {"svg", "png", "jpg", "jpeg", "webp"}}}});
  });
}

std::optional<std::string> Pickers::openResearchFile() {
  return single("Failed to open research file:", [](DialogHost& dialogs) {
    return dialogs.openFile({"Add Research File",
                             std::nullopt,
                             {{"All Supported",
                               {"pdf", "png", "jpg", "jpeg", "webp", "gif", "svg", "html", "htm",
                                "mhtml", "txt", "md", "rtf"}},
                              {"PDF Documents", {"pdf"}},
                              {"Images", {"png", "jpg", "jpeg", "webp", "gif", "svg"}},
                              {"Web Archives", {"html", "htm", "mhtml"}},
                              {"Text Files", {"txt", "md", "rtf"}}}});
  });
}

std::optional<std::string> Pickers::chooseSavePath(const DialogRequest& request) {
  // Capturing `request` by reference is enough, because `single` calls the function before it
  // returns.
  return single("Failed to choose a save path:",
                [&request](DialogHost& dialogs) { return dialogs.saveFile(request); });
}

// The extension is ensured twice, on the suggestion and on the answer, and is added rather than
// swapped: for a PDF, "Draft" becomes "Draft.pdf", "Draft.PDF" stays, and "book.txt" becomes
// "book.txt.pdf". The chosen folder is not remembered.
std::optional<std::string> Pickers::chooseExportPath(ExportFormat format,
                                                     const std::string& fileName) {
  const ExportDialog& dialog = exportDialog(format);
  const std::string extension = dialog.name;
  // The suggestion comes from the page; it names a file and never leads elsewhere.
  std::string name = isSafeSegment(fileName) && !fileName.starts_with(".") ? fileName : "untitled";
  if (!endsWithExtension(name, extension))
    name += "." + extension;

  std::optional<std::string> folder = recent_.getLastProjectDirectory();
  if (!folder) {
    // An empty `HOME` counts as unset; with no folder at all, the bare file name is suggested.
    if (const char* home = std::getenv("HOME"); home && *home)
      folder = normalizePath(home);
  }
  const std::string suggested = folder ? (fs::path(*folder) / name).string() : name;
  auto chosen = single("Failed to choose a save path:", [&](DialogHost& dialogs) {
    return dialogs.saveFile({dialog.title, suggested, {{dialog.filterName, {extension}}}});
  });
  if (!chosen)
    return std::nullopt;
  // Dialogs that were not told a default suffix answer the name as typed.
  if (!endsWithExtension(fs::path(*chosen).filename().string(), extension)) {
    *chosen += "." + extension;
  }
  return chosen;
}

} // namespace folio::storage
