// Readability of the generated 200,000-word book: writes each scene's text (its blocks
// separated by blank lines) to DIR, then times the eight scores of every scene and of the
// whole book. bench/readability.sh runs textstat over the same files beside it.
// Usage: readability_tool DIR [RUNS] [WORDS]

#include "manuscript_generator.h"

#include "content/html_parser.h"
#include "language/grammar_text.h"
#include "language/readability.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace folio;
using Clock = std::chrono::steady_clock;

// The pieces are views into this object's own blocks. Moving a Scene hands over the block storage
// and keeps them valid, but a copy's pieces would still point into the original, and changing
// blocks afterwards can leave them dangling.
struct Scene {
  std::vector<std::u16string> blocks;
  std::vector<std::u16string_view> pieces;
};

// Scores every scene, then the book as a whole, and returns a sum that depends on the results so
// the work cannot be dropped as unused.
double scoreAll(const std::vector<Scene>& scenes, const language::ReadabilityData& data) {
  double checksum = 0;
  language::TextCounts book;
  for (const Scene& scene : scenes) {
    const language::TextCounts c = language::countPieces(scene.pieces, data);
    const language::ReadabilityScores s = language::scoresFrom(c);
    checksum += s.fleschReadingEase + s.fleschKincaidGrade + s.automatedReadabilityIndex +
                s.colemanLiau + s.daleChallGrade + s.gunningFog + s.smog + s.spache;
    // The book is scored from summed counts, not averaged scores, because the formulas use ratios.
    // Scenes of 100 words in 5 sentences and 900 in 90 give 1,000 / 95, about 10.5 words a
    // sentence, where averaging 20 and 10 would give 15.
    book.words += c.words;
    book.sentences += c.sentences;
    book.syllables += c.syllables;
    book.letters += c.letters;
    book.polysyllables += c.polysyllables;
    book.complexPolysyllables += c.complexPolysyllables;
    book.daleChallDifficult += c.daleChallDifficult;
    book.spacheUnfamiliar += c.spacheUnfamiliar;
  }
  checksum += language::scoresFrom(book).fleschReadingEase;
  return checksum;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: readability_tool DIR [RUNS] [WORDS]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // atoi gives 0 for text that is not a number, so the lower bound also covers that case. At least
  // one run is needed because the medians index into the lists of times.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int words = argc > 3 ? std::max(1000, std::atoi(argv[3])) : 200000;
  const language::ReadabilityData& data = language::ReadabilityData::shared();
  // Checked before anything is written, so a failed load leaves no output folder behind.
  if (!data.loadError().empty()) {
    std::fprintf(stderr, "%s\n", data.loadError().c_str());
    return 1;
  }
  std::filesystem::create_directories(dir);
  const bench::GeneratedManuscript book = bench::generateManuscript(words);
  std::vector<Scene> scenes;
  int index = 0;
  for (const auto& chapter : book.chapters) {
    for (const auto& generated : chapter.scenes) {
      Scene scene;
      scene.blocks = language::blockTexts(content::parseHtml(generated.html));
      std::string text;
      for (const auto& block : scene.blocks) {
        for (const language::TextPiece& piece : language::splitPieces({block}).pieces) {
          if (!text.empty())
            text += "\n\n";
          text += language::toUtf8(piece.text);
        }
      }
      char name[32];
      // The index runs on across chapters, and the zero padding makes name order match book order
      // up to scene-9999.txt.
      std::snprintf(name, sizeof name, "scene-%04d.txt", index++);
      std::ofstream(dir / name, std::ios::binary) << text;
      scenes.push_back(std::move(scene));
    }
  }
  // The pieces view into the blocks, which no longer move.
  for (Scene& scene : scenes)
    for (const language::TextPiece& piece : language::splitPieces(scene.blocks).pieces)
      scene.pieces.push_back(piece.text);

  std::vector<double> times;
  double checksum = 0;
  // Times counting and scoring alone, since the blocks and pieces are already built.
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    checksum += scoreAll(scenes, data);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // The same from each scene's stored content, parsing included.
  std::vector<double> withParsing;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    // Built anew inside the timed part, but destroyed at the end of the pass, after the time has
    // been taken.
    std::vector<Scene> parsed;
    for (const auto& chapter : book.chapters) {
      for (const auto& generated : chapter.scenes) {
        Scene scene;
        scene.blocks = language::blockTexts(content::parseHtml(generated.html));
        parsed.push_back(std::move(scene));
      }
    }
    // Pieces are made once every scene is in its final place, in the same order as for the untimed
    // set above.
    for (Scene& scene : parsed)
      for (const language::TextPiece& piece : language::splitPieces(scene.blocks).pieces)
        scene.pieces.push_back(piece.text);
    checksum += scoreAll(parsed, data);
    withParsing.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Sorting puts the median at index size / 2. With an even number of runs that is the upper of
  // the two middle times: index 2 of 4.
  std::sort(times.begin(), times.end());
  std::sort(withParsing.begin(), withParsing.end());
  std::printf("scenes %zu, words %d\n", scenes.size(), book.words);
  // Both loops add to the checksum once per run, so dividing by runs and by 2 gives the average
  // for one scoreAll call, which can be compared between runs of different length.
  std::printf("ours: median %.1f ms over %d runs from the text, %.1f ms from the stored content "
              "(checksum %.3f)\n",
              times[times.size() / 2], runs, withParsing[withParsing.size() / 2],
              checksum / runs / 2);
  return 0;
}
