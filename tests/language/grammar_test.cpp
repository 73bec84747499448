/*
 * Runs the grammar checker on short sentences and compares the findings: category, span, suggested
 * replacements, confidence and offsets. The rule tests pass tables of sentences to expectRule,
 * which filters the findings by category so that other rules firing on the same sentence do not
 * matter. Later tests call checkGrammar with several blocks to check the offsets within a block
 * and within the scene's plain text. The checks share one set of word lists, loaded on first use.
 */
#include "content/html_parser.h"
#include "language/grammar.h"
#include "language/grammar_text.h"

#include <gmock/gmock.h>

#include <random>

namespace folio::language {
namespace {

// The static is initialised on the first call and then shared as const, so the lists are read from
// the build directory once per run and no test can alter them for another.
const ReadabilityData& data() {
  static const ReadabilityData d = ReadabilityData::load(FOLIO_BUILD_DIR "/bin/resources/language");
  return d;
}

// The second argument is the size of the scene's HTML, which the randomised test passes as
// html.size(). The 7 added here equals the length of the tags of one p element.
std::vector<GrammarFinding> check(const std::string& text) {
  return checkGrammar({toUtf16(text)}, text.size() + 7, data());
}

std::vector<GrammarFinding> ofCategory(const std::string& text, const std::string& category) {
  std::vector<GrammarFinding> out;
  // The vector returned by check lives until the loop ends, so its findings can be taken by
  // non-const reference and moved out. They keep the order in which the checker gave them.
  for (GrammarFinding& f : check(text))
    if (f.category == category)
      out.push_back(std::move(f));
  return out;
}

// An empty span list means that the sentence must give no finding of this category; findings of
// other categories are ignored.
struct Case {
  std::string text;
  std::vector<std::string> spans;      // expected spans of this rule, in order
  std::vector<std::string> firstFixes; // the first finding's replacements
};

// The list of spans must match completely, so an extra finding fails just like a lost one.
// Replacements are compared for the first finding alone, where an empty list demands that none are
// offered.
void expectRule(const std::string& category, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = ofCategory(c.text, category);
    std::vector<std::string> spans;
    for (const auto& f : found)
      spans.push_back(f.span);
    EXPECT_EQ(spans, c.spans);
    // Guards the access to the first element, as many of the sentences are meant to give no
    // finding.
    if (!found.empty()) {
      EXPECT_EQ(found[0].replacements, c.firstFixes);
    }
  }
}

// The rule tests use the same data, so a failure here points to the resource folder as the likely
// cause when they fail too.
TEST(GrammarData, TheWordListsAndDictionaryLoad) {
  EXPECT_EQ(data().loadError(), "");
  EXPECT_TRUE(data().isDaleChallEasy("apple"));
  EXPECT_TRUE(data().isSpacheFamiliar("after"));
  EXPECT_EQ(data().syllables("university"), 5);
}

// Sound decides, not spelling: "hour" takes "an", "university" takes "a", and 800 is read as
// "eight" and takes "an". The span is the article alone, and its fix keeps the capital, as in "A"
// to "An". A letter used as a name, as in "Plan A", is no article.
TEST(GrammarRules, IndefiniteArticle) {
  expectRule("indefinite-article",
             {
                 {"She bought a apple at the market.", {"a"}, {"an"}},
                 {"A apple fell from the tall tree.", {"A"}, {"An"}},
                 {"He waited for an hour at the station.", {}, {}},
                 {"He waited for a hour at the station.", {"a"}, {"an"}},
                 {"She studied at a university in the north.", {}, {}},
                 {"She studied at an university in the north.", {"an"}, {"a"}},
                 {"He was an FBI agent for many years.", {}, {}},
                 {"He was a FBI agent for many years.", {"a"}, {"an"}},
                 {"It was an banana from the shop.", {"an"}, {"a"}},
                 {"Pick a or b from the list, then go.", {}, {}},
                 {"They followed Plan A until noon today.", {}, {}},
                 {"It was a one-time offer for them.", {}, {}},
                 {"She read an 800-page book in a week.", {}, {}},
                 {"An honest man walked into the bar.", {}, {}},
                 {"A European tour was in the plans.", {}, {}},
                 {"She made a U-turn at the lights.", {}, {}},
                 {"The doctor ordered an X-ray of it.", {}, {}},
                 {"She made an U-turn at the lights.", {"an"}, {"a"}},
                 {"They saw an unusual bird today.", {}, {}},
                 {"He bought a NASA mug at the shop.", {}, {}},
             });
}

// Case is ignored when comparing, and the fix keeps the first word as written, so "THE the" gives
// "THE". Three in a row make one finding without a fix. Pairs that can be correct English, such as
// "had had", are left alone, and a comma or full stop between the words breaks the pair.
TEST(GrammarRules, RepeatedWords) {
  expectRule("repeated-words", {
                                   {"She walked to the the store today.", {"the the"}, {"the"}},
                                   {"She walked to THE the store today.", {"THE the"}, {"THE"}},
                                   {"It was very very very cold outside.", {"very very very"}, {}},
                                   {"He said that that was the end of it.", {}, {}},
                                   {"They had had enough of the rain.", {}, {}},
                                   {"Blah blah blah, went the teacher.", {}, {}},
                                   {"They flew to Bora Bora in June.", {}, {}},
                                   {"She stopped. Stopped again, then went on.", {}, {}},
                                   {"It ended with the, the end of days.", {}, {}},
                               });
}

// The span runs from the form of "be" through the participle and takes in a "by" phrase. An adverb
// in between counts towards the length, so "was quickly closed" is reported with three words. No
// replacement is offered.
TEST(GrammarRules, PassiveVoice) {
  expectRule(
      "passive-voice",
      {
          {"The cake was eaten by the dog in the yard.", {"was eaten by the dog"}, {}},
          {"The letters were written by hand last year.", {"were written by hand"}, {}},
          {"The door was quickly closed behind them.", {"was quickly closed"}, {}},
          // Two words are too little to be worth a note in fiction.
          {"The cake was eaten before anyone came.", {}, {}},
          {"She was tired after the long walk home.", {}, {}},
          // Dialogue is the character's voice.
          {"\u201CThe cake was eaten by the dog,\u201D she said sadly.", {}, {}},
          // Straight quotes open and close alike, so they never open dialogue.
          {"\"The cake was eaten by the dog,\" she said sadly.", {"was eaten by the dog"}, {}},
      });
}

// The span includes the words on both sides of the gap, so the fix can replace it whole. No-break
// spaces count as spaces: the mix of three in the second case shrinks to one plain space. The full
// stop after "Mr." ends no sentence.
TEST(GrammarRules, SentenceSpacing) {
  expectRule(
      "sentence-spacing",
      {
          {"She left.  He stayed behind alone.", {"left.  He"}, {"left. He"}},
          {"She left.\u00A0 \u00A0He stayed behind.", {"left.\u00A0 \u00A0He"}, {"left. He"}},
          {"She left. He stayed behind alone.", {}, {}},
          {"Mr.  Smith arrived at the gate.", {}, {}},
      });
}

// Each straight mark is a finding of its own, so a quoted phrase gives two. Marks used for feet
// and inches after digits are left alone, as are curly quotes.
TEST(GrammarRules, Quotes) {
  expectRule("quotes", {
                           {"\"Come here,\" she said to the boy.", {"\"", "\""}, {}},
                           {"It was John's idea from the start.", {"'"}, {}},
                           {"He stood 5'10\" tall at the door.", {}, {}},
                           {"\u201CCome here,\u201D she said, \u2018now\u2019.", {}, {}},
                           // The contraction rule reports this one.
                           {"She don't know what to do now.", {}, {}},
                       });
}

// "dont" and "Im" are not words without their apostrophe, while "lets" and "its" are, so the last
// two are not reported. "don't" is reported with a straight apostrophe but not with a curly one,
// so the mismatch with "She" plays no part.
TEST(GrammarRules, Contractions) {
  expectRule("contractions", {
                                 {"She don't know what to do now.", {"don't"}, {}},
                                 {"She dont know what to do now.", {"dont"}, {}},
                                 {"She don\u2019t know what to do now.", {}, {}},
                                 {"Im not sure what to do next.", {"Im"}, {}},
                                 {"He lets the dog out every day.", {}, {}},
                                 {"Well, its time to go home now.", {}, {}},
                             });
}

// The finding covers the whole sentence. A sentence of three equally hard words is not reported,
// nor is the long one when curly quotes make it dialogue.
TEST(GrammarRules, Readability) {
  const std::string hard = "Notwithstanding considerable institutional reorganisation, "
                           "administrative inefficiencies perpetuated organisational "
                           "dysfunctionality throughout subsequent governmental initiatives.";
  const auto found = ofCategory(hard, "readability");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].span, hard);
  // The number in front of this text is left out of the check, so the test does not depend on how
  // many formulas agree.
  EXPECT_THAT(found[0].message, ::testing::HasSubstr(" of 7 readability formulas"));
  EXPECT_EQ(found[0].confidence, 0.5);
  expectRule("readability", {
                                {"The cat sat on the mat and then it went to sleep.", {}, {}},
                                {"Notwithstanding institutional reorganisation.", {}, {}},
                                {"\u201C" + hard + "\u201D", {}, {}},
                            });
}

TEST(GrammarRules, ConfidencesRulesAndSeverityFields) {
  // One text with an article error, a double space, a lost apostrophe and a doubled word, so that
  // several rules report in the same run.
  const auto found = check("She bought a apple.  She dont care about the the price.");
  ASSERT_FALSE(found.empty());
  for (const auto& f : found) {
    if (f.category == "indefinite-article") {
      EXPECT_EQ(f.confidence, 0.85);
      EXPECT_EQ(f.rule, "grammar:a-an");
    } else if (f.category == "repeated-words") {
      EXPECT_EQ(f.confidence, 0.9);
    } else if (f.category == "sentence-spacing") {
      EXPECT_EQ(f.confidence, 0.7);
    } else if (f.category == "contractions") {
      EXPECT_EQ(f.confidence, 0.9);
    }
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix without scanning the rest.
    EXPECT_EQ(f.rule.rfind("grammar:", 0), 0u);
    EXPECT_FALSE(f.message.empty());
  }
}

TEST(GrammarRules, TooShortScenesAreNotChecked) {
  // 15 characters of text: a scene too small to read.
  EXPECT_TRUE(checkGrammar({toUtf16("a apple a apple")}, 15, data()).empty());
  // The second argument is large here, but the text is only 7 characters, so the size of the HTML
  // alone does not get a scene checked. The next line, with 14 characters of text and a size of
  // 21, does.
  EXPECT_TRUE(checkGrammar({toUtf16("a apple")}, 40, data()).empty());
  EXPECT_FALSE(checkGrammar({toUtf16("I ate a apple.")}, 21, data()).empty());
}

TEST(GrammarRules, NothingIsGluedAcrossBlocks) {
  // Without anything between blocks these would read as "left.She", "the the" and "a apple".
  const auto found = checkGrammar(
      {u"She left.", u"She stayed with the", u"the dog and a", u"apple tree grew."}, 200, data());
  // The streamed message is evaluated only when the check fails, so the first element is not
  // touched when the vector is empty, as it should be.
  EXPECT_TRUE(found.empty()) << found[0].category << ": " << found[0].span;
}

// Offsets count UTF-16 units. The title is 15 units long and the plain text puts nothing between
// blocks, so the second block starts at 15. Its first article is at 9, giving 24. The second is at
// 26 in the block, but the line break is not in the plain text, giving 15 + 25 = 40.
TEST(GrammarRules, OffsetsAfterAnEmojiAndAHardBreak) {
  const std::u16string block = u"\U0001F600 I saw a apple.\nShe ate a apple.";
  const auto found = checkGrammar({u"Title of it all", block}, 100, data());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].block, 1);
  EXPECT_EQ(found[0].blockStart, 9u); // the emoji is two units
  EXPECT_EQ(found[0].rangeStart, 15u + 9u);
  EXPECT_EQ(found[1].blockStart, 26u);
  EXPECT_EQ(found[1].rangeStart, 15u + 25u); // the hard break is no plain-text character
}

// Every finding's ranges hold its span: in the block and in the scene's plain text.
TEST(GrammarRules, EveryRangeHoldsItsSpan) {
  // Accented letters, curly quotes and an emoji are mixed in because their UTF-8 and UTF-16
  // lengths differ: the emoji is four bytes but two units. An offset counted in the wrong unit
  // would then cut out the wrong text.
  const std::vector<std::string> sentences = {
      "She bought a apple.",
      "The cake was eaten by the dog.",
      "\u201CThe cake was eaten by the dog,\u201D she said.",
      "\"It's mine,\" he said.",
      "They dont know.  Nobody does.",
      "It was the the end.",
      "\U0001F600 An hour later a owl called.",
      "Notwithstanding considerable institutional reorganisation, administrative "
      "inefficiencies perpetuated organisational dysfunctionality.",
      "caf\u00E9 na\u00EFve a \u00E9clair",
  };
  // Each percent sign is replaced by two randomly chosen sentences. The shapes cover one block,
  // several blocks from one wrapper, a hard break within a block, and inline markup that ends in
  // the middle of one.
  const std::vector<std::string> wrappers = {"<p>%</p>",
                                             "<h2>%</h2>",
                                             "<ul><li><p>%</p></li><li><p>%</p></li></ul>",
                                             "<blockquote><p>%</p></blockquote>",
                                             "<p>%<br>%</p>",
                                             "<p><em>%</em> %</p>"};
  // The seed is constant and the C++ standard fixes the number sequence of this engine, so each
  // run draws the same numbers. The trace below prints the HTML of a failing round.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string html;
    const int blocks = 1 + static_cast<int>(random() % 4);
    for (int b = 0; b < blocks; ++b) {
      std::string wrapper = wrappers[random() % wrappers.size()];
      std::string filled;
      for (char c : wrapper) {
        if (c == '%')
          filled +=
              sentences[random() % sentences.size()] + " " + sentences[random() % sentences.size()];
        else
          filled.push_back(c);
      }
      html += filled;
    }
    SCOPED_TRACE(html);
    const content::Document doc = content::parseHtml(html);
    const std::vector<std::u16string> texts = blockTexts(doc);
    // Splits the same texts that checkGrammar receives, so that the scene ranges of the findings
    // can be looked up in the plain text they refer to.
    const PieceSplit split = splitPieces(texts);
    for (const GrammarFinding& f : checkGrammar(texts, html.size(), data())) {
      // An assertion, because the next line indexes with this value. The cast turns a negative
      // block number into a huge one, so that is caught as well.
      ASSERT_LT(static_cast<std::size_t>(f.block), texts.size());
      EXPECT_EQ(toUtf8(texts[f.block].substr(f.blockStart, f.blockEnd - f.blockStart)), f.span);
      EXPECT_EQ(toUtf8(split.plain.substr(f.rangeStart, f.rangeEnd - f.rangeStart)), f.span);
    }
  }
}

TEST(GrammarText, InsideDialogueCountsOnlyTheLast500Characters) {
  EXPECT_TRUE(insideDialogue(u"\u201CHello there", 12));
  EXPECT_FALSE(insideDialogue(u"\u201CHello\u201D there", 14));
  EXPECT_FALSE(insideDialogue(u"\"Hello there", 12));
  // The opening quote is followed by 600 characters, which puts it outside the 500 that are
  // searched, so the position counts as narration although the quote was never closed.
  std::u16string far = u"\u201C" + std::u16string(600, u'x');
  EXPECT_FALSE(insideDialogue(far, far.size()));
}

} // namespace
} // namespace folio::language
