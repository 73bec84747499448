/*
 * Exercises the snapshot store: how it limits the number kept for a scene, what a restore does
 * first, and how snapshots travel to Markdown files and back. Snapshots are created in memory and
 * reach the disk when the dirty ones are saved into a project folder; a second store then loads
 * them from there. A scripted clock gives each snapshot its own creation time, so newest and
 * oldest are well defined however fast a test runs.
 */
#include "content/content.h"
#include "model/ids.h"
#include "storage/snapshots.h"
#include "storage_test_support.h"

using namespace folio;
using namespace folio::storage;
using namespace folio::storage::testing;

namespace {

/// A clock that ticks one second per reading, so createdAt orders snapshots.
SnapshotStore::Clock ticking() {
  // Shared ownership makes copies of the lambda advance one counter. A count of 61 is printed as
  // 00:01:01, and the minutes field stays in range for 3600 readings.
  auto counter = std::make_shared<int>(0);
  return {[counter] {
            char buf[64];
            std::snprintf(buf, sizeof buf, "2026-01-01T00:%02d:%02d.000Z", *counter / 60,
                          *counter % 60);
            ++*counter;
            return std::string(buf);
          },
          [] { return std::string("1/1/2026, 12:00:00"); }};
}

// Each scene gets a new id, so its snapshots form their own list and folder. The synopsis and
// point of view are fixed because the file test expects them in the front matter.
model::Scene scene(std::string content) {
  model::Scene s;
  s.id = model::newId();
  s.content = std::move(content);
  s.synopsis = "She arrives.";
  s.pov = "character-1";
  return s;
}

} // namespace

TEST(Snapshots, PruneDropsAutomaticFirstThenOldestManual) {
  SnapshotStore store(ticking());
  auto sc = scene("<p style=\"text-align: left\">One two.</p>");
  auto firstAuto = store.createSnapshot(sc, "auto", "auto-before-rewrite");
  // One automatic and 19 manual snapshots make exactly 20, the most that is kept; the next one
  // forces a choice.
  for (int i = 0; i < 19; ++i)
    store.createSnapshot(sc, "m" + std::to_string(i));
  ASSERT_EQ(store.getSnapshotCount(sc.id), 20u);
  store.createSnapshot(sc, "m19");
  EXPECT_EQ(store.getSnapshotCount(sc.id), 20u);
  EXPECT_EQ(store.find(firstAuto.id), nullptr);

  // All manual now: the oldest manual one goes, and its file with it at the next save.
  ScratchDir dir;
  ASSERT_TRUE(store.saveDirtySnapshots(dir.str()));
  // The list runs from newest to oldest, so the back is the next to be pruned.
  const std::string oldest = store.snapshots(sc.id).back().id;
  EXPECT_TRUE(fs::exists(dir / ("snapshots/" + sc.id + "/" + oldest + ".md")));
  store.createSnapshot(sc, "m20");
  EXPECT_EQ(store.find(oldest), nullptr);
  ASSERT_TRUE(store.saveDirtySnapshots(dir.str()));
  EXPECT_FALSE(fs::exists(dir / ("snapshots/" + sc.id + "/" + oldest + ".md")));
  // 20 snapshot files plus index.json.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(dir / ("snapshots/" + sc.id)), fs::directory_iterator()),
      21);
}

TEST(Snapshots, RestoreSnapshotsTheCurrentTextAndNeverPrunesItsTarget) {
  SnapshotStore store(ticking());
  auto sc = scene("<p style=\"text-align: left\">Old words here.</p>");
  // The target is the oldest of 20 manual snapshots. Restoring adds a safety snapshot, which makes
  // 21, and by age alone the target would be dropped just as it is being restored.
  auto target = store.createSnapshot(sc, "Draft one");
  for (int i = 0; i < 19; ++i)
    store.createSnapshot(sc, "later " + std::to_string(i));
  sc.content = "<p style=\"text-align: left\">New text.</p>";

  // The store holds no scenes, so the caller passes a lookup from id to scene; the store needs it
  // to read the current text.
  auto restored = store.restoreSnapshot(
      target.id, [&](const std::string& id) { return id == sc.id ? &sc : nullptr; });
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->content, target.content);
  EXPECT_EQ(restored->wordCount, 3);
  ASSERT_NE(store.find(target.id), nullptr) << "the restored snapshot was pruned";
  const auto& list = store.snapshots(sc.id);
  EXPECT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().label, "Before restore: Draft one");
  EXPECT_EQ(list.front().trigger, "auto-before-restore");
  EXPECT_EQ(list.front().content, sc.content);

  // An automatic snapshot taken over 20 manual ones survives: it holds the text about to go.
  SnapshotStore full(ticking());
  // With 20 manual snapshots the new one is the sole automatic entry, so the rule of dropping
  // automatic ones first would remove it at once. A manual one has to go instead.
  for (int i = 0; i < 20; ++i)
    full.createSnapshot(sc, "m" + std::to_string(i));
  auto safety = full.createSnapshot(sc, "Before AI rewrite", "auto-before-rewrite");
  EXPECT_NE(full.find(safety.id), nullptr);
  EXPECT_EQ(full.getSnapshotCount(sc.id), 20u);

  // Both ways to find nothing give an empty result: an unknown snapshot id, and a known one whose
  // scene the lookup cannot supply.
  EXPECT_FALSE(store.restoreSnapshot("missing", [&](const std::string&) { return &sc; }));
  EXPECT_FALSE(store.restoreSnapshot(target.id, [](const std::string&) { return nullptr; }));
}

TEST(Snapshots, FilesRoundTripAndStrictFormIsRequired) {
  ScratchDir dir;
  SnapshotStore store(ticking());
  auto sc = scene("<p style=\"text-align: left\">It was <em>late</em>.</p><p style=\"text-align: "
                  "left\">Second.</p>");
  auto snap = store.createSnapshot(sc, "Before \"the\" edit: v2");
  ASSERT_TRUE(store.saveDirtySnapshots(dir.str()));

  const std::string text = readBytes(dir / ("snapshots/" + sc.id + "/" + snap.id + ".md"));
  // Adding 5 keeps the closing marker with its two newlines, so the comparison covers the front
  // matter and stops before the body.
  EXPECT_EQ(text.substr(0, text.find("\n---\n") + 5),
            "---\nid: " + snap.id +
                "\nlabel: \"Before \\\"the\\\" edit: v2\"\nwordCount: 4\ntrigger: manual\n"
                "createdAt: " +
                snap.createdAt +
                "\nsynopsis: \"She arrives.\"\nstatus: draft\npov: character-1\n---\n");
  auto index = nlohmann::json::parse(readBytes(dir / ("snapshots/" + sc.id + "/index.json")));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0]["label"], snap.label);

  // A CRLF copy and a stray file are skipped; the real one loads with every field.
  std::string crlf;
  for (char c : text)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The copy sits under a well-formed id, so its file name gives no reason to skip it.
  writeBytes(dir / ("snapshots/" + sc.id + "/" + model::newId() + ".md"), crlf);
  writeBytes(dir / ("snapshots/" + sc.id + "/notes.md"), "no front matter");

  SnapshotStore fresh(ticking());
  auto loaded = fresh.loadSnapshots(sc.id, dir.str());
  ASSERT_TRUE(loaded);
  // Loading succeeds despite the bad files: the returned list has two entries, matching the two
  // skipped files, while the store holds the good snapshot.
  EXPECT_EQ(loaded.value().size(), 2u);
  ASSERT_EQ(fresh.getSnapshotCount(sc.id), 1u);
  const Snapshot& back = fresh.snapshots(sc.id).front();
  EXPECT_EQ(back.label, snap.label);
  // The body is stored as Markdown, so the loaded HTML is compared with the same round trip and
  // not with the original markup.
  EXPECT_EQ(back.content, content::markdownToHtml(content::htmlToMarkdown(snap.content)));
  EXPECT_EQ(back.wordCount, 4);
  EXPECT_EQ(back.metadata, snap.metadata);
  // Paragraphs are separated by a blank line in the plain text, and the emphasis is gone.
  EXPECT_EQ(back.plainText, "It was late.\n\nSecond.");

  // Unchanged text compares as unchanged.
  auto diff = fresh.computeDiff(back.id, "It was late.\n\nSecond.");
  ASSERT_TRUE(diff);
  EXPECT_TRUE(content::summarizeDiff(*diff).unchanged);

  SnapshotStore::deleteSnapshotDirectory(sc.id, dir.str());
  EXPECT_FALSE(fs::exists(dir / ("snapshots/" + sc.id)));
  // Ids that are not ids never reach the disk.
  EXPECT_FALSE(fresh.loadSnapshots("../../etc", dir.str()));
}
