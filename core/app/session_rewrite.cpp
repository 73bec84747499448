/*
 * Connects the rewrite engine to the session: it applies AI results to scenes, steps them back and
 * forward, and publishes the resulting state. rewrite_ works out the new scene HTML, the snapshot
 * hook passed to it saves the current scene, and setSceneFromRewriteLocked puts the HTML into
 * editor_. Once rewrite_ has been asked, the state is published on success and failure alike.
 * Nested calls, such as publishRewrites to rewriteStateJson, take mutex_ again, so it has to be a
 * recursive mutex. A process-wide pointer routes language-model warnings to one session's log.
 */
#include "app/session.h"

#include "ai/extraction.h"
#include "app/session_internal.h"
#include "content/content.h"
#include "content/text_diff.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace folio::app {

namespace {

using ai::rewrite::RewriteOp;

// The language-model code reports its warnings through one process-wide function; they go to
// the log of the session that started last.
std::mutex gWarningMutex;
// Guarded by gWarningMutex and not owned; stopRewrites must run before the session it points to is
// destroyed.
const Session* gWarningSession = nullptr;

// The lock is held during logLine, so stopRewrites cannot finish while a warning is still being
// written to that session. With no session registered, the text goes to standard error.
void toSessionLog(std::string_view text) {
  std::lock_guard lock(gWarningMutex);
  if (gWarningSession)
    gWarningSession->logLine(std::string(text));
  else
    std::cerr << text << '\n';
}

std::int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The names become the keys of the operations object in rewriteStateJson, so a change here changes
// what listeners receive.
constexpr std::array<std::pair<RewriteOp, const char*>, 4> kOps = {{
    {RewriteOp::Rewrite, "rewrite"},
    {RewriteOp::LineEdit, "lineEdit"},
    {RewriteOp::Expand, "expansion"},
    {RewriteOp::Dialogue, "dialogue"},
}};

const char* cacheNameOf(RewriteOp op) {
  switch (op) {
  case RewriteOp::Rewrite:
    return "rewriteCache";
  case RewriteOp::LineEdit:
    return "lineEditCache";
  case RewriteOp::Expand:
    return "expansionCache";
  case RewriteOp::Dialogue:
    return "dialogueCache";
  }
  // Reached by a value outside the enumerators above, which an enum can hold after a cast.
  return "rewriteCache";
}

/// The word diff the panel shows for a rewrite or expansion result, with its counts.
Json diffOf(const nlohmann::ordered_json& result, const char* textField) {
  // A missing text, or one that is not a string, gives JSON null rather than an empty diff, so the
  // two cases stay distinct.
  if (!result.is_object() || !result.contains(textField) || !result.contains("originalText") ||
      !result[textField].is_string() || !result["originalText"].is_string())
    return nullptr;
  Json entries = Json::array();
  int inserted = 0;
  int deleted = 0;
  for (const content::DiffSegment& segment : content::computeWordDiff(
           result["originalText"].get<std::string>(), result[textField].get<std::string>())) {
    const char* type = segment.kind == content::DiffKind::Insert   ? "insert"
                       : segment.kind == content::DiffKind::Delete ? "delete"
                                                                   : "equal";
    // The counts are of segments, not words: an Insert segment holding three words adds 1.
    inserted += segment.kind == content::DiffKind::Insert ? 1 : 0;
    deleted += segment.kind == content::DiffKind::Delete ? 1 : 0;
    entries.push_back({{"type", type}, {"value", segment.text}});
  }
  return Json{{"entries", entries}, {"inserted", inserted}, {"deleted", deleted}};
}

} // namespace

// An unknown scene gives an empty string, which cannot be told from a scene without text;
// rewriteStateJson therefore looks the scene up first.
std::string sceneTextOf(const editing::EditorState& editor, const std::string& sceneId) {
  const model::Scene* scene = editor.findScene(sceneId);
  return scene ? content::htmlToPlainTextPreserveParas(scene->content) : std::string();
}

// A chapter without scenes gives no value rather than an empty text. The collected pointers lead
// into the manuscript, so it must not change until the text is built.
std::optional<std::string> chapterTextOf(const editing::EditorState& editor,
                                         const std::string& chapterId) {
  std::vector<const model::Scene*> scenes;
  for (const model::Scene& scene : editor.manuscript().scenes)
    if (scene.chapterId && *scene.chapterId == chapterId)
      scenes.push_back(&scene);
  if (scenes.empty())
    return std::nullopt;
  // Scenes with the same order keep their manuscript sequence. Orders 2, 1, 1 come out as the two
  // 1s as they stood, then the 2.
  std::stable_sort(scenes.begin(), scenes.end(), [](const model::Scene* a, const model::Scene* b) {
    return a->order < b->order;
  });
  std::vector<std::string> html;
  for (const model::Scene* scene : scenes)
    html.push_back(scene->content);
  return ai::rewrite::chapterDialogueText(html);
}

void Session::startRewrites() {
  // The log is given this callback to run its writes under mutex_, so they do not overlap with
  // other work that holds it.
  analysisLog_ = std::make_unique<ai::AnalysisLog>([this](const std::function<void()>& write) {
    std::lock_guard lock(mutex_);
    write();
  });
  std::lock_guard lock(gWarningMutex);
  gWarningSession = this;
  ai::setAIWarningSink(&toSessionLog);
}

// Gives up the sink only if it still belongs to this session. If A starts and then B, stopping A
// changes nothing and B keeps receiving warnings.
void Session::stopRewrites() {
  std::lock_guard lock(gWarningMutex);
  if (gWarningSession == this) {
    gWarningSession = nullptr;
    ai::setAIWarningSink(nullptr);
  }
}

// Sets the project on each access, so the log follows the current project path. startRewrites must
// have created analysisLog_ first.
ai::AnalysisLog& Session::analysisLog() {
  analysisLog_->setProject(projectPath());
  return *analysisLog_;
}

Json Session::rewriteStateJson() const {
  std::lock_guard lock(mutex_);
  Json ops = Json::object();
  for (const auto& [op, name] : kOps) {
    const ai::rewrite::OperationState& s = rewrite_.state(op);
    bool outdated = false;
    // The flag needs both a target and a result, and stays false if the target is gone. A dialogue
    // target is a chapter; for the other operations it is a scene.
    if (!s.targetId.empty() && !s.result.is_null()) {
      if (op == RewriteOp::Dialogue) {
        if (auto text = chapterTextOf(editor_, s.targetId))
          outdated = rewrite_.isDialogueCacheOutdated(s.targetId, *text);
      } else if (editor_.findScene(s.targetId)) {
        outdated = rewrite_.isSceneCacheOutdated(cacheNameOf(op), s.targetId,
                                                 sceneTextOf(editor_, s.targetId));
      }
    }
    // The result passes through text to turn its ordered JSON type into Json. An empty target or
    // error becomes null, and line edits and dialogue carry a null diff.
    ops[name] = Json{{"running", s.running},
                     {"result", Json::parse(s.result.dump())},
                     {"targetId", s.targetId.empty() ? Json() : Json(s.targetId)},
                     {"error", s.error.empty() ? Json() : Json(s.error)},
                     {"outdated", outdated},
                     {"diff", op == RewriteOp::Rewrite  ? diffOf(s.result, "rewrittenText")
                              : op == RewriteOp::Expand ? diffOf(s.result, "expandedText")
                                                        : Json()}};
  }
  return Json{{"mode", rewrite_.mode()},
              {"dimensions", rewrite_.activeDimensions()},
              {"operations", ops},
              {"canUndo", rewrite_.canUndo()},
              {"canRedo", rewrite_.canRedo()},
              {"skipCostConfirm", editor_.projectSettings().skipAnalysisCostConfirm}};
}

// Autosave depends on the AI cache and not on events: a session without listeners still schedules
// it, whereas without an open folder there is nowhere to save.
void Session::publishRewrites() {
  if (options_.events)
    options_.events->publish(events::kRewritesChanged, rewriteStateJson());
  if (rewrite_.aiCacheDirty() && folder_)
    scheduleAutosave();
}

// The returned hook captures this, so it must not outlive the session, and it uses session state,
// so mutex_ must be held when it runs. Its third argument is ignored.
ai::rewrite::SnapshotHook Session::rewriteSnapshotHookLocked() {
  // The snapshot guards the text the author sees right now (the page sends the editor's
  // pending text first), and it is on disk before the scene changes: otherwise a crash
  // between the two could leave a changed scene with no way back.
  return [this](const std::string& sceneId, std::string_view label, const std::string&) -> Status {
    if (!state_.projectHandle)
      return Error{session_codes::kNoProject, "Open a project first.", {}};
    auto snapshot =
        createSnapshot(sceneId, std::string(label), std::string(ai::rewrite::kSnapshotTrigger));
    if (!snapshot)
      return Error{session_codes::kNotFound, "The scene no longer exists.", {}};
    if (Status saved = snapshots_.saveDirtySnapshots(*state_.projectHandle); !saved) {
      // Takes the unsaved snapshot back out of memory and publishes the list again, so the author
      // is not shown a restore point that never reached the disk.
      snapshots_.deleteSnapshot(sceneId, snapshot->id);
      publishSnapshots(sceneId);
      log("Failed to save the snapshot before an AI change: " + saved.error().message);
      return Error{saved.error().code,
                   "The snapshot before this change could not be saved, so nothing was changed.",
                   saved.error().message};
    }
    return {};
  };
}

Status Session::setSceneFromRewriteLocked(const std::string& sceneId, const std::string& html) {
  if (!editor_.findScene(sceneId))
    return Error{session_codes::kNotFound, "The scene no longer exists.", {}};
  auto edit = editor_.updateSceneContent(sceneId, html);
  // Runs before the result is examined, so changes recorded by the editor are reported even when
  // it also returns an error.
  afterEdit(edit.changes);
  if (!edit.ok())
    return Error{edit.error->code, edit.error->message, edit.error->detail};
  return {};
}

Result<std::string> Session::applyRewrite(const std::string& sceneId, RewriteOp which,
                                          const std::string& text,
                                          const std::optional<std::string>& editedSceneHtml) {
  std::lock_guard lock(mutex_);
  const model::Scene* scene = editor_.findScene(sceneId);
  if (!scene)
    return Error{session_codes::kNotFound, "The scene no longer exists.", {}};
  // A copy, because scene points into the editor's manuscript, which the later steps change.
  const std::string before = scene->content;
  auto next = rewrite_.applyRewrite(sceneId, which, text, before, editedSceneHtml,
                                    rewriteSnapshotHookLocked(), wallMs());
  if (!next) {
    publishRewrites();
    return next.error();
  }
  Status set = setSceneFromRewriteLocked(sceneId, next.value());
  publishRewrites();
  if (!set)
    return set.error();
  // Looked up again after the edit, so the caller gets the content the editor now holds.
  return editor_.findScene(sceneId)->content;
}

Result<ai::rewrite::LineEditOutcome> Session::acceptLineEdit(const std::string& sceneId,
                                                             std::size_t index) {
  std::lock_guard lock(mutex_);
  const model::Scene* scene = editor_.findScene(sceneId);
  if (!scene)
    return Error{session_codes::kNotFound, "The scene no longer exists.", {}};
  auto outcome = rewrite_.acceptLineEdit(sceneId, index, scene->content,
                                         rewriteSnapshotHookLocked(), wallMs());
  // A successful outcome can still leave the text as it was; the scene is then not set, so
  // afterEdit does not run for nothing.
  if (outcome && outcome.value().changed)
    if (Status set = setSceneFromRewriteLocked(sceneId, outcome.value().html); !set) {
      publishRewrites();
      return set.error();
    }
  publishRewrites();
  return outcome;
}

Result<ai::rewrite::LineEditOutcome> Session::acceptAllLineEdits(const std::string& sceneId) {
  std::lock_guard lock(mutex_);
  const model::Scene* scene = editor_.findScene(sceneId);
  if (!scene)
    return Error{session_codes::kNotFound, "The scene no longer exists.", {}};
  // rewrite_ returns one HTML text for all the edits, so the scene is set once instead of once per
  // edit.
  auto outcome =
      rewrite_.acceptAllLineEdits(sceneId, scene->content, rewriteSnapshotHookLocked(), wallMs());
  if (outcome && outcome.value().changed)
    if (Status set = setSceneFromRewriteLocked(sceneId, outcome.value().html); !set) {
      publishRewrites();
      return set.error();
    }
  publishRewrites();
  return outcome;
}

// The step holds a scene id and the HTML to put back. If the scene is gone or the editor refuses
// the text, the caller gets no value, the same as when there is nothing to undo.
std::optional<std::pair<std::string, std::string>> Session::undoRewrite() {
  std::lock_guard lock(mutex_);
  auto step = rewrite_.undoRewrite();
  if (step && !setSceneFromRewriteLocked(step->first, step->second))
    step.reset();
  publishRewrites();
  return step;
}

// Handles a failed step as undoRewrite does. Neither of the two passes the snapshot hook, which
// serves the applying of results.
std::optional<std::pair<std::string, std::string>> Session::redoRewrite() {
  std::lock_guard lock(mutex_);
  auto step = rewrite_.redoRewrite();
  if (step && !setSceneFromRewriteLocked(step->first, step->second))
    step.reset();
  publishRewrites();
  return step;
}

} // namespace folio::app
