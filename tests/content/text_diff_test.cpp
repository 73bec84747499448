/*
 * Tests the diff at two levels. Random token lists go through diffTokens(), and each script is
 * replayed to show that it turns the first list into the second with as few edits as a full table
 * computes. Fixed texts then go through diffWords() and summarizeDiff() to settle segment borders,
 * word totals and the handling of long input.
 */
#include "content/text_diff.h"

#include <gtest/gtest.h>

#include <random>

using namespace folio::content;

namespace {

/// Edit distance (insertions + deletions) by the full table, for checking on small inputs.
std::size_t referenceDistance(const std::vector<std::string_view>& a,
                              const std::vector<std::string_view>& b) {
  // lcs[i][j] is the length of the longest common subsequence of the first i tokens of a and the
  // first j of b. Row and column 0 stand for an empty prefix and stay 0, which is why the loops
  // start at 1.
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1,
                                            std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      lcs[i][j] =
          a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
  // Each token outside the common subsequence costs one edit. For a b c and a c d the subsequence
  // has length 2, so 3 + 3 - 4 = 2: delete b, insert d.
  return a.size() + b.size() - 2 * lcs[a.size()][b.size()];
}

} // namespace

TEST(TokenDiff, ScriptsAreValidAndShortest) {
  // With only four letters, tokens repeat often and several shortest scripts can exist, so the
  // test compares lengths and not one particular script.
  static const std::string_view alphabet[] = {"a", "b", "c", "d"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string_view> a, b;
    // Lengths run from 0 to 13, so empty lists are covered as well.
    const int na = static_cast<int>(rng() % 14), nb = static_cast<int>(rng() % 14);
    for (int i = 0; i < na; ++i)
      a.push_back(alphabet[rng() % 4]);
    for (int i = 0; i < nb; ++i)
      b.push_back(alphabet[rng() % 4]);

    std::vector<std::string_view> rebuilt;
    std::size_t ia = 0, ib = 0, edits = 0;
    // The initial value has no meaning; it is not read until first is false.
    DiffKind previous{};
    bool first = true;
    for (const DiffRun& run : diffTokens(a, b)) {
      ASSERT_GT(run.count, 0u);
      if (!first) {
        ASSERT_NE(run.kind, previous) << "runs must be merged";
      }
      first = false;
      previous = run.kind;
      for (std::size_t k = 0; k < run.count; ++k) {
        // An equal run moves both positions, a deletion only ia, an insertion only ib. What is
        // kept or inserted forms the rebuilt list.
        if (run.kind == DiffKind::Equal) {
          ASSERT_EQ(a[ia], b[ib]);
          rebuilt.push_back(a[ia]);
          ++ia, ++ib;
        } else if (run.kind == DiffKind::Delete) {
          ++ia, ++edits;
        } else {
          rebuilt.push_back(b[ib]);
          ++ib, ++edits;
        }
      }
    }
    ASSERT_EQ(ia, a.size());
    // Each step that advances ib also adds one token to the rebuilt list, so this equality shows
    // too that b was used up. Only ia needs a check of its own.
    ASSERT_EQ(rebuilt, b);
    ASSERT_EQ(edits, referenceDistance(a, b));
  }
}

TEST(WordDiff, Cases) {
  auto segs = diffWords("The cat sat.\n\nIt purred.", "The black cat sat.\n\nIt purred.");
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].kind, DiffKind::Equal);
  EXPECT_EQ(segs[0].text, "The");
  EXPECT_EQ(segs[1].kind, DiffKind::Insert);
  EXPECT_EQ(segs[1].text, "black");
  // The equal stretch runs on across the paragraph break and keeps its line feeds.
  EXPECT_EQ(segs[2].text, "cat sat.\n\nIt purred.");

  // A double blank and a single line feed count as mere spacing, so the texts are taken as equal.
  auto same = diffWords("One  two\nthree", "One two three");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_TRUE(summarizeDiff(same).unchanged);

  auto changed = diffWords("alpha beta gamma", "alpha delta epsilon gamma");
  auto summary = summarizeDiff(changed);
  EXPECT_FALSE(summary.unchanged);
  EXPECT_EQ(summary.insertedWords, 2u);
  EXPECT_EQ(summary.deletedWords, 1u);

  // A paragraph split is a change of its own.
  auto split = diffWords("one two three four", "one two\n\nthree four");
  // A paragraph break is not counted as a word: the totals stay 0 although the texts differ, so
  // equality must be read from the unchanged flag.
  EXPECT_EQ(summarizeDiff(split).insertedWords, 0u);
  EXPECT_FALSE(summarizeDiff(split).unchanged);

  // Empty sides.
  auto fromNothing = diffWords("", "new words here");
  ASSERT_EQ(fromNothing.size(), 1u);
  EXPECT_EQ(fromNothing[0].kind, DiffKind::Insert);
  EXPECT_EQ(summarizeDiff(fromNothing).insertedWords, 3u);
}

TEST(WordDiff, LongTextsFallBackToParagraphs) {
  std::string before, after;
  for (int p = 0; p < 50; ++p) {
    std::string para;
    for (int w = 0; w < 100; ++w)
      para += "w" + std::to_string(p) + "_" + std::to_string(w) + " ";
    before += para + "\n\n";
    after += (p == 10 ? para + "extra " : para) + "\n\n";
  }
  auto segs = diffWords(before, after);
  // Whole paragraphs: the changed paragraph is deleted and inserted in full.
  auto summary = summarizeDiff(segs);
  // One word was added to a paragraph of 100, so a comparison by paragraph reports 100 deleted and
  // 101 inserted, where one by word would report 0 and 1.
  EXPECT_EQ(summary.deletedWords, 100u);
  EXPECT_EQ(summary.insertedWords, 101u);
}

TEST(WordDiff, LargeDifferentTextsStayFast) {
  // Completely different texts of 4000 tokens each: the linear-space search still finishes.
  std::string a, b;
  // The prefixes a and b keep the two texts from sharing any word, so every word is an edit.
  for (int i = 0; i < 3999; ++i)
    a += "a" + std::to_string(i) + " ", b += "b" + std::to_string(i) + " ";
  auto summary = summarizeDiff(diffWords(a, b));
  EXPECT_EQ(summary.deletedWords, 3999u);
  EXPECT_EQ(summary.insertedWords, 3999u);
}

TEST(WordDiff, ShortenEqualStretch) {
  EXPECT_EQ(shortenEqualStretch("short"), "short");
  std::string longText(60, 'a');
  longText += std::string(60, 'b');
  EXPECT_EQ(shortenEqualStretch(longText), std::string(40, 'a') + " [...] " + std::string(40, 'b'));
  // Each é takes two bytes, so 120 of them are 240 bytes. Cutting at 40 bytes would keep only 20;
  // the expected result keeps 40 characters at each end.
  std::string accented;
  for (int i = 0; i < 120; ++i)
    accented += "\xC3\xA9"; // é
  std::string expected;
  for (int i = 0; i < 40; ++i)
    expected += "\xC3\xA9";
  EXPECT_EQ(shortenEqualStretch(accented), expected + " [...] " + expected);
}
