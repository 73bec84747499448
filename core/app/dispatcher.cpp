#include "app/dispatcher.h"

#include "storage/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace folio::app {

namespace {

CommandError invalid(std::string message) {
  return CommandError{"invalid_argument", std::move(message)};
}

const char* typeSentence(ArgType type) {
  switch (type) {
  case ArgType::String:
    return "must be text";
  case ArgType::Boolean:
    return "must be true or false";
  case ArgType::Integer:
    return "must be a whole number";
  case ArgType::Number:
    return "must be a number";
  case ArgType::Object:
    return "must be an object";
  case ArgType::Array:
    return "must be a list";
  case ArgType::StringList:
    return "must be a list of text";
  case ArgType::Any:
    break;
  }
  return "has the wrong form";
}

bool hasType(ArgType type, const Json& value) {
  switch (type) {
  case ArgType::String:
    return value.is_string();
  case ArgType::Boolean:
    return value.is_boolean();
  case ArgType::Integer:
    return value.is_number_integer();
  case ArgType::Number:
    return value.is_number();
  case ArgType::Object:
    return value.is_object();
  case ArgType::Array:
    return value.is_array();
  case ArgType::StringList:
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
  case ArgType::Any:
    return true;
  }
  return false;
}

/// True when some segment of `path`, split at either slash, is "..": the spelling of every
/// traversal, whichever platform's separator the page chose.
bool climbsOut(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = path.size();
    if (path.substr(start, end - start) == "..")
      return true;
    start = end + 1;
  }
  return false;
}

/// A failure answered to a page, in the log once with what the page does not see.
void logFailure(std::string_view name, const char* what, const CommandError& error) {
  std::cerr << "[dispatch] " << name << ' ' << what << ": " << error.message;
  if (!error.detail.empty())
    std::cerr << " (" << error.detail << ')';
  std::cerr << '\n';
}

/// The error as a page receives it: the detail has been logged and stays here.
CommandError answered(CommandError error) {
  error.detail.clear();
  return error;
}

bool looksAbsolute(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
    return true;
  // A drive letter ("C:"), which would leave the project on a system that has them.
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

/// Checks that registration can make once, so no row reaches a page with a schema the
/// dispatcher would not enforce.
void checkSchema(const std::string& command, const std::vector<ArgSpec>& args, bool nested) {
  for (const ArgSpec& declared : args) {
    const bool text = declared.type == ArgType::String || declared.type == ArgType::StringList;
    if (declared.path != PathClass::None && !text) {
      throw std::logic_error(
          fmt::format("The command \"{}\" declares a path class on \"{}\", which is not text.",
                      command, declared.name));
    }
    if (!declared.fields.empty() && (declared.type != ArgType::Object || nested)) {
      throw std::logic_error(fmt::format(
          "The command \"{}\" declares fields on \"{}\", which is not an argument object.", command,
          declared.name));
    }
    checkSchema(command, declared.fields, true);
  }
}

} // namespace

void Dispatcher::add(CommandRow row) {
  checkSchema(row.name, row.args, false);
  std::lock_guard lock(mutex_);
  const std::string name = row.name;
  auto [it, inserted] =
      commands_.try_emplace(name, std::make_shared<const CommandRow>(std::move(row)));
  if (!inserted) {
    // Two rows of one name would leave one of them unreachable without a word; the registrars
    // run at start, so this stops the program before any page can call either.
    throw std::logic_error(fmt::format("The command \"{}\" is registered twice.", name));
  }
}

void RowTable::add(const std::string& name, Affinity affinity, Handler handler) const {
  auto it = schemas_.find(name);
  if (it == schemas_.end())
    throw std::logic_error(fmt::format("The command \"{}\" has no argument schema.", name));
  dispatcher_.add({name, affinity, it->second.args, it->second.result, std::move(handler)});
}

void Dispatcher::setPathGuard(PathGuard guard) {
  std::lock_guard lock(mutex_);
  guard_ = std::move(guard);
}

bool Dispatcher::has(std::string_view name) const { return find(name) != nullptr; }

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
    out.push_back(*row);
  return out;
}

std::shared_ptr<const CommandRow> Dispatcher::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = commands_.find(name);
  if (it == commands_.end())
    return nullptr;
  return it->second;
}

std::optional<CommandError> Dispatcher::checkPlace(const ArgSpec& declared,
                                                   const std::string& path) const {
  if (path.find('\0') != std::string::npos)
    return invalid(fmt::format("\"{}\" must not contain a NUL character.", declared.name));
  if (climbsOut(path))
    return invalid(fmt::format("\"{}\" must not contain \"..\".", declared.name));
  if (declared.path == PathClass::InProject) {
    if (path.empty() || looksAbsolute(path))
      return invalid(fmt::format("\"{}\" must be a place inside the project.", declared.name));
  } else if (!std::filesystem::path(path).is_absolute()) {
    return invalid(fmt::format("\"{}\" must be a full path.", declared.name));
  }
  PathGuard guard;
  {
    std::lock_guard lock(mutex_);
    guard = guard_;
  }
  if (!guard) {
    return CommandError{
        "unavailable",
        fmt::format("\"{}\" names a place that cannot be checked here.", declared.name)};
  }
  return guard(declared.path, path);
}

std::optional<CommandError> Dispatcher::checkValue(const ArgSpec& declared,
                                                   const Json& value) const {
  if (!hasType(declared.type, value))
    return invalid(fmt::format("\"{}\" {}.", declared.name, typeSentence(declared.type)));
  if (declared.path != PathClass::None) {
    if (value.is_string()) {
      // An optional place left empty names none; the handler treats it as absent.
      if (!declared.required && value.get_ref<const std::string&>().empty())
        return std::nullopt;
      return checkPlace(declared, value.get<std::string>());
    }
    for (const Json& item : value) {
      if (auto refused = checkPlace(declared, item.get<std::string>()))
        return refused;
    }
  }
  for (const ArgSpec& field : declared.fields) {
    ArgSpec named = field;
    named.name = declared.name + "." + field.name;
    auto it = value.find(field.name);
    const bool absent = it == value.end() || (it->is_null() && field.type != ArgType::Any);
    if (absent) {
      if (field.required)
        return invalid(fmt::format("\"{}\" is missing.", named.name));
      continue;
    }
    if (auto refused = checkValue(named, *it))
      return refused;
  }
  return std::nullopt;
}

std::optional<CommandError> Dispatcher::checkArguments(const CommandRow& row,
                                                       const Json& args) const {
  // A name the row does not know is a caller's mistake (a misspelt optional argument would
  // otherwise be ignored without a word), so it is refused rather than dropped.
  for (auto it = args.begin(); it != args.end(); ++it) {
    const bool known = std::any_of(row.args.begin(), row.args.end(), [&](const ArgSpec& declared) {
      return declared.name == it.key();
    });
    if (!known) {
      std::string shown = storage::printablePath(it.key());
      if (shown.size() > 40)
        shown = shown.substr(0, 40) + "…";
      return invalid(fmt::format("\"{}\" is not an argument of this command.", shown));
    }
  }
  for (const ArgSpec& declared : row.args) {
    auto it = args.find(declared.name);
    const bool absent = it == args.end() || (it->is_null() && declared.type != ArgType::Any);
    if (absent) {
      if (declared.required)
        return invalid(fmt::format("\"{}\" is missing.", declared.name));
      continue;
    }
    if (auto refused = checkValue(declared, *it))
      return refused;
  }
  return std::nullopt;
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
    if (auto refused = checkArguments(*entry, effectiveArgs)) {
      // A caller that sends what the row does not take has a fault worth seeing in the log.
      logFailure(name, "refused", *refused);
      return answered(std::move(*refused));
    }
    return entry->handler(effectiveArgs, context);
  } catch (const CommandFailure& failure) {
    // An expected failure is an answer, not a fault; only what the page cannot see is logged.
    if (!failure.error().detail.empty())
      logFailure(name, "failed", failure.error());
    return answered(failure.error());
  } catch (const Json::exception& e) {
    // A handler read a JSON value of the wrong shape: that is bad input, not a crash.
    std::cerr << "[dispatch] " << name << ": " << e.what() << '\n';
    return CommandError{"invalid_argument", "The arguments do not have the expected form."};
  } catch (const std::exception& e) {
    // The reason is for the log: it may name files and internals the author cannot act on.
    std::cerr << "[dispatch] " << name << " failed: " << e.what() << '\n';
    return CommandError{"internal", "Something went wrong while running this command."};
  } catch (...) {
    std::cerr << "[dispatch] " << name << " failed with an unknown error\n";
    return CommandError{"internal", "Something went wrong while running this command."};
  }
}

CommandResult Dispatcher::dispatch(std::string_view name, const Json& args) const {
  CommandContext context;
  return dispatch(name, args, context);
}

} // namespace folio::app
