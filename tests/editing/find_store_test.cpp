// The find store over a small book: scopes and reading order, operators and metadata, stepping
// and replacing by identity, and replace-all with its undo.

#include "editing/find_store.h"

#include "editor_fixture.h"

#include "content/content.h"

#include <gmock/gmock.h>

namespace folio::editing::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Part P1 "The Coast" (chapter A "The Storm": a1, a2), part P2 "Inland" (chapter B "Calm": b1);
/// front section f1 and back section k1. Characters Anna (protagonist) and Ben; the harbor.
ProjectData book() {
  ProjectData data;
  data.parts = std::vector<model::Part>{part("P1", "The Coast", 0), part("P2", "Inland", 1)};
  data.chapters = {chapter("A", "P1", "a"), chapter("B", "P2", "b")};
  data.chapters[0].title = "The Storm";
  data.chapters[0].synopsis = "A storm comes.";
  data.chapters[1].title = "Calm";
  data.scenes = {scene("a1", "A", 0, "<p>The storm broke. A cat ran.</p>"),
                 scene("a2", "A", 1, "<p>No cat here, only <strong>storm</strong> and cat.</p>"),
                 scene("b1", "B", 0, "<p>The cat slept.</p>")};
  data.scenes[0].title = "Storm Night";
  data.scenes[0].pov = "c-anna";
  data.scenes[0].locationId = "l-harbor";
  data.scenes[0].purpose = {"conflict", "setup"};
  data.scenes[1].title = "After";
  data.scenes[1].synopsis = "The storm ends.";
  data.scenes[1].pov = "c-ben";
  data.scenes[1].purpose = {"conflict"};
  data.scenes[2].title = "Morning";
  data.scenes[2].pov = "c-anna";
  data.scenes[2].locationId = "l-harbor";
  // Counts are computed from the content, so the loaded numbers can be compared with those present
  // after an undo.
  for (model::Scene& s : data.scenes)
    s.wordCount = content::countWordsInHtml(s.content);
  data.frontMatter = {section("f1", "dedication", model::SectionCategory::Front, 0)};
  data.frontMatter[0].content = "<p>For the cat and the storm.</p>";
  data.backMatter = {section("k1", "afterword", model::SectionCategory::Back, 0)};
  data.backMatter[0].content = "<p>No animals here.</p>";
  return data;
}

ReferenceNames names() {
  ReferenceNames refs;
  // The third value can be searched as well: character:protagonist finds the scenes whose pov is
  // Anna's id, while Ben has an empty one.
  refs.characters = {{"c-anna", "Anna", "protagonist"}, {"c-ben", "Ben", ""}};
  refs.locations = {{"l-harbor", "The Harbor", ""}};
  return refs;
}

class FindStoreTest : public EditorTest {
protected:
  void SetUp() override {
    // The order matters: the active scene decides what scope Scene searches, and cleaning comes
    // last so that later dirty checks see only what the test itself changes.
    load(book());
    ASSERT_TRUE(state.setActiveScene("a1").ok());
    ASSERT_TRUE(state.markAllClean().ok());
  }

  /// Each match as "unit/kind:field:block:start".
  std::vector<std::string> listed() const {
    // Gives each match a short text that is easy to compare, such as a2/meta:synopsis:0:4 for a
    // synopsis match at offset 4, or a2/text:0:18 for scene text. The unit can also be a part, a
    // chapter or a section.
    std::vector<std::string> out;
    for (const FindMatch& m : store.matches()) {
      out.push_back(m.contentId + (m.metadata ? "/meta:" + m.field : "/text") + ":" +
                    std::to_string(m.block) + ":" + std::to_string(m.start));
    }
    return out;
  }

  const FindMatch& active() const {
    // A negative index becomes a very large one in the cast, and at() then throws instead of
    // reading outside the list.
    return store.matches().at(static_cast<std::size_t>(store.activeMatchIndex()));
  }

  /// What the editor does with a CurrentEdit: check the range, replace it, save the text.
  void applyInEditor(const CurrentEdit& edit) {
    const model::Scene* scene = state.findScene(edit.contentId);
    ASSERT_NE(scene, nullptr);
    // The test scenes are single-paragraph ASCII, so UTF-16 offsets index the text directly.
    const std::string html = scene->content;
    // Offset 0 of the text lies right after the opening paragraph tag, three characters on. This
    // needs a tag without attributes, which the contents used with this helper have.
    const std::size_t open = html.find("<p>") + 3;
    ASSERT_EQ(html.substr(open + edit.start, edit.end - edit.start), edit.expected);
    std::string next = html;
    next.replace(open + edit.start, edit.end - edit.start, edit.replacement);
    ASSERT_TRUE(state.updateSceneContent(edit.contentId, next).ok());
  }

  FindStore store;
  ReferenceNames refs = names();
};

TEST_F(FindStoreTest, ScopesFollowTheReadingOrderWithMetadataWhereAsked) {
  // a1 is the active scene, so it alone is searched; storm starts at offset 4 of its text.
  store.setScope(state, refs, FindScope::Scene);
  store.setSearchTerm(state, refs, "storm");
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:4"));

  store.toggleIncludeMetadata(state, refs);
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:4", "a1/meta:title:0:0"));

  // Within a chapter its own metadata comes first, then each scene's text followed by that scene's
  // metadata. Offsets run over the joined text of a block: the storm inside the strong tag of a2
  // is at 18, counted without tags.
  store.setScope(state, refs, FindScope::Chapter);
  EXPECT_THAT(listed(), ElementsAre("A/meta:title:0:4", "A/meta:synopsis:0:2", "a1/text:0:4",
                                    "a1/meta:title:0:0", "a2/text:0:18", "a2/meta:synopsis:0:4"));

  store.setScope(state, refs, FindScope::All);
  EXPECT_THAT(listed(), ElementsAre("A/meta:title:0:4", "A/meta:synopsis:0:2", "a1/text:0:4",
                                    "a1/meta:title:0:0", "a2/text:0:18", "a2/meta:synopsis:0:4",
                                    "f1/text:0:20"));
  const nlohmann::json json = store.stateJson(state);
  EXPECT_EQ(json["totalMatches"], 7);
  // The title and synopsis of A, a1's title and a2's synopsis make 4; the texts of a1, a2 and f1
  // make 3.
  EXPECT_EQ(json["metadataMatches"], 4);
  EXPECT_EQ(json["contentMatches"], 3);
  // The JSON counts the current match from 1, while activeMatchIndex() counts from 0, so the first
  // match shows as 1.
  EXPECT_EQ(json["activeMatchIndex"], 1);
  // One group for each unit with a match: A, a1, a2 and f1. So index 1 below is a1 and index 3 is
  // f1, while b1, which has no storm, gets no group.
  ASSERT_EQ(json["matchesPerContent"].size(), 4u);
  EXPECT_EQ(json["matchesPerContent"][1]["contentType"], "scene");
  EXPECT_EQ(json["matchesPerContent"][1]["chapterTitle"], "The Storm");
  EXPECT_EQ(json["matchesPerContent"][1]["preview"]["before"], "The ");
  EXPECT_EQ(json["matchesPerContent"][1]["preview"]["match"], "storm");
  EXPECT_EQ(json["matchesPerContent"][3]["category"], "front");
  // Only the range in the text of the open scene is listed; a1's title match at 0 has no place in
  // that text.
  EXPECT_EQ(json["openMatches"], nlohmann::json::parse(R"([{"block":0,"start":4,"end":9}])"));

  store.setSearchTerm(state, refs, "coast"); // part titles lead their chapters
  EXPECT_THAT(listed(), ElementsAre("P1/meta:title:0:4"));
}

TEST_F(FindStoreTest, OperatorsCountWhatTheyName) {
  store.setScope(state, refs, FindScope::All);
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  // Metadata is not switched on here, yet each operator brings in the fields it names. scene:
  // takes text and title but not a2's synopsis, chapter: takes the chapter's title, tag: takes
  // purposes, and character: and location: match the names behind the stored ids.
  const std::vector<Case> cases = {
      {"scene:storm", {"a1/text:0:4", "a1/meta:title:0:0", "a2/text:0:18"}}, // no front matter
      {"chapter:storm", {"A/meta:title:0:4"}},
      {"tag:conflict", {"a1/meta:purpose:0:0", "a2/meta:purpose:0:0"}},
      {"character:anna", {"a1/meta:pov:0:0", "b1/meta:pov:0:0"}},
      {"character:protagonist", {"a1/meta:pov:0:0", "b1/meta:pov:0:0"}},
      {"location:harbor", {"a1/meta:location:0:0", "b1/meta:location:0:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    store.setSearchTerm(state, refs, c.query);
    EXPECT_EQ(listed(), c.expected);
  }
  // Outside scope "all", chapter:, character: and location: find no scene text; scope
  // "chapter" still counts the chapter's own metadata when it is included.
  store.setScope(state, refs, FindScope::Chapter);
  store.setSearchTerm(state, refs, "character:anna");
  EXPECT_THAT(listed(), IsEmpty());
  store.setSearchTerm(state, refs, "chapter:storm");
  EXPECT_THAT(listed(), IsEmpty());
  store.toggleIncludeMetadata(state, refs);
  // The chapter's synopsis is found as well here, which scope All did not list for the same query.
  EXPECT_THAT(listed(), ElementsAre("A/meta:title:0:4", "A/meta:synopsis:0:2"));
}

TEST_F(FindStoreTest, SteppingWrapsAndKeepsItsPlaceWhenTheAuthorTypesBeforeIt) {
  store.setScope(state, refs, FindScope::All);
  store.setSearchTerm(state, refs, "cat");
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:19", "a2/text:0:3", "a2/text:0:28", "b1/text:0:4",
                                    "f1/text:0:8"));
  std::vector<std::string> visited;
  // Six rounds over five matches: the sixth visit is the first match again, and the last step
  // leaves a2's first cat current for the checks below.
  for (int i = 0; i < 6; ++i) {
    visited.push_back(active().contentId + ":" + std::to_string(active().start));
    store.findNext(state, refs);
  }
  EXPECT_THAT(visited, ElementsAre("a1:19", "a2:3", "a2:28", "b1:4", "f1:8", "a1:19"));
  ASSERT_EQ(active().contentId, "a2");
  store.findPrev(state, refs);
  EXPECT_EQ(active().contentId, "a1");
  store.findPrev(state, refs);
  EXPECT_EQ(active().contentId, "f1"); // back past the first wraps to the last

  // On the first match of a2, the author types before it: the same occurrence stays current
  // at its new place, and Next goes to the one after it.
  store.findNext(state, refs);
  store.findNext(state, refs);
  ASSERT_EQ(active().contentId, "a2");
  ASSERT_EQ(active().start, 3);
  ASSERT_TRUE(state
                  .updateSceneContent(
                      "a2", "<p>Well. No cat here, only <strong>storm</strong> and cat.</p>")
                  .ok());
  // The six characters of "Well. " move a2's matches from 3 to 9 and from 28 to 34. Holding on to
  // the number 3, or starting over, would lose the author's place.
  store.recomputeMatches(state, refs);
  EXPECT_EQ(active().contentId, "a2");
  EXPECT_EQ(active().start, 9);
  store.findNext(state, refs);
  EXPECT_EQ(active().start, 34);
  EXPECT_THAT(store.history(), ElementsAre("cat"));
}

TEST_F(FindStoreTest, ADeferredCountWaitsAndACancelledOneKeepsTheLastCompleteCount) {
  store.setScope(state, refs, FindScope::All);
  store.setSearchTerm(state, refs, "cat");
  store.findNext(state, refs);
  ASSERT_EQ(store.activeMatchIndex(), 1);
  const std::vector<std::string> counted = listed();

  // Deferred: the query changes, the matches are still the last count's until it runs.
  store.setDeferCounting(true);
  store.setSearchTerm(state, refs, "storm");
  store.toggleWholeWord(state, refs);
  // Turning deferral off does not run the waiting count; runPendingCount or a step has to do that.
  store.setDeferCounting(false);
  EXPECT_TRUE(store.countPending());
  EXPECT_EQ(store.stateJson(state)["counting"], true);
  EXPECT_EQ(listed(), counted);

  // Stopped after the first run it reads: nothing of it shows, and it stays pending.
  int asked = 0;
  // Answers no to the first question and yes from the second on, so the count is stopped after it
  // has begun. The lambda refers to asked, which is why setting asked to 0 is enough to arm it
  // again for the step below.
  store.setCancelCheck([&] { return ++asked > 1; });
  store.runPendingCount(state, refs);
  EXPECT_TRUE(store.countCancelled());
  EXPECT_TRUE(store.countPending());
  EXPECT_EQ(listed(), counted);
  EXPECT_EQ(store.activeMatchIndex(), 1);
  // A step whose count is stopped does not step.
  asked = 0;
  // findNext first has to bring the matches up to date, and when that count is stopped it leaves
  // the index at 1 rather than step through an outdated list.
  store.findNext(state, refs);
  EXPECT_TRUE(store.countCancelled());
  EXPECT_EQ(store.activeMatchIndex(), 1);

  store.setCancelCheck({});
  store.runPendingCount(state, refs);
  EXPECT_FALSE(store.countCancelled());
  EXPECT_FALSE(store.countPending());
  EXPECT_EQ(store.searchTerm(), "storm");
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:4", "a2/text:0:18", "f1/text:0:20"));
  EXPECT_EQ(store.activeMatchIndex(), 0); // a new query starts at its first match
  EXPECT_EQ(store.stateJson(state)["counting"], false);
}

TEST_F(FindStoreTest, OpeningAgainKeepsTheCurrentMatchUnlessTheSearchChanged) {
  struct Case {
    const char* what;
    bool showReplace;
    std::optional<FindScope> scope;
    std::optional<std::string> term;
    int expected; // the current match after opening, 0-based
  };
  // Opening with nothing new, or with the scope or term already in use, keeps match 2; a different
  // scope changes the list and starts at 0.
  const std::vector<Case> cases = {
      {"Mod+H", true, std::nullopt, std::nullopt, 2},
      {"Mod+F", false, std::nullopt, std::nullopt, 2},
      {"the same scope named", false, FindScope::All, std::nullopt, 2},
      {"the same term given", true, std::nullopt, std::string("cat"), 2},
      {"another scope", false, FindScope::Chapter, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closing drops the place kept from the case before, so the two steps below end at index 2
    // each time.
    store.close();
    store.open(state, refs, c.showReplace, FindScope::All, std::string("cat"));
    store.findNext(state, refs);
    store.findNext(state, refs);
    ASSERT_EQ(store.activeMatchIndex(), 2);
    store.open(state, refs, c.showReplace, c.scope, c.term);
    EXPECT_EQ(store.activeMatchIndex(), c.expected);
    EXPECT_EQ(store.stateJson(state)["showReplace"], c.showReplace);
  }
  // Another term (a selection put in the query) starts from its first match.
  store.close();
  store.open(state, refs, false, FindScope::All, std::string("cat"));
  store.findNext(state, refs);
  store.open(state, refs, false, std::nullopt, std::string("storm"));
  EXPECT_EQ(store.activeMatchIndex(), 0);
  // Closed and opened again, the bar starts afresh.
  store.findNext(state, refs);
  // The step just before moved off index 0; without it the check below could not tell a fresh
  // start from a kept place.
  store.close();
  store.open(state, refs, false, std::nullopt, std::string("storm"));
  EXPECT_EQ(store.activeMatchIndex(), 0);
}

TEST_F(FindStoreTest, SelectingAMatchOfAUnitMakesItCurrentWithoutStepping) {
  store.setScope(state, refs, FindScope::All);
  store.toggleIncludeMetadata(state, refs);
  store.setSearchTerm(state, refs, "storm");
  // A/title, A/synopsis, a1/text, a1/title, a2/text, a2/synopsis, f1/text
  struct Case {
    const char* unit;
    int index;
    std::optional<std::string> error;
    int expected; // 0-based over the scope
  };
  // The cases run on one store in this order. The refused ones expect 6 because that is where the
  // f1 case left the current match, so moving them changes the expected numbers. a2 has two
  // matches, which puts index 2 just past its last, and b1 has none.
  const std::vector<Case> cases = {
      {"a2", 0, std::nullopt, 4},
      {"a1", 1, std::nullopt, 3}, // the unit's metadata after its text
      {"A", 0, std::nullopt, 0},
      {"f1", 0, std::nullopt, 6},
      {"a2", 2, "That match is no longer in the text. The results have been updated.", 6},
      {"b1", 0, "That result no longer has a match. The results have been updated.", 6},
      {"a1", -1, "Choose a match by its place in the result, from 0.", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + ":" + std::to_string(c.index));
    const std::optional<FindError> error = store.selectMatch(state, refs, c.unit, c.index);
    EXPECT_EQ(error ? std::optional(error->message) : std::nullopt, c.error);
    EXPECT_EQ(store.activeMatchIndex(), c.expected); // a refusal leaves the current one
  }
  // From a chosen match, Next goes on from there.
  ASSERT_FALSE(store.selectMatch(state, refs, "a1", 0));
  // From a1's text match at index 2 the step goes to its title at index 3, which the JSON shows as
  // 4.
  store.findNext(state, refs);
  EXPECT_EQ(active().contentId, "a1");
  EXPECT_TRUE(active().metadata);
  EXPECT_EQ(store.stateJson(state)["activeMatchIndex"], 4);
  EXPECT_THAT(store.history(), ElementsAre("storm"));

  // The unit is counted as it is now: a match typed away since the list was drawn is gone.
  ASSERT_TRUE(state.updateSceneContent("a2", "<p>Nothing here.</p>").ok());
  // With the text match gone, index 0 of a2 now means the synopsis, so the call succeeds on a
  // different match.
  EXPECT_FALSE(store.selectMatch(state, refs, "a2", 0)); // its synopsis still matches
  EXPECT_EQ(active().field, "synopsis");
}

// The replacement contains the search term, so a recount must not settle on the text just put in.
// The store only proposes the edit; the text changes in applyInEditor. The first cats ends at 4
// and the next cat is at 5; once that is replaced, the last one is at 10.
TEST_F(FindStoreTest, ReplacingStepsPastTheInsertedText) {
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>cat cat cat</p>").ok());
  store.setSearchTerm(state, refs, "cat");
  store.setReplaceTerm("cats");
  std::vector<int> replacedAt;
  for (int i = 0; i < 3; ++i) {
    auto result = store.replaceCurrentMatch(state, refs);
    ASSERT_TRUE(result.ok()) << result.error->message;
    // A result can be ok and still hold no edit, so the inner value is checked before it is read.
    ASSERT_TRUE(*result.value);
    const CurrentEdit edit = **result.value;
    EXPECT_EQ(edit.expected, "cat");
    EXPECT_EQ(edit.replacement, "cats");
    replacedAt.push_back(edit.start);
    applyInEditor(edit);
    store.recomputeMatches(state, refs);
  }
  EXPECT_THAT(replacedAt, ElementsAre(0, 5, 10)); // never the new "cats" again
  EXPECT_EQ(state.findScene("a1")->content, "<p>cats cats cats</p>");
}

TEST_F(FindStoreTest, ReplacingUnderAFormattingFilterReplacesTheFilteredOccurrence) {
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>storm <strong>storm</strong> storm</p>").ok());
  // Of three equal words only the bold one counts: it starts at 6, after "storm ", and ends at 11.
  // The edit must name that one and not the first.
  ASSERT_FALSE(store.setFormattingFilter(state, refs, "bold"));
  store.setSearchTerm(state, refs, "storm");
  store.setReplaceTerm("gale");
  auto result = store.replaceCurrentMatch(state, refs);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(*result.value);
  EXPECT_EQ((*result.value)->start, 6);
  EXPECT_EQ((*result.value)->end, 11);
}

TEST_F(FindStoreTest, AMetadataMatchIsNeverReplacedAndSteppedOver) {
  store.toggleIncludeMetadata(state, refs);
  store.setSearchTerm(state, refs, "night");
  ASSERT_THAT(listed(), ElementsAre("a1/meta:title:0:6"));
  // Replacing on a title match is not an error, but it gives no edit and leaves the title alone.
  auto result = store.replaceCurrentMatch(state, refs);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(*result.value);
  EXPECT_EQ(state.findScene("a1")->title, "Storm Night");
}

TEST_F(FindStoreTest, ReplaceAllIsOneUndoStepThatKeepsTextEditedSince) {
  store.setScope(state, refs, FindScope::All);
  store.setSearchTerm(state, refs, "cat");
  store.setReplaceTerm("dog");
  auto replaced = store.replaceAllInScope(state, refs, "2024-01-01T00:00:00.000Z");
  ASSERT_TRUE(replaced.ok()) << replaced.error->message;
  // One in a1, two in a2, one in b1 and one in f1.
  EXPECT_EQ(replaced.value->replaced, 5);
  EXPECT_EQ(replaced.value->units, 4);
  EXPECT_EQ(replaced.value->message, "Replaced 5 occurrences across 4 sections — Cmd+Z to undo");
  ASSERT_TRUE(replaced.value->openContent);
  EXPECT_EQ(replaced.value->openContent->contentId, "a1");
  // Replacing writes the paragraph out anew, with an alignment style the original lacked. Undo
  // therefore has to put back the old text as it was stored; turning dog into cat again would not
  // give the same content.
  EXPECT_EQ(replaced.value->openContent->html,
            "<p style=\"text-align: left\">The storm broke. A dog ran.</p>");
  EXPECT_EQ(state.findScene("a2")->content,
            "<p style=\"text-align: left\">No dog here, only <strong>storm</strong> and dog.</p>");
  EXPECT_EQ(state.getSectionById("f1")->content,
            "<p style=\"text-align: left\">For the dog and the storm.</p>");
  EXPECT_EQ(dirtyScenes(), (IdSet{"a1", "a2", "b1"}));
  EXPECT_EQ(state.dirty().dirtySectionIds, (IdSet{"f1"}));
  EXPECT_TRUE(store.canUndoReplace());
  EXPECT_EQ(store.stateJson(state)["undoDescription"],
            "Replace \"cat\" → \"dog\" (5 in 4 sections)");
  EXPECT_EQ(store.totalMatches(), 0);

  // The author goes on writing in the open scene, then undoes the replace.
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>The storm broke. A dog ran. It barked.</p>").ok());
  const int editedWords = state.findScene("a1")->wordCount;
  auto undone = store.undoLastReplace(state, refs, "2024-01-01T00:00:00.000Z");
  ASSERT_TRUE(undone.ok());
  EXPECT_EQ(undone.value->message, "Undid: Replace \"cat\" → \"dog\" (5 in 4 sections)");
  // a1 is named by its title. Its text no longer equals what the replace wrote, so undo must not
  // overwrite it.
  EXPECT_THAT(undone.value->keptEdited, ElementsAre("Storm Night"));
  EXPECT_FALSE(undone.value->openContent); // the open scene keeps the author's text
  EXPECT_EQ(state.findScene("a1")->content, "<p>The storm broke. A dog ran. It barked.</p>");
  EXPECT_EQ(state.findScene("a1")->wordCount, editedWords);
  const ProjectData original = book();
  // These units were not touched after the replace, so both text and word count must equal those
  // of a newly built book.
  for (const char* id : {"a2", "b1"}) {
    SCOPED_TRACE(id);
    const model::Scene* now = state.findScene(id);
    const auto before = std::find_if(original.scenes.begin(), original.scenes.end(),
                                     [&](const model::Scene& s) { return s.id == id; });
    EXPECT_EQ(now->content, before->content);
    EXPECT_EQ(now->wordCount, before->wordCount);
  }
  EXPECT_EQ(state.getSectionById("f1")->content, original.frontMatter[0].content);
  // No save ran since: what was clean is clean again; the edited scene stays dirty.
  EXPECT_EQ(dirtyScenes(), (IdSet{"a1"}));
  EXPECT_THAT(state.dirty().dirtySectionIds, IsEmpty());
  EXPECT_FALSE(store.canUndoReplace());
  // Five at first, less the one in a1, where dog stays.
  EXPECT_EQ(store.totalMatches(), 4); // counted again
}

TEST_F(FindStoreTest, UndoAfterASaveLeavesTheRestoredUnitsDirtyAndRestoresTheOpenOne) {
  store.setScope(state, refs, FindScope::All);
  store.setSearchTerm(state, refs, "cat");
  store.setReplaceTerm("dog");
  ASSERT_TRUE(store.replaceAllInScope(state, refs, "T1").ok());
  ASSERT_TRUE(state.markAllClean().ok()); // the save wrote the replaced text
  auto undone = store.undoLastReplace(state, refs, "T2");
  ASSERT_TRUE(undone.ok());
  EXPECT_THAT(undone.value->keptEdited, IsEmpty());
  ASSERT_TRUE(undone.value->openContent);
  EXPECT_EQ(undone.value->openContent->html, "<p>The storm broke. A cat ran.</p>");
  // The save took the replaced text as written, so putting the old text back is itself an unsaved
  // change, unlike in the test above.
  EXPECT_EQ(dirtyScenes(), (IdSet{"a1", "a2", "b1"}));
  EXPECT_EQ(state.dirty().dirtySectionIds, (IdSet{"f1"}));
}

TEST_F(FindStoreTest, TheUndoStackKeepsTenAndNothingFoundPushesNothing) {
  store.setSearchTerm(state, refs, "zebra");
  auto none = store.replaceAllInScope(state, refs, std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value->message, "No occurrences found");
  EXPECT_FALSE(store.canUndoReplace());
  // Each round swaps the word the round before put in, so each replace finds something and pushes
  // a step. Twelve are pushed and ten can be undone, so the two oldest are gone.
  for (int i = 0; i < 12; ++i) {
    store.setSearchTerm(state, refs, i % 2 == 0 ? "cat" : "dog");
    store.setReplaceTerm(i % 2 == 0 ? "dog" : "cat");
    ASSERT_TRUE(store.replaceAllInScope(state, refs, std::nullopt).ok());
  }
  int undone = 0;
  while (store.undoLastReplace(state, refs, std::nullopt).ok())
    ++undone;
  EXPECT_EQ(undone, 10);
}

TEST_F(FindStoreTest, FindInSelectionNeedsASelectionAndRestrictsToIt) {
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>cat cat cat</p>").ok());
  store.setSearchTerm(state, refs, "cat");
  auto refused = store.toggleFindInSelection(state, refs, std::nullopt);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "Select some text first to find in the selection.");
  // The range from 3 to 12 starts behind the first cat, so only those at 4 and 8 are left.
  ASSERT_FALSE(store.toggleFindInSelection(state, refs, FindRange{"a1", 0, 3, 12}));
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:4", "a1/text:0:8"));
  EXPECT_EQ(store.openMatches().size(), 2u);

  // A replacement inside the range carries it along: the last "cat" moves in with it, the
  // first stays out.
  store.setReplaceTerm("dogs");
  auto result = store.replaceCurrentMatch(state, refs);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(*result.value);
  applyInEditor(**result.value);
  store.recomputeMatches(state, refs);
  // Turning the cat at 4 into dogs adds one character: the last cat moves from 8 to 9, and the
  // range's end from 12 to 13.
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:9"));
  EXPECT_EQ(store.stateJson(state)["selection"]["end"], 13);

  // The editor's own mapping of the range through typing replaces the captured one.
  store.updateSelection(FindRange{"a1", 0, 0, 8});
  store.recomputeMatches(state, refs);
  // The new range from 0 to 8 covers the first cat and dogs, and ends before the cat at 9.
  EXPECT_THAT(listed(), ElementsAre("a1/text:0:0"));
}

TEST_F(FindStoreTest, HistoryAndSavedSearches) {
  // Stepping with findNext puts the term in the history. The second cat brings the old entry to
  // the front instead of adding another.
  for (const char* term : {"cat", "storm", "cat"}) {
    store.setSearchTerm(state, refs, term);
    store.findNext(state, refs);
  }
  EXPECT_THAT(store.history(), ElementsAre("cat", "storm"));
  store.historyPrev(state, refs);
  EXPECT_EQ(store.searchTerm(), "cat");
  store.historyPrev(state, refs);
  EXPECT_EQ(store.searchTerm(), "storm");
  // Going forward from storm passes cat, and one step past the newest entry empties the query. The
  // blank-query check below relies on that.
  store.historyNext(state, refs);
  store.historyNext(state, refs);
  EXPECT_EQ(store.searchTerm(), "");

  EXPECT_FALSE(store.saveCurrentSearch(std::nullopt).ok()); // a blank query is not saved
  store.setSearchTerm(state, refs, "storm");
  // Saved along with the term; both are changed again before loading, so the load has to restore
  // each of them.
  store.toggleWholeWord(state, refs);
  auto saved = store.saveCurrentSearch(std::nullopt);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved.value, "Search saved: \"storm\"");
  ASSERT_EQ(store.savedSearches().size(), 1u);
  // Copied, since the list it comes from changes when the search is deleted.
  const std::string id = store.savedSearches()[0].id;
  EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-z]+"));
  store.setSearchTerm(state, refs, "other");
  store.toggleWholeWord(state, refs);
  ASSERT_FALSE(store.loadSavedSearch(state, refs, id));
  EXPECT_EQ(store.searchTerm(), "storm");
  EXPECT_TRUE(store.options().wholeWord);
  ASSERT_FALSE(store.renameSavedSearch(id, "Weather"));
  EXPECT_EQ(store.savedSearches()[0].name, "Weather");
  ASSERT_FALSE(store.deleteSavedSearch(id));
  EXPECT_TRUE(store.deleteSavedSearch(id));
}

} // namespace
} // namespace folio::editing::testing
