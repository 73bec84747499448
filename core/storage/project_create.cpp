/*
 * Fills a new or empty folder with a project, either one blank chapter and scene or the records of
 * an import. Both writers first run the folder check, then build a ProjectData in memory and pass
 * it through a fresh editor state to the ordinary saver. Folders, detected locations and images
 * follow once that save has succeeded. The time is read once per call and passed down, so the
 * records stamped here and the saver agree. The first failing step ends the call with its error,
 * and nothing here removes what earlier steps wrote.
 */
#include "storage/project_create.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "editing/editor_state.h"
#include "model/ids.h"
#include "storage/file_io.h"
#include "storage/folder_format.h"
#include "storage/paths.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"

#include <unicode/unistr.h>

#include <set>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

std::string nowFrom(const CreateOptions& options) {
  return options.now ? options.now() : model::nowTimestamp();
}

// Refusals of the target folder share one code; they differ in their sentence alone.
Error createError(std::string message) {
  return Error{codes::kAlreadyExists, std::move(message), {}};
}

/// The records written through the ordinary writer, every record as if dirty.
Status writeThroughSaver(const fs::path& root, editing::ProjectData data, const std::string& now) {
  editing::Clock clock = editing::Clock::system();
  // The rest of the system clock stays; its time is pinned to the caller's value, as is the
  // saver's below.
  clock.now = [now] { return now; };
  editing::EditorState state(clock);
  // Replaces any settings the caller put in, so blank and imported projects start with the same
  // ones.
  data.settings = {{"ai", {{"mode", "passive"}}}};
  if (auto loaded = state.loadProject(data); !loaded.ok()) {
    return Error{codes::kIo, loaded.error->message, {}};
  }
  // Apart from its root the folder is empty: no earlier manifest, no kept entries and no protected
  // paths for the saver to respect.
  ProjectFolder folder;
  folder.root = root;
  SaveOptions options;
  // The state was loaded and not edited, so the save is told to write everything instead of
  // relying on change marks.
  options.everything = true;
  options.now = [now] { return now; };
  SaveReport report = saveProject(folder, state, options);
  if (!report.ok())
    return *report.error;
  return {};
}

Status makeStandardFolders(const fs::path& root) {
  for (const char* rel : {"reference/characters", "reference/locations", "styles"}) {
    if (auto made = createDirectories(root / rel, rel); !made)
      return made;
  }
  return {};
}

// Strips four ASCII characters and no other kind of space. The result is a view into the argument,
// so it must not outlive that text; blank input gives an empty view.
std::string_view trimWhitespace(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

/// Trimmed and case-folded, so "Café" and "CAFÉ " compare equal.
std::string foldedTrimmed(std::string_view text) {
  std::string out;
  // Full case folding can change the length as well: "Straße" and "STRASSE" both become "strasse".
  icu::UnicodeString::fromUTF8(icu::StringPiece(trimWhitespace(text).data(),
                                                static_cast<int32_t>(trimWhitespace(text).size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

} // namespace

Status checkNewProjectFolder(const std::string& projectDir) {
  auto checked = checkAbsolutePath(projectDir);
  if (!checked)
    return checked.error();
  std::error_code ec;
  const fs::path dir(projectDir);
  // Looks at a link itself, not at its target, so a link to an empty folder takes the refusal
  // below.
  const auto status = fs::symlink_status(dir, ec);
  if (ec || status.type() == fs::file_type::not_found)
    return {};
  if (status.type() != fs::file_type::directory) {
    return createError("A file with this name already exists at the selected location.");
  }
  // Such a folder would fail the emptiness test too; asking first gives the more exact message.
  if (fs::exists(dir / "project.json", ec)) {
    return createError("This folder already holds a project; choose a new or empty folder.");
  }
  // A folder that cannot be listed is refused like one that has content.
  if (!fs::is_empty(dir, ec) || ec) {
    return createError("The folder for a new project must be new or empty.");
  }
  return {};
}

Status writeNewProject(const std::string& projectDir, const std::string& title,
                       const std::optional<model::StructuralLabels>& labels,
                       const CreateOptions& options) {
  if (auto free = checkNewProjectFolder(projectDir); !free)
    return free;
  const fs::path root(projectDir);
  if (auto made = createDirectories(root, projectDir); !made)
    return made;
  const std::string now = nowFrom(options);

  editing::ProjectData data;
  data.project.projectId = model::newId();
  data.project.projectTitle = title;
  data.project.projectLabels = labels;
  // An explicitly empty list, whereas the loader leaves the parts unset when it finds none.
  data.parts = std::vector<model::Part>{};
  model::Chapter chapter = model::createChapter("", std::nullopt);
  chapter.createdAt = chapter.modifiedAt = now;
  // Needs the chapter's id, so the scene must be made before the chapter is moved into the list.
  model::Scene scene = model::createScene(chapter.id, 0);
  scene.createdAt = scene.modifiedAt = now;
  data.chapters.push_back(std::move(chapter));
  data.scenes.push_back(std::move(scene));
  if (auto written = writeThroughSaver(root, std::move(data), now); !written)
    return written;
  return makeStandardFolders(root);
}

Status writeImportedProject(const std::string& projectDir, const ImportData& imported,
                            const std::string& title, const CreateOptions& options) {
  if (auto free = checkNewProjectFolder(projectDir); !free)
    return free;
  // Image names come from the imported file: each must be one plain name, used once.
  std::set<std::string> imageNames;
  // Checked before any folder is made, so one bad or repeated name fails the import with the disk
  // untouched.
  for (const ImportImage& image : imported.images) {
    if (!isStoredName(image.fileName) || !imageNames.insert(image.fileName).second) {
      return Error{codes::kInvalidPath,
                   "The imported image name \"" + image.fileName + "\" cannot be used.",
                   {}};
    }
  }
  const fs::path root(projectDir);
  if (auto made = createDirectories(root, projectDir); !made)
    return made;
  const std::string now = nowFrom(options);

  editing::ProjectData data;
  data.project.projectId = model::newId();
  data.project.projectTitle = title;
  data.project.projectSubtitle = imported.subtitle;
  data.project.projectAuthor = imported.author;
  data.project.projectGenre = imported.genre;
  data.parts = imported.parts;
  data.chapters = imported.chapters;
  data.scenes = imported.scenes;
  data.frontMatter = imported.frontMatter;
  data.backMatter = imported.backMatter;

  // Detected locations: one record per name (first occurrence wins), linked from each scene;
  // a scene titled only with its location loses the title.
  struct NewLocation {
    std::string id;
    std::string name;
  };
  std::vector<NewLocation> locations;
  std::map<std::string, std::string> idByName;
  for (model::Scene& scene : data.scenes) {
    auto named = imported.sceneLocationNames.find(scene.id);
    // A scene without a detected name keeps the location id it came with.
    if (named == imported.sceneLocationNames.end())
      continue;
    // The trimmed name is the key, with its case kept: "Harbour " and "Harbour" share a record,
    // "HARBOUR" gets its own.
    const std::string name(trimWhitespace(named->second));
    if (name.empty())
      continue;
    // The id is inserted empty and filled in for a new name; a name seen before yields the id
    // already stored.
    auto [it, fresh] = idByName.emplace(name, std::string());
    if (fresh) {
      it->second = model::newId();
      locations.push_back({it->second, name});
    }
    scene.locationId = it->second;
    // Looser than the key above: the title "HARBOUR" is cleared for the location "Harbour".
    if (foldedTrimmed(scene.title) == foldedTrimmed(name))
      scene.title.clear();
  }

  // The scenes must carry their location ids by now, because the data is moved into the save.
  if (auto written = writeThroughSaver(root, std::move(data), now); !written)
    return written;
  if (auto made = makeStandardFolders(root); !made)
    return made;

  std::set<std::string> locationFiles;
  for (const NewLocation& location : locations) {
    // The project is new, so the names handed out in this loop are the ones to avoid.
    const std::string file =
        sideRecordFileName(location.name, "location", std::nullopt,
                           [&](const std::string& n) { return locationFiles.count(n) > 0; });
    locationFiles.insert(file);
    nlohmann::ordered_json record = {{"id", location.id},     {"type", "location"},
                                     {"name", location.name}, {"description", ""},
                                     {"created", now},        {"modified", now}};
    const std::string rel = "reference/locations/" + file;
    if (auto w = atomicWriteFile(root / rel, record.dump(2) + "\n", rel); !w)
      return w;
  }
  for (const ImportImage& image : imported.images) {
    // Plain concatenation is enough because the names were checked at the top.
    const std::string rel = "assets/images/" + image.fileName;
    if (auto w = atomicWriteFile(root / rel, image.bytes, rel); !w)
      return w;
  }
  return {};
}

} // namespace folio::storage
