// Word documents: document.xml walked into a flat list of blocks (paragraph roles from the
// style sheet, inline text with bold, italic and links), scene-break paragraphs turned into
// rules, then HTML through the content parser and out as Markdown.

#include "import/docx_styles.h"
#include "import/html_scene_breaks.h"
#include "import/readers.h"
#include "import/xml_reader.h"
#include "import/zip_reader.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/markdown_writer.h"
#include "content/utf8.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace folio::importing {
namespace {

using namespace docx;

constexpr const char* kNotDocx = "This file is not a Word document (.docx) or is damaged.";
constexpr const char* kDamagedDocx = "This Word document is damaged and cannot be imported.";
constexpr std::string_view kImagesFolder = "assets/images/";

// Also handed to openContainer as its fault translator, so opening the archive and reading a part
// report faults in the same words.
std::string faultMessage(ZipFault fault) {
  return fault == ZipFault::Unreadable ? kDamagedDocx : zipFaultMessage(fault, kNotDocx);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct Relationship {
  std::string type; // the last segment of the type URI ("image", "hyperlink")
  std::string target;
  bool external = false;
};

using Relationships = std::unordered_map<std::string, Relationship>;

/// "word/_rels/document.xml.rels" for "word/document.xml".
std::string relationshipsPathOf(std::string_view part) {
  const std::string folder = archiveFolderOf(part);
  return folder + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

/// The archive path a package-internal target names, relative to the part that refers to it.
std::optional<std::string> resolveTarget(std::string_view part, std::string_view target) {
  // A leading slash counts from the package root. Other targets start at the referring part's
  // folder, so "media/a.png" in "word/document.xml" means "word/media/a.png".
  if (!target.empty() && target.front() == '/')
    return resolveArchivePath("", target.substr(1));
  return resolveArchivePath(archiveFolderOf(part), target);
}

/// Reads and parses one part; a missing part is not an error (`found` false).
bool loadPart(ZipArchive& zip, const std::string& path, pugi::xml_document& doc, bool& found,
              std::string& error) {
  ZipFault fault;
  auto bytes = zip.read(path, fault);
  found = bytes.has_value();
  if (!bytes) {
    // Success with `found` false leaves `doc` empty. A caller that cannot do without the part has
    // to test `found` as well as the return value.
    if (fault == ZipFault::Missing)
      return true;
    error = faultMessage(fault);
    return false;
  }
  const XmlStatus status = parseXml(*bytes, doc);
  if (status != XmlStatus::Ok) {
    error = status == XmlStatus::Refused ? kUnsafeMarkup : kDamagedDocx;
    return false;
  }
  return true;
}

bool loadRelationships(ZipArchive& zip, const std::string& part, Relationships& out,
                       std::string& error) {
  pugi::xml_document doc;
  bool found = false;
  if (!loadPart(zip, relationshipsPathOf(part), doc, found, error))
    return false;
  // A part without a relationships file simply has no relationships, so `out` stays empty and the
  // import goes on.
  if (!found)
    return true;
  for (pugi::xml_node rel = doc.document_element().first_child(); rel; rel = rel.next_sibling()) {
    if (localName(rel.name()) != "Relationship")
      continue;
    Relationship r;
    const std::string_view type = rel.attribute("Type").value();
    // Keeping the last segment lets later code compare short names whatever prefix the URI has. A
    // type without a slash is kept whole.
    r.type = std::string(
        type.substr(type.rfind('/') == std::string_view::npos ? 0 : type.rfind('/') + 1));
    r.target = rel.attribute("Target").value();
    r.external = std::string_view(rel.attribute("TargetMode").value()) == "External";
    // When an Id occurs twice, emplace keeps the first entry.
    out.emplace(rel.attribute("Id").value(), std::move(r));
  }
  return true;
}

/// Word's Symbol font places its glyphs at F020-F0FF; those with a Unicode twin.
char32_t symbolFontCharacter(unsigned code) {
  // Indexed by code minus 0x20, so 0xF061 becomes 0x61, then index 65, which holds 0x3B1. A zero
  // entry means there is no twin.
  static constexpr char32_t kLow[95] = {
      0x20,   0x21,   0x2200, 0x23,  0x2203, 0x25,  0x26,  0x220B, 0x28,   0x29,  0x2217, 0x2B,
      0x2C,   0x2212, 0x2E,   0x2F,  0x30,   0x31,  0x32,  0x33,   0x34,   0x35,  0x36,   0x37,
      0x38,   0x39,   0x3A,   0x3B,  0x3C,   0x3D,  0x3E,  0x3F,   0x2245, 0x391, 0x392,  0x3A7,
      0x394,  0x395,  0x3A6,  0x393, 0x397,  0x399, 0x3D1, 0x39A,  0x39B,  0x39C, 0x39D,  0x39F,
      0x3A0,  0x398,  0x3A1,  0x3A3, 0x3A4,  0x3A5, 0x3C2, 0x3A9,  0x39E,  0x3A8, 0x396,  0x5B,
      0x2234, 0x5D,   0x22A5, 0x5F,  0,      0x3B1, 0x3B2, 0x3C7,  0x3B4,  0x3B5, 0x3C6,  0x3B3,
      0x3B7,  0x3B9,  0x3D5,  0x3BA, 0x3BB,  0x3BC, 0x3BD, 0x3BF,  0x3C0,  0x3B8, 0x3C1,  0x3C3,
      0x3C4,  0x3C5,  0x3D6,  0x3C9, 0x3BE,  0x3C8, 0x3B6, 0x7B,   0x7C,   0x7D,  0x223C};
  static const std::unordered_map<unsigned, char32_t> kHigh = {
      {0xA3, 0x2264}, {0xA5, 0x221E}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665},
      {0xAA, 0x2660}, {0xAC, 0x2190}, {0xAE, 0x2192}, {0xB0, 0xB0},   {0xB1, 0xB1},
      {0xB3, 0x2265}, {0xB4, 0xD7},   {0xB6, 0x2202}, {0xB7, 0x2022}, {0xB8, 0xF7},
      {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xBC, 0x2026}, {0xC6, 0x2205},
      {0xCE, 0x2208}, {0xD1, 0x2207}, {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD8, 0xAC},
      {0xE2, 0xAE},   {0xE3, 0xA9},   {0xE4, 0x2122}, {0xE5, 0x2211}, {0xF2, 0x222B}};
  // Dropping the high byte lets 0xF0B7 and plain 0xB7 reach the same entry. A result of 0 tells
  // the caller to write nothing.
  const unsigned low = code & 0xFF;
  if (low >= 0x20 && low <= 0x7E)
    return kLow[low - 0x20];
  const auto it = kHigh.find(low);
  return it == kHigh.end() ? 0 : it->second;
}

// One paragraph on its way to HTML. `html` is what gets written and `text` is what the blank and
// scene-break tests read, so code that adds words to one must add them to the other.
struct Block {
  BlockKind kind = BlockKind::Paragraph;
  int headingLevel = 0;
  std::optional<Numbering> list;
  bool ordered = false;
  std::string html; // inline HTML
  std::string text; // the plain text, for the scene-break test
  // Set for line breaks and pictures, which leave no trace in `text`. It keeps such a block from
  // being taken for a blank one or a scene break.
  bool hasAtoms = false;
  /// Holds Word's horizontal-line shape, the drawn form of a break.
  bool horizontalLine = false;
  /// A drop-cap frame: Word keeps the enlarged letters in a paragraph of their own before the
  /// paragraph they open.
  bool dropCap = false;
};

/// The marks currently open in a block's inline HTML.
struct OpenMarks {
  // The address of the anchor now open, empty when there is none.
  std::string link;
  bool bold = false;
  bool italic = false;
  bool operator==(const OpenMarks&) const = default;
};

// Working state for one paragraph's inline walk. It refers to the block instead of owning it, so
// the block may be moved away only once the walk and the closing of marks are done.
struct InlineState {
  Block& block;
  RunMarks paragraphMarks;
  // The link that surrounds the runs being read. `open.link` is the one already written to the
  // HTML, and the two differ until the next text arrives.
  std::string link;
  OpenMarks open;
  /// White space after the last text, written once the next text shows which marks it shares.
  std::string pendingSpace;
  // Text boxes met inside the paragraph. Their paragraphs cannot nest in this one, so they are
  // read after it.
  std::vector<pugi::xml_node> textBoxes;
};

// A note that has been given a number. The node is a handle into the parsed notes document, which
// must outlive it.
struct Note {
  int number = 0;
  pugi::xml_node node;
};

// Walks the XML into blocks and gathers images, notes and warnings on the way. Call setNotes
// first, then walkBlocks on the body, then appendNotes, and test fatal() before using the blocks.
// The archive, style sheet, numbering and result are held by reference and must outlive the
// converter.
class Converter {
public:
  Converter(ZipArchive& zip, std::string mainPart, Relationships rels, StyleSheet& styles,
            NumberingDefinitions& numbering, ReaderOutput& result)
      : zip_(zip), mainPart_(std::move(mainPart)), rels_(std::move(rels)), styles_(styles),
        numbering_(numbering), result_(result) {}

  // Has to run before the body is walked, because a reference whose id is not indexed is passed
  // over without a marker.
  void setNotes(pugi::xml_node footnotes, pugi::xml_node endnotes) {
    indexNotes(footnotes, "footnote", footnotes_);
    indexNotes(endnotes, "endnote", endnotes_);
  }

  void walkBlocks(pugi::xml_node parent, std::vector<Block>& out);
  /// The notes met so far (and the notes they refer to), under a "Notes" heading.
  void appendNotes(std::vector<Block>& out);

  const std::string& fatal() const { return fatal_; }
  // Moves the list out, so call it once, after the notes have been walked.
  std::vector<std::string> takeWarnings() { return std::move(warnings_); }

private:
  static void indexNotes(pugi::xml_node root, std::string_view name,
                         std::unordered_map<std::string, pugi::xml_node>& out) {
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
      if (localName(n.name()) == name)
        out.emplace(attributeByLocalName(n, "id").value(), n);
    }
  }

  void paragraph(pugi::xml_node p, std::vector<Block>& out);
  void walkInline(pugi::xml_node parent, InlineState& state);
  void run(pugi::xml_node r, InlineState& state);
  void hyperlink(pugi::xml_node link, InlineState& state);
  void drawing(pugi::xml_node node, InlineState& state, std::string& alt);
  void image(const std::string& relId, const std::string& alt, InlineState& state);
  void noteReference(pugi::xml_node ref, bool endnote, InlineState& state);
  void fieldChar(pugi::xml_node node);

  // True while some open field is still in its instruction part. Text, breaks and pictures met
  // then are field code or its by-products, not content.
  bool suppressed() const { return fieldsInInstruction_ > 0; }
  void setMarks(InlineState& state, const OpenMarks& wanted);
  void appendText(InlineState& state, std::string_view text, const OpenMarks& marks);
  void appendAtom(InlineState& state, std::string_view html);
  void flushSpace(InlineState& state);
  // The set remembers texts already reported, so a hundred unsupported pictures of one format give
  // a single warning.
  void warn(std::string text) {
    if (warningSet_.insert(text).second)
      warnings_.push_back(std::move(text));
  }

  ZipArchive& zip_;
  std::string mainPart_;
  Relationships rels_;
  StyleSheet& styles_;
  NumberingDefinitions& numbering_;
  ReaderOutput& result_;
  std::string fatal_;

  std::unordered_map<std::string, pugi::xml_node> footnotes_;
  std::unordered_map<std::string, pugi::xml_node> endnotes_;
  // Keyed by "f" or "e" plus the id, because footnotes and endnotes can use the same ids.
  std::unordered_map<std::string, int> noteNumbers_;
  // In order of first reference: the entry at index i carries number i + 1.
  std::vector<Note> notes_;

  /// Complex fields open, each true once its result has started.
  std::vector<bool> fields_;
  // Equals the number of false entries in `fields_`. fieldChar must change both together, or text
  // would stay hidden or show too early.
  int fieldsInInstruction_ = 0;

  std::unordered_map<std::string, std::string> imageNames_; // entry path → file name
  std::unordered_set<std::string> unknownStyles_;

  std::unordered_set<std::string> warningSet_;
  /// In the order first met, each once.
  std::vector<std::string> warnings_;
};

// The test of `fatal_` in the loop condition ends the walk at each level of the recursion once a
// picture has hit an archive limit.
void Converter::walkBlocks(pugi::xml_node parent, std::vector<Block>& out) {
  for (pugi::xml_node node = parent.first_child(); node && fatal_.empty();
       node = node.next_sibling()) {
    if (node.type() != pugi::node_element)
      continue;
    const std::string_view name = localName(node.name());
    if (name == "p") {
      paragraph(node, out);
    } else if (name == "AlternateContent") {
      // The first choice is the modern form; the fallback repeats it for old readers.
      pugi::xml_node choice = childByLocalName(node, "Choice");
      walkBlocks(choice ? choice : childByLocalName(node, "Fallback"), out);
    } else if (name == "del" || name == "moveFrom" || name == "sectPr" || name == "tblPr" ||
               name == "tblGrid" || name == "trPr" || name == "tcPr" || name == "sdtPr" ||
               name == "sdtEndPr" || name == "altChunk") {
      // Deleted and moved-away text is skipped while inserted text is read, so the result matches
      // the document with its tracked changes accepted. Property elements hold no paragraphs to
      // import.
      continue;
    } else {
      // Tables, rows, cells, content controls, custom XML, inserted and moved-here blocks:
      // containers whose paragraphs are read in order.
      walkBlocks(node, out);
    }
  }
}

void Converter::paragraph(pugi::xml_node p, std::vector<Block>& out) {
  const pugi::xml_node pPr = childByLocalName(p, "pPr");
  std::string styleId = attributeByLocalName(childByLocalName(pPr, "pStyle"), "val").value();
  const bool named = !styleId.empty();
  // A paragraph that names no style takes the default one, and `named` keeps that case from
  // raising a warning about an unknown style.
  if (!named)
    styleId = styles_.defaultParagraphStyleId();

  const ParagraphRole role = styles_.paragraphRole(styleId);
  // The insert comes last in the condition, so an id is recorded only when it is to be reported,
  // and a style used by many paragraphs is reported once.
  if (named && !role.recognised && unknownStyles_.insert(styleId).second) {
    warn("DOCX: Unrecognized paragraph style \"" + styles_.displayName(styleId) +
         "\" was imported as plain text.");
  }

  Block block;
  block.kind = role.kind;
  block.headingLevel = role.headingLevel;
  const std::string_view dropCap =
      attributeByLocalName(childByLocalName(pPr, "framePr"), "dropCap").value();
  block.dropCap = dropCap == "drop" || dropCap == "margin";
  // Lists are looked up for plain paragraphs alone, so a numbered heading stays a heading and does
  // not become a list item.
  if (role.kind == BlockKind::Paragraph) {
    std::optional<Numbering> numbering;
    // Numbering on the paragraph replaces the style's numbering instead of adding to it. That is
    // how a paragraph with numId "0" leaves the list its style would put it in.
    if (pugi::xml_node numPr = childByLocalName(pPr, "numPr")) {
      numbering = Numbering{};
      numbering->numId = attributeByLocalName(childByLocalName(numPr, "numId"), "val").value();
      // Word has nine list levels, 0 to 8. A missing or unreadable level comes out of atoi as 0,
      // and larger or negative ones are clamped.
      numbering->level = std::clamp(
          std::atoi(attributeByLocalName(childByLocalName(numPr, "ilvl"), "val").value()), 0, 8);
    } else {
      numbering = styles_.styleNumbering(styleId);
    }
    // An empty id or "0" means no list, so the block stays an ordinary paragraph.
    if (numbering && !numbering->numId.empty() && numbering->numId != "0") {
      block.list = numbering;
      block.ordered = numbering_.isOrdered(*numbering);
    }
  }

  // A structural style's own weight and slant are its look, not emphasis in the text.
  InlineState state{block, {}, {}, {}, {}, {}};
  if (role.kind == BlockKind::Paragraph)
    state.paragraphMarks = styles_.styleMarks(styleId);
  walkInline(p, state);
  // Closes whatever marks the last run left open. White space still pending is not written, so a
  // paragraph's HTML does not end in blanks.
  setMarks(state, {});
  out.push_back(std::move(block));

  // Done after the push so that the box's paragraphs follow the one that anchors them. The block
  // has been moved from by now, so nothing may be written through `state` here.
  for (pugi::xml_node box : state.textBoxes)
    walkBlocks(box, out);
}

void Converter::walkInline(pugi::xml_node parent, InlineState& state) {
  for (pugi::xml_node node = parent.first_child(); node && fatal_.empty();
       node = node.next_sibling()) {
    if (node.type() != pugi::node_element)
      continue;
    const std::string_view name = localName(node.name());
    if (name == "r") {
      run(node, state);
    } else if (name == "hyperlink") {
      hyperlink(node, state);
    } else if (name == "pPr" || name == "rPr" || name == "del" || name == "moveFrom" ||
               name == "commentRangeStart" || name == "commentRangeEnd" ||
               name == "bookmarkStart" || name == "bookmarkEnd" || name == "proofErr" ||
               name == "sdtPr" || name == "sdtEndPr" || name == "permStart" || name == "permEnd") {
      // Leaves out properties, range markers, and deleted or moved-away runs. Elements not named
      // here are entered, so that runs inside an unfamiliar wrapper are still read.
      continue;
    } else if (name == "AlternateContent") {
      // The first choice is the modern form; the fallback repeats it for old readers.
      if (pugi::xml_node choice = childByLocalName(node, "Choice"))
        walkInline(choice, state);
      else
        walkInline(childByLocalName(node, "Fallback"), state);
    } else {
      // Inserted and moved-here runs, simple fields (their result runs), content controls,
      // smart tags, custom XML, math runs.
      walkInline(node, state);
    }
  }
}

// Sets the link for the runs inside and restores the outer one afterwards. No tag is written here:
// the anchor appears when setMarks meets the first text that carries the link.
void Converter::hyperlink(pugi::xml_node link, InlineState& state) {
  std::string href;
  if (pugi::xml_attribute id = attributeByLocalName(link, "id")) {
    const auto it = rels_.find(id.value());
    // The target must be external and of an allowed kind. Otherwise the words are kept without a
    // link of their own, as with a jump to a bookmark, which has no relationship id.
    if (it != rels_.end() && it->second.external &&
        content::isAllowedLinkTarget(it->second.target)) {
      href = it->second.target;
    }
  }
  const std::string outer = std::move(state.link);
  state.link = href.empty() ? outer : href;
  walkInline(link, state);
  state.link = outer;
}

// Closes all open marks and opens the wanted ones anew, in the fixed nesting of anchor, strong,
// em. Going from bold to bold italic writes "</strong><strong><em>". Closing everything keeps tags
// properly nested and keeps one anchor from landing inside another.
void Converter::setMarks(InlineState& state, const OpenMarks& wanted) {
  if (state.open == wanted)
    return;
  std::string& html = state.block.html;
  if (state.open.italic)
    html += "</em>";
  if (state.open.bold)
    html += "</strong>";
  if (!state.open.link.empty())
    html += "</a>";
  if (!wanted.link.empty()) {
    html += "<a href=\"";
    content::appendEscapedAttribute(html, wanted.link);
    html += "\">";
  }
  if (wanted.bold)
    html += "<strong>";
  if (wanted.italic)
    html += "<em>";
  state.open = wanted;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The marks two neighbouring stretches of text share.
OpenMarks commonMarks(const OpenMarks& a, const OpenMarks& b) {
  // Decides where the white space between two runs goes. A space between two bold runs stays bold,
  // while one between bold and plain falls outside the bold.
  return {a.link == b.link ? a.link : std::string(), a.bold && b.bold, a.italic && b.italic};
}

// White space at the edges of a run is written outside the run's emphasis: Word users select
// "word " and make it italic, but emphasis that ends in a space is not emphasis in Markdown.
void Converter::appendText(InlineState& state, std::string_view text, const OpenMarks& marks) {
  if (text.empty() || suppressed())
    return;
  // The plain text takes the piece untrimmed, white space included. Tests on `text` therefore have
  // to skip blanks themselves.
  state.block.text += text;
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isSpace(text[start]))
    ++start;
  while (end > start && isSpace(text[end - 1]))
    --end;
  // A run of nothing but white space changes no marks; it waits for the next text. Bold "a", plain
  // " " and bold "b" give "<strong>a b</strong>".
  if (start == end) {
    state.pendingSpace += text;
    return;
  }
  state.pendingSpace += text.substr(0, start);
  // Held space is written under the marks both sides share, before the new marks open. Italic
  // "word " followed by plain "next" gives "<em>word</em> next".
  if (!state.pendingSpace.empty()) {
    setMarks(state, commonMarks(state.open, marks));
    state.block.html += state.pendingSpace;
    state.pendingSpace.clear();
  }
  setMarks(state, marks);
  content::appendEscapedText(state.block.html, text.substr(start, end - start));
  // Plain assignment is enough, since any earlier pending space was written and cleared above.
  state.pendingSpace = text.substr(end);
}

void Converter::flushSpace(InlineState& state) {
  if (state.pendingSpace.empty())
    return;
  // Nothing is shared with an empty set of marks, so this closes all of them before the space.
  // When no space is pending the function returns early and the marks stay open, so a line break
  // can sit inside bold text.
  setMarks(state, commonMarks(state.open, {}));
  state.block.html += state.pendingSpace;
  state.pendingSpace.clear();
}

// Adds finished markup that has no counterpart in `text`. The string is written as it stands, so
// callers must have escaped any values in it.
void Converter::appendAtom(InlineState& state, std::string_view html) {
  if (suppressed())
    return;
  flushSpace(state);
  state.block.html += html;
  state.block.hasAtoms = true;
}

void Converter::run(pugi::xml_node r, InlineState& state) {
  const pugi::xml_node rPr = childByLocalName(r, "rPr");
  const RunMarks direct = runMarksOf(rPr);
  const std::string runStyle = attributeByLocalName(childByLocalName(rPr, "rStyle"), "val").value();
  const RunMarks fromRunStyle = runStyle.empty() ? RunMarks{} : styles_.styleMarks(runStyle);
  // The nearest layer that states a value wins: the run itself, its character style, the paragraph
  // style, then the document defaults. An explicit false counts as a value, so a run marked not
  // bold stays plain in a bold paragraph style. With no value in any layer the mark is off.
  const auto pick = [&](std::optional<bool> RunMarks::*field) {
    const std::array<const RunMarks*, 4> layers = {&direct, &fromRunStyle, &state.paragraphMarks,
                                                   &styles_.defaultMarks()};
    for (const RunMarks* layer : layers) {
      if ((layer->*field).has_value())
        return *(layer->*field);
    }
    return false;
  };
  const OpenMarks marks{state.link, pick(&RunMarks::bold), pick(&RunMarks::italic)};

  for (pugi::xml_node node = r.first_child(); node && fatal_.empty(); node = node.next_sibling()) {
    if (node.type() != pugi::node_element)
      continue;
    const std::string_view name = localName(node.name());
    if (name == "t") {
      appendText(state, node.child_value(), marks);
    } else if (name == "tab" || name == "ptab") {
      // A tab becomes one space, which then follows the same rules as other white space at the
      // edge of a run.
      appendText(state, " ", marks);
    } else if (name == "br") {
      const std::string_view type = attributeByLocalName(node, "type").value();
      // Page and column breaks belong to the printed layout and are dropped. Other types, or none,
      // are line breaks.
      if (type == "page" || type == "column")
        continue;
      appendAtom(state, "<br>");
    } else if (name == "cr") {
      appendAtom(state, "<br>");
    } else if (name == "noBreakHyphen") {
      // U+2011, the non-breaking hyphen, in UTF-8.
      appendText(state, "\xE2\x80\x91", marks);
    } else if (name == "sym") {
      // The code is in hexadecimal. A missing or unreadable value parses as 0, matches no branch
      // below and writes nothing.
      const unsigned code = static_cast<unsigned>(
          std::strtoul(attributeByLocalName(node, "char").value(), nullptr, 16));
      char32_t c = 0;
      const std::string_view font = attributeByLocalName(node, "font").value();
      // Codes F000 to F0FF mean something only within their font. Symbol's can be translated;
      // those of other fonts are left out.
      if (code >= 0xF000 && code <= 0xF0FF) {
        if (font == "Symbol")
          c = symbolFontCharacter(code);
      } else if (code >= 0x20 && code < 0xD800) {
        // Below 0x100 a Symbol code is a glyph position and needs the table, while anything else
        // here is already Unicode. Stopping at 0xD800 keeps surrogates out.
        c = font == "Symbol" && code < 0x100 ? symbolFontCharacter(code) : code;
      } else if (code >= 0xE000 && code <= 0x10FFFF && !(code >= 0xE000 && code <= 0xF8FF)) {
        // The private-use range E000 to F8FF is excluded, because its characters have no meaning
        // outside their font. Surrogates reach no branch at all.
        c = code;
      }
      if (c) {
        std::string utf8;
        content::utf8::append(utf8, c);
        appendText(state, utf8, marks);
      }
    } else if (name == "fldChar") {
      // Field state lives in the converter, not in the run, because a field's begin, separate and
      // end marks usually sit in different runs.
      fieldChar(node);
    } else if (name == "footnoteReference" || name == "endnoteReference") {
      noteReference(node, name == "endnoteReference", state);
    } else if (name == "drawing" || name == "pict") {
      std::string alt;
      drawing(node, state, alt);
    } else if (name == "AlternateContent") {
      pugi::xml_node choice = childByLocalName(node, "Choice");
      // Passing the Fallback element itself as the root lets its children be read, even though
      // drawing() skips a Fallback it meets as a child.
      if (!choice)
        choice = childByLocalName(node, "Fallback");
      std::string alt;
      drawing(choice, state, alt);
    }
    // Instruction text, deleted text, comment and note marks, soft hyphens and the rest carry
    // nothing to read.
  }
}

// Tracks begin, separate and end marks, which may nest. A begin hides text until its separate
// mark. If a field sits inside another's instruction, the count goes 1, 2, then 1 at the inner
// separate, so the inner result stays hidden too.
void Converter::fieldChar(pugi::xml_node node) {
  const std::string_view type = attributeByLocalName(node, "fldCharType").value();
  if (type == "begin") {
    fields_.push_back(false);
    ++fieldsInInstruction_;
  } else if (type == "separate") {
    // A separate mark with no open field, or a second one for the same field, is ignored. Counting
    // it would take the counter below the number of fields still in their instruction.
    if (!fields_.empty() && !fields_.back()) {
      fields_.back() = true;
      --fieldsInInstruction_;
    }
  } else if (type == "end") {
    if (fields_.empty())
      return;
    // A field that ends without a result is still counted as hidden. Without this step all later
    // text would be suppressed.
    if (!fields_.back())
      --fieldsInInstruction_;
    fields_.pop_back();
  }
}

// Searches the drawing's tree in document order. `alt` is passed by reference so that a
// description found in one branch is still known when a later branch holds the picture.
void Converter::drawing(pugi::xml_node node, InlineState& state, std::string& alt) {
  for (pugi::xml_node child = node.first_child(); child && fatal_.empty();
       child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    const std::string_view name = localName(child.name());
    if (name == "docPr") {
      alt = attributeByLocalName(child, "descr").value();
    } else if (name == "txbxContent") {
      // The box is noted but not entered. Its content is whole paragraphs, which walkBlocks reads
      // once the current one is finished.
      state.textBoxes.push_back(child);
    } else if (name == "blip") {
      if (pugi::xml_attribute embed = attributeByLocalName(child, "embed")) {
        image(embed.value(), alt, state);
      }
    } else if (name == "imagedata") {
      if (pugi::xml_attribute id = attributeByLocalName(child, "id")) {
        // The older markup keeps its picture title on the same element, so `alt` is not used here.
        image(id.value(), attributeByLocalName(child, "title").value(), state);
      }
    } else if (name == "rect" && !suppressed()) {
      const std::string_view hr = attributeByLocalName(child, "hr").value();
      if (hr == "t" || hr == "true")
        state.block.horizontalLine = true;
      drawing(child, state, alt);
    } else if (name == "Fallback") {
      // The fallback repeats what the Choice beside it has already supplied, so reading it would
      // import the picture twice.
      continue;
    } else {
      drawing(child, state, alt);
    }
  }
}

void Converter::image(const std::string& relId, const std::string& alt, InlineState& state) {
  if (suppressed())
    return;
  const auto rel = rels_.find(relId);
  // An external picture has no bytes in the archive. It is left out without a warning, as is an id
  // with no relationship.
  if (rel == rels_.end() || rel->second.external)
    return;
  const auto path = resolveTarget(mainPart_, rel->second.target);
  if (!path)
    return;
  std::string fileName;
  // A picture used again, such as an ornament between chapters, is neither read from the archive
  // nor stored a second time.
  if (const auto known = imageNames_.find(*path); known != imageNames_.end()) {
    fileName = known->second;
  } else {
    const std::string ext = lowerExtension(*path);
    if (!isImportableImageExtension(ext)) {
      std::string upper = ext;
      for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      warn("DOCX: A picture in a format that cannot be shown" +
           (upper.empty() ? std::string() : " (" + upper + ")") + " was left out.");
      return;
    }
    ZipFault fault;
    auto bytes = zip_.read(*path, fault);
    if (!bytes) {
      // Hitting an archive limit ends the whole import. Other read faults cost just this picture
      // and leave a warning.
      if (fault == ZipFault::TooLarge || fault == ZipFault::TooManyEntries) {
        fatal_ = faultMessage(fault);
      } else {
        warn("DOCX: A picture is missing from the document and was left out.");
      }
      return;
    }
    // The name is worked out while the bytes are still here; they are moved into the result
    // further down.
    fileName = importedImageName(*path, *bytes);
    imageNames_.emplace(*path, fileName);
    // Two archive paths can come out with the same file name. The name is recorded for both, but
    // the image is stored once.
    const bool present =
        std::any_of(result_.images.begin(), result_.images.end(),
                    [&](const storage::ImportImage& i) { return i.fileName == fileName; });
    if (!present)
      result_.images.push_back({fileName, std::move(*bytes)});
  }
  // The picture is written outside links and emphasis. flushSpace closes marks only when there is
  // space to write, so the explicit setMarks is needed as well.
  flushSpace(state);
  setMarks(state, {});
  std::string html = "<img src=\"";
  html += kImagesFolder;
  content::appendEscapedAttribute(html, fileName);
  html += "\" alt=\"";
  content::appendEscapedAttribute(html, alt);
  html += "\">";
  appendAtom(state, html);
}

// Gives a note its number at its first reference and writes the marker. A later reference to the
// same note repeats that number, and an unknown id writes nothing.
void Converter::noteReference(pugi::xml_node ref, bool endnote, InlineState& state) {
  const std::string id = attributeByLocalName(ref, "id").value();
  auto& notes = endnote ? endnotes_ : footnotes_;
  const auto found = notes.find(id);
  if (found == notes.end())
    return;
  const std::string key = (endnote ? "e" : "f") + id;
  int number;
  if (const auto known = noteNumbers_.find(key); known != noteNumbers_.end()) {
    number = known->second;
  } else {
    // Numbers run on across footnotes and endnotes in the order met. If a footnote comes first and
    // an endnote second, they get 1 and 2.
    number = static_cast<int>(notes_.size()) + 1;
    noteNumbers_.emplace(key, number);
    notes_.push_back({number, found->second});
  }
  // Empty marks keep the marker out of any bold, italic or link around the reference.
  appendText(state, "[" + std::to_string(number) + "]", {});
}

void Converter::appendNotes(std::vector<Block>& out) {
  if (notes_.empty())
    return;
  Block heading;
  heading.kind = BlockKind::Heading;
  heading.headingLevel = 1;
  heading.html = heading.text = "Notes";
  out.push_back(std::move(heading));
  // Notes may refer to further notes; those join the end of the list as they are met.
  for (std::size_t i = 0; i < notes_.size() && fatal_.empty(); ++i) {
    // A copy, since an append during the walk may reallocate the vector and leave a reference
    // dangling.
    const Note note = notes_[i];
    // A field left open in the body or in an earlier note would otherwise hide this note's text.
    fields_.clear();
    fieldsInInstruction_ = 0;
    std::vector<Block> blocks;
    walkBlocks(note.node, blocks);
    const std::string marker = "[" + std::to_string(note.number) + "] ";
    // Finds the first block with something to show. Blank ones before it are dropped, so the
    // marker stands directly before the note's words.
    const auto first = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) {
      return b.hasAtoms || b.text.find_first_not_of(" \t") != std::string::npos;
    });
    if (first == blocks.end()) {
      // A note with no content still gets a line with its number, so the marker in the body has
      // something to point to.
      Block empty;
      empty.html = empty.text = marker;
      out.push_back(std::move(empty));
      continue;
    }
    // The note's text keeps its place as a body paragraph whatever style the note gave it.
    first->kind = BlockKind::Paragraph;
    // As a list item the paragraph would show a bullet or number before its "[1]" marker.
    first->list.reset();
    first->html.insert(0, marker);
    first->text.insert(0, marker);
    for (auto it = first; it != blocks.end(); ++it)
      out.push_back(std::move(*it));
  }
}

/// Puts each drop cap's letters back at the start of the paragraph they open, so "M" and
/// "orning" read as "Morning". The letters go in as plain text: their size and weight are the
/// frame's look, not emphasis. A frame with a picture, or with no paragraph after it, stays.
void joinDropCaps(std::vector<Block>& blocks) {
  std::vector<Block> joined;
  joined.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& b = blocks[i];
    // A frame stays separate when the next block is a scene break, since that is written as a bare
    // rule and would lose the letters. It also stays when the next block is another frame.
    const bool joinable = b.dropCap && !b.hasAtoms && i + 1 < blocks.size() &&
                          blocks[i + 1].kind != BlockKind::SceneBreak && !blocks[i + 1].dropCap;
    if (!joinable) {
      joined.push_back(std::move(b));
      continue;
    }
    // Blanks around the letters are trimmed so that no gap opens inside the word. A frame of
    // nothing but blanks yields an empty string and so disappears.
    const std::size_t start = b.text.find_first_not_of(" \t");
    const std::size_t end = b.text.find_last_not_of(" \t");
    const std::string letters =
        start == std::string::npos ? "" : b.text.substr(start, end - start + 1);
    // The HTML side needs the letters escaped, while `text` takes them as they are.
    std::string html;
    content::appendEscapedText(html, letters);
    // The next block is changed in place before the loop reaches it. Its own turn then moves it,
    // letters included, into the result.
    Block& next = blocks[i + 1];
    next.html.insert(0, html);
    next.text.insert(0, letters);
  }
  blocks = std::move(joined);
}

// Writes the blocks in order, tracking open lists on a stack. Lists are flat in the blocks and
// nested in the HTML, so most of the work lies in closing and opening levels between neighbouring
// items.
std::string blocksToHtml(const std::vector<Block>& blocks) {
  std::size_t size = 0;
  for (const Block& b : blocks)
    size += b.html.size() + 32;
  std::string html;
  html.reserve(size);
  std::vector<bool> lists; // open lists, true when ordered; each has an open item
  // Closes the innermost lists until `depth` of them remain. Each carries an open item, so its
  // item tag is closed along with it.
  const auto closeLists = [&](std::size_t depth) {
    while (lists.size() > depth) {
      html += lists.back() ? "</li></ol>" : "</li></ul>";
      lists.pop_back();
    }
  };
  for (const Block& b : blocks) {
    if (b.kind == BlockKind::SceneBreak) {
      closeLists(0);
      html += "<hr>";
      continue;
    }
    const bool blank = !b.hasAtoms && b.text.find_first_not_of(" \t\n") == std::string::npos;
    // Has to come before the blank test below, which would drop a paragraph that holds a drawn
    // line and no words.
    if (blank && b.horizontalLine && !b.list) {
      closeLists(0);
      html += "<hr>";
      continue;
    }
    // Blank paragraphs are skipped without closing lists, so an empty line between two items does
    // not split the list or restart its numbering.
    if (blank)
      continue;
    if (b.list && b.kind == BlockKind::Paragraph) {
      // The depth cannot exceed the number of lists now open, so levels are not skipped: an item
      // at level 3 with no list open starts a list at depth 0.
      const std::size_t depth =
          std::min<std::size_t>(static_cast<std::size_t>(b.list->level), lists.size());
      closeLists(depth + 1);
      // A switch between bullets and numbers at the same depth ends the old list, and the branch
      // below then opens one of the other kind.
      if (lists.size() == depth + 1 && lists.back() != b.ordered)
        closeLists(depth);
      // A list already open at this depth gets another item; otherwise a new list starts inside
      // the parent's open item. Levels 0, 1, 0 give an item, a list nested in it, then the close
      // of that list and a second outer item.
      if (lists.size() == depth + 1) {
        html += "</li><li>";
      } else {
        html += b.ordered ? "<ol><li>" : "<ul><li>";
        lists.push_back(b.ordered);
      }
      html += "<p>";
      html += b.html;
      html += "</p>";
      continue;
    }
    closeLists(0);
    switch (b.kind) {
    case BlockKind::Heading: {
      // HTML has six heading levels, so deeper ones become h6. The clamp also keeps the level a
      // single digit, which this conversion needs.
      const char level = static_cast<char>('0' + std::clamp(b.headingLevel, 1, 6));
      html += "<h";
      html += level;
      html += '>';
      html += b.html;
      html += "</h";
      html += level;
      html += '>';
      break;
    }
    case BlockKind::Blockquote:
      html += "<blockquote><p>";
      html += b.html;
      html += "</p></blockquote>";
      break;
    default: {
      // A picture or line break rules out a scene break, since turning the paragraph into a rule
      // would lose it. The looser centred test applies just to centred paragraphs.
      const bool textOnly = !b.hasAtoms;
      if (textOnly && (isSceneBreakText(b.text) ||
                       (b.kind == BlockKind::Centered && isCenteredBreakText(b.text)))) {
        html += "<hr>";
      } else {
        html += "<p>";
        html += b.html;
        html += "</p>";
      }
    }
    }
  }
  closeLists(0);
  return html;
}

/// The main document part named by the package relationships, else Word's usual place.
std::string mainDocumentPath(ZipArchive& zip) {
  ZipFault fault;
  // A missing or unparsable package relationships file is not an error here; the usual path is
  // tried instead.
  if (auto bytes = zip.read("_rels/.rels", fault)) {
    pugi::xml_document doc;
    if (parseXml(*bytes, doc) == XmlStatus::Ok) {
      for (pugi::xml_node rel = doc.document_element().first_child(); rel;
           rel = rel.next_sibling()) {
        // Comparing the ending accepts the type whatever URI prefix stands before it.
        if (!endsWith(rel.attribute("Type").value(), "/officeDocument"))
          continue;
        if (auto path = resolveTarget("", rel.attribute("Target").value()))
          return *path;
      }
    }
  }
  return "word/document.xml";
}

} // namespace

// Reads the main part, then its relationships, then the parts they name, and converts the whole to
// Markdown. Each step needs the one before it, and a failure returns an error in place of a
// partial document.
Result<ReaderOutput> readDocx(const std::filesystem::path& file) {
  ReaderOutput result;
  Result<std::unique_ptr<ZipArchive>> opened = openContainer(file, faultMessage);
  if (!opened)
    return opened.error();
  std::unique_ptr<ZipArchive> zip = std::move(opened).value();
  const auto fail = [](std::string message) -> Result<ReaderOutput> {
    return Error{codes::kUnreadableFile, std::move(message), {}};
  };
  std::string mainPart = mainDocumentPath(*zip);
  // The package may name a part that is not in the archive, so the usual path gets a try before
  // the file is refused.
  if (!zip->contains(mainPart))
    mainPart = "word/document.xml";

  std::string error;
  pugi::xml_document document;
  bool found = false;
  // `error` is empty here only when the part is missing, which means the file is not a Word
  // document; a damaged part brings its own message.
  if (!loadPart(*zip, mainPart, document, found, error) || !found)
    return fail(error.empty() ? kNotDocx : error);
  const pugi::xml_node body = childByLocalName(document.document_element(), "body");
  if (localName(document.document_element().name()) != "document" || !body)
    return fail(kNotDocx);

  Relationships rels;
  if (!loadRelationships(*zip, mainPart, rels, error))
    return fail(error);
  // Looks for an internal relationship of the given type whose target resolves, else takes the
  // conventional name beside the main part.
  const auto partOfType = [&](std::string_view type, std::string_view fallback) {
    for (const auto& [id, rel] : rels) {
      if (rel.type == type && !rel.external) {
        if (auto path = resolveTarget(mainPart, rel.target))
          return *path;
      }
    }
    return archiveFolderOf(mainPart) + std::string(fallback);
  };
  // These must live until the end of the function, because the converter keeps nodes that point
  // into the footnote and endnote documents.
  pugi::xml_document stylesDoc, numberingDoc, footnotesDoc, endnotesDoc;
  for (auto [doc, type, fallback] : {std::tuple{&stylesDoc, "styles", "styles.xml"},
                                     std::tuple{&numberingDoc, "numbering", "numbering.xml"},
                                     std::tuple{&footnotesDoc, "footnotes", "footnotes.xml"},
                                     std::tuple{&endnotesDoc, "endnotes", "endnotes.xml"}}) {
    // These parts are optional, so `found` is not tested and a missing one leaves its document
    // empty. One that is present but damaged still fails the import.
    if (!loadPart(*zip, partOfType(type, fallback), *doc, found, error))
      return fail(error);
  }

  StyleSheet styles;
  styles.load(stylesDoc.document_element());
  NumberingDefinitions numbering;
  numbering.load(numberingDoc.document_element());

  // `rels` is moved away here. partOfType refers to it, so no further part may be looked up after
  // this line.
  Converter converter(*zip, mainPart, std::move(rels), styles, numbering, result);
  converter.setNotes(footnotesDoc.document_element(), endnotesDoc.document_element());
  std::vector<Block> blocks;
  converter.walkBlocks(body, blocks);
  // Comes before the notes are appended, so a drop cap that ends the body is not joined to the
  // "Notes" heading.
  joinDropCaps(blocks);
  converter.appendNotes(blocks);
  // Checked after the notes too, since a picture inside a note can also hit an archive limit.
  if (!converter.fatal().empty())
    return fail(converter.fatal());

  content::ParseOptions options;
  options.ignoreStyles = true;
  result.markdown = content::writeMarkdown(content::parseHtml(blocksToHtml(blocks), options));
  result.warnings = converter.takeWarnings();
  return result;
}

} // namespace folio::importing
