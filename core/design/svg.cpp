/*
 * Parses SVG text with a small XML reader, then either rewrites it in a reduced form or lists the
 * rules it breaks. Reader turns the markup into a tree of Node, or stops at the first error with a
 * short phrase that the public functions build into their message. sanitizeSvg hands the tree to
 * writeClean, which copies out what the two drawing lists and safeValue let through;
 * checkLibrarySvg hands it to checkNode, which collects sentences and changes nothing. The output
 * is built from the tree, so comments, processing instructions, document types and text are left
 * behind.
 */
#include "design/svg.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

namespace folio::design {
namespace {

// One parsed element. It owns its strings and children, so the tree can outlive the markup it was
// read from.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<Node>> children;
  // CDATA content is added here too; where the text stood among the children is not kept.
  std::string text; // character data directly inside, concatenated
  // Set on the root node alone, at the end of Reader::document.
  bool externalDoctype = false;
};

// The root has depth 0 and a depth above this fails, so at most 65 elements are open at once. This
// bounds the recursion here and in the later walks over the tree.
constexpr int kMaxDepth = 64;

// A cursor over the markup: the parsing methods start at pos_ and, on success, leave it just past
// what they read. A Reader serves for one document, since pos_ and externalDoctype_ are not set
// back, and the viewed text must outlive it.
class Reader {
public:
  explicit Reader(std::string_view s) : s_(s) {}

  // Reads the root element and what may stand around it. `error` must come in empty, because
  // fail() keeps a message that is already there.
  std::unique_ptr<Node> document(std::string& error) {
    bool sawDoctype = false;
    std::unique_ptr<Node> root;
    skipSpace();
    while (pos_ < s_.size()) {
      // The longer openings are tested before the bare "<", which would match them as well.
      if (starts("<?")) {
        if (!skipPast("?>"))
          return fail(error, "an unterminated processing instruction");
      } else if (starts("<!--")) {
        if (!skipPast("-->"))
          return fail(error, "an unterminated comment");
      } else if (starts("<!DOCTYPE")) {
        if (!doctype(sawDoctype))
          return fail(error, "an unterminated document type");
      } else if (starts("<")) {
        if (root)
          return fail(error, "a second root element");
        root = element(0, error);
        if (!root)
          return nullptr;
      } else {
        return fail(error, "text outside the root element");
      }
      skipSpace();
    }
    if (!root)
      return fail(error, "no root element");
    // The flag is found while the document type is skipped, which may be before a root node
    // exists, so it is copied over at the end.
    root->externalDoctype = externalDoctype_;
    return root;
  }

private:
  // Returns null so that a caller can record the reason and leave in one statement.
  std::unique_ptr<Node> fail(std::string& error, const char* what) {
    if (error.empty())
      error = what;
    return nullptr;
  }

  // Near the end of the input substr gives a shorter view, so the test is simply false. pos_ must
  // not exceed s_.size(), or substr throws.
  bool starts(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }
  // The search starts at pos_, on the opening mark itself. When `end` is not found, pos_ stays
  // where it was.
  bool skipPast(std::string_view end) {
    std::size_t at = s_.find(end, pos_);
    if (at == std::string_view::npos)
      return false;
    pos_ = at + end.size();
    return true;
  }
  void skipSpace() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
      ++pos_;
  }
  // The cast matters: isalnum is undefined for the negative values a plain char may hold.
  static bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' ||
           c == '.';
  }
  // The result may be empty and pos_ unmoved; the callers refuse that as malformed or mismatched.
  std::string name() {
    std::size_t start = pos_;
    while (pos_ < s_.size() && nameChar(s_[pos_]))
      ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // A document type is skipped, internal subset included: its entities are never expanded, so
  // a reference to one fails later as an unknown entity.
  bool doctype(bool& seen) {
    seen = true;
    // Brackets are counted so that a ">" in the internal subset does not end the search: in
    // <!DOCTYPE svg [<!ELEMENT a ANY>]> the first ">" is met at bracket 1 and passed over, the
    // last at bracket 0.
    std::size_t close = pos_;
    int bracket = 0;
    for (; close < s_.size(); ++close) {
      char c = s_[close];
      if (c == '[')
        ++bracket;
      else if (c == ']')
        --bracket;
      else if (c == '>' && bracket <= 0)
        break;
    }
    if (close >= s_.size())
      return false;
    std::string_view decl = s_.substr(pos_, close - pos_);
    if (decl.find("SYSTEM") != std::string_view::npos ||
        decl.find("PUBLIC") != std::string_view::npos)
      externalDoctype_ = true;
    pos_ = close + 1;
    return true;
  }

  // Appends `raw` to `out` with its references resolved. After a failure `out` may hold part of
  // the text, and the callers drop it.
  bool decode(std::string_view raw, std::string& out, std::string& error) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      std::size_t semi = raw.find(';', i);
      // The distance counts from the "&", so at most 11 characters may stand before the ";":
      // "&#x1F600;" has a distance of 8. Without the limit a bare "&" would pair with a semicolon
      // far along the text.
      if (semi == std::string_view::npos || semi - i > 12) {
        error = "a stray \"&\"";
        return false;
      }
      std::string_view ent = raw.substr(i + 1, semi - i - 1);
      if (ent == "lt")
        out += '<';
      else if (ent == "gt")
        out += '>';
      else if (ent == "amp")
        out += '&';
      else if (ent == "quot")
        out += '"';
      else if (ent == "apos")
        out += '\'';
      else if (!ent.empty() && ent[0] == '#') {
        unsigned long cp = 0;
        bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
        std::string digits(ent.substr(hex ? 2 : 1));
        // Eight digits keep cp within 32 bits (FFFFFFFF in hex, 99999999 in decimal), so the sum
        // below cannot wrap round.
        if (digits.empty() || digits.size() > 8) {
          error = "a malformed character reference";
          return false;
        }
        for (char c : digits) {
          // A hex letter gives 10 to 15 in either case; a letter in a decimal reference gives -1
          // and is refused.
          int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                        : -1;
          if (v < 0) {
            error = "a malformed character reference";
            return false;
          }
          cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        // Surrogates and values above 10FFFF have no valid UTF-8 form, and zero is not an XML
        // character.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          error = "a character reference outside Unicode";
          return false;
        }
        appendUtf8(out, cp);
      } else {
        error = "an unknown entity";
        return false;
      }
      // Continues after the ";", since the loop adds one more.
      i = semi;
    }
    return true;
  }

  // Expects a code point that decode has already range-checked. For example E9 takes the two-byte
  // branch: C0|3 and 80|29 give C3 A9.
  static void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80)
      out += char(cp);
    else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // Expects pos_ on the "<" of a start tag. Returns the node with pos_ past its "/>" or end tag,
  // or null with `error` set.
  std::unique_ptr<Node> element(int depth, std::string& error) {
    if (depth > kMaxDepth)
      return fail(error, "elements nested too deeply");
    ++pos_; // '<'
    auto node = std::make_unique<Node>();
    node->name = name();
    if (node->name.empty())
      return fail(error, "a malformed tag");
    std::set<std::string> seen;
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size())
        return fail(error, "an unterminated tag");
      if (starts("/>")) {
        pos_ += 2;
        return node;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      std::string attr = name();
      if (attr.empty())
        return fail(error, "a malformed attribute");
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=')
        return fail(error, "an attribute without a value");
      ++pos_;
      skipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
        return fail(error, "an unquoted attribute value");
      char quote = s_[pos_++];
      std::size_t end = s_.find(quote, pos_);
      if (end == std::string_view::npos)
        return fail(error, "an unterminated attribute value");
      std::string_view raw = s_.substr(pos_, end - pos_);
      // Tested on the raw text, before decoding, so a value that writes the character as "&lt;" is
      // accepted.
      if (raw.find('<') != std::string_view::npos)
        return fail(error, "a \"<\" inside an attribute value");
      std::string value;
      if (!decode(raw, value, error))
        return nullptr;
      pos_ = end + 1;
      // XML forbids repeats, and attribute() relies on it: it returns the first match as the one
      // value.
      if (!seen.insert(attr).second)
        return fail(error, "a repeated attribute");
      node->attributes.emplace_back(std::move(attr), std::move(value));
    }
    // Content up to the matching end tag.
    for (;;) {
      if (pos_ >= s_.size())
        return fail(error, "an element without its end tag");
      // The order of these tests matters: the end tag, comment, CDATA and "<!" forms all begin
      // with "<" and must be ruled out before a child element is read.
      if (starts("</")) {
        pos_ += 2;
        std::string closing = name();
        skipSpace();
        if (closing != node->name || pos_ >= s_.size() || s_[pos_] != '>')
          return fail(error, "mismatched end tag");
        ++pos_;
        return node;
      }
      if (starts("<!--")) {
        if (!skipPast("-->"))
          return fail(error, "an unterminated comment");
      } else if (starts("<![CDATA[")) {
        // Nine is the length of the opening mark, and the 3 taken off below is that of "]]>". The
        // content is copied without decoding, so "a&b" is valid here.
        std::size_t start = pos_ + 9;
        if (!skipPast("]]>"))
          return fail(error, "an unterminated CDATA section");
        node->text += std::string(s_.substr(start, pos_ - 3 - start));
      } else if (starts("<?")) {
        if (!skipPast("?>"))
          return fail(error, "an unterminated processing instruction");
      } else if (starts("<!")) {
        return fail(error, "a declaration inside an element");
      } else if (s_[pos_] == '<') {
        auto child = element(depth + 1, error);
        if (!child)
          return nullptr;
        node->children.push_back(std::move(child));
      } else {
        std::size_t next = s_.find('<', pos_);
        // With no further "<" the rest counts as text, and the next turn of the loop reports the
        // missing end tag.
        if (next == std::string_view::npos)
          next = s_.size();
        std::string text;
        if (!decode(s_.substr(pos_, next - pos_), text, error))
          return nullptr;
        node->text += text;
        pos_ = next;
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool externalDoctype_ = false;
};

// Names match by exact case. A child element that is not listed is dropped with everything below
// it.
const std::set<std::string, std::less<>> kDrawingElements{
    "svg",      "g",       "path", "circle",         "ellipse",        "rect", "line",
    "polyline", "polygon", "defs", "linearGradient", "radialGradient", "stop", "clipPath"};

// An attribute that is not listed is dropped, among them style, class, href, xmlns and the event
// attributes. A name added here still has its value tested by safeValue.
const std::set<std::string, std::less<>> kDrawingAttributes{
    // geometry
    "d", "cx", "cy", "r", "rx", "ry", "x", "y", "x1", "y1", "x2", "y2", "width", "height", "points",
    "viewBox", "preserveAspectRatio", "transform", "pathLength", "version",
    // paint
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-linecap",
    "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset",
    "stroke-opacity", "opacity", "color", "clip-path", "clip-rule", "display", "visibility",
    "vector-effect", "shape-rendering",
    // gradients and clip paths, referenced inside the drawing by id
    "id", "offset", "stop-color", "stop-opacity", "gradientUnits", "gradientTransform",
    "spreadMethod", "fx", "fy", "fr", "clipPathUnits"};

// One to 64 letters, digits, "_" or "-".
bool isIdText(std::string_view s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A value may name something only inside the drawing: "url(#id)" and nothing else that loads.
bool safeValue(std::string_view name, std::string_view value) {
  // Tests run on a copy in lower case without white space, so "URL( #a )" is seen as "url(#a)".
  // writeClean still emits the value as it was written.
  std::string v = lower(value);
  v.erase(std::remove_if(v.begin(), v.end(),
                         [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
          v.end());
  if (v.find("javascript:") != std::string::npos || v.find("data:") != std::string::npos ||
      v.find("expression(") != std::string::npos || v.find("@import") != std::string::npos)
    return false;
  std::size_t at = 0;
  // Checks every "url(" in the value, so one good reference does not let a second one through.
  while ((at = v.find("url(", at)) != std::string::npos) {
    std::size_t close = v.find(')', at);
    if (close == std::string::npos)
      return false;
    std::string_view inner = std::string_view(v).substr(at + 4, close - at - 4);
    // Takes one character off each end of a quoted target: '#a' has size 4 and leaves #a. A lone
    // quote leaves nothing and is refused below.
    if (!inner.empty() && (inner.front() == '"' || inner.front() == '\''))
      inner = inner.substr(1, inner.size() >= 2 ? inner.size() - 2 : 0);
    if (inner.size() < 2 || inner[0] != '#' || !isIdText(inner.substr(1)))
      return false;
    at = close;
  }
  // The id is tested as written, not in the squeezed copy, so "a b" is refused.
  if (name == "id" && !isIdText(value))
    return false;
  return true;
}

// The reader has resolved the references, so special characters must become references again: a
// value held as "a&b" would otherwise break the output.
void escape(std::string& out, std::string_view s, bool attribute) {
  for (char c : s) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      if (attribute)
        out += "&quot;";
      else
        out += c;
      break;
    default:
      out += c;
    }
  }
}

// Writes the element and, by recursion, its kept children. The name goes out unescaped, so it must
// be checked beforehand: sanitizeSvg does so for the root, the filter below for children.
void writeClean(const Node& node, std::string& out, bool root) {
  out += '<';
  out += node.name;
  // The input's own xmlns is not a listed attribute and is dropped, so the root declares the
  // namespace afresh.
  if (root) {
    out += " xmlns=\"";
    out += kSvgNamespace;
    out += '"';
  }
  for (const auto& [name, value] : node.attributes) {
    if (!kDrawingAttributes.count(name) || !safeValue(name, value))
      continue;
    out += ' ';
    out += name;
    out += "=\"";
    escape(out, value, true);
    out += '"';
  }
  // Children are chosen before the start tag is closed, so an element that loses them all is
  // written as "<g/>". A nested svg is dropped although its name is listed.
  std::vector<const Node*> kept;
  for (const auto& child : node.children)
    if (kDrawingElements.count(child->name) && child->name != "svg")
      kept.push_back(child.get());
  if (kept.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Node* child : kept)
    writeClean(*child, out, false);
  out += "</";
  out += node.name;
  out += '>';
}

// Digits alone: "24" passes, while "24px", "1.5", "-1" and empty text do not.
bool isInteger(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// Exact-case lookup. The pointer refers into `node` and is valid as long as the node is unchanged;
// null means the attribute is absent.
const std::string* attribute(const Node& node, std::string_view name) {
  for (const auto& [n, v] : node.attributes)
    if (n == name)
      return &v;
  return nullptr;
}

// Adds a sentence for each broken rule in this element, then goes on to its children, so one call
// reports the whole tree.
void checkNode(const Node& node, std::vector<std::string>& problems, bool root) {
  // Narrower than kDrawingElements: defs, gradients and clip paths are reported here although
  // sanitizeSvg keeps them.
  static const std::set<std::string, std::less<>> kShapes{
      "svg", "g", "path", "circle", "ellipse", "rect", "line", "polyline", "polygon"};
  if (!kShapes.count(node.name) || (!root && node.name == "svg"))
    problems.push_back("The element <" + node.name + "> is not a path or basic shape.");
  // White space between tags is allowed, so indented files pass.
  if (std::any_of(node.text.begin(), node.text.end(),
                  [](char c) { return !std::isspace(static_cast<unsigned char>(c)); }))
    problems.push_back("The element <" + node.name + "> holds text.");
  for (const auto& [name, value] : node.attributes) {
    std::string n = lower(name);
    // One chain, so an attribute yields at most one sentence and the first matching rule wins. A
    // fill of "url(#a)" is reported as a reference, not as a wrong paint. A plain xmlns on the
    // root is left to checkLibrarySvg, which compares its value.
    if (n == "id")
      problems.push_back("An element carries an id attribute.");
    else if (n == "style" || n == "class")
      problems.push_back("An element carries a " + n + " attribute.");
    else if (n.rfind("on", 0) == 0)
      problems.push_back("An element carries the event attribute " + name + ".");
    else if (n == "href" || (n.size() > 5 && n.substr(n.size() - 5) == ":href"))
      problems.push_back("An element links to " + value + ".");
    else if (lower(value).find("url(") != std::string::npos)
      problems.push_back("An attribute refers to " + value + ".");
    else if ((n == "fill" || n == "stroke") && value != "currentColor" && value != "none")
      problems.push_back("The " + n + " \"" + value + "\" is neither currentColor nor none.");
    else if (n.rfind("xmlns", 0) == 0 && !(root && n == "xmlns"))
      problems.push_back("A foreign namespace " + name + " is declared.");
  }
  for (const auto& child : node.children)
    checkNode(*child, problems, false);
}

} // namespace

Result<std::string> sanitizeSvg(std::string_view markup) {
  // Checked before parsing, so an oversized file costs no work.
  if (markup.size() > kMaxSvgBytes)
    return Error{"invalid_svg", "The SVG file is too large for an ornament.", {}};
  std::string error;
  auto root = Reader(markup).document(error);
  if (!root)
    return Error{"invalid_svg", "The SVG file is not well-formed (" + error + ").", {}};
  if (root->name != "svg")
    return Error{"invalid_svg", "The file is not an SVG drawing.", {}};
  // A missing xmlns is accepted, since writeClean supplies it; a different one is refused.
  if (const std::string* ns = attribute(*root, "xmlns"); ns && *ns != kSvgNamespace)
    return Error{"invalid_svg", "The file is not an SVG drawing.", {}};
  std::string out;
  writeClean(*root, out, true);
  return Result<std::string>(std::move(out));
}

std::vector<std::string> checkLibrarySvg(std::string_view markup) {
  std::vector<std::string> problems;
  std::string error;
  // A file that does not parse, or has another root, gets one sentence and no further checks, as
  // the rest would have nothing to apply to. After that the problems add up.
  auto root = Reader(markup).document(error);
  if (!root)
    return {"The file is not well-formed XML (" + error + ")."};
  if (root->name != "svg")
    return {"The root element is <" + root->name + ">, not <svg>."};
  if (root->externalDoctype)
    problems.push_back("The document type refers to an outside file.");
  const std::string* ns = attribute(*root, "xmlns");
  // Stricter than sanitizeSvg: here the namespace must be present.
  if (!ns || *ns != kSvgNamespace)
    problems.push_back("The root element is not in the SVG namespace.");
  const std::string* w = attribute(*root, "width");
  const std::string* h = attribute(*root, "height");
  if (!w || !isInteger(*w) || !h || !isInteger(*h))
    problems.push_back("Width and height are not both integers.");
  if (!attribute(*root, "viewBox"))
    problems.push_back("The drawing has no viewBox.");
  checkNode(*root, problems, true);
  return problems;
}

} // namespace folio::design
