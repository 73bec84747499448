#pragma once
// The YAML of chapter metadata and of the front matter of scene and section files.
//
// Reading follows the YAML 1.2 core schema: only plain scalars are typed (null, true/false,
// integers, floats); quoted and block scalars are always strings. Key order is kept.
// Writing quotes every string that some YAML reader (1.1 or 1.2) would read as anything other
// than the same string, so values such as No, null, 1984, 2024-01-01, "#x" or "a: b" come back
// unchanged.

#include "storage/result.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

namespace folio::storage {

using OrderedJson = nlohmann::ordered_json;

struct YamlMapping {
  /// The mapping with its keys in file order.
  OrderedJson value = OrderedJson::object();
  /// The source text of each top-level plain or quoted scalar value, so a field that is a
  /// string by meaning reads `title: 1.50` as "1.50" rather than as a number.
  std::map<std::string, std::string, std::less<>> scalarText;
};

/// Parses a YAML document whose top level is a mapping (empty text is an empty mapping). Fails
/// with invalid_json (the code of every malformed structured file) and the parser's message.
Result<YamlMapping> parseYamlMapping(std::string_view text);

/// A mapping in block style, two-space indentation, each line ending in "\n"; "" for an empty
/// mapping. Multi-line strings become literal blocks where that reads back exactly, else
/// double-quoted escapes. Numbers that hold whole values are written without a fraction.
std::string writeYamlMapping(const OrderedJson& mapping);

struct FrontMatterText {
  /// The YAML between the frame lines ("" when there is no frame).
  std::string yaml;
  /// The rest of the file, trimmed.
  std::string body;
  bool framed = false;
};

/// The frame is recognised only at the start of the file: "---", a line break (LF or CRLF),
/// the YAML, a line break, "---" and a line break or the end of the text.
FrontMatterText splitFrontMatter(std::string_view text);

/// "---\n" + yaml + "---\n\n" + body + "\n".
std::string joinFrontMatter(std::string_view yaml, std::string_view body);

} // namespace folio::storage
