/*
 * Keeps a list of JSON records together with the active id, the ids still to be written and the
 * files to delete after a merge. Ids and names are read out of the JSON on each use, so no second
 * copy can drift from it. Edits mark a record dirty and raise the revision; markSaved then stores
 * the path and clears the mark. A merge files the duplicate's path under the primary's id, to be
 * collected with takePendingRemovals once the primary is written. Pointers returned by find last
 * only until the list next grows, shrinks or is replaced.
 */
#include "planning/reference_records.h"

#include "content/typography.h"
#include "model/ids.h"

#include <algorithm>
#include <utility>

namespace folio::planning {

namespace {

// Numbers and booleans are never empty, so a primary's 0 or false counts as a real value and wins
// over the duplicate's.
bool isEmptyValue(const OrderedJson* value) {
  if (!value || value->is_null())
    return true;
  if (value->is_string())
    return value->get<std::string>().empty();
  if (value->is_array() || value->is_object())
    return value->empty();
  return false;
}

/// Both records' value of one field as a merge keeps it: texts joined, lists united, objects
/// merged key by key, anything else the primary's unless it has none.
OrderedJson mergeValue(const OrderedJson* primary, const OrderedJson* duplicate) {
  // Testing the duplicate first means that when both are empty, the primary's own form, such as ""
  // or [], stays as it was.
  if (isEmptyValue(duplicate))
    return primary ? *primary : OrderedJson(nullptr);
  if (isEmptyValue(primary))
    return *duplicate;
  if (primary->is_string() && duplicate->is_string())
    return joinTexts(primary->get<std::string>(), duplicate->get<std::string>());
  if (primary->is_array() && duplicate->is_array()) {
    // Items are compared as whole JSON values: [a, b] with [b, c] gives [a, b, c]. Repeats inside
    // the primary's own list stay.
    OrderedJson out = *primary;
    for (const OrderedJson& item : *duplicate) {
      if (std::find(out.begin(), out.end(), item) == out.end())
        out.push_back(item);
    }
    return out;
  }
  if (primary->is_object() && duplicate->is_object()) {
    OrderedJson out = *primary;
    for (const auto& [key, item] : duplicate->items()) {
      const auto mine = out.find(key);
      // An inner key only the duplicate has goes in with no primary value, so a filled one is
      // taken over unchanged.
      out[key] = mergeValue(mine == out.end() ? nullptr : &*mine, &item);
    }
    return out;
  }
  // Two numbers, two booleans or two different types cannot be combined: 3 against 5 keeps 3.
  return *primary;
}

const OrderedJson* member(const OrderedJson& object, const std::string& key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

} // namespace

// Containment is a case-sensitive substring test: "Tall, red hair" with "red hair" stays "Tall,
// red hair", so text taken over in an earlier merge is not repeated.
std::string joinTexts(const std::string& primary, const std::string& duplicate) {
  if (duplicate.empty() || primary.find(duplicate) != std::string::npos)
    return primary;
  if (primary.empty() || duplicate.find(primary) != std::string::npos)
    return duplicate;
  return primary + "\n\n" + duplicate;
}

std::string textOf(const OrderedJson& value, std::string_view key) {
  if (!value.is_object())
    return {};
  const auto it = value.find(key);
  // A missing key and a value of another type both read as empty, so callers can compare without a
  // type check.
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> textsOf(const OrderedJson& value, std::string_view key) {
  std::vector<std::string> out;
  if (!value.is_object())
    return out;
  const auto it = value.find(key);
  if (it == value.end() || !it->is_array())
    return out;
  for (const OrderedJson& item : *it) {
    if (item.is_string())
      out.push_back(item.get<std::string>());
  }
  return out;
}

// Only spaces, tabs and line breaks at the ends go; inner spacing still counts, so "Ann  Lee" and
// "Ann Lee" differ. Blank text gives an empty key.
std::string nameKey(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  // Most names are ASCII; only the others need the Unicode case tables.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return content::toLowerCase(text);
}

const ReferenceRecord* RecordList::find(std::string_view id) const {
  const auto it = std::find_if(records_.begin(), records_.end(), [&](const ReferenceRecord& r) {
    return textOf(r.value, "id") == id;
  });
  return it == records_.end() ? nullptr : &*it;
}

ReferenceRecord* RecordList::findMutable(std::string_view id) {
  // The cast only undoes the const that find adds: this method is non-const, so the records are
  // open to change here.
  return const_cast<ReferenceRecord*>(find(id));
}

std::string RecordList::now() const {
  return options_.now ? options_.now() : model::nowTimestamp();
}

bool RecordList::setActive(std::string_view id) {
  if (!find(id))
    return false;
  // Choosing the record that is already active leaves the revision alone, so no change is
  // announced.
  if (activeId_ != id) {
    activeId_ = std::string(id);
    touch();
  }
  return true;
}

void RecordList::markDirty(const std::string& id) {
  // The order matters: an unknown id is never inserted, and the revision rises only when the id
  // was not dirty yet.
  if (find(id) && dirty_.insert(id).second)
    touch();
}

void RecordList::markSaved(const std::string& id, std::string path, bool series) {
  // A record that has left the list meanwhile is tolerated; its id is still dropped from the dirty
  // set.
  if (ReferenceRecord* record = findMutable(id)) {
    record->path = std::move(path);
    record->series = series;
  }
  dirty_.erase(id);
  touch();
}

// Reads the wanted place, `scope`, which can differ from the record's `series` flag until
// markSaved reports where the file was written.
bool RecordList::sharedBySeries(std::string_view id) const {
  const ReferenceRecord* record = find(id);
  return record && textOf(record->value, "scope") == "series";
}

bool RecordList::shareWithSeries(std::string_view id) {
  ReferenceRecord* record = findMutable(id);
  if (!record)
    return false;
  if (textOf(record->value, "scope") != "series") {
    record->value["scope"] = "series";
    touch();
  }
  // Runs even when the scope was "series" already, so the next save writes the record in any case.
  // The modified time is not stamped.
  markDirty(std::string(id));
  return true;
}

std::optional<std::string> RecordList::pathOf(std::string_view id) const {
  const ReferenceRecord* record = find(id);
  return record ? record->path : std::nullopt;
}

nlohmann::json RecordList::pageRecord(const ReferenceRecord& record,
                                      const nlohmann::json& defaults) const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, item] : record.value.items()) {
    // Both spellings land on one page key. With `created` first, a later `createdAt` is skipped;
    // with `createdAt` first, `created` overwrites it. Either way `created` wins.
    const std::string name = key == "created"    ? "createdAt"
                             : key == "modified" ? "modifiedAt"
                                                 : key;
    // The newer key wins over the older one a file may also hold.
    if (out.contains(name) && (key == "createdAt" || key == "modifiedAt"))
      continue;
    // The trip through text turns the insertion-ordered JSON type into the key-sorted one the page
    // record uses.
    out[name] = nlohmann::json::parse(item.dump());
  }
  for (const auto& [key, item] : defaults.items()) {
    // A null in the file counts as missing and takes the default; an empty text or list is kept.
    if (!out.contains(key) || out[key].is_null())
      out[key] = item;
  }
  // Set last, so a `fileName` key in the file itself cannot hide the real path.
  out["fileName"] = record.path ? nlohmann::json(*record.path) : nlohmann::json(nullptr);
  return out;
}

void RecordList::replaceAll(std::vector<ReferenceRecord> records) {
  records_ = std::move(records);
  // Pending files and dirty ids refer to the old list and go with it. The revision is not reset
  // but keeps rising, so the swap shows up as a change.
  pendingRemovals_.clear();
  dirty_.clear();
  activeId_.reset();
  if (!records_.empty())
    activeId_ = textOf(records_.front().value, "id");
  touch();
}

void RecordList::clearAll() {
  records_.clear();
  pendingRemovals_.clear();
  dirty_.clear();
  activeId_.reset();
  touch();
}

// Any id or times the value brings are overwritten. One stamp serves both, so a new record starts
// with equal `created` and `modified`.
std::string RecordList::append(OrderedJson value) {
  const std::string id = model::newId();
  const std::string stamp = now();
  value["id"] = id;
  value["created"] = stamp;
  value["modified"] = stamp;
  records_.push_back(ReferenceRecord{std::move(value), std::nullopt});
  activeId_ = id;
  dirty_.insert(id);
  touch();
  return id;
}

void RecordList::applyChanges(ReferenceRecord& record, const nlohmann::json& changes,
                              const std::set<std::string>& objects) {
  bool stamped = false;
  for (const auto& [key, item] : changes.items()) {
    // Identity and kind cannot be edited this way, and `fileName` is derived from the path by
    // pageRecord, so it must not end up in the file.
    if (key == "id" || key == "fileName" || key == "type")
      continue;
    const OrderedJson value = OrderedJson::parse(item.dump());
    // Erasing the long spelling leaves one key per time in the file. If the changes carry both,
    // `createdAt` sorts after `created`, is applied later and wins.
    if (key == "createdAt" || key == "created") {
      record.value["created"] = value;
      record.value.erase("createdAt");
    } else if (key == "modifiedAt" || key == "modified") {
      record.value["modified"] = value;
      record.value.erase("modifiedAt");
      stamped = true;
    } else if (objects.count(key) > 0 && value.is_object()) {
      // Indexing creates a null for a missing key, so the check below covers both a missing and a
      // wrongly typed value. Only the first level is merged: an inner object is replaced whole.
      OrderedJson& inner = record.value[key];
      if (!inner.is_object())
        inner = OrderedJson::object();
      for (const auto& [innerKey, innerValue] : value.items())
        inner[innerKey] = innerValue;
    } else {
      record.value[key] = value;
    }
  }
  // A change set that brings its own modified time keeps it; otherwise the edit counts as made
  // now.
  if (!stamped) {
    record.value["modified"] = now();
    record.value.erase("modifiedAt");
  }
  const std::string id = textOf(record.value, "id");
  dirty_.insert(id);
  touch();
}

// An unknown id gives an empty record and leaves the revision alone.
ReferenceRecord RecordList::remove(std::string_view id) {
  const auto it = std::find_if(records_.begin(), records_.end(), [&](const ReferenceRecord& r) {
    return textOf(r.value, "id") == id;
  });
  if (it == records_.end())
    return {};
  // Taken before the erase, which invalidates the iterator. Afterwards the same index names the
  // next record: removing B from A, B, C activates C, removing C activates B.
  const std::size_t index = static_cast<std::size_t>(it - records_.begin());
  ReferenceRecord removed = std::move(*it);
  records_.erase(it);
  dirty_.erase(std::string(id));
  if (activeId_ == id) {
    activeId_.reset();
    if (index < records_.size())
      activeId_ = textOf(records_[index].value, "id");
    else if (!records_.empty())
      activeId_ = textOf(records_.back().value, "id");
  }
  touch();
  return removed;
}

// Existence is checked first, so an unknown id merged into itself is reported as not found. Only
// the duplicate may not be a series record; the primary may be one.
std::optional<RecordError> RecordList::mergeRefusal(const std::string& primaryId,
                                                    const std::string& duplicateId) const {
  const std::string what = noun();
  const ReferenceRecord* duplicate = find(duplicateId);
  if (!find(primaryId) || !duplicate)
    return RecordError{"not_found", "That " + what + " no longer exists."};
  if (primaryId == duplicateId)
    return RecordError{"invalid_argument", "A " + what + " cannot be merged into itself."};
  // Every book reads a series record: merging it away would take it from all of them.
  if (duplicate->series || sharedBySeries(duplicateId))
    return RecordError{"invalid_argument", "A series " + what +
                                               " is shared by every book and cannot be merged "
                                               "away; merge the book's " +
                                               what + " into it instead."};
  return std::nullopt;
}

RecordResult<MergeOutcome> RecordList::mergeRecords(const std::string& primaryId,
                                                    const std::string& duplicateId,
                                                    const MergeRules& rules) {
  RecordResult<MergeOutcome> result;
  // A refusal returns before anything is touched, which also guarantees below that the two ids
  // name different records.
  if (std::optional<RecordError> refused = mergeRefusal(primaryId, duplicateId)) {
    result.error = std::move(refused);
    return result;
  }
  ReferenceRecord* primary = findMutable(primaryId);
  const ReferenceRecord* duplicate = find(duplicateId);
  // Both references point into records_ and must not be used after the remove below, which shifts
  // the later elements.
  OrderedJson& p = primary->value;
  const OrderedJson& d = duplicate->value;
  if (rules.names)
    rules.names(p, d);

  static const std::set<std::string> kTimes{"id",        "type",     "created",
                                            "createdAt", "modified", "modifiedAt"};
  for (const auto& [key, item] : d.items()) {
    if (kTimes.count(key) > 0 || rules.identity.count(key) > 0)
      continue;
    const OrderedJson* mine = member(p, key);
    // Without this skip, a key that is empty in the duplicate and absent from the primary would be
    // added as null.
    if (!mine && isEmptyValue(&item))
      continue;
    if (rules.single.count(key) > 0) {
      if (isEmptyValue(mine))
        p[key] = item;
      continue;
    }
    p[key] = mergeValue(mine, &item);
  }
  p["modified"] = now();
  p.erase("modifiedAt");

  std::vector<std::string>& pending = pendingRemovals_[primaryId];
  if (duplicate->path)
    pending.push_back(*duplicate->path);
  // Carries over files from earlier merges: if C went into B and B now goes into A, A ends up
  // holding the files of both. Erasing the duplicate's map entry leaves the `pending` reference
  // valid.
  for (std::string& path : takePendingRemovals(duplicateId))
    pending.push_back(std::move(path));
  if (pending.empty())
    pendingRemovals_.erase(primaryId);

  // Must be read before the remove, which would hand the active place to a neighbour instead of
  // the primary.
  const bool wasActive = activeId() == duplicateId;
  remove(duplicateId);
  if (wasActive)
    activeId_ = primaryId;
  dirty_.insert(primaryId);
  touch();
  result.value = MergeOutcome{primaryId, duplicateId};
  return result;
}

// Hands the paths out once; a second call for the same primary gets an empty list.
std::vector<std::string> RecordList::takePendingRemovals(const std::string& primaryId) {
  const auto it = pendingRemovals_.find(primaryId);
  if (it == pendingRemovals_.end())
    return {};
  std::vector<std::string> paths = std::move(it->second);
  pendingRemovals_.erase(it);
  return paths;
}

std::set<std::pair<std::string, std::string>> RecordList::dismissedPairs() const {
  std::set<std::pair<std::string, std::string>> pairs;
  for (const ReferenceRecord& r : records_) {
    const std::string id = textOf(r.value, "id");
    // Ordering the two ids makes the pair the same whichever record lists the other, and the set
    // then keeps it once.
    for (const std::string& other : textsOf(r.value, kDismissedKey))
      pairs.insert(std::minmax(id, other));
  }
  return pairs;
}

void RecordList::rememberDismissal(const std::string& primaryId, const std::string& duplicateId) {
  if (ReferenceRecord* primary = findMutable(primaryId)) {
    // A missing key, or a value that is not a list, is replaced by an empty list before the id is
    // added. Only the primary's record notes the dismissal.
    OrderedJson& list = primary->value[kDismissedKey];
    if (!list.is_array())
      list = OrderedJson::array();
    if (std::find(list.begin(), list.end(), duplicateId) == list.end())
      list.push_back(duplicateId);
    dirty_.insert(primaryId);
  }
  touch();
}

std::vector<DuplicateSuggestion> RecordList::seriesNameSuggestions(const std::string& noun) const {
  std::vector<DuplicateSuggestion> out;
  // Holds pointers into records_, valid because nothing here changes the list. When two series
  // records share a name key, emplace keeps the first.
  std::map<std::string, const ReferenceRecord*> shared;
  for (const ReferenceRecord& r : records_) {
    const std::string key = nameKey(textOf(r.value, "name"));
    if (!key.empty() && textOf(r.value, "scope") == "series")
      shared.emplace(key, &r);
  }
  if (shared.empty())
    return out;
  for (const ReferenceRecord& r : records_) {
    if (textOf(r.value, "scope") == "series")
      continue;
    const auto it = shared.find(nameKey(textOf(r.value, "name")));
    if (it == shared.end())
      continue;
    // The series record is named as primary because mergeRefusal turns down the other direction. A
    // series "Mara" and a book "mara" match, and the reason quotes the book's spelling, "mara".
    out.push_back({textOf(it->second->value, "id"), textOf(r.value, "id"),
                   "\"" + textOf(r.value, "name") + "\" is also a series " + noun});
  }
  return out;
}

} // namespace folio::planning
