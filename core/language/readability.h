#pragma once
// Readability: the counts of a text and the published formulas over them, with the word lists
// and the pronouncing dictionary they need.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace folio::language {

/// The Dale–Chall easy words, the Spache familiar words and the syllable counts of the CMU
/// Pronouncing Dictionary. Read once; when a file cannot be read `loadError` says which and the
/// lists are empty (every word then counts as unfamiliar, syllables come from the rules).
class ReadabilityData {
public:
  static ReadabilityData load(const std::filesystem::path& directory);
  /// The data of the shipped resources' "language" folder, read on first use.
  static const ReadabilityData& shared();

  bool isDaleChallEasy(const std::string& lowerWord) const;
  bool isSpacheFamiliar(const std::string& lowerWord) const;
  /// The dictionary's count (its first pronunciation), else `ruleSyllables`.
  int syllables(const std::string& lowerWord) const;
  const std::string& loadError() const { return loadError_; }

private:
  std::unordered_set<std::string> daleChall_;
  std::unordered_set<std::string> spache_;
  std::unordered_map<std::string, int> syllables_;
  std::string loadError_;
};

/// Syllables by spelling, for words the dictionary lacks: vowel groups, less a silent final e,
/// plus a final consonant + "le"; never less than one for a word with a letter.
int ruleSyllables(std::string_view lowerWord);

struct TextCounts {
  double sentences = 0;
  double words = 0;
  double syllables = 0;
  double letters = 0;
  double polysyllables = 0;        // three or more syllables
  double complexPolysyllables = 0; // of those, the ones not starting with a capital
  double daleChallDifficult = 0;   // distinct words outside the easy-word list
  double spacheUnfamiliar = 0;     // distinct words outside the familiar-word list
};

/// Counts one text (any number of sentences) in UTF-16.
TextCounts countText(std::u16string_view text, const ReadabilityData& data);
/// Counts several pieces of one text (a scene's blocks): no sentence runs from one piece into
/// the next, and a distinct word counts once over them all.
TextCounts countPieces(const std::vector<std::u16string_view>& pieces, const ReadabilityData& data);

struct ReadabilityScores {
  double automatedReadabilityIndex = 0;
  double colemanLiau = 0;
  double daleChallScore = 0; // the cloze score of the new formula
  double daleChallGrade = 0; // the upper grade of its band
  double fleschReadingEase = 0;
  double gunningFog = 0;
  double smog = 0;
  double spache = 0;
  double fleschKincaidGrade = 0;
};

/// The formulas as published; a text without words or sentences scores all zeros.
ReadabilityScores scoresFrom(const TextCounts& counts);

/// The reading ages of the seven formulas the sentence rule weighs (ARI, Coleman–Liau,
/// Dale–Chall, Flesch, Gunning Fog, SMOG, Spache).
std::array<int, 7> readingAges(const ReadabilityScores& scores);

/// How many of the seven reading ages are above 16.
int agesAbove16(const ReadabilityScores& scores);

/// The upper grade of the band a new Dale–Chall cloze score falls in.
double daleChallGradeFor(double clozeScore);

} // namespace folio::language
