/*
 * Builds the JSON of project.json from the editor's state, laid over the manifest the project was
 * loaded with. buildProjectJson joins the results of buildSettingsJson and buildStructureJson; at
 * each level the code lists the keys it owns, and the other keys of the stored object are carried
 * over. Entries held in ProjectFolder as kept are put back among their siblings by index. The
 * builders return JSON and do not call emptyStateRefusal, so a caller has to ask it before saving.
 * newChapterDirname gives a folder name to chapters that have none, after looking at the state,
 * the kept entries and the disk.
 */
#include "storage/project_manifest.h"

#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace folio::storage {
namespace {

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays intact and the result does
// not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

/// The keys of `original` that `owned` does not name, in their order.
OrderedJson unknownOf(const OrderedJson* original, const std::vector<OwnedKey>& owned) {
  // A null or non-object original gives an empty object, so a record that is new to the project
  // has no unknown keys.
  OrderedJson out = OrderedJson::object();
  if (!original || !original->is_object())
    return out;
  for (const auto& [key, value] : original->items()) {
    // Matching is by name alone, whether or not the owned key carries a value. A key the editor no
    // longer has a value for still counts as owned, so its old value is not copied as unknown.
    const bool isOwned =
        std::any_of(owned.begin(), owned.end(), [&](const OwnedKey& k) { return k.key == key; });
    if (!isOwned)
      out[key] = value;
  }
  return out;
}

// Joins the owned values with whatever else the stored object holds. Pass null as original for an
// entry that was not in the manifest.
OrderedJson withUnknown(std::vector<OwnedKey> owned, const OrderedJson* original) {
  // This has to run before the next line, which moves owned away while the names in it are still
  // needed here.
  OrderedJson unknown = unknownOf(original, owned);
  return placeKeys(std::move(owned), original, unknown);
}

// Null means the manifest had no entry for this id. The pointer leads into the map itself, so it
// holds only while that entry stays in the map.
const OrderedJson* entryOf(const std::map<std::string, OrderedJson, std::less<>>& entries,
                           const std::string& id) {
  const auto it = entries.find(id);
  return it == entries.end() ? nullptr : &it->second;
}

/// Inserts kept entries at the positions they had among their siblings.
void insertKept(OrderedJson& list, std::vector<const KeptEntry*> kept) {
  // Ascending order lets each insertion account for the ones before it. With siblings A, B and
  // kept X at 1 and Y at 2, X gives A X B and then Y gives A X Y B; starting with Y would end as A
  // X B Y, with Y at 3.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const KeptEntry* a, const KeptEntry* b) { return a->index < b->index; });
  for (const KeptEntry* k : kept) {
    // When siblings have been removed the old index may lie past the end; the entry is then
    // appended. Index 5 in a list of 2 becomes 2.
    const std::size_t at = std::min(k->index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), k->entry);
  }
}

// A scene that has a filename keeps it here even after its title or order changes; the name is
// derived only when none is set.
std::string sceneFileOf(const model::Scene& scene) {
  return scene.filename ? *scene.filename : sceneFileName(scene.order, scene.title);
}

// Follows the same rule as sceneFileOf, but derives the name from the section's type instead of a
// title.
std::string sectionFileOf(const model::Section& section) {
  return section.filename ? *section.filename : sectionFileName(section.order, section.type);
}

// Takes the pointers by value because it sorts them, which leaves the caller's list as it was.
// Scenes with equal order stay in the sequence they were passed in.
OrderedJson sceneEntries(const editing::EditorState& state, const ProjectFolder& folder,
                         std::vector<const model::Scene*> scenes) {
  std::stable_sort(scenes.begin(), scenes.end(), [](const model::Scene* a, const model::Scene* b) {
    return a->order < b->order;
  });
  OrderedJson list = OrderedJson::array();
  std::set<std::string> seen;
  for (const model::Scene* s : scenes) {
    // A repeated id is written once, and the scene that sorts first wins.
    if (!seen.insert(s->id).second)
      continue;
    std::vector<OwnedKey> owned = {{"type", OrderedJson("scene")},
                                   {"id", OrderedJson(s->id)},
                                   {"file", OrderedJson(sceneFileOf(*s))}};
    list.push_back(withUnknown(std::move(owned), entryOf(folder.sceneEntries, s->id)));
  }
  (void)state;
  return list;
}

using ScenesByChapter = std::unordered_map<std::string, std::vector<const model::Scene*>>;

// Builds a chapter's entry with its scenes as children. A chapter absent from byChapter gets an
// empty list, to which its kept scene entries are still added.
OrderedJson chapterEntry(const editing::EditorState& state, const ProjectFolder& folder,
                         const model::Chapter& chapter, const ScenesByChapter& byChapter) {
  const auto found = byChapter.find(chapter.id);
  OrderedJson children = sceneEntries(
      state, folder, found == byChapter.end() ? std::vector<const model::Scene*>() : found->second);
  std::vector<const KeptEntry*> kept;
  for (const KeptEntry& k : folder.keptSceneEntries) {
    if (k.parentId == chapter.id)
      kept.push_back(&k);
  }
  insertKept(children, kept);
  // An existing dirname is written as it is, without checking it against the title, so
  // newChapterDirname is reached here only by chapters that have no folder name yet.
  const std::string dir =
      chapter.dirname ? *chapter.dirname : newChapterDirname(state, folder, chapter);
  std::vector<OwnedKey> owned = {{"type", OrderedJson("chapter")},
                                 {"id", OrderedJson(chapter.id)},
                                 {"dir", OrderedJson(dir)},
                                 {"children", std::move(children)}};
  return withUnknown(std::move(owned), entryOf(folder.chapterEntries, chapter.id));
}

// Unlike the other entries, a part takes its unknown keys from part.extra in the model, with the
// stored entry passed along as reference; that is why it calls placeKeys directly and not
// withUnknown.
OrderedJson partEntry(const model::Part& part, const ProjectFolder& folder, OrderedJson children) {
  const OrderedJson* original = entryOf(folder.partEntries, part.id);
  std::vector<OwnedKey> owned = {{"type", OrderedJson("part")},
                                 {"id", OrderedJson(part.id)},
                                 {"title", OrderedJson(part.title)},
                                 {"createdAt", OrderedJson(part.createdAt)},
                                 {"modifiedAt", OrderedJson(part.modifiedAt)},
                                 {"children", std::move(children)}};
  return placeKeys(std::move(owned), original, unknownFromExtra(part.extra, original));
}

// Serves both front and back matter. The caller passes the kept entries of the matching side, so
// no parentId is checked here.
OrderedJson sectionEntries(const std::vector<model::Section>& sections, const ProjectFolder& folder,
                           const std::vector<KeptEntry>& keptEntries) {
  std::vector<const model::Section*> sorted;
  for (const model::Section& s : sections)
    sorted.push_back(&s);
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const model::Section* a, const model::Section* b) { return a->order < b->order; });
  OrderedJson list = OrderedJson::array();
  for (const model::Section* s : sorted) {
    std::vector<OwnedKey> owned = {{"type", OrderedJson(s->type)},
                                   {"id", OrderedJson(s->id)},
                                   {"file", OrderedJson(sectionFileOf(*s))}};
    list.push_back(withUnknown(std::move(owned), entryOf(folder.sectionEntries, s->id)));
  }
  std::vector<const KeptEntry*> kept;
  for (const KeptEntry& k : keptEntries)
    kept.push_back(&k);
  insertKept(list, kept);
  return list;
}

// Writes the chapters in manuscript order, with a part placed where its first chapter stands. For
// chapters A in part P, B in no part and C in P, the body is P holding A and C, followed by B.
OrderedJson bodyJson(const editing::EditorState& state, const ProjectFolder& folder) {
  const model::Manuscript& m = state.manuscript();
  OrderedJson body = OrderedJson::array();
  ScenesByChapter byChapter;
  for (const model::Scene& scene : m.scenes) {
    if (scene.chapterId)
      byChapter[*scene.chapterId].push_back(&scene);
  }
  std::set<std::string> insertedParts;
  // Collects the part's chapters from the whole manuscript, not just adjacent ones, then inserts
  // the kept entries whose parent is this part. The indexes of those entries count within the
  // part, not within the body.
  auto chaptersOfPart = [&](const std::string& partId) {
    OrderedJson children = OrderedJson::array();
    for (const model::Chapter& c : m.chapters) {
      if (c.partId == partId)
        children.push_back(chapterEntry(state, folder, c, byChapter));
    }
    std::vector<const KeptEntry*> kept;
    for (const KeptEntry& k : folder.keptBodyEntries) {
      if (k.parentId == partId)
        kept.push_back(&k);
    }
    insertKept(children, kept);
    return children;
  };
  for (const model::Chapter& c : m.chapters) {
    // A chapter whose partId names no existing part is treated like one without a part and goes to
    // the top level.
    const model::Part* part = c.partId ? state.findPart(*c.partId) : nullptr;
    if (!part) {
      body.push_back(chapterEntry(state, folder, c, byChapter));
    } else if (insertedParts.insert(part->id).second) {
      body.push_back(partEntry(*part, folder, chaptersOfPart(part->id)));
    }
  }
  // Parts without chapters were not met in the loop above, so they follow here in their own order;
  // insertedParts stops the others from being written twice.
  for (const model::Part& p : m.parts) {
    if (insertedParts.insert(p.id).second)
      body.push_back(partEntry(p, folder, chaptersOfPart(p.id)));
  }
  // Kept top-level entries, and kept entries of parts that no longer exist, at the top level.
  std::vector<const KeptEntry*> kept;
  for (const KeptEntry& k : folder.keptBodyEntries) {
    if (!k.parentId || !state.findPart(*k.parentId))
      kept.push_back(&k);
  }
  insertKept(body, kept);
  // Added after insertKept so that the unassigned scenes stay last: a kept entry with a large
  // index is clamped to the end of the list before this one exists.
  std::vector<const model::Scene*> unassigned = state.getUnassignedScenes();
  if (!unassigned.empty()) {
    body.push_back(OrderedJson{{"type", "_unassigned"},
                               {"children", sceneEntries(state, folder, unassigned)}});
  }
  return body;
}

// AI settings taken from the editor's state. "mode" is not among them because buildSettingsJson
// handles it separately.
const std::vector<std::string>& aiOwnedKeys() {
  static const std::vector<std::string> keys = {"voice",
                                                "insightsSummaries",
                                                "continuityVerification",
                                                "skipCostConfirm",
                                                "proofreadDisabledCategories",
                                                "blurbs",
                                                "blurbAnalysis",
                                                "coverBrief",
                                                "coverConcepts",
                                                "approvedCoverId",
                                                "coverOverlaySettings",
                                                "epubCoverSaved",
                                                "backCoverOverlaySettings",
                                                "backCoverBackground",
                                                "backCoverImage",
                                                "spineOverlaySettings",
                                                "spineBackground",
                                                "spineDimensions"};
  return keys;
}

/// Settings keys whose stores are not in memory yet: written back exactly as read.
bool isPassThroughSetting(std::string_view key) {
  // Taking a key out of this list makes buildSettingsJson read it from the editor's settings; if
  // it is absent there, the stored value is no longer carried over.
  return key == "spellCheckEnabled" || key == "activeTemplateId" || key == "styleOverrides" ||
         key == "notebookFolders" || key == "plotGrid" || key == "writingGoals";
}

// The sequence in which buildSettingsJson hands its keys to placeKeys. It covers the pass-through
// keys too, since that function tests only the names listed here.
const std::vector<std::string>& settingsKeyOrder() {
  static const std::vector<std::string> keys = {"ai",
                                                "trimSize",
                                                "facingPages",
                                                "spellCheckEnabled",
                                                "continuousScrollEnabled",
                                                "sceneMarkersEnabled",
                                                "sceneHeaderOrder",
                                                "sceneHeaderVisibility",
                                                "showSceneNumbers",
                                                "sidebarWidth",
                                                "sidebarCollapsed",
                                                "collapsedPartIds",
                                                "expandedNavGroup",
                                                "typewriterScrolling",
                                                "focusHighlight",
                                                "activeView",
                                                "activeChapterId",
                                                "activeSceneId",
                                                "labels",
                                                "activeTemplateId",
                                                "styleOverrides",
                                                "customOrnaments",
                                                "notebookFolders",
                                                "plotGrid",
                                                "writingGoals",
                                                "autoBackup",
                                                "cloudSync",
                                                "cloudSyncWarningSnoozed"};
  return keys;
}

} // namespace

// Combines three sources: the editor's settings, pass-through values from the stored settings, and
// stored keys that nobody owns. original may be null for a project without settings.
OrderedJson buildSettingsJson(const editing::EditorState& state, const OrderedJson* original) {
  const Json ed = state.projectSettingsJson();
  const OrderedJson* originalAi = member(original, "ai");
  const Json edAi = ed.contains("ai") && ed["ai"].is_object() ? ed["ai"] : Json::object();

  std::vector<OwnedKey> aiOwned;
  // The mode comes from the stored file and not from the editor; a missing or non-string value
  // becomes "passive".
  const OrderedJson* mode = member(originalAi, "mode");
  aiOwned.push_back({"mode", mode && mode->is_string() ? *mode : OrderedJson("passive")});
  for (const std::string& key : aiOwnedKeys()) {
    const auto it = edAi.find(key);
    // A key missing from the editor's settings is still listed, without a value, so that
    // withUnknown does not take the stored one for an unknown key.
    aiOwned.push_back({key, it == edAi.end() ? std::nullopt
                                             : std::optional<OrderedJson>(
                                                   keepOriginal(*it, member(originalAi, key)))});
  }
  OrderedJson ai = withUnknown(std::move(aiOwned), originalAi);

  std::vector<OwnedKey> owned;
  for (const std::string& key : settingsKeyOrder()) {
    if (key == "ai") {
      owned.push_back({key, std::move(ai)});
    } else if (isPassThroughSetting(key)) {
      const OrderedJson* stored = member(original, key);
      if (stored)
        owned.push_back({key, *stored});
      else if (key == "activeTemplateId")
        owned.push_back({key, OrderedJson("builtin-classic")});
      else
        owned.push_back({key, std::nullopt});
    } else {
      const auto it = ed.find(key);
      owned.push_back({key, it == ed.end() ? std::nullopt
                                           : std::optional<OrderedJson>(
                                                 keepOriginal(*it, member(original, key)))});
    }
  }
  return withUnknown(std::move(owned), original);
}

// The original structure supplies only unknown keys here; the three lists are rebuilt from the
// state and the folder's kept entries.
OrderedJson buildStructureJson(const editing::EditorState& state, const ProjectFolder& folder) {
  const OrderedJson* original = member(&folder.manifest, "structure");
  const model::Manuscript& m = state.manuscript();
  std::vector<OwnedKey> owned = {
      {"frontMatter", sectionEntries(m.frontMatter, folder, folder.keptFrontEntries)},
      {"body", bodyJson(state, folder)},
      {"backMatter", sectionEntries(m.backMatter, folder, folder.keptBackEntries)}};
  return withUnknown(std::move(owned), original);
}

// The caller supplies the modified time, so the same state, folder and time can be rebuilt without
// reading a clock.
OrderedJson buildProjectJson(const editing::EditorState& state, const ProjectFolder& folder,
                             const std::string& modified) {
  const model::ProjectInfo& p = state.project();
  // An unset field is written as an explicit null, so the key stays in the file.
  auto nullable = [](const std::optional<std::string>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
  };
  // A missing or empty project id falls back to "project-1", and the version is written as "2.0"
  // whatever the manifest held.
  std::vector<OwnedKey> owned = {
      {"id", OrderedJson(p.projectId && !p.projectId->empty() ? *p.projectId : "project-1")},
      {"title", OrderedJson(p.projectTitle)},
      {"subtitle", nullable(p.projectSubtitle)},
      {"author", nullable(p.projectAuthor)},
      {"genre", nullable(p.projectGenre)},
      {"modified", OrderedJson(modified)},
      {"version", OrderedJson("2.0")},
      {"settings", buildSettingsJson(state, member(&folder.manifest, "settings"))},
      {"structure", buildStructureJson(state, folder)}};
  return withUnknown(std::move(owned), &folder.manifest);
}

// Returns the message to show when the save must not go ahead, and nothing when it may. One
// chapter or one scene in memory is enough to pass.
std::optional<std::string> emptyStateRefusal(const editing::EditorState& state,
                                             const std::filesystem::path& root) {
  const model::Manuscript& m = state.manuscript();
  if (!m.chapters.empty() || !m.scenes.empty())
    return std::nullopt;
  // A folder that cannot be listed gives no evidence of chapters on disk, so it does not block the
  // save.
  auto entries = listDirectories(root.string(), "content/body");
  if (!entries)
    return std::nullopt;
  std::size_t count = 0;
  for (const std::string& name : entries.value()) {
    // Neither the unassigned scenes' folder nor a name ending in ".md" counts as a chapter. With
    // "_unassigned", "notes.md" and "storm" the count is 1.
    if (name == "_unassigned")
      continue;
    if (name.size() >= 3 && name.substr(name.size() - 3) == ".md")
      continue;
    ++count;
  }
  if (count == 0)
    return std::nullopt;
  return fmt::format(
      "Refusing to save project.json: in-memory state has 0 chapters and 0 scenes, but {} "
      "chapter director{} exist{} on disk. This indicates the editor state was reset without "
      "closing the project (HMR in dev, or a crash-recovery regression). Close the app and "
      "reopen the project to recover.",
      count, count == 1 ? "y" : "ies", count == 1 ? "s" : "");
}

// Gives the folder name a chapter should have for its present title, keeping the current one when
// it still fits. Names are compared in lower case, since "Storm" and "storm" are the same folder
// on a case-insensitive file system.
std::string newChapterDirname(const editing::EditorState& state, const ProjectFolder& folder,
                              const model::Chapter& chapter) {
  std::set<std::string> taken{"_unassigned"};
  for (const model::Chapter& other : state.manuscript().chapters) {
    if (other.id != chapter.id && other.dirname)
      taken.insert(lower(*other.dirname));
  }
  // Kept entries have no chapter in the state, yet their folders are still named in the manifest
  // and must not be given to another chapter.
  for (const KeptEntry& k : folder.keptBodyEntries) {
    if (const OrderedJson* dir = member(&k.entry, "dir"); dir && dir->is_string()) {
      taken.insert(lower(dir->get<std::string>()));
    }
  }
  if (auto onDisk = listDirectories(folder.root.string(), "content/body"); onDisk) {
    for (const std::string& name : onDisk.value()) {
      // The chapter's own folder is left out, otherwise finding it on disk would force a new name
      // each time. It is still taken if another chapter or a kept entry uses the same name.
      if (!chapter.dirname || lower(name) != lower(*chapter.dirname))
        taken.insert(lower(name));
    }
  }
  auto isTaken = [&](const std::string& name) { return taken.count(lower(name)) > 0; };
  const std::string base = chapterDirBaseName(chapter.title, chapter.chapterType);
  if (chapter.dirname && !isTaken(*chapter.dirname)) {
    // The current folder stays while the title still gives it (with or without a suffix).
    const std::string& cur = *chapter.dirname;
    if (cur == base)
      return cur;
    // With base "storm", the names "storm-2" and "storm-15" are kept, while "storm-1", "storm-02"
    // and "storm-sea" are not. The size check guarantees at least one character after the hyphen,
    // which the test of number[0] relies on.
    const std::string prefix = base + "-";
    if (cur.size() > prefix.size() && cur.compare(0, prefix.size(), prefix) == 0) {
      const std::string number = cur.substr(prefix.size());
      if (number.find_first_not_of("0123456789") == std::string::npos && number[0] != '0' &&
          number != "1") {
        return cur;
      }
    }
  }
  // Reached when the chapter has no folder, when its title now gives another base, or when its
  // name is taken elsewhere.
  return firstFreeName(base, "", isTaken);
}

} // namespace folio::storage
