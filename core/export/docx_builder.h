#pragma once
// The Word document builder, shared by the files that write its pieces: styles, paragraphs and
// media, ornaments, front matter and chapters, content blocks, running heads and the package.

#include "design/style_model.h"
#include "export/docx_format.h"
#include "export/docx_package.h"
#include "export/docx_writer.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting::docx_build {

using content::Node;
using content::NodeType;
using docx::StyleReader;

constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

constexpr int kEmuPerPixel = 9525;
constexpr int kEmuPerTwip = 635;
constexpr int kInch = 1440;
constexpr int kOrnamentPixels = 48;

// ---------------------------------------------------------------------------------------------
// Formats

struct RunFmt {
  std::string font;
  double size = 0; // points; 0 inherits
  std::optional<bool> bold;
  std::optional<bool> italic;
  bool underline = false;
  bool strike = false;
  bool smallCaps = false;
  bool caps = false;
  int spacing = 0; // twips
};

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

struct StyleDef {
  std::string id;
  std::string name;
  ParaFmt para;
  RunFmt run;
};

// Word's limits: font sizes up to 1638 pt, spacing and indents within ±31680 twips (22 in).
// Style values beyond them come from damaged or hostile records and are held at the edge.
int halfPoints(double points);
int twipsInRange(int twips);
int spacingInRange(int twips);
int lineInRange(int line);

/// A line height of `line` 240ths is set as that multiple of the font size, the way the PDF and
/// the e-book set it, and never below the face's own single line. Word's "auto" rule would
/// multiply the face's own line height instead, which differs from face to face (a Times-like
/// stand-in for Georgia runs a fifth taller), so the same book would break into other pages.
void setLineSpacing(pugi::xml_node spacing, int line, bool exact, double sizePt);

void addRunProps(pugi::xml_node rPr, const RunFmt& f, const RunFmt* base, bool stateOff = false);

// ---------------------------------------------------------------------------------------------
// Page

struct Page {
  int width = 0;
  int height = 0;
  int top = kInch, bottom = kInch, left = kInch, right = kInch;
  int header = kInch / 2, footer = kInch / 2;
  int gutter = 0;

  int textWidth() const { return std::max(kInch, width - left - right - gutter); }
};

/// The text of a node and its children, a hard break read as a space.
std::string plainText(const Node& node);

// ---------------------------------------------------------------------------------------------
// The builder

struct Segment {
  enum Kind { Text, Break, Ornament, Picture } kind = Text;
  std::string text;
  content::MarkSet marks;
  const Node* node = nullptr;
};

struct Ornament {
  const OrnamentData* data = nullptr;
  std::optional<RasterInfo> raster;
  std::string rasterBytes;
};

struct RunningContext {
  std::string chapterTitle;
  std::string chapterNumber;
  std::string partTitle;
};

struct ContentMode {
  bool chapter = false; // scene breaks, quotation, scene headers and the opening treatment
  bool sectionBody = false;
  ParaFmt bodyPara;
  RunFmt bodyRun;
};

class Builder {
public:
  Builder(const BookData& book, const DocxOptions& options) : book_(book), options_(options) {}

  Result<DocxDocument> run();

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
  /// A placed picture's bytes, as the record holds them (read once for every format, WebP
  /// already PNG); null when the record has none.
  const std::string* pictureBytes(const std::string& src) const {
    auto own = book_.images.find(src);
    return own != book_.images.end() && !own->second.leftOut() ? &own->second.bytes : nullptr;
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
  std::vector<std::string> warnings_;
  Page page_;

  // Derived styles, addressed by id.
  std::vector<StyleDef> styles_;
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
  double bodySize_ = 11;
  std::string bodyFont_ = "Georgia";
  int bodyLine_ = 360;

  std::map<std::string, Ornament, std::less<>> ornaments_;

  struct Media {
    std::string name;
    std::string bytes;
    std::string rId;
  };
  std::vector<Media> media_;
  std::map<std::string, std::size_t> mediaByKey_;
  std::set<std::string> mediaExts_;
  struct Relationship {
    std::string id, type, target;
  };
  std::vector<Relationship> rels_;
  struct HeaderPart {
    std::string name;
    std::string xml;
    bool header;
  };
  std::vector<HeaderPart> headerParts_;
  std::map<std::string, std::string> headerRelByXml_;

  pugi::xml_document doc_;
  pugi::xml_node body_node_;
  pugi::xml_node lastParagraph_;
  int pendingBreaks_ = 0;
  unsigned drawingId_ = 0;

  // Content walk flags.
  bool chapterOpener_ = false;
  bool nextIsFirst_ = false;
  const ChapterData* currentChapter_ = nullptr;
};

} // namespace folio::exporting::docx_build
