/*
 * Runs the spelling store with its real background worker and checks the state it publishes as
 * JSON. A test starts the worker, submits paragraphs as key, text and document position, waits for
 * the checks and reads the misspelled words back by key. Accepted words, switching off, clearing
 * and a change of project are tested through their effect on later checks. The callbacks and the
 * tests share the change count, last state and log lines, with a mutex for access to them.
 */
#include "language/spell_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace folio::language {
namespace {

using nlohmann::json;

class SpellStoreTest : public ::testing::Test {
protected:
  // The default argument makes this the default constructor that TEST_F needs, while a derived
  // fixture can still pass a shorter timeout.
  explicit SpellStoreTest(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    SpellCheckStore::Options options;
    options.changed = [this](const json& state) {
      std::lock_guard lock(mutex);
      ++changes;
      last = state;
    };
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex);
      logs.push_back(line);
    };
    options.suggestionTimeout = timeout;
    store = std::make_unique<SpellCheckStore>(options);
  }

  // The worker gets ready in the background, so this polls for up to 1000 waits of 10 ms, about
  // ten seconds.
  void start() {
    store->initWorker();
    for (int i = 0; i < 1000 && !store->ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(store->ready());
  }

  json check(const std::vector<SpellParagraph>& paragraphs) {
    // Checks finish later than this call returns; without the wait, the state read next could
    // still be the old one.
    store->checkParagraphs(paragraphs);
    store->waitForChecks();
    return store->toJson();
  }

  static std::vector<std::string> words(const json& state) {
    std::vector<std::string> out;
    for (const auto& [key, list] : state["misspelledWords"].items())
      for (const json& w : list)
        out.push_back(w["word"].get<std::string>());
    return out;
  }

  std::mutex mutex;
  int changes = 0;
  json last;
  std::vector<std::string> logs;
  // Declared last so that it is destroyed first: its callbacks use the mutex, state and logs
  // above.
  std::unique_ptr<SpellCheckStore> store;
};

TEST_F(SpellStoreTest, FindingsCarryDocumentPositions) {
  start();
  // Positions are the paragraph's start plus the UTF-16 offset, with an exclusive end: "teh" at
  // offset 2 in a paragraph at 1 runs from 3 to 6.
  const json state = check({{"1", "A teh cat.", 1}, {"12", "😀 wrod", 12}});
  EXPECT_EQ(state["misspelledWords"]["1"], json::parse(R"([{"word":"teh","from":3,"to":6}])"));
  // After the emoji (two code units) and a space.
  EXPECT_EQ(state["misspelledWords"]["12"], json::parse(R"([{"word":"wrod","from":15,"to":19}])"));
  EXPECT_EQ(state["misspelledTotal"], 2);
}

TEST_F(SpellStoreTest, KeysMissingFromACheckLoseTheirFindings) {
  start();
  check({{"1", "teh", 1}, {"20", "wrod", 20}});
  // An edit above moved the second paragraph to a new key.
  const json state = check({{"1", "teh x", 1}, {"22", "wrod", 22}});
  EXPECT_FALSE(state["misspelledWords"].contains("20"));
  EXPECT_EQ(state["misspelledWords"]["22"][0]["from"], 22);
  EXPECT_EQ(words(state).size(), 2u);
}

// 65 * 31 + 97 and 66 * 31 + 66 are both 2112, and the text around the two pairs is the same, so
// the whole strings collide as well. Comparing only hash and length would leave the old, empty
// result in place.
TEST_F(SpellStoreTest, AChangedTextOfTheSameLengthIsCheckedAgain) {
  start();
  // "Aa" and "BB" give the same h * 31 + c hash: the second text must still be checked.
  check({{"1", "cat Aardvark", 1}});
  const json state = check({{"1", "cat BBrdvark", 1}});
  EXPECT_EQ(words(state), std::vector<std::string>{"BBrdvark"});
}

TEST_F(SpellStoreTest, AnUnchangedParagraphIsNotSentAgain) {
  start();
  check({{"1", "teh", 1}});
  const int before = changes;
  check({{"1", "teh", 1}});
  EXPECT_EQ(changes, before);
}

TEST_F(SpellStoreTest, MarksAreCappedInDocumentOrderWithTheTotal) {
  start();
  std::string late, early;
  for (int i = 0; i < 300; ++i) {
    late += "qzxv ";
    early += "vxzq ";
  }
  // Keys sort differently from positions: the cap follows the document.
  const json state = check({{"9", late, 2000}, {"10", early, 0}});
  // The total counts all 600 misspellings, but only 500 marks are kept: 300 from the paragraph at
  // position 0 and the first 200 from the one at 2000. Each word and its space take 5 units, so
  // the last mark starts at 2995.
  EXPECT_EQ(state["misspelledTotal"], 600);
  EXPECT_EQ(state["misspelledWords"]["10"].size(), 300u);
  EXPECT_EQ(state["misspelledWords"]["9"].size(), 200u);
  EXPECT_EQ(state["misspelledWords"]["9"].back()["from"], 2000 + 199 * 5);
}

TEST_F(SpellStoreTest, IgnoreAllAndAddRemoveEveryCase) {
  start();
  check({{"1", "Teh teh TEH wrod Wrod", 1}});
  store->ignoreAll("teh");
  EXPECT_EQ(words(store->toJson()), (std::vector<std::string>{"wrod", "Wrod"}));
  EXPECT_TRUE(store->addToPersonalDictionary("Wrod"));
  // Words are stored in lower case, so the second spelling is already present and adding it
  // returns false.
  EXPECT_FALSE(store->addToPersonalDictionary("wrod"));
  EXPECT_TRUE(words(store->toJson()).empty());
  // Both stay accepted by later checks (the hashes were forgotten, so this is a real check).
  EXPECT_TRUE(words(check({{"1", "Teh teh wrod Wrod's", 1}})).empty());
  // Ignored words are accepted without joining the author's saved words.
  EXPECT_EQ(store->authorWords(), std::vector<std::string>{"wrod"});
}

TEST_F(SpellStoreTest, NameWordsAreAcceptedWithPossessivesButNotSaved) {
  start();
  store->loadPersonalDictionary({"Frobnitz"});
  store->syncNameWords({"Zyrel Quenby", "Anne-Marie O’Neill"});
  const json state =
      check({{"1", "Zyrel’s and Quenby's coats; Anne-Marie O’Neill met frobnitz.", 1}});
  EXPECT_TRUE(words(state).empty()) << state.dump();
  EXPECT_EQ(store->authorWords(), std::vector<std::string>{"frobnitz"});
}

TEST_F(SpellStoreTest, SwitchingOffClearsAndChecksNothing) {
  start();
  check({{"1", "teh", 1}});
  store->setEnabled(false);
  EXPECT_TRUE(words(store->toJson()).empty());
  EXPECT_TRUE(words(check({{"1", "teh", 1}})).empty());
  store->setEnabled(true);
  // The text is the same as before the switch-off, so this passes only if the store no longer
  // treats the paragraph as unchanged.
  EXPECT_EQ(words(check({{"1", "teh", 1}})), std::vector<std::string>{"teh"});
}

TEST_F(SpellStoreTest, ClearAllResetsTheVersion) {
  start();
  check({{"1", "teh", 1}});
  store->clearAll();
  const json state = store->toJson();
  EXPECT_EQ(state["_version"], 0);
  EXPECT_TRUE(words(state).empty());
}

TEST_F(SpellStoreTest, ANewProjectForgetsThePreviousProjectsWords) {
  start();
  store->addToPersonalDictionary("wrod");
  store->resetProject();
  // The worker survives the reset: this check runs without another start.
  EXPECT_EQ(words(check({{"1", "wrod", 1}})), std::vector<std::string>{"wrod"});
}

TEST_F(SpellStoreTest, SuggestionsComeOnlyWhenReady) {
  EXPECT_TRUE(store->getSuggestions("teh").empty());
  start();
  const auto suggestions = store->getSuggestions("teh");
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "the"), suggestions.end());
}

class SlowSuggestionTest : public SpellStoreTest {
protected:
  SlowSuggestionTest() : SpellStoreTest(std::chrono::milliseconds(1)) {}
};

TEST_F(SlowSuggestionTest, ASuggestionPastTheTimeoutIsEmpty) {
  start();
  // A long run of letters keeps Hunspell busy far longer than the timeout.
  EXPECT_TRUE(store->getSuggestions("qwrtpsdfghjklzxcvbnmqwrtpsdfghjklzxcvbnm").empty());
  // Checking is not held up by the busy suggestion thread.
  EXPECT_EQ(words(check({{"1", "teh", 1}})), std::vector<std::string>{"teh"});
}

TEST_F(SpellStoreTest, AStartUpFailureIsLoggedAndNeverReady) {
  store->initWorker("/nonexistent/dictionaries");
  for (int i = 0; i < 500; ++i) {
    {
      // The inner block releases the mutex before the sleep, so the log callback can take it in
      // the meantime. The loop gives up after about five seconds.
      std::lock_guard lock(mutex);
      if (!logs.empty())
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(store->ready());
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("[SpellCheck] Worker init failed:", 0), 0u) << logs[0];
  }
  store->checkParagraphs({{"1", "teh", 1}});
  EXPECT_TRUE(words(store->toJson()).empty());
}

} // namespace
} // namespace folio::language
