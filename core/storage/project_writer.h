#pragma once
// The disk side of saving: chapter metadata, scene and section files, side files and
// project.json, written from the editor state's records and dirty sets through atomic writes.
//
// Rules that keep data safe:
// - a record is marked clean right after its own file is written;
// - a file that failed to load (or whose path was rejected) is never written over or removed;
// - renumbering renames are ordered so that no scene's old file is written over before that
//   scene has been written under its new name (a pure swap of two equal names gives one of
//   them a "-2" suffix instead of overwriting);
// - the clean-up of a chapter folder removes only files this session knows to be stale copies
//   of scenes, never a file it cannot account for;
// - project.json is written last, and never when the empty-state guard refuses.

#include "editing/editor_state.h"
#include "storage/project_folder.h"
#include "storage/result.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folio::storage {

struct SaveOptions {
  /// Write every record and side file as if each were dirty (`check --resave`).
  bool everything = false;
  /// The `modified` time of project.json; the system clock when empty.
  std::function<std::string()> now;
};

struct SaveReport {
  /// Project-relative paths, in the order they were written or removed.
  std::vector<std::string> written;
  std::vector<std::string> removed;
  /// Things the author should know that did not stop the save (a folder that could not be
  /// renamed, a record that was not written because its file could not be read at open).
  std::vector<std::string> warnings;
  /// What the editor state recorded (file and folder names, clean marks), for its mirrors.
  editing::ChangeSet changes;
  std::optional<Error> error;

  bool ok() const { return !error.has_value(); }
};

/// Full save: dirty chapter metadata, dirty scenes, dirty sections, the clean-up of the
/// chapters that hold a dirty scene, scene files left behind by moves, dirty side files, then
/// project.json. Stops at the first failure (`error` set); what was written stays written.
SaveReport saveProject(ProjectFolder& folder, editing::EditorState& state,
                       const SaveOptions& options = {});

/// Incremental save (autosave): the same without side files; does nothing when the editor
/// state is neither dirty nor navigation-dirty.
SaveReport saveDirty(ProjectFolder& folder, editing::EditorState& state,
                     const SaveOptions& options = {});

/// Writes only project.json, under the empty-state guard.
SaveReport saveProjectJson(ProjectFolder& folder, editing::EditorState& state,
                           const SaveOptions& options = {});

/// Single records, for the lifecycle's own steps.
SaveReport saveChapterMeta(ProjectFolder& folder, editing::EditorState& state,
                           const std::string& chapterId);
SaveReport saveScene(ProjectFolder& folder, editing::EditorState& state,
                     const std::string& sceneId);
SaveReport saveSection(ProjectFolder& folder, editing::EditorState& state,
                       const std::string& sectionId);
SaveReport cleanupChapterDirectory(ProjectFolder& folder, editing::EditorState& state,
                                   const std::string& chapterId);

} // namespace folio::storage
