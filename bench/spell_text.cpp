/*
 * Generates repeatable English-like paragraphs for the spelling benchmarks from a Hunspell word
 * list, and wraps them to a column width. The word list is filtered, shuffled and cut to a
 * vocabulary, from which words are drawn with very uneven frequency, given endings, sometimes
 * misspelt, and gathered into sentences and paragraphs. One random generator, seeded from the
 * options, passes through all of these steps, so adding or removing a draw changes the text that
 * follows. Wrapping uses no randomness.
 */
#include "spell_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <random>

namespace folio::bench {

namespace {

// A dictionary word with the endings that generateSpellParagraphs may add to it.
struct Form {
  std::string word;
  bool plural = false;     // flag S
  bool possessive = false; // flag M
};

// A file that cannot be opened gives no lines and so an empty vocabulary, which the caller turns
// into an empty result.
std::vector<Form> vocabulary(const std::filesystem::path& dicFile, std::mt19937& rng) {
  std::ifstream in(dicFile);
  std::string line;
  std::getline(in, line); // the entry count
  std::vector<Form> forms;
  while (std::getline(in, line)) {
    const auto slash = line.find('/');
    // A line "abandon/LSDG" gives the word "abandon" with plural set and possessive not. Without a
    // slash, find returns npos and substr takes the whole line.
    Form f{line.substr(0, slash)};
    if (f.word.size() < 2 || !std::all_of(f.word.begin(), f.word.end(), [](unsigned char c) {
          return std::isalpha(c) || c == '\'';
        }))
      continue;
    if (slash != std::string::npos) {
      const std::string flags = line.substr(slash + 1);
      f.plural = flags.find('S') != std::string::npos;
      f.possessive = flags.find('M') != std::string::npos;
    }
    forms.push_back(std::move(f));
  }
  // Shuffling before the cut makes the kept 20,000 a random sample of the file. It also sets the
  // ranks, since a word's position here decides how often it is drawn.
  std::shuffle(forms.begin(), forms.end(), rng);
  if (forms.size() > 20000)
    forms.resize(20000);
  return forms;
}

std::string misspell(std::string word, std::mt19937& rng) {
  if (word.size() < 4)
    return word + "q";
  // Four characters or more keep this range valid, and i + 1 stops short of the last one, so both
  // ends of the word stay put. "harbour" with i = 2 becomes "habrour".
  std::uniform_int_distribution<std::size_t> at(1, word.size() - 3);
  const std::size_t i = at(rng);
  std::swap(word[i], word[i + 1]);
  // Swapping two equal letters changes nothing, so an x goes in instead: "letter" with i = 2
  // becomes "lextter".
  if (word[i] == word[i + 1])
    word.insert(i, 1, 'x');
  return word;
}

} // namespace

const std::vector<std::string>& spellTextNames() {
  static const std::vector<std::string> names = {"Zyrel",     "Quenby", "Ottoline",
                                                 "Marisande", "Tavish", "Wrenfield"};
  return names;
}

std::vector<std::string> generateSpellParagraphs(const std::filesystem::path& dicFile,
                                                 const SpellTextOptions& options) {
  std::mt19937 rng(options.seed);
  const std::vector<Form> forms = vocabulary(dicFile, rng);
  if (forms.empty())
    return {};
  // Zipf with exponent 1 over the ranks.
  std::vector<double> cumulative(forms.size());
  // Running sums of 1/rank: three words give 1, 1.5 and 1.83. With 20,000 words the total is about
  // 10.5, so the first word takes nearly a tenth of the draws.
  double total = 0;
  for (std::size_t r = 0; r < forms.size(); ++r)
    cumulative[r] = total += 1.0 / static_cast<double>(r + 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto draw = [&]() -> const Form& {
    // u does not exceed the last running sum, so the search finds an entry. With the three sums
    // above, u = 1.2 picks the second word.
    const double u = unit(rng) * total;
    const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), u);
    return forms[static_cast<std::size_t>(it - cumulative.begin())];
  };
  static const char* kOrdinals[] = {"1st", "22nd", "103rd", "1234th", "22th", "11st"};
  std::vector<std::string> paragraphs;
  std::string paragraph;
  int words = 0, inSentence = 0, sentences = 0;
  // pct rolls 0 to 999, so its limits are in tenths of a percent: below 10 is 1%, and the next two
  // values are 0.2%.
  std::uniform_int_distribution<int> sentenceLength(6, 20), paragraphLength(2, 6), pct(0, 999);
  int sentenceTarget = sentenceLength(rng), paragraphTarget = paragraphLength(rng);
  while (words < options.words) {
    std::string word;
    const int roll = pct(rng);
    if (roll < 10) {
      word = spellTextNames()[static_cast<std::size_t>(pct(rng)) % spellTextNames().size()];
      if (pct(rng) < 300)
        word += pct(rng) < 500 ? "'s" : "\u2019s";
    } else if (roll < 12) {
      // The 6 must match the number of entries in kOrdinals.
      word = kOrdinals[static_cast<std::size_t>(pct(rng)) % 6];
    } else {
      const Form& f = draw();
      word = f.word;
      // One roll decides both endings. A word with both flags takes the plural below 150, a
      // straight apostrophe from 150 to 174 and a curly one from 175 to 199. With the possessive
      // flag alone, everything below 175 is straight.
      const int affix = pct(rng);
      if (f.plural && affix < 150)
        word += "s";
      else if (f.possessive && affix < 200)
        word += affix < 175 ? "'s" : "\u2019s";
      if (unit(rng) < options.misspeltRate)
        word = misspell(word, rng);
    }
    if (inSentence == 0 && !word.empty() && std::islower(static_cast<unsigned char>(word[0])))
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (!paragraph.empty())
      paragraph += ' ';
    paragraph += word;
    ++words;
    if (++inSentence >= sentenceTarget) {
      paragraph += '.';
      inSentence = 0;
      sentenceTarget = sentenceLength(rng);
      if (++sentences >= paragraphTarget) {
        // A moved-from string has no guaranteed content, so clear() is needed before the next
        // paragraph.
        paragraphs.push_back(std::move(paragraph));
        paragraph.clear();
        sentences = 0;
        paragraphTarget = paragraphLength(rng);
      }
    } else if (pct(rng) < 60) {
      paragraph += ',';
    }
  }
  if (!paragraph.empty())
    paragraphs.push_back(paragraph + ".");
  return paragraphs;
}

// Fills lines greedily, counting bytes, so a curly apostrophe counts as three. A word longer than
// columns is not split and gets a line of its own.
std::string wrapParagraphs(const std::vector<std::string>& paragraphs, std::size_t columns) {
  std::string out;
  for (const std::string& p : paragraphs) {
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < p.size()) {
      std::size_t end = p.find(' ', start);
      if (end == std::string::npos)
        end = p.size();
      const std::size_t length = end - start;
      if (lineLength > 0 && lineLength + 1 + length > columns) {
        out += '\n';
        lineLength = 0;
      } else if (lineLength > 0) {
        out += ' ';
        ++lineLength;
      }
      out.append(p, start, length);
      lineLength += length;
      // Steps over the space. After the last word it passes p.size(), which ends the loop.
      start = end + 1;
    }
    out += "\n\n";
  }
  return out;
}

} // namespace folio::bench
