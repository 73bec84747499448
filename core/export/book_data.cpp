/*
 * Reads typed values out of resolved style groups, checks a JSON book record and turns it into
 * `BookData`, and converts stored style values to the types such a record needs. Reading runs top
 * down from `readBookData`: each reader takes its JSON value and that value's path, and the first
 * mismatch throws an error naming the path, so no partial book is returned. Chapter HTML is
 * parsed, cut into scenes, written back as HTML and parsed again into content trees. One table of
 * group rules drives both the strict check in `readStyle` and the lenient conversion in
 * `toRecordStyle`, so changing a property's type there changes both.
 */
#include "export/book_data.h"

#include "export/book_builder.h"

#include "content/html_dom.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/utf8.h"
#include "storage/base64.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace folio::exporting {

namespace {

// `ResolvedStyle::raw` returns a reference, so the null it gives for a missing property has to be
// an object that outlives the call.
const Json kNull = nullptr;

// Gives the same null pointer for groups that are not an object, for a missing or malformed group,
// and for a missing or null property, so the accessors treat all of these as "not set". The
// pointer leads into `groups` and lasts only as long as that value stays unchanged.
const Json* property(const Json& groups, std::string_view group, std::string_view key) {
  if (!groups.is_object())
    return nullptr;
  auto g = groups.find(group);
  if (g == groups.end() || !g->is_object())
    return nullptr;
  auto p = g->find(key);
  if (p == g->end() || p->is_null())
    return nullptr;
  return &*p;
}

// Accepts a number only when it fills the whole text apart from surrounding spaces: " +1.5 " gives
// 1.5, while "1.5em" and "" give nothing. `std::from_chars` ignores the locale, so the decimal
// sign is a point on every system.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ')
    ++begin;
  while (end > begin && end[-1] == ' ')
    --end;
  // Text made of spaces alone ends here; the next test reads `*begin`, which needs at least one
  // character left.
  if (begin == end)
    return std::nullopt;
  // `std::from_chars` does not accept a leading plus sign, so it is skipped by hand.
  if (*begin == '+')
    ++begin;
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Parsing may succeed on a prefix; comparing `ptr` with `end` is what rejects trailing units or
  // letters.
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

} // namespace

// Does no conversion: a number or boolean stored under this key gives nothing, just like a missing
// one.
std::optional<std::string> ResolvedStyle::string(std::string_view group,
                                                 std::string_view key) const {
  const Json* v = property(groups_, group, key);
  if (!v || !v->is_string())
    return std::nullopt;
  return v->get<std::string>();
}

std::optional<double> ResolvedStyle::number(std::string_view group, std::string_view key) const {
  const Json* v = property(groups_, group, key);
  if (!v)
    return std::nullopt;
  if (v->is_number())
    return v->get<double>();
  // Properties typed "any JSON value" (stackedTitleScale) may carry the number as text.
  if (v->is_string())
    return parseNumber(v->get<std::string>());
  return std::nullopt;
}

// Takes real booleans and the exact texts "true" and "false"; "True", "1" or a number give
// nothing, which a caller can tell apart from an explicit false.
std::optional<bool> ResolvedStyle::boolean(std::string_view group, std::string_view key) const {
  const Json* v = property(groups_, group, key);
  if (!v)
    return std::nullopt;
  if (v->is_boolean())
    return v->get<bool>();
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (s == "true")
      return true;
    if (s == "false")
      return false;
  }
  return std::nullopt;
}

// The reference points into this style's own groups or at the shared null, so it must not be kept
// longer than the style.
const Json& ResolvedStyle::raw(std::string_view group, std::string_view key) const {
  const Json* v = property(groups_, group, key);
  return v ? *v : kNull;
}

// ---- Reading the JSON record.

namespace {

/// Thrown inside the reader only; readBookData turns it into the error sentence.
struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being `[[noreturn]]`, this and `wrongType` let the readers use a pointer or value right after
// the check without an else branch.
[[noreturn]] void missing(const std::string& path) {
  throw RecordError(fmt::format("Invalid book record: missing field \"{}\".", path));
}
[[noreturn]] void wrongType(const std::string& path, const char* what) {
  throw RecordError(fmt::format("Invalid book record: \"{}\" must be {}.", path, what));
}

// Builds the dotted path shown in error sentences; an empty path stands for the record itself, so
// "" and "title" give "title", while "chapters[2]" and "title" give "chapters[2].title".
std::string join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Unlike `property`, an explicit null is returned as a value here, because some fields accept null
// and others must reject it.
const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string requiredString(const Json& object, const std::string& path, std::string_view key) {
  const Json* v = member(object, key);
  if (!v)
    missing(join(path, key));
  if (!v->is_string())
    wrongType(join(path, key), "a string");
  return v->get<std::string>();
}

/// A string or null; absent and null give nothing.
std::optional<std::string> optionalString(const Json& object, const std::string& path,
                                          std::string_view key) {
  const Json* v = member(object, key);
  if (!v || v->is_null())
    return std::nullopt;
  if (!v->is_string())
    wrongType(join(path, key), "a string or null");
  return v->get<std::string>();
}

/// An array that may be absent (empty) but never null.
const Json* optionalArray(const Json& object, const std::string& path, std::string_view key) {
  const Json* v = member(object, key);
  if (!v)
    return nullptr;
  if (!v->is_array())
    wrongType(join(path, key), "an array");
  return v;
}

const Json& requiredArray(const Json& object, const std::string& path, std::string_view key) {
  const Json* v = member(object, key);
  if (!v)
    missing(join(path, key));
  if (!v->is_array())
    wrongType(join(path, key), "an array");
  return *v;
}

// Runs before any `member` lookup on a nested value, so that a wrong shape is reported as such and
// not as a missing field.
void requireObject(const Json& value, const std::string& path) {
  if (!value.is_object())
    wrongType(path, "an object");
}

// The index counts from 0, so the third chapter appears in errors as "chapters[2]".
std::string indexed(std::string_view key, std::size_t i) { return fmt::format("{}[{}]", key, i); }

// Property types of the resolved style groups.
enum class PropType { String, Number, Boolean, Count, Any };

// States how one style group is checked and converted. A required group must be present in every
// style that is read; an optional one may be absent or null.
struct GroupRule {
  const char* name;
  bool required;
  /// Properties with another type than the group's default.
  std::vector<std::pair<const char*, PropType>> exceptions;
  PropType fallback; // every other property; Any: not checked
};

// The table is built once, on the first call, and shared afterwards. A property not listed as an
// exception takes its group's fallback type, so a new numeric property in a String group needs an
// entry here or the reader rejects its number. In groups that fall back to Any, such as
// `chapterHeading`, only the listed exceptions are checked.
const std::vector<GroupRule>& groupRules() {
  static const std::vector<GroupRule> rules = {
      {"typography", true, {}, PropType::String},
      {"spacing", true, {}, PropType::String},
      {"alignment", true, {}, PropType::String},
      {"ornamentation",
       true,
       {{"ornamentSize", PropType::Number},
        {"ornamentSizeAbove", PropType::Number},
        {"ornamentSizeBelow", PropType::Number},
        {"ornamentSizeLeft", PropType::Number},
        {"ornamentSizeRight", PropType::Number},
        {"cornerOrnamentSize", PropType::Number},
        {"ornamentAboveFlipH", PropType::Boolean},
        {"ornamentAboveFlipV", PropType::Boolean},
        {"ornamentBelowFlipH", PropType::Boolean},
        {"ornamentBelowFlipV", PropType::Boolean},
        {"ornamentLeftFlipH", PropType::Boolean},
        {"ornamentLeftFlipV", PropType::Boolean},
        {"ornamentRightFlipH", PropType::Boolean},
        {"ornamentRightFlipV", PropType::Boolean},
        {"ornamentFlipH", PropType::Boolean},
        {"ornamentFlipV", PropType::Boolean}},
       PropType::String},
      {"openingScene",
       false,
       {{"dropCapEnabled", PropType::Boolean},
        {"raisedInitialEnabled", PropType::Boolean},
        {"indentSuppression", PropType::Boolean},
        {"dropCapLines", PropType::Count},
        {"textTransformWordCount", PropType::Count},
        {"raisedInitialScale", PropType::Number}},
       PropType::String},
      {"chapterHeading", false, {{"stackedGap", PropType::String}}, PropType::Any},
      {"blockquoteAttribution", false, {}, PropType::String},
      {"runningContent",
       false,
       {{"leftPage", PropType::String},
        {"rightPage", PropType::String},
        {"suppressFirstPage", PropType::Boolean}},
       PropType::Any},
      {"printTypography", false, {}, PropType::Any},
      {"titlePageElements", false, {}, PropType::String},
  };
  return rules;
}

PropType typeOf(const GroupRule& rule, std::string_view key) {
  for (const auto& [name, type] : rule.exceptions) {
    if (key == name)
      return type;
  }
  return rule.fallback;
}

// Null passes for every type, since it means the property is not set. Nothing is converted here:
// the text "12" fails for a Number property, although `convert` would accept it.
void checkProperty(const Json& value, PropType type, const std::string& path) {
  if (value.is_null())
    return;
  switch (type) {
  case PropType::String:
    if (!value.is_string())
      wrongType(path, "a string or null");
    break;
  case PropType::Number:
    if (!value.is_number())
      wrongType(path, "a number or null");
    break;
  case PropType::Boolean:
    if (!value.is_boolean())
      wrongType(path, "true, false or null");
    break;
  case PropType::Count:
    // The integer test looks at how the JSON number is stored, so 3 passes and 3.0 does not.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
      wrongType(path, "a whole number of at least 0, or null");
    break;
  case PropType::Any:
    break;
  }
}

// Copies only the groups named in the rules, so an unknown group in the input is dropped without
// an error. Unknown properties inside a known group are kept if they fit the fallback type.
ResolvedStyle readStyle(const Json& value, const std::string& path) {
  requireObject(value, path);
  Json groups = Json::object();
  for (const GroupRule& rule : groupRules()) {
    const Json* group = member(value, rule.name);
    const std::string groupPath = join(path, rule.name);
    // An optional group that is null counts as absent. A required group that is null passes this
    // test and is then reported by `requireObject` as having the wrong type, not as missing.
    if (!group || (!rule.required && group->is_null())) {
      if (rule.required)
        missing(groupPath);
      continue;
    }
    requireObject(*group, groupPath);
    for (auto it = group->begin(); it != group->end(); ++it) {
      checkProperty(it.value(), typeOf(rule, it.key()), join(groupPath, it.key()));
    }
    groups[rule.name] = *group;
  }
  return ResolvedStyle(std::move(groups));
}

// Image bytes travel through JSON as Base64 and are decoded here, so the rest of the program works
// with raw bytes. Text that does not decode fails the whole record; absent or null image data
// leaves the field at its default.
OrnamentData readOrnament(const Json& value, const std::string& path) {
  requireObject(value, path);
  OrnamentData o;
  o.type = requiredString(value, path, "type");
  o.value = requiredString(value, path, "value");
  o.previewText = requiredString(value, path, "previewText");
  if (const Json* size = member(value, "defaultSize"); size && !size->is_null()) {
    if (!size->is_number())
      wrongType(join(path, "defaultSize"), "a number or null");
    o.defaultSize = size->get<double>();
  }
  if (auto data = optionalString(value, path, "imageData")) {
    auto bytes = storage::decodeBase64(*data);
    if (!bytes)
      wrongType(join(path, "imageData"), "Base64 text or null");
    o.imageData = std::move(*bytes);
  }
  o.imageExt = optionalString(value, path, "imageExt").value_or("");
  return o;
}

// Compares whole class names, not substrings: a div with class "scene-header-number" does not
// match "scene-header". The comparison is case-sensitive, and the names may be separated by any
// amount of whitespace.
bool hasClass(const content::dom::Dom& dom, int node, std::string_view name) {
  const char* classes = dom.attribute(node, "class");
  if (!classes)
    return false;
  std::string_view list(classes);
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i])))
      ++i;
    std::size_t start = i;
    while (i < list.size() && !std::isspace(static_cast<unsigned char>(list[i])))
      ++i;
    if (list.substr(start, i - start) == name)
      return true;
  }
  return false;
}

// Lists the elements that HTML defines as having no content and no end tag; `writeNode` depends on
// it to decide when to stop after the start tag.
bool isVoid(GumboTag tag) {
  switch (tag) {
  case GUMBO_TAG_AREA:
  case GUMBO_TAG_BASE:
  case GUMBO_TAG_BR:
  case GUMBO_TAG_COL:
  case GUMBO_TAG_EMBED:
  case GUMBO_TAG_HR:
  case GUMBO_TAG_IMG:
  case GUMBO_TAG_INPUT:
  case GUMBO_TAG_LINK:
  case GUMBO_TAG_META:
  case GUMBO_TAG_SOURCE:
  case GUMBO_TAG_TRACK:
  case GUMBO_TAG_WBR:
    return true;
  default:
    return false;
  }
}

/// Writes a parsed node back as HTML for the content parser. Unknown elements are written as
/// their children alone, which is what the content parser keeps of them anyway.
void writeNode(const content::dom::Dom& dom, int index, std::string& out) {
  const content::dom::DomNode& node = dom.at(index);
  if (node.isText) {
    content::appendEscapedText(out, node.text);
    return;
  }
  // Nodes marked foreign are handled like unknown elements: their own tag is left out, but their
  // children are still written.
  const bool named = node.tag != GUMBO_TAG_UNKNOWN && !node.foreign;
  if (named) {
    const char* name = gumbo_normalized_tagname(node.tag);
    out += '<';
    out += name;
    for (const auto& [key, value] : node.attrs) {
      // Names the content parser could read differently from how they were parsed are dropped.
      const bool plainName =
          !key.empty() &&
          key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_:") == std::string::npos;
      if (!plainName)
        continue;
      out += ' ';
      out += key;
      out += "=\"";
      // The parser has already decoded the attribute values, so they must be escaped again, or a
      // quote in a value would end the attribute early.
      content::appendEscapedAttribute(out, value);
      out += '"';
    }
    out += '>';
    // Returning here also skips the end tag. That matters for `br`, because HTML parsers read a
    // stray `</br>` as another line break.
    if (isVoid(node.tag))
      return;
  }
  for (int child : node.children)
    writeNode(dom, child, out);
  if (named) {
    out += "</";
    out += gumbo_normalized_tagname(node.tag);
    out += '>';
  }
}

// Joins the text of all descendants in document order with nothing in between, so a number split
// over two inline elements, "1" and "2", comes out as "12".
std::string textOf(const content::dom::Dom& dom, int index) {
  const content::dom::DomNode& node = dom.at(index);
  if (node.isText)
    return node.text;
  std::string out;
  for (int child : node.children)
    out += textOf(dom, child);
  return out;
}

// Turns each run of whitespace into one space and trims both ends: "  a \n b " gives "a b". A
// space is written only once another character follows, which removes trailing ones, and it is not
// remembered while `out` is empty, which removes leading ones. No-break spaces are kept.
std::string collapseSpaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Adds to the header instead of replacing it: with two blocks in one scene, the lines of both are
// kept in document order and the later readable number wins.
void readHeaderBlock(const content::dom::Dom& dom, int div, SceneHeader& header) {
  // The lines may sit at any depth inside the block; walk it in document order.
  std::vector<int> stack(dom.at(div).children.rbegin(), dom.at(div).children.rend());
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const content::dom::DomNode& node = dom.at(i);
    if (node.isText)
      continue;
    // Each paragraph is one header line and is read as a whole; its children are never pushed on
    // the stack, so its text is not visited twice.
    if (node.tag == GUMBO_TAG_P) {
      const std::string value = collapseSpaces(textOf(dom, i));
      if (hasClass(dom, i, "scene-header-number")) {
        // "Scene 3": the number is the last run of digits.
        std::size_t end = value.find_last_of("0123456789");
        // For "Scene 12", `end` is 7 and the last non-digit before it is the space at 5, so
        // `start` is 6 and the number is 12. Text that is all digits finds no such character and
        // starts at 0. Without digits, or with a number too large for an int, the header's number
        // stays as it was.
        if (end != std::string::npos) {
          std::size_t start = value.find_last_not_of("0123456789", end);
          start = start == std::string::npos ? 0 : start + 1;
          int number = 0;
          auto [ptr, ec] = std::from_chars(value.data() + start, value.data() + end + 1, number);
          if (ec == std::errc())
            header.number = number;
        }
        continue;
      }
      // The class decides which field a line belongs to, and the first match ends the search, so a
      // paragraph adds at most one line. A line with no text is dropped, and a paragraph with none
      // of these classes is ignored.
      for (model::HeaderField field : model::defaultHeaderOrder()) {
        if (hasClass(dom, i, std::string("scene-header-") + model::headerFieldName(field))) {
          if (!value.empty())
            header.lines.push_back({field, value});
          break;
        }
      }
      continue;
    }
    // Children are pushed last to first, so the first one is popped next and the walk keeps
    // document order.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back(*it);
  }
}

/// A chapter's content fragment as scenes: split at scene-break rules, with each scene-header
/// block read into its scene's header.
std::vector<BookScene> readChapterScenes(std::string_view html) {
  // Cleaning the UTF-8 and capping the nesting both come before parsing, because `writeNode` and
  // `textOf` recurse once per nesting level of the parsed tree.
  std::string input = content::utf8::sanitize(html);
  if (auto capped = content::capNestingDepth(input, content::kMaxHtmlNestingDepth)) {
    input = std::move(*capped);
  }
  const content::dom::Dom dom = content::dom::readHtml5(input);
  // Starts with one scene, so `scenes.back()` is valid throughout and empty content still gives
  // one empty scene. Two breaks give three scenes, even if nothing stands between them.
  std::vector<BookScene> scenes(1);
  std::string pending;
  // Parses the HTML gathered so far into the current scene. It must run before a new scene is
  // appended, or the content would land in the wrong one.
  auto finish = [&] {
    scenes.back().content = content::parseHtml(pending);
    pending.clear();
  };
  // Only top-level nodes are tested, so a scene break or header block nested inside another
  // element is written out as ordinary content.
  for (int child : dom.at(0).children) {
    const content::dom::DomNode& node = dom.at(child);
    if (!node.isText && node.tag == GUMBO_TAG_HR && hasClass(dom, child, "scene-break")) {
      finish();
      scenes.emplace_back();
      continue;
    }
    // The block goes to the header and not into `pending`, so its lines do not appear a second
    // time in the scene's text.
    if (!node.isText && node.tag == GUMBO_TAG_DIV && hasClass(dom, child, "scene-header")) {
      readHeaderBlock(dom, child, scenes.back().header);
      continue;
    }
    writeNode(dom, child, pending);
  }
  // No break follows the last scene, so its content is still waiting in `pending`.
  finish();
  return scenes;
}

// The defaults apply when a field is absent or null, but not when it is an empty string: a
// `headingLabel` of "" stays empty, while a missing one takes the title. The title must therefore
// be read before the label.
ChapterData readChapter(const Json& value, const std::string& path) {
  requireObject(value, path);
  ChapterData c;
  c.id = requiredString(value, path, "id");
  c.title = requiredString(value, path, "title");
  const std::string content = requiredString(value, path, "content");
  c.headingLabel = optionalString(value, path, "headingLabel").value_or(c.title);
  c.headingTitle = optionalString(value, path, "headingTitle").value_or("");
  c.headingLayout = optionalString(value, path, "headingLayout").value_or("inline");
  c.headingSeparator = optionalString(value, path, "headingSeparator").value_or(":");
  c.headingTitlePage = optionalString(value, path, "headingTitlePage").value_or("off");
  c.subtitle = optionalString(value, path, "subtitle").value_or("");
  c.partId = optionalString(value, path, "partId");
  c.scenes = readChapterScenes(content);
  return c;
}

// Follows the same default rules as `readChapter` but with other values: a part without heading
// settings is "stacked" with no separator, where a chapter is "inline" with a colon.
PartData readPart(const Json& value, const std::string& path) {
  requireObject(value, path);
  PartData p;
  p.id = requiredString(value, path, "id");
  p.title = requiredString(value, path, "title");
  p.headingLabel = optionalString(value, path, "headingLabel").value_or(p.title);
  p.headingTitle = optionalString(value, path, "headingTitle").value_or("");
  p.headingLayout = optionalString(value, path, "headingLayout").value_or("stacked");
  p.headingSeparator = optionalString(value, path, "headingSeparator").value_or("");
  return p;
}

// The content becomes a single tree; unlike chapters, sections are not split at scene breaks and
// their header blocks are not picked out.
SectionData readSection(const Json& value, const std::string& path) {
  requireObject(value, path);
  SectionData s;
  s.label = requiredString(value, path, "label");
  s.content = content::parseHtml(requiredString(value, path, "content"));
  s.sectionType = requiredString(value, path, "sectionType");
  if (auto id = optionalString(value, path, "id"))
    s.id = *id;
  return s;
}

BookData readRecord(const Json& record) {
  if (!record.is_object())
    throw RecordError("Invalid book record: the book must be an object.");
  BookData book;
  book.title = requiredString(record, "", "title");
  book.author = optionalString(record, "", "author");
  book.trimSize = optionalString(record, "", "trimSize").value_or("5.5x8.5");
  // Absent keeps the default of `BookData`, but null is an error here, unlike for the optional
  // text fields.
  if (const Json* facing = member(record, "facingPages")) {
    if (!facing->is_boolean())
      wrongType("facingPages", "true or false");
    book.facingPages = facing->get<bool>();
  }
  // Both arrays are checked before any chapter is read, so a missing "parts" is reported ahead of
  // errors inside a chapter. Either may be empty.
  const Json& chapters = requiredArray(record, "", "chapters");
  const Json& parts = requiredArray(record, "", "parts");
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    book.chapters.push_back(readChapter(chapters[i], indexed("chapters", i)));
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    book.parts.push_back(readPart(parts[i], indexed("parts", i)));
  }
  if (const Json* front = optionalArray(record, "", "frontMatter")) {
    for (std::size_t i = 0; i < front->size(); ++i) {
      book.frontMatter.push_back(readSection((*front)[i], indexed("frontMatter", i)));
    }
  }
  if (const Json* back = optionalArray(record, "", "backMatter")) {
    for (std::size_t i = 0; i < back->size(); ++i) {
      book.backMatter.push_back(readSection((*back)[i], indexed("backMatter", i)));
    }
  }
  // Absent styles leave the map empty, but null is an error. Each target that is present must
  // bring all the required groups.
  if (const Json* styles = member(record, "styles")) {
    requireObject(*styles, "styles");
    for (auto it = styles->begin(); it != styles->end(); ++it) {
      book.styles[it.key()] = readStyle(it.value(), join("styles", it.key()));
    }
  }
  if (const Json* library = member(record, "ornamentLibrary")) {
    requireObject(*library, "ornamentLibrary");
    for (auto it = library->begin(); it != library->end(); ++it) {
      book.ornamentLibrary[it.key()] = readOrnament(it.value(), join("ornamentLibrary", it.key()));
    }
  }
  return book;
}

} // namespace

// Catches only the reader's own error, whose text is already a full sentence such as: Invalid book
// record: missing field "chapters[2].title". Other exceptions, such as running out of memory, pass
// through to the caller.
Result<BookData> readBookData(const Json& record) {
  try {
    return readRecord(record);
  } catch (const RecordError& e) {
    return Error{"invalid_book", e.what(), {}};
  }
}

// ---- Converting resolved styles to the record's types.

namespace {

// Writes whole values without a fraction, so 12.0 gives "12" and 1.5 gives "1.5".
std::string numberText(double value) {
  if (value == static_cast<double>(static_cast<long long>(value)) && value > -1e15 &&
      value < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return fmt::format("{}", value);
}

// The lenient counterpart of `checkProperty`: it never reports an error but gives null, meaning
// "not set", for a value it cannot convert. For a Number, "12" becomes 12 and "12pt" becomes null;
// for a String, 1.5 becomes "1.5" and true becomes "true".
Json convert(const Json& value, PropType type) {
  if (value.is_null())
    return nullptr;
  switch (type) {
  case PropType::String:
    if (value.is_string())
      return value;
    if (value.is_number())
      return numberText(value.get<double>());
    if (value.is_boolean())
      return value.get<bool>() ? "true" : "false";
    return nullptr;
  case PropType::Number:
    if (value.is_number())
      return value;
    if (value.is_string()) {
      if (auto n = parseNumber(value.get<std::string>()))
        return *n;
    }
    return nullptr;
  case PropType::Boolean:
    if (value.is_boolean())
      return value;
    // Comparing JSON with a text is true only for a string of exactly that content, so numbers and
    // other types fall through to null.
    if (value == "true")
      return true;
    if (value == "false")
      return false;
    return nullptr;
  case PropType::Count: {
    std::optional<double> n;
    if (value.is_number())
      n = value.get<double>();
    if (value.is_string())
      n = parseNumber(value.get<std::string>());
    // Drops negative and fractional values instead of rounding them: "3" and 3.0 both give 3,
    // while 2.5 and -1 give null.
    if (!n || *n < 0 || *n != static_cast<double>(static_cast<long long>(*n)))
      return nullptr;
    // Stored as an integer, not a double, because `checkProperty` accepts a Count only in integer
    // form.
    return static_cast<std::uint64_t>(*n);
  }
  case PropType::Any:
    return value;
  }
  return nullptr;
}

} // namespace

// Converts a copy, so the caller's groups stay unchanged. Groups not named in the rules are kept
// as they are, whereas `readStyle` drops them.
ResolvedStyle toRecordStyle(const Json& resolvedGroups) {
  Json groups = resolvedGroups.is_object() ? resolvedGroups : Json::object();
  for (const GroupRule& rule : groupRules()) {
    auto it = groups.find(rule.name);
    if (it == groups.end() || !it->is_object()) {
      if (rule.required) {
        // A required group that is missing or not an object becomes an empty one, which satisfies
        // the reader's check with every property unset. A malformed optional group is removed
        // instead, as if it had not been given.
        groups[rule.name] = Json::object();
      } else if (it != groups.end()) {
        groups.erase(it);
      }
      continue;
    }
    // Values are replaced in place and no key is added or removed, so the iterator stays valid. A
    // property that cannot be converted keeps its key with a null value, which the accessors read
    // as not set.
    for (auto p = it->begin(); p != it->end(); ++p) {
      p.value() = convert(p.value(), typeOf(rule, p.key()));
    }
  }
  return ResolvedStyle(std::move(groups));
}

} // namespace folio::exporting
