/*
 * Checks which words the spelling checker flags, where it places them and what it suggests, using
 * the real dictionary files. The tests in the fixture share one checker, opened once and given a
 * few extra names, and compare its findings with expected words and UTF-16 offsets. The remaining
 * tests cover opening a missing dictionary and splitting names into the lower-case pieces that the
 * fixture passes to addWord.
 */
#include "language/spell_checker.h"
#include "language/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folio::language {
namespace {

// The checker is opened once for the suite, and release hands its ownership to the static pointer
// until TearDownTestSuite deletes it. Words added here are accepted in every test of the fixture,
// so a test that added more would affect those that run after it.
class SpellCheckerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto opened = SpellChecker::open(dictionaryDirectory());
    ASSERT_TRUE(opened) << opened.error().detail;
    checker_ = std::move(opened.value()).release();
    checker_->addWord("zyrel");
    checker_->addWord("quenby");
    for (const std::string& piece : nameWords("O’Neill Anne-Marie"))
      checker_->addWord(piece);
  }
  static void TearDownTestSuite() {
    delete checker_;
    checker_ = nullptr;
  }
  // Keeps the order and repeats of the findings, so the expected lists must match both.
  static std::vector<std::string> flagged(const std::string& text) {
    std::vector<std::string> out;
    for (const Misspelling& m : checker_->check(text))
      out.push_back(m.word);
    return out;
  }
  static inline SpellChecker* checker_ = nullptr;
};

struct Case {
  const char* text;
  std::vector<std::string> flagged;
};

TEST_F(SpellCheckerTest, FlagsWhatTheDictionaryAndTheRulesReject) {
  // Digits are left alone except for wrong ordinals such as 22th and 11st. Hyphenated words are
  // judged piece by piece, and single letters, all-capital words and other scripts are skipped,
  // which is why TEH passes where teh and Teh do not. An accent written as a separate mark is
  // treated like the composed letter, but the word is reported as it was typed.
  const std::vector<Case> cases = {
      {"I don’t know and I don't care.", {}},
      {"’Tis the season; ’tis true.", {}},
      {"The 1st, 22nd, 103rd and 1234th runners.", {}},
      {"The 22th and 11st and 2nd runners.", {"22th", "11st"}},
      {"Numbers like 1990s, 3.14 and mp3 are left alone.", {}},
      // The dictionary spells "cafe" and "Zoe" without accents; the loanwords are ours.
      {"A naïve café owner, blasé and déjà vu, met Zoë.", {"café", "Zoë"}},
      {"A nai\u0308ve blase\u0301 cafe\u0301 (decomposed accents).", {"cafe\u0301"}},
      {"A teh cat and a caf\u00e9x.", {"teh", "caf\u00e9x"}},
      {"A well-known twenty-two year old — and a long–dash.", {}},
      {"A wel-knwn split.", {"wel", "knwn"}},
      {"The FBI and NASA and the NATTO acronym; a I x.", {}},
      {"Москва и Ёлка and 東京 stay out of it.", {}},
      {"Zyrel’s coat and Zyrel's hat; Quenby said so; ZYREL too.", {}},
      {"Anne-Marie met O’Neill and O'Neill.", {}},
      {"The colour of the color.", {"colour"}},
      {"He realised; she realized.", {"realised"}},
      {"teh.Teh,TEH", {"teh", "Teh"}},
      {"e.g. and i.e. are abbreviations", {}},
      {"The dogs’ bowls and the cats' toys.", {}},
      {"A blogger wrote an email from the internet.", {}},
      {"Qwzx is not a word.", {"Qwzx"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(flagged(c.text), c.flagged) << c.text;
}

TEST_F(SpellCheckerTest, OffsetsAreUtf16CodeUnits) {
  // The emoji is two code units, the accented letter one.
  const std::string text = "Hi 😀 the é teh and ’twoz tehh";
  // "Hi " takes units 0 to 2, the emoji 3 and 4, "the" 6 to 8 and the accented letter 10, so "teh"
  // starts at 12. Counting UTF-8 bytes would give 15.
  const auto found = checker_->check(text);
  ASSERT_EQ(found.size(), 3u);
  const std::u16string u16 = toUtf16(text);
  EXPECT_EQ(found[0].word, "teh");
  EXPECT_EQ(found[0].offset, 12u);
  EXPECT_EQ(found[0].length, 3u);
  EXPECT_EQ(u16.substr(found[0].offset, found[0].length), u"teh");
  // A leading apostrophe belongs to the word it opens.
  EXPECT_EQ(found[1].word, "’twoz");
  EXPECT_EQ(u16.substr(found[1].offset, found[1].length), u"’twoz");
  EXPECT_EQ(u16.substr(found[2].offset, found[2].length), u"tehh");
}

TEST_F(SpellCheckerTest, SuggestsTheIntendedWordFirstFew) {
  const auto suggestions = checker_->suggest("teh");
  ASSERT_FALSE(suggestions.empty());
  EXPECT_LE(suggestions.size(), 5u);
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "the"), suggestions.end());
  // With no letters in the word there is nothing to suggest.
  EXPECT_TRUE(checker_->suggest("’’").empty());
}

TEST(SpellCheckerOpen, AMissingDictionaryIsAnError) {
  auto opened = SpellChecker::open("/nonexistent/dictionaries");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "The spelling dictionary is missing.");
}

// Hyphens and spaces split a name, while an apostrophe stays inside its piece. Single initials are
// dropped, and lower-casing reaches accented capitals too.
TEST(NameWords, SplitsNamesByTheWordRule) {
  EXPECT_EQ(nameWords("Anne-Marie O’Neill"),
            (std::vector<std::string>{"anne", "marie", "o’neill"}));
  EXPECT_EQ(nameWords("J. R. Tolliver"), (std::vector<std::string>{"tolliver"}));
  EXPECT_EQ(nameWords("ÉLODIE DuBois"), (std::vector<std::string>{"élodie", "dubois"}));
}

} // namespace
} // namespace folio::language
