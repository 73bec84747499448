// The comment store: what happens to records and their anchors as the scenes' text changes
// (deleted, restored by an undo, covered by a newer comment, cut and pasted across scenes,
// copied), and the comments file read and written.

#include "editing/comments.h"
#include "editing/comments_file.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace folio::editing {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Ids of the id alphabet, 21 characters each.
const std::string kA1 = "a1aaaaaaaaaaaaaaaaaaa";
const std::string kA2 = "a2aaaaaaaaaaaaaaaaaaa";
const std::string kB1 = "b1bbbbbbbbbbbbbbbbbbb";
const std::string kNew = "newcccccccccccccccccc";

// The text goes in unescaped, so a caller can pass another span as the text and get nested marks,
// as the id-reading test does.
std::string span(const std::string& id, const std::string& text) {
  return "<span data-comment-id=\"" + id + "\" class=\"comment-highlight\">" + text + "</span>";
}

const std::string kSceneA = "<p>One " + span(kA1, "two") + " three " + span(kA2, "four") + "</p>";
const std::string kSceneB = "<p>Five " + span(kB1, "six") + "</p>";

/// One step of a transition: new content for a scene, or a comment added or deleted there.
struct Step {
  // Content tells the store what a scene's text has become; Add and Delete act on records and
  // leave the text alone, so a case lists both steps when both change.
  enum Kind { Content, Add, Delete } kind;
  std::string scene;
  std::string value; // the content, or the comment id
};

Step content(std::string scene, std::string html) {
  return {Step::Content, std::move(scene), std::move(html)};
}
Step add(std::string scene, std::string id) { return {Step::Add, std::move(scene), std::move(id)}; }
Step remove(std::string scene, std::string id) {
  return {Step::Delete, std::move(scene), std::move(id)};
}

struct Transition {
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<Step> steps;
  /// Scene → its records' ids, oldest first.
  std::map<std::string, std::vector<std::string>> records;
  // Ids whose record is expected to survive while isAttached says no; a record not listed here
  // must be attached.
  std::set<std::string> detached;
};

class CommentTransitions : public ::testing::TestWithParam<Transition> {};

/// Scene A holds a1 and a2, scene B holds b1, each attached.
CommentStore startingStore(int& tick) {
  CommentStore::Options options;
  // Moves one second per call, from second 10 for a tick of 0, which puts new comments after the
  // loaded ones at seconds 01 to 03. The lambda keeps a reference to the caller's tick, so that
  // variable must outlive the store and its copies.
  options.now = [&tick] { return "2026-01-01T00:00:" + std::to_string(10 + tick++) + ".000Z"; };
  // The generator gives this one id each time, so a test should hold at most one generated comment
  // at once.
  options.newId = [] { return kNew; };
  CommentStore store(options);
  auto record = [](const std::string& id, const std::string& at) {
    CommentRecord r;
    r.id = id;
    r.text = "note " + id.substr(0, 2);
    r.createdAt = at;
    r.modifiedAt = at;
    return r;
  };
  store.loadSceneComments(
      "A", {record(kA1, "2026-01-01T00:00:01.000Z"), record(kA2, "2026-01-01T00:00:02.000Z")});
  store.loadSceneComments("B", {record(kB1, "2026-01-01T00:00:03.000Z")});
  // B, listed first, also carries a copy of a1's span: at load nothing moves.
  store.loadSceneAnchors("B", commentIdsInContent(kSceneB + "<p>" + span(kA1, "two") + "</p>"));
  // Anchors are loaded after the records of both scenes, and B's before A's, to set up the hard
  // case: a1 is seen first in a scene that does not own its record.
  store.loadSceneAnchors("A", commentIdsInContent(kSceneA));
  // Takes the copied a1 span out of B again, so each case starts with one span per record.
  store.noteSceneContent("B", commentIdsInContent(kSceneB));
  store.markClean();
  return store;
}

// Plays the steps on a fresh store, then compares the whole outcome: which scene owns each record,
// in what order, and which records have lost their span.
TEST_P(CommentTransitions, RecordsAndAnchors) {
  const Transition& t = GetParam();
  int tick = 0;
  CommentStore store = startingStore(tick);
  for (const Step& step : t.steps) {
    switch (step.kind) {
    case Step::Content:
      store.noteSceneContent(step.scene, commentIdsInContent(step.value));
      break;
    case Step::Add:
      ASSERT_TRUE(store.addComment(step.scene, "", step.value).ok());
      break;
    case Step::Delete:
      store.deleteComment(step.scene, step.value);
      break;
    }
  }
  std::map<std::string, std::vector<std::string>> records;
  std::set<std::string> detached;
  // Only the scene ids are used from this map; the lists are read through getCommentsForScene
  // because the expected ids are ordered by age. With a1 moved into B the answer is a1, b1, from
  // creation seconds 01 and 03.
  for (const auto& [sceneId, unsorted] : store.sceneComments()) {
    for (const CommentRecord& r : store.getCommentsForScene(sceneId)) {
      // The entry is made by the first record, so a scene without records has none here, whether
      // or not the store still lists it. That is why the case deleting b1 expects no B.
      records[sceneId].push_back(r.id);
      if (!store.isAttached(r.id))
        detached.insert(r.id);
    }
  }
  EXPECT_EQ(records, t.records);
  EXPECT_EQ(detached, t.detached);
  // The page's mirror reads the same answer.
  const nlohmann::json json = store.toJson();
  for (const auto& [sceneId, list] : json["sceneComments"].items()) {
    for (const auto& r : list)
      EXPECT_EQ(r["attached"], !detached.count(r["id"].get<std::string>())) << r["id"];
  }
}

const std::string kAWithoutA1 = "<p>One three " + span(kA2, "four") + "</p>";

// The order of steps is the point of several cases. Cut then paste and paste then cut must both
// end with a1 in B, while a paste without a cut leaves it in A. Deleting a1 after its span is gone
// and then seeing the span again brings the record back; deleting it while the last noted text
// still holds the span does not, even though the same text is noted once more.
INSTANTIATE_TEST_SUITE_P(
    Store, CommentTransitions,
    ::testing::Values(
        Transition{"NothingChanged", {}, {{"A", {kA1, kA2}}, {"B", {kB1}}}, {}},
        Transition{"TextDeletedKeepsTheRecordDetached",
                   {content("A", kAWithoutA1)},
                   {{"A", {kA1, kA2}}, {"B", {kB1}}},
                   {kA1}},
        Transition{"UndoBringsTheSpanBack",
                   {content("A", kAWithoutA1), content("A", kSceneA)},
                   {{"A", {kA1, kA2}}, {"B", {kB1}}},
                   {}},
        Transition{"ANewerCommentOverTheWholePassage",
                   {add("A", kNew), content("A", "<p>One " + span(kNew, "two") + " three " +
                                                     span(kA2, "four") + "</p>")},
                   {{"A", {kA1, kA2, kNew}}, {"B", {kB1}}},
                   {kA1}},
        Transition{"ANewerCommentOverPartOfThePassage",
                   {add("A", kNew), content("A", "<p>One " + span(kNew, "t") + span(kA1, "wo") +
                                                     " three " + span(kA2, "four") + "</p>")},
                   {{"A", {kA1, kA2, kNew}}, {"B", {kB1}}},
                   {}},
        Transition{"CutFromOneScenePastedIntoAnother",
                   {content("A", kAWithoutA1),
                    content("B", "<p>Five " + span(kB1, "six") + " " + span(kA1, "two") + "</p>")},
                   {{"A", {kA2}}, {"B", {kA1, kB1}}},
                   {}},
        Transition{"PasteArrivesBeforeTheCut",
                   {content("B", "<p>Five " + span(kB1, "six") + " " + span(kA1, "two") + "</p>"),
                    content("A", kAWithoutA1)},
                   {{"A", {kA2}}, {"B", {kA1, kB1}}},
                   {}},
        Transition{"ACopyOwnsNothing",
                   {content("B", "<p>Five " + span(kB1, "six") + " " + span(kA1, "two") + "</p>")},
                   {{"A", {kA1, kA2}}, {"B", {kB1}}},
                   {}},
        Transition{
            "CutAndPastedBackIntoTheSameScene",
            {content("A", kAWithoutA1),
             content("A", "<p>" + span(kA1, "two") + " One three " + span(kA2, "four") + "</p>")},
            {{"A", {kA1, kA2}}, {"B", {kB1}}},
            {}},
        Transition{
            "DeletingAnEnclosingCommentKeepsTheInnerOne",
            {content("A", "<p>" + span(kA2, "x ") + span(kA1, "y") + span(kA2, " z") + "</p>"),
             content("A", "<p>x " + span(kA1, "y") + " z</p>"), remove("A", kA2)},
            {{"A", {kA1}}, {"B", {kB1}}},
            {}},
        Transition{"DeletedThenUndone",
                   {content("A", kAWithoutA1), remove("A", kA1), content("A", kSceneA)},
                   {{"A", {kA1, kA2}}, {"B", {kB1}}},
                   {}},
        Transition{"DeletedWhileItsSpanStillStood",
                   {remove("A", kA1), content("A", kSceneA)},
                   {{"A", {kA2}}, {"B", {kB1}}},
                   {}},
        Transition{"TheLastCommentOfASceneDeleted",
                   {content("B", "<p>Five six</p>"), remove("B", kB1)},
                   {{"A", {kA1, kA2}}},
                   {}},
        Transition{"ASpanWithoutARecordAdopted",
                   {content("B", "<p>Five " + span(kB1, "six") + span(kNew, " seven") + "</p>"),
                    add("B", kNew)},
                   {{"A", {kA1, kA2}}, {"B", {kB1, kNew}}},
                   {}}),
    [](const ::testing::TestParamInfo<Transition>& info) { return info.param.name; });

TEST(CommentStore, OperationsFollowTheirRules) {
  int tick = 0;
  CommentStore store = startingStore(tick);
  EXPECT_FALSE(store.isDirty());
  EXPECT_EQ(store.getCommentCount("A"), 2);

  store.resolveComment("A", kA1);
  EXPECT_TRUE(store.isDirty());
  EXPECT_TRUE(store.getCommentById(kA1)->resolved);
  // The count leaves out resolved comments: A drops from 2 to 1, and over both scenes a2 and b1
  // remain, which makes 2.
  EXPECT_EQ(store.getCommentCount("A"), 1);
  EXPECT_EQ(store.unresolvedCount(), 2);
  store.unresolveComment("A", kA1);
  EXPECT_FALSE(store.getCommentById(kA1)->resolved);

  // Copied into a string, because the update below changes the record it is read from. The ticking
  // clock gives the update a different time.
  const std::string before = store.getCommentById(kA1)->modifiedAt;
  store.updateComment("A", kA1, CommentChanges{"Check the date", std::nullopt});
  EXPECT_EQ(store.getCommentById(kA1)->text, "Check the date");
  EXPECT_NE(store.getCommentById(kA1)->modifiedAt, before);

  // An id of another scene, or none at all, is ignored.
  const std::uint64_t revision = store.revision();
  store.updateComment("B", kA1, CommentChanges{"wrong scene", std::nullopt});
  store.deleteComment("B", kA1);
  // An unchanged revision shows that neither call was counted as a change.
  EXPECT_EQ(store.revision(), revision);
  EXPECT_EQ(store.getCommentById(kA1)->text, "Check the date");

  // With no id given, the store makes one and the new comment becomes the active one. Deleting it
  // must also clear the active id, or that id would name a record that is gone.
  auto added = store.addComment("B");
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(store.activeCommentId(), added.value);
  EXPECT_EQ(store.getCommentById(added.value)->text, "");
  EXPECT_FALSE(store.getCommentById(added.value)->resolved);
  EXPECT_FALSE(store.isAttached(added.value)) << "no span carries it yet";
  store.deleteComment("B", added.value);
  EXPECT_FALSE(store.activeCommentId());

  EXPECT_FALSE(store.addComment("A", "", kA2).ok()) << "an id in use is not adopted";
  EXPECT_FALSE(store.addComment("A", "", "not/an id").ok());
  // Sixty-five times an allowed letter, so the length is the only reason left for the refusal.
  EXPECT_FALSE(store.addComment("A", "", std::string(65, 'x')).ok());
  EXPECT_TRUE(store.addComment("A", "", "imported-7").ok()) << "ids written elsewhere are kept";
  store.refuseNewComments("No comments now.");
  const auto refused = store.addComment("A");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error->message, "No comments now.");
}

// Ids come from the marks in the markup, not from a search for the attribute's name: the first
// text holds that name as plain words and yields nothing.
TEST(CommentIds, ReadFromTheContent) {
  EXPECT_EQ(commentIdsInContent("<p>plain data-comment-id text</p>"), std::set<std::string>{});
  // The expected set stands in parentheses because the preprocessor would otherwise split the
  // macro's arguments at the comma between the two ids.
  EXPECT_EQ(commentIdsInContent("<ul><li><p>" + span(kA1, "x") + "</p></li></ul><h2>" +
                                span(kB1, "y") + "</h2>"),
            (std::set<std::string>{kA1, kB1}));
  // One comment mark per run: the inner span wins.
  EXPECT_EQ(commentIdsInContent("<p>" + span(kA1, span(kB1, "both")) + "</p>"),
            std::set<std::string>{kB1});
}

TEST(CommentsFile, WrittenAndReadBack) {
  int tick = 0;
  CommentStore store = startingStore(tick);
  // Gives one record a value other than the default, so a resolved flag lost in writing or reading
  // is noticed.
  store.resolveComment("B", kB1);
  const std::optional<OrderedJson> value = commentsFileValue(store);
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["type"], "comments");
  EXPECT_EQ((*value)["scenes"]["A"].size(), 2u);
  EXPECT_EQ((*value)["scenes"]["A"][0]["id"], kA1);
  EXPECT_EQ((*value)["scenes"]["B"][0]["resolved"], true);
  std::vector<std::string> keys;
  // OrderedJson keeps keys in the order they were put in, so this checks the written order, and
  // also that no further key, such as the attached flag of toJson, gets into the file.
  for (const auto& [key, item] : (*value)["scenes"]["A"][0].items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "text", "createdAt", "modifiedAt", "resolved"}));

  CommentStore again;
  ASSERT_TRUE(loadCommentsFile(again, *value));
  EXPECT_EQ(again.sceneComments(), store.sceneComments());
  EXPECT_EQ(commentsFileValue(again), value);

  store.deleteComment("A", kA1);
  store.deleteComment("A", kA2);
  store.deleteComment("B", kB1);
  EXPECT_FALSE(commentsFileValue(store)) << "no record left: the file goes";
}

TEST(CommentsFile, UnknownKeysAreKept) {
  // One extra key stands at the top level and one inside a record; both must pass through the
  // store, or a load followed by a write would lose data.
  const OrderedJson file = OrderedJson::parse(R"({"type": "comments", "scenes": {"S": [
      {"id": ")" + kA1 + R"(", "text": "t", "color": "red", "createdAt": "x", "modifiedAt": "y",
       "resolved": false}]}, "version": 2})");
  CommentStore store;
  ASSERT_TRUE(loadCommentsFile(store, file));
  const OrderedJson back = *commentsFileValue(store);
  EXPECT_EQ(back["version"], 2);
  EXPECT_EQ(back["scenes"]["S"][0]["color"], "red");
}

TEST(CommentsFile, AFileThatCannotBeReadWholeIsRefused) {
  // Used twice in the last text below, under S and under T, so that one id would belong to two
  // scenes.
  const std::string good = R"({"id": ")" + kA1 + R"(", "text": "t"})";
  const std::vector<std::string> texts = {
      R"([])",
      R"({"type": "characters", "scenes": {}})",
      R"({"type": "comments", "scenes": []})",
      R"({"type": "comments", "scenes": {"S": {}}})",
      R"({"type": "comments", "scenes": {"S": [{"text": "no id"}]}})",
      R"({"type": "comments", "scenes": {"S": [{"id": "../../x", "text": "t"}]}})",
      R"({"type": "comments", "scenes": {"S": [{"id": ")" + kA1 + R"(", "text": 3}]}})",
      R"({"type": "comments", "scenes": {"S": [{"id": ")" + kA1 + R"(", "resolved": "yes"}]}})",
      R"({"type": "comments", "scenes": {"S": [)" + good + R"(], "T": [)" + good + "]}}",
  };
  // Each text gets a new store, so the emptiness check shows that a refused file leaves nothing
  // behind, not even S's record from the last text, which comes before the clash in T.
  for (const std::string& text : texts) {
    CommentStore store;
    EXPECT_FALSE(loadCommentsFile(store, OrderedJson::parse(text))) << text;
    EXPECT_TRUE(store.sceneComments().empty()) << text;
  }
  // A missing scenes key counts as no comments and loads, unlike a scenes key of the wrong type
  // above.
  CommentStore empty;
  EXPECT_TRUE(loadCommentsFile(empty, OrderedJson::parse(R"({"type": "comments"})")));
}

} // namespace
} // namespace folio::editing
