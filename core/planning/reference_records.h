#pragma once
// What the character and location stores share: each record is held as its file's JSON (keys
// in file order, unknown keys kept where they stood) with the file it came from, plus the
// active id, the dirty ids and a revision that tells the session when to announce a change.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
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

  /// The record shown to the page: `createdAt`/`modifiedAt` and the defaults of `defaults`
  /// for missing keys.
  nlohmann::json pageRecord(const ReferenceRecord& record, const nlohmann::json& defaults) const;

protected:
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

private:
  Options options_;
};

} // namespace folio::planning
