/*
 * Converts HTML into the content tree, keeping only what the tree can hold. parseHtml repairs the
 * encoding, caps the nesting, gets an element tree from the strict reader or else from gumbo, and
 * lets Builder walk it. The walk appends blocks to the innermost open container and text to the
 * current text block, and each element works on its own copy of the marks. Builder::finish then
 * repairs the list structure and after that the task flags. The small functions before Builder
 * mostly turn one attribute value into a checked result or a default.
 */
#include "content/html_parser.h"

#include "base/ascii.h"
#include "content/html_dom.h"
#include "content/html_writer.h"
#include "content/utf8.h"

#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace folio::content {
namespace {

// Below this depth the walk descends element by element; beyond it (possible only when the
// HTML5 parser rebuilds formatting elements) the rest of a subtree is read as plain text.
constexpr int kMaxWalkDepth = 400;

// Compares whole tokens, with case: "scene-break" is found in "x scene-break" but not in
// "scene-breaks".
bool hasClassToken(const char* value, std::string_view cls) {
  if (!value)
    return false;
  std::string_view rest(value);
  while (!rest.empty()) {
    while (!rest.empty() && ascii::isSpace(rest.front()))
      rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !ascii::isSpace(rest[end]))
      ++end;
    if (rest.substr(0, end) == cls)
      return true;
    rest.remove_prefix(end);
  }
  return false;
}

/// Calls `fn(property, value)` for each declaration of a style attribute; the property is
/// lower-cased, both are trimmed.
template <typename Fn> void forEachDeclaration(std::string_view style, Fn&& fn) {
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    const std::string_view decl = style.substr(0, semi);
    // Split at the first colon, so the value may contain more of them; a piece without a colon is
    // skipped.
    const std::size_t colon = decl.find(':');
    if (colon != std::string_view::npos) {
      const std::string prop = ascii::lower(ascii::trim(decl.substr(0, colon)));
      fn(std::string_view(prop), ascii::trim(decl.substr(colon + 1)));
    }
    if (semi == std::string_view::npos)
      break;
    style.remove_prefix(semi + 1);
  }
}

std::optional<Align> alignFromStyle(const char* style) {
  if (!style)
    return std::nullopt;
  // The last recognised value wins, and an unknown one leaves the result alone:
  // "text-align:center;text-align:justify" gives Center.
  std::optional<Align> align;
  forEachDeclaration(style, [&](std::string_view prop, std::string_view value) {
    if (prop != "text-align")
      return;
    const std::string v = ascii::lower(value);
    if (v == "left")
      align = Align::Left;
    else if (v == "center")
      align = Align::Center;
    else if (v == "right")
      align = Align::Right;
  });
  return align;
}

/// The first family of a CSS font list, trimmed and stripped of one pair of quotes.
std::string firstFontFamily(std::string_view list) {
  // For the list "Book Face", serif with the quotes in place, the result is Book Face without
  // them. With no comma, find gives npos and the whole list is taken.
  std::string_view first = ascii::trim(list.substr(0, list.find(',')));
  if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'') &&
      first.back() == first.front()) {
    first = ascii::trim(first.substr(1, first.size() - 2));
  }
  return std::string(first);
}

/// A family name is written into a style attribute, so it may hold only characters that
/// cannot end the declaration or start another.
bool isSafeFontFamily(std::string_view family) {
  if (family.empty() || family.size() > 100)
    return false;
  return std::all_of(family.begin(), family.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are parts of non-ASCII UTF-8 characters, so names in other scripts pass.
    // The length limit above therefore counts bytes, not letters.
    return u >= 0x80 || ascii::isAlpha(c) || ascii::isDigit(c) || c == ' ' || c == '-' ||
           c == '_' || c == '.';
  });
}

// A refused id costs only the comment mark; the caller still reads the text of the span.
bool isSafeCommentId(std::string_view id) {
  if (id.empty() || id.size() > 64)
    return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return ascii::isAlpha(c) || ascii::isDigit(c) || c == '_' || c == '-';
  });
}

/// Removes the characters a browser strips from URLs (tab, line feed, carriage return) and
/// the surrounding white space; nothing when another control character remains.
std::optional<std::string> cleanUrl(std::string_view raw) {
  std::string url;
  url.reserve(raw.size());
  for (char c : ascii::trim(raw)) {
    // Has to happen before a scheme is looked for: a line feed in the middle of "http:" would stop
    // urlScheme at that character, and the address would seem to have no scheme.
    if (c == '\t' || c == '\n' || c == '\r')
      continue;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return std::nullopt;
    url += c;
  }
  return url;
}

/// The lower-cased scheme of an absolute URL, or empty for a relative one.
std::string urlScheme(std::string_view url) {
  if (url.empty() || !ascii::isAlpha(url.front()))
    return {};
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':')
      return ascii::lower(url.substr(0, i));
    // A character that no scheme may contain settles the matter: in "a/b:c" the slash makes the
    // address relative before the colon is reached.
    if (!ascii::isAlpha(c) && !ascii::isDigit(c) && c != '+' && c != '-' && c != '.')
      return {};
  }
  return {};
}

// Refusing an empty source also covers imageFrom, which leaves `src` empty when cleanUrl rejects
// the address. Relative addresses pass here, unlike in isAllowedLinkTarget.
bool isAllowedImageSource(std::string_view src) {
  if (src.empty())
    return false;
  const std::string scheme = urlScheme(src);
  return scheme != "data" && scheme != "javascript" && scheme != "vbscript";
}

/// JavaScript-style parseInt: optional sign and leading digits.
std::optional<long> parseLeadingInt(std::string_view s) {
  s = ascii::trim(s);
  std::size_t i = 0;
  bool negative = false;
  // Steps over either sign but remembers only the minus: "-12px" gives -12, "+5" gives 5 and "px"
  // gives nothing.
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    negative = s[i++] == '-';
  if (i >= s.size() || !ascii::isDigit(s[i]))
    return std::nullopt;
  long value = 0;
  for (; i < s.size() && ascii::isDigit(s[i]); ++i) {
    if (value > 100'000'000'000L)
      break; // far past every range the callers clamp to
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

/// JavaScript-style parseFloat of a positive, finite size written in plain decimal.
double parseOrnamentSize(const char* raw) {
  if (!raw)
    return 1.0;
  const std::string_view s = ascii::trim(raw);
  double value = 0;
  // Reads the longest leading number, so "1.5em" gives 1.5. from_chars takes no plus sign, so "+2"
  // falls back to 1.0, as zero and negative sizes do.
  const auto result =
      std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || !std::isfinite(value) || value <= 0)
    return 1.0;
  return value;
}

// A missing or unknown value gives Center, so callers always have an alignment to store.
Align sideAlign(const char* raw) {
  if (!raw)
    return Align::Center;
  const std::string v = ascii::lower(ascii::trim(raw));
  if (v == "left")
    return Align::Left;
  if (v == "right")
    return Align::Right;
  return Align::Center;
}

std::string safeLanguage(std::string_view cls) {
  // The class list may hold other classes; the language is the one with the prefix.
  while (!cls.empty()) {
    while (!cls.empty() && ascii::isSpace(cls.front()))
      cls.remove_prefix(1);
    std::size_t end = 0;
    while (end < cls.size() && !ascii::isSpace(cls[end]))
      ++end;
    std::string_view token = cls.substr(0, end);
    cls.remove_prefix(end);
    // A token that does not fit is passed over instead of ending the search, so a later one can
    // still supply the language: "x language-c++" gives "c++".
    if (token.substr(0, 9) != "language-")
      continue;
    token.remove_prefix(9);
    if (token.empty() || token.size() > 40)
      continue;
    const bool ok = std::all_of(token.begin(), token.end(), [](char c) {
      return ascii::isAlpha(c) || ascii::isDigit(c) || c == '_' || c == '+' || c == '#' ||
             c == '.' || c == '-';
    });
    if (ok)
      return std::string(token);
  }
  return {};
}

// Accepts one to six digits and nothing else: "640" passes, while "50%" and "640px" do not, and
// the image is then left without that dimension.
bool isDigitsOnly(std::string_view s) {
  return !s.empty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), ascii::isDigit);
}

enum class Role : std::uint8_t {
  Dropped,       // the element and everything inside it are removed
  BlockBoundary, // an unknown block element: its text is kept as paragraphs of its own
  Inline,        // an unknown inline element: its text is kept in the surrounding flow
  Special,       // handled by name
};

// The default case makes elements that gumbo does not know Inline, so their text survives. A tag
// listed as Special needs its own case in walkElement; without one it would be treated just like
// an unknown inline element.
Role roleOf(GumboTag tag) {
  switch (tag) {
  case GUMBO_TAG_HEAD:
  case GUMBO_TAG_TITLE:
  case GUMBO_TAG_BASE:
  case GUMBO_TAG_LINK:
  case GUMBO_TAG_META:
  case GUMBO_TAG_STYLE:
  case GUMBO_TAG_SCRIPT:
  case GUMBO_TAG_NOSCRIPT:
  case GUMBO_TAG_TEMPLATE:
  case GUMBO_TAG_IFRAME:
  case GUMBO_TAG_EMBED:
  case GUMBO_TAG_OBJECT:
  case GUMBO_TAG_PARAM:
  case GUMBO_TAG_VIDEO:
  case GUMBO_TAG_AUDIO:
  case GUMBO_TAG_SOURCE:
  case GUMBO_TAG_TRACK:
  case GUMBO_TAG_CANVAS:
  case GUMBO_TAG_MAP:
  case GUMBO_TAG_AREA:
  case GUMBO_TAG_MATH:
  case GUMBO_TAG_SVG:
  case GUMBO_TAG_INPUT:
  case GUMBO_TAG_SELECT:
  case GUMBO_TAG_DATALIST:
  case GUMBO_TAG_OPTGROUP:
  case GUMBO_TAG_OPTION:
  case GUMBO_TAG_KEYGEN:
  case GUMBO_TAG_APPLET:
  case GUMBO_TAG_BGSOUND:
  case GUMBO_TAG_FRAME:
  case GUMBO_TAG_FRAMESET:
  case GUMBO_TAG_NOFRAMES:
  case GUMBO_TAG_NOEMBED:
  case GUMBO_TAG_ISINDEX:
  case GUMBO_TAG_RP:
  case GUMBO_TAG_COLGROUP:
  case GUMBO_TAG_COL:
  case GUMBO_TAG_WBR:
  case GUMBO_TAG_IMAGE:
    return Role::Dropped;
  case GUMBO_TAG_P:
  case GUMBO_TAG_H1:
  case GUMBO_TAG_H2:
  case GUMBO_TAG_H3:
  case GUMBO_TAG_H4:
  case GUMBO_TAG_H5:
  case GUMBO_TAG_H6:
  case GUMBO_TAG_BLOCKQUOTE:
  case GUMBO_TAG_UL:
  case GUMBO_TAG_OL:
  case GUMBO_TAG_LI:
  case GUMBO_TAG_PRE:
  case GUMBO_TAG_HR:
  case GUMBO_TAG_IMG:
  case GUMBO_TAG_BR:
  case GUMBO_TAG_DIV:
  case GUMBO_TAG_SPAN:
  case GUMBO_TAG_A:
  case GUMBO_TAG_STRONG:
  case GUMBO_TAG_B:
  case GUMBO_TAG_EM:
  case GUMBO_TAG_I:
  case GUMBO_TAG_U:
  case GUMBO_TAG_S:
  case GUMBO_TAG_STRIKE:
  case GUMBO_TAG_DEL:
  case GUMBO_TAG_CODE:
  case GUMBO_TAG_LISTING:
  case GUMBO_TAG_XMP:
  case GUMBO_TAG_PLAINTEXT:
    return Role::Special;
  case GUMBO_TAG_HTML:
  case GUMBO_TAG_BODY:
  case GUMBO_TAG_ARTICLE:
  case GUMBO_TAG_SECTION:
  case GUMBO_TAG_NAV:
  case GUMBO_TAG_ASIDE:
  case GUMBO_TAG_HGROUP:
  case GUMBO_TAG_HEADER:
  case GUMBO_TAG_FOOTER:
  case GUMBO_TAG_ADDRESS:
  case GUMBO_TAG_DL:
  case GUMBO_TAG_DT:
  case GUMBO_TAG_DD:
  case GUMBO_TAG_FIGURE:
  case GUMBO_TAG_FIGCAPTION:
  case GUMBO_TAG_MAIN:
  case GUMBO_TAG_TABLE:
  case GUMBO_TAG_CAPTION:
  case GUMBO_TAG_TBODY:
  case GUMBO_TAG_THEAD:
  case GUMBO_TAG_TFOOT:
  case GUMBO_TAG_TR:
  case GUMBO_TAG_TD:
  case GUMBO_TAG_TH:
  case GUMBO_TAG_FORM:
  case GUMBO_TAG_FIELDSET:
  case GUMBO_TAG_LEGEND:
  case GUMBO_TAG_DETAILS:
  case GUMBO_TAG_SUMMARY:
  case GUMBO_TAG_MENU:
  case GUMBO_TAG_DIR:
  case GUMBO_TAG_CENTER:
  case GUMBO_TAG_MULTICOL:
  case GUMBO_TAG_TEXTAREA:
  case GUMBO_TAG_OUTPUT:
    return Role::BlockBoundary;
  default:
    return Role::Inline;
  }
}

// Images count as block level here, although walkElement may place them inside text, so an image
// directly followed by another image has no inline content after it. A `br` is not listed and does
// count as inline content.
bool isBlockLevel(const dom::DomNode& node) {
  if (node.isText)
    return false;
  switch (node.tag) {
  case GUMBO_TAG_P:
  case GUMBO_TAG_H1:
  case GUMBO_TAG_H2:
  case GUMBO_TAG_H3:
  case GUMBO_TAG_H4:
  case GUMBO_TAG_H5:
  case GUMBO_TAG_H6:
  case GUMBO_TAG_BLOCKQUOTE:
  case GUMBO_TAG_UL:
  case GUMBO_TAG_OL:
  case GUMBO_TAG_LI:
  case GUMBO_TAG_PRE:
  case GUMBO_TAG_HR:
  case GUMBO_TAG_IMG:
  case GUMBO_TAG_DIV:
  case GUMBO_TAG_LISTING:
  case GUMBO_TAG_XMP:
  case GUMBO_TAG_PLAINTEXT:
    return true;
  default:
    return roleOf(node.tag) == Role::BlockBoundary;
  }
}

/// True when the next content after `node` (climbing out of inline ancestors, skipping white
/// space) is inline.
bool inlineContentFollows(const dom::Dom& tree, int node) {
  for (int climb = 0; climb < 64 && node != dom::kNone; ++climb) {
    const int parent = tree.at(node).parent;
    if (parent == dom::kNone)
      return false;
    const auto& siblings = tree.at(parent).children;
    for (std::size_t i = static_cast<std::size_t>(tree.at(node).indexInParent) + 1;
         i < siblings.size(); ++i) {
      const dom::DomNode& next = tree.at(siblings[i]);
      if (next.isText) {
        if (std::all_of(next.text.begin(), next.text.end(), ascii::isSpace))
          continue;
        return true;
      }
      if (roleOf(next.tag) == Role::Dropped)
        continue;
      // The first sibling that is neither white space nor dropped decides the answer, even when
      // text comes after it.
      return !isBlockLevel(next);
    }
    if (isBlockLevel(tree.at(parent)) || tree.at(parent).tag == GUMBO_TAG_HTML)
      return false;
    node = parent;
  }
  return false;
}

/// Applies the marks a style attribute implies (bold and italic also turn off).
void applyStyleMarks(const char* style, MarkSet& marks) {
  if (!style)
    return;
  forEachDeclaration(style, [&](std::string_view prop, std::string_view value) {
    const std::string v = ascii::lower(value);
    if (prop == "font-weight") {
      // Stays 0 for keywords, so that neither numeric test applies to them. "700" adds Bold, "400"
      // takes away an inherited Bold, and an unknown word changes nothing.
      long weight = 0;
      if (auto n = parseLeadingInt(v))
        weight = *n;
      if (v == "bold" || v == "bolder" || weight >= 600) {
        addMark(marks, mark(MarkType::Bold));
      } else if (v == "normal" || v == "lighter" || (weight > 0 && weight < 600)) {
        std::erase_if(marks, [](const Mark& m) { return m.type == MarkType::Bold; });
      }
    } else if (prop == "font-style") {
      if (v.starts_with("italic") || v.starts_with("oblique")) {
        addMark(marks, mark(MarkType::Italic));
      } else if (v == "normal") {
        std::erase_if(marks, [](const Mark& m) { return m.type == MarkType::Italic; });
      }
    } else if (prop == "text-decoration" || prop == "text-decoration-line") {
      // Two separate tests, because "underline line-through" sets both marks. "none" removes
      // nothing, so an inherited underline stays.
      if (v.find("underline") != std::string::npos)
        addMark(marks, mark(MarkType::Underline));
      if (v.find("line-through") != std::string::npos)
        addMark(marks, mark(MarkType::Strike));
    }
  });
}

// Only a size that equals an entry of kNoteFontSizes becomes a mark; others are ignored. `style`
// must not be null here, since it is converted to a string_view at once.
void addNoteFontSize(const char* style, MarkSet& marks) {
  forEachDeclaration(style, [&](std::string_view prop, std::string_view value) {
    if (prop != "font-size")
      return;
    const std::string v = ascii::lower(ascii::trim(value));
    for (const char* size : kNoteFontSizes) {
      if (v == size)
        addMark(marks, fontSizeMark(size));
    }
  });
}

// Builds the document during the walk. containers_ points at the child vectors of the open
// containers, innermost last. Blocks are added to the last one only, so the outer vectors do not
// grow and the pointers into them stay valid. inlineTarget_ points at the newest block of that
// vector and is cleared before another is added. The tree and options are held by reference and
// must outlive the builder, which must not be copied or moved either, because containers_ starts
// with the address of its own document_.
class Builder {
public:
  Builder(const dom::Dom& tree, const ParseOptions& options) : dom_(tree), options_(options) {
    containers_.push_back(&document_.blocks);
  }

  void walkChildren(int node, const MarkSet& marks, int depth) {
    for (int child : dom_.at(node).children)
      walk(child, marks, depth + 1);
  }

  Document finish();

private:
  void walk(int node, const MarkSet& marks, int depth);
  void walkElement(int node, const MarkSet& inherited, int depth);
  const char* attribute(int node, std::string_view name) const {
    return dom_.attribute(node, name);
  }
  bool hasClass(int node, std::string_view cls) const {
    return hasClassToken(attribute(node, "class"), cls);
  }

  std::vector<Node>& container() { return *containers_.back(); }

  // Gives text found outside any text block an unstyled paragraph. Setting lastWasSpace_ makes
  // addText drop white space at its start.
  void ensureInline() {
    if (inlineTarget_)
      return;
    container().push_back(paragraph());
    inlineTarget_ = &container().back();
    lastWasSpace_ = true;
  }

  // Removing one space is enough, because addText does not write two in a row. A text node emptied
  // by this is taken out, since other code reads the first and last character of text nodes
  // unchecked.
  void trimTrailingSpace() {
    if (!inlineTarget_ || inlineTarget_->children.empty())
      return;
    Node& last = inlineTarget_->children.back();
    if (last.type != NodeType::Text || last.text.empty() || last.text.back() != ' ')
      return;
    last.text.pop_back();
    if (last.text.empty())
      inlineTarget_->children.pop_back();
  }

  void endInline() {
    trimTrailingSpace();
    inlineTarget_ = nullptr;
  }

  void openTextBlock(Node block) {
    endInline();
    container().push_back(std::move(block));
    inlineTarget_ = &container().back();
    lastWasSpace_ = true;
  }

  void openContainer(Node block) {
    // Comes before the push_back, which may move the block that inlineTarget_ points at.
    endInline();
    container().push_back(std::move(block));
    containers_.push_back(&container().back().children);
  }

  void closeContainer() {
    // Without this, text after the container would still go into its last paragraph instead of
    // starting a new one outside.
    endInline();
    containers_.pop_back();
  }

  void addBlock(Node block) {
    endInline();
    container().push_back(std::move(block));
  }

  void addInlineAtom(Node atom) {
    ensureInline();
    inlineTarget_->children.push_back(std::move(atom));
    // White space after an atom separates it from the next word, so it must not be swallowed.
    lastWasSpace_ = false;
  }

  void addBreak(const MarkSet& marks) {
    ensureInline();
    // Spaces on both sides of a break go: "a <br> b" becomes "a", break, "b". This call removes
    // the one before, and setting lastWasSpace_ below drops the one after.
    trimTrailingSpace();
    MarkSet breakMarks = marks;
    std::erase_if(breakMarks, [](const Mark& m) { return m.type == MarkType::Code; });
    inlineTarget_->children.push_back(hardBreak(std::move(breakMarks)));
    lastWasSpace_ = true;
  }

  void addText(std::string_view raw, const MarkSet& marks);
  void addPlainTextOf(int node, const MarkSet& marks);
  Node codeBlockFrom(int pre);
  Node imageFrom(int node);

  const dom::Dom& dom_;
  const ParseOptions& options_;
  Document document_;
  std::vector<std::vector<Node>*> containers_;
  Node* inlineTarget_ = nullptr;
  bool lastWasSpace_ = true;
};

// Collapses white space across calls, because lastWasSpace_ outlives each of them: in "a <b>
// b</b>" the space after "a" is kept and the one inside the bold element is dropped. Only ASCII
// white space collapses; a no-break space is copied like a letter.
void Builder::addText(std::string_view raw, const MarkSet& marks) {
  if (!inlineTarget_) {
    // The white space between two block elements must not create a paragraph.
    if (std::all_of(raw.begin(), raw.end(), ascii::isSpace))
      return;
    ensureInline();
  }
  std::string piece;
  piece.reserve(raw.size());
  for (char c : raw) {
    if (ascii::isSpace(c)) {
      if (!lastWasSpace_) {
        piece += ' ';
        lastWasSpace_ = true;
      }
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      continue;
    piece += c;
    lastWasSpace_ = false;
  }
  if (piece.empty())
    return;
  std::vector<Node>& inlines = inlineTarget_->children;
  // Joining neighbours with equal marks keeps a span that adds no mark from splitting the text
  // into several nodes.
  if (!inlines.empty() && inlines.back().type == NodeType::Text && inlines.back().marks == marks) {
    inlines.back().text += piece;
  } else {
    inlines.push_back(text(std::move(piece), marks));
  }
}

// Only text nodes produce anything here, so breaks, images and block boundaries below this point
// are lost and the text runs on in the current block.
void Builder::addPlainTextOf(int root, const MarkSet& marks) {
  // Iterative on purpose: this runs exactly where the tree is too deep to recurse.
  std::vector<int> stack{root};
  while (!stack.empty()) {
    const dom::DomNode& node = dom_.at(stack.back());
    stack.pop_back();
    if (node.isText) {
      addText(node.text, marks);
    } else if (!node.foreign && roleOf(node.tag) != Role::Dropped) {
      stack.insert(stack.end(), node.children.rbegin(), node.children.rend());
    }
  }
}

void Builder::walk(int node, const MarkSet& marks, int depth) {
  const dom::DomNode& n = dom_.at(node);
  if (n.isText) {
    addText(n.text, marks);
  } else if (depth > kMaxWalkDepth) {
    addPlainTextOf(node, marks);
  } else {
    walkElement(node, marks, depth);
  }
}

// Takes the text as written: line feeds, tabs and runs of spaces stay, while other control
// characters go. Elements inside add only their text, apart from `br`, which adds a line feed.
Node Builder::codeBlockFrom(int pre) {
  Node block;
  block.type = NodeType::CodeBlock;
  if (const char* cls = attribute(pre, "class"))
    block.language = safeLanguage(cls);
  std::vector<int> stack{pre};
  bool first = true;
  while (!stack.empty()) {
    const int index = stack.back();
    const dom::DomNode& node = dom_.at(index);
    stack.pop_back();
    if (node.isText) {
      for (char c : node.text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F)
          continue;
        block.text += c;
      }
    } else {
      if (!first && (node.foreign || roleOf(node.tag) == Role::Dropped))
        continue;
      if (node.tag == GUMBO_TAG_BR)
        block.text += '\n';
      // A language found on the outer element wins; a nested `code` is asked only while there is
      // none.
      if (node.tag == GUMBO_TAG_CODE && block.language.empty()) {
        if (const char* cls = attribute(index, "class"))
          block.language = safeLanguage(cls);
      }
      stack.insert(stack.end(), node.children.rbegin(), node.children.rend());
    }
    first = false;
  }
  // The Markdown reader ends every code block with a line feed that is not part of the code.
  if (!block.text.empty() && block.text.back() == '\n')
    block.text.pop_back();
  return block;
}

Node Builder::imageFrom(int node) {
  Node image;
  image.type = NodeType::Image;
  if (auto src = cleanUrl(attribute(node, "src") ? attribute(node, "src") : ""))
    image.src = *src;
  if (const char* alt = attribute(node, "alt"))
    image.alt = alt;
  if (const char* title = attribute(node, "title"))
    image.title = title;
  if (const char* w = attribute(node, "width"); w && isDigitsOnly(ascii::trim(w)))
    image.width = ascii::trim(w);
  if (const char* h = attribute(node, "height"); h && isDigitsOnly(ascii::trim(h)))
    image.height = ascii::trim(h);
  if (const char* pct = attribute(node, "data-width-percent")) {
    const auto n = parseLeadingInt(pct);
    // "50" gives 50, while "0", "150" and "wide" all give 100. Without the attribute the field
    // keeps the default of Node.
    image.widthPercent = (!n || *n <= 0 || *n > 100) ? 100 : static_cast<int>(*n);
  }
  image.imageAlign = sideAlign(attribute(node, "data-image-align"));
  return image;
}

// Handles one element. Dropped and foreign ones end at the top with all they contain, most known
// ones return from inside the switch, and the simple mark elements break out of it to share the
// code at the end. `marks` is a copy, so what this element adds or removes does not reach its
// siblings.
void Builder::walkElement(int node, const MarkSet& inherited, int depth) {
  const dom::DomNode& el = dom_.at(node);
  if (el.foreign)
    return; // SVG and MathML content
  const Role role = roleOf(el.tag);
  if (role == Role::Dropped)
    return;

  // A null pointer is how ignoreStyles takes effect: the style readers below either accept null
  // and do nothing or are called only after a check.
  const char* style = options_.ignoreStyles ? nullptr : attribute(node, "style");
  MarkSet marks = inherited;

  switch (el.tag) {
  case GUMBO_TAG_P:
  case GUMBO_TAG_H1:
  case GUMBO_TAG_H2:
  case GUMBO_TAG_H3:
  case GUMBO_TAG_H4:
  case GUMBO_TAG_H5:
  case GUMBO_TAG_H6: {
    // Relies on the tags for h1 to h6 having consecutive values: h3 gives 1 + 2 = 3.
    Node block = el.tag == GUMBO_TAG_P
                     ? paragraph()
                     : heading(1 + static_cast<int>(el.tag) - static_cast<int>(GUMBO_TAG_H1), {});
    block.textAlign = alignFromStyle(style);
    applyStyleMarks(style, marks);
    openTextBlock(std::move(block));
    walkChildren(node, marks, depth);
    endInline();
    return;
  }
  case GUMBO_TAG_BLOCKQUOTE:
  case GUMBO_TAG_UL:
  case GUMBO_TAG_OL:
  case GUMBO_TAG_LI: {
    Node block;
    block.type = el.tag == GUMBO_TAG_BLOCKQUOTE ? NodeType::Blockquote
                 : el.tag == GUMBO_TAG_UL       ? NodeType::BulletList
                 : el.tag == GUMBO_TAG_OL       ? NodeType::OrderedList
                                                : NodeType::ListItem;
    if (el.tag == GUMBO_TAG_OL) {
      // "-5" becomes 0 and "1000000000" becomes 999000000; a value with no leading number leaves
      // the default of Node in place.
      if (const char* start = attribute(node, "start")) {
        // Markdown list numbers have at most nine digits and are never negative.
        if (auto n = parseLeadingInt(start))
          block.start = std::clamp(*n, 0L, 999'000'000L);
      }
      if (const char* type = attribute(node, "type")) {
        const std::string_view t = ascii::trim(type);
        if (t == "1" || t == "a" || t == "A" || t == "i" || t == "I")
          block.listType = t;
      }
    }
    // These flags are provisional. normalizeTasks later clears them on items outside a task list
    // and fills them in where an item of a task list has none.
    if (options_.note) {
      const char* type = attribute(node, "data-type");
      const std::string_view t = type ? ascii::trim(type) : std::string_view();
      if (el.tag == GUMBO_TAG_UL && t == "taskList") {
        block.taskList = true;
      } else if (el.tag == GUMBO_TAG_LI && t == "taskItem") {
        const char* checked = attribute(node, "data-checked");
        block.taskChecked = checked && ascii::trim(checked) == "true";
      }
    }
    applyStyleMarks(style, marks);
    openContainer(std::move(block));
    walkChildren(node, marks, depth);
    closeContainer();
    return;
  }
  case GUMBO_TAG_PRE:
  case GUMBO_TAG_LISTING:
  case GUMBO_TAG_XMP:
  case GUMBO_TAG_PLAINTEXT:
    addBlock(codeBlockFrom(node));
    return;
  case GUMBO_TAG_HR: {
    Node rule;
    rule.type = NodeType::HorizontalRule;
    rule.sceneBreakClass = hasClass(node, "scene-break");
    addBlock(std::move(rule));
    return;
  }
  case GUMBO_TAG_IMG: {
    Node image = imageFrom(node);
    if (!isAllowedImageSource(image.src))
      return;
    // In a tight list item the Markdown reader writes no paragraph: an image followed by
    // text there is part of that text.
    const int parent = el.parent;
    // Inside an inline element such as `strong` an image belongs to running text, even when no
    // text has been read yet.
    const bool insideInline = parent != dom::kNone && !isBlockLevel(dom_.at(parent)) &&
                              dom_.at(parent).tag != GUMBO_TAG_HTML;
    // "<div><img></div>" meets none of the three conditions and gives a block, while "<li><img>
    // text</li>" meets the last one.
    if (inlineTarget_ || insideInline || inlineContentFollows(dom_, node)) {
      image.inlineImage = true;
      image.marks = marks;
      std::erase_if(image.marks, [](const Mark& m) { return m.type == MarkType::Code; });
      addInlineAtom(std::move(image));
    } else {
      addBlock(std::move(image));
    }
    return;
  }
  case GUMBO_TAG_BR:
    addBreak(marks);
    return;
  case GUMBO_TAG_DIV:
    // Without an id the element is read as an ordinary div. With one it becomes a single block,
    // and its own content is not walked.
    if (hasClass(node, "ornament-block")) {
      const char* id = attribute(node, "data-ornament-id");
      if (id && !ascii::trim(id).empty()) {
        Node ornament;
        ornament.type = NodeType::OrnamentBlock;
        ornament.ornamentId = ascii::trim(id);
        ornament.ornamentSize = parseOrnamentSize(attribute(node, "data-ornament-size"));
        ornament.ornamentAlign = sideAlign(attribute(node, "data-ornament-align"));
        addBlock(std::move(ornament));
        return;
      }
    }
    applyStyleMarks(style, marks);
    // Ended before and after, so the text of the div cannot join its neighbours: "a<div>b</div>c"
    // gives three paragraphs.
    endInline();
    walkChildren(node, marks, depth);
    endInline();
    return;
  case GUMBO_TAG_SPAN: {
    if (hasClass(node, "ornament-inline")) {
      const char* id = attribute(node, "data-ornament-id");
      if (id && !ascii::trim(id).empty()) {
        Node ornament;
        ornament.type = NodeType::OrnamentInline;
        ornament.ornamentId = ascii::trim(id);
        ornament.ornamentSize = parseOrnamentSize(attribute(node, "data-ornament-size"));
        ornament.marks = marks;
        std::erase_if(ornament.marks, [](const Mark& m) { return m.type == MarkType::Code; });
        addInlineAtom(std::move(ornament));
        return;
      }
    }
    // In a note, a span contributes only a font size and the marks of its style. Comment ids and
    // font families are read for other content alone, so this branch has to return first.
    if (options_.note) {
      if (style)
        addNoteFontSize(style, marks);
      applyStyleMarks(style, marks);
      walkChildren(node, marks, depth);
      return;
    }
    if (const char* id = attribute(node, "data-comment-id");
        id && isSafeCommentId(ascii::trim(id))) {
      addMark(marks, commentMark(std::string(ascii::trim(id))));
    }
    std::string family;
    if (const char* data = attribute(node, "data-font-family"))
      family = ascii::trim(data);
    // The style is consulted only when the data attribute gave nothing. Within it the first
    // non-empty family counts, whereas alignFromStyle takes the last match.
    if (family.empty() && style) {
      forEachDeclaration(style, [&](std::string_view prop, std::string_view value) {
        if (prop == "font-family" && family.empty())
          family = firstFontFamily(value);
      });
    }
    // An empty family fails this test too, so a plain span adds no mark.
    if (isSafeFontFamily(family))
      addMark(marks, fontFamilyMark(std::move(family)));
    applyStyleMarks(style, marks);
    walkChildren(node, marks, depth);
    return;
  }
  case GUMBO_TAG_A:
    if (const char* href = attribute(node, "href")) {
      // A refused address costs only the link mark; the text of the link is still walked.
      if (auto url = cleanUrl(href); url && isAllowedLinkTarget(*url)) {
        const char* title = attribute(node, "title");
        addMark(marks, linkMark(*url, title ? title : ""));
      }
    }
    applyStyleMarks(style, marks);
    walkChildren(node, marks, depth);
    return;
  case GUMBO_TAG_STRONG:
  case GUMBO_TAG_B:
    addMark(marks, mark(MarkType::Bold));
    break;
  case GUMBO_TAG_EM:
  case GUMBO_TAG_I:
    addMark(marks, mark(MarkType::Italic));
    break;
  case GUMBO_TAG_U:
    addMark(marks, mark(MarkType::Underline));
    break;
  case GUMBO_TAG_S:
  case GUMBO_TAG_STRIKE:
    addMark(marks, mark(MarkType::Strike));
    break;
  // Within text that is already struck nothing is added, so the form of the outer element stays.
  case GUMBO_TAG_DEL:
    // The Markdown reader writes `del`; keep its form until the editor converts it.
    if (!hasMark(marks, MarkType::Strike))
      addMark(marks, delMark());
    break;
  case GUMBO_TAG_CODE:
    addMark(marks, mark(MarkType::Code));
    break;
  default:
    break;
  }

  // Must follow the switch: for `<b style="font-weight:normal">` the style has to take away the
  // Bold mark that the tag has just added.
  applyStyleMarks(style, marks);
  if (role == Role::BlockBoundary) {
    endInline();
    walkChildren(node, marks, depth);
    endInline();
  } else {
    walkChildren(node, marks, depth);
  }
}

/// Brings a loosely built block list into the shape the invariants promise.
void normalizeBlocks(std::vector<Node>& blocks, bool isList) {
  // Children come first, so the tests for emptiness below see their final contents, and nodes
  // moved into a wrapper need no second pass.
  for (Node& node : blocks) {
    switch (node.type) {
    case NodeType::Blockquote:
    case NodeType::ListItem:
      normalizeBlocks(node.children, false);
      break;
    case NodeType::BulletList:
    case NodeType::OrderedList:
      normalizeBlocks(node.children, true);
      break;
    default:
      break;
    }
  }

  std::vector<Node> out;
  out.reserve(blocks.size());
  // Index in `out` of a wrapper made here that the next stray node may still join.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t openWrapper = kNone;
  for (Node& node : blocks) {
    const bool isItem = node.type == NodeType::ListItem;
    // In a list, the sequence p, p, li becomes one item holding both paragraphs, then the li.
    // Outside a list, li, li becomes one bullet list with two items.
    if (isList != isItem) {
      // Stray blocks inside a list join an item of their own; items outside a list join a
      // bullet list.
      if (openWrapper == kNone) {
        out.push_back(container(isList ? NodeType::ListItem : NodeType::BulletList, {}));
        openWrapper = out.size() - 1;
      }
      // Filled here because the loop at the end looks only at the nodes directly in `out`, not at
      // those inside a wrapper.
      if (isItem && node.children.empty())
        node.children.push_back(paragraph());
      out[openWrapper].children.push_back(std::move(node));
      continue;
    }
    // A node in its proper place closes the wrapper; otherwise a later stray node would be placed
    // ahead of it and the order of the text would change.
    openWrapper = kNone;
    if ((node.type == NodeType::BulletList || node.type == NodeType::OrderedList) &&
        node.children.empty()) {
      continue;
    }
    out.push_back(std::move(node));
  }
  for (Node& node : out) {
    if (node.type == NodeType::ListItem && node.children.empty()) {
      node.children.push_back(paragraph());
    }
  }
  blocks = std::move(out);
}

/// Task items live in task lists only, and a task list holds task items only.
void normalizeTasks(std::vector<Node>& blocks, bool inTaskList) {
  for (Node& node : blocks) {
    if (node.type == NodeType::ListItem) {
      // An item without a flag, such as a wrapper that normalizeBlocks made in a task list,
      // becomes an unchecked task.
      if (inTaskList)
        node.taskChecked = node.taskChecked.value_or(false);
      else
        node.taskChecked.reset();
    }
    if (node.type != NodeType::BulletList)
      node.taskList = false;
    // Each list decides for its direct items only, so a plain list nested in a task item does not
    // inherit the task state.
    normalizeTasks(node.children, node.type == NodeType::BulletList && node.taskList);
  }
}

// The order matters: normalizeBlocks may create list items, and normalizeTasks then has to give
// them their flags. The document is moved out, so this is the last call on a builder.
Document Builder::finish() {
  endInline();
  normalizeBlocks(document_.blocks, false);
  normalizeTasks(document_.blocks, false);
  return std::move(document_);
}

} // namespace

// An address needs one of these schemes written out, so relative ones and "#note" are refused.
// Leading white space would hide the scheme, so pass an address that is already trimmed, as
// walkElement does with the result of cleanUrl.
bool isAllowedLinkTarget(std::string_view href) {
  const std::string scheme = urlScheme(href);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// Filters by rebuilding: the output is written from the tree alone, so whatever Builder did not
// take into the tree cannot appear in it.
std::string sanitizeNoteHtml(std::string_view html) {
  ParseOptions options;
  options.note = true;
  return writeHtml(parseHtml(html, options));
}

Document parseHtml(std::string_view html, const ParseOptions& options) {
  if (html.empty())
    return {};
  std::string buffer;
  std::string_view input = html;
  // Comes first because readHtml5 requires valid UTF-8. The nesting is then capped before either
  // reader runs.
  if (!utf8::isValid(input)) {
    buffer = utf8::sanitize(input);
    input = buffer;
  }
  // `input` may be a view of `buffer` at this point. The capped text is a string of its own, so
  // `buffer` can be overwritten, but `input` must then be set again.
  if (auto capped = capNestingDepth(input, kMaxHtmlNestingDepth)) {
    buffer = std::move(*capped);
    input = buffer;
  }

  std::optional<dom::Dom> tree;
  if (options.allowStrictReader)
    tree = dom::readStrictHtml(input);
  // Reached with no tree when the strict reader gave up or the options forbid it.
  if (!tree)
    tree = dom::readHtml5(input);
  Builder builder(*tree, options);
  // Starts with the children of the root, which only frames the fragment and yields no block
  // itself. `tree` has to stay alive until finish() has run, as the builder reads from it by
  // reference.
  builder.walkChildren(0, {}, 0);
  return builder.finish();
}

} // namespace folio::content
