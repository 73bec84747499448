/*
 * Compiles Typst source to PDF and converts SVG and raster pictures to PNG through the C functions
 * of the Rust bridge. Input goes over as borrowed pointers with lengths, so the caller's strings
 * must outlive each call. Output comes back in buffers that are copied into strings here and then
 * released through the bridge. A non-zero status means the main output buffer holds an error
 * sentence instead of data.
 */
#include "typeset/typeset.h"

#include <folio_typst.h>

#include <algorithm>

namespace folio::typeset {

namespace {

/// Takes a buffer from the Rust side: its bytes as a string, the buffer released.
std::string takeBuffer(FolioTypstBuffer buffer) {
  // The explicit length keeps zero bytes, which PNG data contains.
  std::string bytes(reinterpret_cast<const char*>(buffer.data), buffer.len);
  folio_typst_buffer_free(buffer);
  return bytes;
}

const uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

Result<CompiledPdf> compilePdf(std::string_view mainSource,
                               const std::map<std::string, std::string>& files,
                               CompileOptions options) {
  // The first call also builds the font set, so the first export pays for the font scan.
  if (fontSet().faceCount == 0) {
    return Error{codes::kCompileFailed,
                 "PDF generation error: no fonts were found; reinstall Folioforge to restore "
                 "its fonts.",
                 {}};
  }

  std::vector<FolioTypstFile> environment;
  environment.reserve(files.size());
  for (const auto& [name, data] : files)
    environment.push_back({bytesOf(name), name.size(), bytesOf(data), data.size()});

  FolioTypstCompileOutput out{};
  int32_t status = folio_typst_compile(bytesOf(mainSource), mainSource.size(), environment.data(),
                                       environment.size(), options.pageText ? 1 : 0, &out);
  folio_typst_evict_caches();
  // Copies without releasing: the compile output is freed as a whole, once, on either path below.
  const auto view = [](const FolioTypstBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data), buffer.len);
  };
  if (status != 0) {
    Error failed{codes::kCompileFailed, view(out.pdf), {}};
    folio_typst_compile_output_free(&out);
    return failed;
  }
  CompiledPdf result;
  result.pdf = view(out.pdf);
  result.missingCharacters = view(out.missing);
  if (options.pageText) {
    const std::string pages = view(out.pages);
    result.pageTexts.reserve(out.page_count);
    // Page texts are joined by form feeds: "A\fB" with two pages yields "A", then "B" from offset
    // 2, where the missing separator becomes the end of the text.
    std::size_t start = 0;
    for (std::size_t i = 0; i < out.page_count; ++i) {
      const std::size_t end = std::min(pages.find('\f', start), pages.size());
      result.pageTexts.push_back(pages.substr(start, end - start));
      start = end + 1;
    }
  }
  folio_typst_compile_output_free(&out);
  return result;
}

namespace {

/// The converter's answer: PNG bytes on success, its sentence otherwise.
Result<std::string> pngOrError(int32_t status, FolioTypstBuffer& out) {
  std::string text = takeBuffer(out);
  if (status != 0)
    return Error{codes::kInvalidImage, std::move(text), {}};
  return text;
}

} // namespace

Result<std::string> svgToPng(std::string_view svg, int widthPx) {
  // Must precede the unsigned cast, which would turn -1 into 4294967295.
  if (widthPx <= 0)
    return Error{codes::kInvalidImage, "The image width must be a positive number of pixels.", {}};
  FolioTypstBuffer out{};
  int32_t status =
      folio_typst_svg_to_png(bytesOf(svg), svg.size(), static_cast<uint32_t>(widthPx), &out);
  return pngOrError(status, out);
}

Result<std::string> rasterToPng(std::string_view picture) {
  FolioTypstBuffer out{};
  int32_t status = folio_typst_raster_to_png(bytesOf(picture), picture.size(), &out);
  return pngOrError(status, out);
}

} // namespace folio::typeset
