/*
 * Writes a tree of content nodes as XHTML, walking blocks recursively and leaving the text inside
 * them to a separate inline writer. writeEpubBlocks hands top-level blocks to writeBlock, which
 * recurses into quotes and lists and passes headings and paragraphs to writeTextBlock. There the
 * length of the opening transform is measured on the plain text and given to InlineWriter, which
 * spends it across text nodes while keeping mark elements properly nested. Pictures and ornaments
 * are looked up in the tables of EpubContentContext, which must be filled beforehand.
 */
#include "export/epub_content.h"

#include "design/style_model.h"

#include <string_view>

namespace folio::exporting {

namespace {

using content::Align;
using content::Mark;
using content::MarkType;
using content::Node;
using content::NodeType;

// Reads the length from the high bits of the lead byte: 0xC3 masked with 0xE0 gives 0xC0, so 2. A
// stray continuation byte or an invalid lead counts as 1, so loops that step by this value still
// move forward on malformed text.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 1;
}

/// Byte offset of the `count`-th code point (or the size).
std::size_t byteOffsetOf(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  while (i < s.size() && count > 0) {
    i += utf8Length(static_cast<unsigned char>(s[i]));
    --count;
  }
  // A sequence cut off at the end of the text can carry i past the size, and substr throws for a
  // start beyond the size.
  return std::min(i, s.size());
}

std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += utf8Length(static_cast<unsigned char>(s[i])))
    ++n;
  return n;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The href is lowered before comparing, so the prefixes must stay in lower case and an upper-case
// scheme passes too. Relative paths and fragments match no prefix; elementFor then drops the link
// and its text stays plain.
bool allowedHref(std::string_view href) {
  auto starts = [&](std::string_view p) {
    if (href.size() < p.size())
      return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(href[i])) != p[i])
        return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("mailto:");
}

const char* alignCss(Align a) {
  switch (a) {
  case Align::Center:
    return "center";
  case Align::Right:
    return "right";
  default:
    return "left";
  }
}

/// Element that stands for a mark; empty for marks that are not shown (comments, links with a
/// scheme a book must not open).
struct MarkElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
};

MarkElement elementFor(const Mark& m) {
  switch (m.type) {
  case MarkType::Link:
    if (!allowedHref(m.value))
      return {};
    if (!m.title.empty())
      return {"a", {{"href", m.value}, {"title", m.title}}};
    return {"a", {{"href", m.value}}};
  case MarkType::Comment:
  case MarkType::FontSize: // notes only; books never carry it
    return {};
  case MarkType::FontFamily: {
    auto chain = design::getFontFallbackChain(m.value);
    return {"span", {{"style", "font-family: " + (chain ? *chain : m.value)}}};
  }
  case MarkType::Bold:
    return {"strong", {}};
  case MarkType::Italic:
    return {"em", {}};
  case MarkType::Underline:
    return {"u", {}};
  case MarkType::Strike:
    return {m.del ? "del" : "s", {}};
  case MarkType::Code:
    return {"code", {}};
  }
  return {};
}

class InlineWriter {
public:
  InlineWriter(XmlWriter& w, const EpubContentContext& c, std::size_t transform)
      : w_(w), c_(c), transformLeft_(transform) {}

  void write(const std::vector<Node>& inlines) {
    for (const Node& n : inlines)
      node(n);
    syncMarks({});
  }

private:
  // Keeps the outer marks both sets share, closes the rest from the inside out and opens what is
  // new. With Bold, Italic open and Bold, Code wanted, em closes, strong stays and code opens. The
  // comparison goes by position, so the same marks in another order are closed and reopened.
  void syncMarks(const content::MarkSet& marks) {
    std::size_t common = 0;
    while (common < open_.size() && common < marks.size() && open_[common] == marks[common])
      ++common;
    while (open_.size() > common) {
      // This test must agree with the one that opens elements below; otherwise a hidden mark such
      // as a comment would close its parent's element.
      if (!elementFor(open_.back()).name.empty())
        w_.close();
      open_.pop_back();
    }
    for (std::size_t i = common; i < marks.size(); ++i) {
      MarkElement e = elementFor(marks[i]);
      if (!e.name.empty()) {
        w_.open(e.name);
        for (auto& [k, v] : e.attrs)
          w_.attr(k, v);
      }
      // Hidden marks are pushed as well, so that open_ lines up index by index with the marks of
      // the next node.
      open_.push_back(marks[i]);
    }
  }

  void node(const Node& n) {
    switch (n.type) {
    case NodeType::Text: {
      syncMarks(n.marks);
      if (transformLeft_ > 0) {
        // The budget counts code points and carries over between text nodes. With 7 left, a node
        // "Once" spends 4 in its own span; the next node " upon a" then puts " up" in a second
        // span and the rest outside it.
        const std::size_t cut = byteOffsetOf(n.text, transformLeft_);
        transformLeft_ -=
            std::min(transformLeft_, codePoints(std::string_view(n.text).substr(0, cut)));
        w_.open("span")
            .attr("class", "opening-transform")
            .text(std::string_view(n.text).substr(0, cut))
            .close();
        w_.text(std::string_view(n.text).substr(cut));
      } else {
        w_.text(n.text);
      }
      break;
    }
    case NodeType::HardBreak:
      syncMarks(n.marks);
      w_.open("br").close();
      break;
    case NodeType::OrnamentInline: {
      syncMarks(n.marks);
      if (!c_.ornaments)
        break;
      OrnamentMarkupRequest r;
      r.id = n.ornamentId;
      r.size = n.ornamentSize > 0 ? n.ornamentSize : 1.0;
      r.inlineSpan = true;
      const std::string html = generateOrnamentHtml(
          r, *c_.ornaments, c_.ornamentImages ? *c_.ornamentImages : ImageAssets{});
      if (html.find("<svg") != std::string::npos && c_.usesSvg)
        *c_.usesSvg = true;
      w_.raw(html);
      break;
    }
    case NodeType::Image:
      syncMarks(n.marks);
      writeImage(w_, n, c_, true);
      break;
    default:
      break;
    }
  }

public:
  static void writeImage(XmlWriter& w, const Node& n, const EpubContentContext& c,
                         bool inlineForm) {
    if (!c.sceneImages)
      return;
    auto it = c.sceneImages->find(n.src);
    if (it == c.sceneImages->end())
      return;
    // Widths outside 1 to 100 fall back to 100, so 0 and 250 both give full width. The inline form
    // ignores the percentage and just caps the picture at its container.
    const int percent = n.widthPercent > 0 && n.widthPercent <= 100 ? n.widthPercent : 100;
    std::string style = "max-width: 100%";
    if (!inlineForm)
      style = "width: " + std::to_string(percent) + "%; max-width: 100%; height: auto";
    w.open("img").attr("src", it->second).attr("alt", n.alt).attr("style", style);
    if (!n.title.empty())
      w.attr("title", n.title);
    w.close();
  }

private:
  XmlWriter& w_;
  const EpubContentContext& c_;
  content::MarkSet open_;
  std::size_t transformLeft_;
};

bool startsWithDash(std::string_view text) {
  return text.starts_with("\xE2\x80\x94") || text.starts_with("\xE2\x80\x93");
}

void writeBlock(XmlWriter& w, const Node& n, const EpubContentContext& c,
                const OpeningTreatment* opening, const char* extraClass = nullptr);

void writeChildren(XmlWriter& w, const std::vector<Node>& blocks, const EpubContentContext& c) {
  for (const Node& b : blocks)
    writeBlock(w, b, c, nullptr);
}

void writeTextBlock(XmlWriter& w, const Node& n, const EpubContentContext& c,
                    const OpeningTreatment* opening, const char* extraClass) {
  const std::string name = n.type == NodeType::Heading
                               ? "h" + std::to_string(std::clamp(n.level, 1, 6))
                               : std::string("p");
  w.open(name);
  std::string cls;
  if (extraClass)
    cls = extraClass;
  if (opening)
    cls += (cls.empty() ? "" : " ") + opening->className;
  if (!cls.empty())
    w.attr("class", cls);
  if (n.textAlign && *n.textAlign != Align::Left)
    w.attr("style", std::string("text-align: ") + alignCss(*n.textAlign));
  std::size_t transform = 0;
  // Measured on inlineText, which joins the same text nodes InlineWriter later spends the length
  // on. Both must skip the same kinds of node, or the span would end in the wrong place. The kind
  // of transform is not written here, just a span around the covered text.
  if (opening && opening->transformType != "none")
    transform = openingSplitLength(inlineText(n.children), opening->scope, opening->wordCount);
  InlineWriter(w, c, transform).write(n.children);
  w.close();
}

void writeBlock(XmlWriter& w, const Node& n, const EpubContentContext& c,
                const OpeningTreatment* opening, const char* extraClass) {
  switch (n.type) {
  case NodeType::Paragraph:
  case NodeType::Heading:
    writeTextBlock(w, n, c, opening, extraClass);
    break;
  case NodeType::Blockquote: {
    w.open("blockquote");
    // Counted ahead of the loop because a closing paragraph with a leading dash is an attribution
    // just when the quote holds another paragraph. A quote made of one line of dialogue that
    // starts with a dash stays an ordinary paragraph.
    std::size_t paragraphs = 0;
    for (const Node& child : n.children)
      if (child.type == NodeType::Paragraph)
        ++paragraphs;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      const Node& child = n.children[i];
      const bool attribution = paragraphs >= 2 && i + 1 == n.children.size() &&
                               child.type == NodeType::Paragraph &&
                               startsWithDash(inlineText(child.children));
      writeBlock(w, child, c, nullptr, attribution ? "attribution" : nullptr);
    }
    w.close();
    break;
  }
  case NodeType::BulletList:
    w.open("ul");
    writeChildren(w, n.children, c);
    w.close();
    break;
  case NodeType::OrderedList: {
    w.open("ol");
    if (n.start != 1)
      w.attr("start", std::to_string(n.start));
    if (n.listType == "1" || n.listType == "a" || n.listType == "A" || n.listType == "i" ||
        n.listType == "I")
      w.attr("type", n.listType);
    writeChildren(w, n.children, c);
    w.close();
    break;
  }
  case NodeType::ListItem:
    w.open("li");
    writeChildren(w, n.children, c);
    w.close();
    break;
  case NodeType::CodeBlock:
    w.open("pre").open("code").text(n.text).close().close();
    break;
  case NodeType::Image: {
    // Checked before the wrapper opens, so a picture that was not packed leaves no empty div
    // behind.
    if (!c.sceneImages || !c.sceneImages->contains(n.src))
      break;
    w.open("div")
        .attr("class", "scene-image")
        .attr("style", std::string("text-align: ") + alignCss(n.imageAlign));
    InlineWriter::writeImage(w, n, c, false);
    w.close();
    break;
  }
  case NodeType::OrnamentBlock: {
    if (!c.ornaments || n.ornamentId.empty())
      break;
    OrnamentMarkupRequest r;
    r.id = n.ornamentId;
    r.size = n.ornamentSize > 0 ? n.ornamentSize : 1.0;
    const std::string html =
        generateOrnamentHtml(r, *c.ornaments, c.ornamentImages ? *c.ornamentImages : ImageAssets{});
    if (html.empty())
      break;
    if (html.find("<svg") != std::string::npos && c.usesSvg)
      *c.usesSvg = true;
    w.open("div")
        .attr("class", "content-ornament")
        .attr("style", "text-align: center; margin: 1em 0");
    w.raw(html);
    w.close();
    break;
  }
  case NodeType::HorizontalRule:
    if (!c.sceneBreak.empty())
      w.raw(c.sceneBreak);
    else
      w.open("hr").close();
    break;
  default:
    // An inline node at block level (not produced by the parser): keep its text in a paragraph.
    if (!n.isBlock()) {
      w.open("p");
      InlineWriter(w, c, 0).write({n});
      w.close();
    }
    break;
  }
  w.newline();
}

} // namespace

std::optional<OpeningTreatment> OpeningScene::treatment(bool chapterOpening) const {
  if (!enablesAnything())
    return std::nullopt;
  OpeningTreatment t;
  t.className = chapterOpening ? "opening-paragraph" : "scene-opening";
  // A drop cap or raised initial displaces the text transform, but just in a chapter's first
  // scene. With dropCap on and uppercase chosen, the chapter opening gets none and a scene after a
  // break gets uppercase.
  t.transformType = (chapterOpening && (dropCap || raisedInitial)) ? "none" : transformType;
  t.scope = scope;
  t.wordCount = wordCount;
  return t;
}

std::size_t openingSplitLength(std::string_view text, std::string_view scope, int wordCount) {
  // Positions are counted in code points, like the transform wraps them.
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len =
        std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    chars.push_back(text.substr(i, len));
    i += len;
  }
  auto space = [&](std::size_t i) { return chars[i].size() == 1 && isSpace(chars[i][0]); };
  if (scope == "firstWord") {
    std::size_t n = 0;
    while (n < chars.size() && !space(n))
      ++n;
    return n;
  }
  // White space before and between words counts towards the length: three words of "One two three
  // four" give 13. Text with fewer words is covered whole.
  if (scope == "firstNWords") {
    int words = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
      while (i < chars.size() && space(i))
        ++i;
      if (i == chars.size())
        break;
      while (i < chars.size() && !space(i))
        ++i;
      if (++words == wordCount)
        return i;
    }
    return chars.size();
  }
  // Takes the nearer of two ends. A comma, semicolon, colon or em dash stops before itself; a
  // sentence mark is included and must be followed by white space or the end, so 3.14 does not
  // split. "Yes. But, no" has its comma at 8 and its full stop at 3, which gives 4. With neither,
  // the whole text is covered.
  if (scope == "firstPhrase") {
    std::size_t best = chars.size();
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::string_view ch = chars[i];
      if (ch == "," || ch == ";" || ch == ":" || ch == "\xE2\x80\x94") {
        best = std::min(best, i);
        break;
      }
    }
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::string_view ch = chars[i];
      if ((ch == "." || ch == "!" || ch == "?") && (i + 1 == chars.size() || space(i + 1))) {
        best = std::min(best, i + 1);
        break;
      }
    }
    return best;
  }
  return 0;
}

// Looks at the given nodes without descending into children; line breaks, pictures and ornaments
// add nothing, not even a space.
std::string inlineText(const std::vector<Node>& inlines) {
  std::string out;
  for (const Node& n : inlines)
    if (n.type == NodeType::Text)
      out += n.text;
  return out;
}

void writeEpubInlines(XmlWriter& w, const std::vector<Node>& inlines,
                      const EpubContentContext& context, std::size_t transformLength) {
  InlineWriter(w, context, transformLength).write(inlines);
}

void writeEpubBlocks(XmlWriter& w, const std::vector<Node>& blocks,
                     const EpubContentContext& context,
                     const std::optional<OpeningTreatment>& opening) {
  bool pending = opening.has_value();
  for (const Node& b : blocks) {
    // Headings, lists and quotes ahead of the first paragraph do not use up the treatment, and a
    // paragraph nested inside them does not receive it.
    const bool treat = pending && b.type == NodeType::Paragraph;
    if (treat)
      pending = false;
    writeBlock(w, b, context, treat ? &*opening : nullptr);
  }
}

} // namespace folio::exporting
