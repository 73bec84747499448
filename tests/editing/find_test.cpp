// The find engine over a unit's text: the query, the options and the text give the ranges the
// editor marks (block, UTF-16 start and end); and the replacement text a match gets.

#include "editing/find_store.h"

#include "editor_fixture.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace folio::editing::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// One scene "s1" in chapter "A", open, holding `html`.
ProjectData oneScene(const std::string& html) {
  // The ids must agree: the chapter names part "P1" and the scene names chapter "A", so changing
  // one id means changing it in the row that refers to it.
  ProjectData data;
  data.parts = std::vector<model::Part>{part("P1", "One", 0)};
  data.chapters = {chapter("A", "P1", "a")};
  data.scenes = {scene("s1", "A", 0, html)};
  return data;
}

// Adds the reference names that the store calls take; `state` and `load` come from the base
// fixture. The tests differ only in the text, the options and the filter they feed to a new
// FindStore.
class FindEngine : public EditorTest {
protected:
  /// The text matches of `term` in the open scene, as "block:start-end".
  std::vector<std::string> ranges(const std::string& html, const std::string& term,
                                  FindOptions options, std::optional<std::string> filter = {}) {
    // Loading again on each call lets one table test run many texts in a single fixture, and the
    // store below is new each time, so options and errors of one row cannot reach the next.
    load(oneScene(html));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a vector.
    EXPECT_TRUE(state.setActiveScene("s1").ok());
    FindStore store;
    store.setOptions(options);
    if (filter) {
      // The result is an optional error, so false means the filter was accepted.
      EXPECT_FALSE(store.setFormattingFilter(state, refs, filter));
    }
    // The term goes in last: setting it runs the search, which then already sees the options and
    // the filter.
    store.setSearchTerm(state, refs, term);
    // gtest evaluates the streamed message only when the check fails, so the error is not
    // dereferenced when there is none.
    EXPECT_FALSE(store.regexError()) << *store.regexError();
    std::vector<std::string> out;
    // Blocks count from 0 and the end is exclusive: in "The cat" the word covers units 4, 5 and 6
    // and prints as "0:4-7".
    for (const FindMatch& m : store.matches())
      out.push_back(fmt::format("{}:{}-{}", m.block, m.start, m.end));
    return out;
  }

  ReferenceNames refs;
};

TEST_F(FindEngine, QueryOptionsAndTextGiveTheRanges) {
  const FindOptions plain;
  // The flags are positional: match case, whole word, pattern mode. Reordering the fields of
  // FindOptions would still compile but change what each row tests.
  const FindOptions matchCase{true, false, false};
  const FindOptions word{false, true, false};
  const FindOptions pattern{false, false, true};
  const FindOptions wordPattern{false, true, true};
  struct Case {
    const char* name;
    const char* html;
    const char* term;
    FindOptions options;
    std::vector<std::string> expected;
  };
  // Offsets are in the original text, not a normalized copy: "un cafe" plus a combining accent
  // gives 3-8, the precomposed form 3-7. The emoji takes units 0 and 1, so "cat" after the space
  // starts at 3. A line break takes one unit, which puts "cat" in "ca<br>t cat" at 5. With "a*" on
  // "baaa" the empty match at 0 is dropped and 1-4 stays. With "sa|said" as a whole word, "sa"
  // fails because a letter follows, and the engine must go on to "said".
  const std::vector<Case> cases = {
      {"caseless by default", "<p>The cat, the CAT.</p>", "cat", plain, {"0:4-7", "0:13-16"}},
      {"match case", "<p>The cat, the CAT.</p>", "cat", matchCase, {"0:4-7"}},
      {"pattern characters are literal outside pattern mode",
       "<p>a.c abc (x)</p>",
       "a.c",
       plain,
       {"0:0-3"}},
      {"precomposed query finds decomposed text",
       "<p>un cafe\u0301 noir</p>",
       "café",
       plain,
       {"0:3-8"}},
      {"decomposed query finds precomposed text",
       "<p>un café noir</p>",
       "cafe\u0301",
       plain,
       {"0:3-7"}},
      {"never inside a grapheme cluster", "<p>q\u0301 q</p>", "q", plain, {"0:3-4"}},
      {"sigma in all its cases",
       "<p>ΟΔΟΣ οδος οδοσ</p>",
       "οδος",
       plain,
       {"0:0-4", "0:5-9", "0:10-14"}},
      {"whole word with accented letters",
       "<p>naïve naïvety naïve.</p>",
       "naïve",
       word,
       {"0:0-5", "0:14-19"}},
      {"a word ending in an accent is whole", "<p>café cafés</p>", "café", word, {"0:0-4"}},
      {"a word split by formatting is found",
       "<p>c<strong>at</strong> sat</p>",
       "cat",
       plain,
       {"0:0-3"}},
      {"line breaks and atoms separate text", "<p>ca<br>t cat</p>", "cat", plain, {"0:5-8"}},
      {"blocks in document order, lists and quotations included",
       "<p>a</p><ul><li><p>cat</p></li></ul><blockquote><p>x cat</p></blockquote>",
       "cat",
       plain,
       {"1:0-3", "2:2-5"}},
      {"never across blocks", "<p>ca</p><p>t</p>", "cat", plain, {}},
      {"surrogate pairs count two", "<p>\U0001F600 cat</p>", "cat", plain, {"0:3-6"}},
      {"zero-length matches are skipped", "<p>baaa</p>", "a*", pattern, {"0:1-4"}},
      {"an anchor alone matches nothing", "<p>cat</p>", "^", pattern, {}},
      {"a lookahead alone matches nothing", "<p>xx</p>", "(?=x)", pattern, {}},
      {"whole word wraps the whole pattern",
       "<p>say said saying sayid</p>",
       "say|said",
       wordPattern,
       {"0:0-3", "0:4-8"}},
      {"whole word tries the pattern's other ways",
       "<p>said</p>",
       "sa|said",
       wordPattern,
       {"0:0-4"}},
      {"pattern classes are Unicode", "<p>café</p>", "caf\\w", pattern, {"0:0-4"}},
      {"whole word in pattern mode uses Unicode letters",
       "<p>naïve naïvety</p>",
       "na\\S+e",
       wordPattern,
       {"0:0-5"}},
  };
  for (const Case& c : cases) {
    // A failed EXPECT does not stop the loop, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ranges(c.html, c.term, c.options), c.expected);
  }
}

// The text reads "cat cat cat", at 0-3, 4-7 and 8-11. Bold counts only the first, since the "c" of
// the second is plain; italic counts only the last.
TEST_F(FindEngine, FormattingFilterCountsOnlyFullyFormattedMatchesButMarksAll) {
  load(oneScene("<p><strong>cat</strong> c<strong>at</strong> <em>cat</em></p>"));
  ASSERT_TRUE(state.setActiveScene("s1").ok());
  FindStore store;
  ASSERT_FALSE(store.setFormattingFilter(state, refs, "bold"));
  store.setSearchTerm(state, refs, "cat");
  // Fatal on purpose: indexing an empty match list on the next line would be undefined.
  ASSERT_EQ(store.totalMatches(), 1);
  EXPECT_EQ(store.matches()[0].start, 0);
  EXPECT_EQ(store.openMatches().size(), 3u); // the search layer marks every match
  // The term is not set again; changing the filter alone must recount the matches.
  ASSERT_FALSE(store.setFormattingFilter(state, refs, "italic"));
  ASSERT_EQ(store.totalMatches(), 1);
  EXPECT_EQ(store.matches()[0].start, 8);
  // A filter name that is not accepted comes back as an error value.
  EXPECT_TRUE(store.setFormattingFilter(state, refs, "strike").has_value());
}

TEST_F(FindEngine, AnInvalidPatternNamesTheEnginesMessageAndMatchesNothing) {
  load(oneScene("<p>(cat)</p>"));
  ASSERT_TRUE(state.setActiveScene("s1").ok());
  FindStore store;
  store.setOptions({false, false, true});
  store.setSearchTerm(state, refs, "(");
  ASSERT_TRUE(store.regexError());
  // Only part of the message is compared, so text placed around the engine's own words does not
  // break the test.
  EXPECT_THAT(*store.regexError(), ::testing::HasSubstr("missing closing parenthesis"));
  EXPECT_EQ(store.totalMatches(), 0);
  EXPECT_THAT(store.openMatches(), IsEmpty());
  EXPECT_EQ(store.stateJson(state)["regexError"], *store.regexError());
  store.setOptions({false, false, false}); // the same text as a literal is fine
  // Options changed after the term need this call to search again; the kept term "(" then matches
  // the one literal parenthesis.
  store.recomputeMatches(state, refs);
  EXPECT_FALSE(store.regexError());
  EXPECT_EQ(store.totalMatches(), 1);
}

// Each way of splitting the run of a's between the two nested repeats fails at the "!", so
// backtracking grows exponentially. The second paragraph would match by itself, which makes a
// total of 0 proof that the whole search was given up.
TEST_F(FindEngine, ACatastrophicPatternStopsWithTheSentence) {
  const std::string html = "<p>" + std::string(50'000, 'a') + "!</p><p>aaa</p>";
  load(oneScene(html));
  ASSERT_TRUE(state.setActiveScene("s1").ok());
  FindStore store;
  store.setOptions({false, false, true});
  store.setSearchTerm(state, refs, "(a+)+$");
  ASSERT_TRUE(store.searchError());
  EXPECT_EQ(*store.searchError(), "This pattern is too slow to search. Try a simpler one.");
  EXPECT_EQ(store.totalMatches(), 0); // never a partial count
  store.setReplaceTerm("b");
  // Replacing must report the same failure and not work from the blocks that could still be
  // searched.
  auto replaced = store.replaceAllInScope(state, refs, std::nullopt);
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.error->message, "This pattern is too slow to search. Try a simpler one.");
  EXPECT_EQ(state.findScene("s1")->content, html); // nothing written
}

// Without the "!" a greedy first try can succeed at once, yet the engine may also reach its limit.
// Both results are accepted; what matters is that the call returns.
TEST_F(FindEngine, AllAsOnTheWholeParagraphIsFoundOrTooSlowNeverAHang) {
  load(oneScene("<p>" + std::string(50'000, 'a') + "</p>"));
  ASSERT_TRUE(state.setActiveScene("s1").ok());
  FindStore store;
  store.setOptions({false, false, true});
  store.setSearchTerm(state, refs, "(a+)+$");
  if (store.searchError()) {
    EXPECT_EQ(*store.searchError(), "This pattern is too slow to search. Try a simpler one.");
  } else {
    EXPECT_EQ(store.totalMatches(), 1);
  }
}

TEST(FindReplacement, TemplatesAndPreservedCase) {
  struct Case {
    const char* name;
    const char* subject;
    const char* pattern;
    FindOptions options;
    const char* templ;
    bool preserveCase;
    const char* expected;
  };
  const FindOptions literal;
  const FindOptions pattern{false, false, true};
  // In "$$5" the pair gives one dollar and the 5 stays text, so no group 5 is looked up. In
  // "${w}${1}ow" both names mean the same group "c", giving "ccow". Upper-casing may lengthen the
  // text: "straße" has six letters and "STRASSE" seven.
  const std::vector<Case> cases = {
      {"a literal replacement is text", "a cat", "cat", literal, "$& and $$ and $1", false,
       "$& and $$ and $1"},
      {"groups in pattern mode", "John Smith", "(\\w+) (\\w+)", pattern, "$2, $1", false,
       "Smith, John"},
      {"dollar dollar in pattern mode", "cat", "cat", pattern, "$$5", false, "$5"},
      {"named and braced groups", "cat", "(?<w>c)at", pattern, "${w}${1}ow", false, "ccow"},
      {"an unknown group stays as typed", "cat", "cat", pattern, "${nope}", false, "${nope}"},
      {"capitals", "JOHN", "john", literal, "marcus", true, "MARCUS"},
      {"initial capital", "John", "john", literal, "marcus", true, "Marcus"},
      {"lower case", "john", "john", literal, "Marcus", true, "marcus"},
      {"mixed case leaves it as typed", "jOhN", "john", literal, "Marcus", true, "Marcus"},
      {"full case mapping", "ABC", "abc", literal, "straße", true, "STRASSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto p = FindPattern::compile(c.pattern, c.options, error);
    ASSERT_TRUE(p) << error;
    std::vector<ByteRange> found;
    // The largest deadline keeps a slow machine from turning a row into a timeout.
    ASSERT_EQ(p->findAll(c.subject, found, Deadline::max()), SearchStatus::Ok);
    ASSERT_FALSE(found.empty());
    // The range is in bytes of the subject, unlike the UTF-16 ranges of the store.
    EXPECT_EQ(p->replacement(c.subject, found[0], c.templ, c.preserveCase), c.expected);
  }
}

TEST(FindQuery, OperatorsInAnyCaseWithTheTextTrimmed) {
  struct Case {
    const char* raw;
    FindOperator op;
    const char* text;
  };
  // An operator needs its exact keyword at the very start and some text after the colon. Otherwise
  // the raw query comes back untouched: "tag:" has no text, " tag:x" starts with a space that is
  // kept, and "scenery: x" merely begins like "scene".
  const std::vector<Case> cases = {
      {"chapter: Storm ", FindOperator::Chapter, "Storm"},
      {"SCENE:dark", FindOperator::Scene, "dark"},
      {"Character:anna", FindOperator::Character, "anna"},
      {"location:  harbor", FindOperator::Location, "harbor"},
      {"tag:conflict", FindOperator::Tag, "conflict"},
      {"scenery: x", FindOperator::None, "scenery: x"},
      {"tag:", FindOperator::None, "tag:"},
      {" tag:x", FindOperator::None, " tag:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    const ParsedQuery q = parseQuery(c.raw);
    EXPECT_EQ(q.op, c.op);
    EXPECT_EQ(q.text, c.text);
  }
}

} // namespace
} // namespace folio::editing::testing
