/*
 * Turns the dirty records of an editor state into files of a project folder and keeps both sides
 * in step. Each save function builds a Writer over the folder, the state and a fresh report; the
 * Writer picks records, plans file names that do not collide, writes, and then puts the names and
 * clean marks into the state. Whole saves run chapter metadata, scenes, sections, clean-up and
 * pending removals in that order, because scenes need their chapter's folder and the deletions
 * need the new file names. The first error stays in the report, and later steps check ok() before
 * they touch more files.
 */
#include "storage/project_writer.h"

#include "content/content.h"
#include "model/ids.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"
#include "storage/folder_format_yaml.h"
#include "storage/project_manifest.h"
#include "storage/project_side_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace folio::storage {

namespace {

// The size test must come first: for a text shorter than the suffix the subtraction would wrap
// round and substr would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Drops the extension so that a suffix can go in front of it: "01-a.md" becomes "01-a", from which
// firstFreeName can build "01-a-2.md". A name without ".md" comes back unchanged.
std::string stem(const std::string& name) {
  return endsWith(name, ".md") ? name.substr(0, name.size() - 3) : name;
}

// Gives the mapping held for a record, such as the one stored after its last write, or null when
// there is none yet. The pointer leads into the map, so it has to be used before that entry is
// replaced; callers store the new mapping only after the file is written.
const OrderedJson* originalOf(const std::map<std::string, OrderedJson, std::less<>>& map,
                              const std::string& id) {
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

/// Replaces the folder prefix of every path in `paths` after a chapter folder was renamed.
void movePrefix(std::set<std::string, std::less<>>& paths, const std::string& from,
                const std::string& to) {
  // Set keys cannot be changed in place, so matches are erased and their new forms collected, then
  // inserted after the loop, where the walk cannot meet them again. Callers pass both prefixes
  // with a trailing slash: "content/body/01-a/" to "content/body/02-a/" moves
  // "content/body/01-a/x.md" but leaves "content/body/01-ab/x.md" alone.
  std::vector<std::string> moved;
  for (auto it = paths.begin(); it != paths.end();) {
    if (it->compare(0, from.size(), from) == 0) {
      moved.push_back(to + it->substr(from.size()));
      it = paths.erase(it);
    } else {
      ++it;
    }
  }
  paths.insert(moved.begin(), moved.end());
}

/// One file to write in a folder: the record, the name it has now (in this folder) and the
/// name it gets.
struct PlannedWrite {
  // The record is carried by id, not by pointer, because the state is changed between the writes
  // of one plan. An empty `current` means the record has no file in this folder yet.
  std::string id;
  std::optional<std::string> current;
  std::string target;
};

/// Orders the writes of one folder so that no file is written over before the record that
/// owns it has been written under its new name. `taken` answers for names that are off limits
/// (protected files, files of records that are not written now, unknown files on disk).
std::vector<PlannedWrite> orderWrites(std::vector<PlannedWrite> writes, const NameTaken& taken) {
  // Targets handed out so far. After the first loop they are pairwise different, so two records of
  // one plan cannot write the same file. The input order decides who keeps the plain name: the
  // earlier record does, a later one with an equal name gets a suffixed one.
  std::set<std::string> assigned;
  for (PlannedWrite& w : writes) {
    if (taken(w.target) || assigned.count(w.target)) {
      w.target = firstFreeName(stem(w.target), ".md", [&](const std::string& n) {
        return taken(n) || assigned.count(n) > 0;
      });
    }
    assigned.insert(w.target);
  }
  std::vector<PlannedWrite> ordered;
  std::vector<PlannedWrite> remaining = std::move(writes);
  // Each pass moves exactly one write from `remaining` to `ordered`, so the loop ends. Example: A
  // goes from 01.md to 02.md and B from 02.md to 03.md. A is blocked because 02.md still holds B,
  // so B is written first and A follows.
  while (!remaining.empty()) {
    // A write has to wait while its target is the present file of another waiting record that is
    // about to leave that name. Once that record is in `ordered` its text is safe under the new
    // name, and the old file may be replaced.
    auto blocked = [&](const PlannedWrite& w) {
      return std::any_of(remaining.begin(), remaining.end(), [&](const PlannedWrite& other) {
        return &other != &w && other.current && *other.current == w.target &&
               other.target != *other.current;
      });
    };
    auto next = std::find_if(remaining.begin(), remaining.end(),
                             [&](const PlannedWrite& w) { return !blocked(w); });
    if (next == remaining.end()) {
      // A cycle (two records trading equal names): the first takes a free suffixed name, so
      // nothing is written over before its owner is safe.
      next = remaining.begin();
      // Besides the usual limits, the substitute must avoid the present names of the waiting
      // records, or it would write over one of them. Example: A wants b.md and B wants a.md. A is
      // given a suffixed name such as b-2.md, after which nothing holds B back from a.md.
      next->target = firstFreeName(stem(next->target), ".md", [&](const std::string& n) {
        return taken(n) || assigned.count(n) > 0 ||
               std::any_of(remaining.begin(), remaining.end(),
                           [&](const PlannedWrite& o) { return o.current && *o.current == n; });
      });
      assigned.insert(next->target);
    }
    ordered.push_back(std::move(*next));
    remaining.erase(next);
  }
  return ordered;
}

// Carries out one save. It holds references to the folder, the state and the report, so it must
// not outlive them; the save functions below use it as a local or a temporary. The methods return
// nothing about failure: an error goes into the report, and the caller looks at ok() before going
// on.
class Writer {
public:
  Writer(ProjectFolder& folder, editing::EditorState& state, SaveReport& report)
      : f_(folder), s_(state), r_(report), root_(folder.root.string()) {}

  bool ok() const { return !r_.error; }

  // State changes come back as an Edit whose change set must be merged into the report, or the
  // mirrors that read `changes` would miss the new name or clean mark. It is a template because
  // edits can carry different value types.
  template <class T> void take(editing::Edit<T> edit) { r_.changes.merge(edit.changes); }

  // Keeps the first error only, so the report names the cause and not something that followed from
  // it.
  void fail(const Error& error) {
    if (!r_.error)
      r_.error = error;
  }

  bool isProtected(const std::string& rel) const { return f_.protectedPaths.count(rel) > 0; }

  // ------------------------------------------------------------------------------------------
  // Chapter metadata.

  void chapterMeta(const std::string& id) {
    // Saves one chapter's metadata, renaming its folder first when the name it should have differs
    // from the recorded one. An unknown id is ignored without an error.
    const model::Chapter* chapter = s_.findChapter(id);
    if (!chapter)
      return;
    // Writing here would replace metadata that nobody managed to read. The chapter gets no clean
    // mark, and the save goes on with a warning.
    if (f_.unreadableMetaChapterIds.count(id)) {
      r_.warnings.push_back(fmt::format(
          "The metadata of chapter \"{}\" was not saved: its _meta.yaml could not be read when "
          "the project was opened.",
          chapter->title));
      return;
    }
    const std::string target = newChapterDirname(s_, f_, *chapter);
    // The folder name that will really be used. It starts as the wanted name and falls back to the
    // old one when the rename fails, so that the metadata goes where the scene files still are.
    std::string effective = target;
    if (chapter->dirname && *chapter->dirname != target) {
      const std::string oldRel = "content/body/" + *chapter->dirname;
      const std::string newRel = "content/body/" + target;
      // Renaming is tried only when the old folder is found on disk; a chapter that has a recorded
      // name but no folder simply starts using the new name.
      auto exists = fileExists(root_, oldRel);
      if (exists && exists.value()) {
        if (auto renamed = renameEntry(root_, oldRel, newRel); !renamed) {
          std::cerr << "Failed to rename chapter dir: " << *chapter->dirname << " → " << target
                    << " (" << renamed.error().detail << ")\n";
          r_.warnings.push_back(
              fmt::format("The folder {} could not be renamed to {}.", *chapter->dirname, target));
          effective = *chapter->dirname;
        } else {
          // Both sets hold full relative paths. Without this step the scene files in the renamed
          // folder would look unknown, and its protected files would lose their protection.
          movePrefix(f_.knownSceneFiles, oldRel + "/", newRel + "/");
          movePrefix(f_.protectedPaths, oldRel + "/", newRel + "/");
        }
      }
    } else if (chapter->dirname) {
      effective = *chapter->dirname;
    }
    const std::string metaRel = "content/body/" + effective + "/_meta.yaml";
    if (isProtected(metaRel))
      return;
    const OrderedJson meta = chapterMetaJson(*chapter, originalOf(f_.chapterMeta, id));
    // The order matters: the file first, then the stored mapping, the folder name and the clean
    // mark. If the write fails, the chapter stays dirty and the next save tries again.
    if (auto s = writeFile(root_, metaRel, writeYamlMapping(meta)); !s)
      return fail(s.error());
    r_.written.push_back(metaRel);
    f_.chapterMeta[id] = meta;
    take(s_.recordChapterDirname(id, effective));
    take(s_.markChapterMetaClean(id));
  }

  // ------------------------------------------------------------------------------------------
  // Scenes.

  std::optional<std::string> directoryOf(const model::Scene& scene) {
    // Finds the folder name for a scene and may write the chapter's metadata on the way, so the
    // caller has to check ok() afterwards. Scenes without a chapter share the unassigned
    // directory; a chapter id that matches no chapter gives an empty result.
    if (!scene.chapterId)
      return std::string(editing::kUnassignedDirectory);
    const model::Chapter* chapter = s_.findChapter(*scene.chapterId);
    if (!chapter)
      return std::nullopt;
    if (!chapter->dirname) {
      chapterMeta(chapter->id);
      // Looked up again because chapterMeta has changed the state, and the folder name it recorded
      // is what is needed here.
      chapter = s_.findChapter(*scene.chapterId);
      if (!chapter)
        return std::nullopt;
      if (!chapter->dirname) {
        // A chapter whose metadata cannot be written yet still needs a folder for its scenes.
        const std::string dir = newChapterDirname(s_, f_, *chapter);
        take(s_.recordChapterDirname(chapter->id, dir));
        return dir;
      }
    }
    return *chapter->dirname;
  }

  // Writes the given scenes folder by folder, since name collisions can only be settled with all
  // the scenes of one folder in view. Ids that match no scene are skipped.
  void scenes(const std::vector<std::string>& ids) {
    // Folders first: a chapter written for the first time gets its folder here.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& id : ids) {
      const model::Scene* scene = s_.findScene(id);
      if (!scene)
        continue;
      const std::optional<std::string> dir = directoryOf(*scene);
      if (!ok())
        return;
      if (!dir) {
        r_.warnings.push_back(
            fmt::format("The scene \"{}\" belongs to no chapter and was not saved.", scene->title));
        continue;
      }
      // Groups keep the order in which their folders first appear, and the ids inside a group keep
      // the order of the input.
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const auto& g) { return g.first == *dir; });
      if (group == groups.end())
        groups.push_back({*dir, {id}});
      else
        group->second.push_back(id);
    }
    // For a scene with a pending removal, the recorded file name belongs to the folder it left.
    // Its id is collected here so that the name is not mistaken for a file in the new folder.
    std::set<std::string> movedAway;
    for (const editing::PendingFileRemoval& removal : s_.pendingFileRemovals()) {
      movedAway.insert(removal.sceneId);
    }
    for (const auto& [dir, groupIds] : groups) {
      writeSceneGroup(dir, groupIds, movedAway);
      if (!ok())
        return;
    }
  }

  // Plans and writes the scenes of one folder. The ids must all belong to scenes that exist, which
  // scenes() has checked, because the lookups below are used without a null test.
  void writeSceneGroup(const std::string& dir, const std::vector<std::string>& ids,
                       const std::set<std::string>& movedAway) {
    const std::string dirRel = "content/body/" + dir;
    // This folder belongs to no chapter, so no metadata write has come before it, and it has to be
    // made here.
    if (dir == editing::kUnassignedDirectory) {
      if (auto s = ensureDirectory(root_, dirRel); !s)
        return fail(s.error());
    }
    const std::set<std::string> inGroup(ids.begin(), ids.end());
    std::set<std::string> otherNames; // files of scenes in this folder that are not written now
    for (const model::Scene& scene : s_.manuscript().scenes) {
      // Scenes of the group are left out because their present names may be given up in this very
      // plan; moved scenes are left out because their recorded name is not in this folder.
      if (inGroup.count(scene.id) || !scene.filename || movedAway.count(scene.id))
        continue;
      const bool here = scene.chapterId ? (s_.findChapter(*scene.chapterId) &&
                                           s_.findChapter(*scene.chapterId)->dirname == dir)
                                        : dir == editing::kUnassignedDirectory;
      if (here)
        otherNames.insert(*scene.filename);
    }
    std::vector<const model::Scene*> sorted;
    for (const std::string& id : ids)
      sorted.push_back(s_.findScene(id));
    // Sorting by order makes orderWrites settle equal names in favour of the earlier scene. Scenes
    // of equal order stay in the order of `ids`.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const model::Scene* a, const model::Scene* b) { return a->order < b->order; });
    std::vector<PlannedWrite> writes;
    std::set<std::string> currents;
    for (const model::Scene* scene : sorted) {
      PlannedWrite w{scene->id, std::nullopt, sceneFileName(scene->order, scene->title)};
      // A scene that has just moved in is planned like a new one, with no present name, so it
      // blocks nobody.
      if (scene->filename && !movedAway.count(scene->id))
        w.current = *scene->filename;
      if (w.current)
        currents.insert(*w.current);
      writes.push_back(std::move(w));
    }
    // Tells orderWrites which names it may not use. The tests run from strict to loose: protected
    // files and files of scenes not written now are off limits; present names of this group are
    // free, because the ordering protects them; other known scene files may be replaced; whatever
    // else is on disk counts as taken.
    const NameTaken taken = [&](const std::string& name) {
      const std::string rel = dirRel + "/" + name;
      if (isProtected(rel) || otherNames.count(name))
        return true;
      if (currents.count(name) || f_.knownSceneFiles.count(rel))
        return false;
      auto exists = fileExists(root_, rel);
      // A failed check also counts as taken: a needless suffix does less harm than writing over an
      // unseen file.
      return !exists || exists.value(); // a file this project does not know is left alone
    };
    for (const PlannedWrite& w : orderWrites(std::move(writes), taken)) {
      writeScene(w.id, dir, w.target);
      if (!ok())
        return;
    }
  }

  // Writes one scene as front matter plus Markdown made from its HTML. The names and the clean
  // mark are recorded only after the write succeeded. A former file is not deleted here: its path
  // stays in knownSceneFiles, by which cleanup() later recognises it in a chapter folder.
  void writeScene(const std::string& id, const std::string& dir, const std::string& name) {
    const model::Scene* scene = s_.findScene(id);
    const std::string rel = "content/body/" + dir + "/" + name;
    const OrderedJson fm = sceneFrontMatterJson(*scene, originalOf(f_.sceneFrontMatter, id));
    const std::string text =
        joinFrontMatter(writeYamlMapping(fm), content::htmlToMarkdown(scene->content));
    if (auto s = writeFile(root_, rel, text); !s)
      return fail(s.error());
    r_.written.push_back(rel);
    f_.sceneFrontMatter[id] = fm;
    f_.knownSceneFiles.insert(rel);
    take(s_.recordSceneFilename(id, name));
    take(s_.markSceneClean(id));
  }

  // ------------------------------------------------------------------------------------------
  // Sections.

  void sections(const std::vector<std::string>& ids) {
    for (model::SectionCategory category :
         {model::SectionCategory::Front, model::SectionCategory::Back}) {
      const bool front = category == model::SectionCategory::Front;
      const std::string dirRel = front ? "content/frontMatter" : "content/backMatter";
      const std::vector<model::Section>& list =
          front ? s_.manuscript().frontMatter : s_.manuscript().backMatter;
      std::set<std::string> wanted(ids.begin(), ids.end());
      std::vector<const model::Section*> group;
      std::set<std::string> otherNames;
      for (const model::Section& section : list) {
        // Sections that are not written now keep their files, so their names go into the set that
        // the plan must avoid.
        if (wanted.count(section.id))
          group.push_back(&section);
        else if (section.filename)
          otherNames.insert(*section.filename);
      }
      // With nothing to write the folder is not created, so a project without back matter does not
      // gain an empty one.
      if (group.empty())
        continue;
      if (auto s = ensureDirectory(root_, dirRel); !s)
        return fail(s.error());
      std::stable_sort(
          group.begin(), group.end(),
          [](const model::Section* a, const model::Section* b) { return a->order < b->order; });
      std::vector<PlannedWrite> writes;
      std::set<std::string> currents;
      for (const model::Section* section : group) {
        writes.push_back(
            {section->id, section->filename, sectionFileName(section->order, section->type)});
        if (section->filename)
          currents.insert(*section->filename);
      }
      // Differs from the rule for scenes in that no set of known section files is asked: a file on
      // disk that belongs to no section of this group blocks the name.
      const NameTaken taken = [&](const std::string& name) {
        const std::string rel = dirRel + "/" + name;
        if (isProtected(rel) || otherNames.count(name))
          return true;
        if (currents.count(name))
          return false;
        auto exists = fileExists(root_, rel);
        return !exists || exists.value();
      };
      // Old names to delete once the whole plan is written. Example: A goes from 01.md to 02.md
      // and B from 02.md to 03.md. B is written first, so the list becomes 02.md, 01.md; by then
      // 02.md is A's new file and is kept, and only 01.md is deleted.
      std::vector<std::string> previous;
      for (const PlannedWrite& w : orderWrites(std::move(writes), taken)) {
        const model::Section* section = s_.getSectionById(w.id);
        const std::string rel = dirRel + "/" + w.target;
        const OrderedJson fm =
            sectionFrontMatterJson(*section, originalOf(f_.sectionFrontMatter, w.id));
        const std::string text =
            joinFrontMatter(writeYamlMapping(fm), content::htmlToMarkdown(section->content));
        if (auto s = writeFile(root_, rel, text); !s)
          return fail(s.error());
        r_.written.push_back(rel);
        f_.sectionFrontMatter[w.id] = fm;
        if (w.current && *w.current != w.target)
          previous.push_back(*w.current);
        take(s_.recordSectionFilename(w.id, w.target));
        take(s_.markSectionClean(w.id));
      }
      // Old names go once every section of the list has its new file, unless one took it over.
      for (const std::string& name : previous) {
        // The test runs over the whole list, not just the written group, and relies on the new
        // file names having been recorded in the loop above.
        const bool claimed = std::any_of(
            list.begin(), list.end(), [&](const model::Section& s) { return s.filename == name; });
        const std::string rel = dirRel + "/" + name;
        if (claimed || isProtected(rel))
          continue;
        removeFile(rel, "Failed to delete section file:");
      }
    }
  }

  // ------------------------------------------------------------------------------------------
  // Clean-up.

  void removeFile(const std::string& rel, const char* logPrefix) {
    // A file that is already gone is the result wanted, so it gives no warning. Other failures
    // become warnings and not errors: a leftover file must not stop the save from reaching
    // project.json.
    if (auto removed = deleteFile(root_, rel); removed) {
      r_.removed.push_back(rel);
      f_.knownSceneFiles.erase(rel);
    } else if (!removed.error().is(codes::kNotFound)) {
      std::cerr << logPrefix << ' ' << rel << " (" << removed.error().detail << ")\n";
      r_.warnings.push_back(removed.error().message);
    }
  }

  // Deletes leftover scene files of one chapter. It compares the folder with the file names
  // recorded in the state, so it has to run after the scenes are written; earlier, it would judge
  // by outdated names. Anything without the ".md" ending, including _meta.yaml, is passed over.
  void cleanup(const std::string& chapterId) {
    const model::Chapter* chapter = s_.findChapter(chapterId);
    if (!chapter || !chapter->dirname)
      return;
    const std::string dirRel = "content/body/" + *chapter->dirname;
    auto names = listDirectory(root_, dirRel);
    if (!names)
      return; // a missing or unlistable folder has nothing to clean
    std::set<std::string> keep;
    for (const model::Scene* scene : s_.getScenesByChapter(chapterId)) {
      if (scene->filename)
        keep.insert(*scene->filename);
    }
    for (const std::string& name : names.value()) {
      if (!endsWith(name, ".md") || keep.count(name))
        continue;
      const std::string rel = dirRel + "/" + name;
      if (isProtected(rel))
        continue;
      // The known set is asked first, which saves reading the file. A Markdown file that is
      // neither known nor carries a scene's id is kept.
      if (f_.knownSceneFiles.count(rel) || isCopyOfKnownScene(rel)) {
        removeFile(rel, "Failed to delete scene file:");
      }
    }
  }

  /// A stray file that is an older copy of one of the manuscript's scenes (its front matter
  /// names a scene id): a leftover of an interrupted save.
  bool isCopyOfKnownScene(const std::string& rel) {
    // Whatever goes wrong on the way (unreadable file, no front matter, bad YAML, no text id)
    // answers false, and the file stays. The id is looked up in the whole manuscript, so a copy of
    // a scene that now belongs to another chapter counts too.
    auto text = readFile(root_, rel);
    if (!text)
      return false;
    const FrontMatterText split = splitFrontMatter(text.value());
    if (!split.framed)
      return false;
    auto yaml = parseYamlMapping(split.yaml);
    if (!yaml)
      return false;
    const OrderedJson* id = member(&yaml.value().value, "id");
    return id && id->is_string() && s_.findScene(id->get<std::string>()) != nullptr;
  }

  // Deletes the files that moved scenes left in their former folders. In a whole save this comes
  // after the scene writes, and a failed write returns before it, so an old file is not removed
  // ahead of its replacement.
  void pendingRemovals() {
    for (const editing::PendingFileRemoval& removal : s_.takeReadyFileRemovals()) {
      // Both parts are checked as plain stored names before they are joined into a path that will
      // be deleted.
      if (!isStoredName(removal.directory) || !isStoredName(removal.filename))
        continue;
      const std::string rel = "content/body/" + removal.directory + "/" + removal.filename;
      if (isProtected(rel))
        continue;
      removeFile(rel, "Failed to delete scene file:");
    }
  }

  // ------------------------------------------------------------------------------------------
  // Side files and project.json.

  void sideFiles(bool everything) {
    // The lists are merged before the error is looked at, because files written or removed before
    // a failure still belong in the report.
    SideSaveResult side = saveSideFiles(f_, everything);
    r_.written.insert(r_.written.end(), side.written.begin(), side.written.end());
    r_.removed.insert(r_.removed.end(), side.removed.begin(), side.removed.end());
    r_.warnings.insert(r_.warnings.end(), side.warnings.begin(), side.warnings.end());
    if (side.error)
      fail(*side.error);
  }

  void manifest(const std::string& modified) {
    // The guard comes before anything is built or written. A refusal counts as an error with its
    // own code, so the project.json on disk stays as it was.
    if (auto refusal = emptyStateRefusal(s_, f_.root)) {
      std::cerr << "[saveProjectJson] " << *refusal << '\n';
      return fail(Error{"refused", *refusal, "empty in-memory state"});
    }
    // Taken before the JSON is built, so that the saved mark names the revision that went into the
    // file.
    const std::uint64_t revision = s_.projectJsonRevision();
    OrderedJson json = buildProjectJson(s_, f_, modified);
    if (auto s = writeProjectJson(root_, json); !s)
      return fail(s.error());
    r_.written.push_back(kProjectFileName);
    // Replaced only after the write, so the manifest in memory does not run ahead of the one on
    // disk.
    f_.manifest = std::move(json);
    take(s_.markProjectJsonSaved(revision));
  }

  // ------------------------------------------------------------------------------------------
  // Whole saves.

  void records(bool everything) {
    // Runs the record steps shared by the full and the incremental save. With `everything` set,
    // the dirty sets are ignored and each record is chosen.
    const model::Manuscript& m = s_.manuscript();
    // A copy, because the writes below set clean marks in the state while this selection is still
    // in use.
    const editing::DirtyState dirty = s_.dirty();
    // Ids are collected before the first write, so the lists are not walked while names are being
    // recorded in them.
    std::vector<std::string> chapterIds;
    for (const model::Chapter& c : m.chapters) {
      if (everything || dirty.dirtyChapterMetaIds.count(c.id))
        chapterIds.push_back(c.id);
    }
    for (const std::string& id : chapterIds) {
      chapterMeta(id);
      if (!ok())
        return;
    }
    std::vector<std::string> sceneIds;
    // Only folders that had a scene written can have gained a stale name, so the clean-up is
    // limited to these chapters.
    std::set<std::string> touchedChapters;
    for (const model::Scene& sc : m.scenes) {
      if (everything || dirty.dirtySceneIds.count(sc.id)) {
        sceneIds.push_back(sc.id);
        if (sc.chapterId)
          touchedChapters.insert(*sc.chapterId);
      }
    }
    scenes(sceneIds);
    if (!ok())
      return;
    std::vector<std::string> sectionIds;
    for (const auto* list : {&m.frontMatter, &m.backMatter}) {
      for (const model::Section& sec : *list) {
        if (everything || dirty.dirtySectionIds.count(sec.id))
          sectionIds.push_back(sec.id);
      }
    }
    sections(sectionIds);
    if (!ok())
      return;
    for (const model::Chapter& c : s_.manuscript().chapters) {
      if (everything || touchedChapters.count(c.id))
        cleanup(c.id);
    }
    pendingRemovals();
  }

private:
  ProjectFolder& f_;
  editing::EditorState& s_;
  SaveReport& r_;
  std::string root_;
};

std::string modifiedNow(const SaveOptions& options) {
  return options.now ? options.now() : model::nowTimestamp();
}

} // namespace

SaveReport saveProject(ProjectFolder& folder, editing::EditorState& state,
                       const SaveOptions& options) {
  SaveReport report;
  Writer w(folder, state, report);
  w.records(options.everything);
  // Each stage runs only if the one before it left no error. Since project.json comes last, a
  // failed save does not mark it as saved.
  if (w.ok())
    w.sideFiles(options.everything);
  if (w.ok())
    w.manifest(modifiedNow(options));
  if (!w.ok())
    std::cerr << "Failed to save project: " << report.error->message << '\n';
  return report;
}

SaveReport saveDirty(ProjectFolder& folder, editing::EditorState& state,
                     const SaveOptions& options) {
  SaveReport report;
  const editing::DirtyState& dirty = state.dirty();
  // Pending file removals count as work too, even when no record is dirty. When only navigation is
  // dirty, the record steps may find nothing to do, and project.json is still written.
  const bool anything = dirty.isDirty || dirty.navDirty || !dirty.dirtySceneIds.empty() ||
                        !dirty.dirtyChapterMetaIds.empty() || !dirty.dirtySectionIds.empty() ||
                        !state.pendingFileRemovals().empty();
  if (!anything && !options.everything)
    return report;
  Writer w(folder, state, report);
  w.records(options.everything);
  if (w.ok())
    w.manifest(modifiedNow(options));
  if (!w.ok())
    std::cerr << "Autosave failed: " << report.error->message << '\n';
  return report;
}

SaveReport saveProjectJson(ProjectFolder& folder, editing::EditorState& state,
                           const SaveOptions& options) {
  SaveReport report;
  Writer w(folder, state, report);
  w.manifest(modifiedNow(options));
  return report;
}

SaveReport saveChapterMeta(ProjectFolder& folder, editing::EditorState& state,
                           const std::string& chapterId) {
  SaveReport report;
  Writer(folder, state, report).chapterMeta(chapterId);
  return report;
}

// Like the other single-record calls, this leaves project.json alone, and an id that matches
// nothing gives an empty report without an error. The scene's former file, if the name changed,
// waits for cleanupChapterDirectory or a later whole save.
SaveReport saveScene(ProjectFolder& folder, editing::EditorState& state,
                     const std::string& sceneId) {
  SaveReport report;
  Writer(folder, state, report).scenes({sceneId});
  return report;
}

SaveReport saveSection(ProjectFolder& folder, editing::EditorState& state,
                       const std::string& sectionId) {
  SaveReport report;
  Writer(folder, state, report).sections({sectionId});
  return report;
}

SaveReport cleanupChapterDirectory(ProjectFolder& folder, editing::EditorState& state,
                                   const std::string& chapterId) {
  SaveReport report;
  Writer(folder, state, report).cleanup(chapterId);
  return report;
}

} // namespace folio::storage
