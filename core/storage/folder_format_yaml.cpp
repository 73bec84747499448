/*
 * Reads YAML into ordered JSON, writes such JSON as block-style YAML, and separates or joins front
 * matter and body. parseYamlMapping() lets yaml-cpp send events to a JsonBuilder, which types
 * plain scalars by the core schema and assembles the tree on a stack. writeYamlMapping() goes the
 * other way through writeValue() and writeAfterIndicator(), which call each other for nested
 * collections. The quoting rules of the writer mirror the typing rules of the reader: text that
 * would read back as a number, boolean or null gets quotes, so a change to one side has to be
 * matched on the other.
 */
#include "storage/folder_format_yaml.h"

#include "content/utf8.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

namespace folio::storage {
namespace {

// --------------------------------------------------------------------------------------------
// Reading.

/// Aliases copy their anchored value, so a small file can name a huge tree ("billion laughs").
/// No legitimate front matter comes near this many nodes.
constexpr std::size_t kMaxNodes = 1'000'000;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// False for empty input, so a lone "+" or "0x" without digits is not taken for a number.
bool allOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty())
    return false;
  for (char c : s) {
    if (!pred(c))
      return false;
  }
  return true;
}

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isCoreFloat(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+'))
    ++i;
  std::size_t intDigits = 0;
  while (i < s.size() && isAsciiDigit(s[i]))
    ++i, ++intDigits;
  std::size_t fracDigits = 0;
  bool dot = false;
  if (i < s.size() && s[i] == '.') {
    dot = true;
    ++i;
    while (i < s.size() && isAsciiDigit(s[i]))
      ++i, ++fracDigits;
  }
  // At least one digit is needed on either side of the dot: "5." and ".5" pass, "." does not.
  if (intDigits == 0 && (!dot || fracDigits == 0))
    return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
      ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
      ++i, ++expDigits;
    // An exponent mark needs digits, so "1e" and "1e+" remain text.
    if (expDigits == 0)
      return false;
  }
  // The whole text has to match. "1.2.3" stops at the second dot and stays a string.
  return i == s.size();
}

/// The value of a plain scalar under the core schema.
OrderedJson resolvePlain(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
    return nullptr;
  if (s == "true" || s == "True" || s == "TRUE")
    return true;
  if (s == "false" || s == "False" || s == "FALSE")
    return false;
  std::string_view v = s;
  bool negative = false;
  std::string_view unsignedPart = v;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    unsignedPart = v.substr(1);
  }
  // Leading zeros are accepted and dropped, so "007" gives 7; the spelling survives in the
  // builder's scalarText for top-level keys.
  if (allOf(unsignedPart, isAsciiDigit)) {
    std::int64_t value = 0;
    const auto r =
        std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    if (r.ec == std::errc() && r.ptr == unsignedPart.data() + unsignedPart.size()) {
      // The digits were parsed without their sign, so value is between 0 and the largest int64 and
      // negating it cannot overflow.
      return negative ? -value : value;
    }
    return std::strtod(s.c_str(), nullptr); // beyond 64 bits: a float, as JSON readers do
  }
  // Only the unsigned forms match: "0x1F" gives 31 and "0o17" gives 15, while "-0x1F" stays text.
  // A value too large for int64 falls through and is returned as text too.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'o' || v[1] == 'x')) {
    const std::string_view digits = v.substr(2);
    const int base = v[1] == 'o' ? 8 : 16;
    if (allOf(digits, base == 8 ? isOctalDigit : isHexDigit)) {
      std::int64_t value = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
      if (r.ec == std::errc())
        return value;
    }
  }
  if (isCoreFloat(v)) {
    double value = 0;
    // from_chars rejects a leading plus sign, so it is skipped. A number beyond the range of
    // double, such as 1e999, fails the check below and stays text.
    const auto r = std::from_chars(v.data() + (v[0] == '+' ? 1 : 0), v.data() + v.size(), value);
    if (r.ec == std::errc() && std::isfinite(value))
      return value;
  }
  // .inf and .nan have no JSON form; they stay the text they were.
  return s;
}

// yaml-cpp reports "?" for an untagged plain scalar and "!" for an untagged quoted or block one.
// That is how 5 becomes a number while "5" in quotes stays a string.
OrderedJson resolveTagged(const std::string& tag, const std::string& value) {
  if (tag == "?")
    return resolvePlain(value);
  if (tag == "!" || tag == "tag:yaml.org,2002:str")
    return value;
  if (tag == "tag:yaml.org,2002:null" || tag == "tag:yaml.org,2002:bool" ||
      tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float") {
    // An explicit type tag does not force its type: !!int abc still resolves to the text "abc".
    return resolvePlain(value);
  }
  return value; // other tags: the scalar's text
}

// Builds the tree from parser events. Open collections sit on stack_; in a mapping the events
// alternate between key and value, and expectingKey() tells which one is due. Finished values pass
// through complete(), which attaches them to the innermost open collection or makes them the root.
// One instance serves one document.
class JsonBuilder : public YAML::EventHandler {
public:
  std::optional<OrderedJson> root;
  // The source text of scalars directly under the top-level mapping, by key.
  std::map<std::string, std::string, std::less<>> scalarText;
  std::string error;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override {
    // A null in key position becomes the text "null", as JSON keys are strings.
    if (expectingKey())
      return setKey("null");
    complete(nullptr, anchor, std::string());
  }

  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    const auto it = anchors_.find(anchor);
    // A collection's anchor is recorded only when the collection closes, so an alias inside its
    // own anchored value ends up here instead of recursing.
    if (it == anchors_.end())
      return fail("An alias names no anchor.");
    if (expectingKey()) {
      if (!it->second.is_string())
        return fail("A mapping key must be a plain value.");
      return setKey(it->second.get<std::string>());
    }
    // Charges the full size of the copied value before the copy is made, so an oversized expansion
    // is stopped before it takes the memory.
    nodes_ += sizes_[anchor];
    if (nodes_ > kMaxNodes)
      return fail("The YAML expands to too many values.");
    complete(it->second, YAML::NullAnchor, std::nullopt);
  }

  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    // Keys keep their raw text and are not resolved, so the key 1 becomes "1" and true becomes
    // "true". An anchored key is still remembered, because an alias may refer to it later.
    if (expectingKey()) {
      if (anchor != YAML::NullAnchor)
        anchors_[anchor] = value, sizes_[anchor] = 1;
      return setKey(value);
    }
    complete(resolveTagged(tag, value), anchor, value);
  }

  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    if (expectingKey())
      return fail("A mapping key must be a plain value.");
    // Remembers the node count at the start; closeFrame() derives the size of the collection from
    // the difference.
    stack_.push_back(Frame{OrderedJson::array(), false, std::nullopt, anchor, nodes_});
  }

  void OnSequenceEnd() override { closeFrame(); }

  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    if (expectingKey())
      return fail("A mapping key must be a plain value.");
    stack_.push_back(Frame{OrderedJson::object(), true, std::nullopt, anchor, nodes_});
  }

  void OnMapEnd() override { closeFrame(); }

private:
  // A collection still being filled. In a mapping, key holds the name that waits for its value; a
  // sequence leaves it empty.
  struct Frame {
    OrderedJson value;
    bool isMap = false;
    std::optional<std::string> key;
    YAML::anchor_t anchor = YAML::NullAnchor;
    std::size_t nodesAtStart = 0;
  };

  bool expectingKey() const { return !stack_.empty() && stack_.back().isMap && !stack_.back().key; }

  void setKey(std::string key) { stack_.back().key = std::move(key); }

  // Does not return. The message is kept in error because the thrown exception only serves to
  // leave the parser, and parseYamlMapping() reads the text from there.
  void fail(std::string message) {
    if (error.empty())
      error = std::move(message);
    throw std::runtime_error("yaml");
  }

  void closeFrame() {
    // Taken off the stack first, so that complete() attaches the finished collection to its
    // parent.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.anchor != YAML::NullAnchor) {
      anchors_[frame.anchor] = frame.value;
      // The collection counts itself: a list of three plain scalars adds three nodes while open
      // and is recorded with size 4.
      sizes_[frame.anchor] = nodes_ - frame.nodesAtStart + 1;
    }
    // Passes no anchor, because the anchor was recorded above with its full size and complete()
    // would overwrite that size with 1.
    complete(std::move(frame.value), YAML::NullAnchor, std::nullopt);
  }

  // Counts the value, records its anchor and attaches it. text is the source spelling of a scalar;
  // collections and aliases pass none.
  void complete(OrderedJson value, YAML::anchor_t anchor, std::optional<std::string> text) {
    if (++nodes_ > kMaxNodes)
      fail("The YAML expands to too many values.");
    if (anchor != YAML::NullAnchor) {
      anchors_[anchor] = value;
      sizes_[anchor] = 1;
    }
    if (stack_.empty()) {
      root = std::move(value);
      return;
    }
    Frame& top = stack_.back();
    if (top.isMap) {
      // A stack depth of 1 means the value belongs to the top-level mapping. If a repeated key now
      // gets a value without source text, the text of the earlier one is erased so the two cannot
      // disagree.
      if (stack_.size() == 1 && text)
        scalarText[*top.key] = *text;
      else if (stack_.size() == 1)
        scalarText.erase(*top.key);
      // A repeated key takes the later value but stays at the position of its first appearance.
      top.value[*top.key] = std::move(value);
      // Clearing the key makes the next event in this mapping count as a key.
      top.key.reset();
    } else {
      top.value.push_back(std::move(value));
    }
  }

  std::vector<Frame> stack_;
  std::map<YAML::anchor_t, OrderedJson> anchors_;
  // Nodes in each anchored value, which is what every alias to it is charged.
  std::map<YAML::anchor_t, std::size_t> sizes_;
  // All values so far, including those that aliases stand for; checked against kMaxNodes.
  std::size_t nodes_ = 0;
};

// --------------------------------------------------------------------------------------------
// Writing.

bool isReservedWord(std::string_view s) {
  // Every word YAML 1.1 or 1.2 reads as null or a boolean, in any letter case.
  static const char* const words[] = {"y", "n", "yes", "no", "on", "off", "true", "false", "null"};
  // The longest listed word, "false", has five letters, so longer text skips the comparison.
  if (s.size() > 5)
    return false;
  std::string lower;
  for (char c : s)
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (const char* w : words) {
    if (lower == w)
      return true;
  }
  // "<<" is the merge key and "=" the default-value key of YAML 1.1. They need a test here because
  // plainStartOk() admits both characters.
  return s == "<<" || s == "=";
}

/// Code points that no YAML scalar may hold literally (or that a YAML 1.1 reader takes as a
/// line break): they force double quotes and escapes.
bool needsEscape(char32_t c) {
  // A tab may stand literally inside quotes, so it does not force escapes; canBePlain() only rules
  // out the unquoted form.
  if (c < 0x20)
    return c != '\t';
  if (c == 0x7F)
    return true;
  if (c >= 0x80 && c <= 0x9F)
    return true;
  return c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

// Leaves out digits, signs, the dot and "~", so text like 5, -3, .5 or ~ is quoted and does not
// read back as a number or null. Indicators such as "-", "?", "[", "#" and "&" are left out as
// well.
bool plainStartOk(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '(' ||
         c == '/' || c == '$' || c == '^' || c == '=' || c == '<' || c == ';' || c == '\\';
}

bool canBePlain(std::string_view s) {
  if (s.empty() || !plainStartOk(s.front()) || isReservedWord(s))
    return false;
  // A reader would trim a trailing space and take a trailing colon for the end of a key.
  if (s.back() == ' ' || s.back() == ':')
    return false;
  // ": " would end a key and " #" would start a comment, whereas "a:b" and "a#b" are harmless.
  // Commas and brackets inside the text need no check, because non-empty collections are written
  // in block style only.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\t' || c == '\n' || c == '\r')
      return false;
    if (c == ':' && i + 1 < s.size() && s[i + 1] == ' ')
      return false;
    if (c == '#' && i > 0 && s[i - 1] == ' ')
      return false;
  }
  // A non-ASCII first character could be a space separator some readers trim.
  const char32_t first = content::utf8::first(s);
  if (first == 0xA0 || first == 0x1680 || (first >= 0x2000 && first <= 0x200A) || first == 0x202F ||
      first == 0x205F || first == 0x3000) {
    return false;
  }
  const char32_t last = content::utf8::last(s);
  if (last == 0xA0 || last == 0x1680 || (last >= 0x2000 && last <= 0x200A) || last == 0x202F ||
      last == 0x205F || last == 0x3000) {
    return false;
  }
  return true;
}

std::string doubleQuoted(std::string_view s) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = content::utf8::next(s, i);
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case 0:
      out += "\\0";
      break;
    default:
      if (needsEscape(c)) {
        out += c < 0x100 ? fmt::format("\\x{:02X}", static_cast<unsigned>(c))
                         : fmt::format("\\u{:04X}", static_cast<unsigned>(c));
      } else {
        content::utf8::append(out, c);
      }
    }
  }
  out += '"';
  return out;
}

// Single quotes know no escape but the doubled quote, so it's becomes 'it''s'. Callers must first
// rule out line breaks and control characters with hasEscapes().
std::string singleQuoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

// A line break counts as needing an escape unless the caller can write it literally, as a literal
// block does.
bool hasEscapes(std::string_view s, bool allowNewline) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = content::utf8::next(s, i);
    if (c == '\n' && allowNewline)
      continue;
    if (c == '\n' || needsEscape(c))
      return true;
  }
  return false;
}

/// A string on one line after "key: ".
std::string inlineString(std::string_view s) {
  // Picks the lightest form that reads back as the same string: draft stays plain, yes becomes
  // 'yes', and text with a line break becomes double-quoted with \n. Escapes are tested first
  // because the other two forms cannot carry them.
  if (hasEscapes(s, false))
    return doubleQuoted(s);
  if (canBePlain(s))
    return std::string(s);
  return singleQuoted(s);
}

/// Whether a multi-line string reads back exactly from a literal block with automatic
/// indentation: no character that needs escaping, some text on a line, the first text line not
/// starting with a space (it would set the indentation), and no line of only blanks.
bool fitsLiteralBlock(std::string_view s) {
  if (hasEscapes(s, true))
    return false;
  bool seenText = false;
  std::size_t start = 0;
  // The <= lets the loop visit the empty piece after a final line break, and ends it for empty
  // text, which then fails because no text was seen.
  while (start <= s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string_view::npos)
      end = s.size();
    const std::string_view line = s.substr(start, end - start);
    if (!line.empty()) {
      if (line.find_first_not_of(" \t") == std::string_view::npos)
        return false;
      if (!seenText && (line.front() == ' ' || line.front() == '\t'))
        return false;
      seenText = true;
    }
    start = end + 1;
  }
  return seenText;
}

std::string formatNumber(const OrderedJson& value) {
  if (value.is_number_integer())
    return value.dump();
  const double d = value.get<double>();
  if (!std::isfinite(d))
    return std::isnan(d) ? ".nan" : (d < 0 ? "-.inf" : ".inf");
  // Whole values are printed as integers, 5.0 as 5, within the same 2^53 bound that
  // normalizeNumbers() uses.
  if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
    return fmt::format("{}", static_cast<long long>(d));
  }
  // fmt prints the shortest digits that read back as the same double.
  return fmt::format("{}", d);
}

std::string scalarText(const OrderedJson& value) {
  switch (value.type()) {
  case OrderedJson::value_t::null:
    return "null";
  case OrderedJson::value_t::boolean:
    return value.get<bool>() ? "true" : "false";
  case OrderedJson::value_t::number_integer:
  case OrderedJson::value_t::number_unsigned:
  case OrderedJson::value_t::number_float:
    return formatNumber(value);
  case OrderedJson::value_t::string:
    return inlineString(value.get_ref<const std::string&>());
  default:
    return "null";
  }
}

std::string keyText(const std::string& key) {
  // Keys go through the same rules; a plain key that looks like a number would read back as
  // the same text anyway, but quoting keeps hand edits unambiguous.
  return inlineString(key);
}

void writeValue(std::string& out, const OrderedJson& value, int indent);

void writeLiteral(std::string& out, std::string_view s, int indent) {
  std::size_t trailing = 0;
  while (trailing < s.size() && s[s.size() - 1 - trailing] == '\n')
    ++trailing;
  // The mark tells a reader what to do with final line breaks: "|-" drops them, "|" keeps one and
  // "|+" keeps all. "a\nb" is written with "|-" and "a\n\n" with "|+".
  out += trailing == 0 ? "|-" : trailing == 1 ? "|" : "|+";
  out += '\n';
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const std::string_view body = s.substr(0, s.size() - trailing);
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos)
      end = body.size();
    const std::string_view line = body.substr(start, end - start);
    // Empty lines get no padding, which avoids trailing spaces; a literal block reads them as
    // empty either way.
    if (!line.empty())
      out += pad;
    out += line;
    out += '\n';
    start = end + 1;
  }
  // The loop above already ended the last text line with one break, so only the further ones are
  // added: two trailing breaks give one extra empty line.
  for (std::size_t i = 1; i < trailing; ++i)
    out += '\n';
}

/// What follows "key:" or "- ": the value and its line break. Collections start on the next
/// line at `indent`.
void writeAfterIndicator(std::string& out, const OrderedJson& value, int indent) {
  if (value.is_object() && !value.empty()) {
    out += '\n';
    writeValue(out, value, indent);
  } else if (value.is_array() && !value.empty()) {
    out += '\n';
    writeValue(out, value, indent);
  } else if (value.is_object()) {
    // Empty collections need the inline form, since a key with nothing after it would read back as
    // null.
    out += " {}\n";
  } else if (value.is_array()) {
    out += " []\n";
  } else if (value.is_string() &&
             value.get_ref<const std::string&>().find('\n') != std::string::npos &&
             fitsLiteralBlock(value.get_ref<const std::string&>())) {
    out += ' ';
    writeLiteral(out, value.get_ref<const std::string&>(), indent);
  } else {
    out += ' ';
    out += scalarText(value);
    out += '\n';
  }
}

void writeValue(std::string& out, const OrderedJson& value, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      const std::string k = keyText(key);
      if (k.size() > 1000) {
        // Implicit keys are limited to 1024 characters.
        out += pad + "? " + k + "\n" + pad + ":";
      } else {
        out += pad + k + ":";
      }
      // Nested content is indented by two more spaces, which also sets the padding of literal
      // blocks.
      writeAfterIndicator(out, item, indent + 2);
    }
    return;
  }
  if (value.is_array()) {
    for (const auto& item : value) {
      if ((item.is_object() || item.is_array()) && !item.empty()) {
        // Compact form: the collection's first line shares the line of its "- ".
        std::string nested;
        writeValue(nested, item, indent + 2);
        out += pad + "- ";
        // The nested text starts with indent + 2 spaces, and "- " after the padding takes up
        // exactly that width, so the first line drops them. At indent 0, "  a: 1\n  b: 2\n"
        // becomes "- a: 1\n  b: 2\n".
        out.append(nested, static_cast<std::size_t>(indent + 2), std::string::npos);
      } else {
        out += pad + "-";
        writeAfterIndicator(out, item, indent + 2);
      }
    }
    return;
  }
  out += pad + scalarText(value) + "\n";
}

} // namespace

Result<YamlMapping> parseYamlMapping(std::string_view text) {
  YamlMapping out;
  // Blank text is a valid empty mapping, not an error.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return out;
  JsonBuilder builder;
  try {
    std::istringstream stream{std::string(text)};
    YAML::Parser parser(stream);
    // Reads the first document only; further ones in the same text are ignored.
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    return Error{codes::kInvalidJson, "The YAML could not be read.", e.what()};
  } catch (const std::exception&) {
    // Reached by the builder's own fail(), whose message is in builder.error. YAML::Exception also
    // derives from std::exception, so its handler has to stay first.
    return Error{codes::kInvalidJson, "The YAML could not be read.", builder.error};
  }
  // Text holding only comments or a null gives an empty mapping, like blank text.
  if (!builder.root || builder.root->is_null())
    return out;
  if (!builder.root->is_object()) {
    return Error{codes::kInvalidJson, "The YAML is not a mapping of keys to values.",
                 "top level is not a mapping"};
  }
  out.value = std::move(*builder.root);
  out.scalarText = std::move(builder.scalarText);
  return out;
}

// Each entry ends with a line break, which joinFrontMatter() relies on. An empty mapping or a
// value that is no object gives an empty string.
std::string writeYamlMapping(const OrderedJson& mapping) {
  std::string out;
  if (mapping.is_object())
    writeValue(out, mapping, 0);
  return out;
}

FrontMatterText splitFrontMatter(std::string_view text) {
  auto trim = [](std::string_view s) {
    const auto isSpace = [](char c) {
      return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && isSpace(s.front()))
      s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
      s.remove_suffix(1);
    return std::string(s);
  };
  FrontMatterText out;
  // 0 doubles as the sign that there is no opening line; the whole text is then the body.
  std::size_t yamlStart = 0;
  if (text.substr(0, 4) == "---\n")
    yamlStart = 4;
  else if (text.substr(0, 5) == "---\r\n")
    yamlStart = 5;
  if (yamlStart == 0) {
    out.body = trim(text);
    return out;
  }
  // The closing line: "---" right after the opening line (empty YAML) or after a line break.
  std::size_t close = std::string_view::npos;
  std::size_t yamlEnd = 0;
  // The dashes must fill the line: "----" or "--- x" does not close the front matter, while "---"
  // at the very end of the text does.
  auto closesAt = [&](std::size_t pos) {
    if (text.substr(pos, 3) != "---")
      return false;
    const std::size_t after = pos + 3;
    return after == text.size() || text[after] == '\n' ||
           (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n');
  };
  // Tested apart because the search below looks only behind line breaks found after the opening
  // line and would miss a closing line that follows it directly.
  if (closesAt(yamlStart)) {
    close = yamlStart;
    yamlEnd = yamlStart;
  } else {
    for (std::size_t pos = text.find('\n', yamlStart); pos != std::string_view::npos;
         pos = text.find('\n', pos + 1)) {
      if (closesAt(pos + 1)) {
        close = pos + 1;
        // Leaves the line break before the closing line, LF or CRLF, out of the YAML. In "---\nid:
        // 1\n---\n" the YAML runs from 4 to 9 and is "id: 1".
        yamlEnd = (pos > yamlStart && text[pos - 1] == '\r') ? pos - 1 : pos;
        break;
      }
    }
  }
  // Without a closing line nothing is treated as YAML, and the opening dashes stay part of the
  // body.
  if (close == std::string_view::npos) {
    out.body = trim(text);
    return out;
  }
  out.framed = true;
  out.yaml = std::string(text.substr(yamlStart, yamlEnd - yamlStart));
  std::size_t bodyStart = close + 3;
  if (bodyStart < text.size() && text[bodyStart] == '\r')
    ++bodyStart;
  if (bodyStart < text.size() && text[bodyStart] == '\n')
    ++bodyStart;
  out.body = trim(text.substr(std::min(bodyStart, text.size())));
  return out;
}

// Expects yaml to be empty or to end with a line break, as writeYamlMapping() leaves it; otherwise
// the closing dashes would join the last entry's line. The blank line and final break added here
// are trimmed again by splitFrontMatter().
std::string joinFrontMatter(std::string_view yaml, std::string_view body) {
  std::string out;
  out.reserve(yaml.size() + body.size() + 12);
  out += "---\n";
  out += yaml;
  out += "---\n\n";
  out += body;
  out += '\n';
  return out;
}

} // namespace folio::storage
