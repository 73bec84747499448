#pragma once
// Generated prose for the spelling benchmarks and the cross-check against the hunspell
// command: words drawn with a Zipf law over 20,000 forms of the shipped dictionary (so a
// per-word cache is not trivially warm), about one in two hundred misspelt, a few invented
// names, possessives and ordinals. Deterministic for a seed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace folio::bench {

struct SpellTextOptions {
  int words = 200000;
  double misspeltRate = 0.005;
  std::uint32_t seed = 1;
};

/// Paragraphs of plain text (no line breaks inside one). Empty when the word file is missing.
std::vector<std::string> generateSpellParagraphs(const std::filesystem::path& dicFile,
                                                 const SpellTextOptions& options = {});

/// The invented names the text uses (the checker does not know them unless told).
const std::vector<std::string>& spellTextNames();

/// `paragraphs` with lines wrapped at `columns` and a blank line between paragraphs.
std::string wrapParagraphs(const std::vector<std::string>& paragraphs, std::size_t columns = 80);

} // namespace folio::bench
