/*
 * Turns navigation snapshots into JSON and back, and moves them between a back and a forward
 * stack. A change is first parked in one pending slot with a due time; flush records it on the
 * back stack once that time has come, and pushEntry records at once. Recording clears the forward
 * stack. Going back or forward shares one routine that takes an entry from one stack, puts the
 * current selection on the other and drops whatever was pending. The revision counter moves only
 * when a stack changes, not when the pending slot does.
 */
#include "editing/navigation.h"

#include "editing/views.h"

namespace folio::editing {
namespace {

nlohmann::json optionalJson(const std::optional<std::string>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A missing key, a null or another type leaves `out` as it was, which for a fresh snapshot means
// none.
void readOptional(const nlohmann::json& json, const char* key, std::optional<std::string>& out) {
  const auto it = json.find(key);
  if (it != json.end() && it->is_string())
    out = it->get<std::string>();
}

// Drops from the front, where the oldest entries are: with 50 entries held, a 51st push loses the
// first.
void pushBounded(std::deque<NavigationSnapshot>& stack, NavigationSnapshot snapshot) {
  stack.push_back(std::move(snapshot));
  while (stack.size() > NavigationHistory::kMaxEntries)
    stack.pop_front();
}

} // namespace

nlohmann::json toJson(const NavigationSnapshot& s) {
  nlohmann::json json = {{"activeView", s.activeView},
                         {"activeRailItem", s.activeRailItem},
                         {"activeChapterId", optionalJson(s.activeChapterId)},
                         {"activeSceneId", optionalJson(s.activeSceneId)},
                         {"activeSectionId", optionalJson(s.activeSectionId)},
                         {"activeSectionCategory", optionalJson(s.activeSectionCategory)}};
  // Sub-tabs are written flat beside the fixed keys, which is where the reader looks for them.
  for (const auto& [field, tab] : s.subTabs)
    json[field] = tab;
  return json;
}

NavigationSnapshot navigationSnapshotFromJson(const nlohmann::json& json) {
  NavigationSnapshot s;
  for (const auto& [field, tab] : defaultSubTabs())
    s.subTabs[field] = tab;
  if (!json.is_object())
    return s;
  if (auto it = json.find("activeView"); it != json.end() && it->is_string()) {
    s.activeView = it->get<std::string>();
  }
  if (auto it = json.find("activeRailItem"); it != json.end() && it->is_string()) {
    s.activeRailItem = it->get<std::string>();
  }
  readOptional(json, "activeChapterId", s.activeChapterId);
  readOptional(json, "activeSceneId", s.activeSceneId);
  readOptional(json, "activeSectionId", s.activeSectionId);
  readOptional(json, "activeSectionCategory", s.activeSectionCategory);
  // Only the fields seeded from the defaults are looked up, so unknown keys in the JSON are
  // ignored.
  for (auto& [field, tab] : s.subTabs) {
    if (auto it = json.find(field); it != json.end() && it->is_string())
      tab = it->get<std::string>();
  }
  return s;
}

void NavigationHistory::noteChange(const NavigationSnapshot& before, std::int64_t nowMs) {
  // A later change replaces the pending state and restarts the wait: changes at 1000 and 1200 ms
  // leave only the second, due at 1500.
  pending_ = before;
  pendingDue_ = nowMs + kRecordDelayMs;
}

bool NavigationHistory::flush(std::int64_t nowMs) {
  if (!pending_ || nowMs < pendingDue_)
    return false;
  // The slot is emptied before recording, so an entry refused as a repeat is not tried again on
  // the next flush.
  NavigationSnapshot entry = std::move(*pending_);
  pending_.reset();
  return record(entry);
}

std::optional<std::int64_t> NavigationHistory::deadline() const {
  if (!pending_)
    return std::nullopt;
  return pendingDue_;
}

// A repeat returns before anything is touched, so it also keeps the forward stack.
bool NavigationHistory::record(const NavigationSnapshot& snapshot) {
  if (lastRecorded_ && *lastRecorded_ == snapshot)
    return false;
  if (!back_.empty() && back_.back() == snapshot)
    return false;
  lastRecorded_ = snapshot;
  pushBounded(back_, snapshot);
  forward_.clear();
  ++revision_;
  return true;
}

bool NavigationHistory::pushEntry(const NavigationSnapshot& snapshot) { return record(snapshot); }

std::optional<NavigationSnapshot>
NavigationHistory::travel(std::deque<NavigationSnapshot>& from, std::deque<NavigationSnapshot>& to,
                          const NavigationSnapshot& current,
                          const std::function<bool(const NavigationSnapshot&)>& isValid) {
  // Walks from the newest entry towards the oldest. With three entries of which only the first is
  // valid, index falls from 3 to 1, entry 0 is returned and all three leave the stack.
  std::size_t index = from.size();
  while (index > 0 && !isValid(from[index - 1]))
    --index;
  if (index == 0) {
    if (!from.empty()) {
      from.clear();
      ++revision_;
    }
    return std::nullopt;
  }
  // Copied before the erase below destroys it along with the rejected entries above it.
  NavigationSnapshot entry = from[index - 1];
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(index - 1), from.end());
  pushBounded(to, current);
  // Applying an entry is not a navigation of the author's: nothing pending may record the
  // state it replaces, and the next real move must be recorded even if it repeats one.
  pending_.reset();
  lastRecorded_.reset();
  ++revision_;
  return entry;
}

std::optional<NavigationSnapshot>
NavigationHistory::goBack(const NavigationSnapshot& current,
                          const std::function<bool(const NavigationSnapshot&)>& isValid) {
  return travel(back_, forward_, current, isValid);
}

std::optional<NavigationSnapshot>
NavigationHistory::goForward(const NavigationSnapshot& current,
                             const std::function<bool(const NavigationSnapshot&)>& isValid) {
  return travel(forward_, back_, current, isValid);
}

void NavigationHistory::clear() {
  if (!back_.empty() || !forward_.empty())
    ++revision_;
  back_.clear();
  forward_.clear();
  pending_.reset();
  lastRecorded_.reset();
}

} // namespace folio::editing
