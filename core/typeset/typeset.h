#pragma once
// PDF compilation through the Typst bridge (the Rust crate in typst/), and the fonts it uses.
//
// The font set is built once per process on first use: the fonts shipped in
// resources/fonts (always), the system faces whose family passes the catalogue filter, and a
// fixed substitute registered under each catalogue family that no system face provides.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folio::typeset {

struct FontSetInfo {
  /// "Georgia → TeX Gyre Termes"-style pairs: catalogue family, the shipped face standing in.
  std::vector<std::pair<std::string, std::string>> substitutions;
  /// Number of faces loaded, shipped and system.
  int faceCount = 0;
  /// Seconds the first build took (scan and load).
  double buildSeconds = 0;
};

/// Builds the font set when it is still empty, then describes it.
FontSetInfo fontSet();

struct CompileResult {
  /// Empty on success; otherwise the exact message for the author ("Typst compilation error: …",
  /// "PDF generation error: …").
  std::string error;
  std::string pdf;
  /// Each character that no loaded face sets (it prints as a box), once, in order of first use.
  std::string missingCharacters;
  /// With `CompileOptions::pageText`: each page's visible text in reading order (lines
  /// separated by '\n'), taken from the layout the PDF was written from.
  std::vector<std::string> pageTexts;

  bool ok() const { return error.empty(); }
};

struct CompileOptions {
  /// Also return what each page shows, for checking the export against the book.
  bool pageText = false;
};

/// Compiles `mainSource` as "main.typ" with `files` (file name → bytes) as the only other
/// readable files, against the font set, and exports the PDF. Thread-safe; the compiler's
/// memoisation caches are evicted afterwards.
CompileResult compilePdf(std::string_view mainSource,
                         const std::map<std::string, std::string>& files,
                         CompileOptions options = {});

struct PngResult {
  std::string error;
  std::string png;

  bool ok() const { return error.empty(); }
};

/// Rasterises an SVG document to PNG, `widthPx` wide, height by the aspect ratio.
PngResult svgToPng(std::string_view svg, int widthPx);

/// Re-encodes a WebP, PNG, JPEG or GIF picture (the first frame of an animation) as PNG, for
/// targets that cannot read WebP. Pictures over 100 megapixels and unreadable bytes give an
/// error sentence.
PngResult rasterToPng(std::string_view picture);

} // namespace folio::typeset
