#pragma once
// The rewrite panel's state in the core: the four operations (rewrite, line edit, expansion,
// dialogue) with their results and errors, the mode and dimensions, the undo history of
// applied changes, and the per-scene result caches that reference/ai-suggestions.json keeps.
//
// The store decides; it never touches the editor or the network. A caller starts an operation
// (and gets the prompt to send), hands back the answer or the failure, and applies results
// through the functions below, which take the "before" snapshot through the given hook first:
// when the snapshot fails, nothing changes.

#include "base/result.h"
#include "storage/project_folder.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai::rewrite {

enum class RewriteOp { Rewrite, LineEdit, Expand, Dialogue };

inline constexpr std::array<std::string_view, 3> REWRITE_OP_MODE = {
    "meaning_preserving", "continuity_preserving", "suggestions"};
inline constexpr std::array<std::string_view, 6> REWRITE_DIMENSION = {
    "voice", "tone", "diction", "syntax", "figurative_language", "structural_style"};
inline constexpr std::size_t MAX_UNDO_HISTORY = 50;
inline constexpr std::string_view kAISuggestionsPath = "reference/ai-suggestions.json";
inline constexpr std::string_view kSnapshotTrigger = "auto-before-rewrite";

/// "Before AI rewrite", "Before AI line edit", "Before AI expansion" (none for dialogue).
std::string_view snapshotLabel(RewriteOp op);

/// Editor document positions of a selection.
struct SelectionRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
  bool operator==(const SelectionRange&) const = default;
};

struct HistoryEntry {
  std::string sceneId;
  std::string originalContent;
  std::string rewrittenContent;
  std::int64_t appliedAt = 0;
};

/// What the caller sends for a started operation.
struct OutgoingRequest {
  std::uint64_t token = 0;
  std::string system;
  std::string user;
  int maxTokens = 8192;
  bool jsonObjectFormat = false;
  /// The answer will probably not fit in `maxTokens`; the panel warns before sending.
  bool likelyTruncated = false;
};

struct StartOptions {
  /// The selected text (blocks joined by a blank line); blank means the whole scene.
  std::string selectionText;
  std::optional<SelectionRange> selectionRange;
};

/// The text a dialogue analysis sends for a chapter: every scene's paragraph text in order,
/// empty ones included, joined by a line "---" between blank lines.
std::string chapterDialogueText(const std::vector<std::string>& sceneHtmlInOrder);

/// Estimated tokens of the answer an operation gets for `text` (about four characters a token,
/// with the operation's typical growth: a rewrite about as long, an expansion twice as long, a
/// line edit quoting most sentences twice).
std::int64_t estimateAnswerTokens(RewriteOp op, std::string_view text);
bool likelyToOutrun(RewriteOp op, std::string_view text, int maxTokens);

struct EditorBlock {
  /// Position of the block's first character.
  std::int64_t start = 0;
  /// The block's text, one character (UTF-16 unit) per editor position; inline atoms stand as
  /// one character each.
  std::string text;
};

struct PassageQuery {
  /// The text the result was made for.
  std::string originalText;
  /// The recorded range mapped through the edits made since; none when the mapping lost it.
  std::optional<SelectionRange> mappedRange;
  std::vector<EditorBlock> blocks;
};

/// Where a selection result goes: the mapped range while it still holds the original text,
/// else the original text's only occurrence; otherwise "The passage has changed since this
/// rewrite was made. Run it again." A result for a passage never goes to the whole scene.
Result<SelectionRange> locatePassage(const PassageQuery& query);

/// The document text between two positions, non-empty blocks joined by a blank line, trimmed.
std::string textBetween(const std::vector<EditorBlock>& blocks, SelectionRange range);

using SnapshotHook = std::function<Status(const std::string& sceneId, std::string_view label,
                                          const std::string& contentBefore)>;

struct OperationState {
  bool running = false;
  nlohmann::ordered_json result = nullptr;
  std::string targetId;
  std::string error;
  std::uint64_t token = 0;
};

struct LineEditOutcome {
  std::string html;
  /// The warning toast, when some edit could not be matched.
  std::string warning;
  bool changed = false;
};

class RewriteStore {
public:
  // Mode and dimensions.
  const std::string& mode() const { return mode_; }
  /// False (and unchanged) for an unknown mode.
  bool setRewriteMode(std::string_view mode);
  /// Turning off the last active dimension is ignored.
  void toggleDimension(std::string_view dimension);
  /// The active dimensions in their fixed order.
  std::vector<std::string> activeDimensions() const;

  const OperationState& state(RewriteOp op) const { return ops_[index(op)]; }

  /// Starts an operation on `targetId` (a scene, or a chapter for dialogue): nothing when the
  /// same operation runs, without a key, or when the text to send is blank. `wholeText` is the
  /// scene's (chapter's) paragraph text, whose fingerprint the cache keeps.
  std::optional<OutgoingRequest> start(RewriteOp op, const std::string& targetId,
                                       std::string_view wholeText, const StartOptions& options,
                                       bool hasKey, const nlohmann::ordered_json* profile);

  /// The answer of the request `token`; ignored when that request is no longer the
  /// operation's current one (cancelled or replaced).
  void finishWithAnswer(RewriteOp op, std::uint64_t token, std::string_view answer,
                        std::string_view nowIso);
  /// A failure; "cancelled" ends silently.
  void finishWithError(RewriteOp op, std::uint64_t token, const Error& error);
  /// Clears every running flag and returns the tokens of the requests to abort: all of them.
  std::vector<std::uint64_t> cancelRewrite();
  /// Clears results, errors and running flags; keeps mode, dimensions and caches.
  void resetRewrite();

  // Applying.

  /// Applies the rewrite (or expansion) result of `sceneId`. For a whole-scene result the new
  /// markup is made from `text`; a selection result needs `editedSceneHtml`, the scene's
  /// markup after the editor put the text at the passage `locatePassage` found. Takes the
  /// snapshot first, pushes a history entry, consumes the cached result. Returns the scene's
  /// new markup.
  Result<std::string> applyRewrite(const std::string& sceneId, RewriteOp which,
                                   std::string_view text, const std::string& currentSceneHtml,
                                   const std::optional<std::string>& editedSceneHtml,
                                   const SnapshotHook& snapshot, std::int64_t nowMs);

  Result<LineEditOutcome> acceptLineEdit(const std::string& sceneId, std::size_t index,
                                         const std::string& currentSceneHtml,
                                         const SnapshotHook& snapshot, std::int64_t nowMs);
  void dismissLineEdit(const std::string& sceneId, std::size_t index);
  Result<LineEditOutcome> acceptAllLineEdits(const std::string& sceneId,
                                             const std::string& currentSceneHtml,
                                             const SnapshotHook& snapshot, std::int64_t nowMs);

  // Undo history (whole-scene states, all scenes, this run only).
  bool canUndo() const { return historyIndex_ >= 0; }
  bool canRedo() const { return historyIndex_ + 1 < static_cast<int>(history_.size()); }
  /// The scene and the markup to set it to.
  std::optional<std::pair<std::string, std::string>> undoRewrite();
  std::optional<std::pair<std::string, std::string>> redoRewrite();
  const std::vector<HistoryEntry>& history() const { return history_; }
  int historyIndex() const { return historyIndex_; }

  // Caches.

  /// Puts the cached results of the scene back when no scene operation runs.
  void restoreFromCache(const std::string& sceneId);
  void restoreDialogueFromCache(const std::string& chapterId);
  /// `cacheName` is "rewriteCache", "lineEditCache" or "expansionCache".
  bool isSceneCacheOutdated(std::string_view cacheName, const std::string& sceneId,
                            std::string_view currentSceneText) const;
  bool isDialogueCacheOutdated(const std::string& chapterId,
                               std::string_view currentChapterText) const;

  /// Reads the parsed file (anything that is not a version 2 object reads as empty).
  void loadAICache(const nlohmann::ordered_json& parsed);
  /// The file's content, or none when all four caches are empty (the file is then removed).
  std::optional<nlohmann::ordered_json> getAICacheForSave() const;
  bool aiCacheDirty() const { return cacheDirty_; }
  void markAICacheClean() { cacheDirty_ = false; }
  void clearAICache();

  /// Takes the caches from the project's side files when it opens.
  void loadFromFolder(const storage::ProjectFolder& folder);
  /// Writes the caches into the project's side files when they changed (the next save writes
  /// them), or removes the file when all are empty. A file that failed to load is never
  /// touched. A failed removal is only logged.
  void saveIntoFolder(storage::ProjectFolder& folder);

  const nlohmann::ordered_json& cache(std::string_view name) const;

private:
  static std::size_t index(RewriteOp op) { return static_cast<std::size_t>(op); }
  nlohmann::ordered_json& cacheFor(RewriteOp op);
  nlohmann::ordered_json* cacheByName(std::string_view name);
  void pushHistory(HistoryEntry entry);
  void removeLineEdit(const std::string& sceneId, std::size_t index);

  std::string mode_ = "meaning_preserving";
  std::array<bool, REWRITE_DIMENSION.size()> dimensions_{true, true, true, true, true, true};
  std::array<OperationState, 4> ops_;
  std::uint64_t nextToken_ = 1;
  std::vector<HistoryEntry> history_;
  int historyIndex_ = -1;
  nlohmann::ordered_json rewriteCache_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json lineEditCache_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json expansionCache_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json dialogueCache_ = nlohmann::ordered_json::object();
  bool cacheDirty_ = false;
  /// What each running operation sent, for its result and cache entry.
  struct Pending {
    std::string sentText;
    bool scoped = false;
    std::optional<SelectionRange> range;
    std::string wholeTextHash;
  };
  std::array<Pending, 4> pending_;
};

} // namespace folio::ai::rewrite
