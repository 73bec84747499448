#pragma once
// What the character and location stores share: each record is held as its file's JSON (keys
// in file order, unknown keys kept where they stood) with the file it came from, plus the
// active id, the dirty ids and a revision that tells the session when to announce a change.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::planning {

using OrderedJson = nlohmann::ordered_json;

struct ReferenceRecord {
  /// The record as its file holds it: `created`/`modified`, every other key in place.
  OrderedJson value = OrderedJson::object();
  /// The project-relative file it was read from or last written to; none before its first save.
  std::optional<std::string> path;
  /// `path` is relative to the open series' folder: a record every book of the series shares.
  bool series = false;
};

/// A refusal as one sentence for the author.
struct RecordError {
  std::string code;
  std::string message;
};

template <class T> struct RecordResult {
  std::optional<T> value;
  std::optional<RecordError> error;
  bool ok() const { return !error; }
};

/// Two records that look like one, and why: accepting merges the duplicate into the primary.
struct DuplicateSuggestion {
  std::string primaryId;
  std::string duplicateId;
  std::string reason;
  bool operator==(const DuplicateSuggestion&) const = default;
};

/// What a merge did, for the scenes that name the duplicate.
struct MergeOutcome {
  std::string primaryId;
  std::string duplicateId;
};

/// Joins two texts as a merge keeps them: the primary's, a blank line, the duplicate's; one of
/// them alone when the other is empty or already contains it.
std::string joinTexts(const std::string& primary, const std::string& duplicate);

/// The text of `key`, or empty when it is missing or not text.
std::string textOf(const OrderedJson& value, std::string_view key);
/// The texts of the list `key` (items that are not text are skipped).
std::vector<std::string> textsOf(const OrderedJson& value, std::string_view key);
/// Lower-cased (Unicode) and trimmed: how names and aliases are compared.
std::string nameKey(std::string_view text);

class RecordList {
public:
  struct Options {
    /// ISO timestamps; the system clock when empty.
    std::function<std::string()> now;
  };

  explicit RecordList(Options options) : options_(std::move(options)) {}

  const std::vector<ReferenceRecord>& records() const { return records_; }
  const ReferenceRecord* find(std::string_view id) const;
  const std::optional<std::string>& activeId() const { return activeId_; }
  const std::set<std::string>& dirtyIds() const { return dirty_; }
  bool isDirty() const { return !dirty_.empty(); }
  std::uint64_t revision() const { return revision_; }

  /// What the author calls one record ("character", "location"), for refusals.
  virtual std::string noun() const { return "record"; }

  /// Makes `id` the active record; false when there is no such record.
  bool setActive(std::string_view id);
  void markDirty(const std::string& id);
  /// After its file was written: the record's file name (and whether it lies in the series'
  /// folder) is remembered and it is clean.
  void markSaved(const std::string& id, std::string path, bool series = false);
  /// True when the record is shared by the series: its `scope` is "series".
  bool sharedBySeries(std::string_view id) const;
  /// Gives the record `scope` "series" so its next save writes it into the series' folder;
  /// false when there is no such record.
  bool shareWithSeries(std::string_view id);
  std::optional<std::string> pathOf(std::string_view id) const;

  /// Why `duplicateId` cannot be merged into `primaryId`, if it cannot: checked before anything
  /// else of the merge (the scenes) changes.
  std::optional<RecordError> mergeRefusal(const std::string& primaryId,
                                          const std::string& duplicateId) const;

  /// Files of merged-away records, removed when their primary is written (primary id → paths).
  const std::map<std::string, std::vector<std::string>>& pendingRemovals() const {
    return pendingRemovals_;
  }
  /// The primary's pending files once it has been written; they leave the list.
  std::vector<std::string> takePendingRemovals(const std::string& primaryId);

  /// The key of a record's file listing the records it was dismissed as a duplicate of.
  static constexpr const char* kDismissedKey = "dismissedDuplicateIds";

  /// The record shown to the page: `createdAt`/`modifiedAt` and the defaults of `defaults`
  /// for missing keys.
  nlohmann::json pageRecord(const ReferenceRecord& record, const nlohmann::json& defaults) const;

protected:
  /// How one kind of record is merged and named in refusals.
  struct MergeRules {
    /// Keys that say who the record is: the primary's stay, the duplicate's are dropped.
    std::set<std::string> identity;
    /// Keys holding one value: the primary's unless it has none.
    std::set<std::string> single;
    /// Runs after the checks, before the other fields are merged: the kind's own name handling.
    std::function<void(OrderedJson& primary, const OrderedJson& duplicate)> names;
  };

  /// Merges `duplicateId` into `primaryId`: every other field keeps what both hold (texts
  /// joined, lists united, objects merged key by key); the duplicate leaves the list, its file
  /// (and those merged into it) pending until the primary is written; the primary becomes
  /// active when the duplicate was. A series record is never merged away.
  RecordResult<MergeOutcome> mergeRecords(const std::string& primaryId,
                                          const std::string& duplicateId, const MergeRules& rules);
  /// Every dismissed pair, each as (smaller id, larger id).
  std::set<std::pair<std::string, std::string>> dismissedPairs() const;
  /// Remembers in the primary's file that the pair is not one record. Not an edit of the
  /// record: its modified time stays.
  void rememberDismissal(const std::string& primaryId, const std::string& duplicateId);
  /// A book record under a series record's name, suggested as a merge into the series record
  /// with the reason "\"<name>\" is also a series <noun>".
  std::vector<DuplicateSuggestion> seriesNameSuggestions(const std::string& noun) const;

  ReferenceRecord* findMutable(std::string_view id);
  std::string now() const;
  void replaceAll(std::vector<ReferenceRecord> records);
  void clearAll();
  /// A new record with a fresh id, timestamps now, active and dirty; answers its id.
  std::string append(OrderedJson value);
  /// Applies `changes` (page form) to the record: `createdAt`/`modifiedAt` become the file's
  /// keys; `modified` is stamped unless the changes carry it. Keys in `objects` are merged
  /// into the record's object of that name (so unknown inner keys stay).
  void applyChanges(ReferenceRecord& record, const nlohmann::json& changes,
                    const std::set<std::string>& objects);
  /// Removes the record; the next one (else the previous) becomes active when it was.
  ReferenceRecord remove(std::string_view id);
  void touch() { ++revision_; }

  std::vector<ReferenceRecord> records_;
  std::optional<std::string> activeId_;
  std::set<std::string> dirty_;
  std::uint64_t revision_ = 0;
  std::map<std::string, std::vector<std::string>> pendingRemovals_;

private:
  Options options_;
};

} // namespace folio::planning
