#pragma once
// PDF compilation through the Typst bridge (the Rust crate in typst/), and the fonts it uses.
//
// The font set is built once per process on first use: the fonts shipped in
// resources/fonts (always), the system faces whose family passes the catalogue filter, and a
// fixed substitute registered under each catalogue family that no system face provides.

#include "base/result.h"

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

namespace codes {
/// The document did not compile or no PDF could be written; the message is the compiler's
/// sentence for the author ("Typst compilation error: …", "PDF generation error: …").
inline constexpr const char* kCompileFailed = "compile_failed";
/// A picture could not be read or drawn.
inline constexpr const char* kInvalidImage = "invalid_image";
} // namespace codes

struct CompiledPdf {
  std::string pdf;
  /// Each character that no loaded face sets (it prints as a box), once, in order of first use.
  std::string missingCharacters;
  /// With `CompileOptions::pageText`: each page's visible text in reading order (lines
  /// separated by '\n'), taken from the layout the PDF was written from.
  std::vector<std::string> pageTexts;
};

struct CompileOptions {
  /// Also return what each page shows, for checking the export against the book.
  bool pageText = false;
};

/// Compiles `mainSource` as "main.typ" with `files` (file name → bytes) as the only other
/// readable files, against the font set, and exports the PDF. Thread-safe; the compiler's
/// memoisation caches are evicted afterwards.
Result<CompiledPdf> compilePdf(std::string_view mainSource,
                               const std::map<std::string, std::string>& files,
                               CompileOptions options = {});

/// Rasterises an SVG document to PNG bytes, `widthPx` wide, height by the aspect ratio.
Result<std::string> svgToPng(std::string_view svg, int widthPx);

/// Re-encodes a WebP, PNG, JPEG or GIF picture (the first frame of an animation) as PNG, for
/// targets that cannot read WebP. Pictures over 100 megapixels and unreadable bytes give an
/// error sentence.
Result<std::string> rasterToPng(std::string_view picture);

} // namespace folio::typeset
