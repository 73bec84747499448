/*
 * Exercises back and forward navigation, where a change of selection is recorded only after a
 * delay with no further change. The tests drive the shared `state` and a fake clock: a setter
 * moves the selection, the clock advances, and flushNavigation() then puts the pending entry on
 * the back stack. goBack() and goForward() shift states between the two stacks, while a newly
 * recorded move empties the forward stack. A setter whose delay has not been flushed leaves the
 * stacks unchanged, so most steps settle first.
 */
#include "editor_fixture.h"

namespace folio::editing::testing {
namespace {

class Navigation : public EditorTest {
protected:
  /// Selects a chapter and lets the recording delay pass.
  void visit(const std::string& chapterId) {
    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    ASSERT_TRUE(state.setActiveChapter(chapterId).ok());
    settle();
  }
  void settle() {
    // Lands exactly on the deadline, which already counts as due.
    fake->ms += NavigationHistory::kRecordDelayMs;
    ASSERT_TRUE(state.flushNavigation().ok());
  }
  std::vector<std::string> backChapters() const {
    std::vector<std::string> out;
    // The oldest entry comes first, and an entry without a chapter shows as "-".
    for (const auto& e : state.history().backStack())
      out.push_back(e.activeChapterId.value_or("-"));
    return out;
  }
  std::vector<std::string> forwardChapters() const {
    std::vector<std::string> out;
    for (const auto& e : state.history().forwardStack()) {
      out.push_back(e.activeChapterId.value_or("-"));
    }
    return out;
  }
};

TEST_F(Navigation, ABurstOfChangesRecordsOneEntryAfterTheDelay) {
  load(); // opens on A
  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  EXPECT_EQ(state.navigationDeadline(), fake->ms + 300);
  fake->ms += 100;
  // Restarts the delay: the deadline moves from start + 300 to start + 100 + 300, so the flush at
  // 350 does nothing and the one at 400 records.
  ASSERT_TRUE(state.setActiveChapter(std::string("C")).ok());
  fake->ms += 250; // 350 ms after the first change, 250 after the last
  EXPECT_FALSE(state.flushNavigation().changes.navigation);
  EXPECT_TRUE(state.history().backStack().empty());
  fake->ms += 50;
  const auto flushed = state.flushNavigation();
  EXPECT_TRUE(flushed.changes.navigation);
  // The state before the last change of the burst.
  EXPECT_EQ(backChapters(), Ids({"B"}));
  EXPECT_FALSE(state.navigationDeadline());

  // The same state again is not recorded twice.
  visit("B");
  // The state before the last change is C again, which already ends the back stack, so the stack
  // stays at B, C.
  ASSERT_TRUE(state.setActiveChapter(std::string("C")).ok());
  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  settle();
  EXPECT_EQ(backChapters(), Ids({"B", "C"}));
}

TEST_F(Navigation, GoingBackTwiceThenOpeningAChapterClearsTheForwardStack) {
  load();
  visit("B");
  visit("C");
  ASSERT_TRUE(state.setActiveScene(std::string("c2")).ok());
  settle();
  EXPECT_EQ(backChapters(), Ids({"A", "B", "C"}));

  ASSERT_TRUE(state.goBack().ok());
  EXPECT_EQ(state.selection().activeSceneId, "c1");
  const auto back = state.goBack();
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.changes.navigation);
  EXPECT_EQ(state.selection().activeChapterId, "B");
  // The c2 state was pushed first and the c1 state second. The end of the list is the next one
  // forward, which is why goForward() lands on c1.
  EXPECT_EQ(forwardChapters(), Ids({"C", "C"}));
  // History travel is not recorded itself.
  EXPECT_FALSE(state.navigationDeadline());

  ASSERT_TRUE(state.goForward().ok());
  EXPECT_EQ(state.selection().activeChapterId, "C");
  EXPECT_EQ(state.selection().activeSceneId, "c1");
  EXPECT_EQ(backChapters(), Ids({"A", "B"}));

  visit("A");
  EXPECT_TRUE(state.history().forwardStack().empty());
  EXPECT_EQ(backChapters(), Ids({"A", "B", "C"}));
}

TEST_F(Navigation, BackSkipsEntriesWhoseSceneWasDeleted) {
  load();
  ASSERT_TRUE(state.setActiveScene(std::string("a2")).ok());
  settle();
  ASSERT_TRUE(state.setActiveScene(std::string("a3")).ok());
  settle();
  visit("B");
  // The entries are a1, a2 and a3, each the state before a move.
  EXPECT_EQ(state.history().backStack().size(), 3u);

  ASSERT_TRUE(state.deleteScene("a3").ok());
  // Drops the a3 entry, restores a2 and leaves only a1 on the stack.
  ASSERT_TRUE(state.goBack().ok());
  EXPECT_EQ(state.selection().activeChapterId, "A");
  EXPECT_EQ(state.selection().activeSceneId, "a2");
  EXPECT_EQ(state.history().backStack().size(), 1u);

  // When no entry is valid the stack is emptied and nothing moves.
  ASSERT_TRUE(state.deleteChapter("A").ok());
  const auto before = state.navigationSnapshot();
  ASSERT_TRUE(state.goBack().ok());
  EXPECT_TRUE(state.history().backStack().empty());
  EXPECT_EQ(state.navigationSnapshot(), before);
}

TEST_F(Navigation, TheNextRealMoveAfterHistoryTravelIsAlwaysRecorded) {
  load();
  visit("B");
  ASSERT_TRUE(state.goBack().ok()); // to A; forward holds B
  // Going back took A off the back stack, so a duplicate check that still remembered A as the last
  // recorded state would lose this move.
  visit("B");                       // records A, although A was recorded before
  EXPECT_EQ(backChapters(), Ids({"A"}));
  EXPECT_TRUE(state.history().forwardStack().empty());
}

TEST_F(Navigation, StacksHoldAtMostFiftyEntries) {
  load();
  // Starts with B because the project opens on A; that makes all 60 visits real changes, ten more
  // than the stack may hold.
  for (int i = 0; i < 60; ++i)
    visit(i % 2 ? "A" : "B");
  EXPECT_EQ(state.history().backStack().size(), NavigationHistory::kMaxEntries);
}

TEST_F(Navigation, OpeningAProjectClearsTheHistoryAndRecordsNothing) {
  load();
  visit("B");
  load();
  EXPECT_TRUE(state.history().backStack().empty());
  EXPECT_FALSE(state.navigationDeadline());
  ASSERT_TRUE(state.reset().ok());
  EXPECT_TRUE(state.history().backStack().empty());
}

TEST_F(Navigation, PushEntryAndClearHistory) {
  load();
  NavigationSnapshot entry = state.navigationSnapshot();
  entry.activeView = "cards";
  ASSERT_TRUE(state.pushEntry(entry).ok());
  // An entry equal to the newest one is dropped, yet the call still succeeds.
  ASSERT_TRUE(state.pushEntry(entry).ok());
  EXPECT_EQ(state.history().backStack().size(), 1u);
  ASSERT_TRUE(state.goBack().ok());
  EXPECT_EQ(state.selection().activeView, "cards");
  const auto cleared = state.clearHistory();
  EXPECT_TRUE(cleared.changes.navigation);
  EXPECT_TRUE(state.history().forwardStack().empty());
}

TEST_F(Navigation, SnapshotJsonRoundTrip) {
  load();
  ASSERT_TRUE(state.setActiveSection(std::string("k1"), std::nullopt).ok());
  ASSERT_TRUE(state.setSubTab("cardsActiveTab", "scenes").ok());
  const NavigationSnapshot s = state.navigationSnapshot();
  EXPECT_EQ(navigationSnapshotFromJson(toJson(s)), s);
  EXPECT_EQ(toJson(s)["activeSectionCategory"], "back");
  // Sub-tabs absent from the JSON get their default values.
  EXPECT_EQ(navigationSnapshotFromJson(Json::object()).subTabs.at("keyFindingsActiveTab"),
            "report-card");
}

} // namespace
} // namespace folio::editing::testing
