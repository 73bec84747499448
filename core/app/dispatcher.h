#pragma once
// One dispatcher for every face: the desktop window, browser mode, the command line and tests
// all reach the core through dispatch(name, args).

#include "app/command.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace folio::app {

/// Where a command runs. The bridge honours this; dispatch() itself runs on the caller's thread.
enum class Affinity {
  /// On the GUI thread, synchronously (native menus and windows require it). Must be quick.
  Gui,
  /// On the session's serial command thread, in arrival order (state of the open project).
  Session,
  /// On the job runner: long work (export, import, AI calls) with progress and cancellation.
  Job,
};

using Handler = std::function<Json(const Json& args, CommandContext& context)>;

struct CommandEntry {
  Affinity affinity = Affinity::Session;
  Handler handler;
};

class Dispatcher {
public:
  /// Registers a command. A name registered twice throws std::logic_error: every row has one
  /// owner.
  void add(std::string name, Affinity affinity, Handler handler);

  bool has(std::string_view name) const;
  std::optional<Affinity> affinity(std::string_view name) const;
  std::vector<std::string> names() const;

  /// Runs the command on the calling thread. Never throws: unknown names, bad arguments and
  /// failures inside the handler all come back as errors.
  CommandResult dispatch(std::string_view name, const Json& args, CommandContext& context) const;
  CommandResult dispatch(std::string_view name, const Json& args) const;

private:
  std::optional<CommandEntry> find(std::string_view name) const;

  mutable std::mutex mutex_;
  std::map<std::string, CommandEntry, std::less<>> commands_;
};

} // namespace folio::app
