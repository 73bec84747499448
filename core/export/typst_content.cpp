/*
 * Turns a content tree into Typst markup and appends it to a string the caller owns. writeScenes
 * and writeDocument set the opening flags and pass their blocks to writeBlock, which picks a
 * writer by node type; quotations and lists come back to it for their children. Running text ends
 * in writeInlines, which opens and closes the styled runs. The writers share out_, and some look
 * back at its length or cut it, so nothing else may write to that string during a call. The two
 * pending flags carry an opening treatment forward to the next top-level paragraph that shows
 * something.
 */
#include "export/typst_content.h"

#include "content/plain_text.h"
#include "content/utf8.h"
#include "export/typst_escape.h"
#include "model/scene_header.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace folio::exporting::typst {
namespace {

using content::Mark;
using content::MarkType;
using content::Node;
using content::NodeType;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A non-empty opener ends in "[", so writeInlines can close every kind of run with a single "]".
// An empty result means the mark is not written at all.
std::string markOpener(const Mark& mark) {
  switch (mark.type) {
  case MarkType::Link:
    // A link without a target has nowhere to go; its text stays.
    return mark.value.empty() ? std::string() : "#link(" + typstString(mark.value) + ")[";
  case MarkType::FontFamily: {
    std::string fonts = cssFontToTypst(mark.value);
    return fonts.empty() ? std::string() : "#text(font: " + fonts + ")[";
  }
  case MarkType::Bold:
    return "#strong[";
  case MarkType::Italic:
    return "#emph[";
  case MarkType::Underline:
    return "#underline[";
  case MarkType::Strike:
    return "#strike[";
  case MarkType::Comment:
  case MarkType::FontSize: // notes only; books never carry it
  case MarkType::Code:
    break;
  }
  return {};
}

// Asks markOpener rather than testing for marks, so a comment or a link with an empty target does
// not count as styling.
bool hasVisibleMarks(const Node& node) {
  for (const Mark& mark : node.marks)
    if (!markOpener(mark).empty())
      return true;
  return false;
}

// Only the plain space counts. A no-break space or a tab is left to the ordinary text path.
bool isLoneSpace(const Node& node) {
  return node.type == NodeType::Text && !node.text.empty() &&
         node.text.find_first_not_of(' ') == std::string::npos;
}

// Decodes whole code points, so a no-break space counts as blank as well. Empty text is blank. The
// index check ends the loop if the decoder makes no progress.
bool isBlankText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t before = i;
    const char32_t cp = content::utf8::next(text, i);
    if (i == before)
      return false;
    if (!u_isUWhiteSpace(static_cast<UChar32>(cp)))
      return false;
  }
  return true;
}

/// A paragraph that shows nothing: only white space and line breaks.
bool isEmptyParagraph(const Node& paragraph) {
  for (const Node& node : paragraph.children) {
    if (node.type == NodeType::HardBreak)
      continue;
    if (node.type == NodeType::Text && isBlankText(node.text))
      continue;
    // An ornament or a picture makes the paragraph count as filled, whatever its id or path. A
    // paragraph with no children falls through to true.
    return false;
  }
  return true;
}

// Em dash or en dash; a plain hyphen does not mark an attribution.
bool startsWithDash(std::string_view text) {
  return text.starts_with("\u2014") || text.starts_with("\u2013");
}

// Each opener leaves a bracket that writeSceneHeader closes. The return after the switch covers a
// value outside the listed fields.
const char* headerLineFunction(model::HeaderField field) {
  switch (field) {
  case model::HeaderField::Title:
    return "#sh-title-line[";
  case model::HeaderField::Location:
    return "#sh-location-line[";
  case model::HeaderField::Date:
    return "#sh-date-line[";
  case model::HeaderField::Timeline:
    return "#sh-timeline-line[";
  }
  return "#sh-title-line[";
}

// Gives a quoted pattern, so "a" becomes the literal "a." with its quotes. An empty result tells
// writeList to leave the numbering argument out.
std::string enumNumbering(std::string_view listType) {
  if (listType == "a" || listType == "A" || listType == "i" || listType == "I")
    return typstString(std::string(listType) + ".");
  return {};
}

} // namespace

// The paragraph is copied into a document of its own because content::plainText works on whole
// documents.
std::string plainParagraphText(const Node& paragraph) {
  content::Document one;
  one.blocks.push_back(paragraph);
  return content::plainText(one);
}

std::string_view trimMarkup(std::string_view text, bool& endsWithBreak) {
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  std::size_t end = text.size();
  while (end > 0 && isSpace(text[end - 1]))
    --end;
  // A trailing "\ " is a forced line break; without its space the backslash would escape
  // whatever follows.
  endsWithBreak = end < text.size() && end > 0 && text[end - 1] == '\\';
  return text.substr(0, end);
}

std::string trimmedMarkup(const std::string& text) {
  bool endsWithBreak = false;
  std::string out(trimMarkup(text, endsWithBreak));
  if (endsWithBreak)
    out += ' ';
  return out;
}

// The number moves on only for pictures that are kept: with three paths of which the second is
// left out, the first gets scene-image-1 and the third scene-image-2. A picture left out has no
// entry, which sends the content writer to its alternative text.
std::map<std::string, std::string, std::less<>> sceneImageFiles(const ExportImages& images) {
  std::map<std::string, std::string, std::less<>> files;
  int number = 0;
  for (const auto& [src, image] : images)
    if (!image.leftOut())
      files.emplace(src, "scene-image-" + std::to_string(++number) + "." + image.kind);
  return files;
}

// `out` and `library` are held by reference and must outlive the writer. `images` is read only
// here, and null leaves the name table empty.
ContentWriter::ContentWriter(std::string& out, const OrnamentLibrary& library,
                             bool openingTreatments, const ExportImages* images)
    : out_(out), library_(library), treatments_(openingTreatments),
      imageFiles_(images ? sceneImageFiles(*images) : decltype(imageFiles_){}) {}

// The expression comes back without its leading "#", which the callers add when they place it in
// markup.
std::optional<std::string> ContentWriter::imageCall(const Node& image, bool inlineUse) const {
  auto file = imageFiles_.find(image.src);
  if (file == imageFiles_.end())
    return std::nullopt;
  // Keeps the width between 1 and 100, so 0 becomes 1% and 250 becomes 100%.
  const int percent = std::clamp(image.widthPercent, 1, 100);
  // Inline, the percentage is of the line; the picture fills the box it sizes. fit-picture
  // (the preamble's) scales a picture taller than the space it is set in down to that height.
  std::string call = "fit-picture(" + typstString(file->second) + ", " +
                     (inlineUse ? std::string("100%") : std::to_string(percent) + "%") + ", " +
                     (image.alt.empty() ? std::string("none") : typstString(image.alt)) + ")";
  // A picture without alternative text at 40 percent gives box(width:
  // 40%)[#fit-picture("scene-image-1.png", 100%, none)].
  if (inlineUse)
    return "box(width: " + std::to_string(percent) + "%)[#" + call + "]";
  return call;
}

// Both flags are set afresh, so an opening left unused by an earlier call cannot reach this
// chapter. If the first scene has no paragraph to take the chapter opening, it stays pending past
// the scene break and goes to a later scene.
void ContentWriter::writeScenes(const std::vector<BookScene>& scenes) {
  openingPending_ = treatments_;
  sceneOpeningPending_ = false;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const BookScene& scene = scenes[i];
    if (i > 0) {
      out_ += "\n#scene-break()\n\n";
      if (treatments_)
        sceneOpeningPending_ = true;
    }
    // The header block is sticky: it keeps to the page of whatever follows it.
    if (!scene.header.empty())
      writeSceneHeader(scene.header);
    writeBlocks(scene.content.blocks, true);
  }
}

// Clears whatever an earlier writeScenes left pending, so the first paragraph here is not taken
// for a chapter opening.
void ContentWriter::writeDocument(const content::Document& document) {
  openingPending_ = false;
  sceneOpeningPending_ = false;
  writeBlocks(document.blocks, true);
}

void ContentWriter::writeSceneHeader(const SceneHeader& header) {
  out_ += "#scene-header-block[\n";
  if (header.number)
    out_ += "Scene " + std::to_string(*header.number) + "\n\n";
  for (const model::HeaderLine& line : header.lines) {
    out_ += headerLineFunction(line.field);
    // The value stands first inside its bracket, where Typst also looks for list markers, hence
    // the line-start flag: "12. May" is written as "12\. May".
    appendMarkupText(out_, line.value, true);
    // The backslash before the newline is a forced line break, which puts each header line on its
    // own line without starting a new paragraph.
    out_ += "]\\\n";
  }
  out_ += "]\n";
}

void ContentWriter::writeBlocks(const std::vector<Node>& blocks, bool topLevel) {
  for (const Node& block : blocks)
    writeBlock(block, topLevel);
}

// topLevel is false inside quotations and lists. Paragraphs there leave a pending opening alone,
// and headings there are treated as nested.
void ContentWriter::writeBlock(const Node& block, bool topLevel) {
  switch (block.type) {
  case NodeType::Paragraph:
    writeParagraph(block, topLevel, false);
    return;
  case NodeType::Heading:
    writeHeading(block, !topLevel);
    break;
  case NodeType::Blockquote:
    writeBlockquote(block);
    break;
  case NodeType::BulletList:
  case NodeType::OrderedList:
    writeList(block);
    break;
  case NodeType::ListItem:
    writeBlocks(block.children, false);
    break;
  case NodeType::CodeBlock:
    // The code goes out as a string argument, not as markup, so it needs string escapes only and
    // keeps its line breaks.
    out_ += "#raw(block: true, " + typstString(block.text) + ")\n\n";
    break;
  case NodeType::Image:
    if (auto call = imageCall(block, false)) {
      out_ +=
          std::string("\n#align(") + content::alignName(block.imageAlign) + ")[#" + *call + "]\n\n";
    } else if (!block.alt.empty()) {
      out_ += "#emph[";
      appendMarkupText(out_, block.alt, true);
      out_ += "]\n\n";
    }
    break;
  case NodeType::OrnamentBlock:
    if (!block.ornamentId.empty())
      writeOrnament(block.ornamentId, block.ornamentSize, false);
    break;
  case NodeType::HorizontalRule:
    // A rule inside a scene acts like the break between two scenes, so the next paragraph takes
    // the scene opening here too.
    out_ += "\n#scene-break()\n\n";
    if (treatments_)
      sceneOpeningPending_ = true;
    break;
  case NodeType::Text:
  case NodeType::HardBreak:
  case NodeType::OrnamentInline: {
    // Not produced by the parser at block level; kept as a paragraph rather than dropped.
    Node wrapper = content::paragraph({block});
    writeParagraph(wrapper, topLevel, false);
    return;
  }
  }
}

// The order of the cases matters. A blank paragraph is tested first and so does not use up a
// pending opening; the opening comes before the alignment, so a centred first paragraph is still
// written as an opening.
void ContentWriter::writeParagraph(const Node& paragraph, bool topLevel, bool attribution) {
  if (isEmptyParagraph(paragraph)) {
    // Blank source lines add no height in Typst, so the empty paragraph is written as explicit
    // space.
    out_ += "#v(1em)\n\n";
  } else if (attribution) {
    out_ += "#bq-attribution[";
    writeInlines(paragraph.children, false);
    out_ += "]\n\n";
  } else if (topLevel && (openingPending_ || sceneOpeningPending_)) {
    // The treatments rebuild the paragraph from its plain text, which is computed here: the
    // text of styled runs, spaces and quotation marks all kept.
    out_ += openingPending_ ? "#opening-para(" : "#scene-opening-para(";
    out_ += typstString(plainParagraphText(paragraph));
    out_ += ")[";
    writeInlines(paragraph.children, false);
    out_ += "]\n\n";
    // One paragraph settles both flags. If only the one used were cleared, a chapter opening
    // delayed past a scene break would be followed by a second treated paragraph.
    openingPending_ = false;
    sceneOpeningPending_ = false;
  } else if (paragraph.textAlign == content::Align::Right ||
             paragraph.textAlign == content::Align::Center) {
    out_ += paragraph.textAlign == content::Align::Right ? "#align(right)[" : "#align(center)[";
    // The set rule stands inside the brackets, so it ends with this paragraph and does not change
    // those after it.
    out_ += "#set par(justify: false, first-line-indent: 0pt)\n";
    writeInlines(paragraph.children, false);
    out_ += "]\n\n";
  } else {
    writeInlines(paragraph.children, false);
    out_ += "\n\n";
  }
}

void ContentWriter::writeHeading(const Node& heading, bool nested) {
  // A chapter-level heading breaks the page, which Typst refuses inside a quotation or a list.
  if (heading.level >= 4 || (nested && heading.level <= 1)) {
    out_ += "#strong[";
    writeInlines(heading.children, false);
    out_ += "]\n\n";
    return;
  }
  if (heading.level <= 1) {
    // Running heads show the latest chapter-level heading as plain text.
    out_ += "#chapter-title-state.update(" + typstString(plainParagraphText(heading)) + ")\n";
    // Typst reads "=" as a heading only at the start of a line, which is why the state update
    // above ends in a newline.
    out_ += "= ";
  } else {
    out_ += heading.level == 2 ? "== " : "=== ";
  }
  writeInlines(heading.children, true);
  out_ += "\n";
}

// The last direct paragraph becomes the attribution if the quotation has at least two paragraphs
// and that one starts with a dash. A quotation of one paragraph keeps it as body text, dash or
// not.
void ContentWriter::writeBlockquote(const Node& quote) {
  const Node* attribution = nullptr;
  int paragraphs = 0;
  for (const Node& child : quote.children)
    if (child.type == NodeType::Paragraph) {
      ++paragraphs;
      attribution = &child;
    }
  if (paragraphs < 2 || !attribution)
    attribution = nullptr;
  else {
    std::string text = plainParagraphText(*attribution);
    if (text.size() <= 2 || !startsWithDash(text))
      attribution = nullptr;
  }
  out_ += "#quote[\n";
  for (const Node& child : quote.children) {
    // Compares addresses, not text, so an earlier paragraph with the same words stays in the body.
    if (&child == attribution)
      writeParagraph(child, false, true);
    else
      writeBlock(child, false);
  }
  out_ += "]\n\n";
}

// Uses the function form of lists, where each item is a bracketed argument. An item can then hold
// several blocks without its source being indented to match.
void ContentWriter::writeList(const Node& list) {
  if (list.type == NodeType::OrderedList) {
    out_ += "#enum(";
    if (list.start != 1)
      out_ += "start: " + std::to_string(list.start) + ", ";
    if (std::string numbering = enumNumbering(list.listType); !numbering.empty())
      out_ += "numbering: " + numbering + ", ";
    out_ += "\n";
  } else {
    out_ += "#list(\n";
  }
  for (const Node& item : list.children) {
    out_ += "  [";
    // The item is written straight into out_, and this offset marks where it begins so that it can
    // be taken back and trimmed.
    const std::size_t start = out_.size();
    if (item.type == NodeType::ListItem)
      writeBlocks(item.children, false);
    else
      writeBlock(item, false);
    bool endsWithBreak = false;
    // The copy must be made before the resize, because trimMarkup returns a view into out_.
    std::string body(trimMarkup(std::string_view(out_).substr(start), endsWithBreak));
    out_.resize(start);
    out_ += body;
    // Without this space the break's backslash would escape the closing bracket and the item would
    // never end.
    if (endsWithBreak)
      out_ += ' ';
    out_ += "],\n";
  }
  out_ += ")\n\n";
}

// Inline, an ornament the library cannot resolve writes nothing, and writeInlines relies on that.
// The block form writes its centred wrapper either way.
void ContentWriter::writeOrnament(const std::string& id, double size, bool inlineUse) {
  std::optional<std::string> expression = resolveOrnamentTypst(id, size, library_);
  if (inlineUse) {
    if (expression) {
      out_ += '#';
      out_ += withoutBlackPaint(std::move(*expression));
    }
    return;
  }
  out_ += "\n#align(center)[";
  if (expression) {
    out_ += '#';
    out_ += withoutBlackPaint(std::move(*expression));
  }
  out_ += "]\n\n";
}

// `open` is the stack of runs now open and `wanted` the runs the next node needs. Their common
// start stays open, the rest is closed and the missing ones are opened: bold "a" followed by bold
// and italic "b" gives #strong[a#emph[b]]. The stack points at marks inside `inlines`, which must
// not change meanwhile.
void ContentWriter::writeInlines(const std::vector<Node>& inlines, bool inHeading) {
  std::vector<std::pair<const Mark*, std::string>> open;
  std::vector<std::pair<const Mark*, std::string>> wanted;
  bool lineStart = true;
  // True right after a closing bracket, an ornament or a picture, where Typst could read the next
  // character as part of the expression.
  bool afterExpression = false;
  for (std::size_t index = 0; index < inlines.size(); ++index) {
    const Node& node = inlines[index];
    // Typst drops a run of white space that stands alone between two elements ("#emph[a]
    // #strong[b]" prints "ab"), so such a space joins the styled run before or after it.
    const Node* next = index + 1 < inlines.size() ? &inlines[index + 1] : nullptr;
    const content::MarkSet* marks = &node.marks;
    if (isLoneSpace(node)) {
      const bool nextStyled = next && hasVisibleMarks(*next);
      bool openDecorated = false;
      for (const auto& entry : open)
        openDecorated = openDecorated || entry.first->type == MarkType::Underline ||
                        entry.first->type == MarkType::Strike;
      // The space joins the open run, unless that run is underlined or struck and the next is
      // styled: the line would then be drawn on under the gap. Underlined "a", a space and bold
      // "b" give #underline[a]#strong[ b].
      if (!open.empty() && !(openDecorated && nextStyled)) {
        out_ += node.text;
        lineStart = false;
        afterExpression = false;
        continue;
      }
      if (nextStyled)
        marks = &next->marks;
    }
    wanted.clear();
    // Marks without an opener are left out here, so a comment that starts in the middle of a bold
    // run does not split it.
    for (const Mark& mark : *marks)
      if (std::string opener = markOpener(mark); !opener.empty())
        wanted.emplace_back(&mark, std::move(opener));
    std::size_t common = 0;
    while (common < open.size() && common < wanted.size() &&
           *open[common].first == *wanted[common].first)
      ++common;
    while (open.size() > common) {
      out_ += ']';
      open.pop_back();
      afterExpression = true;
    }
    for (std::size_t i = common; i < wanted.size(); ++i) {
      out_ += wanted[i].second;
      open.push_back(std::move(wanted[i]));
      afterExpression = false;
    }
    switch (node.type) {
    case NodeType::Text:
      appendMarkupText(out_, node.text, lineStart, afterExpression);
      lineStart = false;
      afterExpression = false;
      break;
    case NodeType::HardBreak:
      // A heading ends at the line's end, so its breaks stay on one source line.
      out_ += inHeading ? "\\ " : "\\ \n";
      // Text after a break in body copy starts a new source line, where "-" or "1." would be read
      // as a list marker.
      lineStart = !inHeading;
      afterExpression = false;
      break;
    case NodeType::OrnamentInline: {
      const std::size_t before = out_.size();
      if (!node.ornamentId.empty())
        writeOrnament(node.ornamentId, node.ornamentSize, true);
      // Looks at the length because an unresolved ornament writes nothing; the flags must then go
      // on describing the text before it.
      if (out_.size() != before) {
        lineStart = false;
        afterExpression = true;
      }
      break;
    }
    case NodeType::Image:
      if (auto call = imageCall(node, true)) {
        out_ += "#" + *call;
        lineStart = false;
        afterExpression = true;
      } else if (!node.alt.empty()) {
        out_ += "#emph[";
        // This text opens its own bracket, so it is escaped as a line start and needs no guard
        // against the expression before it.
        appendMarkupText(out_, node.alt, true);
        out_ += "]";
        lineStart = false;
        afterExpression = true;
      }
      break;
    default:
      break;
    }
  }
  while (!open.empty()) {
    out_ += ']';
    open.pop_back();
  }
}

} // namespace folio::exporting::typst
