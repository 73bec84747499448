/*
 * Builds a Word document from a book record: the parts of the package are made as XML and handed
 * to buildPackage. Builder first derives paragraph styles from the book's design and turns
 * ornaments into pictures, then walks front matter, chapters and back matter, appending paragraphs
 * to one body. The walk also collects pictures, headers, footers and relationships, so the parts
 * that list them are written after it. Direct formatting is stated as a difference from the
 * paragraph's style. Page breaks and section ends are held back until a paragraph exists to carry
 * them.
 */
#include "export/docx_writer.h"

#include "design/style_model.h"
#include "export/docx_format.h"
#include "export/docx_package.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>

namespace folio::exporting {

namespace {

using content::Node;
using content::NodeType;
using docx::StyleReader;

constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// Relationship types are this prefix plus a short word such as "image", "header" or "styles",
// which addRelationship joins.
constexpr const char* kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// DrawingML measures in EMU, 914400 to the inch. At 96 pixels to the inch a pixel is 914400 / 96 =
// 9525, and a twip is 914400 / 1440 = 635.
constexpr int kEmuPerPixel = 9525;
constexpr int kEmuPerTwip = 635;
// One inch in twips, the unit of page sizes, margins and indents here.
constexpr int kInch = 1440;
// Height of a block or corner ornament at size 1: 48 px, half an inch at 96 px to the inch.
constexpr int kOrnamentPixels = 48;

// ---------------------------------------------------------------------------------------------
// Formats

struct RunFmt {
  // An empty name leaves the font unwritten, so the run takes whatever it inherits.
  std::string font;
  double size = 0; // points; 0 inherits
  // Three states: unset says nothing, true switches on, and false can switch off what a style
  // turned on. addRunProps depends on the difference between unset and false.
  std::optional<bool> bold;
  std::optional<bool> italic;
  bool underline = false;
  bool strike = false;
  bool smallCaps = false;
  bool caps = false;
  int spacing = 0; // twips
};

// Paragraph settings in twips except where noted. Callers usually copy a style's settings, change
// what differs and pass both to paragraph(), which writes just the differences; a field left at
// these defaults by mistake therefore overrides the style instead of inheriting from it.
struct ParaFmt {
  std::string align = "left"; // left, center, right, both
  int before = 0;
  int after = 0;
  int line = 240; // 240ths of a line; twips when exact
  bool exact = false;
  int firstLine = 0;
  int left = 0;
  bool keepNext = false;
};

// One paragraph style: `id` is what paragraphs refer to, `name` is what Word shows. `run` is also
// the base against which the runs of such a paragraph are compared.
struct StyleDef {
  std::string id;
  std::string name;
  ParaFmt para;
  RunFmt run;
};

// Word's limits: font sizes up to 1638 pt, spacing and indents within ±31680 twips (22 in).
// Style values beyond them come from damaged or hostile records and are held at the edge.
int halfPoints(double points) {
  // Word stores font sizes in half-points: 11 pt is 22, and the largest, 1638 pt, is 3276. The cap
  // is applied before the multiplication so that a huge value still fits when it is rounded to an
  // integer.
  return std::clamp(int(std::lround(std::min(points, 1638.0) * 2)), 2, 3276);
}
// Indents and letter spacing may be negative, so this range runs both ways; the space before and
// after a paragraph, held by the next function, may not.
int twipsInRange(int twips) { return std::clamp(twips, -31680, 31680); }
int spacingInRange(int twips) { return std::clamp(twips, 0, 31680); }
int lineInRange(int line) { return std::clamp(line, 24, 31680); }

/// A line height of `line` 240ths is set as that multiple of the font size, the way the PDF and
/// the e-book set it, and never below the face's own single line. Word's "auto" rule would
/// multiply the face's own line height instead, which differs from face to face (a Times-like
/// stand-in for Georgia runs a fifth taller), so the same book would break into other pages.
void setLineSpacing(pugi::xml_node spacing, int line, bool exact, double sizePt) {
  // With `exact` the line value is already in twips, not in 240ths, and the font size plays no
  // part.
  if (exact) {
    spacing.append_attribute("w:line") = lineInRange(line);
    spacing.append_attribute("w:lineRule") = "exact";
    return;
  }
  // A line of 360 at 11 pt is 360 / 240 × 11 × 20 = 330 twips.
  spacing.append_attribute("w:line") = lineInRange(int(std::lround(line / 240.0 * sizePt * 20)));
  spacing.append_attribute("w:lineRule") = "atLeast";
}

// Writes the properties in which `f` differs from `base`; with no base it writes whatever `f`
// sets. The elements go out in the order the WordprocessingML schema prescribes for run
// properties, so a new one has to be inserted at its place and not at the end. `stateOff` is for
// style definitions, where a false bold or italic is to be written out as well.
void addRunProps(pugi::xml_node rPr, const RunFmt& f, const RunFmt* base, bool stateOff = false) {
  auto add = [&](const char* name) { return rPr.append_child(name); };
  // The same face is named for the Latin, complex and East Asian slots, so Word does not choose
  // another font for part of the text.
  if (!f.font.empty() && (!base || f.font != base->font)) {
    auto fonts = add("w:rFonts");
    for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
      fonts.append_attribute(a) = f.font.c_str();
  }
  // Writes an on/off property and its complex-script twin together. An element without a value
  // means on; "0" means off.
  auto toggle = [&](const char* name, const char* cs, std::optional<bool> value,
                    std::optional<bool> inherited) {
    // Nothing is written for an unset value, for one the base already has, or for a false one
    // where the base is silent and `stateOff` is not set. Bold false over a base of true passes
    // and becomes "0"; bold false over a base of false is dropped.
    if (!value || (inherited && *inherited == *value) || (!inherited && !*value && !stateOff))
      return;
    auto n = add(name);
    if (!*value)
      n.append_attribute("w:val") = "0";
    if (cs) {
      auto c = add(cs);
      if (!*value)
        c.append_attribute("w:val") = "0";
    }
  };
  toggle("w:b", "w:bCs", f.bold, base ? base->bold : std::nullopt);
  toggle("w:i", "w:iCs", f.italic, base ? base->italic : std::nullopt);
  // Capitals, small capitals, strike and underline are plain flags that can be added to a style
  // but not taken away from it. The styles defined in deriveStyles leave them off, so adding is
  // enough.
  if (f.caps && !(base && base->caps))
    add("w:caps");
  if (f.smallCaps && !(base && base->smallCaps))
    add("w:smallCaps");
  if (f.strike && !(base && base->strike))
    add("w:strike");
  if (f.spacing != (base ? base->spacing : 0))
    add("w:spacing").append_attribute("w:val") = twipsInRange(f.spacing);
  // Sizes are compared after rounding to half-points, so 11.1 pt in an 11 pt style writes nothing:
  // both are 22.
  if (f.size > 0 && (!base || halfPoints(f.size) != halfPoints(base->size))) {
    add("w:sz").append_attribute("w:val") = halfPoints(f.size);
    add("w:szCs").append_attribute("w:val") = halfPoints(f.size);
  }
  if (f.underline && !(base && base->underline))
    add("w:u").append_attribute("w:val") = "single";
}

// ---------------------------------------------------------------------------------------------
// Page

struct Page {
  // Page measures in twips. run() fills in the width, height and gutter; the margins keep one inch
  // and the header and footer distances half an inch.
  int width = 0;
  int height = 0;
  int top = kInch, bottom = kInch, left = kInch, right = kInch;
  int header = kInch / 2, footer = kInch / 2;
  int gutter = 0;

  // The width pictures have to fit in. A page of 7920 with a gutter of 360 leaves 7920 - 1440 -
  // 1440 - 360 = 4680 twips. The floor of one inch keeps the limit positive on a tiny page, where
  // the margins would use up the width.
  int textWidth() const { return std::max(kInch, width - left - right - gutter); }
};

// Reads one side of a trim size in inches: digits with at most one point, blanks around them
// allowed. A sign, an exponent, a unit or a second point gives nothing, and so does a value of
// zero or above 100. pageSizeForTrim then uses its default size.
std::optional<double> parseDecimal(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  if (s.empty())
    return std::nullopt;
  bool dot = false;
  bool digit = false;
  for (char c : s) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit)
    return std::nullopt;
  double v = std::strtod(std::string(s).c_str(), nullptr);
  if (v <= 0 || v > 100)
    return std::nullopt;
  return v;
}

// ---------------------------------------------------------------------------------------------
// Opening treatment helpers

bool isSpaceByte(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Length in bytes of the UTF-8 character that starts at `at`, judged by its first byte: "é" begins
// with 0xC3 and gives 2. `at` must lie inside the text and on the start of a character. The result
// is cut at the end of the text, so a truncated character cannot lead past it.
std::size_t codePointLength(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

// ---------------------------------------------------------------------------------------------
// The builder

/// An ornament's size factor; unset or unusable sizes are 1, the largest a page can hold 20.
double ornamentScale(double size) {
  // NaN fails the comparison with zero and so also ends up as 1.
  return size > 0 && std::isfinite(size) ? std::min(size, 20.0) : 1.0;
}

// One leaf of a paragraph after its node tree has been flattened, with the marks that apply to it.
// `node` points into the content being written and must outlive the segment; it is null for text
// made up here, such as list markers. Ornaments and pictures carry no text and are read through
// `node`.
struct Segment {
  enum Kind { Text, Break, Ornament, Picture } kind = Text;
  std::string text;
  content::MarkSet marks;
  const Node* node = nullptr;
};

// A library ornament made ready for the walk. `raster` is set when there is a usable picture, with
// its PNG, JPEG or GIF bytes beside it; otherwise the ornament is set as text from `data`, which
// points into the book's library.
struct Ornament {
  const OrnamentData* data = nullptr;
  std::optional<RasterInfo> raster;
  std::string rasterBytes;
};

// The values that the tokens of a running head take in one section. An empty context gives empty
// chapter and part tokens.
struct RunningContext {
  std::string chapterTitle;
  std::string chapterNumber;
  std::string partTitle;
};

// How the blocks being written should look and behave. It is passed down by reference; code that
// needs another look for nested content, such as quotation(), changes a copy, so the surrounding
// content is not affected.
struct ContentMode {
  bool chapter = false; // scene breaks, quotation, scene headers and the opening treatment
  bool sectionBody = false;
  ParaFmt bodyPara;
  RunFmt bodyRun;
};

// Holds the state of a single export. run() appends to the document, the style list and the
// relationship list and resets none of them, so a Builder is good for one call. It keeps
// references to the book and the options and pointers into the book, which must therefore stay in
// place until run() returns.
class Builder {
public:
  Builder(const BookData& book, const DocxOptions& options) : book_(book), options_(options) {}

  DocxResult run();

private:
  // Styles and setup.
  void deriveStyles();
  void prepareOrnaments();
  StyleDef& defineStyle(std::string id, std::string name, ParaFmt para, RunFmt run);

  // Paragraph primitives.
  pugi::xml_node paragraph(const StyleDef& style, const ParaFmt& fmt, pugi::xml_node parent = {});
  pugi::xml_node emptyParagraph(int before, int after = 0);
  void textRun(pugi::xml_node p, std::string_view text, const RunFmt& fmt, const StyleDef& style);
  void breakRun(pugi::xml_node p, const RunFmt& fmt, const StyleDef& style);
  void pictureRun(pugi::xml_node p, std::size_t media, long long cx, long long cy, bool flipH,
                  bool flipV, std::string_view description);
  void anchoredPicture(pugi::xml_node p, std::size_t media, long long cx, long long cy, bool right,
                       long long offsetY, bool flipH, bool flipV);

  // Media and parts.
  std::size_t addMedia(const std::string& key, const std::string& bytes, const RasterInfo& info);
  std::string addRelationship(const std::string& type, const std::string& target);
  std::string headerFooterPart(bool header, const std::string& xml);

  // Pieces of the book.
  void ornamentParagraph(const StyleDef& style, std::string_view id, std::optional<double> size,
                         std::optional<int> before, std::optional<int> after, bool flipH = false,
                         bool flipV = false, const std::string& align = "center");
  bool ornamentInline(pugi::xml_node p, const Node& node, const RunFmt& fmt, const StyleDef& style);
  void cornerOrnaments(const StyleReader& target);
  void titlePage();
  void section(const SectionData& section, bool back);
  void partPage(const PartData& part);
  void chapter(const ChapterData& chapter);
  void sceneBreak(const ChapterData* chapter);
  void sceneHeader(const SceneHeader& header);
  void blocks(const std::vector<Node>& nodes, const ContentMode& mode);
  void block(const Node& node, const ContentMode& mode);
  void bodyParagraph(const Node& node, const ContentMode& mode);
  void quotation(const Node& quote, const ContentMode& mode);
  void list(const Node& list, const ContentMode& mode, int depth = 0);
  void picture(const Node& node);
  /// A placed picture's bytes: the record's own (read once for every format, WebP already PNG),
  /// else the caller's; null when neither has it.
  const std::string* pictureBytes(const std::string& src) const {
    // The record's own entry decides even when the picture was left out of it: the answer is then
    // null and the caller's pictures are not consulted.
    if (auto own = book_.images.find(src); own != book_.images.end())
      return own->second.leftOut() ? nullptr : &own->second.bytes;
    auto given = options_.images.find(src);
    return given != options_.images.end() ? &given->second : nullptr;
  }
  /// The builder has already told the author why it left this picture out.
  bool pictureReported(const std::string& src) const {
    auto own = book_.images.find(src);
    return own != book_.images.end() && own->second.leftOut();
  }
  std::vector<Segment> segments(const std::vector<Node>& inlines) const;
  void flatten(const Node& node, std::vector<Segment>& out) const;
  void writeSegments(pugi::xml_node p, const std::vector<Segment>& segs, const RunFmt& base,
                     const StyleDef& style, std::size_t capsFrom = 0, std::size_t capsTo = 0,
                     bool smallCaps = false);

  // Sections and running heads.
  void endSection(bool last, bool oddPage, bool running, const RunningContext& context);
  std::string runningXml(bool header, std::string_view templateText, const RunningContext& context);
  void appendSectionProps(pugi::xml_node sectPr, bool oddPage, bool running,
                          const RunningContext& context);

  // Parts of the package.
  std::string documentXml();
  std::string stylesXml() const;
  std::string settingsXml() const;
  std::string coreXml() const;
  std::string contentTypesXml() const;
  std::string relsXml() const;

  const BookData& book_;
  const DocxOptions& options_;
  // Messages gathered during the walk. They are returned with the finished document and also when
  // packing fails.
  std::vector<std::string> warnings_;
  Page page_;

  // Derived styles, addressed by id.
  std::vector<StyleDef> styles_;
  // These point into styles_ and are told apart by address, as in `&style != normal_`. They hold
  // as long as the vector is not reallocated, for which deriveStyles reserves room, and are null
  // before it has run.
  StyleDef* normal_ = nullptr;
  StyleDef* body_ = nullptr;
  StyleDef* chapterTitle_ = nullptr;
  StyleDef* subtitle_ = nullptr;
  StyleDef* partTitle_ = nullptr;
  StyleDef* partHeading_ = nullptr;
  StyleDef* sceneBreak_ = nullptr;
  StyleDef* separator_ = nullptr;
  StyleDef* sceneTitle_ = nullptr;
  StyleDef* sceneHeading_ = nullptr;
  StyleDef* blockQuote_ = nullptr;
  StyleDef* sectionTitle_ = nullptr;
  StyleDef* sectionHeading_ = nullptr;
  StyleDef* chapterHeading_ = nullptr;
  StyleDef* centered_ = nullptr;
  StyleDef* figure_ = nullptr;
  // Body size in points, the base for em sizes nearly everywhere. It is settled first in
  // deriveStyles because the headings' sizes and fallbacks use it.
  double bodySize_ = 11;
  std::string bodyFont_ = "Georgia";
  // Body line height in 240ths of a line: 360 is one and a half lines.
  int bodyLine_ = 360;

  // Library ornaments by id, filled once before the walk. An id not found here is one the library
  // does not have.
  std::map<std::string, Ornament, std::less<>> ornaments_;

  // A picture stored in the package: its file name under word/media, its bytes and the
  // relationship id by which drawings refer to it.
  struct Media {
    std::string name;
    std::string bytes;
    std::string rId;
  };
  std::vector<Media> media_;
  // Finds a picture already stored, so repeated use adds no second copy. Keys begin with
  // "ornament:" or "image:", which keeps an ornament id from meeting a picture source of the same
  // name; the value is the index in media_.
  std::map<std::string, std::size_t> mediaByKey_;
  // File extensions in use, which contentTypesXml has to declare.
  std::set<std::string> mediaExts_;
  struct Relationship {
    std::string id, type, target;
  };
  // Relationships of the main document part. Their ids are counted from the length of this list,
  // so removing or reordering entries would break references already written.
  std::vector<Relationship> rels_;
  struct HeaderPart {
    std::string name;
    std::string xml;
    bool header;
  };
  // Header and footer parts in the order they were first needed; their number in the list is part
  // of their file name.
  std::vector<HeaderPart> headerParts_;
  std::map<std::string, std::string> headerRelByXml_;

  pugi::xml_document doc_;
  // The body element to which paragraphs are appended; valid after documentXml has created it.
  pugi::xml_node body_node_;
  // The latest paragraph written to the body. endSection puts the section's properties into it,
  // because Word keeps them in the last paragraph of the section they describe.
  pugi::xml_node lastParagraph_;
  // Page breaks owed to the next body paragraph. They are counted rather than written at once,
  // since a break is a property of the paragraph that starts the new page and that paragraph does
  // not exist yet.
  int pendingBreaks_ = 0;
  // Last number given to a drawing. Inline and anchored pictures share the counter, so drawing ids
  // in the document differ.
  unsigned drawingId_ = 0;

  // Content walk flags.
  bool chapterOpener_ = false;
  // The next paragraph with content starts a scene. chapterOpener_ is the narrower flag for the
  // start of a chapter; bodyParagraph clears both when it uses them.
  bool nextIsFirst_ = false;
  // Set while chapter() runs, so that a horizontal rule deep in a scene can use the chapter's own
  // scene-break ornament; null elsewhere.
  const ChapterData* currentChapter_ = nullptr;
};

// The returned reference goes into one of the style pointers, so it must stay valid: see the room
// reserved in deriveStyles.
StyleDef& Builder::defineStyle(std::string id, std::string name, ParaFmt para, RunFmt run) {
  styles_.push_back(StyleDef{std::move(id), std::move(name), std::move(para), std::move(run)});
  return styles_.back();
}

// Turns the book's style targets into Word styles. The order matters: the body's size, font and
// line height come first because the other styles fall back on them, and the chapter title comes
// before the subtitle, which borrows its font and size. A missing or unreadable value gets the
// default written at its place.
void Builder::deriveStyles() {
  // Sixteen styles are defined below. Going past the reserved room would move the vector and leave
  // the style pointers dangling, so the number has to grow with the styles.
  styles_.reserve(32);
  const StyleReader paragraphT = docx::styleOf(book_, "paragraph");
  // The body size has no larger text to refer to, so em here counts from 11 pt: "1.2em" gives 13.2
  // pt. Later em sizes count from the result. The cap is Word's largest font size.
  bodySize_ = std::min(
      docx::fontSizePoints(paragraphT.str("typography", "fontSize").value_or(""), 11).value_or(11),
      1638.0);
  bodyFont_ = docx::firstFontFamily(paragraphT.str("typography", "fontFamily").value_or(""));
  if (bodyFont_.empty())
    bodyFont_ = "Georgia";
  // A multiple such as 1.5 becomes 1.5 × 240 = 360. Zero or less would give lines without height
  // and is replaced by the default.
  bodyLine_ = int(std::lround(paragraphT.num("typography", "lineHeight").value_or(1.5) * 240));
  if (bodyLine_ <= 0)
    bodyLine_ = 360;

  RunFmt bodyRun;
  bodyRun.font = bodyFont_;
  bodyRun.size = bodySize_;
  // Stated as off rather than left unset, so that a run's bold or italic is compared with a
  // definite value.
  bodyRun.bold = false;
  bodyRun.italic = false;
  normal_ = &defineStyle("Normal", "Normal", ParaFmt{.line = bodyLine_}, bodyRun);

  ParaFmt bodyPara;
  bodyPara.line = bodyLine_;
  // An absent indent and an unreadable one end the same way: 18 pt is 360 twips.
  bodyPara.firstLine =
      docx::lengthTwips(paragraphT.str("spacing", "firstLineIndent").value_or("18pt"), bodySize_)
          .value_or(360);
  bodyPara.after =
      docx::lengthTwips(paragraphT.str("spacing", "paragraphSpacing").value_or("0pt"), bodySize_)
          .value_or(0);
  // Word's name for justified text is "both". Body text knows these two alignments here.
  bodyPara.align =
      paragraphT.str("alignment", "textAlign").value_or("") == "justify" ? "both" : "left";
  body_ = &defineStyle("BodyText", "Body Text", bodyPara, bodyRun);

  // Reads the run format of a heading target. The font falls back to the body's and the size to
  // the given default. Em sizes refer to the body size, but letter spacing in em refers to the
  // heading's own size, so the size has to be known first: "0.05em" at 18 pt is 0.05 × 18 × 20 =
  // 18 twips.
  auto headingRun = [&](const StyleReader& t, double defaultSize, bool defaultBold) {
    RunFmt r;
    r.size = docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_)
                 .value_or(defaultSize);
    r.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
    if (r.font.empty())
      r.font = bodyFont_;
    auto weight = t.str("typography", "fontWeight");
    r.bold = weight ? docx::isBoldWeight(*weight) : defaultBold;
    r.italic = t.str("typography", "fontStyle").value_or("") == "italic";
    r.spacing = docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), r.size);
    return r;
  };
  // A spacing property in twips; absent and unreadable values both give `fallback`. `emPoints` is
  // usually the size of the element itself, so "2em" above an 18 pt heading is 720 twips.
  auto margin = [&](const StyleReader& t, const char* property, double emPoints, int fallback) {
    auto v = t.str("spacing", property);
    return v ? docx::lengthTwips(*v, emPoints).value_or(fallback) : fallback;
  };

  const StyleReader chapterT = docx::styleOf(book_, "chapter_title");
  RunFmt chapterRun = headingRun(chapterT, 18, true);
  ParaFmt chapterPara{.align = "center",
                      .before = margin(chapterT, "marginTop", chapterRun.size, 144 * 20),
                      .after = 0,
                      .line = 240,
                      .keepNext = true};
  chapterTitle_ = &defineStyle("ChapterTitle", "Chapter Title", chapterPara, chapterRun);

  const StyleReader subtitleT = docx::styleOf(book_, "chapter_subtitle");
  RunFmt subtitleRun;
  subtitleRun.font = docx::firstFontFamily(subtitleT.str("typography", "fontFamily").value_or(""));
  if (subtitleRun.font.empty())
    subtitleRun.font = chapterRun.font;
  // Without a size of its own the subtitle is 4 pt smaller than the chapter title; where that
  // would leave nothing, it is 12 pt.
  subtitleRun.size =
      docx::fontSizePoints(subtitleT.str("typography", "fontSize").value_or(""), bodySize_)
          .value_or(chapterRun.size > 4 ? chapterRun.size - 4 : 12);
  // Subtitles are italic unless the design says "normal", the reverse of the headings, which need
  // an explicit "italic".
  subtitleRun.italic = subtitleT.str("typography", "fontStyle").value_or("italic") != "normal";
  subtitleRun.bold = docx::isBoldWeight(subtitleT.str("typography", "fontWeight").value_or(""));
  subtitleRun.spacing = docx::letterSpacingTwips(
      subtitleT.str("typography", "letterSpacing").value_or(""), subtitleRun.size);
  ParaFmt subtitlePara{.align = "center",
                       .before = margin(subtitleT, "marginTop", subtitleRun.size, 0),
                       .after = margin(subtitleT, "marginBottom", subtitleRun.size, 12 * 20),
                       .line = 240,
                       .keepNext = true};
  subtitle_ = &defineStyle("Subtitle", "Subtitle", subtitlePara, subtitleRun);

  const StyleReader partT = docx::styleOf(book_, "part_title");
  RunFmt partRun = headingRun(partT, 24, true);
  ParaFmt partPara{.align = "center",
                   .after = margin(partT, "marginBottom", partRun.size, 240),
                   .line = 240,
                   .keepNext = true};
  partTitle_ = &defineStyle("PartTitle", "Part Title", partPara, partRun);
  RunFmt partTitleRun = partRun;
  partTitleRun.bold = false;
  {
    // The title under a part's label is a fraction of the label's size: 24 pt × 0.67 = 16.08 pt. A
    // scale of zero or less is replaced by the default.
    auto scale = partT.num("chapterHeading", "stackedTitleScale").value_or(0.67);
    partTitleRun.size = partRun.size * (scale > 0 ? scale : 0.67);
  }
  ParaFmt partTitlePara{.align = "center", .line = 240, .keepNext = true};
  if (auto gap = partT.str("chapterHeading", "stackedGap")) {
    // The gap in em refers to the part label's size, not to that of the smaller title line.
    partTitlePara.before = docx::lengthTwips(*gap, partRun.size).value_or(6 * 20);
  } else {
    partTitlePara.before = 6 * 20;
  }
  partHeading_ = &defineStyle("PartHeading", "Part Heading", partTitlePara, partTitleRun);

  const StyleReader breakT = docx::styleOf(book_, "scene_break");
  ParaFmt breakPara{.align = "center",
                    .before = margin(breakT, "marginTop", bodySize_, 12 * 20),
                    .after = margin(breakT, "marginBottom", bodySize_, 12 * 20),
                    .line = 240};
  sceneBreak_ = &defineStyle("SceneBreak", "Scene Break", breakPara, bodyRun);
  // Used for the ornaments around part and chapter headings. Keeping it with the next paragraph
  // stops an ornament above a heading from being left alone at the foot of a page.
  separator_ = &defineStyle(
      "Separator", "Separator",
      ParaFmt{.align = "center", .before = 8 * 20, .after = 8 * 20, .line = 240, .keepNext = true},
      bodyRun);

  const StyleReader headerT = docx::styleOf(book_, "scene_header");
  // Both scene header styles share this alignment, taken from the block's target; single lines
  // have no alignment of their own.
  const std::string headerAlign = [&] {
    const std::string a = headerT.str("alignment", "textAlign").value_or("center");
    return a == "justify" ? std::string("both") : a;
  }();
  // Run format of a scene header line. A property is looked up in the line's own target first and
  // in the block's target next, before a default applies. Weights from 600 count as bold here,
  // where other text needs 700.
  auto lineRun = [&](const StyleReader& t) {
    auto pick = [&](const char* group, const char* property) {
      auto v = t.str(group, property);
      return v ? v : headerT.str(group, property);
    };
    RunFmt r;
    r.size = docx::fontSizePoints(pick("typography", "fontSize").value_or(""), bodySize_)
                 .value_or(bodySize_);
    r.font = docx::firstFontFamily(pick("typography", "fontFamily").value_or(""));
    if (r.font.empty())
      r.font = bodyFont_;
    r.italic = pick("typography", "fontStyle").value_or("") == "italic";
    r.bold = docx::isBoldWeight(pick("typography", "fontWeight").value_or(""), 600);
    return r;
  };
  // The same two-step lookup for the line height; the default 1.4 gives 336.
  auto lineSpacing = [&](const StyleReader& t) {
    auto v = t.num("typography", "lineHeight");
    if (!v)
      v = headerT.num("typography", "lineHeight");
    return int(std::lround(v.value_or(1.4) * 240));
  };
  const StyleReader titleT = docx::styleOf(book_, "scene_header_title");
  sceneTitle_ =
      &defineStyle("SceneTitle", "Scene Title",
                   ParaFmt{.align = headerAlign, .line = lineSpacing(titleT), .keepNext = true},
                   lineRun(titleT));
  sceneHeading_ =
      &defineStyle("SceneHeading", "Scene Heading",
                   ParaFmt{.align = headerAlign, .line = lineSpacing(headerT), .keepNext = true},
                   lineRun(headerT));

  const StyleReader quoteT = docx::styleOf(book_, "blockquote");
  RunFmt quoteRun = bodyRun;
  // "0.9em" of an 11 pt body gives 9.9 pt. The second default covers a size that is present but
  // unreadable and comes to the same.
  quoteRun.size =
      docx::fontSizePoints(quoteT.str("typography", "fontSize").value_or("0.9em"), bodySize_)
          .value_or(bodySize_ * 0.9);
  quoteRun.italic = quoteT.str("typography", "fontStyle").value_or("italic") == "italic";
  if (auto f = docx::firstFontFamily(quoteT.str("typography", "fontFamily").value_or(""));
      !f.empty()) {
    quoteRun.font = f;
  }
  ParaFmt quotePara{.align = "left",
                    .before = margin(quoteT, "marginTop", quoteRun.size, 0),
                    .after = margin(quoteT, "marginBottom", quoteRun.size, 0),
                    .line = int(std::lround(
                        quoteT.num("typography", "lineHeight").value_or(bodyLine_ / 240.0) * 240)),
                    .firstLine = margin(quoteT, "firstLineIndent", quoteRun.size, 0),
                    .left = kInch / 2};
  // Left is the starting value, so just the two other supported alignments are taken over.
  if (auto a = quoteT.str("alignment", "textAlign"); a && (*a == "center" || *a == "right"))
    quotePara.align = *a;
  blockQuote_ = &defineStyle("BlockQuote", "Block Quote", quotePara, quoteRun);

  const StyleReader h2T = docx::styleOf(book_, "h2");
  RunFmt h2Run = bodyRun;
  // A second-level heading defaults to one and a half times the body size. The style is defined in
  // any case, but block() uses it when the book has an "h2" target.
  h2Run.size = docx::fontSizePoints(h2T.str("typography", "fontSize").value_or(""), bodySize_)
                   .value_or(bodySize_ * 1.5);
  if (auto f = docx::firstFontFamily(h2T.str("typography", "fontFamily").value_or("")); !f.empty())
    h2Run.font = f;
  h2Run.bold = docx::isBoldWeight(h2T.str("typography", "fontWeight").value_or("bold"));
  h2Run.italic = h2T.str("typography", "fontStyle").value_or("") == "italic";
  ParaFmt h2Para{.align = "left",
                 .before = margin(h2T, "marginTop", h2Run.size, 0),
                 .after = margin(h2T, "marginBottom", h2Run.size, 0),
                 .line = 240,
                 .keepNext = true};
  if (auto a = h2T.str("alignment", "textAlign"))
    h2Para.align = *a == "justify" ? "both" : *a;
  sectionHeading_ = &defineStyle("SectionHeading", "Section Heading", h2Para, h2Run);

  // Front- and back-matter headings carry each section target's look as direct formatting.
  chapterHeading_ = &defineStyle(
      "ChapterHeading", "Chapter Heading",
      ParaFmt{
          .align = "center", .before = 144 * 20, .after = 36 * 20, .line = 240, .keepNext = true},
      headingRun(StyleReader{}, 16, true));
  // Title of the title page. It is derived from the same target that titlePage() reads, so the run
  // can be used there unchanged.
  sectionTitle_ = &defineStyle("SectionTitle", "Section Title",
                               ParaFmt{.align = "center", .line = 240, .keepNext = true},
                               headingRun(docx::styleOf(book_, "title_page"), 28, false));
  centered_ =
      &defineStyle("Centered", "Centered", ParaFmt{.align = "center", .line = 240}, bodyRun);
  figure_ = &defineStyle("Figure", "Figure",
                         ParaFmt{.align = "center", .before = 6 * 20, .after = 6 * 20, .line = 240},
                         bodyRun);
}

// Readies each library ornament once, so the walk need not draw an SVG again for repeated uses. An
// ornament without a usable picture still gets an entry, which makes it appear as text later on; a
// failed one costs a warning, not the export.
void Builder::prepareOrnaments() {
  for (const auto& [id, data] : book_.ornamentLibrary) {
    Ornament o;
    // Points into the book's library rather than copying the entry; the record outlives the
    // Builder.
    o.data = &data;
    if (data.imageData) {
      if (data.imageExt == "svg" || data.type == "svg") {
        RasterizeResult png = rasterizeOrnamentSvg(*data.imageData, options_.rasterizeSvg);
        if (!png.error.empty()) {
          warnings_.push_back(fmt::format("The ornament \"{}\" could not be drawn as a picture: {}",
                                          id, png.error));
        } else if (auto info = sniffRaster(png.png)) {
          o.raster = info;
          o.rasterBytes = std::move(png.png);
        }
      } else if (auto info = sniffRaster(*data.imageData)) {
        o.raster = info;
        o.rasterBytes = *data.imageData;
      } else {
        warnings_.push_back(
            fmt::format("The ornament \"{}\" has a picture that could not be read.", id));
      }
    }
    ornaments_.emplace(id, std::move(o));
  }
}

// ---------------------------------------------------------------------------------------------
// Paragraph primitives

pugi::xml_node Builder::paragraph(const StyleDef& style, const ParaFmt& f, pugi::xml_node parent) {
  // A paragraph given its own parent is not part of the body flow: it takes no page break and does
  // not become lastParagraph_.
  const bool inBody = !parent;
  if (inBody) {
    parent = body_node_;
    // Two breaks owed, as after a heading page that is to be followed by a blank one, give one
    // empty paragraph on a page of its own; the last break then goes on the real paragraph below.
    while (pendingBreaks_ > 1) {
      pugi::xml_node blank = parent.append_child("w:p");
      blank.append_child("w:pPr").append_child("w:pageBreakBefore");
      --pendingBreaks_;
    }
  }
  pugi::xml_node p = parent.append_child("w:p");
  pugi::xml_node pPr = p.append_child("w:pPr");
  // The default style needs no reference. From here on the properties follow the schema's order:
  // style, keep-with-next, page break, spacing, indent, alignment.
  if (&style != normal_)
    pPr.append_child("w:pStyle").append_attribute("w:val") = style.id.c_str();
  const ParaFmt& s = style.para;
  if (f.keepNext && !s.keepNext)
    pPr.append_child("w:keepNext");
  // A plain absence would inherit the style's setting, so switching it off needs an explicit "0".
  if (!f.keepNext && s.keepNext)
    pPr.append_child("w:keepNext").append_attribute("w:val") = "0";
  if (inBody && pendingBreaks_ == 1) {
    pPr.append_child("w:pageBreakBefore");
    pendingBreaks_ = 0;
  }
  // Space before, space after and line height share one element, so a difference in one of them
  // writes them together. A line height, for instance, cannot be changed without repeating the two
  // spaces.
  if (f.before != s.before || f.after != s.after || f.line != s.line || f.exact != s.exact) {
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = spacingInRange(f.before);
    spacing.append_attribute("w:after") = spacingInRange(f.after);
    // The line height comes from the style's font size. Runs that are set larger or smaller in the
    // paragraph do not change it; "atLeast" lets larger ones stretch the line.
    setLineSpacing(spacing, f.line, f.exact, style.run.size > 0 ? style.run.size : bodySize_);
  }
  if (f.firstLine != s.firstLine || f.left != s.left) {
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = twipsInRange(f.left);
    ind.append_attribute("w:firstLine") = twipsInRange(f.firstLine);
  }
  if (f.align != s.align)
    pPr.append_child("w:jc").append_attribute("w:val") = f.align.c_str();
  // endSection attaches the section's properties to this paragraph if nothing follows it.
  if (inBody)
    lastParagraph_ = p;
  return p;
}

// Makes vertical room with a paragraph that has no text. Its own single line, about the body size
// in height, adds to the given space. Being a body paragraph, it also takes a pending page break,
// so the room opens on the new page.
pugi::xml_node Builder::emptyParagraph(int before, int after) {
  ParaFmt f = normal_->para;
  f.before = before;
  f.after = after;
  f.line = 240;
  return paragraph(*normal_, f);
}

void Builder::textRun(pugi::xml_node p, std::string_view text, const RunFmt& f,
                      const StyleDef& style) {
  // Cleaning comes first: text that consists of forbidden characters alone then leaves no empty
  // run behind.
  const std::string safe = docx::xmlSafe(text);
  if (safe.empty())
    return;
  pugi::xml_node r = p.append_child("w:r");
  pugi::xml_node rPr = r.append_child("w:rPr");
  // Compared with the run format of the paragraph's style, so text that looks like its style gets
  // no properties.
  addRunProps(rPr, f, &style.run);
  // The element is made first because it has to precede the text in the run; if nothing went into
  // it, it is removed again.
  if (!rPr.first_child())
    r.remove_child(rPr);
  // Tabs and line feeds inside a text node are written as their own elements.
  std::size_t at = 0;
  // Cuts the text at tabs and line ends: "a\tb" becomes a text element, a tab element and a second
  // text element in one run. The loop ends when no further cut is found.
  while (at <= safe.size()) {
    std::size_t cut = safe.find_first_of("\t\n\r", at);
    std::string_view piece(safe.data() + at, (cut == std::string::npos ? safe.size() : cut) - at);
    if (!piece.empty()) {
      pugi::xml_node t = r.append_child("w:t");
      // Without this XML readers may drop blanks at the ends of the piece, and words in
      // neighbouring runs would join.
      t.append_attribute("xml:space") = "preserve";
      t.text().set(std::string(piece).c_str());
    }
    if (cut == std::string::npos)
      break;
    // A carriage return matches neither case and disappears, so "\r\n" gives one line break and
    // not two.
    if (safe[cut] == '\t') {
      r.append_child("w:tab");
    } else if (safe[cut] == '\n') {
      r.append_child("w:br");
    }
    at = cut + 1;
  }
}

// The break carries the format of the text around it, compared with the style in the same way as
// in textRun.
void Builder::breakRun(pugi::xml_node p, const RunFmt& f, const StyleDef& style) {
  pugi::xml_node r = p.append_child("w:r");
  pugi::xml_node rPr = r.append_child("w:rPr");
  addRunProps(rPr, f, &style.run);
  if (!rPr.first_child())
    r.remove_child(rPr);
  r.append_child("w:br");
}

namespace {

// Builds the DrawingML picture that inline and anchored drawings both contain. `rId` names the
// relationship of the image file. Width and height are in EMU and have to repeat the extent
// written by the caller, so both come from the same arguments.
pugi::xml_node graphic(pugi::xml_node parent, const std::string& rId, long long cx, long long cy,
                       bool flipH, bool flipV, unsigned id, const std::string& name) {
  pugi::xml_node g = parent.append_child("a:graphic");
  g.append_attribute("xmlns:a") = kNsA;
  pugi::xml_node data = g.append_child("a:graphicData");
  data.append_attribute("uri") = kNsPic;
  pugi::xml_node pic = data.append_child("pic:pic");
  pic.append_attribute("xmlns:pic") = kNsPic;
  pugi::xml_node nv = pic.append_child("pic:nvPicPr");
  pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
  cNvPr.append_attribute("id") = id;
  cNvPr.append_attribute("name") = name.c_str();
  nv.append_child("pic:cNvPicPr");
  pugi::xml_node fill = pic.append_child("pic:blipFill");
  // The image is referred to by relationship id, which relsXml later maps to the file under
  // media/.
  fill.append_child("a:blip").append_attribute("r:embed") = rId.c_str();
  fill.append_child("a:stretch").append_child("a:fillRect");
  pugi::xml_node sp = pic.append_child("pic:spPr");
  pugi::xml_node xfrm = sp.append_child("a:xfrm");
  // A flip is a property of the placed shape, so one stored image can serve in mirrored positions.
  if (flipH)
    xfrm.append_attribute("flipH") = "1";
  if (flipV)
    xfrm.append_attribute("flipV") = "1";
  pugi::xml_node off = xfrm.append_child("a:off");
  off.append_attribute("x") = 0;
  off.append_attribute("y") = 0;
  pugi::xml_node ext = xfrm.append_child("a:ext");
  ext.append_attribute("cx") = cx;
  ext.append_attribute("cy") = cy;
  pugi::xml_node geom = sp.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
  return g;
}

void extent(pugi::xml_node parent, long long cx, long long cy) {
  pugi::xml_node e = parent.append_child("wp:extent");
  e.append_attribute("cx") = cx;
  e.append_attribute("cy") = cy;
}

} // namespace

// Places a stored picture in the line of text, like a large character. `media` is an index
// answered by addMedia, and the sizes are in EMU. The elements inside follow the order of the
// schema.
void Builder::pictureRun(pugi::xml_node p, std::size_t media, long long cx, long long cy,
                         bool flipH, bool flipV, std::string_view description) {
  const unsigned id = ++drawingId_;
  pugi::xml_node inl = p.append_child("w:r").append_child("w:drawing").append_child("wp:inline");
  for (const char* a : {"distT", "distB", "distL", "distR"})
    inl.append_attribute(a) = 0;
  extent(inl, cx, cy);
  pugi::xml_node docPr = inl.append_child("wp:docPr");
  docPr.append_attribute("id") = id;
  docPr.append_attribute("name") = fmt::format("Picture {}", id).c_str();
  // The description is the alternative text that screen readers use; it comes from the book and so
  // is cleaned for XML.
  if (!description.empty())
    docPr.append_attribute("descr") = docx::xmlSafe(description).c_str();
  inl.append_child("wp:cNvGraphicFramePr")
      .append_child("a:graphicFrameLocks")
      .append_attribute("noChangeAspect") = "1";
  inl.child("wp:cNvGraphicFramePr").child("a:graphicFrameLocks").append_attribute("xmlns:a") = kNsA;
  graphic(inl, media_[media].rId, cx, cy, flipH, flipV, id, media_[media].name);
}

// Places a stored picture at the left or right edge of the page and `offsetY` EMU below its top,
// regardless of where the paragraph stands on the page. It lies behind the text and no text wraps
// around it, so the layout is the same with and without it. The paragraph decides on which page it
// appears.
void Builder::anchoredPicture(pugi::xml_node p, std::size_t media, long long cx, long long cy,
                              bool right, long long offsetY, bool flipH, bool flipV) {
  const unsigned id = ++drawingId_;
  pugi::xml_node a = p.append_child("w:r").append_child("w:drawing").append_child("wp:anchor");
  for (const char* d : {"distT", "distB", "distL", "distR"})
    a.append_attribute(d) = 0;
  a.append_attribute("simplePos") = 0;
  a.append_attribute("relativeHeight") = id;
  a.append_attribute("behindDoc") = 1;
  a.append_attribute("locked") = 1;
  a.append_attribute("layoutInCell") = 1;
  a.append_attribute("allowOverlap") = 1;
  pugi::xml_node simple = a.append_child("wp:simplePos");
  simple.append_attribute("x") = 0;
  simple.append_attribute("y") = 0;
  // Horizontally the picture is aligned to the page edge by name, vertically it is given as a
  // distance, which is why the caller has to work out the bottom position.
  pugi::xml_node h = a.append_child("wp:positionH");
  h.append_attribute("relativeFrom") = "page";
  h.append_child("wp:align").text().set(right ? "right" : "left");
  pugi::xml_node v = a.append_child("wp:positionV");
  v.append_attribute("relativeFrom") = "page";
  v.append_child("wp:posOffset").text().set(std::to_string(offsetY).c_str());
  extent(a, cx, cy);
  pugi::xml_node effect = a.append_child("wp:effectExtent");
  for (const char* side : {"l", "t", "r", "b"})
    effect.append_attribute(side) = 0;
  a.append_child("wp:wrapNone");
  pugi::xml_node docPr = a.append_child("wp:docPr");
  docPr.append_attribute("id") = id;
  docPr.append_attribute("name") = fmt::format("Ornament {}", id).c_str();
  a.append_child("wp:cNvGraphicFramePr");
  graphic(a, media_[media].rId, cx, cy, flipH, flipV, id, media_[media].name);
}

// Answers the index of a picture, storing it on first use. For a known key the stored entry is
// answered and the bytes passed in are not looked at, so a key has to stand for the same picture
// throughout the export.
std::size_t Builder::addMedia(const std::string& key, const std::string& bytes,
                              const RasterInfo& info) {
  if (auto it = mediaByKey_.find(key); it != mediaByKey_.end())
    return it->second;
  // Names are numbered from one in order of first use, so the first picture is "image1" with the
  // extension of its kind.
  const std::string name = fmt::format("image{}.{}", media_.size() + 1, info.ext);
  const std::string rId = addRelationship("image", "media/" + name);
  media_.push_back(Media{name, bytes, rId});
  mediaExts_.insert(info.ext);
  mediaByKey_.emplace(key, media_.size() - 1);
  return media_.size() - 1;
}

// Ids are numbered by position. run() registers the styles and settings parts first, which makes
// them rId1 and rId2; the first picture, header or footer follows as rId3.
std::string Builder::addRelationship(const std::string& type, const std::string& target) {
  std::string id = fmt::format("rId{}", rels_.size() + 1);
  rels_.push_back(Relationship{id, std::string(kRelBase) + type, target});
  return id;
}

// Answers the relationship id of a header or footer with this XML and stores the part on first
// use. Sections whose running heads come out the same therefore share one part, which matters for
// the blank ones that nearly every division of a facing-pages book refers to.
std::string Builder::headerFooterPart(bool header, const std::string& xml) {
  // The letter keeps headers and footers apart, since the two need different part types.
  const std::string key = (header ? "h" : "f") + xml;
  if (auto it = headerRelByXml_.find(key); it != headerRelByXml_.end())
    return it->second;
  const std::string name =
      fmt::format("{}{}.xml", header ? "header" : "footer", headerParts_.size() + 1);
  const std::string rId = addRelationship(header ? "header" : "footer", name);
  headerParts_.push_back(HeaderPart{name, xml, header});
  headerRelByXml_.emplace(key, rId);
  return rId;
}

// ---------------------------------------------------------------------------------------------
// Ornaments

void Builder::ornamentParagraph(const StyleDef& style, std::string_view id,
                                std::optional<double> size, std::optional<int> before,
                                std::optional<int> after, bool flipH, bool flipV,
                                const std::string& align) {
  // Starts from the given style and changes alignment and spacing. There are three outcomes: three
  // asterisks for an id the library lacks, the picture if there is one, or else the ornament's
  // text. A size or spacing that is not given falls back to the library's size and to fixed
  // distances.
  ParaFmt f = style.para;
  f.align = align;
  auto it = ornaments_.find(id);
  if (it == ornaments_.end()) {
    f.before = before.value_or(8 * 20);
    f.after = after.value_or(240);
    pugi::xml_node p = paragraph(style, f);
    textRun(p, "***", style.run, style);
    return;
  }
  const Ornament& o = it->second;
  const double s = ornamentScale(size.value_or(o.data->defaultSize));
  f.before = before.value_or(8 * 20);
  f.after = after.value_or(8 * 20);
  pugi::xml_node p = paragraph(style, f);
  if (o.raster) {
    const std::size_t m = addMedia("ornament:" + std::string(id), o.rasterBytes, *o.raster);
    // The size factor sets the height and the picture's proportions give the width. At factor 1.5
    // a picture of 300 × 150 px is 72 px high and 144 px wide, or 685800 by 1371600 EMU.
    const double heightPx = kOrnamentPixels * s;
    const double widthPx = heightPx * o.raster->width / o.raster->height;
    pictureRun(p, m, std::llround(widthPx * kEmuPerPixel), std::llround(heightPx * kEmuPerPixel),
               flipH, flipV, o.data->previewText);
    return;
  }
  // The preview text is preferred, then the ornament's value; asterisks stand in when both are
  // empty, so the place of the ornament stays visible.
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    glyph = "***";
  RunFmt r = style.run;
  r.size = bodySize_ * s;
  textRun(p, glyph, r, style);
}

// Sets an ornament inside a line of text with the same fallbacks as a block ornament, but sized by
// the text around it and not by the 48 px of a block. In the three branches it answers true.
bool Builder::ornamentInline(pugi::xml_node p, const Node& node, const RunFmt& fmt,
                             const StyleDef& style) {
  auto it = ornaments_.find(node.ornamentId);
  const double s = ornamentScale(node.ornamentSize);
  if (it == ornaments_.end()) {
    textRun(p, "***", fmt, style);
    return true;
  }
  const Ornament& o = it->second;
  if (o.raster) {
    const std::size_t m = addMedia("ornament:" + node.ornamentId, o.rasterBytes, *o.raster);
    // The text's own size if stated, else that of the style, else the body's. A point is 12700
    // EMU, so factor 1 in 11 pt text gives a height of 139700.
    const double size = fmt.size > 0 ? fmt.size : style.run.size > 0 ? style.run.size : bodySize_;
    const double heightEmu = size * s * 12700;
    pictureRun(p, m, std::llround(heightEmu * o.raster->width / o.raster->height),
               std::llround(heightEmu), false, false, o.data->previewText);
    return true;
  }
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    glyph = "***";
  RunFmt r = fmt;
  r.size = (fmt.size > 0 ? fmt.size : bodySize_) * s;
  textRun(p, glyph, r, style);
  return true;
}

// Decorates the four corners of the page that is about to begin. It has to be called before the
// division's other paragraphs, because its first paragraph takes the pending page break and so
// lands on the new page. An ornament that is not set or not in the library leaves the corners
// empty, without the asterisks used elsewhere.
void Builder::cornerOrnaments(const StyleReader& target) {
  auto id = target.str("ornamentation", "cornerOrnament");
  if (!id || id->empty())
    return;
  auto it = ornaments_.find(*id);
  if (it == ornaments_.end())
    return;
  const Ornament& o = it->second;
  const double s = ornamentScale(
      target.num("ornamentation", "cornerOrnamentSize").value_or(o.data->defaultSize));
  const double heightPx = kOrnamentPixels * s;
  if (o.raster) {
    // One empty paragraph carries the four anchored pictures; their positions refer to the page,
    // so it merely decides which page they are on.
    pugi::xml_node p = emptyParagraph(0, 0);
    const std::size_t m = addMedia("ornament:" + *id, o.rasterBytes, *o.raster);
    const long long cy = std::llround(heightPx * kEmuPerPixel);
    const long long cx = std::llround(heightPx * o.raster->width / o.raster->height * kEmuPerPixel);
    // Distance of the lower pictures from the top of the page. For a page of 12240 twips and a
    // picture 48 px high it is 7772400 - 457200 = 7315200 EMU. An ornament taller than the page
    // starts at the top.
    const long long bottom = std::max<long long>(0, (long long)page_.height * kEmuPerTwip - cy);
    anchoredPicture(p, m, cx, cy, false, 0, false, false);
    // The same image is mirrored across for the right side and downwards for the bottom, so a
    // drawing made for the top left corner faces inwards in the others.
    anchoredPicture(p, m, cx, cy, true, 0, true, false);
    anchoredPicture(p, m, cx, cy, false, bottom, false, true);
    anchoredPicture(p, m, cx, cy, true, bottom, true, true);
    return;
  }
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    return;
  // Text ornaments get a square frame with the side of the picture they stand for: 48 px × 15 =
  // 720 twips.
  const int size = int(std::lround(heightPx * 15));
  // The frames lie in the margins, each touching a corner of the text area from outside. With a
  // left margin of 1440, a gutter of 360 and a side of 720 the left frames start at 1080, and at a
  // top margin of 1440 the upper ones start at 720.
  const int x0 = std::clamp(page_.left + page_.gutter - size, 0, page_.width - size);
  const int x1 = std::clamp(page_.width - page_.right, 0, page_.width - size);
  const int y0 = std::clamp(page_.top - size, 0, page_.height - size);
  const int y1 = std::clamp(page_.height - page_.bottom, 0, page_.height - size);
  for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
    // A frame is a property of a paragraph, so each corner needs one of its own. The first of the
    // four takes the pending page break.
    pugi::xml_node p = paragraph(*normal_, ParaFmt{.align = "center", .line = 240});
    pugi::xml_node pPr = p.child("w:pPr");
    // The frame has to come after the style, keep-with-next and page-break elements. The last one
    // present is looked for, from the back; if there is none, the frame goes first.
    pugi::xml_node after = pPr.child("w:pageBreakBefore");
    if (!after)
      after = pPr.child("w:keepNext");
    if (!after)
      after = pPr.child("w:pStyle");
    pugi::xml_node frame =
        after ? pPr.insert_child_after("w:framePr", after) : pPr.prepend_child("w:framePr");
    frame.append_attribute("w:w") = size;
    frame.append_attribute("w:h") = size;
    frame.append_attribute("w:hRule") = "exact";
    frame.append_attribute("w:wrap") = "around";
    frame.append_attribute("w:hAnchor") = "page";
    frame.append_attribute("w:vAnchor") = "page";
    frame.append_attribute("w:x") = x;
    frame.append_attribute("w:y") = y;
    RunFmt r = normal_->run;
    // Pixels become points by × 0.75, and the glyph is set at four fifths of that: 48 px gives 36
    // pt and then 28.8 pt, smaller than its frame.
    r.size = heightPx * 0.75 * 0.8;
    textRun(p, glyph, r, *normal_);
  }
}

// ---------------------------------------------------------------------------------------------
// Front matter, parts and chapters

void Builder::titlePage() {
  // Writes the design's own title page: room at the top, title, subtitle, then "by" and the
  // author. Subtitle and author are left out when empty. section() adds the remaining content of
  // the division afterwards.
  const StyleReader t = docx::styleOf(book_, "title_page");
  const StyleReader paragraphT = docx::styleOf(book_, "paragraph");
  const double emBase =
      docx::fontSizePoints(paragraphT.str("typography", "fontSize").value_or(""), 11).value_or(11);
  // Before the first paragraph of the page, as cornerOrnaments requires.
  cornerOrnaments(t);
  const RunFmt& titleRun = sectionTitle_->run;
  auto margin = [&](const char* property, double em, int fallback) {
    auto v = t.str("spacing", property);
    return v ? docx::lengthTwips(*v, em).value_or(fallback) : fallback;
  };
  // The space above the title is put on a paragraph before it; without a setting it is 240 pt, or
  // 4800 twips.
  emptyParagraph(margin("marginTop", titleRun.size, 240 * 20));
  ParaFmt titlePara = sectionTitle_->para;
  titlePara.after = margin("marginBottom", titleRun.size, 240);
  const std::string transform = t.str("typography", "textTransform").value_or("");
  pugi::xml_node title = paragraph(*sectionTitle_, titlePara);
  textRun(title, docx::applyTextTransform(book_.title, transform), titleRun, *sectionTitle_);

  // Sizes in em follow the body size; margins in em follow the element's own size.
  auto element = [&](const char* sizeKey, const char* marginKey, double defSize, double defMargin) {
    // Answers the size in points and the space above in twips of one line of the title page. The
    // size is settled before the margin because an em margin refers to it. The defaults are in
    // points: a subtitle without settings is 12 pt with 6 × 20 = 120 twips above.
    double size = defSize;
    if (auto v = t.str("titlePageElements", sizeKey))
      size = docx::fontSizePoints(*v, emBase).value_or(defSize);
    int before = int(std::lround(defMargin * 20));
    if (auto v = t.str("titlePageElements", marginKey))
      before = docx::lengthTwips(*v, size).value_or(before);
    return std::pair{size, before};
  };
  RunFmt run = normal_->run;
  // The lines below the title share its font; the rest of their format starts from the body's.
  run.font = titleRun.font;
  if (!book_.subtitle.empty()) {
    auto [size, before] = element("subtitleFontSize", "subtitleMarginTop", 12, 6);
    RunFmt r = run;
    r.size = size;
    r.italic = true;
    pugi::xml_node p = paragraph(
        *subtitle_, ParaFmt{.align = "center", .before = before, .line = 240, .keepNext = true});
    textRun(p, book_.subtitle, r, *subtitle_);
  }
  if (book_.author && !book_.author->empty()) {
    auto [bySize, byBefore] = element("bylineFontSize", "bylineMarginTop", 10, 24);
    RunFmt by = run;
    by.size = bySize;
    by.italic = t.str("titlePageElements", "bylineFontStyle").value_or("italic") == "italic";
    pugi::xml_node p =
        paragraph(*centered_, ParaFmt{.align = "center", .before = byBefore, .line = 240});
    textRun(p, "by", by, *centered_);
    auto [authorSize, authorBefore] = element("authorFontSize", "authorMarginTop", 14, 4);
    RunFmt author = run;
    author.size = authorSize;
    author.bold = docx::isBoldWeight(t.str("titlePageElements", "authorFontWeight").value_or(""));
    pugi::xml_node a =
        paragraph(*centered_, ParaFmt{.align = "center", .before = authorBefore, .line = 240});
    textRun(a, *book_.author, author, *centered_);
  }
}

namespace {

// The text of a node without its formatting, for comparison and for testing how it begins. A hard
// break counts as a blank, so words on both sides of it stay apart; pictures and ornaments add
// nothing.
std::string plainText(const Node& node) {
  if (node.type == NodeType::Text)
    return node.text;
  if (node.type == NodeType::HardBreak)
    return " ";
  std::string out;
  for (const Node& c : node.children)
    out += plainText(c);
  return out;
}

// Prepares text for a comparison that overlooks capitals and spacing: "  The  Long\nRoad " becomes
// "the long road". A blank is noted and written when a visible character follows, which removes
// blanks at both ends.
std::string folded(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (isSpaceByte(c)) {
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

} // namespace

void Builder::section(const SectionData& section, bool back) {
  const auto targetKey =
      design::getStyleTargetForSection(section.sectionType, back ? "back" : "front");
  // A section type without a target gets an empty reader, so the defaults below apply.
  const StyleReader t = targetKey ? docx::styleOf(book_, *targetKey) : StyleReader{};
  const std::string& type = section.sectionType;
  ContentMode mode;
  mode.sectionBody = true;
  mode.bodyPara = body_->para;
  // Paragraphs of front and back matter start flush, whatever indent the body style has.
  mode.bodyPara.firstLine = 0;
  mode.bodyRun = body_->run;

  if (type == "title-page") {
    titlePage();
    // The title page prints title and author itself; repeats of them in its content are left out.
    std::vector<Node> kept;
    const std::string title = folded(book_.title);
    // Without an author the comparison value is a lone control character, which ordinary text does
    // not equal.
    const std::string author = book_.author ? folded(*book_.author) : std::string("\x01");
    for (const Node& n : section.content.blocks) {
      if (n.type == NodeType::Paragraph) {
        const std::string text = folded(plainText(n));
        // Empty paragraphs are dropped as well, along with a "by" standing alone or before the
        // author. Blocks of other kinds are kept without a comparison.
        if (text.empty() || text == title || text == author || text == "by " + author ||
            text == "by")
          continue;
      }
      kept.push_back(n);
    }
    blocks(kept, mode);
    return;
  }
  cornerOrnaments(t);
  if (type == "copyright" || type == "dedication" || type == "epigraph") {
    const double emBase = bodySize_;
    int drop = type == "dedication" ? 180 * 20 : 60 * 20;
    if (auto v = t.str("spacing", "marginTop"))
      drop = docx::lengthTwips(*v, emBase).value_or(drop);
    // The settings that follow are written into `mode`, so they reach the content as direct
    // formatting over the body style.
    emptyParagraph(drop);
    if (auto a = t.str("alignment", "textAlign")) {
      mode.bodyPara.align = *a == "justify" ? "both" : *a;
    }
    if (auto italic = t.str("typography", "fontStyle"))
      mode.bodyRun.italic = *italic == "italic";
    if (auto size = t.str("typography", "fontSize")) {
      mode.bodyRun.size = docx::fontSizePoints(*size, bodySize_).value_or(bodySize_);
    }
    if (auto line = t.num("typography", "lineHeight"))
      mode.bodyPara.line = int(std::lround(*line * 240));
    blocks(section.content.blocks, mode);
    return;
  }

  // The shared heading style provides the starting point, and the section's target replaces font,
  // size, weight, slant and letter spacing. Each has its own default again, because the target may
  // state some and not others.
  RunFmt headingRun = chapterHeading_->run;
  headingRun.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
  if (headingRun.font.empty())
    headingRun.font = bodyFont_;
  headingRun.size =
      docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_).value_or(16);
  headingRun.bold = docx::isBoldWeight(t.str("typography", "fontWeight").value_or("bold"));
  headingRun.italic = t.str("typography", "fontStyle").value_or("") == "italic";
  // After the size, to which letter spacing in em refers.
  headingRun.spacing =
      docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), headingRun.size);
  ParaFmt headingPara = chapterHeading_->para;
  if (auto a = t.str("alignment", "textAlign"))
    headingPara.align = *a == "justify" ? "both" : *a;
  if (auto v = t.str("spacing", "marginTop"))
    headingPara.before = docx::lengthTwips(*v, headingRun.size).value_or(144 * 20);
  if (auto v = t.str("spacing", "marginBottom"))
    headingPara.after = docx::lengthTwips(*v, headingRun.size).value_or(36 * 20);
  pugi::xml_node h = paragraph(*chapterHeading_, headingPara);
  textRun(
      h, docx::applyTextTransform(section.label, t.str("typography", "textTransform").value_or("")),
      headingRun, *chapterHeading_);

  // The section body: the body style without its indent, with the section's own settings.
  if (auto v = t.str("sectionBody", "fontSize"))
    mode.bodyRun.size = docx::fontSizePoints(*v, bodySize_).value_or(bodySize_);
  if (auto v = t.str("sectionBody", "fontWeight"))
    mode.bodyRun.bold = docx::isBoldWeight(*v);
  if (auto v = t.str("sectionBody", "fontStyle"))
    mode.bodyRun.italic = *v == "italic";
  if (auto v = t.num("sectionBody", "lineHeight"))
    mode.bodyPara.line = int(std::lround(*v * 240));
  if (auto v = t.str("sectionBody", "textAlign")) {
    if (*v == "justify")
      mode.bodyPara.align = "both";
    if (*v == "center")
      mode.bodyPara.align = "center";
  }
  if (auto v = t.str("sectionBody", "marginTop")) {
    // The gap is written when it is positive and content follows; `exact` makes paragraph() read
    // the line value as twips, so a margin of "12pt" is a line of 240 twips.
    if (auto twips = docx::lengthTwips(*v, bodySize_);
        twips && *twips > 0 && !section.content.blocks.empty()) {
      // A gap of exactly the margin: an empty paragraph whose line is that high.
      paragraph(*normal_, ParaFmt{.line = *twips, .exact = true});
    }
  }
  blocks(section.content.blocks, mode);
}

// Writes the page that announces a part: room at the top, an ornament if set, the label, the title
// and another ornament. The default room is 216 pt, three inches. Em margins refer to the size of
// the part's label.
void Builder::partPage(const PartData& part) {
  const StyleReader t = docx::styleOf(book_, "part_title");
  int drop = 216 * 20;
  if (auto v = t.str("spacing", "marginTop"))
    drop = docx::lengthTwips(*v, partTitle_->run.size).value_or(drop);
  emptyParagraph(drop);
  // `position` is "Above" or "Below" and completes the property names, as in "ornamentAbove" and
  // "ornamentAboveFlipH". Without an ornament id nothing is written.
  auto ornament = [&](const char* position) {
    auto id = t.str("ornamentation", std::string("ornament") + position);
    if (!id || id->empty())
      return;
    auto size = design::resolvePositionSize(
        t.style ? t.style->groups().value("ornamentation", Json::object()) : Json::object(),
        position);
    const bool above = std::string_view(position) == "Above";
    std::optional<int> gap;
    // The spacing meant is the one facing the heading. An ornament above the heading uses the
    // spacing below itself, and one under the heading uses the spacing above itself; the outer
    // side keeps ornamentParagraph's default.
    if (auto v = t.str("ornamentation", above ? "ornamentSpacingBelow" : "ornamentSpacingAbove")) {
      gap = docx::lengthTwips(*v, bodySize_);
    }
    ornamentParagraph(
        *separator_, *id, size, above ? std::nullopt : gap, above ? gap : std::nullopt,
        t.flag("ornamentation", std::string("ornament") + position + "FlipH").value_or(false),
        t.flag("ornamentation", std::string("ornament") + position + "FlipV").value_or(false));
  };
  ornament("Above");
  const std::string transform = t.str("typography", "textTransform").value_or("");
  // Without a label the part's title takes the large line. The second line is written when label
  // and heading title are both there, so a title is not printed twice.
  const std::string label = part.headingLabel.empty() ? part.title : part.headingLabel;
  pugi::xml_node p = paragraph(*partTitle_, partTitle_->para);
  textRun(p, docx::applyTextTransform(label, transform), partTitle_->run, *partTitle_);
  const std::string layout = part.headingLayout.empty() ? "stacked" : part.headingLayout;
  if (layout == "stacked" && !part.headingTitle.empty() && !part.headingLabel.empty()) {
    pugi::xml_node tp = paragraph(*partHeading_, partHeading_->para);
    textRun(tp, docx::applyTextTransform(part.headingTitle, transform), partHeading_->run,
            *partHeading_);
  }
  ornament("Below");
}

// Writes the chapter's opening, in the order ornament, heading, ornament, subtitle, and then its
// scenes. The flags and currentChapter_ set here steer sceneBreak() and bodyParagraph() further
// down and are cleared at the end, so that back matter is not treated like a chapter.
void Builder::chapter(const ChapterData& ch) {
  currentChapter_ = &ch;
  const StyleReader t = docx::styleOf(book_, "chapter_title");
  const Json ornamentation =
      t.style ? t.style->groups().value("ornamentation", Json::object()) : Json::object();
  // An ornament chosen for this chapter goes before the one of the design.
  auto ornamentId = [&](const char* position, const std::string& override) -> std::string {
    if (!override.empty())
      return override;
    return t.str("ornamentation", std::string("ornament") + position).value_or("");
  };
  const std::string above = ornamentId("Above", ch.ornamentOverrides.ornamentAbove);
  const std::string below = ornamentId("Below", ch.ornamentOverrides.ornamentBelow);
  auto placeOrnament = [&](const std::string& id, const char* position) {
    const bool isAbove = std::string_view(position) == "Above";
    // As on part pages, the spacing given is the one between ornament and heading.
    std::optional<int> gap;
    if (auto v =
            t.str("ornamentation", isAbove ? "ornamentSpacingBelow" : "ornamentSpacingAbove")) {
      gap = docx::lengthTwips(*v, bodySize_);
    }
    ornamentParagraph(
        *separator_, id, design::resolvePositionSize(ornamentation, position),
        isAbove ? std::nullopt : gap, isAbove ? gap : std::nullopt,
        t.flag("ornamentation", std::string("ornament") + position + "FlipH").value_or(false),
        t.flag("ornamentation", std::string("ornament") + position + "FlipV").value_or(false));
  };

  const std::string transform = t.str("typography", "textTransform").value_or("");
  ParaFmt headingPara = chapterTitle_->para;
  if (!above.empty()) {
    // The room above the heading moves to a paragraph before the ornament, and the heading's own
    // is set to zero. Otherwise the ornament would stand at the top and the gap would open between
    // it and the title.
    emptyParagraph(headingPara.before);
    placeOrnament(above, "Above");
    headingPara.before = 0;
  }
  const std::string layout = ch.headingLayout.empty() ? "stacked" : ch.headingLayout;
  const std::string& label = ch.headingLabel;
  const std::string& title = ch.headingTitle;
  int stackedGap = 6 * 20;
  if (auto v = t.str("chapterHeading", "stackedGap"))
    stackedGap = docx::lengthTwips(*v, chapterTitle_->run.size).value_or(stackedGap);
  if (layout == "stacked") {
    if (!label.empty()) {
      ParaFmt f = headingPara;
      // The stacked gap is used when a title line follows; a label alone keeps the space of the
      // style.
      if (!title.empty())
        f.after = stackedGap;
      pugi::xml_node p = paragraph(*chapterTitle_, f);
      textRun(p, docx::applyTextTransform(label, transform), chapterTitle_->run, *chapterTitle_);
    }
    if (!title.empty()) {
      // The title line is a subheading, so a re-import reads one chapter, not two.
      RunFmt r = chapterTitle_->run;
      r.bold = false;
      // A scale of 0.8 turns an 18 pt label into a 14.4 pt title. Missing or non-positive scales
      // leave the size equal.
      const double scale = t.num("chapterHeading", "stackedTitleScale").value_or(1.0);
      r.size = chapterTitle_->run.size * (scale > 0 ? scale : 1.0);
      ParaFmt f = subtitle_->para;
      // Under a label the title gets no space above, since the label's space after already makes
      // the gap. Without a label the title is the first heading line, uses the chapter title style
      // and takes over the room at the top.
      f.before = label.empty() ? headingPara.before : 0;
      f.after = 0;
      pugi::xml_node p =
          paragraph(*(label.empty() ? chapterTitle_ : subtitle_), label.empty() ? headingPara : f);
      textRun(p, docx::applyTextTransform(title, transform), r,
              label.empty() ? *chapterTitle_ : *subtitle_);
    }
  } else {
    std::string line;
    if (!label.empty() && !title.empty()) {
      // With the separator ":" the label "Chapter 1" and the title "Storm" give "Chapter 1:
      // Storm". The blank is added here and need not be part of the separator.
      line = label + ch.headingSeparator + " " + title;
    } else if (!label.empty()) {
      line = label;
    } else {
      line = title;
    }
    // With neither label nor title the chapter's plain title is used, so the heading is not empty
    // for want of these two.
    if (line.empty())
      line = ch.title;
    pugi::xml_node p = paragraph(*chapterTitle_, headingPara);
    textRun(p, docx::applyTextTransform(line, transform), chapterTitle_->run, *chapterTitle_);
  }
  if (!below.empty())
    placeOrnament(below, "Below");
  if (!ch.subtitle.empty()) {
    pugi::xml_node p = paragraph(*subtitle_, subtitle_->para);
    textRun(p, ch.subtitle, subtitle_->run, *subtitle_);
  } else if (below.empty()) {
    // Space between the heading and the text, 36 pt by default. A subtitle or an ornament below
    // brings its own space after, so this paragraph is written when both are missing.
    int after = 36 * 20;
    if (auto v = t.str("spacing", "marginBottom"))
      after = docx::lengthTwips(*v, chapterTitle_->run.size).value_or(after);
    emptyParagraph(0, after);
  }
  // The heading has a page to itself. One break starts the text on the next page, two leave a
  // blank page between; paragraph() spends them on the first paragraph of the content.
  if (ch.headingTitlePage == "verso" || ch.headingTitlePage == "true")
    pendingBreaks_ += 1;
  if (ch.headingTitlePage == "recto")
    pendingBreaks_ += 2;

  ContentMode mode;
  mode.chapter = true;
  mode.bodyPara = body_->para;
  mode.bodyRun = body_->run;
  // Both flags wait for the first body paragraph that has content. Headers of the first scene do
  // not use them up.
  chapterOpener_ = true;
  nextIsFirst_ = true;
  for (std::size_t i = 0; i < ch.scenes.size(); ++i) {
    if (i > 0)
      sceneBreak(&ch);
    // A scene's header comes after the break that separates it from the scene before; the first
    // scene has no break.
    sceneHeader(ch.scenes[i].header);
    blocks(ch.scenes[i].content.blocks, mode);
  }
  chapterOpener_ = false;
  nextIsFirst_ = false;
  currentChapter_ = nullptr;
}

// The ornament comes from the chapter's override, else from the design; without either, three
// asterisks mark the break. `ch` may be null, in which case the design alone decides.
void Builder::sceneBreak(const ChapterData* ch) {
  const StyleReader t = docx::styleOf(book_, "scene_break");
  std::string id = ch ? ch->ornamentOverrides.sceneBreakOrnament : std::string();
  if (id.empty())
    id = t.str("ornamentation", "ornament").value_or("");
  const ParaFmt& f = sceneBreak_->para;
  if (id.empty()) {
    pugi::xml_node p = paragraph(*sceneBreak_, f);
    textRun(p, "***", sceneBreak_->run, *sceneBreak_);
  } else {
    ornamentParagraph(*sceneBreak_, id, t.num("ornamentation", "ornamentSize"), f.before, f.after,
                      t.flag("ornamentation", "ornamentFlipH").value_or(false),
                      t.flag("ornamentation", "ornamentFlipV").value_or(false),
                      t.str("ornamentation", "ornamentHorizontalAlignment").value_or("center"));
  }
  // The paragraph after a break gets the treatment of a scene's first paragraph, but no drop cap
  // or raised initial, which need chapterOpener_.
  nextIsFirst_ = true;
}

// Writes the scene's number and its header fields, one paragraph for each. A line is tied to a
// style target made from the field's name, such as "scene_header_title", and the number line uses
// the target of the whole block.
void Builder::sceneHeader(const SceneHeader& header) {
  if (header.empty())
    return;
  const StyleReader blockT = docx::styleOf(book_, "scene_header");
  struct Line {
    std::string text;
    std::string target;
  };
  std::vector<Line> lines;
  // The number goes first, before the fields in their stored order.
  if (header.number)
    lines.push_back({fmt::format("Scene {}", *header.number), "scene_header"});
  for (const model::HeaderLine& l : header.lines) {
    lines.push_back({l.value, std::string("scene_header_") + model::headerFieldName(l.field)});
  }
  if (lines.empty())
    return;
  int top = 18 * 20, bottom = 18 * 20;
  if (auto v = blockT.str("spacing", "marginTop"))
    top = docx::lengthTwips(*v, bodySize_).value_or(top);
  if (auto v = blockT.str("spacing", "marginBottom"))
    bottom = docx::lengthTwips(*v, bodySize_).value_or(bottom);
  // Stays empty when the property is missing or unreadable, so that the smaller default further
  // down can apply.
  std::optional<int> paragraphSpacing;
  if (auto v = blockT.str("spacing", "paragraphSpacing"))
    paragraphSpacing = docx::lengthTwips(*v, bodySize_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool title = lines[i].target == "scene_header_title";
    const StyleDef& style = title ? *sceneTitle_ : *sceneHeading_;
    const StyleReader lineT = docx::styleOf(book_, lines[i].target);
    RunFmt r = style.run;
    // The title line and the number line already have their settings in their Word styles from
    // deriveStyles. The other fields share the heading style, so their own targets are applied
    // here as direct formatting. Weights of 600 count as bold, as they do there.
    if (!title && lines[i].target != "scene_header") {
      if (auto v = lineT.str("typography", "fontSize"))
        r.size = docx::fontSizePoints(*v, bodySize_).value_or(r.size);
      if (auto v = lineT.str("typography", "fontFamily")) {
        if (auto f = docx::firstFontFamily(*v); !f.empty())
          r.font = f;
      }
      if (auto v = lineT.str("typography", "fontStyle"))
        r.italic = *v == "italic";
      if (auto v = lineT.str("typography", "fontWeight"))
        r.bold = docx::isBoldWeight(*v, 600);
    }
    ParaFmt f = style.para;
    if (auto v = lineT.num("typography", "lineHeight"))
      f.line = int(std::lround(*v * 240));
    // The first line takes the block's top margin. A later line takes its own margin, else the
    // block's paragraph spacing, else 3 pt. An em margin refers to the line's size.
    if (i == 0) {
      f.before = top;
    } else if (auto v = lineT.str("spacing", "marginTop")) {
      f.before = docx::lengthTwips(*v, r.size).value_or(3 * 20);
    } else {
      f.before = paragraphSpacing.value_or(3 * 20);
    }
    // Just the last line has space after it. In a header of one line, that line carries both the
    // top and the bottom margin.
    f.after = i + 1 == lines.size() ? bottom : 0;
    std::string transform = lineT.str("typography", "textTransform").value_or("");
    // Lines without a transform of their own follow the block's.
    if (transform.empty())
      transform = blockT.str("typography", "textTransform").value_or("");
    pugi::xml_node p = paragraph(style, f);
    textRun(p, docx::applyTextTransform(lines[i].text, transform), r, style);
  }
}

// ---------------------------------------------------------------------------------------------
// Content

void Builder::blocks(const std::vector<Node>& nodes, const ContentMode& mode) {
  for (const Node& n : nodes)
    block(n, mode);
}

// Turns a node and what is below it into a flat run of segments, in reading order, that
// writeSegments can put into one paragraph. Block structure inside is lost on purpose: blanks and
// list markers are added so that the pieces do not run together.
void Builder::flatten(const Node& node, std::vector<Segment>& out) const {
  switch (node.type) {
  case NodeType::Text:
    out.push_back(Segment{Segment::Text, node.text, node.marks, &node});
    break;
  case NodeType::HardBreak:
    // The text is one byte long to match the step that writeSegments counts for a break.
    out.push_back(Segment{Segment::Break, "\n", node.marks, &node});
    break;
  case NodeType::OrnamentInline:
  case NodeType::OrnamentBlock:
    out.push_back(Segment{Segment::Ornament, {}, {}, &node});
    break;
  case NodeType::Image:
    out.push_back(Segment{Segment::Picture, {}, {}, &node});
    break;
  case NodeType::CodeBlock:
    // Code is marked here, so writeSegments sets it in the fixed-width font.
    out.push_back(
        Segment{Segment::Text, node.text, {content::mark(content::MarkType::Code)}, &node});
    break;
  case NodeType::BulletList:
  case NodeType::OrderedList: {
    // A list inside a list item continues the item's paragraph, each entry with its marker.
    long number = node.type == NodeType::OrderedList ? std::max(1L, node.start) : 1;
    for (const Node& item : node.children) {
      // Entries are separated by a blank, so a bullet list of "a" and "b" reads "• a • b".
      // Numbering begins at the list's start value, or at 1 when that is lower.
      if (!out.empty())
        out.push_back(Segment{Segment::Text, " ", {}, nullptr});
      out.push_back(Segment{Segment::Text,
                            node.type == NodeType::OrderedList ? fmt::format("{}. ", number++)
                                                               : "\xE2\x80\xA2 ",
                            {},
                            nullptr});
      flatten(item, out);
    }
    break;
  }
  default: {
    bool first = true;
    for (const Node& c : node.children) {
      const bool list = c.type == NodeType::BulletList || c.type == NodeType::OrderedList;
      // A blank goes between one block and the next. A nested list is excepted because it puts a
      // blank before its entries itself.
      if (!first && c.isBlock() && !list)
        out.push_back(Segment{Segment::Text, " ", {}, nullptr});
      flatten(c, out);
      first = false;
    }
  }
  }
}

std::vector<Segment> Builder::segments(const std::vector<Node>& inlines) const {
  std::vector<Segment> out;
  for (const Node& n : inlines)
    flatten(n, out);
  return out;
}

// Writes segments as runs of one paragraph. capsFrom and capsTo mark the bytes to be set in
// capitals, counted over the joined text of text and break segments; bodyParagraph joins the same
// two kinds when it works the range out. Equal values, the default, mean no capitals.
void Builder::writeSegments(pugi::xml_node p, const std::vector<Segment>& segs, const RunFmt& base,
                            const StyleDef& style, std::size_t capsFrom, std::size_t capsTo,
                            bool smallCaps) {
  std::size_t offset = 0;
  for (const Segment& s : segs) {
    RunFmt f = base;
    // Marks are applied on top of the base format in their order, so a later font replaces an
    // earlier one. A mark type not handled here leaves the text as it is.
    for (const content::Mark& m : s.marks) {
      switch (m.type) {
      case content::MarkType::Bold:
        f.bold = true;
        break;
      case content::MarkType::Italic:
        f.italic = true;
        break;
      case content::MarkType::Underline:
        f.underline = true;
        break;
      case content::MarkType::Strike:
        f.strike = true;
        break;
      case content::MarkType::Code:
        f.font = "Courier New";
        break;
      case content::MarkType::FontFamily: {
        std::string family = docx::firstFontFamily(m.value);
        if (!family.empty())
          f.font = family;
        break;
      }
      default:
        break;
      }
    }
    switch (s.kind) {
    case Segment::Break:
      breakRun(p, f, style);
      // The break counts as one byte of the joined text. Ornaments and pictures do not move the
      // offset, since they are not part of that text.
      offset += 1;
      break;
    case Segment::Ornament:
      ornamentInline(p, *s.node, f, style);
      break;
    case Segment::Picture: {
      const Node& img = *s.node;
      const std::string* bytes = pictureBytes(img.src);
      std::optional<RasterInfo> info;
      if (bytes)
        info = sniffRaster(*bytes);
      // A picture that is missing or of an unknown kind is replaced by its alternative text. The
      // warning is held back when the builder of the record has already given one.
      if (!info) {
        if (!pictureReported(img.src))
          warnings_.push_back(
              fmt::format("The picture \"{}\" could not be placed in the document.", img.src));
        if (!img.alt.empty())
          textRun(p, img.alt, f, style);
        break;
      }
      const std::size_t m = addMedia("image:" + img.src, *bytes, *info);
      double cx = double(info->width) * kEmuPerPixel;
      double cy = double(info->height) * kEmuPerPixel;
      const double maxWidth = double(page_.textWidth()) * kEmuPerTwip;
      // Wider pictures are shrunk to the text width and keep their proportions; narrower ones keep
      // their size. A picture of 1200 × 800 px in a text width of 4680 twips is scaled by 2971800
      // / 11430000 = 0.26, which makes it 312 × 208 px.
      if (cx > maxWidth) {
        cy *= maxWidth / cx;
        cx = maxWidth;
      }
      pictureRun(p, m, std::llround(cx), std::llround(cy), false, false, img.alt);
      break;
    }
    case Segment::Text: {
      const std::size_t start = offset, end = offset + s.text.size();
      offset = end;
      // The range is cut to this segment. With capitals over bytes 0 to 14, a segment covering 9
      // to 20 gets the part from 9 to 14, and one that begins at 20 gets an empty part and is
      // written plain.
      const std::size_t from = std::clamp(capsFrom, start, end),
                        to = std::clamp(capsTo, start, end);
      if (from >= to) {
        textRun(p, s.text, f, style);
        break;
      }
      // Up to three runs: the text before the range, the part in capitals and the rest. In "Once
      // upon" with a range of 0 to 4 the first is missing, "Once" is set in capitals and " upon"
      // follows as usual.
      if (from > start)
        textRun(p, std::string_view(s.text).substr(0, from - start), f, style);
      // The letters themselves are not changed. Word draws them as capitals, so the stored text
      // keeps its spelling.
      RunFmt c = f;
      (smallCaps ? c.smallCaps : c.caps) = true;
      textRun(p, std::string_view(s.text).substr(from - start, to - from), c, style);
      if (to < end)
        textRun(p, std::string_view(s.text).substr(to - start), f, style);
      break;
    }
    }
  }
}

// Writes one block, choosing by its type. `mode.chapter` decides whether rules and quotations get
// the treatment of a chapter or that of plain section text; unlisted types are written as a body
// paragraph of their inline content.
void Builder::block(const Node& node, const ContentMode& mode) {
  switch (node.type) {
  case NodeType::Paragraph:
    bodyParagraph(node, mode);
    return;
  case NodeType::HorizontalRule:
    // Within a chapter a rule is a scene break, so it uses the chapter's ornament and makes the
    // next paragraph a first one. Elsewhere it is a row of asterisks without that effect.
    if (mode.chapter) {
      sceneBreak(currentChapter_);
    } else {
      pugi::xml_node p = paragraph(*sceneBreak_, sceneBreak_->para);
      textRun(p, "***", sceneBreak_->run, *sceneBreak_);
    }
    return;
  case NodeType::Heading: {
    // The dedicated style is used when the book designs its second-level headings; without the
    // target such a heading is scaled from the body like the other levels.
    if (node.level == 2 && book_.styles.count("h2")) {
      pugi::xml_node p = paragraph(*sectionHeading_, sectionHeading_->para);
      writeSegments(p, segments(node.children), sectionHeading_->run, *sectionHeading_);
      return;
    }
    static constexpr double scales[] = {2.0, 1.5, 1.17, 1.0, 1.0, 1.0};
    RunFmt r = mode.bodyRun;
    // The level picks a multiple of the body size: level 3 at 11 pt gives 12.87 pt. Levels outside
    // 1 to 6 are moved to the nearest one, which keeps the index within the table.
    r.size = bodySize_ * scales[std::clamp(node.level, 1, 6) - 1];
    // Levels 5 and 6 are body-sized and keep the weight of the surrounding text.
    r.bold = node.level <= 4 ? std::optional(true) : r.bold;
    ParaFmt f = mode.bodyPara;
    f.firstLine = 0;
    // Keeps the heading on the page of the text it introduces.
    f.keepNext = true;
    if (node.textAlign && *node.textAlign != content::Align::Left) {
      f.align = *node.textAlign == content::Align::Center ? "center" : "right";
    }
    pugi::xml_node p = paragraph(*body_, f);
    writeSegments(p, segments(node.children), r, *body_);
    return;
  }
  case NodeType::Blockquote:
    if (mode.chapter) {
      quotation(node, mode);
    } else {
      // Outside chapters the quotation's blocks are written like the text around them.
      blocks(node.children, mode);
    }
    return;
  case NodeType::BulletList:
  case NodeType::OrderedList:
    list(node, mode);
    return;
  case NodeType::Image:
    picture(node);
    return;
  case NodeType::OrnamentBlock: {
    const std::string align = node.ornamentAlign == content::Align::Left    ? "left"
                              : node.ornamentAlign == content::Align::Right ? "right"
                                                                            : "center";
    // "Centered", not "Separator": an ornament inside a scene must not read back as a scene break.
    ornamentParagraph(*centered_, node.ornamentId,
                      node.ornamentSize > 0 ? std::optional(node.ornamentSize) : std::nullopt,
                      std::nullopt, std::nullopt, false, false, align);
    return;
  }
  case NodeType::CodeBlock: {
    // Code is one paragraph without indent and flush left; textRun turns its line feeds into
    // breaks, so the lines stay as they are.
    ParaFmt f = mode.bodyPara;
    f.firstLine = 0;
    f.align = "left";
    pugi::xml_node p = paragraph(*body_, f);
    RunFmt r = mode.bodyRun;
    r.font = "Courier New";
    textRun(p, node.text, r, *body_);
    return;
  }
  case NodeType::ListItem:
    blocks(node.children, mode);
    return;
  default: {
    pugi::xml_node p = paragraph(*body_, mode.bodyPara);
    writeSegments(p, segments(node.children), mode.bodyRun, *body_);
  }
  }
}

// Writes a paragraph of text. In a chapter, the first one with content after the heading or a
// scene break gets the opening treatment: a drop cap or a raised initial at the start of the
// chapter, or else opening capitals.
void Builder::bodyParagraph(const Node& node, const ContentMode& mode) {
  ParaFmt f = mode.bodyPara;
  if (node.textAlign && *node.textAlign != content::Align::Left) {
    f.align = *node.textAlign == content::Align::Center ? "center" : "right";
    // Centred and right-aligned text has no first-line indent, which would push it off its line.
    f.firstLine = 0;
  }
  std::vector<Segment> segs = segments(node.children);
  // An empty paragraph is kept as a blank line. It returns before the flags are touched, so the
  // treatment waits for the next paragraph with content.
  if (segs.empty()) {
    paragraph(*body_, f);
    return;
  }
  if (!mode.chapter || (!chapterOpener_ && !nextIsFirst_)) {
    pugi::xml_node p = paragraph(*body_, f);
    writeSegments(p, segs, mode.bodyRun, *body_);
    return;
  }
  // The flags are taken and cleared together before the branches below, so one paragraph uses them
  // whichever branch returns.
  const bool opener = chapterOpener_;
  chapterOpener_ = false;
  nextIsFirst_ = false;
  const StyleReader first = docx::styleOf(book_, "first_paragraph");
  if (first.flag("openingScene", "indentSuppression").value_or(false))
    f.firstLine = 0;
  // Large initials need the chapter's start; a later scene gets at most the indent rule and
  // capitals. With both kinds enabled the drop cap wins.
  const bool dropCap = opener && first.flag("openingScene", "dropCapEnabled").value_or(false);
  const bool raised =
      opener && !dropCap && first.flag("openingScene", "raisedInitialEnabled").value_or(false);
  const std::string transform = first.str("openingScene", "textTransformType").value_or("none");

  // The first character, when the paragraph starts with text.
  std::string initial;
  if (dropCap || raised) {
    if (segs.front().kind == Segment::Text && !segs.front().text.empty()) {
      // Moves the first whole character from the text into `initial`. A paragraph that opens with
      // a picture, an ornament or a break leaves it empty and is then written without a large
      // letter.
      initial = segs.front().text.substr(0, codePointLength(segs.front().text, 0));
      segs.front().text.erase(0, initial.size());
      if (segs.front().text.empty())
        segs.erase(segs.begin());
    }
  }
  if (dropCap && !initial.empty()) {
    const double s = bodySize_;
    // `lines` is how many body lines the letter spans, held between 1 and 10.
    const double lineFactor = mode.bodyPara.line > 0 ? mode.bodyPara.line / 240.0 : 1.5;
    const int lines = std::clamp(int(first.num("openingScene", "dropCapLines").value_or(3)), 1, 10);
    // The body's lines as setLineSpacing sets them: the design's height, at least Georgia's own.
    const double lineHeight = s * std::max(lineFactor, 1.136);
    // Works out how large the letter has to be for the lines it spans. With an 11 pt body, a line
    // factor of 1.5 and 3 lines, a line is 16.5 pt, the baseline 11 × 0.917 + 2 × 16.5 = 43.087 pt
    // and the letter 43.087 / 0.693, about 62.2 pt.
    const double baseline = s * 0.917 + (lines - 1) * lineHeight;
    const double letterSize = baseline / 0.693;
    // The distance between letter and text; an em value refers to the body size, so "0.1em" at 11
    // pt is 22 twips.
    const int gap =
        docx::lengthTwips(first.str("openingScene", "dropCapSpacing").value_or("0.1em"), s)
            .value_or(int(std::lround(0.1 * s * 20)));
    // Breaks go before the letter's frame, which belongs to the paragraph after it.
    for (; pendingBreaks_ > 0; --pendingBreaks_) {
      body_node_.append_child("w:p").append_child("w:pPr").append_child("w:pageBreakBefore");
    }
    // The letter is a paragraph of its own in a frame, and the text follows in the next paragraph.
    // It is appended to the body directly, without paragraph(), so its properties are written out
    // here in the schema's order.
    pugi::xml_node p = body_node_.append_child("w:p");
    pugi::xml_node pPr = p.append_child("w:pPr");
    pPr.append_child("w:pStyle").append_attribute("w:val") = body_->id.c_str();
    // Keeps the letter on the same page as the text that wraps around it.
    pPr.append_child("w:keepNext");
    pugi::xml_node frame = pPr.append_child("w:framePr");
    frame.append_attribute("w:dropCap") = "drop";
    frame.append_attribute("w:lines") = lines;
    frame.append_attribute("w:wrap") = "around";
    frame.append_attribute("w:vAnchor") = "text";
    frame.append_attribute("w:hAnchor") = "text";
    frame.append_attribute("w:hSpace") = spacingInRange(gap);
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = 0;
    spacing.append_attribute("w:after") = 0;
    // The frame's line is exactly as high as the lines it replaces: 3 × 16.5 × 20 = 990 twips in
    // the example. The limit is applied before rounding, so the value fits an integer.
    spacing.append_attribute("w:line") =
        lineInRange(int(std::lround(std::min(lines * lineHeight * 20, 31680.0))));
    spacing.append_attribute("w:lineRule") = "exact";
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = 0;
    ind.append_attribute("w:firstLine") = 0;
    pPr.append_child("w:textAlignment").append_attribute("w:val") = "baseline";
    RunFmt letter = mode.bodyRun;
    letter.bold = true;
    letter.size = letterSize;
    if (auto font = first.str("openingScene", "dropCapFont")) {
      if (auto family = docx::firstFontFamily(*font); !family.empty())
        letter.font = family;
    }
    textRun(p, initial, letter, *body_);
    lastParagraph_ = p;
    // The rest of the paragraph, with the initial already removed from its first segment.
    pugi::xml_node rest = paragraph(*body_, f);
    writeSegments(rest, segs, mode.bodyRun, *body_);
    return;
  }
  pugi::xml_node p = paragraph(*body_, f);
  if (raised && !initial.empty()) {
    RunFmt r = mode.bodyRun;
    r.bold = true;
    // The raised letter stands on the first line in the same paragraph, twice the body size unless
    // a positive scale says otherwise. Its spacing is letter spacing on that one character:
    // "0.05em" at 11 pt is 11 twips.
    const double scale = first.num("openingScene", "raisedInitialScale").value_or(2);
    r.size = bodySize_ * (scale > 0 ? scale : 2);
    r.spacing = docx::lengthTwips(
                    first.str("openingScene", "raisedInitialSpacing").value_or("0.05em"), bodySize_)
                    .value_or(0);
    textRun(p, initial, r, *body_);
    writeSegments(p, segs, mode.bodyRun, *body_);
    return;
  }
  if (!initial.empty()) {
    // A drop cap or raised initial was asked for but the paragraph opens with no text.
    segs.insert(segs.begin(), Segment{Segment::Text, initial, {}, nullptr});
  }
  // Capitals are for a scene's first paragraph as well as a chapter's, but not together with an
  // enabled large initial.
  if ((transform == "smallCaps" || transform == "allCaps") && !(opener && (dropCap || raised))) {
    // Joins the kinds of segment whose length writeSegments counts. If the two differed, the
    // capitals would start or end at the wrong byte.
    std::string text;
    for (const Segment& s : segs) {
      if (s.kind == Segment::Text || s.kind == Segment::Break)
        text += s.text;
    }
    // Without settings the opening phrase is covered; the word count, 3 by default, matters for
    // the scope "firstNWords".
    const std::size_t length = docx::capitalsLength(
        text, first.str("openingScene", "textTransformScope").value_or("firstPhrase"),
        int(first.num("openingScene", "textTransformWordCount").value_or(3)));
    writeSegments(p, segs, mode.bodyRun, *body_, 0, length, transform == "smallCaps");
    return;
  }
  writeSegments(p, segs, mode.bodyRun, *body_);
}

namespace {

// The bytes are the em dash and the en dash in UTF-8; a plain hyphen does not count.
bool startsWithDash(std::string_view text) {
  return text.starts_with("\xE2\x80\x94") || text.starts_with("\xE2\x80\x93");
}

} // namespace

// Writes a quotation in its own style and recognises a closing attribution: the last child, if it
// is a paragraph beginning with a dash and at least one other paragraph comes before it.
void Builder::quotation(const Node& quote, const ContentMode& mode) {
  const StyleReader t = docx::styleOf(book_, "blockquote");
  std::size_t paragraphs = 0;
  const Node* last = nullptr;
  for (const Node& c : quote.children) {
    if (c.type == NodeType::Paragraph) {
      ++paragraphs;
      last = &c;
    }
  }
  // If something else follows the last paragraph, that paragraph does not close the quotation and
  // cannot be its attribution.
  if (!quote.children.empty() && &quote.children.back() != last)
    last = nullptr;
  // Two paragraphs are needed, so that a quotation of one line that starts with a dash is not
  // taken for a source.
  const bool attribution = paragraphs >= 2 && last && startsWithDash(plainText(*last));
  for (const Node& c : quote.children) {
    if (c.type != NodeType::Paragraph) {
      // Lists, headings and other blocks inside take the quotation's look through a changed copy
      // of the mode. With `chapter` off, a rule inside does not count as a scene break. A nested
      // quotation starts afresh with the outer mode.
      ContentMode inner = mode;
      inner.bodyPara = blockQuote_->para;
      inner.bodyRun = blockQuote_->run;
      inner.chapter = false;
      if (c.type == NodeType::Blockquote) {
        quotation(c, mode);
      } else {
        block(c, inner);
      }
      continue;
    }
    ParaFmt f = blockQuote_->para;
    RunFmt r = blockQuote_->run;
    if (attribution && &c == last) {
      // Reads the size as a bare factor: with an em of 1 point, "0.9em" is 18 twips, and 18 / 20 =
      // 0.9. The factor then applies to the quotation's own size.
      const double scale =
          docx::lengthTwips(t.str("blockquoteAttribution", "attributionFontSize").value_or("0.9em"),
                            1)
              .value_or(18) /
          20.0;
      r.size = blockQuote_->run.size * (scale > 0 ? scale : 0.9);
      r.italic =
          t.str("blockquoteAttribution", "attributionFontStyle").value_or("normal") == "italic";
      const std::string align =
          t.str("blockquoteAttribution", "attributionTextAlign").value_or("right");
      // Centre and left are taken over; anything else is set to the right, the default for an
      // attribution.
      f.align = align == "center" || align == "left" ? align : "right";
      // After the size, since a margin in em refers to the attribution's own size.
      f.before = docx::lengthTwips(
                     t.str("blockquoteAttribution", "attributionMarginTop").value_or("6pt"), r.size)
                     .value_or(6 * 20);
      f.firstLine = 0;
    } else if (c.textAlign && *c.textAlign != content::Align::Left) {
      f.align = *c.textAlign == content::Align::Center ? "center" : "right";
      f.firstLine = 0;
    }
    pugi::xml_node p = paragraph(*blockQuote_, f);
    writeSegments(p, segments(c.children), r, *blockQuote_);
  }
}

// Writes a list as ordinary indented paragraphs with the marker typed in front, not as a Word
// list. `depth` is 0 at the top and grows by one for each nested list: items are indented by 720
// twips, then 1440, and so on.
void Builder::list(const Node& listNode, const ContentMode& mode, int depth) {
  // Numbers start at the list's own value, or at 1 when that is lower.
  long number = listNode.type == NodeType::OrderedList ? std::max(1L, listNode.start) : 1;
  for (const Node& item : listNode.children) {
    ParaFmt f = mode.bodyPara;
    f.left = kInch / 2 * (depth + 1);
    f.firstLine = 0;
    // Justified text is set flush left in lists.
    if (f.align == "both")
      f.align = "left";
    const std::string marker = listNode.type == NodeType::OrderedList
                                   ? fmt::format("{}. ", number++)
                                   : std::string("\xE2\x80\xA2 ");
    // Each block of an item is a paragraph of its own (the marker on the first), so a quotation
    // or a second paragraph inside an item never runs into the item's text.
    bool marked = false;
    for (const Node& child : item.children) {
      if (child.type == NodeType::BulletList || child.type == NodeType::OrderedList) {
        // An item that opens with a nested list gets a paragraph with its marker alone, so the
        // marker is not lost and the nested items stand below it.
        if (!marked)
          textRun(paragraph(*body_, f), marker, mode.bodyRun, *body_);
        marked = true;
        list(child, mode, depth + 1);
        continue;
      }
      ParaFmt blockFmt = f;
      // A quotation inside an item is set half an inch further in than the item's text.
      if (child.type == NodeType::Blockquote)
        blockFmt.left += kInch / 2;
      pugi::xml_node p = paragraph(*body_, blockFmt);
      if (!marked)
        textRun(p, marker, mode.bodyRun, *body_);
      marked = true;
      std::vector<Segment> segs;
      flatten(child, segs);
      writeSegments(p, segs, mode.bodyRun, *body_);
    }
    // An item without content still shows its marker, which keeps the numbering visible without
    // gaps.
    if (!marked)
      textRun(paragraph(*body_, f), marker, mode.bodyRun, *body_);
  }
}

// Places a picture as a block of its own, aligned as the node asks. When it cannot be read, its
// alternative text takes its place in italics; without such text nothing is written, and a warning
// is given unless the record's builder has done so already.
void Builder::picture(const Node& node) {
  const std::string* bytes = pictureBytes(node.src);
  std::optional<RasterInfo> info;
  if (bytes)
    info = sniffRaster(*bytes);
  ParaFmt f = figure_->para;
  f.align = node.imageAlign == content::Align::Left    ? "left"
            : node.imageAlign == content::Align::Right ? "right"
                                                       : "center";
  if (!info) {
    if (!pictureReported(node.src))
      warnings_.push_back(
          fmt::format("The picture \"{}\" could not be placed in the document.", node.src));
    if (node.alt.empty())
      return;
    pugi::xml_node p = paragraph(*figure_, f);
    RunFmt r = figure_->run;
    r.italic = true;
    textRun(p, node.alt, r, *figure_);
    return;
  }
  const std::size_t m = addMedia("image:" + node.src, *bytes, *info);
  // The percentage, held between 1 and 100, is taken of the text width and not of the picture's
  // own size.
  const double maxWidth =
      double(page_.textWidth()) * kEmuPerTwip * std::clamp(node.widthPercent, 1, 100) / 100.0;
  double cx = double(info->width) * kEmuPerPixel;
  double cy = double(info->height) * kEmuPerPixel;
  // Below 100 percent the picture is set to exactly that share, even if it has to grow: at 50
  // percent of 4680 twips it is 1485900 EMU wide, so a picture 100 px wide, 952500 EMU, is
  // enlarged. At 100 percent it is reduced if too wide and otherwise left alone.
  if (node.widthPercent < 100 || cx > maxWidth) {
    cy *= maxWidth / cx;
    cx = maxWidth;
  }
  pugi::xml_node p = paragraph(*figure_, f);
  pictureRun(p, m, std::llround(cx), std::llround(cy), false, false, node.alt);
}

// ---------------------------------------------------------------------------------------------
// Sections and running heads

std::string Builder::runningXml(bool header, std::string_view templateText,
                                const RunningContext& context) {
  // Builds the whole XML of one header or footer from a template with tokens such as %title%.
  // Values come from the book and from `context`. The result is text rather than a part, so that
  // headerFooterPart can recognise equal ones. An empty template gives a part with one empty
  // paragraph.
  const StyleReader t = docx::styleOf(book_, header ? "running_header" : "running_footer");
  pugi::xml_document d;
  pugi::xml_node root = d.append_child(header ? "w:hdr" : "w:ftr");
  root.append_attribute("xmlns:w") = kNsW;
  root.append_attribute("xmlns:r") = kNsR;
  pugi::xml_node p = root.append_child("w:p");
  pugi::xml_node pPr = p.append_child("w:pPr");
  pPr.append_child("w:jc").append_attribute("w:val") = "center";
  RunFmt r;
  r.size =
      docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_).value_or(9);
  r.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
  if (r.font.empty())
    r.font = bodyFont_;
  r.spacing = docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), r.size);
  const std::string transform = t.str("typography", "textTransform").value_or("");
  // An empty style to compare with: the part's paragraph names no style, so the run states its
  // font, size and spacing itself.
  StyleDef plain{"", "", {}, {}};
  std::size_t at = 0;
  // Reads the template from one percent sign to the next. In "50% off %title%" the text between
  // the first two signs has blanks and is no name, so "50%" is written as it stands and the search
  // goes on right behind it; the second sign then opens the token "title".
  while (at < templateText.size()) {
    std::size_t open = templateText.find('%', at);
    std::size_t close = open == std::string_view::npos ? open : templateText.find('%', open + 1);
    bool token = close != std::string_view::npos && close > open + 1;
    if (token) {
      // Names consist of lower-case letters and underscores, and "%%" has no name between the
      // signs.
      for (std::size_t i = open + 1; i < close; ++i) {
        const char c = templateText[i];
        if (!((c >= 'a' && c <= 'z') || c == '_'))
          token = false;
      }
    }
    if (!token) {
      // No token starts here: the text through this "%" is literal.
      const std::size_t end = open == std::string_view::npos ? templateText.size() : open + 1;
      textRun(p, templateText.substr(at, end - at), r, plain);
      at = end;
      continue;
    }
    if (open > at)
      textRun(p, templateText.substr(at, open - at), r, plain);
    const std::string_view name = templateText.substr(open + 1, close - open - 1);
    if (name == "page_number") {
      // A field that Word works out on each page; the "1" is the stored result shown until it
      // does.
      pugi::xml_node field = p.append_child("w:fldSimple");
      field.append_attribute("w:instr") = " PAGE ";
      pugi::xml_node fr = field.append_child("w:r");
      addRunProps(fr.append_child("w:rPr"), r, nullptr);
      fr.append_child("w:t").text().set("1");
    } else if (name == "title") {
      textRun(p, docx::applyTextTransform(book_.title, transform), r, plain);
    } else if (name == "author") {
      textRun(p, docx::applyTextTransform(book_.author.value_or(""), transform), r, plain);
    } else if (name == "chapter_title") {
      textRun(p,
              header ? docx::applyTextTransform(context.chapterTitle, transform)
                     : context.chapterTitle,
              r, plain);
    } else if (name == "chapter_number") {
      textRun(p, context.chapterNumber, r, plain);
    } else if (name == "part_title") {
      textRun(p, context.partTitle, r, plain);
    } else {
      // An unknown name is printed with its percent signs, so the text of the template is not
      // lost.
      textRun(p, templateText.substr(open, close - open + 1), r, plain);
    }
    at = close + 1;
  }
  std::ostringstream out;
  out << kXmlDeclaration;
  // The declaration is written by hand above, so pugixml is told to leave its own out; raw format
  // adds no white space between elements.
  d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

void Builder::appendSectionProps(pugi::xml_node sectPr, bool oddPage, bool running,
                                 const RunningContext& context) {
  // References come first in the section properties, then the section type, page size, margins and
  // the title-page switch, as the schema orders them.
  auto reference = [&](const char* element, const char* type, const std::string& rId) {
    pugi::xml_node ref = sectPr.append_child(element);
    ref.append_attribute("w:type") = type;
    ref.append_attribute("r:id") = rId.c_str();
  };
  const StyleReader headerT = docx::styleOf(book_, "running_header");
  const StyleReader footerT = docx::styleOf(book_, "running_footer");
  const RunningContext none;
  auto emptyHeader = [&] { return headerFooterPart(true, runningXml(true, "", none)); };
  auto emptyFooter = [&] { return headerFooterPart(false, runningXml(false, "", none)); };
  // Without facing pages the book has one section and one header and footer for its pages: the
  // template for the right page, or the left one when that is empty. Chapter and part tokens come
  // out empty because a single header cannot follow the chapters.
  if (!book_.facingPages) {
    auto pick = [](const StyleReader& t) {
      auto right = t.str("runningContent", "rightPage");
      if (right && !right->empty())
        return *right;
      return t.str("runningContent", "leftPage").value_or("");
    };
    reference("w:headerReference", "default",
              headerFooterPart(true, runningXml(true, pick(headerT), none)));
    reference("w:footerReference", "default",
              headerFooterPart(false, runningXml(false, pick(footerT), none)));
  } else if (!running) {
    // The blank parts are referred to explicitly. A section without a reference takes over the
    // header of the section before it, so the running heads of a chapter would go on into the back
    // matter.
    for (const char* type : {"default", "even", "first"})
      reference("w:headerReference", type, emptyHeader());
    for (const char* type : {"default", "even", "first"})
      reference("w:footerReference", type, emptyFooter());
  } else {
    auto part = [&](bool header, const StyleReader& t, const char* side) {
      return headerFooterPart(
          header, runningXml(header, t.str("runningContent", side).value_or(""), context));
    };
    // In Word "default" serves the odd pages, which are the right-hand ones, once even pages have
    // their own. The "first" reference is blank, so the page on which a chapter opens has no
    // running head.
    reference("w:headerReference", "default", part(true, headerT, "rightPage"));
    reference("w:headerReference", "even", part(true, headerT, "leftPage"));
    reference("w:headerReference", "first", emptyHeader());
    reference("w:footerReference", "default", part(false, footerT, "rightPage"));
    reference("w:footerReference", "even", part(false, footerT, "leftPage"));
    reference("w:footerReference", "first", emptyFooter());
  }
  // Makes Word begin the section on the next odd page and leave a blank page before it if needed.
  if (oddPage)
    sectPr.append_child("w:type").append_attribute("w:val") = "oddPage";
  pugi::xml_node size = sectPr.append_child("w:pgSz");
  size.append_attribute("w:w") = page_.width;
  size.append_attribute("w:h") = page_.height;
  // Width and height are already given as they are to be printed; this attribute states the
  // orientation that goes with them.
  if (page_.width > page_.height)
    size.append_attribute("w:orient") = "landscape";
  pugi::xml_node margins = sectPr.append_child("w:pgMar");
  margins.append_attribute("w:top") = page_.top;
  margins.append_attribute("w:right") = page_.right;
  margins.append_attribute("w:bottom") = page_.bottom;
  margins.append_attribute("w:left") = page_.left;
  margins.append_attribute("w:header") = page_.header;
  margins.append_attribute("w:footer") = page_.footer;
  margins.append_attribute("w:gutter") = page_.gutter;
  // Brings the "first" references into effect.
  if (book_.facingPages)
    sectPr.append_child("w:titlePg");
}

// Closes the section being written, whose properties Word expects at its end. For the last section
// they go at the end of the body, for the others into the section's final paragraph.
void Builder::endSection(bool last, bool oddPage, bool running, const RunningContext& context) {
  // The next section starts a page of its own, so breaks still owed would add an unwanted one.
  pendingBreaks_ = 0;
  if (last) {
    appendSectionProps(body_node_.append_child("w:sectPr"), oddPage, running, context);
    return;
  }
  // A section needs a paragraph to carry its properties, even if nothing was written in it.
  if (!lastParagraph_)
    emptyParagraph(0);
  pugi::xml_node pPr = lastParagraph_.child("w:pPr");
  if (!pPr)
    pPr = lastParagraph_.prepend_child("w:pPr");
  appendSectionProps(pPr.append_child("w:sectPr"), oddPage, running, context);
  // The paragraph is used up. Clearing it makes a following section without content get its own
  // paragraph instead of adding a second set of properties here.
  lastParagraph_ = pugi::xml_node();
}

// Walks the book in reading order and answers the main part. On the way it fills media_, rels_ and
// headerParts_, so the parts made from these lists have to be written afterwards. It starts the
// document from nothing and is meant to be called once.
std::string Builder::documentXml() {
  pugi::xml_node root = doc_.append_child("w:document");
  root.append_attribute("xmlns:w") = kNsW;
  root.append_attribute("xmlns:r") = kNsR;
  root.append_attribute("xmlns:wp") = kNsWp;
  root.append_attribute("xmlns:a") = kNsA;
  root.append_attribute("xmlns:pic") = kNsPic;
  body_node_ = root.append_child("w:body");

  // Divisions in reading order; a chapter outside every part keeps its place among them.
  std::vector<SectionData> front = book_.frontMatter;
  // A book without a title page gets one at the front. The copy of the front matter leaves the
  // record unchanged.
  const bool hasTitlePage = std::any_of(front.begin(), front.end(), [](const SectionData& s) {
    return s.sectionType == "title-page";
  });
  if (!hasTitlePage)
    front.insert(front.begin(), SectionData{"", "Title Page", "title-page", {}});
  std::map<std::string, const PartData*, std::less<>> parts;
  // Chapters name their part by id. If two parts share an id, the first one counts. The pointers
  // refer to the record and stay valid during the walk.
  for (const PartData& p : book_.parts)
    parts.emplace(p.id, &p);
  // A single part is not announced with a page of its own; its title is still available to the
  // running heads.
  const bool multiPart = book_.parts.size() >= 2;

  const bool facing = book_.facingPages;
  const RunningContext none;
  bool first = true;
  bool firstSection = true;
  // In the facing layout each division is a section; `pendingSection` carries how the one
  // being written starts (odd page) and whether it has running heads.
  struct Open {
    bool oddPage = false;
    bool running = false;
    RunningContext context;
  } open;
  // Called before each division. With facing pages it closes the section of the division before,
  // using what was noted when that one began, and then notes the settings of the new one.
  // Otherwise it asks for a page break. Nothing is closed or broken before the first division.
  auto startDivision = [&](bool running, RunningContext context) {
    if (facing) {
      if (!first)
        endSection(false, open.oddPage, open.running, open.context);
      // The first section simply starts the document; the later ones begin on an odd page.
      open = Open{!firstSection, running, std::move(context)};
      firstSection = false;
    } else if (!first) {
      pendingBreaks_ += 1;
    }
    first = false;
  };

  for (const SectionData& s : front) {
    startDivision(false, none);
    section(s, false);
  }
  std::set<std::string, std::less<>> partsShown;
  const PartData* currentPart = nullptr;
  for (const ChapterData& ch : book_.chapters) {
    const PartData* part = nullptr;
    if (ch.partId) {
      if (auto it = parts.find(*ch.partId); it != parts.end())
        part = it->second;
    }
    // A part's page comes before the first chapter that belongs to it and is not repeated if
    // chapters of other parts stand between. A chapter with an unknown part id counts as having
    // none.
    if (multiPart && part && !partsShown.count(part->id)) {
      partsShown.insert(part->id);
      startDivision(false, none);
      partPage(*part);
    }
    currentPart = part;
    RunningContext context;
    // In the running heads the label, such as a chapter number, goes before the title when there
    // is one.
    context.chapterTitle = ch.headingLabel.empty() ? ch.title : ch.headingLabel;
    context.chapterNumber = ch.headingLabel;
    if (currentPart)
      context.partTitle =
          currentPart->headingLabel.empty() ? currentPart->title : currentPart->headingLabel;
    startDivision(true, context);
    chapter(ch);
  }
  for (const SectionData& s : book_.backMatter) {
    startDivision(false, none);
    section(s, true);
  }
  // The last division has no successor to close it, so it is closed here. Without facing pages
  // this is the one section of the whole document.
  endSection(true, facing ? open.oddPage : false, facing ? open.running : false, open.context);

  std::ostringstream out;
  out << kXmlDeclaration;
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// Writes the derived styles. They have to be complete, and the same numbers must still be in them
// that paragraph() compared with during the walk: a setting left out of a paragraph is found here.
std::string Builder::stylesXml() const {
  pugi::xml_document d;
  pugi::xml_node root = d.append_child("w:styles");
  root.append_attribute("xmlns:w") = kNsW;
  pugi::xml_node defaults = root.append_child("w:docDefaults");
  // Defaults for text outside a style, such as the running heads, follow the body.
  addRunProps(defaults.append_child("w:rPrDefault").append_child("w:rPr"), normal_->run, nullptr);
  pugi::xml_node pDefault = defaults.append_child("w:pPrDefault").append_child("w:pPr");
  pugi::xml_node spacing = pDefault.append_child("w:spacing");
  spacing.append_attribute("w:after") = 0;
  setLineSpacing(spacing, bodyLine_, false, bodySize_);
  for (const StyleDef& s : styles_) {
    pugi::xml_node style = root.append_child("w:style");
    style.append_attribute("w:type") = "paragraph";
    // Normal is recognised by its address in styles_. It is the default style, and the others are
    // based on it and marked as custom.
    if (&s == normal_)
      style.append_attribute("w:default") = "1";
    if (&s != normal_)
      style.append_attribute("w:customStyle") = "1";
    style.append_attribute("w:styleId") = s.id.c_str();
    style.append_child("w:name").append_attribute("w:val") = s.name.c_str();
    if (&s != normal_) {
      style.append_child("w:basedOn").append_attribute("w:val") = normal_->id.c_str();
      style.append_child("w:qFormat");
    }
    pugi::xml_node pPr = style.append_child("w:pPr");
    if (s.para.keepNext)
      pPr.append_child("w:keepNext");
    // Spacing, indents and alignment are stated in full for each style, so a difference from
    // Normal does not depend on what Word inherits.
    pugi::xml_node sp = pPr.append_child("w:spacing");
    sp.append_attribute("w:before") = spacingInRange(s.para.before);
    sp.append_attribute("w:after") = spacingInRange(s.para.after);
    setLineSpacing(sp, s.para.line, s.para.exact, s.run.size > 0 ? s.run.size : bodySize_);
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = twipsInRange(s.para.left);
    ind.append_attribute("w:firstLine") = twipsInRange(s.para.firstLine);
    pPr.append_child("w:jc").append_attribute("w:val") = s.para.align.c_str();
    RunFmt run = s.run;
    // Styles state bold and italic either way, so a paragraph never inherits them by accident.
    if (!run.bold)
      run.bold = false;
    if (!run.italic)
      run.italic = false;
    // The last argument makes a false bold or italic appear as "0".
    addRunProps(style.append_child("w:rPr"), run, nullptr, true);
  }
  std::ostringstream out;
  out << kXmlDeclaration;
  d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// The elements are in the order the schema prescribes, so new ones have to be put in their place.
// Mirrored margins swap the inner and outer side on left-hand pages, and the switch for even and
// odd headers brings the "even" references into effect; both belong to the facing layout.
std::string Builder::settingsXml() const {
  std::string xml = std::string(kXmlDeclaration) + "<w:settings xmlns:w=\"" + kNsW + "\">";
  if (book_.facingPages)
    xml += "<w:mirrorMargins/>";
  xml += "<w:defaultTabStop w:val=\"720\"/>";
  if (auto h = docx::styleOf(book_, "paragraph").flag("printTypography", "hyphenation"); h && *h) {
    xml += "<w:autoHyphenation/>";
  }
  if (book_.facingPages)
    xml += "<w:evenAndOddHeaders/>";
  // Compatibility mode 15 makes Word lay the text out by its current rules instead of opening the
  // file in the mode for older documents.
  xml += "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting "
         "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
         "w:val=\"15\"/>"
         "</w:compat></w:settings>";
  return xml;
}

// Title, author and a fixed description. No creation or change time is written, so the same book
// gives the same part on each export.
std::string Builder::coreXml() const {
  pugi::xml_document d;
  pugi::xml_node root = d.append_child("cp:coreProperties");
  root.append_attribute("xmlns:cp") =
      "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
  root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
  root.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
  root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  root.append_child("dc:title").text().set(docx::xmlSafe(book_.title).c_str());
  if (book_.author && !book_.author->empty()) {
    root.append_child("dc:creator").text().set(docx::xmlSafe(*book_.author).c_str());
  }
  root.append_child("dc:description").text().set("Generated by Folioforge");
  std::ostringstream out;
  out << kXmlDeclaration;
  d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// Declares the type of each part in the package. It has to run after documentXml, which collects
// the picture extensions and header parts; a part not covered here would make the package invalid.
std::string Builder::contentTypesXml() const {
  std::string xml = std::string(kXmlDeclaration) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const std::string& ext : mediaExts_) {
    // The extensions given by sniffRaster, "png", "jpeg" and "gif", are also the names of the
    // image types, so one word serves for both.
    xml += "<Default Extension=\"" + ext + "\" ContentType=\"image/" + ext + "\"/>";
  }
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  xml += "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>";
  xml += "<Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>";
  xml += "<Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/>";
  for (const HeaderPart& h : headerParts_) {
    xml += "<Override PartName=\"/word/" + h.name + "\" ContentType=\"" + wml +
           (h.header ? "header" : "footer") + "+xml\"/>";
  }
  xml += "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "<Override PartName=\"/docProps/app.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></"
         "Types>";
  return xml;
}

// Lists the targets of the main part's relationship ids. It reads the finished list, so it too
// belongs after documentXml. Ids and targets are made here from fixed words and counters and
// therefore need no escaping.
std::string Builder::relsXml() const {
  std::string xml =
      std::string(kXmlDeclaration) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const Relationship& r : rels_) {
    xml +=
        "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"/>";
  }
  return xml + "</Relationships>";
}

// Runs the export in the order its steps depend on each other: page size, styles, ornaments, the
// walk through the book, and then the parts that list what the walk found.
DocxResult Builder::run() {
  const PageSize size = pageSizeForTrim(book_.trimSize);
  page_.width = size.width;
  page_.height = size.height;
  // Facing pages get a quarter inch of extra room at the binding, 360 twips, which textWidth()
  // takes off.
  page_.gutter = book_.facingPages ? kInch / 4 : 0;
  deriveStyles();
  prepareOrnaments();
  addRelationship("styles", "styles.xml");
  addRelationship("settings", "settings.xml");
  // Written before the list of entries is begun, because the content types go first in the package
  // but depend on what the walk collected.
  const std::string document = documentXml();

  std::vector<PackageEntry> entries;
  entries.push_back({"[Content_Types].xml", contentTypesXml()});
  // The package's own relationships, which lead a reader to the main document and the two property
  // parts. Their ids are separate from those of the document part.
  entries.push_back(
      {"_rels/.rels",
       std::string(kXmlDeclaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
           kRelBase +
           "officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
           "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"" +
           kRelBase +
           "extended-properties\" Target=\"docProps/app.xml\"/>"
           "</Relationships>"});
  entries.push_back({"docProps/core.xml", coreXml()});
  entries.push_back(
      {"docProps/app.xml",
       std::string(kXmlDeclaration) +
           "<Properties "
           "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
           "<Application>Folioforge</Application></Properties>"});
  entries.push_back({"word/document.xml", document});
  entries.push_back({"word/_rels/document.xml.rels", relsXml()});
  entries.push_back({"word/styles.xml", stylesXml()});
  entries.push_back({"word/settings.xml", settingsXml()});
  // By now the lists are final; headers and pictures are stored under the names their
  // relationships already use.
  for (const HeaderPart& h : headerParts_)
    entries.push_back({"word/" + h.name, h.xml});
  for (const Media& m : media_)
    entries.push_back({"word/media/" + m.name, m.bytes});

  PackageResult package = buildPackage(entries);
  if (!package.ok())
    return DocxResult{package.error, {}, warnings_};
  return DocxResult{{}, std::move(package.bytes), warnings_};
}

} // namespace

// Page width and height in twips for a trim size, without regard to capitals and outer blanks. It
// knows "a5", "us-letter" and "W x H" in inches: "6x9" gives 8640 by 12960. Text it cannot read,
// including sides of zero or above 100 inches, gives 5.5 by 8.5 inches, 7920 by 12240.
PageSize pageSizeForTrim(std::string_view trim) {
  std::string t;
  for (char c : trim)
    t += char(std::tolower(static_cast<unsigned char>(c)));
  auto strip = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ')
      s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
      s.remove_suffix(1);
    return s;
  };
  const std::string_view key = strip(t);
  if (key == "a5")
    return {int(std::lround(148 / 25.4 * kInch)), int(std::lround(210 / 25.4 * kInch))};
  if (key == "us-letter")
    return {int(8.5 * kInch), 11 * kInch};
  if (auto x = key.find('x'); x != std::string_view::npos) {
    auto w = parseDecimal(key.substr(0, x));
    auto h = parseDecimal(key.substr(x + 1));
    if (w && h)
      return {int(std::lround(*w * kInch)), int(std::lround(*h * kInch))};
  }
  return {int(5.5 * kInch), int(8.5 * kInch)};
}

// Makes a file name of ASCII letters and digits, with a hyphen for each stretch of other
// characters: "It's a Dog!" becomes "It-s-a-Dog.docx". The hyphen is written when a further letter
// follows, so none stands at either end. A title without such characters, for instance one in
// Cyrillic, gives "Untitled.docx".
std::string docxFileNameFor(std::string_view title) {
  std::string name;
  bool hyphen = false;
  for (char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      if (hyphen && !name.empty())
        name += '-';
      hyphen = false;
      name += c;
    } else {
      hyphen = true;
    }
  }
  if (name.empty())
    name = "Untitled";
  return name + ".docx";
}

// The entry point. Standard exceptions thrown during the build become an error text, so they do
// not reach the caller; the warnings gathered up to then are not returned in that case.
DocxResult generateDocx(const BookData& book, const DocxOptions& options) {
  try {
    return Builder(book, options).run();
  } catch (const std::exception& e) {
    return DocxResult{fmt::format("The Word document could not be built: {}", e.what()), {}, {}};
  }
}

} // namespace folio::exporting
