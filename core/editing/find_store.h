#pragma once
// The find store: the find bar's state, the matches over a scope of the manuscript, stepping,
// replacing and the replace-all undo stack. The manuscript is read from the editor state; the
// store keeps each unit's searchable text until that unit's content changes.
//
// A match is known by its identity (unit, block, range and the unit's content revision), never
// by an ordinal alone: stepping goes to the first match after the current one, also after the
// author typed before it, and past the text a replacement inserted.

#include "editing/change_set.h"
#include "editing/editor_state.h"
#include "editing/find_pattern.h"
#include "editing/find_text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

enum class FindScope { Scene, Chapter, All };
enum class FindOperator { None, Chapter, Scene, Character, Location, Tag };
enum class UnitType { Scene, Section, Chapter, Part };

struct ParsedQuery {
  FindOperator op = FindOperator::None;
  std::string text; // what is searched for
};

/// `chapter:`, `scene:`, `character:`, `location:` or `tag:` (in any case) and the trimmed
/// text after it; any other query as it stands.
ParsedQuery parseQuery(std::string_view raw);

/// A character or a location as the find operators see it.
struct ReferenceEntry {
  std::string id;
  std::string name;
  std::string role;
};

struct ReferenceNames {
  std::vector<ReferenceEntry> characters;
  std::vector<ReferenceEntry> locations;
};

/// A range of one text block of one unit (UTF-16 offsets in the block's text).
struct FindRange {
  std::string contentId;
  int block = 0;
  int start = 0;
  int end = 0;

  bool operator==(const FindRange&) const = default;
};

struct FindMatch {
  std::string contentId;
  UnitType type = UnitType::Scene;
  bool metadata = false;
  std::string field; // metadata: "title", "synopsis", "timelineDate", "timelineLabel",
                     // "location", "pov", "purpose"
  int block = 0;     // text: the block; metadata: the tag's index ("purpose"), else 0
  int start = 0;     // UTF-16
  int end = 0;
  std::string text; // as stored
  std::uint64_t revision = 0;
  // Where the engine found it.
  int fieldRank = 0; // metadata fields in their order
  int runIndex = -1; // text: the unit's run
  ByteRange nfc;
};

struct MatchPreview {
  std::string before, match, after;
};

struct MatchUnit {
  std::string contentId;
  UnitType type = UnitType::Scene;
  std::optional<std::string> chapterId;
  std::optional<model::SectionCategory> category;
  int contentCount = 0;
  int metadataCount = 0;
  std::string title;
  std::optional<std::string> chapterTitle;
  std::optional<MatchPreview> preview;
  std::size_t firstMatch = 0; // index in the store's match list
};

struct SavedSearch {
  std::string id;
  std::string name;
  std::string searchTerm;
  bool caseSensitive = false;
  bool wholeWord = false;
  bool useRegex = false;
  FindScope scope = FindScope::Scene;
  bool includeMetadata = false;
  std::optional<std::string> formattingFilter;
  std::string createdAt;
};

/// One unit a replace-all changed: what it held before and what the replace wrote.
struct ReplacedUnit {
  std::string contentId;
  UnitType type = UnitType::Scene;
  std::string title;
  std::string before;
  int beforeWordCount = 0;
  bool wasDirty = false;
  std::string after;
};

struct ReplaceUndoEntry {
  std::string description;
  std::vector<ReplacedUnit> units;
  /// The project's last save time when the replace ran: a unit that was clean then is clean
  /// again after the undo only when no save ran since.
  std::optional<std::string> savedAt;
};

/// The editor's replacement of the current match: it checks that the range still holds
/// `expected`, then applies `replacement` as one undoable step.
struct CurrentEdit {
  std::string contentId;
  int block = 0;
  int start = 0;
  int end = 0;
  std::string expected;
  std::string replacement;
};

struct OpenContent {
  std::string contentId;
  std::string html;
};

struct ReplaceAllOutcome {
  int replaced = 0;
  int units = 0;
  std::string message;
  std::optional<OpenContent> openContent;
};

struct UndoOutcome {
  std::string message;
  std::optional<OpenContent> openContent;
  std::vector<std::string> keptEdited;
};

/// A refusal as one sentence for the author.
struct FindError {
  std::string message;
};

template <class T> struct FindResult {
  std::optional<T> value;
  std::optional<FindError> error;
  ChangeSet changes;
  bool ok() const { return !error; }
};

class FindStore {
public:
  static constexpr int kHistoryLimit = 20;
  static constexpr int kSavedLimit = 50;
  static constexpr int kUndoLimit = 10;

  struct Options {
    /// ISO timestamps and millisecond clock for saved searches; the system clock when empty.
    std::function<std::string()> now;
    std::function<std::int64_t()> nowMs;
    /// The budget of one count.
    std::chrono::milliseconds budget{2000};
  };

  FindStore();
  explicit FindStore(Options options);

  // ---- The bar. Each that changes what is searched recounts (first match current).
  void open(const EditorState& s, const ReferenceNames& refs, bool showReplace,
            std::optional<FindScope> scope, std::optional<std::string> term);
  void close();
  void setSearchTerm(const EditorState& s, const ReferenceNames& refs, std::string term);
  void setReplaceTerm(std::string term);
  void toggleCaseSensitive(const EditorState& s, const ReferenceNames& refs);
  void toggleWholeWord(const EditorState& s, const ReferenceNames& refs);
  void toggleUseRegex(const EditorState& s, const ReferenceNames& refs);
  void togglePreserveCase();
  void setScope(const EditorState& s, const ReferenceNames& refs, FindScope scope);
  /// "bold", "italic", "underline" or none; anything else is refused.
  std::optional<FindError> setFormattingFilter(const EditorState& s, const ReferenceNames& refs,
                                               std::optional<std::string> filter);
  void toggleIncludeMetadata(const EditorState& s, const ReferenceNames& refs);
  /// Switching on needs a selection (given, or the one captured before).
  std::optional<FindError> toggleFindInSelection(const EditorState& s, const ReferenceNames& refs,
                                                 std::optional<FindRange> selection);

  /// Counts again with the current content; the current match stays current when it is still
  /// there, else the next one after it does.
  void recomputeMatches(const EditorState& s, const ReferenceNames& refs);
  /// The captured selection as the editor has mapped it through the author's typing; ignored
  /// while "Find in selection" is off.
  void updateSelection(std::optional<FindRange> selection);
  void findNext(const EditorState& s, const ReferenceNames& refs);
  void findPrev(const EditorState& s, const ReferenceNames& refs);
  /// Makes the `index`-th match (0-based, in the unit's order: text, then metadata) of the unit
  /// `contentId` current, counted afresh; refused when the unit has no such match now.
  std::optional<FindError> selectMatch(const EditorState& s, const ReferenceNames& refs,
                                       std::string_view contentId, int index = 0);

  /// The edit for the current match (none for a metadata match, which steps on instead).
  FindResult<std::optional<CurrentEdit>> replaceCurrentMatch(const EditorState& s,
                                                             const ReferenceNames& refs);
  /// Replaces every text match in scope in the stored content of every unit, the open one
  /// included, with the word counts and dirty marks of the content module.
  FindResult<ReplaceAllOutcome> replaceAllInScope(EditorState& s, const ReferenceNames& refs,
                                                  std::optional<std::string> savedAt);
  FindResult<UndoOutcome> undoLastReplace(EditorState& s, const ReferenceNames& refs,
                                          std::optional<std::string> savedAt);
  /// For other features' bulk replacements (an alias rename): one more entry on the stack.
  void pushReplaceUndo(ReplaceUndoEntry entry);

  void historyPrev(const EditorState& s, const ReferenceNames& refs);
  void historyNext(const EditorState& s, const ReferenceNames& refs);
  FindResult<std::string> saveCurrentSearch(std::optional<std::string> name);
  std::optional<FindError> loadSavedSearch(const EditorState& s, const ReferenceNames& refs,
                                           std::string_view id);
  std::optional<FindError> deleteSavedSearch(std::string_view id);
  std::optional<FindError> renameSavedSearch(std::string_view id, std::string name);

  // ---- Counting off the caller's thread. While deferred, what would count marks the count
  // pending instead; the caller runs it later on another thread, where a newer query may cancel
  // it. A cancelled count leaves the last complete one in place and stays pending.
  void setDeferCounting(bool on) { defer_ = on; }
  bool countPending() const { return pending_.has_value(); }
  /// Asked between text runs while counting; true stops the count.
  void setCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  /// Whether the last count was stopped by the cancel check.
  bool countCancelled() const { return countCancelled_; }
  /// Runs the pending count (none pending: nothing to do).
  void runPendingCount(const EditorState& s, const ReferenceNames& refs);

  /// A project closed or opened: the bar closes, and matches, caches, selection and the undo
  /// stack belong to the old one. History and saved searches last for the application session.
  void resetProject();

  // ---- Reading.
  nlohmann::json stateJson(const EditorState& s) const;
  const std::vector<FindMatch>& matches() const { return matches_; }
  const std::vector<MatchUnit>& units() const { return units_; }
  const std::vector<FindMatch>& openMatches() const { return openMatches_; }
  int activeMatchIndex() const { return active_; }
  const std::optional<std::string>& regexError() const { return regexError_; }
  const std::optional<std::string>& searchError() const { return searchError_; }
  const std::string& searchTerm() const { return searchTerm_; }
  bool canUndoReplace() const { return !undo_.empty(); }
  const std::vector<std::string>& history() const { return history_; }
  const std::vector<SavedSearch>& savedSearches() const { return saved_; }
  int totalMatches() const { return static_cast<int>(matches_.size()); }
  int metadataMatches() const;

  /// The run a text match lies in (null for metadata or a stale match).
  const SearchRun* runOf(const FindMatch& m) const;
  /// What replacing `m` would insert now.
  std::optional<std::string> replacementOf(const FindMatch& m);

  // Options, for the command line and tests.
  FindOptions options() const { return {caseSensitive_, wholeWord_, useRegex_}; }
  void setOptions(const FindOptions& options);
  void setPreserveCase(bool on) { preserveCase_ = on; }
  void setIncludeMetadata(bool on) { includeMetadata_ = on; }
  FindScope scope() const { return scope_; }

private:
  struct UnitCache {
    std::string content;
    std::uint64_t revision = 0;
    SearchableText text;
  };
  enum class Keep { First, Identity, Anchor };
  struct Position {
    int unit = -1; // in scope order
    int kind = 0;  // 0 text, 1 metadata
    int block = 0;
    int offset = 0;
  };

  void recount(const EditorState& s, const ReferenceNames& refs, Keep keep);
  const UnitCache& unitText(UnitType type, const std::string& id, const std::string& content);
  const FindPattern* pattern(std::string& error);
  std::optional<std::string> openContentId(const EditorState& s) const;
  Position positionOf(const FindMatch& m, bool atEnd) const;
  int compare(const Position& a, const Position& b) const;
  void pushHistory();
  void clearMatches();
  /// Keeps the captured selection over its text when `replaced` changes length by `delta`.
  void shiftSelection(const FindMatch& replaced, int delta);

  Options options_;
  // The bar's fields.
  bool isOpen_ = false;
  bool showReplace_ = false;
  std::string searchTerm_;
  std::string replaceTerm_;
  bool caseSensitive_ = false;
  bool wholeWord_ = false;
  bool useRegex_ = false;
  bool preserveCase_ = false;
  bool findInSelection_ = false;
  std::optional<FindRange> selection_;
  FindScope scope_ = FindScope::Scene;
  bool includeMetadata_ = false;
  std::optional<std::string> formattingFilter_;
  std::optional<std::string> regexError_;
  std::optional<std::string> searchError_;

  // The count.
  std::vector<FindMatch> matches_;
  std::vector<MatchUnit> units_;
  std::vector<FindMatch> openMatches_;
  std::optional<std::string> openId_;
  int active_ = -1;
  std::optional<FindMatch> activeMatch_;
  /// Set by a replacement of the current match: the next count makes the first match at or
  /// after this place current, so stepping goes past the inserted text.
  std::optional<FindMatch> anchor_;
  std::map<std::string, int> scopeOrder_; // "scene:<id>" → position of the unit in scope order

  std::vector<std::string> history_;
  int historyIndex_ = -1;
  std::vector<SavedSearch> saved_;
  std::vector<ReplaceUndoEntry> undo_; // newest first

  bool defer_ = false;
  std::optional<Keep> pending_;
  std::function<bool()> cancelled_;
  bool countCancelled_ = false;

  std::unique_ptr<FindPattern> pattern_;
  std::string patternError_;
  std::optional<std::pair<std::string, FindOptions>> patternKey_;
  std::map<std::string, UnitCache> cache_;
  std::uint64_t nextRevision_ = 1;
};

const char* unitTypeName(UnitType type);
const char* scopeName(FindScope scope);
std::optional<FindScope> parseScope(std::string_view name);

} // namespace folio::editing
