#pragma once
// The book record: what every exporter (Typst, EPUB, DOCX) consumes. The core builds it from the
// open manuscript and the book design; the JSON form is the record other callers may send, read
// with strict type rules.
//
// Chapter content is a structure, not HTML: each chapter is a list of scenes, each with its
// header lines as plain text and its content tree. Writers emit scene headers, scene breaks and
// attributions themselves and escape every author value for their own syntax.

#include "base/result.h"
#include "content/node.h"
#include "model/scene_header.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

using Json = nlohmann::json;

/// One style target resolved for an export target: every group of the target, each an object
/// whose properties hold a value of the record's type (string, number, boolean) or null. The
/// builder converts stored values to these types; `readBookData` rejects wrong types. The
/// getters treat null and absent alike.
class ResolvedStyle {
public:
  ResolvedStyle() = default;
  explicit ResolvedStyle(Json groups) : groups_(std::move(groups)) {}

  std::optional<std::string> string(std::string_view group, std::string_view property) const;
  std::optional<double> number(std::string_view group, std::string_view property) const;
  std::optional<bool> boolean(std::string_view group, std::string_view property) const;
  /// The raw value (for the few properties typed "any JSON value"), null when unset.
  const Json& raw(std::string_view group, std::string_view property) const;

  const Json& groups() const { return groups_; }

private:
  Json groups_ = Json::object();
};

/// Style target key ("body", "chapter_title", "scene_break", …) → resolved style.
using ResolvedStyles = std::map<std::string, ResolvedStyle, std::less<>>;

/// A scene's header block: the "Scene N" line (only when numbering is on and the chapter has
/// more than one scene) and the visible header lines, values already title-cased plain text.
struct SceneHeader {
  std::optional<int> number;
  std::vector<model::HeaderLine> lines;

  bool empty() const { return !number && lines.empty(); }
};

struct BookScene {
  SceneHeader header;
  content::Document content;
};

/// A chapter's ornament overrides, read from its stored `ornamentOverrides`: the chapter_title
/// group's four positions and the scene_break group's ornament. Empty strings mean "not set".
struct ChapterOrnamentOverrides {
  std::string ornamentAbove;
  std::string ornamentBelow;
  std::string ornamentLeft;
  std::string ornamentRight;
  std::string sceneBreakOrnament;
};

struct ChapterData {
  std::string id;
  /// The composed single-line heading, e.g. "Chapter 3: The Dark Forest".
  std::string title;
  std::string headingLabel;
  std::string headingTitle;
  std::string headingLayout = "inline"; // "inline" | "stacked"
  std::string headingSeparator = ":";
  std::string headingTitlePage = "off"; // "off" | "verso" | "recto"
  std::string subtitle;
  std::optional<std::string> partId;
  std::string chapterType = "chapter";
  ChapterOrnamentOverrides ornamentOverrides;
  std::vector<BookScene> scenes;
};

struct PartData {
  std::string id;
  std::string title;
  std::string headingLabel;
  std::string headingTitle;
  std::string headingLayout = "stacked";
  std::string headingSeparator;
};

struct SectionData {
  std::string id;
  std::string label;
  std::string sectionType;
  content::Document content;
};

/// An ornament in use, with its image bytes when it is drawn from a file or SVG.
struct OrnamentData {
  std::string type; // "glyph" | "svg" | "image" | …
  std::string value;
  std::string previewText;
  double defaultSize = 1.0;
  /// Raw bytes of the image or the SVG text (not Base64); absent when there is none.
  std::optional<std::string> imageData;
  std::string imageExt; // lower case, e.g. "svg", "png"
};

/// A picture placed in the content, ready for every writer: WebP already re-encoded as PNG.
/// Empty bytes mean the builder could not take it and has said so in its warnings; writers
/// then show the alternative text without warning again.
struct ExportImage {
  std::string bytes;
  std::string kind; // "png" | "jpg" | "gif" | "svg"; empty when left out

  bool leftOut() const { return bytes.empty(); }
};

/// Picture path exactly as the content's image nodes write it ("assets/images/x.png") → picture.
using ExportImages = std::map<std::string, ExportImage, std::less<>>;

struct BookData {
  std::string title;
  std::string subtitle;
  std::optional<std::string> author;
  std::string trimSize = "5.5x8.5";
  bool facingPages = false;
  std::vector<ChapterData> chapters; // reading order
  std::vector<PartData> parts;       // sorted, only parts with an included chapter
  std::vector<SectionData> frontMatter;
  std::vector<SectionData> backMatter;
  ResolvedStyles styles;
  std::map<std::string, OrnamentData, std::less<>> ornamentLibrary;
  /// The pictures the content places, read from the project when the record was built; a
  /// picture missing here or left out is shown by its alternative text.
  ExportImages images;
};

/// The JSON form of the record read with its strict type rules: a missing required key or a
/// value of the wrong JSON type fails the whole record with a sentence naming the key. Content
/// fragments are parsed into content trees; a chapter's scene-header blocks and scene breaks
/// become its scenes.
Result<BookData> readBookData(const Json& record);

} // namespace folio::exporting
