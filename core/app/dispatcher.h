#pragma once
// One dispatcher for every face: the desktop window, browser mode, the command line and tests
// all reach the core through dispatch(name, args).

#include "app/command.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace folio::app {

class Dispatcher {
public:
  /// Registers a row. A name registered twice throws std::logic_error: every row has one owner.
  /// So does a row whose schema the dispatcher could not check (a path class on an argument that
  /// is neither text nor a list of text, fields on an argument that is not an object).
  void add(CommandRow row);

  /// The judge of every path argument whose class reaches outside the arguments themselves.
  void setPathGuard(PathGuard guard);

  bool has(std::string_view name) const;
  std::optional<Affinity> affinity(std::string_view name) const;
  std::vector<std::string> names() const;
  /// Every row, by name: what the bridge generator and the catalogue tests read.
  std::vector<CommandRow> rows() const;

  /// Runs the command on the calling thread. Never throws: unknown names, bad arguments and
  /// failures inside the handler all come back as errors. The arguments are checked against the
  /// row's schema first, so a handler sees only arguments of the declared types and places its
  /// path classes allow.
  CommandResult dispatch(std::string_view name, const Json& args, CommandContext& context) const;
  CommandResult dispatch(std::string_view name, const Json& args) const;

private:
  std::shared_ptr<const CommandRow> find(std::string_view name) const;

  std::optional<CommandError> checkArguments(const CommandRow& row, const Json& args) const;
  std::optional<CommandError> checkValue(const ArgSpec& declared, const Json& value) const;
  std::optional<CommandError> checkPlace(const ArgSpec& declared, const std::string& path) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const CommandRow>, std::less<>> commands_;
  PathGuard guard_;
};

/// What a row takes and answers, kept in an area's table beside its handlers.
struct RowSchema {
  std::vector<ArgSpec> args;
  std::string result = "void";
};

/// Adds an area's handlers to the dispatcher with the schema its table gives each name, so the
/// area keeps one table of arguments and answers that reads at a glance. A name the table lacks
/// throws std::logic_error: no handler reaches a page without its schema.
class RowTable {
public:
  RowTable(Dispatcher& dispatcher, std::map<std::string, RowSchema, std::less<>> schemas)
      : dispatcher_(dispatcher), schemas_(std::move(schemas)) {}

  void add(const std::string& name, Affinity affinity, Handler handler) const;

private:
  Dispatcher& dispatcher_;
  std::map<std::string, RowSchema, std::less<>> schemas_;
};

} // namespace folio::app
