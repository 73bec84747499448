// The genre and trim-size tables the project settings offer and the editor state checks.

#include "model/book_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

namespace folio::model {
namespace {

using ::testing::ElementsAreArray;
using Pair = std::pair<std::string, std::string>;

// Compares the whole list, so adding, removing, renaming or reordering a genre fails here. Keys
// and labels are checked as pairs because a label cannot be derived from its key: "ya" is shown as
// "Young Adult".
TEST(BookSettings, TheTenGenresInDisplayOrderWithTheirLabels) {
  std::vector<Pair> shown;
  for (const Genre& g : genres())
    shown.emplace_back(g.key, g.label);
  EXPECT_THAT(shown, ElementsAreArray(std::vector<Pair>{
                         {"literary-fiction", "Literary Fiction"},
                         {"commercial-fiction", "Commercial Fiction"},
                         {"mystery-thriller", "Mystery & Thriller"},
                         {"romance", "Romance"},
                         {"sci-fi-fantasy", "Sci-Fi & Fantasy"},
                         {"horror", "Horror"},
                         {"ya", "Young Adult"},
                         {"middle-grade", "Middle Grade"},
                         {"memoir", "Memoir / Creative Nonfiction"},
                         {"historical", "Historical Fiction"},
                     }));
}

// Checks rules that hold for every row of the table, then two exact figures as a sample. The key
// is streamed into each message so that a failure names its genre.
TEST(BookSettings, EveryGenreHasOrderedRangesAndPacingThatAddsUp) {
  for (const Genre& g : genres()) {
    for (const BenchmarkRange& r :
         {g.benchmarks.dialogueRatio, g.benchmarks.sceneWords, g.benchmarks.chapterWords}) {
      // Both comparisons are strict, so a range whose typical value equals one of its ends fails.
      EXPECT_LT(r.low, r.typical) << g.key;
      EXPECT_LT(r.typical, r.high) << g.key;
    }
    const GenreBenchmarks& b = g.benchmarks;
    // The shares are compared with a tolerance because decimal fractions added in floating point
    // need not give exactly 1.
    EXPECT_NEAR(b.pacingFast + b.pacingMedium + b.pacingSlow, 1.0, 1e-9) << g.key;
    EXPECT_FALSE(b.tensionShape.empty()) << g.key;
  }
  const Genre* ya = findGenre("ya");
  // ASSERT ends the test here, so the lines below never dereference a null pointer.
  ASSERT_NE(ya, nullptr);
  EXPECT_EQ(ya->benchmarks.chapterWords.typical, 3000);
  EXPECT_EQ(ya->benchmarks.sceneWords.low, 600);
}

TEST(BookSettings, FindGenreKnowsOnlyTheStoredKeys) {
  EXPECT_EQ(findGenre("horror")->label, "Horror");
  // Imports bring free text: a label, another spelling or a genre not in the list.
  for (const char* other : {"", "Horror", "HORROR", "thriller", "literary fiction", "Western"}) {
    // Lookup is exact: a label, other capitals or part of a key gives null, not a near match.
    EXPECT_EQ(findGenre(other), nullptr) << other;
  }
}

TEST(BookSettings, TheFiveTrimSizes) {
  std::vector<Pair> shown;
  for (const TrimSize& t : trimSizes())
    shown.emplace_back(t.id, t.label);
  EXPECT_THAT(shown, ElementsAreArray(std::vector<Pair>{
                         {"5x8", "5\" x 8\""},
                         {"5.5x8.5", "5.5\" x 8.5\""},
                         {"6x9", "6\" x 9\""},
                         {"a5", "A5 (148mm x 210mm)"},
                         {"us-letter", "US Letter (8.5\" x 11\")"},
                     }));
  // Identifiers are case-sensitive, and an empty one is not a trim size.
  EXPECT_TRUE(isTrimSize("a5"));
  EXPECT_FALSE(isTrimSize("A5"));
  EXPECT_FALSE(isTrimSize(""));
}

} // namespace
} // namespace folio::model
