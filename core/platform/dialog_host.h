#pragma once
// The native dialogs the core asks the host for. The desktop host implements them with Qt;
// tests use ScriptedDialogHost. A dialog that fails throws (std::exception); cancelling answers
// nothing.

#include <optional>
#include <string>
#include <vector>

namespace folio::storage {

struct FileFilter {
  std::string name;
  /// Without the dot, lower case: "md", "docx".
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

struct DialogRequest {
  std::string title;
  /// The folder the dialog starts in.
  std::optional<std::string> defaultPath;
  std::vector<FileFilter> filters;
  bool operator==(const DialogRequest&) const = default;
};

class DialogHost {
public:
  virtual ~DialogHost() = default;
  virtual std::optional<std::string> openFile(const DialogRequest& request) = 0;
  virtual std::optional<std::vector<std::string>> openFiles(const DialogRequest& request) = 0;
  virtual std::optional<std::string> openDirectory(const DialogRequest& request) = 0;
  virtual std::optional<std::string> saveFile(const DialogRequest& request) = 0;
};

} // namespace folio::storage
