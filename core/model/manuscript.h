#pragma once
// Whole-manuscript views: reading order of scenes, chapters grouped by part, the context a
// scene inherits from the scenes before it, and the book's length class.

#include "model/records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

/// The purpose tags offered for scenes.
const std::vector<std::string>& purposeTags();

/// "Flash Fiction" (below 1,000 words), "Short Story" (below 7,500), "Novelette" (below
/// 17,500), "Novella" (below 40,000), otherwise "Novel".
std::string getManuscriptType(long long wordCount);

/// Chapters in list order and, within each, its scenes by `order`. Unassigned scenes and
/// scenes of unknown chapters are not part of it.
std::vector<const Scene*> getGlobalSceneOrder(const std::vector<Chapter>& chapters,
                                              const std::vector<Scene>& scenes);

/// The scenes of one chapter by `order` (ties keep list order).
std::vector<const Scene*> getChapterScenes(const std::vector<Scene>& scenes,
                                           std::string_view chapterId);

struct ChapterGroup {
  const Part* part = nullptr; // none: chapters outside parts (or of an unknown part)
  std::optional<std::string> partId;
  std::vector<const Chapter*> chapters;
};

/// A new group starts whenever a chapter's part differs from the previous chapter's; parts
/// that own no chapter follow as empty groups, in part order.
std::vector<ChapterGroup> getChaptersByPart(const std::vector<Chapter>& chapters,
                                            const std::vector<Part>& parts);

/// Part rows are shown only when the book has more than one part.
bool showPartRows(const std::vector<Part>& parts);

struct SceneContext {
  std::optional<std::string> locationId;
  std::optional<std::string> timelineDate;
  std::optional<std::string> timelineLabel;

  bool operator==(const SceneContext&) const = default;
};

/// The location and in-story time in force at a scene: walking its chapter's scenes in
/// `order` up to and including it, every set value replaces the running one. An empty
/// string counts as unset. Nothing crosses a chapter boundary; an unassigned scene has only
/// its own values.
SceneContext getEffectiveSceneContext(const std::vector<Scene>& scenes, std::string_view sceneId);

} // namespace folio::model
