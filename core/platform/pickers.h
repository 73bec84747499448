#pragma once
// The file pickers: each shows one native dialog through the DialogHost, remembers the folder
// the author went to, and answers normalised paths, or nothing when the author cancels or the
// dialog fails (failures are logged).

#include "platform/dialog_host.h"
#include "platform/recent_projects.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

/// What the export dialog writes; each has its own save dialog title, filter and extension.
enum class ExportFormat { Pdf, Epub, Docx, Archive };

/// "pdf", "epub", "docx" or "zip" (the extension is the name); anything else answers nothing.
std::optional<ExportFormat> exportFormatNamed(std::string_view name);
/// The extension, without the dot, that every file of this format carries.
const char* exportExtension(ExportFormat format);

class Pickers {
public:
  Pickers(RecentProjects& recent, DialogHost* dialogs = nullptr);

  /// The host installs its dialogs once its window exists.
  void setDialogHost(DialogHost* dialogs) { dialogs_.store(dialogs); }

  /// "Select Project Directory": remembers the chosen folder's parent, records the choice as a
  /// recent project.
  std::optional<std::string> openProjectDirectory();
  /// "Select Project Location": remembers the chosen folder itself.
  std::optional<std::string> openContainerDirectory();
  /// "Select Project Archive": one ZIP archive to restore.
  std::optional<std::string> openArchiveFile();
  /// "Select Restore Location": the folder a restored project is created in.
  std::optional<std::string> openRestoreLocation();
  /// "Select Backup Location": where automatic backups go.
  std::optional<std::string> openBackupDirectory();
  /// "Import Manuscript": several files (md, markdown, txt, docx, epub); remembers the first
  /// file's folder.
  std::optional<std::vector<std::string>> openFilesForImport();
  /// "Import Folder": every md, markdown, docx and epub file below the chosen folder, skipping
  /// names that begin with "." and not entering linked folders, sorted for people.
  std::optional<std::vector<std::string>> openFolderForImport();
  /// "Import Folder" answering the folder itself, for an importer that collects its own files;
  /// remembers the folder's parent.
  std::optional<std::string> openImportFolder();
  /// "Import Ornament Image".
  std::optional<std::string> openImageFile();
  /// "Add Research File".
  std::optional<std::string> openResearchFile();
  /// A save dialog for exports.
  std::optional<std::string> chooseSavePath(const DialogRequest& request);
  /// The export dialog's save dialog: suggests `fileName` in the last project folder (the home
  /// folder when there is none) and answers a path that ends in the format's extension.
  /// A suggestion that is not one plain file name becomes "untitled".
  std::optional<std::string> chooseExportPath(ExportFormat format, const std::string& fileName);

private:
  DialogHost* host(const char* failureLog);
  /// One dialog with the shared failure handling: cancel, no host and failures answer nothing.
  std::optional<std::string>
  single(const char* failureLog,
         const std::function<std::optional<std::string>(DialogHost&)>& show);

  RecentProjects& recent_;
  std::atomic<DialogHost*> dialogs_;
};

/// The importable files below `folder` in the order openFolderForImport answers them.
std::vector<std::string> collectImportableFiles(const std::string& folder);

/// Locale-aware ordering of strings, as people expect to see names listed.
void sortForPeople(std::vector<std::string>& names);

} // namespace folio::storage
