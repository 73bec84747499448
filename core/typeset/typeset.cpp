/*
 * Wraps the bridge's PDF, SVG and picture conversions in results that carry either output or an
 * error message. Each call fills one buffer whose meaning depends on the status: 0 means the
 * produced bytes, otherwise the message. takeBuffer copies that buffer before releasing it.
 */
#include "typeset/typeset.h"

#include <folio_typst.h>

namespace folio::typeset {

namespace {

/// Takes a buffer from the Rust side: its bytes as a string, the buffer released.
std::string takeBuffer(FolioTypstBuffer buffer) {
  std::string bytes(reinterpret_cast<const char*>(buffer.data), buffer.len);
  folio_typst_buffer_free(buffer);
  return bytes;
}

const uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

CompileResult compilePdf(std::string_view mainSource,
                         const std::map<std::string, std::string>& files) {
  CompileResult result;
  // This call also builds the font set if it is still empty, so it comes before the compile.
  if (fontSet().faceCount == 0) {
    result.error = "PDF generation error: no fonts were found; reinstall Folioforge to restore "
                   "its fonts.";
    return result;
  }

  std::vector<FolioTypstFile> environment;
  environment.reserve(files.size());
  // The entries point into files without copying names or contents, so the map must stay unchanged
  // until the compile call returns.
  for (const auto& [name, data] : files)
    environment.push_back({bytesOf(name), name.size(), bytesOf(data), data.size()});

  FolioTypstBuffer out{};
  int32_t status = folio_typst_compile_pdf(bytesOf(mainSource), mainSource.size(),
                                           environment.data(), environment.size(), &out);
  folio_typst_evict_caches();
  (status == 0 ? result.pdf : result.error) = takeBuffer(out);
  return result;
}

PngResult svgToPng(std::string_view svg, int widthPx) {
  PngResult result;
  // This must come before the cast to uint32_t, where -1 would turn into 4294967295.
  if (widthPx <= 0) {
    result.error = "The image width must be a positive number of pixels.";
    return result;
  }
  FolioTypstBuffer out{};
  int32_t status =
      folio_typst_svg_to_png(bytesOf(svg), svg.size(), static_cast<uint32_t>(widthPx), &out);
  (status == 0 ? result.png : result.error) = takeBuffer(out);
  return result;
}

PngResult rasterToPng(std::string_view picture) {
  PngResult result;
  FolioTypstBuffer out{};
  int32_t status = folio_typst_raster_to_png(bytesOf(picture), picture.size(), &out);
  (status == 0 ? result.png : result.error) = takeBuffer(out);
  return result;
}

} // namespace folio::typeset
