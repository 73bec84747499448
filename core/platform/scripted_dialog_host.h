#pragma once
// A DialogHost that answers from a script instead of asking a person: for tests and scripted
// runs. Each dialog takes the next answer in line; with none left the dialog fails.

#include "platform/dialog_host.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace folio::storage {

class ScriptedDialogHost : public DialogHost {
public:
  enum class Kind { OpenFile, OpenFiles, OpenDirectory, SaveFile };

  struct Shown {
    Kind kind;
    DialogRequest request;
  };

  /// The next dialog returns these paths (one for the single-choice dialogs).
  void choose(std::vector<std::string> paths);
  void choose(std::string path) { choose(std::vector<std::string>{std::move(path)}); }
  /// The next dialog is cancelled.
  void cancel();
  /// The next dialog fails with this message.
  void fail(std::string message);

  /// Every dialog shown so far, oldest first.
  std::vector<Shown> shown() const;
  std::size_t pending() const;

  std::optional<std::string> openFile(const DialogRequest& request) override;
  std::optional<std::vector<std::string>> openFiles(const DialogRequest& request) override;
  std::optional<std::string> openDirectory(const DialogRequest& request) override;
  std::optional<std::string> saveFile(const DialogRequest& request) override;

private:
  struct Answer {
    enum { Paths, Cancel, Fail } what;
    std::vector<std::string> paths;
    std::string message;
  };

  std::optional<std::vector<std::string>> next(Kind kind, const DialogRequest& request);
  std::optional<std::string> nextOne(Kind kind, const DialogRequest& request);

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
};

} // namespace folio::storage
