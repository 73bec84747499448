#pragma once
// The content tree as Typst markup. Calls the functions the document preamble defines
// (scene-break, scene-header-block, the header-line functions, bq-attribution, opening-para and
// scene-opening-para) and draws ornaments in place.

#include "content/node.h"
#include "export/book_data.h"
#include "export/typst_ornaments.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio::exporting::typst {

/// The paragraph's text as one line, the way a reader sees it: line breaks as spaces, runs of
/// white space collapsed, trimmed.
std::string plainParagraphText(const content::Node& paragraph);

/// `text` without leading and trailing white space, keeping a forced line break ("\ ") whole.
std::string_view trimMarkup(std::string_view text, bool& endsWithBreak);
std::string trimmedMarkup(const std::string& text);

/// Picture path as the content writes it → the compile environment file that carries it:
/// "scene-image-{N}.{kind}", N counting the record's pictures in path order from 1. The PDF
/// back end serves the bytes under these names and the content refers to them.
std::map<std::string, std::string, std::less<>> sceneImageFiles(const ExportImages& images);

class ContentWriter {
public:
  /// `openingTreatments`: the preamble defines opening-para and scene-opening-para; the first
  /// body paragraph of a chapter and of every scene after a break take them. `images`: the
  /// record's pictures; without one (or for a picture it lacks) an image is set as its
  /// alternative text in italics.
  ContentWriter(std::string& out, const OrnamentLibrary& library, bool openingTreatments,
                const ExportImages* images = nullptr);

  /// A chapter's scenes: each scene's header block and content, with scene breaks between.
  void writeScenes(const std::vector<BookScene>& scenes);
  /// One content fragment (a section body), without opening treatments.
  void writeDocument(const content::Document& document);

private:
  void writeSceneHeader(const SceneHeader& header);
  void writeBlocks(const std::vector<content::Node>& blocks, bool topLevel);
  void writeBlock(const content::Node& block, bool topLevel);
  void writeParagraph(const content::Node& paragraph, bool topLevel, bool attribution);
  void writeHeading(const content::Node& heading, bool nested);
  void writeBlockquote(const content::Node& quote);
  void writeList(const content::Node& list);
  void writeInlines(const std::vector<content::Node>& inlines, bool inHeading);
  void writeOrnament(const std::string& id, double size, bool inlineUse);
  /// The `fit-picture(…)` call for a picture the record carries, or nothing.
  std::optional<std::string> imageCall(const content::Node& image, bool inlineUse) const;

  std::string& out_;
  const OrnamentLibrary& library_;
  bool treatments_;
  std::map<std::string, std::string, std::less<>> imageFiles_;
  bool openingPending_ = false;
  bool sceneOpeningPending_ = false;
};

} // namespace folio::exporting::typst
