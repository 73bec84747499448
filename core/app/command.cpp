/*
 * Reads single arguments out of a command's JSON object and throws an invalid_argument failure
 * when one is absent or of the wrong type. The required readers go through requireArg, which
 * treats null like absence; optionalStringArg does its own lookup because absence is a valid
 * answer there.
 */
#include "app/command.h"

#include <fmt/format.h>

namespace folio::app {

namespace {
CommandFailure wrongType(const char* name, const char* what) {
  return CommandFailure("invalid_argument", fmt::format("\"{}\" must be {}.", name, what));
}
} // namespace

const Json& requireArg(const Json& args, const char* name) {
  if (!args.is_object())
    throw CommandFailure("invalid_argument", "The arguments must be an object.");
  auto it = args.find(name);
  if (it == args.end() || it->is_null())
    throw CommandFailure("invalid_argument", fmt::format("\"{}\" is missing.", name));
  // Refers into args, so the reference is valid only while args lives and is not changed.
  return *it;
}

bool boolArg(const Json& args, const char* name) {
  const Json& v = requireArg(args, name);
  if (!v.is_boolean())
    throw wrongType(name, "true or false");
  return v.get<bool>();
}

std::string stringArg(const Json& args, const char* name) {
  const Json& v = requireArg(args, name);
  if (!v.is_string())
    throw wrongType(name, "text");
  return v.get<std::string>();
}

std::optional<std::string> optionalStringArg(const Json& args, const char* name) {
  if (!args.is_object())
    throw CommandFailure("invalid_argument", "The arguments must be an object.");
  auto it = args.find(name);
  if (it == args.end() || it->is_null())
    return std::nullopt;
  if (!it->is_string())
    throw wrongType(name, "text");
  return it->get<std::string>();
}

long long intArg(const Json& args, const char* name) {
  const Json& v = requireArg(args, name);
  // A float is refused even when its value is whole: 3 passes, 3.0 does not.
  if (!v.is_number_integer())
    throw wrongType(name, "a whole number");
  return v.get<long long>();
}

} // namespace folio::app
