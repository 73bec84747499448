/*
 * Writes a content tree as Markdown and falls back to HTML for the pieces Markdown cannot hold.
 * writeMarkdown hands the top blocks to BlockWriter, which recurses through lists and quotes,
 * indents their finished text, and passes the inline nodes of paragraphs and headings to
 * InlineWriter. That class groups the nodes into nested mark spans, then writes them from left to
 * right while tracking whether the output stands at the start of a line, which decides what needs
 * a backslash. The inside of a span is written before its wrapper, because its first and last
 * characters decide between delimiters and tags.
 */
#include "content/markdown_writer.h"

#include "content/html_writer.h"
#include "content/utf8.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace folio::content {
namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiAlpha(c) || isAsciiDigit(c); }

/// A character next to which an emphasis delimiter is unambiguous on both sides: neither
/// white space nor punctuation in any script.
bool isWordChar(char32_t cp) { return cp != 0 && u_isalnum(static_cast<UChar32>(cp)); }

/// Length of an HTML character reference (`&name;`, `&#123;`, `&#x1F;`) starting at `i`, or 0.
std::size_t entityLength(std::string_view s, std::size_t i) {
  // For "&#x1F;" at 0, j passes "#" and "x" to 3, the digits run to 5, and the semicolon there
  // gives a length of 6. Without the semicolon the result is 0 and the ampersand is plain text.
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex)
      ++j;
    const std::size_t digitsStart = j;
    while (j < s.size() &&
           (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) != 0 : isAsciiDigit(s[j]))) {
      ++j;
    }
    // A reference with no digits, or with more than eight, counts as text.
    if (j == digitsStart || j - digitsStart > 8)
      return 0;
  } else {
    const std::size_t nameStart = j;
    while (j < s.size() && isAsciiAlnum(s[j]))
      ++j;
    if (j == nameStart || !isAsciiAlpha(s[nameStart]) || j - nameStart > 32)
      return 0;
  }
  return (j < s.size() && s[j] == ';') ? j + 1 - i : 0;
}

// Tries each ampersand in turn, since a bare one may come before a real reference: in
// "a&b=1&amp;c" the first gives 0 and the second 5.
bool hasEntity(std::string_view s) {
  for (std::size_t i = s.find('&'); i != std::string_view::npos; i = s.find('&', i + 1)) {
    if (entityLength(s, i) > 0)
      return true;
  }
  return false;
}

// The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would
// otherwise count as controls.
bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// A link or image target the Markdown reader hands back unchanged (it percent-encodes
/// anything else), written with parentheses escaped; nothing when it must stay HTML.
std::optional<std::string> markdownDestination(std::string_view url) {
  if (url.empty() || hasEntity(url))
    return std::nullopt;
  std::string out;
  out.reserve(url.size() + 4);
  for (char c : url) {
    if (isAsciiAlnum(c)) {
      out += c;
      continue;
    }
    // This is a list of allowed characters. A space, a quote, a backslash or a byte outside ASCII
    // reaches the default and sends the whole target to HTML, while "a(b)" becomes "a\(b\)".
    switch (c) {
    case '(':
    case ')':
      out += '\\';
      out += c;
      break;
    case '-':
    case '_':
    case '.':
    case '+':
    case '!':
    case '*':
    case '\'':
    case ',':
    case '%':
    case '#':
    case '@':
    case '?':
    case '=':
    case ';':
    case ':':
    case '/':
    case '$':
    case '~':
    case '&':
      out += c;
      break;
    default:
      return std::nullopt;
    }
  }
  return out;
}

/// A link or image title in quotes; nothing when it must stay HTML.
std::optional<std::string> markdownTitle(std::string_view title) {
  // An empty string means there is no title to write and keeps the Markdown form possible; nullopt
  // would force HTML.
  if (title.empty())
    return std::string();
  if (hasControl(title) || hasEntity(title) || title.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string out = " \"";
  for (char c : title) {
    if (c == '"')
      out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A node of the mark tree: either a mark with children or a leaf with none. The mark pointers lead
// into the inline nodes, so those must outlive the tree and stay unmoved.
struct Span {
  const Mark* mark = nullptr; // null for a leaf
  std::size_t leaf = 0;       // index into the block's inline nodes
  std::vector<Span> children;
};

/// Groups inline nodes into nested mark spans, outermost mark first, keeping a mark open
/// across neighbours that share it (as the HTML writer does). `chain` holds the marks of the
/// spans from the root down to `parent`.
std::size_t buildSpans(Span& parent, std::vector<const Mark*>& chain,
                       const std::vector<Node>& inlines, std::size_t i) {
  // With "a" bold, "b" bold and italic, and "c" unmarked, the root gets a bold span holding "a"
  // and an italic span around "b", followed by the leaf "c".
  const std::size_t depth = chain.size();
  while (i < inlines.size()) {
    const MarkSet& marks = inlines[i].marks;
    // The node lacks a mark that is open here, so it is returned unconsumed and the caller, one
    // level up, tries it again. At the root the depth is 0 and neither check can fail, so every
    // node is placed.
    if (marks.size() < depth)
      return i;
    for (std::size_t k = 0; k < depth; ++k) {
      if (!(marks[k] == *chain[k]))
        return i;
    }
    if (marks.size() == depth) {
      Span leaf;
      leaf.leaf = i;
      parent.children.push_back(std::move(leaf));
      ++i;
      continue;
    }
    // The node is not consumed here. The recursive call finds its own mark on the chain and takes
    // at least this node, so the loop moves on.
    Span child;
    child.mark = &marks[depth];
    chain.push_back(child.mark);
    i = buildSpans(child, chain, inlines, i);
    chain.pop_back();
    parent.children.push_back(std::move(child));
  }
  return i;
}

struct InlineState {
  bool atLineStart = true; // may say true where an opener was later put first; never the reverse
  bool inBrackets = false; // link text or image description: no autolinks there
  // Makes escapeText escape every "#", as a run of them at the end of a heading would be read as
  // its closing sequence and dropped.
  bool inHeading = false;
};

// Writes the inline nodes of one block. The object keeps a reference to the vector, which must
// outlive it, and its state changes as text is produced, so the spans have to be written in
// document order.
class InlineWriter {
public:
  InlineWriter(const std::vector<Node>& inlines, InlineState state)
      : inlines_(inlines), state_(state) {
    // Searches backwards for the last node that is not a break; breaks after it are trailing ones.
    // The separate flag is needed because index 0 is also a valid position.
    for (std::size_t i = inlines.size(); i > 0; --i) {
      if (inlines[i - 1].type != NodeType::HardBreak) {
        lastContent_ = i - 1;
        hasContent_ = true;
        break;
      }
    }
  }

  std::string write() {
    Span root;
    std::vector<const Mark*> chain;
    buildSpans(root, chain, inlines_, 0);
    // The line feed stands for the character before the block and matches none of the characters
    // that the later checks of the previous character look for.
    return writeChildren(root, '\n');
  }

private:
  // Passes each child the character that precedes it: the last one written here or, for the first
  // child, the one the caller supplies. Adjacent delimiters and escapes that span two nodes depend
  // on it.
  std::string writeChildren(const Span& span, char before) {
    std::string out;
    for (const Span& child : span.children) {
      const char prev = out.empty() ? before : out.back();
      if (child.mark) {
        out += writeSpan(child, prev);
      } else {
        writeLeaf(out, inlines_[child.leaf], child.leaf, prev);
      }
    }
    return out;
  }

  void writeLeaf(std::string& out, const Node& node, std::size_t index, char prev) {
    switch (node.type) {
    case NodeType::Text:
      escapeText(out, node.text, prev);
      return;
    case NodeType::HardBreak: {
      // A break at the end of a block, before another break, or on an empty line is lost or
      // misread in Markdown's own form.
      const bool raw =
          state_.atLineStart || !hasContent_ || index > lastContent_ ||
          (index + 1 < inlines_.size() && inlines_[index + 1].type == NodeType::HardBreak);
      if (raw) {
        out += "<br>";
        state_.atLineStart = false;
      } else {
        // Two spaces and a line feed are Markdown's hard break. The next text then starts a line,
        // so a leading "-" or "#" in it gets escaped.
        out += "  \n";
        state_.atLineStart = true;
      }
      return;
    }
    case NodeType::OrnamentInline: {
      // The enclosing spans already write the marks, so the copy drops them to keep the HTML
      // writer from adding them twice.
      Node bare = node;
      bare.marks.clear();
      out += writeHtmlInlines({bare});
      state_.atLineStart = false;
      return;
    }
    case NodeType::Image:
      writeImage(out, node);
      state_.atLineStart = false;
      return;
    default:
      return;
    }
  }

  void writeImage(std::string& out, const Node& image) {
    const auto dest = markdownDestination(image.src);
    const auto title = markdownTitle(image.title);
    // Markdown's image syntax holds only a target, a description and a title, so a changed size or
    // alignment needs the HTML form.
    const bool plain = image.widthPercent == 100 && image.imageAlign == Align::Center &&
                       image.width.empty() && image.height.empty() && !hasControl(image.alt);
    if (!dest || !title || !plain) {
      Node bare = image;
      bare.marks.clear();
      out += writeHtmlInlines({bare});
      return;
    }
    out += "![";
    // The description is written under its own state, as it sits inside brackets and never at the
    // start of a line; the surrounding state is then put back.
    const InlineState saved = state_;
    state_.inBrackets = true;
    state_.atLineStart = false;
    escapeText(out, image.alt, '[');
    state_ = saved;
    out += "](";
    out += *dest;
    out += *title;
    out += ')';
  }

  std::string writeSpan(const Span& span, char prev) {
    const Mark& m = *span.mark;
    if (m.type == MarkType::Code)
      return writeCode(span, prev);

    std::optional<std::string> dest;
    std::optional<std::string> title;
    if (m.type == MarkType::Link) {
      dest = markdownDestination(m.value);
      title = markdownTitle(m.title);
    }
    const bool markdownLink = dest && title;
    const bool savedBrackets = state_.inBrackets;
    if (markdownLink)
      state_.inBrackets = true;
    // The wrapper is not chosen yet, so the children are told that a tag or a bracket precedes
    // them. The inner text must come first, since the choice below examines its ends.
    std::string inner = writeChildren(span, markdownLink ? '[' : '>');
    state_.inBrackets = savedBrackets;

    std::string out;
    switch (m.type) {
    case MarkType::Bold:
    case MarkType::Italic:
    case MarkType::Strike: {
      // "~~" is rendered as a del element, so a strike without the del flag has to keep its own
      // tags.
      const bool delimiterForm = m.type != MarkType::Strike || m.del;
      const char delimiterChar = m.type == MarkType::Strike ? '~' : '*';
      // Delimiters are used only when the inner text begins and ends with a letter or digit and no
      // equal delimiter comes just before. Bold "hi" becomes "**hi**", but bold "hi!" gets tags,
      // and bold around a wholly italic "hi" becomes tags around "*hi*", because the inner text
      // then begins with an asterisk.
      if (delimiterForm && prev != delimiterChar && isWordChar(utf8::first(inner)) &&
          isWordChar(utf8::last(inner))) {
        const char* delimiter = m.type == MarkType::Bold     ? "**"
                                : m.type == MarkType::Italic ? "*"
                                                             : "~~";
        out.reserve(inner.size() + 4);
        out += delimiter;
        out += inner;
        out += delimiter;
      } else {
        out = rawTags(m, inner);
      }
      break;
    }
    case MarkType::Link: {
      if (markdownLink) {
        out = "[" + inner + "](" + *dest + *title + ")";
      } else {
        out = "<a href=\"";
        appendEscapedAttribute(out, m.value);
        out += '"';
        if (!m.title.empty()) {
          out += " title=\"";
          appendEscapedAttribute(out, m.title);
          out += '"';
        }
        out += '>';
        out += inner;
        out += "</a>";
      }
      break;
    }
    default:
      out = rawTags(m, inner);
      break;
    }
    state_.atLineStart = false;
    return out;
  }

  static std::string rawTags(const Mark& m, const std::string& inner) {
    // The HTML writer's own tags around Markdown content: inline HTML does not stop Markdown.
    std::string out;
    appendOpenMark(out, m);
    out += inner;
    appendCloseMark(out, m);
    return out;
  }

  // Backslashes do not work inside a code span, so the fence is made one backtick longer than the
  // longest run in the content: "a``b" has a run of 2 and gets a fence of 3.
  std::string writeCode(const Span& span, char prev) {
    std::string content;
    for (const Span& child : span.children) {
      if (!child.mark && inlines_[child.leaf].type == NodeType::Text) {
        content += inlines_[child.leaf].text;
      }
    }
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : content) {
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const std::size_t fenceLength = longest + 1;
    std::string out;
    // A backtick just before would merge with the fence and change its length, so that case also
    // takes the tag form, where the content is escaped as ordinary text.
    if (prev == '`' || (state_.atLineStart && fenceLength >= 3)) {
      // A run of three backticks opening a line would start a fenced code block.
      out = "<code>";
      escapeText(out, content, '>');
      out += "</code>";
    } else {
      const std::string fence(fenceLength, '`');
      const bool allSpaces = content.find_first_not_of(' ') == std::string::npos;
      // Readers strip one space from each side when both ends have one and the content is not all
      // spaces. Padding gives them a space to strip, so " a " keeps its own, and it separates a
      // backtick at either end from the fence. Empty content counts as all spaces, which keeps
      // front() and back() from being called on it.
      const bool pad = !allSpaces && (content.front() == '`' || content.back() == '`' ||
                                      (content.front() == ' ' && content.back() == ' '));
      out = fence;
      if (pad)
        out += ' ';
      out += content;
      if (pad)
        out += ' ';
      out += fence;
    }
    state_.atLineStart = false;
    return out;
  }

  // Appends text so that it reads back literally. The argument before replaces the previous
  // character for the first position only. At the end of the text next is zero, and since the
  // following node is unknown here, "<" and "!" are escaped there as a precaution.
  void escapeText(std::string& out, std::string_view s, char before) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    if (state_.atLineStart && n > 0) {
      // What would open a block at the start of a line: list markers, headings, quotes,
      // setext underlines and table delimiter rows.
      const char c = s[0];
      if (c == '-' || c == '+' || c == '=' || c == '#' || c == '>' || c == ':') {
        out += '\\';
        out += c;
        i = 1;
      } else if (isAsciiDigit(c)) {
        // A number opens a list only when "." or ")" and then a space or the end follow: "12. x"
        // becomes "12\. x", while "3.5" is left as it is. The loop below resumes after the part
        // already written.
        std::size_t j = 0;
        while (j < n && isAsciiDigit(s[j]))
          ++j;
        if (j < n && (s[j] == '.' || s[j] == ')') && (j + 1 == n || s[j + 1] == ' ')) {
          out.append(s.substr(0, j));
          out += '\\';
          out += s[j];
          i = j + 1;
        }
      }
    }
    for (; i < n; ++i) {
      const char c = s[i];
      const char prev = i > 0 ? s[i - 1] : before;
      const char next = i + 1 < n ? s[i + 1] : '\0';
      switch (c) {
      case '\\':
      case '*':
      case '_':
      case '`':
      case '[':
      case ']':
      case '|':
        out += '\\';
        out += c;
        break;
      case '<':
        // Only these followers can start a tag, a comment or an autolink, so "a < b" needs no
        // backslash.
        if (next == '\0' || isAsciiAlpha(next) || next == '/' || next == '!' || next == '?') {
          out += '\\';
        }
        out += '<';
        break;
      case '&':
        if (entityLength(s, i) > 0)
          out += '\\';
        out += '&';
        break;
      case '~':
        // A single tilde is plain text under the reader's options; only a neighbouring tilde makes
        // it a delimiter.
        if (prev == '~' || next == '~')
          out += '\\';
        out += '~';
        break;
      case ':':
        // An autolink starts at the colon of "scheme://".
        if (s.substr(i + 1, 2) == "//")
          out += '\\';
        out += ':';
        break;
      case '.':
        if (i >= 3 && (s[i - 1] | 0x20) == 'w' && (s[i - 2] | 0x20) == 'w' &&
            (s[i - 3] | 0x20) == 'w') {
          out += '\\';
        }
        out += '.';
        break;
      case '@':
        // An e-mail autolink survives backslash escapes; an empty comment splits the text.
        if (!state_.inBrackets && i > 0 &&
            (isAsciiAlnum(prev) || prev == '.' || prev == '+' || prev == '-' || prev == '_')) {
          out += "<!-- -->";
        }
        out += '@';
        break;
      case '!':
        // Before a link's bracket, "!" would make it an image.
        if (next == '\0' || next == '[')
          out += '\\';
        out += '!';
        break;
      case '^':
        // "[^" opens a footnote reference even with footnotes off.
        if (prev == '[')
          out += '\\';
        out += '^';
        break;
      case '#':
        if (state_.inHeading)
          out += '\\';
        out += '#';
        break;
      case '\xC2':
        // The no-break space is the two bytes C2 A0, and the extra increment skips the second.
        // Other characters that start with C2 are copied byte by byte.
        if (next == '\xA0') {
          out += "&nbsp;";
          ++i;
        } else {
          out += c;
        }
        break;
      default:
        out += c;
      }
    }
    // Empty text writes nothing, so the position at the start of a line must survive it.
    if (n > 0)
      state_.atLineStart = false;
  }

  const std::vector<Node>& inlines_;
  InlineState state_;
  // Means something only when hasContent_ is true.
  std::size_t lastContent_ = 0;
  bool hasContent_ = false;
};

bool isEmptyTextBlock(const Node& block) { return block.children.empty(); }

// A missing alignment and an explicit left one both count as plain; centre and right have no
// Markdown form.
bool isRawAligned(const Node& block) { return block.textAlign && *block.textAlign != Align::Left; }

/// True when the first line opens an HTML block by itself (a lone tag), which would swallow
/// the rest of the paragraph as raw HTML.
bool firstLineIsLoneTag(std::string_view markdown) {
  std::string_view line = markdown.substr(0, markdown.find('\n'));
  while (!line.empty() && line.back() == ' ')
    line.remove_suffix(1);
  // The first ">" has to be the last character of the line, so "<br>" matches but "<b>x</b>" does
  // not.
  return line.size() >= 2 && line.front() == '<' && line.find('>') == line.size() - 1;
}

// Prefixes each line of a finished block. The body "a", blank, "b" with the prefixes "-   " and
// four spaces gives "-   a", a blank line and "    b".
std::string indentLines(std::string_view body, std::string_view first, std::string_view rest,
                        std::string_view emptyLine) {
  std::string out;
  out.reserve(body.size() + 16);
  bool isFirst = true;
  std::size_t pos = 0;
  // The "<=" lets an empty body run through once, so an empty list item still gets its marker.
  while (pos <= body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos)
      end = body.size();
    const std::string_view line = body.substr(pos, end - pos);
    if (!isFirst)
      out += '\n';
    if (line.empty()) {
      // An empty first line takes the prefix without its trailing spaces, so "-   " becomes "-".
      out += isFirst ? first.substr(0, first.find_last_not_of(' ') + 1) : emptyLine;
    } else {
      out += isFirst ? first : rest;
      out += line;
    }
    isFirst = false;
    pos = end + 1;
  }
  return out;
}

// What a block needs to know about the list item around it; only horizontal rules look at it.
struct BlockContext {
  bool inListItem = false;
  bool firstInItem = false;
  char itemMarker = 0; // the bullet character of the enclosing item, or 0
};

// Writes blocks by mutual recursion: blocks() separates siblings and picks list markers, list()
// writes the items through blocks() again, and writeBlock() handles the other kinds.
class BlockWriter {
public:
  std::string blocks(const std::vector<Node>& blocks, BlockContext context) {
    std::string out;
    char previousBullet = 0;
    char previousDelimiter = 0;
    const Node* previous = nullptr;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Node& block = blocks[i];
      BlockContext ctx = context;
      ctx.firstInItem = context.inListItem && i == 0;
      if (i > 0)
        out += "\n\n";
      if (block.type == NodeType::BulletList) {
        // Two lists in a row need different markers, or they read as one list.
        const bool follows = previous && previous->type == NodeType::BulletList;
        // The marker alternates over a run of neighbouring lists, "-", "*", "-", and any other
        // block between them resets it to "-".
        const char bullet = follows && previousBullet == '-' ? '*' : '-';
        out += list(block, bullet, 0);
        previousBullet = bullet;
      } else if (block.type == NodeType::OrderedList && !block.listType.empty()) {
        // Markdown has no numbering type; the list stays HTML.
        out += rawBlock(block);
      } else if (block.type == NodeType::OrderedList) {
        const bool follows = previous && previous->type == NodeType::OrderedList;
        // Ordered lists are kept apart in the same way, by switching between "1." and "1)".
        const char delimiter = follows && previousDelimiter == '.' ? ')' : '.';
        out += list(block, 0, delimiter);
        previousDelimiter = delimiter;
      } else {
        out += writeBlock(block, ctx);
      }
      previous = &block;
    }
    return out;
  }

private:
  std::string list(const Node& list, char bullet, char delimiter) {
    // A list is tight when each item is exactly one paragraph. One item with more content puts
    // blank lines between all the items.
    const bool tight =
        std::all_of(list.children.begin(), list.children.end(), [](const Node& item) {
          return item.children.size() == 1 && item.children[0].type == NodeType::Paragraph;
        });
    std::string out;
    long number = list.start;
    for (std::size_t i = 0; i < list.children.size(); ++i) {
      const Node& item = list.children[i];
      if (i > 0)
        out += tight ? "\n" : "\n\n";
      // The continuation indent below equals the marker's length, so nested content stays in its
      // item: "-   " and "1.  " take four columns, "10.  " takes five.
      const std::string marker =
          bullet ? std::string(1, bullet) + "   " : fmt::format("{}{}  ", number++, delimiter);
      BlockContext ctx;
      ctx.inListItem = true;
      ctx.itemMarker = bullet;
      const std::string body = blocks(item.children, ctx);
      out += indentLines(body, marker, std::string(marker.size(), ' '), "");
    }
    return out;
  }

  std::string rawBlock(const Node& block) {
    HtmlWriteOptions options;
    options.singleLine = true;
    return writeHtmlBlock(block, options);
  }

  std::string writeBlock(const Node& block, const BlockContext& ctx) {
    switch (block.type) {
    case NodeType::Paragraph: {
      // Blank lines carry no paragraph in Markdown, so an empty one has to be written as a tag to
      // survive.
      if (isEmptyTextBlock(block))
        return block.textAlign ? rawBlock(block) : "<p></p>";
      if (isRawAligned(block))
        return rawBlock(block);
      std::string md = InlineWriter(block.children, InlineState{}).write();
      if (firstLineIsLoneTag(md))
        return rawBlock(block);
      return md;
    }
    case NodeType::Heading: {
      // A "#" heading is a single line and cannot contain a break, so such a heading is written as
      // HTML.
      const bool hasBreak =
          std::any_of(block.children.begin(), block.children.end(),
                      [](const Node& n) { return n.type == NodeType::HardBreak; });
      if (isRawAligned(block) || hasBreak)
        return rawBlock(block);
      std::string md(static_cast<std::size_t>(std::clamp(block.level, 1, 6)), '#');
      if (block.children.empty())
        return md;
      InlineState state;
      // The "#" marks come first on the line, so list and quote characters at the start of the
      // text need no escape.
      state.atLineStart = false;
      state.inHeading = true;
      md += ' ';
      md += InlineWriter(block.children, state).write();
      return md;
    }
    case NodeType::Blockquote: {
      if (block.children.empty())
        return ">";
      // Blank lines inside the quote keep a ">", since a bare blank line would end it and start a
      // second quote.
      return indentLines(blocks(block.children, {}), "> ", "> ", ">");
    }
    case NodeType::BulletList:
      return list(block, '-', 0);
    case NodeType::OrderedList:
      return block.listType.empty() ? list(block, 0, '.') : rawBlock(block);
    case NodeType::ListItem:
      // Only reachable for a malformed tree; an item outside a list reads as a bullet list.
      return list(container(NodeType::BulletList, {block}), '-', 0);
    case NodeType::CodeBlock: {
      std::size_t longest = 0;
      std::size_t run = 0;
      for (char c : block.text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      // The fence is longer than any backtick run in the text, so no line of it can close the
      // block: a run of 3 gives a fence of 4.
      const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
      std::string out = fence + block.language + "\n";
      if (!block.text.empty()) {
        out += block.text;
        out += '\n';
      }
      out += fence;
      return out;
    }
    case NodeType::Image: {
      Node image = block;
      // The block goes through the inline writer as an image of a paragraph. A result that starts
      // with "<" means the Markdown form was refused, and the original block is then written as
      // HTML.
      image.inlineImage = true;
      const std::string md = InlineWriter({image}, InlineState{}).write();
      return firstLineIsLoneTag(md) || md.front() == '<' ? rawBlock(block) : md;
    }
    case NodeType::OrnamentBlock:
      return rawBlock(block);
    case NodeType::HorizontalRule:
      // Inside a list item the rule must not look like the item's own marker, and "---"
      // alone on a line is kept for the scene breaks between items' stories.
      if (!ctx.inListItem)
        return "---";
      // After a "*" marker, "***" would join it, and the whole line would read as one rule with no
      // list item.
      if (ctx.firstInItem && ctx.itemMarker == '*')
        return "- - -";
      return "***";
    case NodeType::Text:
    case NodeType::HardBreak:
    case NodeType::OrnamentInline: {
      // Only reachable for a malformed tree: inline content outside a text block.
      return writeBlock(paragraph({block}), ctx);
    }
    }
    return {};
  }
};

} // namespace

std::string writeMarkdown(const Document& document) {
  const auto& blocks = document.blocks;
  if (blocks.empty())
    return {};
  // A document of one plain empty paragraph gives the same empty result as no blocks; with an
  // alignment set it is written out.
  if (blocks.size() == 1 && blocks[0].type == NodeType::Paragraph && blocks[0].children.empty() &&
      !blocks[0].textAlign) {
    return {};
  }
  std::string out = BlockWriter().blocks(blocks, {});
  // Only the end is trimmed, of spaces and line feeds; text made of nothing else becomes empty.
  const std::size_t end = out.find_last_not_of(" \n");
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

} // namespace folio::content
