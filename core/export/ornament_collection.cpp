/*
 * Finds which ornaments a book refers to and loads what is needed to draw them. The ids are first
 * gathered into a set, so an ornament used many times is resolved and read once; that set is then
 * passed to buildOrnamentLibrary, which makes one entry per id. Trouble with one ornament skips
 * that ornament and does not stop the rest, and unreadable pictures or markup leave a warning for
 * the caller.
 */
#include "export/ornament_collection.h"

#include "design/global_ornaments.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "typeset/typeset.h"

#include <fmt/format.h>

namespace folio::exporting {

namespace {

// Walks the tree depth first. Children are visited whatever the node's type, so an ornament nested
// inside another block is found too.
void collectFromNodes(const std::vector<content::Node>& nodes,
                      std::set<std::string, std::less<>>& ids) {
  for (const content::Node& node : nodes) {
    if ((node.type == content::NodeType::OrnamentBlock ||
         node.type == content::NodeType::OrnamentInline) &&
        !node.ornamentId.empty()) {
      ids.insert(node.ornamentId);
    }
    collectFromNodes(node.children, ids);
  }
}

void addIfSet(const std::string& id, std::set<std::string, std::less<>>& ids) {
  if (!id.empty())
    ids.insert(id);
}

// substr shortens the range when `bytes` is shorter than the prefix, so short or empty input
// compares unequal and does not throw.
bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

std::set<std::string, std::less<>> collectUsedOrnamentIds(const ResolvedStyles& styles,
                                                          const BookData& book) {
  std::set<std::string, std::less<>> ids;
  for (const auto& [target, style] : styles) {
    for (const char* key : {"ornament", "ornamentAbove", "ornamentBelow", "ornamentLeft",
                            "ornamentRight", "cornerOrnament"}) {
      if (auto id = style.string("ornamentation", key))
        addIfSet(*id, ids);
    }
  }
  for (const ChapterData& chapter : book.chapters) {
    for (const BookScene& scene : chapter.scenes)
      collectFromNodes(scene.content.blocks, ids);
    const ChapterOrnamentOverrides& o = chapter.ornamentOverrides;
    // Pointers to the fields let one loop cover all five without copying the strings.
    for (const std::string* id : {&o.ornamentAbove, &o.ornamentBelow, &o.ornamentLeft,
                                  &o.ornamentRight, &o.sceneBreakOrnament}) {
      addIfSet(*id, ids);
    }
  }
  for (const auto* sections : {&book.frontMatter, &book.backMatter}) {
    for (const SectionData& section : *sections)
      collectFromNodes(section.content.blocks, ids);
  }
  return ids;
}

std::string detectImageKind(std::string_view bytes) {
  if (bytes.size() >= 4 && startsWith(bytes, "\x89PNG"))
    return "png";
  if (startsWith(bytes, "\xFF\xD8\xFF"))
    return "jpg";
  if (startsWith(bytes, "GIF"))
    return "gif";
  // The size test must come first, because substr(8, 4) throws when fewer than 8 bytes are there.
  // A WebP file has "RIFF" at 0, a length at 4 and "WEBP" at 8, which makes 12 bytes, and at least
  // one more is required.
  if (bytes.size() >= 13 && startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "webp";
  }
  // The match is at the very first byte, so an SVG with leading blanks falls through to "png",
  // while any text starting with an XML declaration counts as "svg".
  if (startsWith(bytes, "<svg") || (bytes.size() >= 5 && startsWith(bytes, "<?xml"))) {
    return "svg";
  }
  return "png";
}

OrnamentCollection buildOrnamentLibrary(const std::set<std::string, std::less<>>& ids,
                                        const OrnamentSources& sources) {
  OrnamentCollection collected;
  std::map<std::string, OrnamentData, std::less<>>& library = collected.ornaments;
  std::vector<std::string>& warnings = collected.warnings;
  // Without a library nothing can be resolved, so the result is empty and carries no warning.
  if (!sources.library)
    return collected;
  for (const std::string& id : ids) {
    const design::OrnamentDefinition* ornament =
        design::resolveOrnament(*sources.library, id, sources.custom);
    if (!ornament)
      continue;
    OrnamentData entry;
    entry.type = ornament->type;
    entry.previewText = ornament->previewText;
    // An SVG ornament keeps its preview text as the value, since its drawing goes into
    // `imageData`. Other types keep their own value, or an empty string when they have none.
    entry.value = ornament->type == "svg" ? ornament->previewText : ornament->value.value_or("");
    entry.defaultSize = ornament->defaultSize.value_or(1.0);

    if (ornament->type == "svg") {
      auto markup = design::ornamentSvgMarkup(*sources.library, *ornament);
      if (!markup) {
        warnings.push_back(fmt::format(
            "Failed to load ornament SVG {}: its markup is missing or not a drawing.", id));
        continue;
      }
      entry.imageData = std::move(*markup);
      entry.imageExt = "svg";
    } else if (ornament->type == "image") {
      // Without a project folder an image ornament gets no entry at all, and no warning either.
      if (sources.projectDir.empty())
        continue;
      const std::string relative = ornament->value.value_or("");
      auto path = storage::resolveProjectPath(sources.projectDir.string(), relative);
      if (!path) {
        warnings.push_back(
            fmt::format("Failed to read ornament image {}: {}", id, path.error().message));
        continue;
      }
      auto bytes = storage::readFileBytes(path.value().path, path.value().relative);
      if (!bytes) {
        warnings.push_back(
            fmt::format("Failed to read ornament image {}: {}", id, bytes.error().message));
        continue;
      }
      // A picture of exactly the limit is accepted. The message spells out the size itself, so it
      // has to change together with the constant.
      if (bytes.value().size() > design::kMaxOrnamentImageBytes) {
        warnings.push_back(
            fmt::format("Failed to read ornament image {}: the picture is larger than 20 MB.", id));
        continue;
      }
      std::string kind = detectImageKind(bytes.value());
      // Typst, EPUB's core media types and word processors all lack WebP.
      if (kind == "webp") {
        Result<std::string> png = typeset::rasterToPng(bytes.value());
        if (!png.ok()) {
          warnings.push_back(
              fmt::format("Failed to read ornament image {}: {}", id, png.error().message));
          continue;
        }
        // The bytes and the kind change together, so that `imageExt` matches what `imageData`
        // holds.
        bytes.value() = std::move(png).value();
        kind = "png";
      }
      entry.imageData = std::move(bytes.value());
      entry.imageExt = std::move(kind);
    }
    // Types other than "svg" and "image" arrive here with no image data and are drawn from their
    // text.
    library.emplace(id, std::move(entry));
  }
  return collected;
}

} // namespace folio::exporting
