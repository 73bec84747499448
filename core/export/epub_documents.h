#pragma once
// The XHTML documents of an e-book, one for each part, chapter and section, with the pictures and
// ornaments they place. The e-book writer packs them.

#include "design/ornament.h"
#include "export/epub_content.h"
#include "export/epub_writer.h"
#include "export/ornament_collection.h"
#include "export/ornament_markup.h"
#include "export/xml_writer.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting::epub_build {

using content::Node;
using content::NodeType;

constexpr std::string_view kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kOpsNs = "http://www.idpf.org/2007/ops";

/// The chapter_title (or part_title) ornamentation merged with a chapter's overrides.
struct TitleOrnaments {
  std::string above, below, left, right;
  std::optional<double> sizeAbove, sizeBelow, sizeLeft, sizeRight;
  std::string spacingAbove, spacingBelow, spacingLeft, spacingRight;
  std::string horizontal = "center", vertical = "middle";
  bool aboveH = false, aboveV = false, belowH = false, belowV = false;
  bool leftH = false, leftV = false, rightH = false, rightV = false;
};

/// Kind and media type of picture bytes; nothing for bytes that are no picture we pack.
struct PictureKind {
  std::string ext;
  std::string mediaType;
};
std::optional<PictureKind> pictureKind(std::string_view bytes);

struct DocEntry {
  std::string id;   // manifest id
  std::string href; // relative to OEBPS
  std::string body; // the XHTML
  bool svg = false;
};

std::string xhtmlDocument(std::string_view title, const std::function<void(XmlWriter&)>& body);

/// Writes the book's documents; the prepare steps run first, once.
struct Writer {
  const BookData& book;
  const EpubOptions& options;
  std::vector<std::string>& warnings;

  ImageAssets ornamentImages;                                  // id → images/…
  std::map<std::string, std::string, std::less<>> sceneImages; // project path → images/…
  struct Packed {
    std::string path; // inside OEBPS
    std::string id;
    std::string mediaType;
    const std::string* bytes;
  };
  std::vector<Packed> pictures;
  int sceneImageCount = 0;
  OrnamentTable ornaments; // the library with SVG markup sanitised once
  OpeningScene opening;

  void prepareOrnaments();
  void collectImages(const std::vector<Node>& nodes);
  void prepareImages();
  void prepareOpening();

  std::string ornamentHtml(const OrnamentMarkupRequest& r, bool* svg) const;
  EpubContentContext contentContext(bool* svg) const;
  /// The scene-break element of the book, or of a chapter that overrides its ornament.
  std::string sceneBreak(const std::string& overrideId, bool* svg) const;
  /// Above or below ornament, wrapped in a div aligned unless centred.
  void positionedOrnament(XmlWriter& w, const TitleOrnaments& t, bool above, bool* svg) const;
  std::string sideOrnament(const TitleOrnaments& t, bool left, bool* svg) const;
  /// The heading: a plain h1, or a flex row with its side ornaments.
  void heading(XmlWriter& w, const TitleOrnaments& t, std::string_view text, const char* h1Class,
               bool* svg) const;
  static std::string headingText(std::string_view label, std::string_view title,
                                 std::string_view layout, std::string_view separator);

  DocEntry partDocument(const PartData& part, int n) const;
  /// "Part" followed by one word ("Part One", "part 2").
  static bool isPartWord(std::string_view title);
  DocEntry chapterDocument(const ChapterData& ch, int n) const;
  static std::string normalizedText(const Node& paragraph);
  static std::string lower(std::string_view s);
  DocEntry sectionDocument(const SectionData& s, bool back, int n) const;
};

} // namespace folio::exporting::epub_build
