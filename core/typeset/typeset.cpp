#include "typeset/typeset.h"

#include <folio_typst.h>

#include <algorithm>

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
                         const std::map<std::string, std::string>& files, CompileOptions options) {
  CompileResult result;
  if (fontSet().faceCount == 0) {
    result.error = "PDF generation error: no fonts were found; reinstall Folioforge to restore "
                   "its fonts.";
    return result;
  }

  std::vector<FolioTypstFile> environment;
  environment.reserve(files.size());
  for (const auto& [name, data] : files)
    environment.push_back({bytesOf(name), name.size(), bytesOf(data), data.size()});

  FolioTypstCompileOutput out{};
  int32_t status = folio_typst_compile(bytesOf(mainSource), mainSource.size(), environment.data(),
                                       environment.size(), options.pageText ? 1 : 0, &out);
  folio_typst_evict_caches();
  const auto view = [](const FolioTypstBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data), buffer.len);
  };
  (status == 0 ? result.pdf : result.error) = view(out.pdf);
  if (status == 0) {
    result.missingCharacters = view(out.missing);
    if (options.pageText) {
      const std::string pages = view(out.pages);
      result.pageTexts.reserve(out.page_count);
      std::size_t start = 0;
      for (std::size_t i = 0; i < out.page_count; ++i) {
        const std::size_t end = std::min(pages.find('\f', start), pages.size());
        result.pageTexts.push_back(pages.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  folio_typst_compile_output_free(&out);
  return result;
}

PngResult svgToPng(std::string_view svg, int widthPx) {
  PngResult result;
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
