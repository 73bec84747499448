/*
 * Holds the genre and trim size tables and looks entries up by their stored key or id. Each table
 * is built on first use and then stays unchanged for the whole run, so references and pointers
 * into it remain valid and can be read from several threads. Lookups search the table from the
 * front and compare the text exactly.
 */
#include "model/book_settings.h"

#include <algorithm>

namespace folio::model {

const std::vector<Genre>& genres() {
  // Values are matched to fields by position: key, label, then low, typical and high for dialogue
  // ratio, scene words and chapter words, then the tension sentence and the fast, medium and slow
  // shares. Keep each range ascending and the three shares adding up to 1, as in 0.15 + 0.55 +
  // 0.3. Projects store the key, so renaming one makes `findGenre` return null for them.
  static const std::vector<Genre> table = {
      {"literary-fiction",
       "Literary Fiction",
       {{0.2, 0.35, 0.5},
        {1000, 2000, 4000},
        {3000, 5000, 8000},
        "Gradual build with sustained peaks; tension often comes from internal conflict rather "
        "than external events",
        0.15,
        0.55,
        0.3}},
      {"commercial-fiction",
       "Commercial Fiction",
       {{0.35, 0.45, 0.6},
        {800, 1500, 3000},
        {2500, 4000, 6000},
        "Steady escalation with peaks at act breaks and a climactic peak near the end",
        0.25,
        0.5,
        0.25}},
      {"mystery-thriller",
       "Mystery & Thriller",
       {{0.35, 0.5, 0.65},
        {600, 1200, 2500},
        {2000, 3500, 5000},
        "Steady rise with sharp peaks at reveals and reversals; tension rarely drops below "
        "midpoint after the inciting incident",
        0.35,
        0.45,
        0.2}},
      {"romance",
       "Romance",
       {{0.4, 0.55, 0.7},
        {800, 1500, 3000},
        {2000, 3500, 5500},
        "Oscillating pattern driven by relationship conflict \u2014 tension builds, partially "
        "resolves, then escalates to the dark moment before resolution",
        0.2,
        0.5,
        0.3}},
      {"sci-fi-fantasy",
       "Sci-Fi & Fantasy",
       {{0.25, 0.4, 0.55},
        {1000, 2000, 4000},
        {3000, 5000, 8000},
        "Rising with world-building plateaus; tension may dip during exposition but should "
        "escalate through the final act",
        0.2,
        0.5,
        0.3}},
      {"horror",
       "Horror",
       {{0.25, 0.4, 0.55},
        {600, 1200, 2500},
        {2000, 3500, 5000},
        "Ratcheting pattern \u2014 tension builds, partially releases, then builds higher. Sharp "
        "spikes at scare/reveal moments",
        0.3,
        0.45,
        0.25}},
      {"ya",
       "Young Adult",
       {{0.4, 0.55, 0.7},
        {600, 1200, 2500},
        {1500, 3000, 4500},
        "Fast-moving with strong emotional peaks; shorter chapters and scenes keep pace high",
        0.3,
        0.5,
        0.2}},
      {"middle-grade",
       "Middle Grade",
       {{0.4, 0.55, 0.7},
        {400, 800, 1800},
        {1000, 2000, 3500},
        "Clear rising action with accessible tension levels; peaks at adventure/discovery "
        "moments",
        0.3,
        0.5,
        0.2}},
      {"memoir",
       "Memoir / Creative Nonfiction",
       {{0.15, 0.3, 0.45},
        {1000, 2000, 4000},
        {3000, 5000, 8000},
        "Thematic arc with reflective valleys; tension comes from emotional stakes and "
        "realization moments",
        0.1,
        0.5,
        0.4}},
      {"historical",
       "Historical Fiction",
       {{0.25, 0.4, 0.55},
        {1000, 2000, 4000},
        {3000, 5000, 8000},
        "Rising with period-detail plateaus; tension builds around historically-driven conflict",
        0.2,
        0.5,
        0.3}},
  };
  return table;
}

// The pointer leads into the static table, so the caller must not free it. Case counts: "horror"
// is found, "Horror" gives null, and so does an empty key.
const Genre* findGenre(std::string_view key) {
  const auto& table = genres();
  const auto found =
      std::find_if(table.begin(), table.end(), [&](const Genre& g) { return g.key == key; });
  return found == table.end() ? nullptr : &*found;
}

const std::vector<TrimSize>& trimSizes() {
  // The id is what `isTrimSize` compares, while the label is display text and can be reworded
  // without affecting that check.
  static const std::vector<TrimSize> table = {
      {"5x8", "5\" x 8\""},
      {"5.5x8.5", "5.5\" x 8.5\""},
      {"6x9", "6\" x 9\""},
      {"a5", "A5 (148mm x 210mm)"},
      {"us-letter", "US Letter (8.5\" x 11\")"},
  };
  return table;
}

// Only ids match, never labels: "a5" is accepted, but "A5" and an empty string are not.
bool isTrimSize(std::string_view id) {
  const auto& table = trimSizes();
  return std::any_of(table.begin(), table.end(), [&](const TrimSize& t) { return t.id == id; });
}

} // namespace folio::model
