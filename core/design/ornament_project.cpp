/*
 * Brings ornament pictures into a project and finds where an ornament id is in use. Both import
 * paths validate and sanitise in memory, look at the target file, and only then create the folder
 * and write, so a refused picture leaves nothing behind. They answer the ornament definition and
 * leave adding it to the project's list to the caller. The usage search is read-only: it walks
 * scenes, chapter overrides, front and back matter, style templates and template overrides in that
 * order, collecting phrases without repeats.
 */
#include "design/ornament_project.h"

#include "content/html_parser.h"
#include "design/global_ornaments.h"
#include "design/svg.h"
#include "storage/file_io.h"
#include "storage/file_system.h"

#include <algorithm>
#include <cctype>

namespace folio::design {
namespace {

// The settings that hold an ornament id. A setting left out of this list would not be found by the
// usage search.
constexpr const char* kOrnamentKeys[] = {"ornament",     "ornamentAbove", "ornamentBelow",
                                         "ornamentLeft", "ornamentRight", "cornerOrnament"};

bool usesInContent(const std::vector<content::Node>& nodes, std::string_view id) {
  for (const content::Node& n : nodes) {
    if ((n.type == content::NodeType::OrnamentBlock ||
         n.type == content::NodeType::OrnamentInline) &&
        n.ornamentId == id)
      return true;
    // Ornaments can sit inside other nodes, so the search goes down through the children and stops
    // at the first match.
    if (usesInContent(n.children, id))
      return true;
  }
  return false;
}

bool contentUses(const std::string& html, std::string_view id) {
  // A plain text search comes first because parsing is the costly part. The parse is still needed,
  // since the id may also occur as ordinary text.
  if (html.find(id) == std::string::npos)
    return false;
  return usesInContent(content::parseHtml(html).blocks, id);
}

bool ornamentationUses(const Json& group, std::string_view id) {
  if (!group.is_object())
    return false;
  for (const char* key : kOrnamentKeys)
    if (auto it = group.find(key); it != group.end() && it->is_string() && *it == id)
      return true;
  return false;
}

// Any ornamentation group of a definition, or of its print and e-book overrides.
bool definitionUses(const Json& d, std::string_view id) {
  if (!d.is_object())
    return false;
  if (auto g = d.find("ornamentation"); g != d.end() && ornamentationUses(*g, id))
    return true;
  for (const char* key : {"printOverrides", "ebookOverrides"})
    if (auto o = d.find(key); o != d.end() && o->is_object())
      if (auto g = o->find("ornamentation"); g != o->end() && ornamentationUses(*g, id))
        return true;
  return false;
}

// Numbers come from the position in the manuscript: index 2 titled "The Storm" gives "Chapter 3:
// The Storm", and without a title just "Chapter 3". An id that matches no chapter still gets a
// phrase, so the use is not lost.
std::string chapterPhrase(const model::Manuscript& m, const std::string& chapterId) {
  for (std::size_t i = 0; i < m.chapters.size(); ++i)
    if (m.chapters[i].id == chapterId) {
      std::string phrase = "Chapter " + std::to_string(i + 1);
      if (!m.chapters[i].title.empty())
        phrase += ": " + m.chapters[i].title;
      return phrase;
    }
  return "A chapter";
}

// Turns the section type into a label: "title-page" in the front matter becomes "Front matter:
// Title Page".
std::string sectionPhrase(const model::Section& s, bool front) {
  std::string label;
  bool start = true;
  for (char c : s.type) {
    if (c == '-' || c == '_') {
      label += ' ';
      start = true;
      continue;
    }
    // The cast matters because toupper is undefined for negative char values.
    label += start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return std::string(front ? "Front matter: " : "Back matter: ") + label;
}

// Keeps first-seen order. Two scenes of one chapter using the same ornament yield one phrase.
void addOnce(std::vector<std::string>& list, std::string phrase) {
  if (std::find(list.begin(), list.end(), phrase) == list.end())
    list.push_back(std::move(phrase));
}

} // namespace

// Expects the extension in lower case and without its dot, as imageExtension returns it.
bool isOrnamentImageType(std::string_view ext) {
  return ext == "svg" || ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp";
}

Result<OrnamentDefinition> importOrnamentBytes(std::string_view projectDir,
                                               std::string_view fileName, std::string_view bytes,
                                               std::optional<std::string_view> name) {
  using O = Result<OrnamentDefinition>;
  // The type is taken from the file name alone, and it decides whether the content goes through
  // the SVG sanitiser.
  const std::string ext = imageExtension(fileName);
  if (!isOrnamentImageType(ext))
    return Error{
        "unsupported_file", "Choose an SVG, PNG, JPEG or WebP image to import as an ornament.", {}};
  if (bytes.empty())
    return Error{"invalid_image", "The image file is empty.", {}};
  // The limit applies to the bytes as received, before an SVG is sanitised.
  if (bytes.size() > kMaxOrnamentImageBytes)
    return Error{"too_large", "The image is too large for an ornament.", {}};
  std::string content(bytes);
  if (ext == "svg") {
    auto clean = sanitizeSvg(content);
    if (!clean.ok())
      return Error{"invalid_image", "This SVG image cannot be read.", {}};
    content = std::move(clean.value());
  }
  // A fresh id names a free file: an existing picture is never replaced.
  std::optional<OrnamentDefinition> made;
  // Ids are short and random, so one may already have a file. Eight taken names in a row end in an
  // error, while a failed existence check stops at once instead of counting as free.
  for (int attempt = 0; attempt < 8 && !made; ++attempt) {
    auto candidate = makeImageOrnament(newImageOrnamentId(), fileName, name);
    if (!candidate.ok())
      return candidate;
    auto exists = storage::fileExists(projectDir, *candidate.value().value);
    if (!exists)
      return Error{"io_error", exists.error().message, {}};
    if (!exists.value())
      made = std::move(candidate.value());
  }
  if (!made)
    return Error{"io_error", "No free file name was found for the ornament.", {}};
  if (auto dir = storage::ensureDirectory(projectDir, kProjectOrnamentFolder); !dir)
    return Error{"io_error", dir.error().message, {}};
  if (auto written = storage::writeBinaryFile(projectDir, *made->value, content); !written)
    return Error{"io_error", written.error().message, {}};
  return O(std::move(*made));
}

// Works in steps that must keep their order: plan the new id and paths, check the definition, look
// for an existing entry, and only then touch files. `custom` is not changed; `added` tells the
// caller whether the answered ornament still has to be put in the list.
Result<GlobalToProject> bringGlobalOrnamentIntoProject(const OrnamentDefinition& global,
                                                       const std::filesystem::path& appDataDir,
                                                       std::string_view projectDir,
                                                       std::span<const OrnamentDefinition> custom) {
  using O = Result<GlobalToProject>;
  auto plan = importOrnamentFromGlobal(global, appDataDir);
  if (!plan.ok())
    return Error{plan.error().code, plan.error().message, {}};
  // The plan has already replaced an image's global file name with its project path, which is what
  // this check requires.
  auto clean = sanitizeCustomOrnament(plan.value().ornament);
  if (!clean.ok())
    return Error{clean.error().code, clean.error().message, {}};
  // The project's own entry wins as it stands, even if the global one differs, and no image is
  // read or written.
  for (const OrnamentDefinition& existing : custom)
    if (existing.id == clean.value().id)
      return O({existing, false});
  if (plan.value().copy) {
    const FileCopy& copy = *plan.value().copy;
    auto bytes = storage::readFileBytes(copy.globalPath, copy.globalPath.filename().string());
    if (!bytes)
      return Error{"io_error", "The global ornament's image could not be read.", {}};
    std::string data = std::move(bytes).value();
    // Sanitising comes before the comparison below, because the project file holds sanitised text.
    // Comparing the raw global SVG could report a conflict for the same picture.
    if (imageExtension(copy.projectPath) == "svg") {
      auto svg = sanitizeSvg(data);
      if (!svg.ok())
        return Error{"invalid_image", "The global ornament's SVG image cannot be read.", {}};
      data = std::move(svg.value());
    }
    auto exists = storage::fileExists(projectDir, copy.projectPath);
    if (!exists)
      return Error{"io_error", exists.error().message, {}};
    // A file with identical content is reused, so bringing an ornament in again after its entry
    // was removed works. A file that cannot be read counts as different and is refused.
    if (exists.value()) {
      auto current = storage::readBinaryFile(projectDir, copy.projectPath);
      if (!current || current.value() != data)
        return Error{"file_exists",
                     copy.projectPath + " already holds another picture in this project; "
                                        "it was not replaced.",
                     {}};
    } else {
      if (auto dir = storage::ensureDirectory(projectDir, kProjectOrnamentFolder); !dir)
        return Error{"io_error", dir.error().message, {}};
      if (auto written = storage::writeBinaryFile(projectDir, copy.projectPath, data); !written)
        return Error{"io_error", written.error().message, {}};
    }
  }
  return O({std::move(clean.value()), true});
}

std::vector<std::string> ornamentUsage(std::string_view id, const model::Manuscript& manuscript,
                                       const StyleStore& styles) {
  std::vector<std::string> used;
  // An empty id would be found in any text and would match nodes without an ornament id.
  if (id.empty())
    return used;
  for (const model::Scene& scene : manuscript.scenes) {
    if (!contentUses(scene.content, id))
      continue;
    if (scene.chapterId)
      addOnce(used, chapterPhrase(manuscript, *scene.chapterId));
    else
      addOnce(used, "Unassigned scene " + (scene.title.empty() ? std::string("(untitled)")
                                                               : "\"" + scene.title + "\""));
  }
  // The suffix keeps these phrases apart from those for scene content, so one chapter can be
  // listed for both.
  for (const model::Chapter& chapter : manuscript.chapters) {
    const Json& o = chapter.ornamentOverrides;
    if (!o.is_object())
      continue;
    bool uses = false;
    for (const char* group : {"chapter_title", "scene_break"})
      if (auto g = o.find(group); g != o.end() && ornamentationUses(*g, id))
        uses = true;
    if (uses)
      addOnce(used, chapterPhrase(manuscript, chapter.id) + " (chapter ornaments)");
  }
  // Comparing the list's address tells front matter from back matter.
  for (const auto* list : {&manuscript.frontMatter, &manuscript.backMatter})
    for (const model::Section& section : *list)
      if (contentUses(section.content, id))
        addOnce(used, sectionPhrase(section, list == &manuscript.frontMatter));
  for (const Json& t : styles.templates()) {
    // The conditional produces a temporary copy, which the const reference keeps alive for the
    // rest of the loop body.
    const Json& defs = t.contains("definitions") ? t["definitions"] : Json();
    if (!defs.is_array())
      continue;
    if (std::any_of(defs.begin(), defs.end(), [&](const Json& d) { return definitionUses(d, id); }))
      addOnce(used, "Style template " + t.value("name", t.value("id", "")));
  }
  // Outer keys are template ids and inner keys are style targets. One phrase is given per
  // template, however many targets use the ornament.
  const Json& overrides = styles.overrides();
  for (auto tpl = overrides.begin(); tpl != overrides.end(); ++tpl) {
    bool uses = false;
    for (auto target = tpl->begin(); target != tpl->end(); ++target)
      if (target->is_object() && target->contains("ornamentation") &&
          ornamentationUses((*target)["ornamentation"], id))
        uses = true;
    if (!uses)
      continue;
    // Overrides may name a template that is not found; its id then stands in for the name.
    const Json* t = styles.getTemplateById(tpl.key());
    const std::string name = t ? t->value("name", tpl.key()) : tpl.key();
    addOnce(used, "Style overrides of template " + name);
  }
  return used;
}

} // namespace folio::design
