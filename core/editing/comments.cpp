/*
 * Keeps the comment records of each scene beside the ids of the comment spans in that scene's
 * content, and makes the two agree. Records live in sceneComments_, spans in anchors_, and deleted
 * records wait in deleted_ in case their span comes back. noteSceneContent takes the ids found
 * after an edit and moves or restores records to follow the spans; loadSceneAnchors sets the same
 * map without doing so. Edits to records go through changed(), while loads, selection and span
 * updates raise revision_ directly.
 */
#include "editing/comments.h"

#include "content/html_parser.h"
#include "content/node.h"
#include "model/ids.h"

#include <algorithm>

namespace folio::editing {

namespace {

// Walks the whole tree, as a marked node may sit at any depth. The set folds a comment that spans
// several nodes into one id.
void collectIds(const std::vector<content::Node>& nodes, std::set<std::string>& out) {
  for (const content::Node& node : nodes) {
    for (const content::Mark& mark : node.marks) {
      if (mark.type == content::MarkType::Comment && !mark.value.empty())
        out.insert(mark.value);
    }
    collectIds(node.children, out);
  }
}

// Stable, so records with equal stamps keep their stored order.
void sortByCreation(std::vector<CommentRecord>& records) {
  std::stable_sort(
      records.begin(), records.end(),
      [](const CommentRecord& a, const CommentRecord& b) { return a.createdAt < b.createdAt; });
}

} // namespace

bool isCommentId(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         id.find_first_not_of(model::kIdAlphabet) == std::string_view::npos;
}

std::set<std::string> commentIdsInContent(std::string_view html) {
  // The search is a cheap filter, not the answer: text that merely mentions the attribute name is
  // parsed and then yields no id.
  std::set<std::string> ids;
  // Most scenes carry no comment: they are not worth a parse on every keystroke's send.
  if (html.find("data-comment-id") == std::string_view::npos)
    return ids;
  collectIds(content::parseHtml(html).blocks, ids);
  return ids;
}

CommentStore::CommentStore(Options options) : options_(std::move(options)) {}

// Creates a record under a fresh id, or under `adoptId` when the caller already has one. Each
// refusal returns before anything is changed.
Edit<std::string> CommentStore::addComment(std::string_view sceneId, std::string text,
                                           std::optional<std::string> adoptId) {
  Edit<std::string> out;
  if (refusal_) {
    out.error = folio::Error{"comments_unreadable", *refusal_, {}};
    return out;
  }
  if (sceneId.empty()) {
    out.error = folio::Error{codes::kInvalidArgument, "Comments belong to a scene.", {}};
    return out;
  }
  std::string id;
  if (adoptId) {
    if (!isCommentId(*adoptId)) {
      out.error = folio::Error{codes::kInvalidArgument, "That is not a comment id.", {}};
      return out;
    }
    if (getCommentById(*adoptId)) {
      out.error = folio::Error{codes::kInvalidArgument, "That comment already exists.", {}};
      return out;
    }
    id = *adoptId;
  } else {
    // Deleted ids are avoided too: if an old span came back, it would otherwise attach itself to
    // an unrelated new comment. A supplied newId must in time give an unused id for the loop to
    // end.
    do {
      id = options_.newId ? options_.newId() : model::newId();
    } while (getCommentById(id) || deleted_.count(id) > 0);
  }
  const std::string now = options_.now ? options_.now() : model::nowTimestamp();
  CommentRecord record;
  record.id = id;
  record.text = std::move(text);
  record.createdAt = now;
  record.modifiedAt = now;
  sceneComments_[std::string(sceneId)].push_back(std::move(record));
  // Matters for an adopted id that was deleted earlier: the new record replaces the copy kept for
  // restoring.
  deleted_.erase(id);
  activeCommentId_ = id;
  changed();
  out.value = id;
  return out;
}

// The pointer refers into the scene's vector, so adding, deleting, moving or loading comments may
// invalidate it.
CommentRecord* CommentStore::find(std::string_view sceneId, std::string_view id) {
  auto scene = sceneComments_.find(sceneId);
  if (scene == sceneComments_.end())
    return nullptr;
  for (CommentRecord& r : scene->second) {
    if (r.id == id)
      return &r;
  }
  return nullptr;
}

void CommentStore::updateComment(std::string_view sceneId, std::string_view id,
                                 const CommentChanges& changes) {
  CommentRecord* record = find(sceneId, id);
  if (!record)
    return;
  if (changes.text)
    record->text = *changes.text;
  if (changes.resolved)
    record->resolved = *changes.resolved;
  // The stamp moves even when the new values equal the old ones. An unknown comment has already
  // returned above, with no change.
  record->modifiedAt = options_.now ? options_.now() : model::nowTimestamp();
  changed();
}

void CommentStore::deleteComment(std::string_view sceneId, std::string_view id) {
  auto scene = sceneComments_.find(sceneId);
  if (scene == sceneComments_.end())
    return;
  auto& records = scene->second;
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const CommentRecord& r) { return r.id == id; });
  if (it == records.end())
    return;
  // Copied before the erase, so that noteSceneContent can bring the record back if its span
  // reappears.
  deleted_[it->id] = {scene->first, *it};
  records.erase(it);
  // A scene has an entry in sceneComments_ only while it has records; move and loadSceneComments
  // keep to this as well.
  if (records.empty())
    sceneComments_.erase(scene);
  if (activeCommentId_ == id)
    activeCommentId_.reset();
  changed();
}

void CommentStore::resolveComment(std::string_view sceneId, std::string_view id) {
  updateComment(sceneId, id, CommentChanges{std::nullopt, true});
}

void CommentStore::unresolveComment(std::string_view sceneId, std::string_view id) {
  updateComment(sceneId, id, CommentChanges{std::nullopt, false});
}

std::vector<CommentRecord> CommentStore::getCommentsForScene(std::string_view sceneId) const {
  auto scene = sceneComments_.find(sceneId);
  if (scene == sceneComments_.end())
    return {};
  // Sorts a copy; the stored order is left alone.
  std::vector<CommentRecord> records = scene->second;
  sortByCreation(records);
  return records;
}

// Searches all scenes. As with find, the pointer lasts until the records next change.
const CommentRecord* CommentStore::getCommentById(std::string_view id) const {
  for (const auto& [sceneId, records] : sceneComments_) {
    for (const CommentRecord& r : records) {
      if (r.id == id)
        return &r;
    }
  }
  return nullptr;
}

std::optional<std::string> CommentStore::sceneOf(std::string_view id) const {
  for (const auto& [sceneId, records] : sceneComments_) {
    for (const CommentRecord& r : records) {
      if (r.id == id)
        return sceneId;
    }
  }
  return std::nullopt;
}

// Counts open comments only: a scene with three records, one of them resolved, gives 2.
int CommentStore::getCommentCount(std::string_view sceneId) const {
  auto scene = sceneComments_.find(sceneId);
  if (scene == sceneComments_.end())
    return 0;
  return static_cast<int>(std::count_if(scene->second.begin(), scene->second.end(),
                                        [](const CommentRecord& r) { return !r.resolved; }));
}

int CommentStore::unresolvedCount() const {
  int count = 0;
  for (const auto& [sceneId, records] : sceneComments_)
    count += getCommentCount(sceneId);
  return count;
}

// Selection raises the revision but does not touch dirty_. Setting the same id again does nothing.
void CommentStore::setActiveComment(std::optional<std::string> id) {
  if (activeCommentId_ == id)
    return;
  activeCommentId_ = std::move(id);
  ++revision_;
}

void CommentStore::clearActiveComment() { setActiveComment(std::nullopt); }

// Replaces the scene's records without touching dirty_, since loaded data is not an edit.
void CommentStore::loadSceneComments(std::string_view sceneId, std::vector<CommentRecord> records) {
  if (records.empty())
    sceneComments_.erase(std::string(sceneId));
  else
    sceneComments_[std::string(sceneId)] = std::move(records);
  ++revision_;
}

std::vector<CommentRecord> CommentStore::exportSceneComments(std::string_view sceneId) const {
  return getCommentsForScene(sceneId);
}

// Clears the data but still raises revision_ instead of setting it back, so a reader comparing
// revisions sees a change.
void CommentStore::reset() {
  sceneComments_.clear();
  activeCommentId_.reset();
  dirty_ = false;
  refusal_.reset();
  anchors_.clear();
  deleted_.clear();
  fileExtra_ = nlohmann::ordered_json::object();
  ++revision_;
}

// Returns the first other scene, in the map's order, whose noted content has the span.
std::optional<std::string> CommentStore::otherSceneHolding(const std::string& id,
                                                           std::string_view except) const {
  for (const auto& [sceneId, ids] : anchors_) {
    if (sceneId != except && ids.count(id) > 0)
      return sceneId;
  }
  return std::nullopt;
}

void CommentStore::move(const std::string& id, const std::string& from, const std::string& to) {
  auto scene = sceneComments_.find(from);
  if (scene == sceneComments_.end())
    return;
  auto& records = scene->second;
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const CommentRecord& r) { return r.id == id; });
  if (it == records.end())
    return;
  // Taken out before the erase, which would destroy it. `to` must differ from `from`, as it does
  // in both calls.
  CommentRecord record = std::move(*it);
  records.erase(it);
  if (records.empty())
    sceneComments_.erase(scene);
  sceneComments_[to].push_back(std::move(record));
  changed();
}

// Compares the scene's new span ids with the last ones noted. A cut from A and paste into B works
// in either order. If A is noted first, its record stays there unattached until B shows the id,
// and the first loop moves it. If B is first, A still holds the span, and the second loop moves
// the record once A loses it.
void CommentStore::noteSceneContent(std::string_view sceneId, std::set<std::string> ids) {
  const std::string scene(sceneId);
  std::set<std::string> before;
  if (auto it = anchors_.find(sceneId); it != anchors_.end())
    before = std::move(it->second);
  // Stored before the loops, because isAttached and otherSceneHolding read anchors_ and must see
  // the new state.
  anchors_[scene] = ids;
  // Which records are attached may have changed: worth an announcement, not a save.
  if (before != ids)
    ++revision_;

  for (const std::string& id : ids) {
    if (before.count(id) > 0)
      continue;
    if (const std::optional<std::string> owner = sceneOf(id)) {
      // A span of another scene's comment: a cut and paste when that scene lost it, a copy
      // (which owns nothing) when it still holds it.
      if (*owner != scene && !isAttached(id))
        move(id, *owner, scene);
      continue;
    }
    // The record returns to the scene where the span now is, which may differ from the one it was
    // deleted in.
    if (auto gone = deleted_.find(id); gone != deleted_.end()) {
      sceneComments_[scene].push_back(std::move(gone->second.second));
      deleted_.erase(gone);
      changed();
    }
  }
  // The span left this scene: when it now sits in one other scene (pasted there before this
  // scene's cut arrived), the record follows it.
  for (const std::string& id : before) {
    if (ids.count(id) > 0)
      continue;
    const std::optional<std::string> owner = sceneOf(id);
    if (!owner || *owner != scene)
      continue;
    if (const std::optional<std::string> holder = otherSceneHolding(id, scene))
      move(id, scene, *holder);
  }
}

// Sets the baseline for a scene without moving records. A scene with no baseline counts as holding
// no spans, so a copy of its comment noted elsewhere would take the record along.
void CommentStore::loadSceneAnchors(std::string_view sceneId, std::set<std::string> ids) {
  anchors_[std::string(sceneId)] = std::move(ids);
  ++revision_;
}

// Drops the spans alone: the scene's records stay and count as unattached.
void CommentStore::forgetScene(std::string_view sceneId) {
  if (auto it = anchors_.find(sceneId); it != anchors_.end()) {
    anchors_.erase(it);
    ++revision_;
  }
}

// True when the scene that owns the record also has its span. A copy of the span in another scene
// does not count.
bool CommentStore::isAttached(std::string_view id) const {
  const std::optional<std::string> owner = sceneOf(id);
  if (!owner)
    return false;
  auto it = anchors_.find(*owner);
  return it != anchors_.end() && it->second.count(std::string(id)) > 0;
}

nlohmann::json CommentStore::toJson() const {
  nlohmann::json scenes = nlohmann::json::object();
  for (const auto& [sceneId, unsorted] : sceneComments_) {
    nlohmann::json list = nlohmann::json::array();
    // Fetched again through getCommentsForScene to get the list in order of creation.
    for (const CommentRecord& r : getCommentsForScene(sceneId)) {
      list.push_back({{"id", r.id},
                      {"text", r.text},
                      {"createdAt", r.createdAt},
                      {"modifiedAt", r.modifiedAt},
                      {"resolved", r.resolved},
                      {"attached", isAttached(r.id)}});
    }
    scenes[sceneId] = std::move(list);
  }
  return {{"sceneComments", std::move(scenes)},
          {"activeCommentId",
           activeCommentId_ ? nlohmann::json(*activeCommentId_) : nlohmann::json(nullptr)},
          {"dirty", dirty_},
          {"unresolvedCount", unresolvedCount()},
          {"refusal", refusal_ ? nlohmann::json(*refusal_) : nlohmann::json(nullptr)}};
}

} // namespace folio::editing
