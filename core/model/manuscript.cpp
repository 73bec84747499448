/*
 * Derives reading order, part groups and inherited scene context from flat lists of chapters,
 * scenes and parts. Chapters are taken in the order of their list, while scenes are sorted by
 * their `order` value inside a chapter. The scene and group results hold pointers into the
 * caller's vectors, so those vectors must outlive the results and must not be resized meanwhile.
 * getChapterScenes is the shared step behind both the global order and the scene context.
 */
#include "model/manuscript.h"

#include <algorithm>

namespace folio::model {
namespace {

void apply(std::optional<std::string>& running, const std::optional<std::string>& value) {
  if (value && !value->empty())
    running = value;
}

} // namespace

const std::vector<std::string>& purposeTags() {
  static const std::vector<std::string> tags = {
      "Introduction", "Rising Action", "Climax",    "Falling Action", "Resolution",
      "Exposition",   "Subplot",       "Flashback", "Dream Sequence"};
  return tags;
}

std::string getManuscriptType(long long wordCount) {
  // Each limit belongs to the longer class: 7,499 words is a "Short Story", 7,500 a "Novelette".
  if (wordCount < 1'000)
    return "Flash Fiction";
  if (wordCount < 7'500)
    return "Short Story";
  if (wordCount < 17'500)
    return "Novelette";
  if (wordCount < 40'000)
    return "Novella";
  return "Novel";
}

std::vector<const Scene*> getChapterScenes(const std::vector<Scene>& scenes,
                                           std::string_view chapterId) {
  std::vector<const Scene*> out;
  for (const Scene& scene : scenes) {
    if (scene.chapterId && *scene.chapterId == chapterId)
      out.push_back(&scene);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Scene* a, const Scene* b) { return a->order < b->order; });
  return out;
}

std::vector<const Scene*> getGlobalSceneOrder(const std::vector<Chapter>& chapters,
                                              const std::vector<Scene>& scenes) {
  std::vector<const Scene*> out;
  out.reserve(scenes.size());
  for (const Chapter& chapter : chapters) {
    // Every chapter scans the full scene list, so the cost grows with chapters times scenes. A
    // scene whose chapter id matches no chapter is never picked up.
    const auto chapterScenes = getChapterScenes(scenes, chapter.id);
    out.insert(out.end(), chapterScenes.begin(), chapterScenes.end());
  }
  return out;
}

std::vector<ChapterGroup> getChaptersByPart(const std::vector<Chapter>& chapters,
                                            const std::vector<Part>& parts) {
  auto findPart = [&](const std::optional<std::string>& id) -> const Part* {
    if (!id)
      return nullptr;
    for (const Part& part : parts) {
      if (part.id == *id)
        return &part;
    }
    return nullptr;
  };
  std::vector<ChapterGroup> groups;
  for (const Chapter& chapter : chapters) {
    // Only the previous group is compared, so a part can occur more than once: chapters in parts
    // A, B, A give three groups. Neighbouring chapters without a part share one group, because two
    // empty optionals are equal.
    if (groups.empty() || groups.back().partId != chapter.partId) {
      ChapterGroup group;
      group.partId = chapter.partId;
      // For an unknown part id this is null while partId keeps the id, so such chapters stay apart
      // from those with no part at all.
      group.part = findPart(chapter.partId);
      groups.push_back(std::move(group));
    }
    groups.back().chapters.push_back(&chapter);
  }
  for (const Part& part : parts) {
    const bool owns = std::any_of(chapters.begin(), chapters.end(), [&](const Chapter& c) {
      return c.partId && *c.partId == part.id;
    });
    if (!owns) {
      ChapterGroup group;
      group.partId = part.id;
      group.part = &part;
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

bool showPartRows(const std::vector<Part>& parts) { return parts.size() > 1; }

SceneContext getEffectiveSceneContext(const std::vector<Scene>& scenes, std::string_view sceneId) {
  SceneContext context;
  const auto target =
      std::find_if(scenes.begin(), scenes.end(), [&](const Scene& s) { return s.id == sceneId; });
  if (target == scenes.end())
    return context;
  if (!target->chapterId) {
    apply(context.locationId, target->locationId);
    apply(context.timelineDate, target->timelineDate);
    apply(context.timelineLabel, target->timelineLabel);
    return context;
  }
  // Example: scene 1 sets location L, scene 2 sets nothing and scene 3, the target, sets only a
  // date. The result is location L with the date of scene 3.
  for (const Scene* scene : getChapterScenes(scenes, *target->chapterId)) {
    apply(context.locationId, scene->locationId);
    apply(context.timelineDate, scene->timelineDate);
    apply(context.timelineLabel, scene->timelineLabel);
    // Comparing addresses works because getChapterScenes returns pointers into the same `scenes`
    // vector; scenes after the target must not affect it.
    if (scene == &*target)
      break;
  }
  return context;
}

} // namespace folio::model
