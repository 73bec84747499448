#pragma once
// A generated manuscript of plausible prose: chapters of scenes with narration, dialogue,
// emphasis and the occasional list, quotation or centred line. Deterministic for a seed, so
// benchmark runs compare like with like.

#include <cstdint>
#include <string>
#include <vector>

namespace folio::bench {

struct GeneratedScene {
  std::string title;
  std::string html; // a content fragment in the editor's written forms
  int words = 0;
};

struct GeneratedChapter {
  std::string title;
  std::vector<GeneratedScene> scenes;
};

struct GeneratedManuscript {
  std::vector<GeneratedChapter> chapters;
  int words = 0;

  /// Every scene in order, chapters and scenes joined with scene breaks.
  std::string joinedHtml() const;
};

/// At least `targetWords` words, in chapters of about 4,000 words and scenes of about 1,300.
GeneratedManuscript generateManuscript(int targetWords, std::uint32_t seed = 1);

} // namespace folio::bench
