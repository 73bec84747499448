// Our checker against the hunspell command with the same dictionary files, on generated prose:
// the unique flagged words agree once the rules that differ on purpose are applied to the
// command's list (our supplementary words and names are accepted; one-letter, all-capital and
// non-ordinal digit tokens are skipped). The command cuts a word it rejects at its apostrophe
// ("Blacsktone's" is reported as "Blacsktone"), so words are compared up to their first one.

#include "language/spell_checker.h"
#include "language/tokenizer.h"
#include "spell_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace folio::language {
namespace {

std::string beforeApostrophe(const std::string& word) { return word.substr(0, word.find('\'')); }

std::set<std::string> hunspellFlags(const std::filesystem::path& text) {
  std::set<std::string> out;
  const std::string command = "hunspell -i UTF-8 -d '" +
                              (dictionaryDirectory() / "en_US").string() + "' -l '" +
                              text.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[512];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (!line.empty())
      out.insert(normalizedWord(line));
  }
  ::pclose(pipe);
  return out;
}

TEST(SpellCrossCheck, AgreesWithTheHunspellCommandOnGeneratedProse) {
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the hunspell command is not installed (scripts/setup installs it)";
  bench::SpellTextOptions options;
  options.words = 40000;
  options.misspeltRate = 0.02;
  const auto paragraphs =
      bench::generateSpellParagraphs(dictionaryDirectory() / "en_US.dic", options);
  ASSERT_FALSE(paragraphs.empty());
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("spell-crosscheck-" + std::to_string(::getpid()));
  {
    std::ofstream out(file);
    out << bench::wrapParagraphs(paragraphs);
  }
  const std::set<std::string> theirs = hunspellFlags(file);
  std::filesystem::remove(file);

  auto opened = SpellChecker::open(dictionaryDirectory());
  ASSERT_TRUE(opened);
  std::set<std::string> ours;
  // Pieces of words with an apostrophe ("mightn't", "O'Keeffe", "I've"): the command checks such
  // a word piece by piece where the dictionary holds it whole.
  std::set<std::string> pieces;
  for (const std::string& p : paragraphs) {
    for (const WordToken& t : tokenizeWords(toUtf16(p))) {
      const std::string word = normalizedWord(toUtf8(t.text));
      const bool accepted = opened.value()->accepts(word);
      const std::size_t apostrophe = word.find('\'');
      const bool possessive =
          apostrophe != std::string::npos && apostrophe + 2 == word.size() && word.ends_with("'s");
      if (!accepted && (apostrophe == std::string::npos || possessive))
        ours.insert(beforeApostrophe(word));
      // A rejected word with an apostrophe elsewhere ("OR'ourke") is left out of both lists:
      // the command reports only its rejected pieces.
      if (apostrophe == std::string::npos || (!accepted && possessive))
        continue;
      std::size_t start = 0;
      for (std::size_t cut = word.find('\''); start <= word.size();
           start = cut + 1, cut = word.find('\'', start)) {
        pieces.insert(word.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos)
          break;
      }
    }
  }

  std::set<std::string> expected;
  std::set<std::string> supplementary(supplementaryWords().begin(), supplementaryWords().end());
  for (const std::string& word : theirs) {
    // Our own rules: skipped tokens and added words.
    if (tokenizeWords(toUtf16(word)).empty())
      continue;
    if (supplementary.count(lowerCase(word)) || pieces.count(word))
      continue;
    expected.insert(beforeApostrophe(word));
  }
  EXPECT_GT(expected.size(), 100u) << "too few misspellings to compare";
  std::vector<std::string> onlyOurs, onlyTheirs;
  std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(),
                      std::back_inserter(onlyOurs));
  std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(),
                      std::back_inserter(onlyTheirs));
  auto list = [](const std::vector<std::string>& words) {
    std::ostringstream s;
    for (std::size_t i = 0; i < words.size() && i < 20; ++i)
      s << words[i] << ' ';
    return s.str();
  };
  EXPECT_TRUE(onlyOurs.empty()) << onlyOurs.size() << " flagged only by us: " << list(onlyOurs);
  EXPECT_TRUE(onlyTheirs.empty()) << onlyTheirs.size()
                                  << " flagged only by the command: " << list(onlyTheirs);
}

} // namespace
} // namespace folio::language
