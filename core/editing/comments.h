#pragma once
// The comment store: the private notes an author pins to passages of scenes. A comment is a
// record here and a span of its scene's content that carries the same id. The two halves can
// part (the text was deleted, another comment was laid over the whole passage, a replace ran
// across it); the record is then detached, never dropped, and joins its span again when the
// id comes back (an undo, a paste of the cut text, "Attach to selection").
//
// The store learns where the ids are from the scenes' content (`noteSceneContent`), so the
// answer "which comments are attached" has one source whatever changed the text.

#include "editing/edit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

struct CommentRecord {
  std::string id;
  std::string text;
  std::string createdAt;
  std::string modifiedAt;
  bool resolved = false;
  /// Keys of the stored record that this version does not use, kept in their order so a save
  /// writes them back.
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();

  bool operator==(const CommentRecord&) const = default;
};

/// What `updateComment` may change; absent fields stay as they are.
struct CommentChanges {
  std::optional<std::string> text;
  std::optional<bool> resolved;
};

/// An id a comment span may carry: 1 to 64 characters of the id alphabet. New comments get
/// 21-character ids; spans written elsewhere may carry others, and their records are kept.
bool isCommentId(std::string_view id);

/// The comment ids a content fragment carries, in no particular order.
std::set<std::string> commentIdsInContent(std::string_view html);

class CommentStore {
public:
  struct Options {
    /// ISO timestamps; the system clock when empty.
    std::function<std::string()> now;
    /// New ids; random ids when empty.
    std::function<std::string()> newId;
  };

  CommentStore() = default;
  explicit CommentStore(Options options);

  // ---- The operations of the store.
  /// A new record with `text` becomes the active comment. `adoptId` gives a span that has no
  /// record one (so the author can write or remove it); it must be a valid id no record uses.
  Edit<std::string> addComment(std::string_view sceneId, std::string text = "",
                               std::optional<std::string> adoptId = std::nullopt);
  /// Merges the changes and stamps `modifiedAt`; nothing for an unknown id.
  void updateComment(std::string_view sceneId, std::string_view id, const CommentChanges& changes);
  /// Removes the record (remembered for this session, so an undo that brings its span back
  /// brings the record back too). Clears the active comment when it was this one.
  void deleteComment(std::string_view sceneId, std::string_view id);
  void resolveComment(std::string_view sceneId, std::string_view id);
  void unresolveComment(std::string_view sceneId, std::string_view id);

  /// The scene's records, oldest first.
  std::vector<CommentRecord> getCommentsForScene(std::string_view sceneId) const;
  const CommentRecord* getCommentById(std::string_view id) const;
  /// The scene that holds the record, if any.
  std::optional<std::string> sceneOf(std::string_view id) const;
  /// Unresolved comments of the scene.
  int getCommentCount(std::string_view sceneId) const;
  /// Unresolved comments of the whole project.
  int unresolvedCount() const;

  void setActiveComment(std::optional<std::string> id);
  void clearActiveComment();
  const std::optional<std::string>& activeCommentId() const { return activeCommentId_; }

  /// Replaces one scene's records (the loader's call); marks nothing dirty.
  void loadSceneComments(std::string_view sceneId, std::vector<CommentRecord> records);
  std::vector<CommentRecord> exportSceneComments(std::string_view sceneId) const;
  /// Every scene with at least one record, by scene id.
  const std::map<std::string, std::vector<CommentRecord>, std::less<>>& sceneComments() const {
    return sceneComments_;
  }
  bool isDirty() const { return dirty_; }
  void markClean() {
    dirty_ = false;
    ++revision_;
  }
  /// Empties the store (a project closed).
  void reset();

  // ---- Anchors: which records still have their span.
  /// Tells the store which ids a scene's content now carries. An id that newly appears in a
  /// scene takes its record along when the span it left is gone (text cut from one scene and
  /// pasted into another), and brings back a record deleted this session. An id that leaves
  /// a scene while another scene holds it moves its record there.
  void noteSceneContent(std::string_view sceneId, std::set<std::string> ids);
  /// The ids a scene carried when the project opened: taken as they are, nothing moves.
  void loadSceneAnchors(std::string_view sceneId, std::set<std::string> ids);
  /// The scene is gone; its records stay, detached.
  void forgetScene(std::string_view sceneId);
  /// True when the record's own scene carries its id.
  bool isAttached(std::string_view id) const;

  // ---- A comments file that could not be read is kept as it is, and no comment is added
  // until it can be, so nothing the author wrote before is overwritten.
  void refuseNewComments(std::string sentence) { refusal_ = std::move(sentence); }
  const std::optional<std::string>& refusal() const { return refusal_; }

  /// Keys of the comments file beside `type` and `scenes`, written back where they stood.
  const nlohmann::ordered_json& fileExtra() const { return fileExtra_; }
  void setFileExtra(nlohmann::ordered_json extra) { fileExtra_ = std::move(extra); }

  /// Bumped by every change, so callers can tell whether to announce one.
  std::uint64_t revision() const { return revision_; }

  /// `sceneComments` (each record with `attached`), `activeCommentId`, `dirty`,
  /// `unresolvedCount` and `refusal`: what the page's mirror holds.
  nlohmann::json toJson() const;

private:
  CommentRecord* find(std::string_view sceneId, std::string_view id);
  void changed() {
    dirty_ = true;
    ++revision_;
  }
  /// Moves a live record to another scene.
  void move(const std::string& id, const std::string& from, const std::string& to);
  std::optional<std::string> otherSceneHolding(const std::string& id,
                                               std::string_view except) const;

  Options options_;
  std::map<std::string, std::vector<CommentRecord>, std::less<>> sceneComments_;
  std::optional<std::string> activeCommentId_;
  bool dirty_ = false;
  std::uint64_t revision_ = 0;
  std::optional<std::string> refusal_;
  /// Scene id → the comment ids its content carries.
  std::map<std::string, std::set<std::string>, std::less<>> anchors_;
  /// Records deleted this session, by id, with the scene they were in.
  std::map<std::string, std::pair<std::string, CommentRecord>, std::less<>> deleted_;
  nlohmann::ordered_json fileExtra_ = nlohmann::ordered_json::object();
};

} // namespace folio::editing
