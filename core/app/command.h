#pragma once
// The vocabulary every command shares: JSON values in, a JSON value or an error value out.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace folio::app {

using Json = nlohmann::json;

/// An error as the author and the UI see it: the one error value of every module, with the
/// structured object a command may define beside it. `detail` stays in the process (the
/// dispatcher logs it); only the code, the sentence and the data reach a page.
struct CommandError : Error {
  /// A structured error object where a command defines one (the chapter bundle's tagged
  /// errors); null otherwise.
  Json data = nullptr;

  CommandError() = default;
  CommandError(Error error, Json data = nullptr) // NOLINT: implicit on purpose
      : Error(std::move(error)), data(std::move(data)) {}
  CommandError(std::string code, std::string message, Json data = nullptr)
      : Error{std::move(code), std::move(message), {}}, data(std::move(data)) {}

  /// The wire form: {code, message, data?}.
  Json toJson() const {
    Json out{{"code", code}, {"message", message}};
    if (!data.is_null())
      out["data"] = data;
    return out;
  }
};

/// Either the command's JSON answer or its error. Errors are values: nothing throws across
/// the dispatcher.
class CommandResult {
public:
  CommandResult(Json value = nullptr) : value_(std::move(value)) {} // NOLINT: implicit on purpose
  CommandResult(CommandError error) : error_(std::move(error)) {}   // NOLINT: implicit on purpose

  bool ok() const { return !error_.has_value(); }
  const Json& value() const { return value_; }
  const CommandError& error() const { return *error_; }

private:
  Json value_;
  std::optional<CommandError> error_;
};

/// Thrown by argument readers and handlers for bad input or a failed operation; the dispatcher
/// answers its error, so a handler validates with one line per argument and passes a module's
/// failure on with `throw CommandFailure(result.error())`.
class CommandFailure : public std::runtime_error {
public:
  explicit CommandFailure(Error error, Json data = nullptr)
      : std::runtime_error(error.message), error_(std::move(error), std::move(data)) {}
  CommandFailure(std::string code, std::string message, Json data = nullptr)
      : CommandFailure(Error{std::move(code), std::move(message), {}}, std::move(data)) {}
  /// A module's failure under the command's own code: its sentence, and its detail for the log.
  CommandFailure(std::string code, const Error& cause)
      : CommandFailure(Error{std::move(code), cause.message, cause.detail}) {}
  const CommandError& error() const { return error_; }

private:
  CommandError error_;
};

/// Shared flag a long command polls to learn that its request was cancelled.
class CancelToken {
public:
  void cancel() { cancelled_->store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_->load(std::memory_order_relaxed); }

private:
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

/// What a running command may use besides its arguments.
struct CommandContext {
  std::string requestId;
  CancelToken cancel;
  /// Reports progress of long work: fraction in [0, 1] (or negative when unknown) and a short
  /// text. May be called from any thread.
  std::function<void(double fraction, const std::string& message)> progress;

  /// Throws a "cancelled" failure when the request was cancelled; long loops call this.
  void throwIfCancelled() const {
    if (cancel.cancelled())
      throw CommandFailure("cancelled", "The operation was cancelled.");
  }
};

/// The JSON type of an argument, as the dispatcher checks it and the generated bridge types it.
enum class ArgType {
  String,
  Boolean,
  /// A whole number.
  Integer,
  Number,
  Object,
  Array,
  /// An array whose every element is a string.
  StringList,
  /// Anything, null included: the handler reads its shape (a record the page edits, say).
  Any,
};

/// Where an argument that names a place on disk may lead. Every such argument declares one;
/// the dispatcher refuses what the class does not allow before the handler runs.
enum class PathClass {
  /// Not a path.
  None,
  /// An absolute place outside the project that a picker answered in this run.
  Granted,
  /// A new project's folder: granted, or inside the folder the new-project dialog offers.
  NewProject,
  /// A project from the recent-projects list.
  Recent,
  /// Relative to the open project and inside it.
  InProject,
  /// A place the page's own folder browser shows (inside the browse roots); what a picker
  /// reports back.
  Browsed,
};

/// One argument of a command row.
struct ArgSpec {
  std::string name;
  ArgType type = ArgType::String;
  /// A required argument must be present and, unless its type is Any, not null. An optional one
  /// may be absent or null; an optional path may also be the empty string, which names no place.
  bool required = true;
  PathClass path = PathClass::None;
  /// The TypeScript type of the generated bridge where the JSON type says too little (an
  /// object's record type, a string union); empty for the plain mapping of `type`.
  std::string tsType;
  /// Fields of an object argument that are checked as well (the backup folder inside
  /// "changes"); one level deep.
  std::vector<ArgSpec> fields;
};

// Builders that keep the command tables readable: {text("id"), optional(flag("confirm"))}.
inline ArgSpec text(std::string name, std::string tsType = {}) {
  return {std::move(name), ArgType::String, true, PathClass::None, std::move(tsType), {}};
}
inline ArgSpec flag(std::string name) {
  return {std::move(name), ArgType::Boolean, true, PathClass::None, {}, {}};
}
inline ArgSpec whole(std::string name) {
  return {std::move(name), ArgType::Integer, true, PathClass::None, {}, {}};
}
inline ArgSpec textList(std::string name) {
  return {std::move(name), ArgType::StringList, true, PathClass::None, {}, {}};
}
inline ArgSpec object(std::string name, std::string tsType = {}, std::vector<ArgSpec> fields = {}) {
  return {std::move(name), ArgType::Object,   true,
          PathClass::None, std::move(tsType), std::move(fields)};
}
inline ArgSpec anyValue(std::string name, std::string tsType = {}) {
  return {std::move(name), ArgType::Any, true, PathClass::None, std::move(tsType), {}};
}
inline ArgSpec path(std::string name, PathClass where) {
  return {std::move(name), ArgType::String, true, where, {}, {}};
}
inline ArgSpec pathList(std::string name, PathClass where) {
  return {std::move(name), ArgType::StringList, true, where, {}, {}};
}
inline ArgSpec optional(ArgSpec declared) {
  declared.required = false;
  return declared;
}

using Handler = std::function<Json(const Json& args, CommandContext& context)>;

/// Where a command runs. The bridge honours this; dispatch() itself runs on the caller's thread.
enum class Affinity {
  /// On the GUI thread, synchronously (native menus and windows require it). Must be quick.
  Gui,
  /// On the session's serial command thread, in arrival order (state of the open project).
  Session,
  /// On the job runner: long work (export, import, AI calls) with progress and cancellation.
  Job,
};

/// One command of the catalogue: everything the dispatcher, the bridge generator and the tests
/// need to know about it.
struct CommandRow {
  std::string name;
  Affinity affinity = Affinity::Session;
  std::vector<ArgSpec> args;
  /// The name of the answer's type in the UI's bridge types ("void" for none, "boolean", a
  /// record type such as "ProjectSummary").
  std::string result = "void";
  Handler handler;
};

/// Judges a place a page named, by its class, before the handler runs: the grants the pickers
/// recorded, the recent projects, the browse roots, the open project. Answers the refusal, or
/// nothing when the place may be used. The application installs one (see app/granted_paths.h);
/// without it every such place is refused.
using PathGuard =
    std::function<std::optional<CommandError>(PathClass where, const std::string& path)>;

// Argument readers. Each names the argument in its error so the UI author sees what was wrong.
const Json& requireArg(const Json& args, const char* name);
bool boolArg(const Json& args, const char* name);
std::string stringArg(const Json& args, const char* name);
std::optional<std::string> optionalStringArg(const Json& args, const char* name);
long long intArg(const Json& args, const char* name);

} // namespace folio::app
