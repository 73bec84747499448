/*
 * Puts a built book on disk as a Word file. The pictures named anywhere in the node trees are
 * gathered first and read from the project folder, then the document is generated in memory, and
 * only a complete document is written. A picture that cannot be read costs a warning, while a bad
 * target path, a failed build or a failed write ends the export with an error.
 */
#include "export/docx_export.h"

#include "export/docx_writer.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "typeset/typeset.h"

#include <fmt/format.h>

#include <set>

namespace folio::exporting {

namespace {

// Walks the tree depth first, so an image nested in a list or a quotation is found as well as one
// at the top level.
void collectSources(const std::vector<content::Node>& nodes, std::set<std::string>& out) {
  for (const content::Node& n : nodes) {
    if (n.type == content::NodeType::Image && !n.src.empty()) out.insert(n.src);
    collectSources(n.children, out);
  }
}

} // namespace

std::map<std::string, std::string, std::less<>> readBookImages(const BookData& book,
                                                               const std::filesystem::path& projectDir,
                                                               std::vector<std::string>& warnings) {
  // A set, so a picture placed ten times is read once and warned about at most once.
  std::set<std::string> sources;
  for (const ChapterData& c : book.chapters) {
    for (const BookScene& s : c.scenes) collectSources(s.content.blocks, sources);
  }
  for (const auto* list : {&book.frontMatter, &book.backMatter}) {
    for (const SectionData& s : *list) collectSources(s.content.blocks, sources);
  }
  std::map<std::string, std::string, std::less<>> images;
  if (sources.empty()) return images;
  if (projectDir.empty()) {
    warnings.push_back("Pictures in scenes need an open project; their descriptions are shown instead.");
    return images;
  }
  for (const std::string& src : sources) {
    // Only files of the project folder: a picture path never reaches outside it.
    auto resolved = storage::resolveProjectPath(projectDir.string(), src);
    if (!resolved) {
      warnings.push_back(fmt::format("The picture \"{}\" is not a file of the project.", src));
      continue;
    }
    auto bytes = storage::readFileBytes(resolved.value().path, resolved.value().relative);
    if (!bytes) {
      warnings.push_back(fmt::format("The picture \"{}\" could not be read: {}", src, bytes.error().message));
      continue;
    }
    images.emplace(src, std::move(bytes).value());
  }
  return images;
}

DocxExportResult exportDocx(const BookData& book, const std::filesystem::path& projectDir,
                            std::string_view outputPath) {
  // Checked before any picture is read, so an unusable path fails at once.
  auto target = storage::checkAbsolutePath(outputPath);
  if (!target) return DocxExportResult{target.error().message, {}};
  DocxExportResult result;
  DocxOptions options;
  options.images = readBookImages(book, projectDir, result.warnings);
  options.rasterizeSvg = [](std::string_view svg, int widthPx) {
    typeset::PngResult png = typeset::svgToPng(svg, widthPx);
    return RasterizeResult{png.error, std::move(png.png)};
  };
  DocxResult docx = generateDocx(book, options);
  // The picture warnings gathered so far go back with the error, here and after a failed write.
  if (!docx.ok()) return DocxExportResult{docx.error, std::move(result.warnings)};
  result.warnings.insert(result.warnings.end(), docx.warnings.begin(), docx.warnings.end());
  const std::filesystem::path& path = target.value();
  if (auto written = storage::atomicWriteFile(path, docx.bytes, storage::displayPath(path.filename())); !written) {
    return DocxExportResult{written.error().message, std::move(result.warnings)};
  }
  return result;
}

} // namespace folio::exporting
