#pragma once
// The one walk over the text of a content tree that searching and replacing share. A text
// block (paragraph, heading, code block) in document order holds runs: the stretches of text
// between its atoms (line breaks, images, ornaments). A run may cross formatting ("c<b>at</b>")
// but never an atom or a block, so neither a match nor a replacement can.
//
// Offsets named `*16` are UTF-16 code units in the block's text as the editor counts it, where
// every atom is one unit.

#include "content/node.h"

#include <cstddef>
#include <string>
#include <vector>

namespace folio::editing {

/// Letters and digits of any script, combining marks, connector punctuation such as "_", and
/// the joiners: the characters a word is made of.
bool isWordCharacter(char32_t cp);

/// UTF-16 code units of valid UTF-8 `text`.
std::size_t utf16Length(std::string_view text);

/// One text node of a run: where its text starts in the run's text, and its marks.
struct RunPiece {
  std::size_t byteStart = 0;
  std::size_t start16 = 0; // in the run
  content::MarkSet marks;
};

struct TextRun {
  int block = 0;           // the text block's index in document order
  int run = 0;             // the run's index inside its block
  std::size_t start16 = 0; // the run's offset in its block's text
  std::string text;        // the run's text, UTF-8, as stored
  std::vector<RunPiece> pieces;
};

/// Every run of `document` in document order. Text blocks without text give no run.
std::vector<TextRun> collectRuns(const content::Document& document);

/// What replaces bytes [from, to) of one run's text.
struct RunReplacement {
  int block = 0;
  int run = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  std::string text;
};

/// Applies `edits` (non-overlapping within each run) to `document`. Each replacement carries
/// every mark of the text it replaces, so no link or comment anchor is lost; an empty one
/// removes the text. Answers how many were applied (edits naming no run are ignored).
int applyReplacements(content::Document& document, std::vector<RunReplacement> edits);

} // namespace folio::editing
