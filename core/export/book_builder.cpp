/*
 * Turns a project and an export selection into the book data: headings, scenes, sections, styles,
 * ornaments and pictures. loadBookSource reads the project folder, selectionFromJson reads what to
 * leave out, and buildBookData combines the two. Chapters are built before parts, because a part
 * is kept only when an included chapter belongs to it, and ornaments and pictures come last,
 * because they are collected from the finished book. Pictures that cannot be used become warnings,
 * while a failed template choice or an empty selection ends the build with an error.
 */
#include "export/book_builder.h"

#include "content/html_parser.h"
#include "content/plain_text.h"
#include "content/utf8.h"
#include "design/ornament_library.h"
#include "design/ornament_overrides.h"
#include "design/style_model.h"
#include "design/style_store_files.h"
#include "editing/editor_state.h"
#include "export/ornament_collection.h"
#include "model/chapters.h"
#include "model/manuscript.h"
#include "model/scene_header.h"
#include "model/sections.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/paths.h"
#include "storage/project_loader.h"
#include "typeset/typeset.h"

#include <fmt/format.h>

#include <unicode/unistr.h>

#include <algorithm>

namespace folio::exporting {

namespace {

bool contains(const std::set<std::string, std::less<>>& ids, std::string_view id) {
  return ids.find(id) != ids.end();
}

// ICU lower-cases beyond ASCII, so "É" and "é" compare equal. It follows the rules of the default
// locale.
std::string lowerCase(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

/// White space (the no-break space included) collapsed to single spaces, trimmed.
std::string collapse(std::string_view text) {
  std::string out;
  bool space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t cp = content::utf8::next(text, i);
    if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == 0xA0) {
      // The space is only noted here and written before the next visible character, which drops
      // white space at both ends: "  A \t B " becomes "A B".
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out.append(text.substr(start, i - start));
  }
  return out;
}

/// Paragraphs anywhere in the blocks, in document order.
void collectParagraphs(const std::vector<content::Node>& blocks, std::vector<content::Node>& out) {
  // A paragraph is copied whole, while other blocks are only searched, so the quote or list around
  // a paragraph is lost and a block with no paragraph inside, such as a heading, adds nothing.
  for (const content::Node& block : blocks) {
    if (block.type == content::NodeType::Paragraph) {
      out.push_back(block);
    } else {
      collectParagraphs(block.children, out);
    }
  }
}

/// The typesetter prints title and author on the title page itself, so the section keeps only
/// the paragraphs that say something else, without their own alignment.
content::Document cleanTitlePage(const content::Document& document, const std::string& title,
                                 const std::optional<std::string>& author) {
  std::vector<content::Node> paragraphs;
  collectParagraphs(document.blocks, paragraphs);
  const std::string lowerTitle = lowerCase(collapse(title));
  const std::string lowerAuthor = author ? lowerCase(collapse(*author)) : std::string();
  content::Document out;
  for (content::Node& p : paragraphs) {
    content::Document single;
    single.blocks.push_back(p);
    const std::string text = lowerCase(collapse(content::plainText(single)));
    // Whole paragraphs are compared, ignoring case and spacing: for the title "The Sea", the
    // paragraph "THE  SEA" is dropped and "The Sea: A Novel" stays. A lone "by" goes as well,
    // since it would be left dangling once the author's own line is removed.
    if (text.empty() || text == lowerTitle || text == "by")
      continue;
    if (author && (text == lowerAuthor || text == "by " + lowerAuthor))
      continue;
    p.textAlign.reset();
    out.blocks.push_back(std::move(p));
  }
  return out;
}

/// "part", alone or followed by something other than a letter or digit.
bool startsWithWordPart(std::string_view title) {
  std::size_t i = 0;
  while (i < title.size() && std::isspace(static_cast<unsigned char>(title[i])))
    ++i;
  // Keeps the reads of the next four bytes in range. The subtraction cannot wrap, because `i`
  // stops at the size at the latest.
  if (title.size() - i < 4)
    return false;
  for (std::size_t k = 0; k < 4; ++k) {
    if (std::tolower(static_cast<unsigned char>(title[i + k])) != "part"[k])
      return false;
  }
  // "Part One" and "PART" match; "Partition" does not, because a letter follows.
  return title.size() == i + 4 || !std::isalnum(static_cast<unsigned char>(title[i + 4]));
}

// A missing or wrongly typed value at either level gives an empty string, where direct JSON access
// could throw.
std::string overrideString(const Json& overrides, const char* group, const char* key) {
  if (!overrides.is_object())
    return {};
  auto g = overrides.find(group);
  if (g == overrides.end() || !g->is_object())
    return {};
  auto v = g->find(key);
  return v != g->end() && v->is_string() ? v->get<std::string>() : std::string();
}

ChapterOrnamentOverrides readOverrides(const Json& stored) {
  // Normalizing comes first, because the lookups below read only the grouped form with
  // `chapter_title` and `scene_break` objects.
  const Json overrides = design::normalizeChapterOrnamentOverrides(stored);
  ChapterOrnamentOverrides o;
  o.ornamentAbove = overrideString(overrides, "chapter_title", "ornamentAbove");
  o.ornamentBelow = overrideString(overrides, "chapter_title", "ornamentBelow");
  o.ornamentLeft = overrideString(overrides, "chapter_title", "ornamentLeft");
  o.ornamentRight = overrideString(overrides, "chapter_title", "ornamentRight");
  o.sceneBreakOrnament = overrideString(overrides, "scene_break", "ornament");
  return o;
}

// The result points into `items`, which must outlive it and stay unchanged. The stable sort keeps
// the stored sequence for items with equal `order`.
template <class T> std::vector<const T*> sortedByOrder(const std::vector<T>& items) {
  std::vector<const T*> out;
  for (const T& item : items)
    out.push_back(&item);
  std::stable_sort(out.begin(), out.end(),
                   [](const T* a, const T* b) { return a->order < b->order; });
  return out;
}

std::vector<SectionData> buildSections(const std::vector<model::Section>& sections,
                                       const std::set<std::string, std::less<>>& excludedIds,
                                       const model::Manuscript& manuscript) {
  std::vector<SectionData> out;
  for (const model::Section* section : sortedByOrder(sections)) {
    if (contains(excludedIds, section->id))
      continue;
    SectionData data;
    data.id = section->id;
    data.label = model::getSectionLabel(section->type);
    data.sectionType = section->type;
    data.content = content::parseHtml(section->content);
    if (section->type == "title-page" && !data.content.empty()) {
      // This is the same fallback that buildBookData uses for the book title, so in a project
      // without a title a paragraph reading "Untitled" is also removed.
      const std::string title = manuscript.project.projectTitle.empty()
                                    ? std::string("Untitled")
                                    : manuscript.project.projectTitle;
      data.content = cleanTitlePage(data.content, title, manuscript.project.projectAuthor);
    }
    out.push_back(std::move(data));
  }
  return out;
}

std::vector<BookScene> buildScenes(const model::Chapter& chapter,
                                   const model::Manuscript& manuscript,
                                   const model::LocationNames& locationNames,
                                   const std::vector<model::HeaderField>& order,
                                   const model::HeaderVisibility& visibility) {
  const std::vector<const model::Scene*> scenes =
      model::getChapterScenes(manuscript.scenes, chapter.id);
  // Numbering needs at least two scenes, so the only scene of a chapter gets no number even when
  // the setting is on.
  const bool numbered = manuscript.project.showSceneNumbers && scenes.size() > 1;
  std::vector<BookScene> out;
  std::vector<model::HeaderLine> previous;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const model::Scene& scene = *scenes[i];
    // Deduplication compares with what the previous scene could show, so a line the previous
    // scene hides is not lost from this one as well.
    std::vector<model::HeaderLine> lines = model::dropHiddenHeaderLines(
        model::resolveSceneHeaderLines(scene, manuscript.scenes, locationNames, order, visibility),
        scene);
    BookScene book;
    // The first scene gets no predecessor, so the comparison does not reach back into the chapter
    // before.
    book.header.lines = model::deduplicateHeaderLines(lines, i == 0 ? nullptr : &previous);
    if (numbered)
      book.header.number = static_cast<int>(i + 1);
    book.content = content::parseHtml(scene.content);
    // Passes on the full list, not the deduplicated one. Otherwise a line shared by three scenes
    // would be dropped from the second and come back in the third.
    previous = std::move(lines);
    out.push_back(std::move(book));
  }
  return out;
}

// Collecting into a set means that a picture placed several times is read once and warned about
// once.
void collectImageSources(const std::vector<content::Node>& nodes,
                         std::set<std::string, std::less<>>& out) {
  for (const content::Node& node : nodes) {
    if (node.type == content::NodeType::Image && !node.src.empty())
      out.insert(node.src);
    collectImageSources(node.children, out);
  }
}

// Covers addresses with a scheme, inline "data:" pictures and "//" addresses that take over the
// scheme of their page. The caller neither fetches nor decodes them.
bool isRemote(std::string_view src) {
  return src.find("://") != std::string_view::npos || src.starts_with("data:") ||
         src.starts_with("//");
}

/// Every picture the content places, read through the project's path confinement. WebP is
/// re-encoded as PNG once here, since none of the targets can carry it.
ExportImages readImages(const BookData& book, const std::filesystem::path& projectDir,
                        std::vector<std::string>& warnings) {
  std::set<std::string, std::less<>> sources;
  for (const ChapterData& chapter : book.chapters)
    for (const BookScene& scene : chapter.scenes)
      collectImageSources(scene.content.blocks, sources);
  for (const auto* sections : {&book.frontMatter, &book.backMatter})
    for (const SectionData& section : *sections)
      collectImageSources(section.content.blocks, sources);

  ExportImages images;
  // Without a project folder no path can be resolved, so the result stays empty and no warning is
  // added.
  if (sources.empty() || projectDir.empty())
    return images;
  for (const std::string& src : sources) {
    const std::string outside =
        fmt::format("The picture \"{}\" is not a file of the project; it is left out.", src);
    // Every path the content names gets an entry, so no writer reports it a second time.
    ExportImage& image = images[src];
    if (isRemote(src)) {
      warnings.push_back(outside);
      continue;
    }
    auto path = storage::resolveProjectPath(projectDir.string(), src);
    if (!path) {
      warnings.push_back(outside);
      continue;
    }
    // Reads the resolved path and not `src` itself, so only a name that passed resolveProjectPath
    // reaches the disk.
    auto bytes = storage::readFileBytes(path.value().path, path.value().relative);
    if (!bytes) {
      warnings.push_back(fmt::format("The picture \"{}\" could not be read; it is left out: {}",
                                     src, bytes.error().message));
      continue;
    }
    std::string kind = detectImageKind(bytes.value());
    // Unknown bytes count as PNG when detected; a file that is no picture must not stop the
    // typesetter, so it is left out here.
    if (kind == "png" && !bytes.value().starts_with("\x89PNG")) {
      warnings.push_back(fmt::format(
          "The picture \"{}\" is not a PNG, JPEG, GIF, WebP or SVG image; it is left out.", src));
      continue;
    }
    if (kind == "webp") {
      Result<std::string> png = typeset::rasterToPng(bytes.value());
      if (!png.ok()) {
        warnings.push_back(
            fmt::format("The picture \"{}\" is left out: {}", src, png.error().message));
        continue;
      }
      // Bytes and kind change together, while the map key remains the original `src`. A picture
      // named "map.webp" is then stored as PNG, so the format has to be taken from the kind and
      // not from the name.
      bytes.value() = std::move(png).value();
      kind = "png";
    }
    // Only a picture that passed every check gets here. For the others the entry made above stays
    // as it was created, without bytes.
    image = {std::move(bytes.value()), std::move(kind)};
  }
  return images;
}

// Every failure ends in the same single warning: no project folder, a path that does not resolve,
// a file that cannot be read or an empty one. No entry is added to `images` in these cases.
void readCover(ExportImages& images, const std::filesystem::path& projectDir,
               std::vector<std::string>& warnings) {
  std::optional<std::string> cover;
  if (!projectDir.empty()) {
    auto path = storage::resolveProjectPath(projectDir.string(), kApprovedCoverPath);
    if (path) {
      auto bytes = storage::readFileBytes(path.value().path, path.value().relative);
      if (bytes && !bytes.value().empty())
        cover = std::move(bytes.value());
    }
  }
  if (!cover) {
    warnings.push_back("The approved cover could not be read; the book is written without it.");
    return;
  }
  images[std::string(kApprovedCoverPath)] = {std::move(*cover), "png"};
}

// Returns a copy, since the resolved style is local to this function. A missing group, or one that
// is not an object, becomes an empty object, so callers can look up keys without testing for null.
Json headingGroup(const design::StyleStore& styles, const char* target) {
  Json resolved = styles.resolveTarget(target);
  auto it = resolved.find("chapterHeading");
  return it != resolved.end() && it->is_object() ? *it : Json::object();
}

} // namespace

// A null selection, or a null or absent list, excludes nothing. An entry that is not a string
// rejects the whole selection, because skipping it would export something that was meant to be
// left out.
Result<ExportSelection> selectionFromJson(const Json& json) {
  ExportSelection selection;
  if (json.is_null())
    return selection;
  if (!json.is_object())
    return Error{"invalid_argument", "The selection must be an object.", {}};
  for (auto [key, target] :
       {std::pair{"excludedChapterIds", &selection.excludedChapterIds},
        std::pair{"excludedFrontMatterIds", &selection.excludedFrontMatterIds},
        std::pair{"excludedBackMatterIds", &selection.excludedBackMatterIds}}) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
      continue;
    const Error notIds{"invalid_argument",
                       std::string("The selection's \"") + key + "\" must be a list of ids.",
                       {}};
    if (!it->is_array())
      return notIds;
    for (const Json& id : *it) {
      if (!id.is_string())
        return notIds;
      target->insert(id.get<std::string>());
    }
  }
  return selection;
}

Result<BookBuild> buildBookData(const BookSource& source, const ExportSelection& selection,
                                std::string_view exportTarget) {
  BookBuild result;
  const model::Manuscript& manuscript = source.manuscript;
  const model::ProjectInfo& project = manuscript.project;

  // Only the error matters here; the chosen template itself is not used. Testing it first avoids
  // building a book that would then be refused.
  if (auto chosen = source.styles.templateForExport(); !chosen.ok())
    return chosen.error();

  BookData book;
  book.title = project.projectTitle.empty() ? "Untitled" : project.projectTitle;
  book.subtitle = project.projectSubtitle.value_or("");
  book.author = project.projectAuthor;
  book.trimSize = project.trimSize.empty() ? "5.5x8.5" : project.trimSize;
  book.facingPages = project.facingPages;

  const model::ResolvedLabels labels =
      model::resolveLabels(project.projectLabels, source.globalLabels);
  const Json chapterHeading = headingGroup(source.styles, "chapter_title");
  const model::HeadingConfig chapterConfig = model::headingConfigFromJson(chapterHeading);
  const model::HeadingConfig partConfig = model::headingConfigFromJson(
      headingGroup(source.styles, "part_title"), model::HeadingConfig::forParts());
  const std::string titlePage = design::headingTitlePage(chapterHeading);

  const std::vector<model::HeaderField> order =
      model::getEffectiveHeaderOrder(project.sceneHeaderOrder);
  const model::HeaderVisibility visibility =
      model::getEffectiveHeaderVisibility(project.sceneHeaderVisibility);
  // The lambda holds a reference into `source`, so it may be used only while `source` lives. An
  // unknown id gives no name instead of an error.
  const model::LocationNames locationNames =
      [&names = source.locationNames](std::string_view id) -> std::optional<std::string> {
    auto it = names.find(id);
    if (it == names.end())
      return std::nullopt;
    return it->second;
  };

  // Reading order is the stored chapter order, whatever part a chapter is in (or none).
  std::set<std::string, std::less<>> includedPartIds;
  for (const model::Chapter& chapter : manuscript.chapters) {
    if (contains(selection.excludedChapterIds, chapter.id))
      continue;
    // The number is taken from the full chapter list and not from the selection, so leaving out
    // chapter 1 does not turn chapter 2 into chapter 1.
    const int number = model::getNumberedIndex(manuscript.chapters, chapter.id);
    const model::StructuredHeading heading =
        model::getStructuredHeading(chapter, number, labels, chapterConfig);
    ChapterData data;
    data.id = chapter.id;
    data.title = model::composeInlineHeading(heading.label, heading.title, heading.separator);
    // A heading without a label shows the chapter's own title in the label's place, so the label
    // is empty only when that title is empty too.
    data.headingLabel = heading.label.empty() ? chapter.title : heading.label;
    data.headingTitle = model::toTitleCase(heading.title);
    data.headingLayout = heading.layout.empty() ? "inline" : heading.layout;
    data.headingSeparator = heading.separator;
    data.headingTitlePage = titlePage;
    data.partId = chapter.partId;
    data.chapterType = chapter.chapterType.empty() ? "chapter" : chapter.chapterType;
    data.ornamentOverrides = readOverrides(chapter.ornamentOverrides);
    const std::vector<const model::Scene*> scenes =
        model::getChapterScenes(manuscript.scenes, chapter.id);
    // The chapter's subtitle is stored on its first scene; values on later scenes are not looked
    // at.
    if (!scenes.empty() && scenes.front()->chapterSubtitle) {
      data.subtitle = model::toTitleCase(*scenes.front()->chapterSubtitle);
    }
    data.scenes = buildScenes(chapter, manuscript, locationNames, order, visibility);
    // Remembers the part for the loop below. A chapter outside any part still goes into the book
    // but brings no part with it.
    if (chapter.partId)
      includedPartIds.insert(*chapter.partId);
    book.chapters.push_back(std::move(data));
  }

  const std::vector<const model::Part*> parts = sortedByOrder(manuscript.parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const model::Part& part = *parts[i];
    if (!contains(includedPartIds, part.id))
      continue;
    // The position counts skipped parts too: if the first part has no included chapter, the second
    // is still numbered 2.
    const model::StructuredHeading heading =
        model::getStructuredPartHeading(part, static_cast<int>(i + 1), labels, partConfig);
    PartData data;
    data.id = part.id;
    data.title = model::composeInlineHeading(heading.label, heading.title, heading.separator);
    data.headingLabel = heading.label.empty() ? part.title : heading.label;
    // A title such as "Part One" already says what the label says, so it is left out of the
    // separate heading title. The composed `title` above still receives it.
    data.headingTitle =
        startsWithWordPart(heading.title) ? std::string() : model::toTitleCase(heading.title);
    data.headingLayout = heading.layout.empty() ? "stacked" : heading.layout;
    data.headingSeparator = heading.separator;
    book.parts.push_back(std::move(data));
  }

  book.frontMatter =
      buildSections(manuscript.frontMatter, selection.excludedFrontMatterIds, manuscript);
  book.backMatter =
      buildSections(manuscript.backMatter, selection.excludedBackMatterIds, manuscript);
  // Parts need no test of their own, because a part is added only for an included chapter.
  if (book.chapters.empty() && book.frontMatter.empty() && book.backMatter.empty())
    return Error{"empty_selection", "Select at least one section to export.", {}};

  for (const design::StyleTarget& target : design::StyleModel::shared().targets()) {
    // Each style target of the model gets a record, resolved for this export target. This must
    // precede the ornament step, which looks for ornament ids in these styles.
    book.styles[target.key] = toRecordStyle(source.styles.resolveTarget(target.key, exportTarget));
  }

  OrnamentSources sources;
  sources.library = &design::OrnamentLibrary::shared();
  sources.custom = source.customOrnaments;
  sources.projectDir = source.projectDir;
  OrnamentCollection ornaments =
      buildOrnamentLibrary(collectUsedOrnamentIds(book.styles, book), sources);
  book.ornamentLibrary = std::move(ornaments.ornaments);
  // This assignment replaces the whole list, so it has to stay ahead of readImages and readCover,
  // which append to it.
  result.warnings = std::move(ornaments.warnings);
  book.images = readImages(book, source.projectDir, result.warnings);
  // The cover goes in after readImages, whose result replaces the whole image map and would
  // discard an entry made earlier.
  if (exportTarget == "ebook" && source.approvedCover)
    readCover(book.images, source.projectDir, result.warnings);

  result.book = std::move(book);
  return result;
}

// A folder that cannot be listed gives an empty map, and a file that cannot be used is passed
// over, so a damaged location record costs its own name but does not stop the export.
std::map<std::string, std::string, std::less<>>
readLocationNames(const std::filesystem::path& projectDir) {
  std::map<std::string, std::string, std::less<>> names;
  auto files = storage::listDirectory(projectDir.string(), "reference/locations");
  if (!files)
    return names;
  for (const std::string& file : files.value()) {
    // The length test comes first, because the subtraction would wrap for a name shorter than five
    // characters.
    if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0)
      continue;
    auto text = storage::readFile(projectDir.string(), "reference/locations/" + file);
    if (!text)
      continue;
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // is skipped by the next test.
    const Json record = Json::parse(text.value(), nullptr, false);
    if (!record.is_object())
      continue;
    auto id = record.find("id");
    auto name = record.find("name");
    if (id == record.end() || name == record.end() || !id->is_string() || !name->is_string()) {
      continue;
    }
    // emplace does not overwrite, so when two files carry the same id the one listed first keeps
    // its name.
    names.emplace(id->get<std::string>(), name->get<std::string>());
  }
  return names;
}

bool settingsApproveCover(const editing::ProjectSettings& settings) {
  auto it = settings.aiResults.find("approvedCoverId");
  // The type test must come before get_ref, which throws when the value is not a string. A null or
  // empty id counts as no approved cover.
  return it != settings.aiResults.end() && it->is_string() &&
         !it->get_ref<const std::string&>().empty();
}

// The result holds the keys of the style targets whose font family the user has overridden, not
// the names of the fonts.
std::set<std::string, std::less<>> authorFontFamilies(const design::StyleStore& styles) {
  std::set<std::string, std::less<>> out;
  for (const design::StyleTarget& t : design::StyleModel::shared().targets()) {
    const Json v = styles.getUserOverride(t.key, "typography", "fontFamily");
    // Null and the empty string both count as no choice; another value of whatever type counts as
    // an override.
    if (!v.is_null() && !(v.is_string() && v.get_ref<const std::string&>().empty()))
      out.insert(t.key);
  }
  return out;
}

Result<BookSource> loadBookSource(const std::filesystem::path& projectDir) {
  storage::LoadOptions options;
  options.sweepTempFiles = false;
  auto loaded = storage::loadProjectFolder(projectDir.string(), options);
  if (!loaded)
    return loaded.error();
  storage::LoadedProject& project = loaded.value();

  // The data passes through an EditorState so that the export works on the manuscript and settings
  // as the editor holds them and not on the raw stored values. The state is temporary and ends
  // with this function.
  editing::EditorState editor;
  (void)editor.loadProject(project.data);

  BookSource source;
  source.manuscript = editor.manuscript();
  source.styles.loadStyles(design::takeStyleSource(project.folder, project.report));
  source.locationNames = readLocationNames(project.folder.root);
  source.customOrnaments = design::ornamentListFromJson(editor.projectSettings().customOrnaments);
  source.projectDir = project.folder.root;
  source.approvedCover = settingsApproveCover(editor.projectSettings());
  return source;
}

} // namespace folio::exporting
