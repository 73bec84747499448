/*
 * Turns a document tree into one UTF-16 string per text block and cuts such text into pieces,
 * sentences and words. blockTexts flattens the tree and splitPieces cuts its result at hard breaks
 * and atoms; splitSentences and splitWords then scan whatever view they are given and return
 * half-open ranges into it. Nothing is kept between calls. Letters are tested by whole code point,
 * but offsets stay in UTF-16 units, so a range can be applied straight to the text it came from.
 */
#include "language/grammar_text.h"

#include <unicode/uchar.h>

#include <array>
#include <string_view>

namespace folio::language {

namespace {

// Appends in document order. A node of a type not listed adds only what its children add, so an
// unlisted leaf adds nothing and takes up no offset.
void inlineText(const content::Node& node, std::u16string& out) {
  switch (node.type) {
  case content::NodeType::Text:
    out += toUtf16(node.text);
    break;
  case content::NodeType::HardBreak:
    out.push_back(kHardBreak);
    break;
  case content::NodeType::OrnamentInline:
  case content::NodeType::Image:
    out.push_back(kAtom);
    break;
  default:
    for (const content::Node& child : node.children)
      inlineText(child, out);
  }
}

void collectBlocks(const content::Node& node, std::vector<std::u16string>& out) {
  switch (node.type) {
  case content::NodeType::Paragraph:
  case content::NodeType::Heading: {
    std::u16string text;
    for (const content::Node& child : node.children)
      inlineText(child, text);
    // An empty paragraph still adds an empty string: dropping it would shift the block number of
    // everything after it.
    out.push_back(std::move(text));
    break;
  }
  case content::NodeType::CodeBlock:
    // A line feed inside the code equals kHardBreak, so splitPieces cuts code at each line.
    out.push_back(toUtf16(node.text));
    break;
  case content::NodeType::Blockquote:
  case content::NodeType::BulletList:
  case content::NodeType::OrderedList:
  case content::NodeType::ListItem:
    for (const content::Node& child : node.children)
      collectBlocks(child, out);
    break;
  // Other node types are passed over with all their children and take no block number.
  default:
    break;
  }
}

// `i` must be below text.size(). A surrogate without its partner comes back as itself with length
// 1, so a caller that steps by `length` still moves forward.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* length) {
  char32_t cp = text[i];
  std::size_t len = 1;
  if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    len = 2;
  }
  if (length)
    *length = len;
  return cp;
}

bool wordCharAt(std::u16string_view text, std::size_t i, std::size_t* length) {
  const char32_t cp = codePointAt(text, i, length);
  // Non-spacing marks count so that an accent stored as its own code point does not break a word
  // in two.
  return u_isalnum(static_cast<UChar32>(cp)) ||
         u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_GENERAL_CATEGORY) ==
             U_NON_SPACING_MARK;
}

bool isJoiner(char16_t c) { return c == u'\'' || c == u'\u2019' || c == u'-'; }

bool isClosing(char16_t c) {
  return c == u'"' || c == u'\'' || c == u'\u201D' || c == u'\u2019' || c == u')' || c == u']' ||
         c == u'*' || c == u'_';
}

constexpr std::array<std::u16string_view, 22> kAbbreviations = {
    u"mr",   u"mrs", u"ms",  u"dr", u"st",  u"jr",  u"sr",  u"vs",  u"prof", u"mt",  u"no",
    u"capt", u"col", u"gen", u"lt", u"sgt", u"rev", u"e.g", u"i.e", u"etc",  u"fig", u"approx"};

bool endsWithAbbreviation(std::u16string_view text, std::size_t dot) {
  // Walks back over letters and dots alike, so the last dot of "e.g." yields "e.g", which is how
  // the table spells it, without the final dot.
  std::size_t begin = dot;
  while (begin > 0 && (letterAt(text, begin - 1) || text[begin - 1] == u'.'))
    --begin;
  std::u16string word;
  for (std::size_t k = begin; k < dot; ++k)
    word.push_back(text[k] < 0x80 ? static_cast<char16_t>(u_tolower(text[k])) : text[k]);
  if (word.empty())
    return false;
  // A single capital with a dot is an initial ("J. R. Smith").
  if (dot - begin == 1 && u_isupper(text[begin]))
    return true;
  for (std::u16string_view abbreviation : kAbbreviations)
    if (word == abbreviation)
      return true;
  return false;
}

} // namespace

std::vector<std::u16string> blockTexts(const content::Document& document) {
  std::vector<std::u16string> out;
  for (const content::Node& block : document.blocks)
    collectBlocks(block, out);
  return out;
}

PieceSplit splitPieces(const std::vector<std::u16string>& blocks) {
  PieceSplit out;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::u16string_view text = blocks[b];
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is closed by the same code as the others;
    // the size test comes first and keeps that step from reading text[i].
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != kHardBreak && text[i] != kAtom)
        continue;
      // Separators side by side, or at either end of a block, leave nothing between them and make
      // no piece.
      if (i > start) {
        // plain.size() is read before the append below, so it is the offset where this piece will
        // land. "ab", a hard break and "cd" give block starts 0 and 3 but plain starts 0 and 2.
        out.pieces.push_back(
            {static_cast<int>(b), start, out.plain.size(), text.substr(start, i - start)});
        out.plain.append(text.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return out;
}

bool letterAt(std::u16string_view text, std::size_t i, std::size_t* length) {
  return u_isalpha(static_cast<UChar32>(codePointAt(text, i, length)));
}

bool startsWithCapital(std::u16string_view word) {
  return !word.empty() && u_isupper(static_cast<UChar32>(codePointAt(word, 0, nullptr)));
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isSpace(char16_t c) { return u_isUWhiteSpace(c) || c == u'\u00A0'; }

std::vector<TextRange> splitWords(std::u16string_view text) {
  std::vector<TextRange> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 1;
    if (!wordCharAt(text, i, &len)) {
      i += len;
      continue;
    }
    const std::size_t start = i;
    i += len;
    while (i < text.size()) {
      if (wordCharAt(text, i, &len)) {
        i += len;
        continue;
      }
      // The character on the left is known to belong to the word, so only the right side is
      // tested. "don't" is one range from 0 to 5, while "dogs' " ends before the apostrophe.
      if (isJoiner(text[i]) && i + 1 < text.size() && wordCharAt(text, i + 1, &len)) {
        // Steps over the joiner alone; the next round takes the character after it with its own
        // length.
        i += 1;
        continue;
      }
      break;
    }
    out.push_back({start, i});
  }
  return out;
}

std::vector<TextRange> splitSentences(std::u16string_view text) {
  std::vector<TextRange> out;
  std::size_t start = 0;
  const auto push = [&](std::size_t end) {
    std::size_t a = start;
    std::size_t b = end;
    while (a < b && isSpace(text[a]))
      ++a;
    while (b > a && isSpace(text[b - 1]))
      --b;
    if (b > a)
      out.push_back({a, b});
    // The next sentence starts at the untrimmed end, even when the stretch was blank and nothing
    // was added.
    start = end;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'.' && c != u'!' && c != u'?' && c != u'\u2026')
      continue;
    std::size_t end = i + 1;
    while (end < text.size() &&
           (text[end] == u'.' || text[end] == u'!' || text[end] == u'?' || text[end] == u'\u2026'))
      ++end;
    while (end < text.size() && isClosing(text[end]))
      ++end;
    // A mark with text right behind it, as in "3.14", ends nothing. The scan resumes after the
    // whole run of marks.
    if (end < text.size() && !isSpace(text[end])) {
      i = end - 1;
      continue;
    }
    // Only a lone dot with no closing mark behind it can belong to an abbreviation. `start` stays
    // put, so "Mr. Hale left. He ran" gives 0 to 14 and 15 to 21.
    if (c == u'.' && end == i + 1 && endsWithAbbreviation(text, i)) {
      continue;
    }
    push(end);
    i = end - 1;
  }
  // Takes in a last sentence without an end mark; after a closed one nothing is left and push adds
  // nothing.
  push(text.size());
  return out;
}

std::string lowerAscii(std::u16string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char16_t c : word) {
    // Both forms of the apostrophe give one key, so a word typed with the curly one matches a list
    // that has the straight one.
    if (c == u'\u2019') {
      out.push_back('\'');
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c));
    } else {
      // Outside ASCII the word is in no list: keep it distinct, as UTF-8.
      out += toUtf8(std::u16string_view(&c, 1));
    }
  }
  return out;
}

} // namespace folio::language
