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

class Dispatcher {
public:
  /// Registers a row. A name registered twice throws std::logic_error: every row has one owner.
  void add(CommandRow row);
  /// A row without an argument schema. Transitional: every row moves to add(CommandRow).
  void add(std::string name, Affinity affinity, Handler handler);

  bool has(std::string_view name) const;
  std::optional<Affinity> affinity(std::string_view name) const;
  std::vector<std::string> names() const;
  /// Every row, by name: what the bridge generator and the catalogue tests read.
  std::vector<CommandRow> rows() const;

  /// Runs the command on the calling thread. Never throws: unknown names, bad arguments and
  /// failures inside the handler all come back as errors.
  CommandResult dispatch(std::string_view name, const Json& args, CommandContext& context) const;
  CommandResult dispatch(std::string_view name, const Json& args) const;

private:
  std::optional<CommandRow> find(std::string_view name) const;

  mutable std::mutex mutex_;
  std::map<std::string, CommandRow, std::less<>> commands_;
};

} // namespace folio::app
