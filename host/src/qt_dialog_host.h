#pragma once
// Native file and folder dialogs for the desktop window.

#include "platform/dialog_host.h"

#include <QString>

class QWidget;

namespace folio::host {

class QtDialogHost : public storage::DialogHost {
public:
  explicit QtDialogHost(QWidget* parent) : parent_(parent) {}

  std::optional<std::string> openFile(const storage::DialogRequest& request) override;
  std::optional<std::vector<std::string>> openFiles(const storage::DialogRequest& request) override;
  std::optional<std::string> openDirectory(const storage::DialogRequest& request) override;
  std::optional<std::string> saveFile(const storage::DialogRequest& request) override;

private:
  QWidget* parent_;
};

/// "Markdown (*.md *.markdown);;Text (*.txt)" from the request's filters.
QString filterString(const std::vector<storage::FileFilter>& filters);

} // namespace folio::host
