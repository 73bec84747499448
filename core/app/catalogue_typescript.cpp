/*
 * Renders the command table and the event list as TypeScript source: a header, an import line,
 * then the Commands and Events interfaces. It makes two passes over sorted copies. The first scans
 * the type expressions for names that need importing, since the import line comes before the
 * interfaces; the second writes the members. Both get an argument's type from argumentTypeScript,
 * so what is imported matches what is written. Sorting by name keeps the text independent of the
 * order in which commands were registered.
 */
#include "app/catalogue_typescript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace folio::app {

namespace {

constexpr std::size_t kPrintWidth = 100;

bool isIdentifier(std::string_view text) {
  if (text.empty())
    return false;
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == '$'; };
  if (!start(static_cast<unsigned char>(text.front())))
    return false;
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return start(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
  });
}

/// A member key as the formatter writes it: bare when it can be, else single-quoted.
std::string propertyKey(std::string_view name) {
  // "get_menu_table" stays bare, while the dot in "styleModel.getTables" makes it a quoted key.
  if (isIdentifier(name))
    return std::string(name);
  std::string out = "'";
  for (char c : name) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

// Names the generated file may use without importing them.
const std::set<std::string, std::less<>>& builtinTypeNames() {
  static const std::set<std::string, std::less<>> names{
      "Array", "Partial",   "Pick",    "Omit",  "Readonly", "ReadonlyArray", "Record",  "Required",
      "any",   "boolean",   "false",   "never", "null",     "number",        "object",  "string",
      "true",  "undefined", "unknown", "void",  "keyof",    "typeof",        "readonly"};
  return names;
}

/// Adds every type name an expression refers to (outside string literals) to `names`.
void collectTypeNames(std::string_view expression, std::set<std::string>& names) {
  std::size_t i = 0;
  while (i < expression.size()) {
    const char c = expression[i];
    if (c == '\'' || c == '"' || c == '`') {
      // A literal type: skip to its closing quote.
      ++i;
      // Words inside quotes are values, not types; a backslash skips the next character, so an
      // escaped quote does not end the literal early.
      while (i < expression.size() && expression[i] != c) {
        if (expression[i] == '\\')
          ++i;
        ++i;
      }
      ++i;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || c == '_' || c == '$') {
      std::size_t end = i;
      while (end < expression.size() &&
             (std::isalnum(static_cast<unsigned char>(expression[end])) || expression[end] == '_' ||
              expression[end] == '$'))
        ++end;
      const std::string_view word = expression.substr(i, end - i);
      // A member name inside an object type ("{ id: string }") is not a type.
      std::size_t next = end;
      while (next < expression.size() && expression[next] == ' ')
        ++next;
      // A colon, or a question mark directly followed by one, marks a key: in "{ id?: Chapter }"
      // id is left out and Chapter is collected.
      const bool isKey =
          next < expression.size() &&
          (expression[next] == ':' || (expression[next] == '?' && next + 1 < expression.size() &&
                                       expression[next + 1] == ':'));
      // Only the part before a dot needs a name in scope, so "A.B" collects A.
      const bool isMember = i > 0 && expression[i - 1] == '.';
      if (!isKey && !isMember && !builtinTypeNames().contains(word))
        names.emplace(word);
      i = end;
      continue;
    }
    // Take the letters of a number along with it; otherwise "0x1F" would leave x1F behind as a
    // type name.
    if (std::isdigit(u)) {
      while (i < expression.size() && std::isalnum(static_cast<unsigned char>(expression[i])))
        ++i;
      continue;
    }
    ++i;
  }
}

std::string plainType(ArgType type) {
  switch (type) {
  case ArgType::String:
    return "string";
  case ArgType::Boolean:
    return "boolean";
  case ArgType::Integer:
  case ArgType::Number:
    return "number";
  case ArgType::Object:
    return "Record<string, unknown>";
  case ArgType::Array:
    return "unknown[]";
  case ArgType::StringList:
    return "string[]";
  case ArgType::Any:
    return "unknown";
  }
  // Reached only by a value outside the enumerators; with no default case above, a compiler can
  // warn when a new ArgType is not handled.
  return "unknown";
}

std::string member(const ArgSpec& arg) {
  // The dispatcher reads null as an optional argument left out, so the page may send either.
  const std::string type = argumentTypeScript(arg);
  if (arg.required)
    return fmt::format("{}: {};", propertyKey(arg.name), type);
  // The type unknown already includes null, and a type that ends in "| null" needs no second one;
  // "Chapter" becomes "Chapter | null".
  const bool takesNull = type == "unknown" || type.ends_with("| null");
  return fmt::format("{}?: {};", propertyKey(arg.name), takesNull ? type : type + " | null");
}

std::vector<ArgSpec> sortedByName(std::vector<ArgSpec> args) {
  std::sort(args.begin(), args.end(),
            [](const ArgSpec& a, const ArgSpec& b) { return a.name < b.name; });
  return args;
}

void writeArgs(const CommandRow& row, std::string& out) {
  // A command without arguments is typed so that passing any property is an error, where {} would
  // accept nearly anything.
  if (row.args.empty()) {
    out += "    args: Record<string, never>;\n";
    return;
  }
  out += "    args: {\n";
  for (const ArgSpec& arg : sortedByName(row.args))
    out += "      " + member(arg) + "\n";
  out += "    };\n";
}

std::string resultType(const CommandRow& row) {
  // An undeclared answer type is passed on as unknown, so the page has to check the value before
  // use.
  if (row.result.empty())
    return "unknown";
  // A row without an answer sends JSON null over the wire.
  return row.result == "void" ? "null" : row.result;
}

void collectRowTypeNames(const ArgSpec& arg, std::set<std::string>& names) {
  collectTypeNames(argumentTypeScript(arg), names);
}

std::string importLine(const std::set<std::string>& names) {
  if (names.empty())
    return {};
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  std::string line = fmt::format("import type {{ {} }} from './types';\n", list);
  // The newline does not count towards the width. The fixed text takes 32 characters, so a name
  // list of 68 still fits in 100 and one of 69 goes to one name per line.
  if (line.size() - 1 <= kPrintWidth)
    return line;
  std::string out = "import type {\n";
  for (const std::string& name : names)
    out += "  " + name + ",\n";
  return out + "} from './types';\n";
}

} // namespace

// A declared tsType wins over everything else, even over fields. Fields are written by member,
// which calls back here for their types, so the two recurse together.
std::string argumentTypeScript(const ArgSpec& arg) {
  if (!arg.tsType.empty())
    return arg.tsType;
  if (arg.type == ArgType::Object && !arg.fields.empty()) {
    // Only the declared fields are checked; the rest of the object is the handler's to read.
    std::string out = "{ ";
    for (const ArgSpec& field : sortedByName(arg.fields))
      out += member(field) + " ";
    // The index signature admits undeclared fields: one required text field named path gives "{
    // path: string; [field: string]: unknown }".
    return out + "[field: string]: unknown }";
  }
  return plainType(arg.type);
}

std::string catalogueTypeScript(std::vector<CommandRow> rows, std::span<const EventSpec> events) {
  std::sort(rows.begin(), rows.end(),
            [](const CommandRow& a, const CommandRow& b) { return a.name < b.name; });
  std::vector<EventSpec> sortedEvents(events.begin(), events.end());
  std::sort(sortedEvents.begin(), sortedEvents.end(),
            [](const EventSpec& a, const EventSpec& b) { return a.name < b.name; });

  // A set, so a type used by several rows is imported once and the list comes out sorted.
  std::set<std::string> imported;
  for (const CommandRow& row : rows) {
    for (const ArgSpec& arg : row.args)
      collectRowTypeNames(arg, imported);
    collectTypeNames(resultType(row), imported);
  }
  for (const EventSpec& event : sortedEvents)
    collectTypeNames(event.payload, imported);

  std::string out = std::string(kCatalogueHeader) + "\n";
  out += importLine(imported);
  out += "\n";
  out += "/** Every command the page can call: what it takes and what it answers. */\n";
  out += "export interface Commands {\n";
  for (const CommandRow& row : rows) {
    out += "  " + propertyKey(row.name) + ": {\n";
    writeArgs(row, out);
    out += "    result: " + resultType(row) + ";\n";
    out += "  };\n";
  }
  out += "}\n\n";
  out += "/** Every event the core and the host send to the page, with its payload. */\n";
  out += "export interface Events {\n";
  for (const EventSpec& event : sortedEvents)
    out += fmt::format("  {}: {};\n", propertyKey(event.name), event.payload);
  out += "}\n";
  return out;
}

} // namespace folio::app
