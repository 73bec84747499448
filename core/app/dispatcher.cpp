#include "app/dispatcher.h"

#include <fmt/format.h>

#include <iostream>
#include <stdexcept>

namespace folio::app {

void Dispatcher::add(std::string name, Affinity affinity, Handler handler) {
  add(CommandRow{std::move(name), affinity, {}, "unknown", std::move(handler), false});
}

void Dispatcher::add(CommandRow row) {
  std::lock_guard lock(mutex_);
  const std::string name = row.name;
  auto [it, inserted] = commands_.try_emplace(name, std::move(row));
  if (!inserted) {
    // Two rows of one name would leave one of them unreachable without a word; the registrars
    // run at start, so this stops the program before any page can call either.
    throw std::logic_error(fmt::format("The command \"{}\" is registered twice.", name));
  }
}

bool Dispatcher::has(std::string_view name) const { return find(name).has_value(); }

std::optional<Affinity> Dispatcher::affinity(std::string_view name) const {
  auto row = find(name);
  if (!row)
    return std::nullopt;
  return row->affinity;
}

std::vector<std::string> Dispatcher::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& [name, row] : commands_)
    out.push_back(name);
  return out;
}

std::vector<CommandRow> Dispatcher::rows() const {
  std::lock_guard lock(mutex_);
  std::vector<CommandRow> out;
  out.reserve(commands_.size());
  for (const auto& [name, row] : commands_)
    out.push_back(row);
  return out;
}

std::optional<CommandRow> Dispatcher::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = commands_.find(name);
  if (it == commands_.end())
    return std::nullopt;
  return it->second;
}

CommandResult Dispatcher::dispatch(std::string_view name, const Json& args,
                                   CommandContext& context) const {
  auto entry = find(name);
  if (!entry) {
    return CommandError{"unknown_command", fmt::format("Unknown command \"{}\".", name)};
  }
  const Json& effectiveArgs = args.is_null() ? Json::object() : args;
  if (!effectiveArgs.is_object()) {
    return CommandError{"invalid_argument", "The arguments must be an object."};
  }
  try {
    return entry->handler(effectiveArgs, context);
  } catch (const CommandFailure& failure) {
    return CommandError{failure.code(), failure.what(), failure.data()};
  } catch (const Json::exception& e) {
    // A handler read a JSON value of the wrong shape: that is bad input, not a crash.
    std::cerr << "[dispatch] " << name << ": " << e.what() << '\n';
    return CommandError{"invalid_argument", "The arguments do not have the expected form."};
  } catch (const std::exception& e) {
    std::cerr << "[dispatch] " << name << " failed: " << e.what() << '\n';
    return CommandError{"internal", fmt::format("The command \"{}\" failed: {}", name, e.what())};
  } catch (...) {
    std::cerr << "[dispatch] " << name << " failed with an unknown error\n";
    return CommandError{"internal", fmt::format("The command \"{}\" failed.", name)};
  }
}

CommandResult Dispatcher::dispatch(std::string_view name, const Json& args) const {
  CommandContext context;
  return dispatch(name, args, context);
}

} // namespace folio::app
