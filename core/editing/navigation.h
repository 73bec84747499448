#pragma once
// Back and forward history over the editor's selection (the navigation store). The editor
// state tells the history the selection it is leaving; the history records it once the author
// has settled for a moment, so clicking through five chapters in a second is one step back.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace folio::editing {

/// Everything the author sees as "where I am": the selection without the drawer state.
struct NavigationSnapshot {
  std::string activeView = "write";
  std::string activeRailItem = "write";
  std::optional<std::string> activeChapterId;
  std::optional<std::string> activeSceneId;
  std::optional<std::string> activeSectionId;
  std::optional<std::string> activeSectionCategory; // "front", "back" or none
  std::map<std::string, std::string, std::less<>> subTabs;

  bool operator==(const NavigationSnapshot&) const = default;
};

nlohmann::json toJson(const NavigationSnapshot& snapshot);
/// Reads a snapshot; missing or mistyped keys keep the defaults (sub-tabs included).
NavigationSnapshot navigationSnapshotFromJson(const nlohmann::json& json);

class NavigationHistory {
public:
  static constexpr std::size_t kMaxEntries = 50;
  static constexpr std::int64_t kRecordDelayMs = 300;

  /// The selection changed at `nowMs`; `before` is what it was. The latest such state is
  /// recorded once kRecordDelayMs pass without another change.
  void noteChange(const NavigationSnapshot& before, std::int64_t nowMs);

  /// Records the pending entry when its time has come. True when the stacks changed.
  bool flush(std::int64_t nowMs);

  /// When the pending entry is due, for the caller's timer; none when nothing is pending.
  std::optional<std::int64_t> deadline() const;

  /// The entry to apply when going back from `current`, skipping entries `isValid` rejects.
  /// None (and the back stack emptied) when no entry is valid.
  std::optional<NavigationSnapshot>
  goBack(const NavigationSnapshot& current,
         const std::function<bool(const NavigationSnapshot&)>& isValid);
  std::optional<NavigationSnapshot>
  goForward(const NavigationSnapshot& current,
            const std::function<bool(const NavigationSnapshot&)>& isValid);

  /// Pushes an entry onto the back stack (unless it repeats the last one) and clears the
  /// forward stack. True when it was pushed.
  bool pushEntry(const NavigationSnapshot& snapshot);

  void clear();

  const std::deque<NavigationSnapshot>& backStack() const { return back_; }
  const std::deque<NavigationSnapshot>& forwardStack() const { return forward_; }
  /// Counts every change of the stacks, so callers can tell whether an operation touched them.
  std::uint64_t revision() const { return revision_; }

private:
  bool record(const NavigationSnapshot& snapshot);
  std::optional<NavigationSnapshot>
  travel(std::deque<NavigationSnapshot>& from, std::deque<NavigationSnapshot>& to,
         const NavigationSnapshot& current,
         const std::function<bool(const NavigationSnapshot&)>& isValid);

  std::deque<NavigationSnapshot> back_;    // oldest first
  std::deque<NavigationSnapshot> forward_; // oldest first
  std::optional<NavigationSnapshot> pending_;
  std::int64_t pendingDue_ = 0;
  std::optional<NavigationSnapshot> lastRecorded_;
  std::uint64_t revision_ = 0;
};

} // namespace folio::editing
