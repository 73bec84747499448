/*
 * Tests RewriteStore through the life of an operation: start returns a request with a token,
 * finishWithAnswer or finishWithError settles it, and a good answer lands in the operation's state
 * and in a cache keyed by scene or chapter id. Applying a result takes a snapshot when given a
 * hook, returns the new HTML and records an undo entry. The finish calls pass the token from their
 * own start, because a cancelled token no longer counts. Other tests cover the answer validators,
 * locatePassage over editor blocks, and the way the caches travel to a project folder and back.
 */
#include "ai/extraction.h"
#include "ai/rewrite/content_hash.h"
#include "ai/rewrite/rewrite_store.h"
#include "ai/rewrite/validators.h"
#include "storage/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace folio::ai::rewrite {
namespace {

using OJson = nlohmann::ordered_json;

// Stands in for the snapshot writer. The lambda captures this, so the log must outlive the hooks
// it hands out, and fail is read at call time rather than when the hook is made.
struct SnapshotLog {
  std::vector<std::pair<std::string, std::string>> taken; // label, content
  bool fail = false;
  SnapshotHook hook() {
    return
        [this](const std::string&, std::string_view label, const std::string& content) -> Status {
          // Returning before the append means taken holds only snapshots that succeeded, so its
          // size can be used to count them.
          if (fail)
            return Error{"io_error", "The snapshot could not be written.", {}};
          taken.emplace_back(std::string(label), content);
          return {};
        };
  }
};

TEST(RewriteValidators, Answers) {
  // White space alone counts as empty. Text with white space around it is accepted and comes back
  // trimmed, as the third check shows.
  EXPECT_EQ(validateRewriteResponse("  \n ").error().message, "Empty rewrite response");
  EXPECT_EQ(validateExpansionResponse("").error().message, "Empty expansion response");
  EXPECT_EQ(validateRewriteResponse("\n New text. \n").value(), "New text.");

  // The JSON has to be found behind a line of prose and inside a code fence. The second edit uses
  // the short keys original, edited and type, the third the long ones, and both must end up in the
  // same fields.
  auto edits = validateLineEditResponse(
      "Here you go:\n```json\n{\"edits\": [{\"originalSentence\": \"A  b.\", \"editedSentence\": "
      "\"A b.\"}, {\"original\": \"It was.\", \"edited\": \"It is.\", \"type\": \"RHYTHM\"}, "
      "{\"originalSentence\": \"C.\", \"editedSentence\": \"D.\", \"editType\": \"CLARITY\", "
      "\"rationale\": \"r\"}]}\n```");
  ASSERT_TRUE(edits) << edits.error().detail;
  ASSERT_EQ(edits.value().size(), 2u); // the first only changes white space
  EXPECT_EQ(edits.value()[0].originalSentence, "It was.");
  EXPECT_EQ(edits.value()[0].type, "RHYTHM");
  // A missing rationale becomes an empty string and does not cost the edit its place in the list.
  EXPECT_EQ(edits.value()[0].rationale, "");
  EXPECT_EQ(edits.value()[1].type, "CLARITY");
  // Valid JSON without a list of edits means no edits and is a success; only text that does not
  // parse is an error.
  EXPECT_TRUE(validateLineEditResponse("{\"other\": 1}").value().empty());
  EXPECT_EQ(validateLineEditResponse("[{\"originalSentence\": \"x\",}]").error().message,
            "Failed to parse line edit response as JSON");

  // Issues may come as a bare array, as here, or under an issues key, as in the last check of this
  // test.
  auto issues = validateDialogueResponse(
      "```json\n[{\"character\": \"Mara\", \"issue\": \"flat\", \"severity\": \"low\"}]\n```");
  ASSERT_TRUE(issues);
  EXPECT_EQ(issues.value()[0]["character"], "Mara");
  // Answers are read strictly: a trailing comma is not repaired.
  EXPECT_EQ(validateDialogueResponse("[{\"character\": \"Mara\",}]").error().message,
            "Failed to parse dialogue analysis response as JSON");
  EXPECT_TRUE(validateDialogueResponse("{\"issues\": []}").value().empty());
}

TEST(RewriteStore, ChapterTextForDialogue) {
  // Paragraphs are parted by a blank line and scenes by a "---" line with blank lines around it.
  // The empty scene in the middle still takes its place, which is why two separators follow each
  // other.
  EXPECT_EQ(chapterDialogueText({"<p>One.</p><p>Two.</p>", "", "<p>\u201cHi,\u201d she said.</p>"}),
            "One.\n\nTwo.\n\n---\n\n\n\n---\n\n\u201cHi,\u201d she said.");
  EXPECT_EQ(chapterDialogueText({}), "");
  RewriteStore s;
  // A chapter without scenes gives empty text, and start refuses that as it does a blank scene.
  EXPECT_FALSE(s.start(RewriteOp::Dialogue, "c1", chapterDialogueText({}), {}, true, nullptr));
}

TEST(RewriteStore, ModesAndDimensions) {
  RewriteStore s;
  EXPECT_EQ(s.mode(), "meaning_preserving");
  EXPECT_FALSE(s.setRewriteMode("wild"));
  EXPECT_TRUE(s.setRewriteMode("suggestions"));
  EXPECT_EQ(s.mode(), "suggestions");
  EXPECT_EQ(s.activeDimensions().size(), 6u);
  for (auto d : {"voice", "tone", "diction", "syntax", "figurative_language"})
    s.toggleDimension(d);
  EXPECT_EQ(s.activeDimensions(), std::vector<std::string>{"structural_style"});
  s.toggleDimension("structural_style"); // the last one stays
  EXPECT_EQ(s.activeDimensions(), std::vector<std::string>{"structural_style"});
  // Tone is switched on last yet listed first: the list follows a fixed order, not the order of
  // toggling, and the prompt line checked below repeats it.
  s.toggleDimension("tone");
  EXPECT_EQ(s.activeDimensions(), (std::vector<std::string>{"tone", "structural_style"}));
  auto r = s.start(RewriteOp::Rewrite, "s1", "Text.", {}, true, nullptr);
  ASSERT_TRUE(r);
  EXPECT_NE(r->user.find("Rewrite mode: suggestions\nFocus dimensions: tone, structural_style\n"),
            std::string::npos);
}

TEST(RewriteStore, StartingRules) {
  RewriteStore s;
  EXPECT_FALSE(s.start(RewriteOp::Rewrite, "s1", "Text.", {}, false, nullptr)); // no key
  EXPECT_FALSE(s.start(RewriteOp::Rewrite, "s1", " \n ", {}, true, nullptr));   // blank
  // A selection of blanks without a range counts as no selection, so the prompt takes the whole
  // scene.
  auto first = s.start(RewriteOp::Rewrite, "s1", "Scene.", {"  ", std::nullopt}, true, nullptr);
  ASSERT_TRUE(first);
  EXPECT_NE(first->user.find("--- SCENE TEXT ---\nScene.\n"), std::string::npos);
  EXPECT_EQ(first->maxTokens, 8192);
  EXPECT_FALSE(first->jsonObjectFormat);
  // Only a second start of the same operation is refused. The line edit and the expansion below
  // start while this rewrite is still running, so each operation keeps its own running state.
  EXPECT_FALSE(s.start(RewriteOp::Rewrite, "s1", "Scene.", {}, true, nullptr)); // running
  auto edit =
      s.start(RewriteOp::LineEdit, "s1", "Scene.", {"Sel", SelectionRange{1, 4}}, true, nullptr);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->jsonObjectFormat);
  EXPECT_NE(edit->user.find("selected passage:\n\nSel"), std::string::npos);
  auto exp =
      s.start(RewriteOp::Expand, "s1", "Scene.", {"Sel", SelectionRange{1, 4}}, true, nullptr);
  ASSERT_TRUE(exp);
  EXPECT_EQ(exp->maxTokens, 4096);
  EXPECT_EQ(exp->user.find("Scene."), std::string::npos); // never the scene with a selection
}

TEST(RewriteStore, AnswersFailuresAndCancel) {
  RewriteStore s;
  auto r =
      s.start(RewriteOp::Rewrite, "s1", "Old text.", {"Old", SelectionRange{1, 4}}, true, nullptr);
  ASSERT_TRUE(r);
  s.finishWithAnswer(RewriteOp::Rewrite, r->token, " New. ", "2027-01-03T10:00:00.000Z");
  const OperationState& st = s.state(RewriteOp::Rewrite);
  EXPECT_FALSE(st.running);
  EXPECT_EQ(st.result["rewrittenText"], "New.");
  // With a selection, originalText is the selected passage and not the scene; the range is kept
  // beside it.
  EXPECT_EQ(st.result["originalText"], "Old");
  EXPECT_EQ(st.result["isSelectionScoped"], true);
  EXPECT_EQ(st.result["selectionRange"], (OJson{{"from", 1}, {"to", 4}}));
  const OJson& entry = s.cache("rewriteCache")["s1"];
  EXPECT_EQ(entry["contentHash"],
            contentHash("Old text.")); // the whole scene's, not the selection's
  EXPECT_EQ(entry["analyzedAt"], "2027-01-03T10:00:00.000Z");
  EXPECT_TRUE(s.aiCacheDirty());
  EXPECT_FALSE(s.isSceneCacheOutdated("rewriteCache", "s1", "Old text."));
  // The check hashes the text it is given and compares that with the entry's contentHash. Because
  // the entry holds the whole scene's hash, an edit outside the selected "Old" outdates the result
  // too.
  EXPECT_TRUE(s.isSceneCacheOutdated("rewriteCache", "s1", "Old text, edited."));

  auto e = s.start(RewriteOp::Expand, "s1", "Old text.", {}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Expand, e->token, "  ", "t");
  EXPECT_EQ(s.state(RewriteOp::Expand).error, "Empty expansion response");

  auto l = s.start(RewriteOp::LineEdit, "s1", "Old text.", {}, true, nullptr);
  s.finishWithError(RewriteOp::LineEdit, l->token, Error{"network_error", "", {}});
  // An error without a message gets the operation's own wording. An empty error string in the
  // state stands for no error, so without this the failure would not show.
  EXPECT_EQ(s.state(RewriteOp::LineEdit).error, "Line edit failed");

  // Cancel aborts every running request; their answers no longer count, and nothing shows.
  auto a = s.start(RewriteOp::LineEdit, "s1", "Old text.", {}, true, nullptr);
  auto b = s.start(RewriteOp::Dialogue, "c1", "Chapter.", {}, true, nullptr);
  const auto tokens = s.cancelRewrite();
  // Only requests still running are returned. The rewrite, the expansion and the first line edit
  // have already finished, so their tokens are absent.
  EXPECT_EQ(tokens, (std::vector<std::uint64_t>{a->token, b->token}));
  s.finishWithAnswer(RewriteOp::Dialogue, b->token, "[{\"issue\": \"x\"}]", "t");
  s.finishWithError(RewriteOp::LineEdit, a->token, Error{"cancelled", "Cancelled", {}});
  EXPECT_TRUE(s.state(RewriteOp::Dialogue).result.is_null());
  // The "Line edit failed" from the earlier run is gone as well, so an old message does not
  // outlive a new start and its cancel.
  EXPECT_TRUE(s.state(RewriteOp::LineEdit).error.empty());
  EXPECT_FALSE(s.cache("dialogueCache").contains("c1"));
  auto c = s.start(RewriteOp::Dialogue, "c1", "Chapter.", {}, true, nullptr);
  // Unlike above, this token is still live. The code "cancelled" alone keeps the error empty, so
  // the fallback wording for empty messages must not be applied to it.
  s.finishWithError(RewriteOp::Dialogue, c->token, Error{"cancelled", "", {}});
  EXPECT_TRUE(s.state(RewriteOp::Dialogue).error.empty());
}

TEST(RewriteStore, ApplyWholeSceneAndSelection) {
  RewriteStore s;
  SnapshotLog snaps;
  auto r = s.start(RewriteOp::Rewrite, "s1", "Old.", {}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Rewrite, r->token, "New one.\n\nNew two.", "t");

  snaps.fail = true;
  // The snapshot comes before any change. When it fails, history and cache stay as they were,
  // which lets the same call succeed further down once the hook works.
  auto refused = s.applyRewrite("s1", RewriteOp::Rewrite, "New one.\n\nNew two.", "<p>Old.</p>",
                                std::nullopt, snaps.hook(), 1);
  ASSERT_FALSE(refused); // no snapshot, no change
  EXPECT_FALSE(s.canUndo());
  EXPECT_TRUE(s.cache("rewriteCache").contains("s1"));

  snaps.fail = false;
  auto applied = s.applyRewrite("s1", RewriteOp::Rewrite, "New one.\n\nNew two.", "<p>Old.</p>",
                                std::nullopt, snaps.hook(), 2);
  ASSERT_TRUE(applied);
  // The blank line in the answer becomes a paragraph break in the HTML.
  EXPECT_EQ(applied.value(), "<p>New one.</p><p>New two.</p>");
  ASSERT_EQ(snaps.taken.size(), 1u);
  EXPECT_EQ(snaps.taken[0],
            (std::pair<std::string, std::string>{"Before AI rewrite", "<p>Old.</p>"}));
  // An applied result leaves the cache, so returning to the scene does not offer it again.
  EXPECT_FALSE(s.cache("rewriteCache").contains("s1"));
  EXPECT_TRUE(s.canUndo());

  // A selection result is never spread over the whole scene.
  auto e = s.start(RewriteOp::Expand, "s1", "A. B.", {"B.", SelectionRange{4, 6}}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Expand, e->token, "B, slowly.", "t");
  auto noPlace = s.applyRewrite("s1", RewriteOp::Expand, "B, slowly.", "<p>A. B.</p>", std::nullopt,
                                snaps.hook(), 3);
  ASSERT_FALSE(noPlace);
  EXPECT_EQ(noPlace.error().message,
            "The passage has changed since this rewrite was made. Run it again.");
  // The caller does the placing and passes the whole new HTML. The store adds the snapshot and the
  // undo entry; without that HTML it refuses, as just seen.
  auto placed = s.applyRewrite("s1", RewriteOp::Expand, "B, slowly.", "<p>A. B.</p>",
                               std::string("<p>A. B, slowly.</p>"), snaps.hook(), 4);
  ASSERT_TRUE(placed);
  EXPECT_EQ(snaps.taken.back().first, "Before AI expansion");
  // One whole-scene rewrite and one expansion were applied; the two refused attempts left no
  // entry.
  EXPECT_EQ(s.history().size(), 2u);
}

TEST(LocatePassage, MappedRangeThenOnlyOccurrenceElseRefused) {
  // Each block is the position of its first character and its text. "The rain fell." has 14
  // characters, so it runs from 1 to 15, and the next block begins at 17: two positions lie
  // between blocks.
  const std::vector<EditorBlock> blocks{
      {1, "The rain fell."}, {17, "She waited. She waited."}, {42, "Caf\u00e9 \U0001F600 door."}};
  // The gap of two positions reads as two line breaks, so text length and range length agree: 10
  // characters, 2 breaks and 8 characters make the 20 positions from 5 to 25.
  EXPECT_EQ(textBetween(blocks, {5, 25}), "rain fell.\n\nShe wait");
  PassageQuery q{"rain fell.\n\nShe", SelectionRange{5, 20}, blocks};
  EXPECT_EQ(locatePassage(q).value(), (SelectionRange{5, 20}));
  // The range moved away from its text: the text's only occurrence is used.
  q.mappedRange = SelectionRange{2, 17};
  // The range 2 to 17 has the right length but covers "he rain fell." and the two breaks, so a
  // mapped range counts only when its text matches.
  EXPECT_EQ(locatePassage(q).value(), (SelectionRange{5, 20}));
  q.mappedRange = std::nullopt;
  EXPECT_EQ(locatePassage(q).value(), (SelectionRange{5, 20}));
  // Positions count UTF-16 units: the emoji takes two.
  q.originalText = "door.";
  // Counting from 42, "Café" and its space take 42 to 46, the emoji 47 and 48, and a space 49, so
  // "door." runs from 50 to 55.
  EXPECT_EQ(locatePassage(q).value(), (SelectionRange{50, 55}));
  // Twice in the scene: ambiguous, so refused.
  q.originalText = "She waited.";
  // mappedRange is still empty here, so nothing tells the two occurrences apart.
  EXPECT_EQ(locatePassage(q).error().message,
            "The passage has changed since this rewrite was made. Run it again.");
  q.originalText = "gone";
  EXPECT_FALSE(locatePassage(q));
}

TEST(RewriteStore, LineEditsAcceptDismissAcceptAllUndoRedo) {
  RewriteStore s;
  SnapshotLog snaps;
  const std::string html = "<p>One fish. Two fish. Red fish.</p>";
  auto l = s.start(RewriteOp::LineEdit, "s1", "One fish. Two fish. Red fish.", {}, true, nullptr);
  // The second edit names a sentence that is not in the HTML, so it can be neither accepted alone
  // nor matched when all are accepted.
  s.finishWithAnswer(RewriteOp::LineEdit, l->token,
                     R"([{"originalSentence": "One fish.", "editedSentence": "A fish."},
                         {"originalSentence": "Blue fish.", "editedSentence": "Teal fish."},
                         {"originalSentence": "Red fish.", "editedSentence": "Crimson fish."}])",
                     "t");
  ASSERT_EQ(s.state(RewriteOp::LineEdit).result["status"], "edited");

  // An unmatched edit is a success with changed set to false and a warning, not an error. Nothing
  // changes, so no snapshot is taken.
  auto missing = s.acceptLineEdit("s1", 1, html, snaps.hook(), 1);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing.value().changed);
  EXPECT_EQ(missing.value().warning,
            "Original sentence not found \u2014 the text may have been edited");
  EXPECT_TRUE(snaps.taken.empty());

  auto all = s.acceptAllLineEdits("s1", html, snaps.hook(), 2);
  ASSERT_TRUE(all);
  EXPECT_EQ(all.value().html, "<p>A fish. Two fish. Crimson fish.</p>");
  EXPECT_EQ(all.value().warning, "2 of 3 edits applied. 1 could not be matched.");
  // This refers into the stored result, so it must not be read after dismissLineEdit below, which
  // clears that result. The unmatched edit stays in both the state and the cache.
  const OJson& left = s.state(RewriteOp::LineEdit).result["microEdits"];
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["originalSentence"], "Blue fish.");
  EXPECT_EQ(s.cache("lineEditCache")["s1"]["microEdits"].size(), 1u);
  // Both accepted edits share one snapshot, just as they share one undo step below.
  EXPECT_EQ(snaps.taken.size(), 1u);

  // Indexes follow the shrunken list: "Blue fish." was 1 and is now 0. Dismissing the last edit
  // removes the whole result and its cache entry.
  s.dismissLineEdit("s1", 0);
  EXPECT_TRUE(s.state(RewriteOp::LineEdit).result.is_null());
  EXPECT_FALSE(s.cache("lineEditCache").contains("s1"));

  // One undo step restores all accepted edits; redo puts them back.
  auto undo = s.undoRewrite();
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->second, html);
  EXPECT_FALSE(s.canUndo());
  auto redo = s.redoRewrite();
  ASSERT_TRUE(redo);
  EXPECT_EQ(redo->second, "<p>A fish. Two fish. Crimson fish.</p>");
  EXPECT_FALSE(s.redoRewrite());
}

TEST(RewriteStore, HistoryKeepsFiftyAndDropsRedoOnANewChange) {
  RewriteStore s;
  std::string html = "<p>v0</p>";
  for (int i = 1; i <= 55; ++i) {
    auto r = s.start(RewriteOp::Rewrite, "s1", "v", {}, true, nullptr);
    s.finishWithAnswer(RewriteOp::Rewrite, r->token, "v" + std::to_string(i), "t");
    // An empty hook is allowed: the change goes through without a snapshot.
    auto applied = s.applyRewrite("s1", RewriteOp::Rewrite, "v" + std::to_string(i), html,
                                  std::nullopt, {}, i);
    ASSERT_TRUE(applied);
    html = applied.value();
  }
  EXPECT_EQ(s.history().size(), MAX_UNDO_HISTORY);
  // Step i turns v(i-1) into v(i). After 55 steps the five oldest entries are dropped, so the
  // first one left is step 6, whose original is v5.
  EXPECT_EQ(s.history().front().originalContent, "<p>v5</p>");
  s.undoRewrite();
  s.undoRewrite();
  EXPECT_TRUE(s.canRedo());
  auto r = s.start(RewriteOp::Rewrite, "s1", "v", {}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Rewrite, r->token, "branch", "t");
  ASSERT_TRUE(
      s.applyRewrite("s1", RewriteOp::Rewrite, "branch", "<p>v53</p>", std::nullopt, {}, 99));
  EXPECT_FALSE(s.canRedo());
  EXPECT_EQ(s.history().back().rewrittenContent, "<p>branch</p>");
  // Two undos take the history from 50 to 48 entries and the text back to v53. The new change adds
  // one, making 49, and discards the two steps that could have been redone.
  EXPECT_EQ(s.history().size(), 49u);
}

TEST(RewriteStore, CacheRestoreAndNavigation) {
  RewriteStore s;
  s.loadAICache(OJson::parse(R"({"version": 2,
    "rewriteCache": {"s1": {"status": "success", "rewrittenText": "R", "originalText": "O",
                            "isSelectionScoped": false, "selectionRange": null,
                            "contentHash": "7aigb0", "analyzedAt": "t"},
                     "s2": {"status": "success", "rewrittenText": ""}},
    "lineEditCache": {"s1": {"status": "clean", "microEdits": []}},
    "expansionCache": {},
    "dialogueCache": {"c1": {"status": "clean", "issues": [], "contentHash": "x"}}})"));
  // Loading fills the caches without marking them dirty, so merely opening a project causes no
  // save.
  EXPECT_FALSE(s.aiCacheDirty());
  s.restoreFromCache("s1");
  EXPECT_EQ(s.state(RewriteOp::Rewrite).result["rewrittenText"], "R");
  // contentHash belongs to the cache entry, where the outdated check reads it, and is left out of
  // the restored state.
  EXPECT_FALSE(s.state(RewriteOp::Rewrite).result.contains("contentHash"));
  EXPECT_TRUE(s.state(RewriteOp::LineEdit).result.is_null()); // no edits
  EXPECT_FALSE(s.isSceneCacheOutdated("rewriteCache", "s1", "abc"));
  EXPECT_TRUE(s.isSceneCacheOutdated("rewriteCache", "s1", "abcd"));
  s.restoreFromCache("s2");
  // An empty rewrittenText counts as no result. Restoring s2 also clears what s1 had put into the
  // state, so one scene's result does not show in another.
  EXPECT_TRUE(s.state(RewriteOp::Rewrite).result.is_null());
  s.restoreDialogueFromCache("c1");
  // A clean dialogue result is restored even though its issue list is empty, unlike the clean line
  // edit above.
  EXPECT_EQ(s.state(RewriteOp::Dialogue).result["status"], "clean");
  EXPECT_TRUE(s.isDialogueCacheOutdated("c1", "anything"));

  auto running = s.start(RewriteOp::Expand, "s9", "text", {}, true, nullptr);
  ASSERT_TRUE(running);
  s.restoreFromCache("s1"); // a running scene operation keeps every result as it is
  // The result was null after s2 and stays so, although s1 has a cached rewrite.
  EXPECT_TRUE(s.state(RewriteOp::Rewrite).result.is_null());

  // Version 1 is not taken over. Nothing is left to save afterwards, so the entries loaded from
  // version 2 are gone as well.
  s.loadAICache(OJson::parse(R"({"version": 1, "rewriteCache": {"s1": {}}})"));
  EXPECT_FALSE(s.getAICacheForSave());
}

TEST(RewriteStore, SuggestionsFileThroughTheProjectFolder) {
  // The process id keeps test processes running at the same time apart; the removal below clears
  // leftovers from an earlier run that had the same id.
  const auto root =
      std::filesystem::temp_directory_path() / ("ff-ai-suggestions-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "reference");
  storage::ProjectFolder folder;
  // canonical requires an existing path, so the folder has to be created first. It also resolves
  // symbolic links in the temporary path.
  folder.root = std::filesystem::canonical(root);

  RewriteStore s;
  s.saveIntoFolder(folder); // clean: nothing
  EXPECT_TRUE(folder.sideFiles.empty());
  auto r = s.start(RewriteOp::Rewrite, "s1", "Text.", {}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Rewrite, r->token, "Better.", "t");
  s.saveIntoFolder(folder);
  ASSERT_EQ(folder.sideFiles.size(), 1u);
  // This refers into sideFiles and is no longer valid once the later save empties that list. The
  // dirty mark has moved from the store to the folder's side file.
  const storage::SideFile& f = folder.sideFiles[0];
  EXPECT_EQ(f.kind, storage::SideKind::AiSuggestions);
  EXPECT_EQ(f.path, "reference/ai-suggestions.json");
  EXPECT_TRUE(f.dirty);
  EXPECT_EQ(f.value["version"], 2);
  EXPECT_EQ(f.value["rewriteCache"]["s1"]["rewrittenText"], "Better.");
  EXPECT_FALSE(s.aiCacheDirty());

  RewriteStore reopened;
  reopened.loadFromFolder(folder);
  EXPECT_EQ(reopened.cache("rewriteCache")["s1"]["rewrittenText"], "Better.");

  // All caches empty: the file goes.
  ASSERT_TRUE(storage::writeFile(folder.root.string(), "reference/ai-suggestions.json", "{}"));
  // Applying the rewrite takes out the only cache entry and makes the store dirty again, so the
  // next save has an empty cache to act on.
  ASSERT_TRUE(
      s.applyRewrite("s1", RewriteOp::Rewrite, "Better.", "<p>Text.</p>", std::nullopt, {}, 1));
  s.saveIntoFolder(folder);
  EXPECT_TRUE(folder.sideFiles.empty());
  EXPECT_FALSE(std::filesystem::exists(root / "reference" / "ai-suggestions.json"));

  // A file that failed to load is never written over.
  folder.protectedPaths.insert("reference/ai-suggestions.json");
  // There is a fresh result to save, so it is the protected path alone that keeps the side file
  // from being added.
  auto again = s.start(RewriteOp::Rewrite, "s1", "Text.", {}, true, nullptr);
  s.finishWithAnswer(RewriteOp::Rewrite, again->token, "Again.", "t");
  s.saveIntoFolder(folder);
  EXPECT_TRUE(folder.sideFiles.empty());
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace folio::ai::rewrite
