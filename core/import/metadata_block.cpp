/*
 * Separates a leading YAML block from the Markdown text after it. splitMetadataBlock finds the two
 * marker lines, hands the lines between them to the YAML parser, and reads the wanted fields
 * through scalarField and authorField, whose text passes through cleanText. The result starts out
 * with the whole text as its body, so an early return leaves the text intact. `found` and the
 * shorter body are set only after a successful parse.
 */
#include "import/metadata_block.h"

#include "import/import_text.h"
#include "import/normalize.h"
#include "storage/folder_format_yaml.h"

#include <vector>

namespace folio::importing {

using namespace text;

namespace {

// `text` is a view into the text being scanned, so a Line must not outlive that text.
struct Line {
  std::string_view text; // without its line break
  std::size_t next = 0;  // where the following line starts
};

Line lineAt(std::string_view s, std::size_t pos) {
  const std::size_t nl = s.find('\n', pos);
  // The last line has no break; its `next` equals the size of the text, which tells the caller
  // that nothing follows.
  if (nl == std::string_view::npos)
    return {s.substr(pos), s.size()};
  return {s.substr(pos, nl - pos), nl + 1};
}

bool isAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

/// Values are Markdown: writers escape the marks they mean literally ("O\'Lee", "\*").
std::string unescapeMarkdown(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The character after the backslash is copied without being examined itself, so two
    // backslashes give one. A backslash before a letter or at the very end stays.
    if (s[i] == '\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1]))
      ++i;
    out += s[i];
  }
  return out;
}

std::optional<std::string> cleanText(std::string_view raw) {
  // Markup is stripped before escapes are resolved, so a title written \*Dawn\* keeps its literal
  // stars instead of losing them as emphasis.
  std::string s = unescapeMarkdown(stripInlineMarkup(normalizeTitle(raw)));
  if (isBlank(s))
    return std::nullopt;
  return s;
}

/// A top-level scalar as written: `title: 1984` is the title "1984", not a number.
std::optional<std::string> scalarField(const storage::YamlMapping& yaml, const std::string& key,
                                       const storage::OrderedJson& value) {
  if (value.is_string())
    return cleanText(value.get_ref<const std::string&>());
  if (value.is_number() || value.is_boolean()) {
    // The lookup needs the key as spelled in the file, not its lower-case form. The parsed value
    // is written out only when no source text was recorded.
    const auto text = yaml.scalarText.find(key);
    return cleanText(text != yaml.scalarText.end() ? text->second : value.dump());
  }
  return std::nullopt;
}

/// One author: a string, or a mapping with a `name` (as scholarly templates write them).
std::optional<std::string> personName(const storage::OrderedJson& value) {
  if (value.is_string())
    return cleanText(value.get_ref<const std::string&>());
  if (value.is_number())
    return cleanText(value.dump());
  if (value.is_object()) {
    const auto name = value.find("name");
    if (name != value.end() && name->is_string())
      return cleanText(name->get_ref<const std::string&>());
  }
  return std::nullopt;
}

std::optional<std::string> byline(const std::vector<std::string>& names) {
  if (names.empty())
    return std::nullopt;
  std::string out = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) {
    // The last name is joined with " and ", those between with a comma: three names give "A, B and
    // C".
    out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

std::optional<std::string> authorField(const storage::YamlMapping& yaml, const std::string& key,
                                       const storage::OrderedJson& value) {
  if (!value.is_array()) {
    if (value.is_object())
      return personName(value);
    return scalarField(yaml, key, value);
  }
  std::vector<std::string> names;
  for (const storage::OrderedJson& item : value) {
    // Items without a usable name are skipped; if none has one, byline gets an empty list and
    // there is no author.
    if (auto name = personName(item))
      names.push_back(std::move(*name));
  }
  return byline(names);
}

} // namespace

MetadataSplit splitMetadataBlock(std::string_view markdown, std::string_view filename) {
  MetadataSplit out;
  out.body = std::string(markdown);

  std::string_view text = markdown;
  // Offsets from here on count from after the byte order mark, while the default body still
  // includes it.
  if (startsWith(text, "\xEF\xBB\xBF"))
    text.remove_prefix(3);
  std::size_t pos = 0;
  Line open = lineAt(text, pos);
  while (isBlank(open.text) && open.next < text.size()) {
    pos = open.next;
    open = lineAt(text, pos);
  }
  // The marker may have trailing blanks but no leading ones, and at least one character must
  // follow its line.
  if (trimEnd(open.text) != "---" || open.next >= text.size())
    return out;
  // "---" with a blank line after it is a thematic break, not the start of a block.
  if (isBlank(lineAt(text, open.next).text))
    return out;

  std::size_t closeAt = std::string_view::npos;
  std::size_t bodyStart = 0;
  for (std::size_t p = open.next; p < text.size();) {
    const Line line = lineAt(text, p);
    const std::string_view t = trimEnd(line.text);
    // The first matching line closes the block. Only its end is trimmed, so an indented "---"
    // inside the YAML does not.
    if (t == "---" || t == "...") {
      closeAt = p;
      bodyStart = line.next;
      break;
    }
    p = line.next;
  }
  if (closeAt == std::string_view::npos)
    return out;

  const std::string_view yamlText = text.substr(open.next, closeAt - open.next);
  const auto parsed = storage::parseYamlMapping(yamlText);
  if (!parsed) {
    out.warning = "The metadata block at the top of " + std::string(filename) +
                  " could not be read; it was imported as text.";
    return out;
  }
  const storage::YamlMapping& yaml = parsed.value();
  for (const auto& [key, value] : yaml.value.items()) {
    // Keys match in any letter case, and the first to yield text wins: after a blank `Title`, a
    // later `title` is still read.
    const std::string name = lower(key);
    if (name == "title" && !out.metadata.title)
      out.metadata.title = scalarField(yaml, key, value);
    else if (name == "subtitle" && !out.metadata.subtitle)
      out.metadata.subtitle = scalarField(yaml, key, value);
    else if (name == "author" && !out.metadata.author)
      out.metadata.author = authorField(yaml, key, value);
  }
  // A block of other keys is still taken out, as Markdown tools do; the author hears of it in
  // case those lines were meant as text.
  if (!yaml.value.empty() && !out.metadata.title && !out.metadata.subtitle &&
      !out.metadata.author) {
    out.warning = "The metadata block at the top of " + std::string(filename) +
                  " holds no title, subtitle or author; it was left out of the text.";
  }
  out.found = true;
  out.body = std::string(text.substr(bodyStart));
  return out;
}

} // namespace folio::importing
