/*
 * Plays dialogs back from a queue of prepared answers. Test code queues paths, cancellations or
 * failures, and each dialog call records its request, then takes the oldest answer. The four
 * dialog overrides all end in next(); the single-choice ones go through nextOne(), which narrows
 * the list to one path. One mutex guards both the queue and the record.
 */
#include "platform/scripted_dialog_host.h"

#include <stdexcept>

namespace folio::storage {

void ScriptedDialogHost::choose(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  answers_.push_back({Answer::Paths, std::move(paths), {}});
}

void ScriptedDialogHost::cancel() {
  std::lock_guard lock(mutex_);
  answers_.push_back({Answer::Cancel, {}, {}});
}

void ScriptedDialogHost::fail(std::string message) {
  std::lock_guard lock(mutex_);
  answers_.push_back({Answer::Fail, {}, std::move(message)});
}

std::vector<ScriptedDialogHost::Shown> ScriptedDialogHost::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::size_t ScriptedDialogHost::pending() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

// Records the request before looking for an answer, so a dialog that throws for lack of one still
// appears in shown(). The answer is moved out under the lock and interpreted after it is released.
std::optional<std::vector<std::string>> ScriptedDialogHost::next(Kind kind,
                                                                 const DialogRequest& request) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    shown_.push_back({kind, request});
    if (answers_.empty())
      throw std::runtime_error("no scripted answer for the dialog \"" + request.title + "\"");
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  switch (answer.what) {
  case Answer::Paths:
    return answer.paths;
  case Answer::Cancel:
    return std::nullopt;
  case Answer::Fail:
    break;
  }
  throw std::runtime_error(answer.message);
}

// Treats an empty path list like a cancel and ignores extra paths: after choosing "a" and "b",
// openFile() returns "a" and the whole answer is used up.
std::optional<std::string> ScriptedDialogHost::nextOne(Kind kind, const DialogRequest& request) {
  auto paths = next(kind, request);
  if (!paths || paths->empty())
    return std::nullopt;
  return paths->front();
}

std::optional<std::string> ScriptedDialogHost::openFile(const DialogRequest& request) {
  return nextOne(Kind::OpenFile, request);
}

std::optional<std::vector<std::string>>
ScriptedDialogHost::openFiles(const DialogRequest& request) {
  return next(Kind::OpenFiles, request);
}

std::optional<std::string> ScriptedDialogHost::openDirectory(const DialogRequest& request) {
  return nextOne(Kind::OpenDirectory, request);
}

std::optional<std::string> ScriptedDialogHost::saveFile(const DialogRequest& request) {
  return nextOne(Kind::SaveFile, request);
}

} // namespace folio::storage
