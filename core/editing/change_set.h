#pragma once
// What one editor operation changed, by id and field name. A change set is small whatever the
// manuscript's size, so the session can publish one with every operation and a mirror can
// fetch only what it names (EditorState::patchJson builds that payload).

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace folio::editing {

struct ChangeSet {
  /// Records added or changed, by id.
  std::set<std::string> parts;
  std::set<std::string> chapters;
  std::set<std::string> scenes;
  std::set<std::string> sections;
  /// Records removed, by id.
  std::set<std::string> removedParts;
  std::set<std::string> removedChapters;
  std::set<std::string> removedScenes;
  std::set<std::string> removedSections;
  /// The order of the `parts` or `chapters` list changed (scene and section order is the
  /// records' own `order` field, so those show up as changed records).
  bool partOrder = false;
  bool chapterOrder = false;
  /// Top-level fields of the state that changed, by their JSON key ("projectTitle",
  /// "activeSceneId", "sidebarWidth", ...).
  std::set<std::string> fields;
  /// The dirty bookkeeping changed.
  bool dirty = false;
  /// The back or forward stack changed.
  bool navigation = false;
  /// The whole manuscript was replaced (load or close): a mirror takes a full snapshot.
  bool reset = false;

  bool empty() const;
  /// Adds `other` to this set; a record added here and removed there counts as removed.
  void merge(const ChangeSet& other);
  /// The ids and names above as JSON arrays and flags; empty members are left out.
  nlohmann::json toJson() const;
};

} // namespace folio::editing
