#pragma once
// project.json from the editor state: identity, the `settings` object and `structure`. Keys no
// built feature owns yet (settings of stores still to come, unknown keys at any level) are
// written back where they stood, and structure entries that were not loaded keep their place.

#include "editing/editor_state.h"
#include "storage/project_folder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace folio::storage {

/// The `settings` object: the editor state's keys under their rules, the keys of stores that
/// are not in memory as they were read (`activeTemplateId` defaulting to "builtin-classic"),
/// the `ai` object with `mode` first, and unknown keys in place.
OrderedJson buildSettingsJson(const editing::EditorState& state, const OrderedJson* original);

/// `structure`: front matter, body (parts interleaved with the chapters outside parts, empty
/// parts after them, then `_unassigned`) and back matter.
OrderedJson buildStructureJson(const editing::EditorState& state, const ProjectFolder& folder);

/// The whole manifest; `modified` is the time of this write.
OrderedJson buildProjectJson(const editing::EditorState& state, const ProjectFolder& folder,
                             const std::string& modified);

/// The refusal message when the editor state holds no chapters and no scenes while
/// content/body still holds chapter folders; nothing when the write may go ahead.
std::optional<std::string> emptyStateRefusal(const editing::EditorState& state,
                                             const std::filesystem::path& root);

/// The folder a chapter is written to when it has none yet: its name rule, unique among the
/// other chapters' folders, the folders of entries that were not loaded, and whatever else
/// already stands in content/body.
std::string newChapterDirname(const editing::EditorState& state, const ProjectFolder& folder,
                              const model::Chapter& chapter);

} // namespace folio::storage
