/*
 * Turns the blocks of a scene into findings about its prose. checkGrammar splits the blocks into
 * pieces, and checkPiece runs the rule functions over one piece, each appending Raw findings whose
 * offsets count from the start of that piece. The Raws are then sorted by start, filtered, and
 * shifted into block and plain-text offsets. Most rules look words up in fixed tables of
 * lower-case ASCII, so callers must fold a word before the lookup. straightQuotes and contractions
 * both ask isContraction, which leaves an apostrophe inside a contraction to the latter. The log
 * function is the one mutable state that outlives a call; it is used when a check throws.
 */
#include "language/grammar.h"

#include "language/grammar_text.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace folio::language {

namespace {

// Returns a reference to a function-local static, so setGrammarLog can assign a new function
// through it and later failures go there.
std::function<void(const std::string&)>& grammarLog() {
  static std::function<void(const std::string&)> log = [](const std::string& line) {
    std::cerr << line << '\n';
  };
  return log;
}

/// A finding inside one piece, before it is placed in the scene.
struct Raw {
  // `category` and `id` are bare pointers that own nothing. The rules fill them with string
  // literals, which live as long as the program; a pointer into a temporary string would dangle by
  // the time checkGrammar reads it.
  const char* category;
  const char* id;
  std::string message;
  double confidence;
  // Half-open range in UTF-16 units, counted from the start of the piece and not of the sentence.
  // checkGrammar drops a Raw whose range is empty or runs past the piece.
  std::size_t start;
  std::size_t end;
  std::vector<std::string> replacements;
};

// One word of a sentence with piece offsets. `text` is a view into the piece, so a Word must not
// outlive the text it was cut from; `lower` is its own copy, used for table lookups.
struct Word {
  std::size_t start;
  std::size_t end;
  std::u16string_view text;
  std::string lower;
};

// Splits only the sentence, then adds the sentence start to each range so that rules can index the
// whole piece. With a sentence starting at 10, a word at 2..5 inside it becomes 12..15.
std::vector<Word> wordsOf(std::u16string_view text, TextRange sentence) {
  std::vector<Word> out;
  const std::u16string_view s = text.substr(sentence.start, sentence.end - sentence.start);
  for (const TextRange& r : splitWords(s)) {
    const std::u16string_view w = s.substr(r.start, r.end - r.start);
    out.push_back({sentence.start + r.start, sentence.start + r.end, w, lowerAscii(w)});
  }
  return out;
}

// True only for a gap of at least one character made of spaces, no-break spaces or tabs. Touching
// words give false, and so does punctuation, which keeps "no, no" from counting as a repeat.
bool onlySpaceBetween(std::u16string_view text, std::size_t from, std::size_t to) {
  if (to <= from)
    return false;
  for (std::size_t i = from; i < to; ++i)
    if (text[i] != u' ' && text[i] != u'\u00A0' && text[i] != u'\t')
      return false;
  return true;
}

// ---- passive voice

const std::unordered_set<std::string>& beForms() {
  static const std::unordered_set<std::string> forms = {"am", "are",  "were", "being",
                                                        "is", "been", "was",  "be"};
  return forms;
}

const std::unordered_set<std::string>& irregularParticiples() {
  static const std::unordered_set<std::string> words = {
      "arisen",   "awoken",     "beaten",    "become",   "begun",     "bent",      "bet",
      "bitten",   "bled",       "blown",     "broken",   "bred",      "brought",   "built",
      "burnt",    "burst",      "bought",    "cast",     "caught",    "chosen",    "clung",
      "come",     "cut",        "dealt",     "dug",      "done",      "drawn",     "dreamt",
      "driven",   "drunk",      "eaten",     "fallen",   "fed",       "felt",      "fought",
      "found",    "fled",       "flung",     "flown",    "forbidden", "forgotten", "forgiven",
      "frozen",   "given",      "gone",      "ground",   "grown",     "hung",      "heard",
      "hidden",   "hit",        "held",      "hurt",     "kept",      "knelt",     "known",
      "laid",     "led",        "left",      "lent",     "let",       "lain",      "lit",
      "lost",     "made",       "meant",     "met",      "paid",      "put",       "quit",
      "read",     "ridden",     "rung",      "risen",    "run",       "said",      "seen",
      "sought",   "sold",       "sent",      "set",      "shaken",    "shed",      "shone",
      "shot",     "shown",      "shrunk",    "shut",     "sung",      "sunk",      "slain",
      "slept",    "slid",       "slung",     "slit",     "spoken",    "sped",      "spent",
      "spun",     "spat",       "split",     "spread",   "sprung",    "stolen",    "stuck",
      "stung",    "struck",     "strung",    "sworn",    "swept",     "swollen",   "swum",
      "taken",    "taught",     "torn",      "told",     "thought",   "thrown",    "thrust",
      "trodden",  "understood", "upset",     "woken",    "worn",      "woven",     "wept",
      "won",      "wound",      "wrung",     "written",  "withdrawn", "overtaken", "overcome",
      "mistaken", "undone",     "rewritten", "forsaken", "beholden",  "begotten",  "bound",
      "ground",   "sewn",       "shorn",     "sown",     "strewn",    "proven",    "hewn"};
  return words;
}

/// "-ed" words that read as adjectives or are no verb form at all.
const std::unordered_set<std::string>& notParticiples() {
  static const std::unordered_set<std::string> words = {
      "bed",      "red",     "shed",    "wed",        "fed",     "led",     "sled",     "need",
      "seed",     "speed",   "feed",    "weed",       "breed",   "creed",   "deed",     "greed",
      "bleed",    "indeed",  "hundred", "sacred",     "naked",   "wicked",  "rugged",   "ragged",
      "jagged",   "crooked", "beloved", "aged",       "learned", "tired",   "bored",    "scared",
      "afraid",   "alleged", "blessed", "cursed",     "dogged",  "embed",   "kindred",  "rugged",
      "wretched", "tried",   "excited", "interested", "worried", "married", "supposed", "used"};
  return words;
}

// The irregular list is asked first, so a word in both lists, such as "fed", counts as a
// participle. Otherwise the word needs five letters or more, an "-ed" ending and no entry among
// the exceptions: "opened" passes, "tired" does not. The length test also keeps the compare offset
// from wrapping below zero on very short words.
bool isParticiple(const std::string& w) {
  if (irregularParticiples().count(w))
    return true;
  return w.size() > 4 && w.compare(w.size() - 2, 2, "ed") == 0 && !notParticiples().count(w);
}

// Used to decide whether the agent after "by" needs one more word to reach its noun.
bool isDeterminer(const std::string& w) {
  static const std::unordered_set<std::string> words = {
      "the",  "a",     "an",    "his",  "her",   "their", "its", "my",  "your",    "our", "this",
      "that", "these", "those", "some", "every", "each",  "one", "two", "several", "many"};
  return words.count(w) > 0;
}

// Looks for a form of "be", at most one "-ly" word, then a participle, and reports one span from
// the first to the last of them, with the agent if there is one. In "was eaten by the dog" the
// participle is word 1, "by" moves `last` to word 3 ("the"), and the determiner moves it on to
// word 4 ("dog").
void passiveVoice(std::u16string_view text, TextRange sentence, std::vector<Raw>& out) {
  const std::vector<Word> words = wordsOf(text, sentence);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!beForms().count(words[i].lower))
      continue;
    // The loop condition guarantees that word i + 1 exists. Stepping over an adverb checks again
    // that another word follows, so words[j] stays in range.
    std::size_t j = i + 1;
    // One adverb may stand between ("was quickly eaten").
    if (j + 1 < words.size() && words[j].lower.size() > 3 &&
        words[j].lower.compare(words[j].lower.size() - 2, 2, "ly") == 0)
      ++j;
    if (!isParticiple(words[j].lower))
      continue;
    std::size_t last = j;
    // The agent belongs to the construction: "was eaten by the dog".
    if (last + 2 < words.size() && words[last + 1].lower == "by") {
      last += 2;
      if (isDeterminer(words[last].lower) && last + 1 < words.size())
        ++last;
    }
    out.push_back({"passive-voice",
                   "passive",
                   "Unexpected use of the passive voice",
                   0.6,
                   words[i].start,
                   words[last].end,
                   {}});
    // Continues after the reported span, so a form of "be" inside it cannot start a second,
    // overlapping finding.
    i = last;
  }
}

// ---- readability

void hardSentence(std::u16string_view text, TextRange sentence, const ReadabilityData& data,
                  std::vector<Raw>& out) {
  const std::u16string_view s = text.substr(sentence.start, sentence.end - sentence.start);
  TextCounts counts = countText(s, data);
  // Sentences under eight words are skipped before any formula is computed.
  if (counts.words < 8)
    return;
  // The range is already one sentence, so the count is forced to 1 whatever countText found in it;
  // the scores computed next then treat it as a single sentence.
  counts.sentences = 1;
  // At least five formulas must place the sentence above the age of 16; four in agreement report
  // nothing.
  const int agreed = agesAbove16(scoresFrom(counts));
  if (agreed < 5)
    return;
  out.push_back({"readability",
                 "hard-sentence",
                 "This sentence is hard to read: " + std::to_string(agreed) +
                     " of 7 readability formulas rate it above the reading age of 16",
                 0.5,
                 sentence.start,
                 sentence.end,
                 {}});
}

// ---- repeated words

bool repeatAllowed(const Word& w) {
  // Words that may follow themselves in correct prose ("had had", "that that") or as sound play,
  // and two that occur doubled in names. Any capitalised word is let through as well, which covers
  // doubled names.
  static const std::unordered_set<std::string> words = {"had",   "that",    "can", "blah", "beep",
                                                        "yadda", "sapiens", "tse", "mau"};
  return words.count(w.lower) > 0 || startsWithCapital(w.text);
}

// Extends `j` over the whole run of equal words, so a run gives one finding and not one per pair.
// Comparison ignores case, but the capital test looks at the later word: "The the" is reported,
// "Bora Bora" is not. Runs that begin with a digit are left alone.
void repeatedWords(std::u16string_view text, TextRange sentence, std::vector<Raw>& out) {
  const std::vector<Word> words = wordsOf(text, sentence);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    std::size_t j = i;
    while (j + 1 < words.size() && words[j + 1].lower == words[i].lower &&
           onlySpaceBetween(text, words[j].end, words[j + 1].start) &&
           !repeatAllowed(words[j + 1]) && !isAsciiDigit(words[i].text[0]))
      ++j;
    if (j == i)
      continue;
    std::vector<std::string> replacements;
    // A replacement is offered only for an exact pair. "the the" suggests "the", while "the the
    // the" is reported without a suggestion.
    if (j == i + 1)
      replacements.push_back(toUtf8(words[i].text));
    out.push_back({"repeated-words", "repeated-word",
                   "The word \"" + toUtf8(words[i].text) + "\" is repeated", 0.9, words[i].start,
                   words[j].end, std::move(replacements)});
    i = j;
  }
}

// ---- indefinite article

bool isAllCapitals(std::u16string_view w) {
  // A single capital does not count, so "I" or "A" is never taken for an acronym. A digit, hyphen
  // or accented letter also makes the answer false.
  if (w.size() < 2)
    return false;
  for (char16_t c : w)
    if (!(c >= u'A' && c <= u'Z'))
      return false;
  return true;
}

bool startsWithAny(const std::string& w, std::initializer_list<std::string_view> prefixes) {
  // When the word is shorter than the prefix, compare sees only the characters there are and
  // reports a difference, so no length check is needed.
  for (std::string_view p : prefixes)
    if (w.compare(0, p.size(), p) == 0)
      return true;
  return false;
}

/// Whether the word is spoken starting with a vowel sound, or nothing when that cannot be told.
std::optional<bool> vowelSound(std::u16string_view text, const std::string& lower) {
  // The tests run from the most specific form to the most general, and the first that applies
  // decides: digits, a capital with a hyphen, acronyms, silent h, then the first letter with its
  // exceptions. Moving the letter test up would break "an hour" and "an FBI agent".
  if (lower.empty())
    return std::nullopt;
  if (isAsciiDigit(text[0])) {
    std::size_t digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits]))
      ++digits;
    // "an 8", "an 80", "an 11", "an 18", "an 11,000", "an 18th".
    if (text[0] == u'8')
      return true;
    // Only the leading digits are counted. Two or five of them put "eleven" or "eighteen" at the
    // front when spoken: "18th" and "11000" give true, while "110" has three digits and gives
    // false.
    if (digits == 2 || digits == 5)
      return text.substr(0, 2) == u"11" || text.substr(0, 2) == u"18";
    return false;
  }
  // A capital letter read as its name: "an X-ray", "a U-turn".
  if (text.size() > 2 && text[0] >= u'A' && text[0] <= u'Z' && text[1] == u'-')
    return std::string_view("aefhilmnorsx").find(lower[0]) != std::string_view::npos;
  // An acronym spelt letter by letter: "an FBI agent", "a CIA file".
  if (isAllCapitals(text)) {
    // Acronyms spoken as words skip the letter-name test and fall through to the spelling rules
    // below. "NATO" would take "an" from the name of the letter N, but as a word it starts with a
    // consonant and takes "a".
    static const std::unordered_set<std::string> words = {"nasa",  "nato", "unesco", "unicef",
                                                          "ufo",   "ufos", "laser",  "radar",
                                                          "scuba", "fifa", "opec",   "aids"};
    if (!words.count(lower))
      return std::string_view("aefhilmnorsx").find(lower[0]) != std::string_view::npos;
  }
  const char c = lower[0];
  // A word that starts with anything but an ASCII letter, such as an accented one, gives no
  // answer, and the article before it is not judged.
  if (c < 'a' || c > 'z')
    return std::nullopt;
  // Silent h.
  if (startsWithAny(lower, {"hour", "honest", "honor", "honour", "heir", "herb"}))
    return true;
  if (std::string_view("aeiou").find(c) == std::string_view::npos)
    return false;
  // Vowel letters spoken as a consonant: "a university", "a one-off", "a European".
  if (lower == "one" ||
      startsWithAny(lower,
                    {"once",  "one-", "unicorn", "unif", "union", "uniq", "unis", "unit", "univ",
                     "unila", "use",  "usa",     "usu",  "uten",  "uti",  "ure",  "uri",  "uro",
                     "ubiq",  "ufo",  "eu",      "ewe",  "uk",    "ura",  "uvu"}))
    return false;
  // Only single vowel letters get this far. All take "an" except "u", whose name starts with a
  // consonant sound.
  if (lower.size() == 1)
    return std::string_view("aefhilmnorsx").find(c) != std::string_view::npos;
  return true;
}

// True when no letter or digit lies between the sentence start and `at`. Opening quotation marks
// and other punctuation are passed over, so the article in “A hour later” still counts as the
// first word.
bool isSentenceStart(std::u16string_view text, std::size_t sentenceStart, std::size_t at) {
  for (std::size_t i = sentenceStart; i < at; ++i) {
    std::size_t len = 1;
    if (letterAt(text, i, &len) || isAsciiDigit(text[i]))
      return false;
  }
  return true;
}

// Compares each "a" or "an" with the sound of the word after it. For "a hour", vowelSound gives
// true, so "an" is wanted, the article differs, and the finding covers the article alone with "an"
// as its replacement.
void indefiniteArticle(std::u16string_view text, TextRange sentence, std::vector<Raw>& out) {
  const std::vector<Word> words = wordsOf(text, sentence);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const Word& article = words[i];
    if (article.lower != "a" && article.lower != "an")
      continue;
    // A capital "A" inside a sentence is a letter or a name ("Plan A"), not the article.
    if (article.text == u"A" && !isSentenceStart(text, sentence.start, article.start))
      continue;
    if (article.text == u"AN")
      continue;
    const Word& next = words[i + 1];
    // The letter "a" in "a or b", "a and b".
    if (article.lower == "a" && (next.lower == "and" || next.lower == "nor" || next.lower == "or"))
      continue;
    // Punctuation between the two words means the article does not belong to the next word, so the
    // pair is not judged.
    if (!onlySpaceBetween(text, article.end, next.start))
      continue;
    const std::optional<bool> vowel = vowelSound(next.text, next.lower);
    if (!vowel)
      continue;
    const bool wantsAn = *vowel;
    if (wantsAn == (article.lower == "an"))
      continue;
    // The replacement keeps the case of the article: "An unicorn" gives "A", not "a".
    const bool capital = startsWithCapital(article.text);
    const std::string expected = wantsAn ? (capital ? "An" : "an") : (capital ? "A" : "a");
    const std::string found = toUtf8(article.text);
    out.push_back({"indefinite-article",
                   "a-an",
                   "Use \"" + expected + "\" instead of \"" + found + "\" before \"" +
                       toUtf8(next.text) + "\"",
                   0.85,
                   article.start,
                   article.end,
                   {expected}});
  }
}

// ---- sentence spacing

void sentenceSpacing(std::u16string_view text, const std::vector<TextRange>& sentences,
                     std::vector<Raw>& out) {
  // Looks at the gap between each sentence and the next. The ranges must be in order and must not
  // overlap, because the gap length is an unsigned subtraction.
  for (std::size_t k = 0; k + 1 < sentences.size(); ++k) {
    const std::size_t gapStart = sentences[k].end;
    const std::size_t gapEnd = sentences[k + 1].start;
    // One plain space is the only accepted gap. A single character of another kind still goes on
    // to the whitespace test below and can be reported.
    if (gapEnd - gapStart == 1 && text[gapStart] == u' ')
      continue;
    bool allSpace = true;
    for (std::size_t i = gapStart; i < gapEnd; ++i)
      allSpace = allSpace && isSpace(text[i]);
    // Sentences that touch, or that have something other than whitespace between them, are not a
    // spacing matter.
    if (!allSpace || gapEnd == gapStart)
      continue;
    // The span runs from the last word of one sentence to the first of the next.
    std::size_t from = gapStart;
    // Both walks stop at the bounds of their own sentence, so the span holds at most one run of
    // non-space characters from each side.
    while (from > sentences[k].start && !isSpace(text[from - 1]))
      --from;
    std::size_t to = gapEnd;
    while (to < sentences[k + 1].end && !isSpace(text[to]))
      ++to;
    // Rebuilds the span with the gap reduced to one space. For "One.  Two" with sentences at 0..4
    // and 6..9, the gap is 4..6 and the span 0..9; index 4 writes the space, index 5 writes
    // nothing, and the result is "One. Two".
    std::u16string fixed;
    for (std::size_t i = from; i < to; ++i) {
      if (i >= gapStart && i < gapEnd) {
        if (i == gapStart)
          fixed.push_back(u' ');
      } else {
        fixed.push_back(text[i]);
      }
    }
    out.push_back({"sentence-spacing",
                   "sentence-spacing",
                   "Use exactly one space between sentences",
                   0.7,
                   from,
                   to,
                   {toUtf8(fixed)}});
  }
}

// ---- quotes and contractions

/// Contractions written without an apostrophe that are no other word.
const std::unordered_map<std::string, std::string>& bareContractions() {
  // Keys are lower-case without an apostrophe; values carry the typographic one and are shown in
  // the message. A key that is also an ordinary word, such as "cant" or "wont", would flag correct
  // text, so those contractions belong in the second table of isContraction.
  static const std::unordered_map<std::string, std::string> words = {
      {"dont", "don’t"},         {"doesnt", "doesn’t"},
      {"didnt", "didn’t"},       {"isnt", "isn’t"},
      {"arent", "aren’t"},       {"wasnt", "wasn’t"},
      {"werent", "weren’t"},     {"hasnt", "hasn’t"},
      {"havent", "haven’t"},     {"hadnt", "hadn’t"},
      {"couldnt", "couldn’t"},   {"wouldnt", "wouldn’t"},
      {"shouldnt", "shouldn’t"}, {"mustnt", "mustn’t"},
      {"neednt", "needn’t"},     {"youre", "you’re"},
      {"theyre", "they’re"},     {"youve", "you’ve"},
      {"theyve", "they’ve"},     {"weve", "we’ve"},
      {"ive", "I’ve"},           {"im", "I’m"},
      {"youll", "you’ll"},       {"theyll", "they’ll"},
      {"itll", "it’ll"},         {"thats", "that’s"},
      {"whats", "what’s"},       {"theres", "there’s"},
      {"heres", "here’s"},       {"wheres", "where’s"},
      {"whos", "who’s"},         {"shes", "she’s"},
      {"aint", "ain’t"},         {"yall", "y’all"},
      {"wouldve", "would’ve"},   {"couldve", "could’ve"},
      {"shouldve", "should’ve"}};
  return words;
}

/// The same contractions with an apostrophe, and a few more that have one only that way.
bool isContraction(const std::string& lowerWithStraight) {
  // Removes the straight apostrophes and tries the bare table, so "don't" is found as "dont" and
  // needs no second entry. "it's" becomes "its", which is not in that table, and is found in the
  // list below by its full spelling. The word must already be in lower case.
  std::string bare;
  for (char c : lowerWithStraight)
    if (c != '\'')
      bare.push_back(c);
  if (bareContractions().count(bare))
    return true;
  static const std::unordered_set<std::string> more = {
      "can't", "won't",  "i'll", "we'll", "he'll", "she'll", "i'd",     "you'd", "he'd", "she'd",
      "we'd",  "they'd", "it's", "he's",  "we're", "let's",  "o'clock", "'tis",  "'twas"};
  return more.count(lowerWithStraight) > 0;
}

// Handles two cases: a known contraction with a straight apostrophe, and one with no apostrophe at
// all. Words that already have a typographic apostrophe are left alone.
void contractions(std::u16string_view text, std::vector<Raw>& out) {
  for (const TextRange& r : splitWords(text)) {
    const std::u16string_view w = text.substr(r.start, r.end - r.start);
    const bool straight = w.find(u'\'') != std::u16string_view::npos;
    std::string lower;
    // Writes one byte for each UTF-16 unit and turns everything outside ASCII into "?". No table
    // entry contains "?", so such words cannot match by accident.
    for (char16_t c : w)
      lower += c < 0x80 ? static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
    if (straight) {
      // Other words with a straight apostrophe, such as the possessive "dog's", are left to
      // straightQuotes.
      if (!isContraction(lower))
        continue;
      std::u16string curly(w);
      std::replace(curly.begin(), curly.end(), u'\'', u'\u2019');
      out.push_back({"contractions",
                     "contraction-apostrophe",
                     "Write \"" + toUtf8(curly) + "\" with a typographic apostrophe",
                     0.9,
                     r.start,
                     r.end,
                     {}});
      continue;
    }
    // A bare "Ill", "Well" or "Its" is a word of its own: only unambiguous ones count.
    if (w.find(u'\u2019') != std::u16string_view::npos)
      continue;
    auto it = bareContractions().find(lower);
    if (it == bareContractions().end())
      continue;
    // "Im" and "Ive" only as people type them for "I’m" and "I’ve".
    if ((lower == "im" || lower == "ive") && w[0] != u'I')
      continue;
    out.push_back({"contractions",
                   "contraction-missing-apostrophe",
                   "\"" + toUtf8(w) + "\" is missing its apostrophe: \"" + it->second + "\"",
                   0.9,
                   r.start,
                   r.end,
                   {}});
  }
}

// Reports straight marks one character at a time. Double quotes are reported directly; a single
// quote is first checked against the words, to tell an apostrophe from a quotation mark.
void straightQuotes(std::u16string_view text, std::vector<Raw>& out) {
  const std::vector<TextRange> words = splitWords(text);
  // The word index only moves forward, because `i` does too. The words are therefore walked once
  // for the whole text and not searched again for every quote.
  std::size_t w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'"' && c != u'\'')
      continue;
    // Feet and inches after a number: 5'10".
    if (i > 0 && isAsciiDigit(text[i - 1]))
      continue;
    if (c == u'\'') {
      while (w < words.size() && words[w].end <= i)
        ++w;
      // An apostrophe inside a contraction is the contraction rule's to report.
      if (w < words.size() && words[w].start < i) {
        const std::u16string_view word = text.substr(words[w].start, words[w].end - words[w].start);
        std::string lower;
        // Must fold the word just as contractions() does. If the two differed, an apostrophe could
        // be reported by both rules or by neither.
        for (char16_t ch : word)
          lower += ch < 0x80 ? static_cast<char>(ch >= u'A' && ch <= u'Z' ? ch + 32 : ch) : '?';
        if (isContraction(lower))
          continue;
        out.push_back({"quotes",
                       "straight-apostrophe",
                       "Use a typographic apostrophe (’) instead of a straight one",
                       0.85,
                       i,
                       i + 1,
                       {}});
        continue;
      }
      out.push_back({"quotes",
                     "straight-single-quote",
                     "Use typographic quotation marks (‘ ’) instead of straight ones",
                     0.85,
                     i,
                     i + 1,
                     {}});
      continue;
    }
    out.push_back({"quotes",
                   "straight-double-quote",
                   "Use typographic quotation marks (“ ”) instead of straight ones",
                   0.85,
                   i,
                   i + 1,
                   {}});
  }
}

// Four rules need one sentence at a time, spacing needs neighbouring sentences, and the last two
// read the whole piece. The call order matters: the later sort is stable, so findings with the
// same start keep the order in which the rules ran.
void checkPiece(std::u16string_view text, const ReadabilityData& data, std::vector<Raw>& out) {
  const std::vector<TextRange> sentences = splitSentences(text);
  for (const TextRange& sentence : sentences) {
    passiveVoice(text, sentence, out);
    hardSentence(text, sentence, data, out);
    repeatedWords(text, sentence, out);
    indefiniteArticle(text, sentence, out);
  }
  sentenceSpacing(text, sentences, out);
  straightQuotes(text, out);
  contractions(text, out);
}

int wordCount(std::u16string_view span) { return static_cast<int>(splitWords(span).size()); }

} // namespace

void setGrammarLog(std::function<void(const std::string&)> log) {
  // An empty function is replaced by one that does nothing. Calling an empty std::function throws,
  // and here that would happen inside the handler in checkGrammar and escape to its caller.
  grammarLog() = log ? std::move(log) : [](const std::string&) {};
}

// Counts the marks in a window that ends just before `at`: offset 620 looks at 120..620, offset
// 300 at 0..300. A straight quote adds to both counts, so only the curly marks tip the balance. An
// offset past the end is treated as the end.
bool insideDialogue(std::u16string_view plain, std::size_t at) {
  at = std::min(at, plain.size());
  const std::size_t from = at > 500 ? at - 500 : 0;
  int opening = 0;
  int closing = 0;
  for (std::size_t i = from; i < at; ++i) {
    if (plain[i] == u'\u201C' || plain[i] == u'"')
      ++opening;
    if (plain[i] == u'\u201D' || plain[i] == u'"')
      ++closing;
  }
  return opening > closing;
}

std::vector<GrammarFinding> checkGrammar(const std::vector<std::u16string>& blocks,
                                         std::size_t contentLength, const ReadabilityData& data) {
  std::vector<GrammarFinding> findings;
  try {
    const PieceSplit split = splitPieces(blocks);
    // Both minimums must be met. The plain text is only known after the split, which is why this
    // test follows it.
    if (contentLength < kMinimumContentLength || split.plain.size() < kMinimumPlainTextLength)
      return findings;
    for (const TextPiece& piece : split.pieces) {
      std::vector<Raw> raw;
      checkPiece(piece.text, data, raw);
      std::stable_sort(raw.begin(), raw.end(),
                       [](const Raw& a, const Raw& b) { return a.start < b.start; });
      for (Raw& r : raw) {
        // Guards the substr below and keeps empty spans out of the result.
        if (r.end <= r.start || r.end > piece.text.size())
          continue;
        const std::u16string_view span = piece.text.substr(r.start, r.end - r.start);
        const std::size_t plainStart = piece.plainStart + r.start;
        const std::string category = r.category;
        // Passives and hard sentences are dropped inside dialogue, where characters may speak as
        // they like; the other rules apply there too.
        if (category == "passive-voice" || category == "readability") {
          // A sentence that opens the dialogue starts with its own quotation mark.
          std::size_t opening = 0;
          // insideDialogue does not count the character at the offset itself. For a sentence
          // starting at 0 with “, asking at 0 would see no open quote; asking at 1 sees one
          // opening and no closing mark, and the finding is dropped.
          while (opening < span.size() && (span[opening] == u'\u201C' || span[opening] == u'"'))
            ++opening;
          if (insideDialogue(split.plain, plainStart + opening))
            continue;
          // A bare "was eaten" has two words and is dropped. "was quickly eaten" and "was eaten by
          // wolves" are longer and stay.
          if (category == "passive-voice" && wordCount(span) <= 2)
            continue;
        }
        GrammarFinding f;
        f.category = category;
        f.rule = std::string(kGrammarSource) + ":" + r.id;
        f.message = r.message.empty() ? "Grammar issue detected" : std::move(r.message);
        f.span = toUtf8(span);
        f.confidence = r.confidence;
        f.replacements = std::move(r.replacements);
        f.block = piece.block;
        // The same piece offsets are shifted twice, because a piece starts at different places in
        // its block and in the plain text. With blockStart 12 and plainStart 40, a Raw at 3..6
        // becomes 15..18 in the block and 43..46 in the plain text.
        f.blockStart = piece.blockStart + r.start;
        f.blockEnd = piece.blockStart + r.end;
        f.rangeStart = plainStart;
        f.rangeEnd = piece.plainStart + r.end;
        findings.push_back(std::move(f));
      }
    }
  } catch (const std::exception& e) {
    grammarLog()(std::string("[proofread] Grammar engine error: ") + e.what());
    // Findings already gathered from earlier pieces are discarded, so the caller gets a full list
    // or an empty one, never part of one.
    return {};
  }
  return findings;
}

} // namespace folio::language
