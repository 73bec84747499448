/*
 * Counts the sentences, words, letters, syllables and hard words of a text and turns the counts
 * into readability scores and reading ages. ReadabilityData loads two word lists and a
 * pronunciation table, and countPieces looks words up in them by their lower-case form. scoresFrom
 * applies the formulas to the totals, readingAges puts the results on one scale of years, and
 * agesAbove16 counts the high ones. A data file that cannot be opened is recorded in loadError_,
 * and loading goes on with the others.
 */
#include "language/readability.h"

#include "design/resources.h"
#include "language/grammar_text.h"

#include <cmath>
#include <fstream>

namespace folio::language {

namespace {

bool readWordList(const std::filesystem::path& file, std::unordered_set<std::string>& out) {
  std::ifstream in(file);
  if (!in)
    return false;
  std::string line;
  while (std::getline(in, line)) {
    // Files with Windows line ends leave a carriage return on each line, and a word stored with it
    // would match nothing.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      out.insert(lowerAscii(toUtf16(line)));
  }
  return true;
}

/// One line per pronunciation: the word (alternatives as "word(2)"), then phones whose vowels
/// carry a stress digit; "#" starts a comment.
bool readPronunciations(const std::filesystem::path& file,
                        std::unordered_map<std::string, int>& out) {
  std::ifstream in(file);
  if (!in)
    return false;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    // Skips lines without a space and lines that begin with one, as neither yields a word.
    if (space == std::string::npos || space == 0)
      continue;
    std::string word = line.substr(0, space);
    if (word.find('(') != std::string::npos)
      continue; // the first pronunciation counts
    int vowels = 0;
    // Starts behind the word, so digits in the word itself are not counted. Phones such as "HH AH0
    // L OW1" give 2.
    for (std::size_t i = space; i < line.size() && line[i] != '#'; ++i)
      if (line[i] >= '0' && line[i] <= '2')
        ++vowels;
    // emplace keeps the first entry when a word comes up again. The word is stored as written, so
    // only lower-case entries match the look-ups.
    out.emplace(std::move(word), vowels);
  }
  return true;
}

bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

} // namespace

ReadabilityData ReadabilityData::load(const std::filesystem::path& directory) {
  ReadabilityData data;
  std::string missing;
  // Each file is tried even after a failure, so the message names all that could not be read.
  if (!readWordList(directory / "dale-chall.txt", data.daleChall_))
    missing += " dale-chall.txt";
  if (!readWordList(directory / "spache.txt", data.spache_))
    missing += " spache.txt";
  if (!readPronunciations(directory / "cmudict.dict", data.syllables_))
    missing += " cmudict.dict";
  if (!missing.empty())
    data.loadError_ = "The readability data could not be read:" + missing + ".";
  return data;
}

const ReadabilityData& ReadabilityData::shared() {
  // Loaded on first use and kept for the rest of the run; the language guarantees a single
  // initialisation even with several threads.
  static const ReadabilityData data = [] {
    ReadabilityData found = load(design::resourceDirectory() / "language");
    // The lists are fetched at setup and live only in the build's resources: a resource
    // folder pointed at the source tree has the rest of the data but not these.
    std::error_code ec;
    // Where this link cannot be read, `ec` is set and the first result stands.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!found.loadError_.empty() && !ec) {
      ReadabilityData beside = load(exe.parent_path() / "resources" / "language");
      // The second folder is used only when it is complete; otherwise the first result is returned
      // along with its own error text.
      if (beside.loadError_.empty())
        return beside;
    }
    return found;
  }();
  return data;
}

bool ReadabilityData::isDaleChallEasy(const std::string& w) const { return daleChall_.count(w); }

bool ReadabilityData::isSpacheFamiliar(const std::string& w) const { return spache_.count(w); }

int ReadabilityData::syllables(const std::string& w) const {
  // The table has precedence and the spelling rules serve words it lacks. `w` has to be in lower
  // case for both: ruleSyllables ignores capitals.
  if (auto it = syllables_.find(w); it != syllables_.end())
    return it->second;
  return ruleSyllables(w);
}

int ruleSyllables(std::string_view w) {
  std::string word;
  for (char c : w)
    if (isLetter(c))
      word.push_back(c);
  // Something without a letter from a to z, such as "42", counts as one syllable; only an empty
  // string gives 0.
  if (word.empty())
    return w.empty() ? 0 : 1;
  // Vowels side by side make one syllable, and y is among them: "readability" has ea, a, i, i, y
  // and gives 5.
  int groups = 0;
  bool inVowel = false;
  for (char c : word) {
    const bool vowel = isVowel(c);
    if (vowel && !inVowel)
      ++groups;
    inVowel = vowel;
  }
  const std::size_t n = word.size();
  // A final "e" is silent ("stone"), but "-le" after a consonant is a syllable ("table").
  if (n > 2 && word[n - 1] == 'e' && !isVowel(word[n - 2])) {
    // "table" keeps both its groups, while "whole" loses one, because a vowel stands before the l.
    const bool consonantLe = word[n - 2] == 'l' && n > 3 && !isVowel(word[n - 3]);
    if (!consonantLe)
      --groups;
  }
  // "-ed" is silent after anything but t and d ("jumped", but "wanted").
  if (n > 3 && word.compare(n - 2, 2, "ed") == 0 && word[n - 3] != 't' && word[n - 3] != 'd' &&
      !isVowel(word[n - 3]))
    --groups;
  // The silent e can take away the only group: "the" falls to 0 and is raised to 1.
  return groups < 1 ? 1 : groups;
}

TextCounts countText(std::u16string_view text, const ReadabilityData& data) {
  return countPieces({text}, data);
}

TextCounts countPieces(const std::vector<std::u16string_view>& pieces,
                       const ReadabilityData& data) {
  TextCounts c;
  // These sets span all pieces, so a hard word counts once however often it is used, whereas
  // words, letters and syllables count every time.
  std::unordered_set<std::string> difficult;
  std::unordered_set<std::string> unfamiliar;
  for (std::u16string_view text : pieces) {
    c.sentences += static_cast<double>(splitSentences(text).size());
    for (const TextRange& range : splitWords(text)) {
      const std::u16string_view word = text.substr(range.start, range.end - range.start);
      const std::string lower = lowerAscii(word);
      c.words += 1;
      for (std::size_t i = 0; i < word.size(); ++i) {
        std::size_t len = 1;
        if (letterAt(word, i, &len) || isAsciiDigit(word[i]))
          c.letters += 1;
        // Together with the loop's own step this passes both halves of a surrogate pair, so it
        // counts as one letter. Joiners are not counted: "don't" has 4 letters.
        i += len - 1;
      }
      const int syllables = data.syllables(lower);
      c.syllables += syllables;
      if (syllables >= 3) {
        c.polysyllables += 1;
        // Capitalised words are left out of this count, which feeds the Gunning fog score; that
        // includes a long word that merely opens a sentence.
        if (!startsWithCapital(word))
          c.complexPolysyllables += 1;
      }
      // Numbers are familiar to every reader.
      if (isAsciiDigit(word[0]))
        continue;
      if (!data.isDaleChallEasy(lower))
        difficult.insert(lower);
      if (!data.isSpacheFamiliar(lower))
        unfamiliar.insert(lower);
    }
  }
  c.daleChallDifficult = static_cast<double>(difficult.size());
  c.spacheUnfamiliar = static_cast<double>(unfamiliar.size());
  return c;
}

// A higher score means easier text. The limits are tested from the top and each includes its own
// value, so 45 and 47 both give grade 4.
double daleChallGradeFor(double cloze) {
  if (cloze >= 58)
    return 1;
  if (cloze >= 54)
    return 2;
  if (cloze >= 50)
    return 3;
  if (cloze >= 45)
    return 4;
  if (cloze >= 40)
    return 6;
  if (cloze >= 35)
    return 8;
  if (cloze >= 30)
    return 10;
  if (cloze >= 25)
    return 12;
  if (cloze >= 20)
    return 15;
  return 16;
}

ReadabilityScores scoresFrom(const TextCounts& c) {
  ReadabilityScores s;
  // Keeps the divisions below from a zero divisor; a text without words or sentences gets the
  // default scores.
  if (c.words <= 0 || c.sentences <= 0)
    return s;
  const double wordsPerSentence = c.words / c.sentences;
  const double syllablesPerWord = c.syllables / c.words;
  s.automatedReadabilityIndex = 4.71 * (c.letters / c.words) + 0.5 * wordsPerSentence - 21.43;
  const double lettersPer100 = c.letters / c.words * 100.0;
  const double sentencesPer100 = c.sentences / c.words * 100.0;
  s.colemanLiau = 0.0588 * lettersPer100 - 0.296 * sentencesPer100 - 15.8;
  const double difficultPercent = c.daleChallDifficult / c.words * 100.0;
  // With 100 words, 5 sentences and 10 difficult words this is 64 - 9.5 - 13.8 = 40.7, which maps
  // to grade 6.
  s.daleChallScore = 64.0 - 0.95 * difficultPercent - 0.69 * wordsPerSentence;
  s.daleChallGrade = daleChallGradeFor(s.daleChallScore);
  s.fleschReadingEase = 206.835 - 1.015 * wordsPerSentence - 84.6 * syllablesPerWord;
  s.gunningFog = 0.4 * (wordsPerSentence + 100.0 * (c.complexPolysyllables / c.words));
  // The count is scaled to 30 sentences: 12 long words in 10 sentences give the root of 36, and
  // 1.043 × 6 + 3.1291 is about 9.39.
  s.smog = 1.043 * std::sqrt(c.polysyllables * (30.0 / c.sentences)) + 3.1291;
  const double unfamiliarPercent = c.spacheUnfamiliar / c.words * 100.0;
  s.spache = 0.121 * wordsPerSentence + 0.082 * unfamiliarPercent + 0.659;
  s.fleschKincaidGrade = 0.39 * wordsPerSentence + 11.8 * syllablesPerWord - 15.59;
  return s;
}

std::array<int, 7> readingAges(const ReadabilityScores& s) {
  // A school grade plus 5 is taken as the age, rounded to the nearest year: 6.4 gives 11.
  const auto grade = [](double g) { return static_cast<int>(std::round(g + 5.0)); };
  // Reading ease runs the other way, high for easy text, so it is subtracted: 65 gives 20 - 6 =
  // 14.
  return {grade(s.automatedReadabilityIndex), grade(s.colemanLiau), grade(s.daleChallGrade),
          20 - static_cast<int>(std::floor(s.fleschReadingEase / 10.0)), grade(s.gunningFog),
          // SMOG is a grade like the others; its square root would keep it under 16 always.
          grade(s.smog), grade(s.spache)};
}

int agesAbove16(const ReadabilityScores& scores) {
  int n = 0;
  for (int age : readingAges(scores))
    if (age > 16)
      ++n;
  return n;
}

} // namespace folio::language
