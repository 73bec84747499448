// The word comparison that --verify and the export property test rely on: what counts as the
// same word, what print may add or split, and where a loss is reported.

#include "export/word_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folio::exporting {
namespace {

// One row of the table. `missing` counts all lost book words, while the last two fields describe
// only the first loss and are not looked at when `missing` is 0.
struct Case {
  const char* name;
  std::vector<WordUnit> book;
  std::string exported;
  std::size_t missing;
  /// The unit and the words of the first loss, when there is one.
  std::string unit;
  std::string words;
};

// Wraps the paragraphs in a single unit named "Chapter 1", which is why rows built with it expect
// that name in a loss.
std::vector<WordUnit> one(std::vector<std::string> paragraphs) {
  return {WordUnit{"Chapter 1", std::move(paragraphs)}};
}

const std::vector<Case>& cases() {
  // The expected words of a loss start at the first missing word and run on through the book, at
  // most ten, even over words that were found. Losing "beta" thus reports "beta gamma delta
  // epsilon", across a paragraph end if need be. In the cut-off quotation 14 words are lost, from
  // "where" to "counsel", but the text stops after the tenth, "sea". For "very very old" against
  // "very old" the first copy is matched, so the loss starts at the second.
  static const std::vector<Case> table = {
      {"identical text", one({"The wind came first."}), "The wind came first.", 0, "", ""},
      {"case and compatibility forms fold", one({"The ﬁrst Office"}), "THE FIRST office", 0, "",
       ""},
      {"curly and straight apostrophes and quotes are one form",
       one({"\u201CDon\u2019t,\u201D she said."}), "\"Don't,\" she said.", 0, "", ""},
      {"punctuation is not a word", one({"Wait \u2014 no!"}), "Wait -- no", 0, "", ""},
      {"running heads, page numbers and labels are allowed", one({"one two three four"}),
       "The Book\n12\none two\nChapter 1\n13\nthree four", 0, "", ""},
      {"a line-end hyphen joins its word", one({"an extraordinary day"}), "an extra-\nordinary day",
       0, "", ""},
      {"a compound word broken at its hyphen stays two words", one({"a well-known face"}),
       "a well-\nknown face", 0, "", ""},
      {"a word broken across a page turn joins past the running head",
       one({"an extraordinary day"}), "an extra-\n12\nThe Book\nordinary day", 0, "", ""},
      {"a reader that rejoins a compound at a line end still finds both words",
       one({"a well-known face"}), "a wellknown face", 0, "", ""},
      {"a repeated heading before a drop cap keeps the scene title",
       {WordUnit{"Chapter 5",
                 {"Chapter 5", "Bread shadow of.", "Lattice bridge.", "Beyond the sea."}}},
       "Chapter 5: Bread shadow of.\nCHAPTER 5: BREAD\nSHADOW OF.\nLattice bridge.\nB eyond the "
       "sea.",
       0,
       "",
       ""},
      {"a separated drop-cap letter joins its word", one({"The night was long."}),
       "T\nhe night was long.", 0, "", ""},
      {"a drop-cap letter whose rest equals the next word still joins", one({"To to the candle"}),
       "T\no to the candle", 0, "", ""},
      {"letter spacing read back as spaces joins up", one({"Chapter One"}), "C h a p t e r One", 0,
       "", ""},
      {"letter spacing read back in uneven pieces joins up", one({"Part One"}), "PA RT O N E", 0,
       "", ""},
      {"right-to-left words in visual order compare as a multiset",
       one({"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC"}),
       "\u05D2\u05D3\u05D5\u05DC \u05E2\u05D5\u05DC\u05DD \u05E9\u05DC\u05D5\u05DD", 0, "", ""},
      {"a ligature's letters read back in either order",
       one({"\u0633\u0644\u0627\u0645 \u0643\u062A\u0627\u0628"}),
       "\u0643\u062A\u0627\u0628 \u0633\u0627\u0644\u0645", 0, "", ""},
      {"a lost right-to-left word is found in its paragraph",
       one({"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", "after"}),
       "\u0645\u0631\u062D\u0628\u0627 \u0645\u0631\u062D\u0628\u0627 after", 1, "Chapter 1",
       "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 after"},
      {"a word out of order is a loss where it was", one({"alpha beta gamma delta epsilon"}),
       "alpha gamma delta epsilon beta", 1, "Chapter 1", "beta gamma delta epsilon"},
      {"a cut-off quotation is reported in its chapter",
       {WordUnit{"Prologue", {"Before the storm."}},
        WordUnit{"Chapter 2: Letters",
                 {"Dear Anna,",
                  "I write from the lighthouse where the lamp burns all night long "
                  "and the sea keeps its own counsel.",
                  "Yours, Tom"}}},
       "Before the storm.\nChapter 2: Letters\nDear Anna,\nI write from the lighthouse\n14\nYours, "
       "Tom",
       14,
       "Chapter 2: Letters",
       "where the lamp burns all night long and the sea"},
      {"a doubled word in the book needs both copies", one({"very very old"}), "very old", 1,
       "Chapter 1", "very old"},
      {"an empty export misses every word", one({"all of it"}), "", 3, "Chapter 1", "all of it"},
  };
  return table;
}

TEST(WordCheck, CasesTable) {
  for (const Case& c : cases()) {
    // Names the row in each failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.name);
    const WordCheck check = checkWords(c.book, c.exported);
    EXPECT_EQ(check.missing, c.missing);
    if (c.missing == 0) {
      EXPECT_TRUE(check.losses.empty());
      continue;
    }
    // Must come before `front()`, which is undefined on an empty list. A failure here leaves the
    // whole test, so the rows after it are not run.
    ASSERT_FALSE(check.losses.empty());
    EXPECT_EQ(check.losses.front().unit, c.unit);
    EXPECT_EQ(check.losses.front().words, c.words);
  }
}

// The book is w1 to w30 and the export lacks w15 and w16. Adjacent lost words form one loss with a
// count of 2, not two losses.
TEST(WordCheck, LossCarriesTenWordsOfContextEachSide) {
  std::string text;
  for (int i = 1; i <= 30; ++i)
    text += "w" + std::to_string(i) + " ";
  std::string exported;
  for (int i = 1; i <= 30; ++i) {
    if (i != 15 && i != 16)
      exported += "w" + std::to_string(i) + " ";
  }
  const WordCheck check = checkWords(one({text}), exported);
  ASSERT_EQ(check.losses.size(), 1u);
  EXPECT_EQ(check.losses[0].count, 2u);
  // Brackets mark the lost words, with ten words before them, w5 to w14, and ten after, w17 to
  // w26. At the edge of a book there would be fewer to show.
  EXPECT_EQ(check.losses[0].context,
            "w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 [w15 w16] w17 w18 w19 w20 w21 w22 w23 w24 w25 w26");
  // Ten words in total counted from the loss itself, so w15 to w24, of which only the first two
  // are missing.
  EXPECT_EQ(check.losses[0].words, "w15 w16 w17 w18 w19 w20 w21 w22 w23 w24");
}

TEST(WordCheck, CountsEveryBookWordOnce) {
  const std::vector<WordUnit> book = {WordUnit{"A", {"one two", "three"}},
                                      WordUnit{"B", {"four five six"}}};
  // The total runs over paragraphs and units alike: 2 + 1 + 3 = 6.
  EXPECT_EQ(checkWords(book, "one two three four five six").bookWords, 6u);
  // Shows the form in which words are compared: lower case, a straight apostrophe, the ligature
  // opened into two letters, and no entry for the lone dash.
  EXPECT_EQ(comparableWords("Don\u2019t STOP \u2014 ﬁne"),
            (std::vector<std::string>{"don't", "stop", "fine"}));
}

TEST(WordCheck, SentencesForEachFormat) {
  const std::vector<WordUnit> book = {WordUnit{"Chapter 3: The Dark Forest", {"a b c"}}};
  EXPECT_EQ(describeWordCheck(checkWords(book, "a b c"), "PDF"),
            "Every one of the book's 3 words is in the PDF.");
  EXPECT_EQ(describeWordCheck(checkWords(book, "a"), "EPUB"),
            "The EPUB is missing 2 of the book's 3 words. First missing, in \"Chapter 3: The Dark "
            "Forest\": \"b c\". The file was written.");
}

} // namespace
} // namespace folio::exporting
