/*
 * Combines and serialises records of what editor operations changed. merge folds a later change
 * set into an earlier one, and toJson writes out the members that are set. A member added to
 * ChangeSet has to be handled in empty, merge and toJson alike, or its change is lost on the way.
 */
#include "editing/change_set.h"

namespace folio::editing {
namespace {

// The other set is taken as the later one. Each of its ids is erased from the opposite set here,
// so a removed record that comes back counts as changed: removed {a} merged with changed {a} gives
// changed {a}. An id in both of the other's sets ends as changed, since that loop runs last.
void mergeIds(std::set<std::string>& changed, std::set<std::string>& removed,
              const std::set<std::string>& otherChanged,
              const std::set<std::string>& otherRemoved) {
  for (const std::string& id : otherRemoved) {
    changed.erase(id);
    removed.insert(id);
  }
  for (const std::string& id : otherChanged) {
    removed.erase(id);
    changed.insert(id);
  }
}

// A missing key therefore stands for an empty set.
void putIds(nlohmann::json& out, const char* key, const std::set<std::string>& ids) {
  if (!ids.empty())
    out[key] = ids;
}

} // namespace

bool ChangeSet::empty() const {
  return parts.empty() && chapters.empty() && scenes.empty() && sections.empty() &&
         removedParts.empty() && removedChapters.empty() && removedScenes.empty() &&
         removedSections.empty() && !partOrder && !chapterOrder && fields.empty() && !dirty &&
         !navigation && !reset;
}

void ChangeSet::merge(const ChangeSet& other) {
  mergeIds(parts, removedParts, other.parts, other.removedParts);
  mergeIds(chapters, removedChapters, other.chapters, other.removedChapters);
  mergeIds(scenes, removedScenes, other.scenes, other.removedScenes);
  mergeIds(sections, removedSections, other.sections, other.removedSections);
  partOrder = partOrder || other.partOrder;
  chapterOrder = chapterOrder || other.chapterOrder;
  fields.insert(other.fields.begin(), other.fields.end());
  dirty = dirty || other.dirty;
  navigation = navigation || other.navigation;
  reset = reset || other.reset;
}

nlohmann::json ChangeSet::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  if (reset)
    out["reset"] = true;
  putIds(out, "parts", parts);
  putIds(out, "chapters", chapters);
  putIds(out, "scenes", scenes);
  putIds(out, "sections", sections);
  putIds(out, "removedParts", removedParts);
  putIds(out, "removedChapters", removedChapters);
  putIds(out, "removedScenes", removedScenes);
  putIds(out, "removedSections", removedSections);
  if (partOrder)
    out["partOrder"] = true;
  if (chapterOrder)
    out["chapterOrder"] = true;
  putIds(out, "fields", fields);
  if (dirty)
    out["dirty"] = true;
  if (navigation)
    out["navigation"] = true;
  return out;
}

} // namespace folio::editing
