// The typing journal: what the editor sends reaches a file outside the project at once, a save
// drops it, and the next open after a crash gives back exactly the text the files lack, or
// keeps the journal aside with a sentence when it cannot be applied.

#include "session_fixture.h"

#include "storage/typing_journal.h"

#include <fstream>

namespace folio::session_testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kRecovered1 =
    "Recovered the text of 1 scenes that had not been saved when Folioforge last closed.";

class JournalTest : public SessionTest {
public:
  void SetUp() override {
    ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
    projectId = *state().project().projectId;
    sceneId = state().manuscript().scenes.front().id;
    savedContent = state().findScene(sceneId)->content;
  }

  fs::path journalDir() const { return scratch.path() / "data" / "journals"; }
  fs::path journalOf(const std::string& id) const {
    return storage::journalFileFor(journalDir(), id);
  }
  fs::path sceneFile() const {
    return fs::path(projectPath()) / "content/body/chapter/001--untitled.md";
  }

  void type(const std::string& text) {
    edit([&](editing::EditorState& s) {
      return s.updateSceneContent(sceneId, "<p>" + text + "</p>");
    });
  }

  /// The process ends without closing the project: nothing is saved, the journal stays.
  void crash() { session.reset(); }

  void reopen() {
    if (!session)
      session = makeSession();
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  std::string text() const { return state().findScene(sceneId)->content; }
  std::vector<std::string> warnings() const { return session->persistenceState().loadWarnings; }
  std::optional<std::string> notice() const { return session->persistenceState().recoveryNotice; }

  /// Writes a journal by hand: the header (or another one) and the records.
  static void writeJournal(const fs::path& file, const std::vector<storage::JournalEntry>& entries,
                           std::string_view header = storage::kJournalHeader) {
    std::string bytes(header);
    for (const storage::JournalEntry& e : entries)
      bytes += storage::encodeJournalRecord(e);
    writeBytes(file, bytes);
  }

  storage::JournalEntry entry(const std::string& scene, std::uint64_t revision,
                              const std::string& text) const {
    return {scene, revision, fs::file_time_type::clock::now(), "<p>" + text + "</p>"};
  }

  std::vector<std::string> asideFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(journalDir()))
      return names;
    for (const auto& e : fs::directory_iterator(journalDir())) {
      if (e.path().filename().string().find(".aside-") != std::string::npos)
        names.push_back(e.path().filename().string());
    }
    return names;
  }

  std::string projectId;
  std::string sceneId;
  std::string savedContent;
};

TEST_F(JournalTest, TypingIsJournalledOutsideTheProjectAndASaveDropsIt) {
  type("First words");
  ASSERT_TRUE(fs::exists(journalOf(projectId)));
  EXPECT_EQ(session->journalFile(), journalOf(projectId));
  auto read = storage::readJournal(journalOf(projectId));
  ASSERT_TRUE(read);
  ASSERT_EQ(read.value().entries.size(), 1u);
  EXPECT_EQ(read.value().entries[0].sceneId, sceneId);
  EXPECT_EQ(read.value().entries[0].content, "<p>First words</p>");
  // Nothing of it lands in the project folder.
  for (const std::string& file : filesOf(projectPath()))
    EXPECT_THAT(file, ::testing::Not(HasSubstr("journal")));
  // The same text again, or a caret move, adds nothing.
  type("First words");
  ASSERT_TRUE(session->updateCaret(sceneId, 3).ok());
  EXPECT_EQ(storage::readJournal(journalOf(projectId)).value().entries.size(), 1u);

  timers.advance(2000); // autosave
  EXPECT_NE(readBytes(sceneFile()).find("First words"), std::string::npos);
  EXPECT_FALSE(fs::exists(journalOf(projectId)));
}

TEST_F(JournalTest, RecordsOnlyWhatChangedAndReadsBackTheWholeText) {
  std::string text(20'000, 'a');
  type(text);
  const auto whole = fs::file_size(journalOf(projectId));
  // Typing at the end, in the middle, deleting at the start, and a text that shares nothing.
  for (int i = 0; i < 30; ++i) {
    text += "b";
    type(text);
  }
  text.insert(10'000, "middle");
  type(text);
  text.erase(0, 3);
  type(text);
  EXPECT_LT(fs::file_size(journalOf(projectId)), whole + 40 * 100);
  auto read = storage::readJournal(journalOf(projectId));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().damaged || read.value().tornTail);
  ASSERT_EQ(read.value().entries.size(), 33u);
  EXPECT_EQ(read.value().entries.back().content, "<p>" + text + "</p>");
  type("other");
  read = storage::readJournal(journalOf(projectId));
  EXPECT_EQ(read.value().entries.back().content, "<p>other</p>");

  // A change whose earlier record is missing cannot be read back: it is damage, not text.
  std::string bytes = readBytes(journalOf(projectId));
  const std::size_t second = bytes.find('R', storage::kJournalHeader.size() + 1 + 8 + 20'000);
  ASSERT_NE(second, std::string::npos);
  writeBytes(journalOf(projectId), std::string(storage::kJournalHeader) + bytes.substr(second));
  read = storage::readJournal(journalOf(projectId));
  EXPECT_TRUE(read.value().damaged);
  EXPECT_TRUE(read.value().entries.empty());
}

TEST_F(JournalTest, FlushesAtMostEveryHalfSecondWhileTypingAndAtOnceWhenItStops) {
  type("a"); // the first write after a pause is flushed at once
  EXPECT_FALSE(timers.pending("journal"));
  timers.advance(200);
  type("ab");
  EXPECT_EQ(timers.dueIn("journal"), 250); // flushed soon unless typing goes on
  timers.advance(200);
  type("abc");
  EXPECT_EQ(timers.dueIn("journal"), 100); // half a second after the last flush
  timers.advance(100);
  EXPECT_FALSE(timers.pending("journal"));
  timers.advance(100);
  type("abcd");
  EXPECT_EQ(timers.dueIn("journal"), 250);
}

TEST_F(JournalTest, RecoversTypingAfterACrashAndSavesItThroughTheFiles) {
  ASSERT_TRUE(session->saveProject());
  const std::string before = readBytes(sceneFile());
  std::string typed;
  for (int i = 0; i < 40; ++i) {
    typed += "word" + std::to_string(i) + " ";
    type(typed);
    timers.advance(200);
  }
  ASSERT_EQ(readBytes(sceneFile()), before) << "no autosave ran while typing";
  crash();
  reopen();
  EXPECT_EQ(text(), "<p>" + typed + "</p>");
  EXPECT_EQ(notice(), kRecovered1);
  EXPECT_TRUE(state().dirty().dirtySceneIds.count(sceneId));
  EXPECT_EQ(session->statusText().label, "Unsaved");
  timers.advance(2000);
  EXPECT_NE(readBytes(sceneFile()).find(typed.substr(0, typed.size() - 1)), std::string::npos);
  EXPECT_FALSE(fs::exists(journalOf(projectId)));
  // A clean close and open recovers nothing more.
  ASSERT_TRUE(session->closeProject());
  reopen();
  EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(JournalTest, ThePageFirstSeesTheRecoveredTextNotTheOlderFile) {
  type("typed but never saved");
  crash();
  session = makeSession();
  published.clear();
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  // Every state the page is sent for the scene holds the recovered text: an editor that
  // opened on the file's older text could write it back over the recovery.
  int seen = 0;
  for (const auto& [name, payload] : published) {
    if (name != "editorStore.changed")
      continue;
    const app::Json& patch = payload.at("patch");
    const app::Json* scenes = nullptr;
    if (patch.contains("state") && patch.at("state").contains("scenes"))
      scenes = &patch.at("state").at("scenes");
    else if (patch.contains("scenes"))
      scenes = &patch.at("scenes");
    if (!scenes)
      continue;
    for (const app::Json& scene : *scenes) {
      if (scene.value("id", "") != sceneId)
        continue;
      ++seen;
      EXPECT_EQ(scene.value("content", ""), "<p>typed but never saved</p>");
    }
  }
  EXPECT_GT(seen, 0);
}

TEST_F(JournalTest, ADiscardedCloseRemovesTheJournal) {
  type("Not wanted");
  ASSERT_TRUE(session->closeProject(true));
  EXPECT_FALSE(fs::exists(journalOf(projectId)));
}

struct Case {
  const char* name;
  /// Prepares the journal (and the files) after the project was closed cleanly.
  std::function<void(JournalTest&)> prepare;
  std::string expectedText; // the scene's text after the open ("" = as saved)
  bool recovered;
  const char* warning; // a sentence part in the load warnings, or null
};

class JournalCases : public JournalTest {
public:
  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(session->closeProject());
    const std::string saved = readBytes(sceneFile());
    c.prepare(*this);
    reopen();
    if (c.expectedText.empty()) {
      EXPECT_EQ(readBytes(sceneFile()), saved);
      EXPECT_EQ(state().dirty().dirtySceneIds.count(sceneId), 0u);
    } else {
      EXPECT_EQ(text(), c.expectedText);
    }
    EXPECT_EQ(notice().has_value(), c.recovered);
    if (c.warning) {
      ASSERT_EQ(warnings().size(), 1u);
      EXPECT_THAT(warnings()[0], HasSubstr(c.warning));
      ASSERT_EQ(asideFiles().size(), 1u);
      EXPECT_THAT(warnings()[0], HasSubstr(asideFiles()[0]));
    } else {
      EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
      EXPECT_TRUE(asideFiles().empty());
    }
    ASSERT_TRUE(session->closeProject(true));
    fs::remove_all(journalDir());
    (void)session->openProjectAt(projectPath());
  }
};

TEST_F(JournalCases, EachJournalRecoversWhatItShouldOrIsSetAside) {
  const std::vector<Case> cases = {
      {"torn last record",
       [](JournalTest& t) {
         writeJournal(t.journalOf(t.projectId),
                      {t.entry(t.sceneId, 1, "whole"), t.entry(t.sceneId, 2, "whole and cut")});
         const auto size = fs::file_size(t.journalOf(t.projectId));
         fs::resize_file(t.journalOf(t.projectId), size - 5);
       },
       "<p>whole</p>", true, nullptr},
      {"torn header of a first append",
       [](JournalTest& t) {
         writeBytes(t.journalOf(t.projectId), std::string(storage::kJournalHeader.substr(0, 9)));
       },
       "", false, nullptr},
      {"checksum mismatch before the end",
       [](JournalTest& t) {
         writeJournal(t.journalOf(t.projectId),
                      {t.entry(t.sceneId, 1, "first"), t.entry(t.sceneId, 2, "second"),
                       t.entry(t.sceneId, 3, "third")});
         std::string bytes = readBytes(t.journalOf(t.projectId));
         const std::size_t at = bytes.find("second");
         bytes[at] = 'S';
         writeBytes(t.journalOf(t.projectId), bytes);
       },
       "<p>first</p>", true, "Part of the typing journal that could not be read"},
      {"a scene deleted after journalling",
       [](JournalTest& t) {
         writeJournal(t.journalOf(t.projectId), {t.entry("gone-scene", 4, "lost scene")});
       },
       "", false, "Text typed into a scene that no longer exists was kept aside in"},
      {"a scene file newer than its entries",
       [](JournalTest& t) {
         writeJournal(t.journalOf(t.projectId), {t.entry(t.sceneId, 1, "older typing")});
         fs::last_write_time(t.sceneFile(),
                             fs::file_time_type::clock::now() + std::chrono::hours(1));
       },
       "", false, "before its file was last changed was kept aside in"},
      {"a journal from an older version",
       [](JournalTest& t) {
         writeJournal(t.journalOf(t.projectId), {t.entry(t.sceneId, 1, "old format")},
                      "FOLIOFORGE-TYPING-JOURNAL 0\n");
       },
       "", false, "A typing journal from another version of Folioforge was kept aside in"},
      {"the text on disk already",
       [](JournalTest& t) {
         // The save after this record went through; only dropping the record did not.
         auto e = t.entry(t.sceneId, 1, "");
         e.content = t.savedContent;
         writeJournal(t.journalOf(t.projectId), {e});
       },
       "", false, nullptr},
  };
  for (const Case& c : cases)
    runCase(c);
}

TEST_F(JournalTest, TwoProjectsKeepTheirOwnJournals) {
  type("Text of the first book");
  ASSERT_TRUE(session->saveProject());
  type("Unsaved in the first book");
  const std::string firstPath = projectPath();
  // Opening another project leaves the first one's journal where it is.
  ASSERT_TRUE(session->closeProject(false));
  writeJournal(journalOf(projectId), {entry(sceneId, 9, "Unsaved in the first book, more")});
  ASSERT_TRUE(session->createProject("Second", projectPath("second"), std::nullopt));
  const std::string secondId = *state().project().projectId;
  const std::string secondScene = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) {
    return s.updateSceneContent(secondScene, "<p>Second book typing</p>");
  });
  EXPECT_TRUE(fs::exists(journalOf(secondId)));
  EXPECT_TRUE(fs::exists(journalOf(projectId)));
  crash();
  session = makeSession();
  ASSERT_TRUE(session->openProjectAt(projectPath("second")));
  EXPECT_EQ(state().findScene(secondScene)->content, "<p>Second book typing</p>");
  EXPECT_TRUE(fs::exists(journalOf(projectId)));
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(firstPath));
  EXPECT_EQ(text(), "<p>Unsaved in the first book, more</p>");
  EXPECT_EQ(notice(), kRecovered1);
}

} // namespace
} // namespace folio::session_testing
