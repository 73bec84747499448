/*
 * Turns HTML text into a flat vector of nodes linked by indices, by one of two routes. The strict
 * route scans the text once with a stack of open elements and returns nothing as soon as it meets
 * input it leaves to the HTML5 rules. The other route lets gumbo parse the text and copies the
 * resulting tree. Both put the root at index 0 and store a parent before its children, so a
 * consumer need not know which one ran. A strict read that gives up leaves nothing behind, so the
 * caller can start afresh with readHtml5.
 */
#include "content/html_dom.h"

#include "base/ascii.h"
#include "content/utf8.h"

#include <algorithm>
#include <cstring>

namespace folio::content::dom {
namespace {

// Groups elements by the nesting checks in StrictReader::tag: an open TextBlock or Inline forbids
// blocks inside it, a Void element is not put on the open stack, and a ListItem needs a list as
// its direct parent.
enum class Kind { Block, TextBlock, Inline, Void, ListContainer, ListItem, Pre };

/// The elements the strict reader accepts, and how they nest.
std::optional<Kind> strictKind(GumboTag tag) {
  switch (tag) {
  case GUMBO_TAG_P:
  case GUMBO_TAG_H1:
  case GUMBO_TAG_H2:
  case GUMBO_TAG_H3:
  case GUMBO_TAG_H4:
  case GUMBO_TAG_H5:
  case GUMBO_TAG_H6:
    return Kind::TextBlock;
  case GUMBO_TAG_BLOCKQUOTE:
  case GUMBO_TAG_DIV:
    return Kind::Block;
  case GUMBO_TAG_UL:
  case GUMBO_TAG_OL:
    return Kind::ListContainer;
  case GUMBO_TAG_LI:
    return Kind::ListItem;
  case GUMBO_TAG_PRE:
    return Kind::Pre;
  case GUMBO_TAG_HR:
  case GUMBO_TAG_IMG:
  case GUMBO_TAG_BR:
    return Kind::Void;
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
    return Kind::Inline;
  default:
    return std::nullopt;
  }
}

/// Decodes the character reference at `s[i]` ('&'); false when it needs the full rules.
bool decodeReference(std::string_view s, std::size_t& i, std::string& out) {
  // On success `i` ends just past the reference; on false the whole strict read is given up, so
  // `i` and `out` no longer matter. The limit of 10 leaves room for nine characters between the
  // ampersand and the semicolon: in "&#x1F600;" the distance is 8.
  const std::size_t semi = s.find(';', i);
  if (semi == std::string_view::npos || semi - i > 10) {
    // A bare ampersand is text; one that starts a name is left to the HTML5 rules.
    if (i + 1 < s.size() && (ascii::isAlpha(s[i + 1]) || s[i + 1] == '#'))
      return false;
    out += '&';
    ++i;
    return true;
  }
  const std::string_view name = s.substr(i + 1, semi - i - 1);
  if (name == "amp")
    out += '&';
  else if (name == "lt")
    out += '<';
  else if (name == "gt")
    out += '>';
  else if (name == "quot")
    out += '"';
  else if (name == "apos")
    out += '\'';
  else if (name == "nbsp")
    out += "\xC2\xA0";
  else if (!name.empty() && name[0] == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Six digits cannot overflow `value`: the largest hexadecimal one is 0xFFFFFF, which the range
    // check below then refuses. Leading zeros count towards the six.
    if (digits.empty() || digits.size() > 6)
      return false;
    char32_t value = 0;
    for (char c : digits) {
      int d;
      if (ascii::isDigit(c))
        d = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // Zero, the C1 range, surrogates and values past Unicode have special HTML5 rules.
    if (value == 0 || (value >= 0x80 && value <= 0x9F) || (value >= 0xD800 && value <= 0xDFFF) ||
        value > 0x10FFFF || value == 0x0D) {
      return false;
    }
    utf8::append(out, value);
  } else {
    return false;
  }
  i = semi + 1;
  return true;
}

/// Appends text with references decoded and line breaks normalised; false when it needs the
/// full rules.
bool appendText(std::string_view s, std::string& out) {
  out.reserve(out.size() + s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '&') {
      if (!decodeReference(s, i, out))
        return false;
      continue;
    }
    if (c == '\r') {
      out += '\n';
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // HTML5 treats a NUL differently depending on where it stands, so this is left to the full
    // parser.
    if (c == '\0')
      return false;
    out += c;
    ++i;
  }
  return true;
}

// A single-use reader, because read() moves the tree out. open_ and kinds_ grow and shrink
// together, entry for entry. The three counters say how many open elements of a sort there are, so
// the nesting checks need no walk up the stack.
class StrictReader {
public:
  explicit StrictReader(std::string_view s) : s_(s) {
    dom_.nodes.emplace_back();
    dom_.nodes[0].tag = GUMBO_TAG_HTML;
    open_.push_back(0);
  }

  std::optional<Dom> read() {
    while (pos_ < s_.size()) {
      const std::size_t lt = s_.find('<', pos_);
      const std::size_t end = lt == std::string_view::npos ? s_.size() : lt;
      if (end > pos_ && !addText(s_.substr(pos_, end - pos_)))
        return std::nullopt;
      pos_ = end;
      if (pos_ >= s_.size())
        break;
      if (!tag())
        return std::nullopt;
    }
    // Anything besides the root still open here is an unclosed element, which HTML5 would close by
    // its own rules.
    if (open_.size() != 1)
      return std::nullopt;
    return std::move(dom_);
  }

private:
  int addNode(DomNode node) {
    const int parent = open_.back();
    node.parent = parent;
    auto& siblings = dom_.nodes[static_cast<std::size_t>(parent)].children;
    node.indexInParent = static_cast<int>(siblings.size());
    const int index = static_cast<int>(dom_.nodes.size());
    // `siblings` refers to a vector inside dom_.nodes, so the index is stored before the push_back
    // below, which may reallocate the nodes and leave the reference dangling.
    siblings.push_back(index);
    dom_.nodes.push_back(std::move(node));
    return index;
  }

  bool addText(std::string_view raw) {
    DomNode node;
    node.isText = true;
    if (!appendText(raw, node.text))
      return false;
    // The HTML5 rules drop a line feed right after <pre>.
    const DomNode& parent = dom_.at(open_.back());
    if (parent.tag == GUMBO_TAG_PRE && parent.children.empty() && !node.text.empty() &&
        node.text[0] == '\n') {
      node.text.erase(0, 1);
    }
    if (!node.text.empty())
      addNode(std::move(node));
    return true;
  }

  bool tag() {
    // s_[pos_] == '<'
    if (s_.compare(pos_, 4, "<!--") == 0) {
      // The search starts after the opening "<!--". The two short forms are refused because HTML5
      // ends such a comment at once, whereas this search would run on to a later "-->".
      const std::size_t close = s_.find("-->", pos_ + 4);
      if (close == std::string_view::npos || s_.compare(pos_, 5, "<!-->") == 0 ||
          s_.compare(pos_, 6, "<!--->") == 0) {
        return false;
      }
      pos_ = close + 3;
      return true;
    }
    const bool isEnd = pos_ + 1 < s_.size() && s_[pos_ + 1] == '/';
    std::size_t p = pos_ + (isEnd ? 2 : 1);
    const std::size_t nameStart = p;
    // A digit counts only after the first letter, so "h1" is read whole, while "<3" has no name
    // and ends the strict read.
    while (p < s_.size() && (ascii::isAlpha(s_[p]) || (p > nameStart && ascii::isDigit(s_[p]))))
      ++p;
    if (p == nameStart)
      return false;
    const GumboTag tag =
        gumbo_tagn_enum(s_.data() + nameStart, static_cast<unsigned>(p - nameStart));
    const auto kind = strictKind(tag);
    if (!kind)
      return false;

    DomNode node;
    node.tag = tag;
    bool selfClosing = false;
    // Attributes.
    while (true) {
      while (p < s_.size() && ascii::isSpace(s_[p]))
        ++p;
      if (p >= s_.size())
        return false;
      if (s_[p] == '>') {
        ++p;
        break;
      }
      if (s_[p] == '/' && p + 1 < s_.size() && s_[p + 1] == '>') {
        selfClosing = true;
        p += 2;
        break;
      }
      if (isEnd)
        return false;
      const std::size_t attrStart = p;
      while (p < s_.size() && !ascii::isSpace(s_[p]) && s_[p] != '=' && s_[p] != '>' &&
             s_[p] != '/' && s_[p] != '"' && s_[p] != '\'' && s_[p] != '<') {
        ++p;
      }
      // A name of length zero means a character such as a lone "/", a quote or "<" stands where an
      // attribute should begin.
      if (p == attrStart)
        return false;
      std::string name(s_.substr(attrStart, p - attrStart));
      for (char& c : name)
        c = ascii::toLower(c);
      std::string value;
      while (p < s_.size() && ascii::isSpace(s_[p]))
        ++p;
      if (p < s_.size() && s_[p] == '=') {
        ++p;
        while (p < s_.size() && ascii::isSpace(s_[p]))
          ++p;
        // An unquoted value ends the strict read, but an attribute with no "=" at all is kept with
        // an empty value.
        if (p >= s_.size() || (s_[p] != '"' && s_[p] != '\''))
          return false;
        const char quote = s_[p];
        const std::size_t close = s_.find(quote, p + 1);
        if (close == std::string_view::npos)
          return false;
        if (!appendText(s_.substr(p + 1, close - p - 1), value))
          return false;
        p = close + 1;
        // Attributes must be separated by white space: a="1"b="2" is left to the full parser.
        if (p < s_.size() && !ascii::isSpace(s_[p]) && s_[p] != '>' && s_[p] != '/')
          return false;
      }
      const bool duplicate = std::any_of(node.attrs.begin(), node.attrs.end(),
                                         [&](const auto& a) { return a.first == name; });
      if (!duplicate)
        node.attrs.emplace_back(std::move(name), std::move(value));
    }
    pos_ = p;

    if (isEnd) {
      // An end tag must name the innermost open element. A size below 2 means that only the root
      // is open, and no end tag may close that.
      if (*kind == Kind::Void || open_.size() < 2 || dom_.at(open_.back()).tag != tag) {
        return false;
      }
      // Undoes what opening the element added at the end of this method; a further counter would
      // have to be changed in both places.
      const Kind closed = kinds_.back();
      if (closed == Kind::TextBlock || closed == Kind::Inline)
        --insideTextOrInline_;
      if (closed == Kind::Pre)
        --insidePre_;
      if (tag == GUMBO_TAG_A)
        --insideLink_;
      open_.pop_back();
      kinds_.pop_back();
      return true;
    }
    // HTML5 ignores the slash on these elements and leaves them open, so "<span/>" cannot be read
    // as a closed element.
    if (selfClosing && *kind != Kind::Void)
      return false;

    // Nesting that the HTML5 rules would rearrange is left to them.
    const int current = open_.back();
    const GumboTag parentTag = dom_.at(current).tag;
    const bool inText = insideTextOrInline_ > 0;
    // An example is "<p>a<ul>": HTML5 ends the paragraph at the list and makes the two siblings,
    // so a reader that simply nested them would give a different tree.
    switch (*kind) {
    case Kind::Block:
    case Kind::TextBlock:
    case Kind::ListContainer:
    case Kind::Pre:
      if (inText || insidePre_ > 0)
        return false;
      break;
    case Kind::ListItem:
      if (parentTag != GUMBO_TAG_UL && parentTag != GUMBO_TAG_OL)
        return false;
      break;
    case Kind::Void:
      if (tag == GUMBO_TAG_HR && (inText || insidePre_ > 0))
        return false;
      break;
    case Kind::Inline:
      // HTML5 closes an open link when another one starts inside it.
      if (tag == GUMBO_TAG_A && insideLink_ > 0)
        return false;
      break;
    }
    // Must come before the push onto open_, since addNode takes open_.back() as the parent.
    const int index = addNode(std::move(node));
    if (*kind == Kind::Void)
      return true;
    open_.push_back(index);
    kinds_.push_back(*kind);
    if (*kind == Kind::TextBlock || *kind == Kind::Inline)
      ++insideTextOrInline_;
    if (*kind == Kind::Pre)
      ++insidePre_;
    if (tag == GUMBO_TAG_A)
      ++insideLink_;
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  Dom dom_;
  std::vector<int> open_;
  // Starts with an entry for the root so that it lines up with open_, which the constructor seeds
  // with index 0.
  std::vector<Kind> kinds_{Kind::Block};
  int insideTextOrInline_ = 0;
  int insidePre_ = 0;
  int insideLink_ = 0;
};

// Uses a stack of its own instead of recursion, so the depth of the tree does not use up the call
// stack. Each item carries the index of its parent's copy, which exists by then. Strings are
// copied as well, so the Dom stays valid after gumbo's tree is destroyed.
void copyGumbo(const GumboNode* root, Dom& dom) {
  struct Item {
    const GumboNode* node;
    int parent;
  };
  std::vector<Item> stack{{root, kNone}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const GumboNode* node = item.node;
    DomNode copy;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      copy.isText = true;
      copy.text = node->v.text.text;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      copy.tag = node->v.element.tag;
      copy.foreign = node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML;
      const GumboVector& attrs = node->v.element.attributes;
      for (unsigned i = 0; i < attrs.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
        copy.attrs.emplace_back(a->name, a->value);
      }
    } else {
      // Skipped before an index is given out, so sibling positions have no gaps.
      continue; // comments, the document node
    }
    copy.parent = item.parent;
    const int index = static_cast<int>(dom.nodes.size());
    if (item.parent != kNone) {
      auto& siblings = dom.nodes[static_cast<std::size_t>(item.parent)].children;
      copy.indexInParent = static_cast<int>(siblings.size());
      // Stored before the nodes vector grows, for the same reason as in StrictReader::addNode.
      siblings.push_back(index);
    }
    dom.nodes.push_back(std::move(copy));
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboVector& children = node->v.element.children;
      // Pushed last to first so that the first child is popped first; the sibling lists and
      // indexInParent then follow document order.
      for (unsigned i = children.length; i > 0; --i) {
        stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), index});
      }
    }
  }
}

} // namespace

std::optional<Dom> readStrictHtml(std::string_view html) { return StrictReader(html).read(); }

Dom readHtml5(std::string_view html) {
  Dom dom;
  GumboOptions options = kGumboDefaultOptions;
  // With a div as context, gumbo reads the input as content inside a page body rather than as a
  // whole page.
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // Error records are not used here, so gumbo is told to keep none.
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  if (output && output->root)
    copyGumbo(output->root, dom);
  if (output)
    gumbo_destroy_output(&options, output);
  // Gives an empty tree when gumbo returned none, because consumers read node 0 without checking
  // that it exists.
  if (dom.nodes.empty()) {
    dom.nodes.emplace_back();
    dom.nodes[0].tag = GUMBO_TAG_HTML;
  }
  return dom;
}

} // namespace folio::content::dom
