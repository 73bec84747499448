/*
 * Checks how raw proofreading results become findings and how a store decides which of them to
 * show. The first tests call free functions: normaliseFinding turns loose JSON into a Finding or
 * nothing, selectFindings sorts and caps a list, and findingId hashes a finding into a repeatable
 * id. The later tests feed one ProofreadStore with grammar, style and spelling results and read
 * the visible findings back through allIssues. Grammar runs are refused unless they name the open
 * scene and the panel is open, and opening a scene closes the panel, so the scene has to be opened
 * first and the panel second.
 */
#include "language/grammar_text.h"
#include "language/proofread_store.h"

#include <gmock/gmock.h>

namespace folio::language {
namespace {

using Json = nlohmann::json;

const ReadabilityData& data() {
  static const ReadabilityData d = ReadabilityData::load(FOLIO_BUILD_DIR "/bin/resources/language");
  return d;
}

// The input must be one that normaliseFinding keeps, since the optional is dereferenced directly.
// The number goes into the span and is passed as the index, so findings in a list differ even at
// equal severity and confidence.
Finding make(const std::string& severity, double confidence, int n) {
  auto f = normaliseFinding({{"layer", "style"},
                             {"category", "cliche"},
                             {"severity", severity},
                             {"message", "m"},
                             {"span", "span " + std::to_string(n)},
                             {"confidence", confidence}},
                            n);
  return *f;
}

TEST(ProofreadSelection, CapsEachSeverityAndTheTotal) {
  std::vector<Finding> twelve;
  for (int i = 0; i < 12; ++i)
    twelve.push_back(make("error", 0.9, i));
  EXPECT_EQ(selectFindings(twelve).size(), 10u);

  // Ten of each severity, interleaved, with confidence rising from 0.1 to 0.68, so a selection
  // that kept the input order would fail below. Errors take places 0 to 9, warnings start at 10
  // and suggestions at 20, which leaves suggestions 5 of the 25 places.
  std::vector<Finding> thirty;
  for (int i = 0; i < 30; ++i)
    thirty.push_back(make(i % 3 == 0   ? "error"
                          : i % 3 == 1 ? "warning"
                                       : "suggestion",
                          0.1 + 0.02 * i, i));
  const auto picked = selectFindings(thirty);
  ASSERT_EQ(picked.size(), 25u);
  // Errors, then warnings, then suggestions, each by confidence.
  EXPECT_EQ(picked[0].severity, "error");
  EXPECT_EQ(picked[9].severity, "error");
  EXPECT_EQ(picked[10].severity, "warning");
  EXPECT_EQ(picked[20].severity, "suggestion");
  for (std::size_t i = 1; i < 10; ++i)
    EXPECT_GE(picked[i - 1].confidence, picked[i].confidence);
}

TEST(ProofreadNormalising, Table) {
  struct Case {
    Json raw;
    bool kept;
    std::string severity;
    double confidence;
    bool hasRange;
  };
  const Json base = {{"layer", "style"}, {"category", " cliche "}, {"message", "m"}, {"span", "s"}};
  // merge_patch replaces the keys it names in a copy of the base, so each row states just its
  // difference.
  const auto with = [&](Json patch) {
    Json j = base;
    j.merge_patch(patch);
    return j;
  };
  // Without a severity, confidence picks one: 0.85 gives error, the default 0.5 warning and 0
  // suggestion; a given severity wins even at 0.3. Confidence may be a numeric string and is
  // clamped to 0..1, so 7 becomes 1.0. A range that is empty, negative or given as a string is
  // dropped, but the finding itself stays.
  const std::vector<Case> cases = {
      {base, true, "warning", 0.5, false},
      {with({{"layer", "other"}}), false, "", 0, false},
      {with({{"span", ""}}), false, "", 0, false},
      {with({{"message", "  "}}), false, "", 0, false},
      {with({{"confidence", "0.85"}}), true, "error", 0.85, false},
      {with({{"confidence", 7}}), true, "error", 1.0, false},
      {with({{"confidence", -2}}), true, "suggestion", 0.0, false},
      {with({{"confidence", 0.3}, {"severity", "error"}}), true, "error", 0.3, false},
      {with({{"rangeStart", 4}, {"rangeEnd", 9}}), true, "warning", 0.5, true},
      {with({{"rangeStart", 9}, {"rangeEnd", 9}}), true, "warning", 0.5, false},
      {with({{"rangeStart", -1}, {"rangeEnd", 9}}), true, "warning", 0.5, false},
      {with({{"rangeStart", "4"}, {"rangeEnd", 9}}), true, "warning", 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.dump());
    const auto f = normaliseFinding(c.raw, 0);
    ASSERT_EQ(f.has_value(), c.kept);
    if (!f)
      continue;
    // The base category has spaces round it and no rule is given: the category is trimmed and also
    // serves as the rule.
    EXPECT_EQ(f->category, "cliche");
    EXPECT_EQ(f->severity, c.severity);
    EXPECT_DOUBLE_EQ(f->confidence, c.confidence);
    EXPECT_EQ(f->rangeStart.has_value(), c.hasRange);
    EXPECT_EQ(f->rule, "cliche");
  }
  const auto single = normaliseFinding(with({{"replacement", "x"}}), 0);
  EXPECT_EQ(single->replacements, std::vector<std::string>{"x"});
  // When both forms are present the list wins, and its first entry becomes the single replacement.
  const auto list = normaliseFinding(with({{"replacement", "x"}, {"replacements", {"y", "z"}}}), 0);
  EXPECT_EQ(list->replacements, (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(*list->replacement, "y");
}

TEST(ProofreadIds, HashTheLayerRuleSpanAndIndexInBase36) {
  // h = h * 31 + unit over "a::b::c": small enough to check by hand.
  std::uint32_t h = 0;
  for (char c : std::string("a::b::c"))
    h = h * 31u + static_cast<unsigned char>(c);
  std::string expected;
  // The 32-bit sum wraps and is then read as signed. Widening to 64 bits first means that even the
  // lowest 32-bit value can be negated. Here the sum is 1905543266, which is positive and gives
  // "pr-viiele".
  std::int64_t v = static_cast<std::int32_t>(h);
  const bool negative = v < 0;
  v = negative ? -v : v;
  // Remainders come out lowest digit first, hence the insertion at the front; do-while still
  // yields "0" for a zero hash.
  do {
    expected.insert(expected.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  } while (v);
  EXPECT_EQ(findingId("a", "b", "c", std::nullopt),
            "pr-" + std::string(negative ? "-" : "") + expected);
  // The index keeps repeats of the same rule and span apart.
  EXPECT_NE(findingId("a", "b", "c", 0), findingId("a", "b", "c", 1));
  // Only the first 80 units of the span count.
  EXPECT_EQ(findingId("a", "b", std::string(80, 'x') + "1", 0),
            findingId("a", "b", std::string(80, 'x') + "2", 0));
  EXPECT_EQ(findingId("l", "r", "a long span that overflows", 3).rfind("pr-", 0), 0u);
}

class Store : public ::testing::Test {
protected:
  ProofreadStore store;
  void SetUp() override {
    store.openScene("s1");
    store.setPanelOpen(true);
  }
  // The text goes in as a single block. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void grammar(const std::u16string& text) {
    ASSERT_TRUE(store.runGrammar("s1", {text}, text.size() + 7, 1000, data()));
  }
};

// The lone "a" starts at offset 11, after "She bought " with its 11 characters. With one block,
// the block range and the editor range both start there.
TEST_F(Store, GrammarFindingsComeWithEditorRangesAndFixes) {
  grammar(u"She bought a apple.");
  ASSERT_EQ(store.allIssues().size(), 1u);
  const Finding& f = store.allIssues()[0];
  EXPECT_EQ(f.layer, "grammar");
  EXPECT_EQ(f.category, "indefinite-article");
  EXPECT_EQ(f.severity, "warning");
  EXPECT_EQ(*f.replacement, "an");
  EXPECT_EQ(f.blockRange->start, 11u);
  EXPECT_EQ(*f.rangeStart, 11);
  EXPECT_EQ(f.id, findingId("grammar", "grammar:a-an", "a", 0));
}

TEST_F(Store, NothingRunsWhileThePanelIsClosedOrForAnotherScene) {
  EXPECT_FALSE(store.runGrammar("s2", {u"She bought a apple."}, 40, 0, data()));
  store.setPanelOpen(false);
  EXPECT_FALSE(store.runGrammar("s1", {u"She bought a apple."}, 40, 0, data()));
  EXPECT_TRUE(store.allIssues().empty());
}

TEST_F(Store, DismissIgnoreApplyAndDisabledCategoriesHideFindings) {
  grammar(u"She bought a apple. He ate a egg. It was the the end.");
  ASSERT_EQ(store.allIssues().size(), 3u);
  // The id is copied before dismiss changes the list it came from.
  const std::string first = store.allIssues()[0].id;
  store.dismiss(first);
  EXPECT_EQ(store.allIssues().size(), 2u);
  store.markApplied({store.allIssues()[0].id});
  EXPECT_EQ(store.allIssues().size(), 1u);
  // The first edit after a save brings dismissed and applied findings back.
  store.sceneBecameDirty();
  EXPECT_EQ(store.allIssues().size(), 3u);
  store.ignoreRule("grammar:a-an");
  EXPECT_EQ(store.allIssues().size(), 1u);
  store.setDisabledCategories({"repeated-words"});
  EXPECT_TRUE(store.allIssues().empty());
  // Ignored rules outlast the scene.
  store.setDisabledCategories({});
  // Reopening the scene drops its findings and closes the panel, so the panel must be opened and
  // the grammar run again. With no category disabled any more, only the ignored rule can hide the
  // article finding.
  store.openScene("s2");
  store.openScene("s1");
  store.setPanelOpen(true);
  grammar(u"She bought a apple. It was the the end.");
  ASSERT_EQ(store.allIssues().size(), 1u);
  EXPECT_EQ(store.allIssues()[0].category, "repeated-words");
}

// The id depends on layer, rule, span and index, so the third run builds the same id as the first.
// The finding must show again even though that id was marked as applied.
TEST_F(Store, AnUndoneFixShowsAgainWhenTheRulesFindItOnceMore) {
  grammar(u"She bought a apple.");
  const std::string id = store.allIssues().at(0).id;
  store.markApplied({id});
  EXPECT_TRUE(store.allIssues().empty());
  grammar(u"She bought an apple.");
  EXPECT_TRUE(store.allIssues().empty());
  grammar(u"She bought a apple.");
  ASSERT_EQ(store.allIssues().size(), 1u);
  EXPECT_EQ(store.allIssues()[0].id, id);
}

// The style range 4 to 18 covers the article finding at 11 and removes it, while the repeated word
// lies outside and stays. The other two entries are dropped for an unknown category and an empty
// span. Missing fields are filled in here: the message gets a stock text, and the severity is
// suggestion despite the confidence of 0.7.
TEST_F(Store, StyleFindingsWinOverOverlappingGrammarOnes) {
  grammar(u"She bought a apple. It was the the end.");
  ASSERT_EQ(store.allIssues().size(), 2u);
  ASSERT_TRUE(store.setStyleIssues("s1",
                                   {{"issues",
                                     {{{"category", "cliche"},
                                       {"span", "bought a apple"},
                                       {"rangeStart", 4},
                                       {"rangeEnd", 18},
                                       {"confidence", 0.7}},
                                      {{"category", "not-a-category"}, {"span", "x"}},
                                      {{"category", "punctuation"}, {"span", ""}}}}},
                                   2000));
  const auto& all = store.allIssues();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].category, "repeated-words");
  EXPECT_EQ(all[1].layer, "style");
  EXPECT_EQ(all[1].message, "Style issue detected");
  EXPECT_EQ(all[1].severity, "suggestion");
}

// Each mark holds block, offset, length and word, so the first ends at 4 + 3 = 7. The message
// keeps the word's case while the rule uses lower case.
TEST_F(Store, SpellingMarksBecomeErrorFindings) {
  ASSERT_TRUE(store.setSpelling("s1", {{0, 4, 3, "Teh"}, {1, 0, 3, "teh"}}));
  const auto& all = store.allIssues();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].severity, "error");
  EXPECT_EQ(all[0].message, "\"Teh\" may be misspelled");
  EXPECT_EQ(all[0].rule, "spelling:teh");
  EXPECT_EQ(all[0].blockRange->end, 7u);
  EXPECT_NE(all[0].id, all[1].id);
}

TEST_F(Store, OpeningAnotherSceneClearsEverythingAndClosesThePanel) {
  grammar(u"She bought a apple.");
  store.openScene("s2");
  EXPECT_TRUE(store.allIssues().empty());
  EXPECT_FALSE(store.toJson()["panelOpen"].get<bool>());
}

} // namespace
} // namespace folio::language
