/*
 * Makes up a manuscript of any size from small word lists. generateManuscript opens chapters and
 * scenes until the word target is met, and Writer fills each scene block by block, adding to the
 * caller's count as it goes. All choices draw on one seeded random stream, so the same build with
 * the same seed and target gives the same book. Adding, removing or moving a single draw, or
 * resizing a word list, can change all the text after it.
 */
#include "manuscript_generator.h"

#include <array>
#include <random>
#include <string_view>

namespace folio::bench {
namespace {

constexpr std::array<std::string_view, 12> kNames = {"Mara",  "Elias", "Tove", "Jonah",
                                                     "Ilse",  "Oren",  "Wren", "Callum",
                                                     "Signe", "Abel",  "Nell", "Rafe"};
constexpr std::array<std::string_view, 24> kNouns = {
    "door",  "river", "lantern", "letter", "window", "road",     "harbour", "orchard",
    "bell",  "storm", "kitchen", "map",    "winter", "promise",  "stairs",  "garden",
    "train", "coat",  "field",   "clock",  "candle", "mountain", "bridge",  "shadow"};
constexpr std::array<std::string_view, 20> kVerbs = {
    "watched", "carried", "opened",   "followed", "remembered", "crossed", "found",
    "lost",    "mended",  "answered", "closed",   "touched",    "pulled",  "waited for",
    "counted", "heard",   "ignored",  "kept",     "left",       "studied"};
constexpr std::array<std::string_view, 16> kAdjectives = {
    "old",   "narrow", "quiet",   "cold",  "bright", "broken",  "familiar", "distant",
    "heavy", "pale",   "crooked", "empty", "warm",   "patient", "small",    "grey"};
constexpr std::array<std::string_view, 12> kAdverbs = {
    "slowly",   "again",       "at last",     "without a word", "once more",   "carefully",
    "too late", "in the dark", "before dawn", "for a while",    "by the fire", "all the same"};
constexpr std::array<std::string_view, 10> kSaid = {"said",     "asked",    "whispered", "answered",
                                                    "called",   "murmured", "replied",   "admitted",
                                                    "insisted", "laughed"};

// Holds the random stream and turns draws into HTML. Methods that take words by reference add to
// it and never reset it; what they add is a set figure per phrase, an estimate and not a count of
// the finished text.
class Writer {
public:
  explicit Writer(std::uint32_t seed) : rng_(seed) {}

  // Both ends of the distribution are included, hence n - 1: pick(4) gives 0 to 3. n must be at
  // least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // pick(100) gives 0 to 99, so 0 percent never happens and 100 always does.
  bool chance(int percent) { return pick(100) < percent; }
  template <std::size_t N> std::string_view any(const std::array<std::string_view, N>& words) {
    return words[static_cast<std::size_t>(pick(static_cast<int>(N)))];
  }

  /// One sentence of narration, sometimes with an emphasised word.
  std::string sentence(int& words) {
    std::string s(any(kNames));
    s += ' ';
    s += any(kVerbs);
    s += " the ";
    std::string adjective(any(kAdjectives));
    if (chance(8))
      adjective = "<em>" + adjective + "</em>";
    s += adjective;
    s += ' ';
    s += any(kNouns);
    // Name, verb, article, adjective and noun: "Mara watched the old door" is five.
    words += 5;
    if (chance(60)) {
      s += ' ';
      s += any(kAdverbs);
      // A middle value, as the adverbs run from one word to three.
      words += 2;
    }
    if (chance(30)) {
      s += ", and the ";
      s += any(kNouns);
      s += chance(50) ? " was still there" : " had changed";
      words += 6;
    }
    s += chance(10) ? "&nbsp;\xE2\x80\x94 almost." : ".";
    return s;
  }

  // A line of speech in curly quotation marks, with its speaker. Both marks are written as UTF-8
  // bytes, and the closing one follows the question mark or comma.
  std::string dialogue(int& words) {
    std::string s = "\xE2\x80\x9C";
    s += chance(50) ? "Did you see the " : "We should leave the ";
    s += any(kNouns);
    s += chance(20) ? " <strong>now</strong>" : "";
    s += chance(50) ? "?\xE2\x80\x9D " : ",\xE2\x80\x9D ";
    s += any(kNames);
    s += ' ';
    s += any(kSaid);
    s += '.';
    words += 8;
    return s;
  }

  std::string paragraph(int& words) {
    std::string p = "<p style=\"text-align: left\">";
    if (chance(35)) {
      p += dialogue(words);
      p += ' ';
    }
    // Two to five sentences, after the speech if there is one.
    const int sentences = 2 + pick(4);
    for (int i = 0; i < sentences; ++i) {
      if (i > 0)
        p += ' ';
      p += sentence(words);
    }
    p += "</p>";
    return p;
  }

  std::string block(int& words) {
    // One roll from 0 to 99 picks the kind: 0 and 1 a quotation, 2 a list, 3 a centred line, and
    // the other 96 a plain paragraph. The limits are cumulative, so the order of the tests
    // matters.
    const int roll = pick(100);
    if (roll < 2) {
      std::string quote = "<blockquote>" + paragraph(words) + "</blockquote>";
      return quote;
    }
    if (roll < 3) {
      std::string list = "<ul>";
      for (int i = 0; i < 3; ++i) {
        list += "<li><p style=\"text-align: left\">the ";
        list += any(kAdjectives);
        list += ' ';
        list += any(kNouns);
        list += "</p></li>";
        words += 2;
      }
      return list + "</ul>";
    }
    if (roll < 4) {
      words += 3;
      return "<p style=\"text-align: center\">The " + std::string(any(kNouns)) + " remembers.</p>";
    }
    return paragraph(words);
  }

private:
  std::mt19937 rng_;
};

} // namespace

// The flag outlives the chapter loop, so a break also stands between the last scene of one chapter
// and the first of the next. Titles are left out, and a book without scenes gives an empty string.
std::string GeneratedManuscript::joinedHtml() const {
  std::string out;
  bool first = true;
  for (const auto& chapter : chapters) {
    for (const auto& scene : chapter.scenes) {
      if (!first)
        out += "<hr class=\"scene-break\">";
      first = false;
      out += scene.html;
    }
  }
  return out;
}

// The target is a minimum, tested only between scenes, so the book runs past it by up to a scene.
// A target of 3,000 takes three scenes, since two of 1,300 words and a little over fall short.
// Zero or less gives no chapters.
GeneratedManuscript generateManuscript(int targetWords, std::uint32_t seed) {
  Writer writer(seed);
  GeneratedManuscript book;
  while (book.words < targetWords) {
    GeneratedChapter chapter;
    chapter.title =
        "The " + std::string(writer.any(kAdjectives)) + " " + std::string(writer.any(kNouns));
    // The second test lets the last chapter end with fewer than three scenes once the target is
    // met.
    for (int s = 0; s < 3 && book.words < targetWords; ++s) {
      GeneratedScene scene;
      scene.title = std::string(writer.any(kNames)) + " and the " + std::string(writer.any(kNouns));
      while (scene.words < 1'300)
        scene.html += writer.block(scene.words);
      book.words += scene.words;
      chapter.scenes.push_back(std::move(scene));
    }
    book.chapters.push_back(std::move(chapter));
  }
  return book;
}

} // namespace folio::bench
