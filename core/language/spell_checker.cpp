/*
 * Judges words and offers corrections by putting Hunspell behind one normal form of a word.
 * Opening a checker has a fixed order: both files must exist, a probe word must be known, then the
 * supplementary words go in. Checking splits a paragraph into tokens and looks each one up, first
 * in the cache, then in Hunspell. Added words and words to correct go through the same
 * normalization as words from the text, so they meet in one spelling.
 */
#include "language/spell_checker.h"

#include "design/resources.h"
#include "language/tokenizer.h"

#include <hunspell/hunspell.hxx>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <system_error>

namespace folio::language {

namespace {

/// The dictionary noun whose affix flags (plural and possessive) added words take.
constexpr const char* kNounModel = "dog";

// Strips straight and curly apostrophes from both ends and leaves inner ones alone. The first
// takes one byte and U+2019 three in UTF-8, so each helper returns the bytes to drop, or 0 to
// stop. The loops handle mixed runs: "’'tis'" loses 3 bytes and then 1 in front, and 1 behind,
// giving "tis". A word of nothing but apostrophes ends up empty. The result is a view into the
// caller's bytes.
std::string_view trimApostrophes(std::string_view word) {
  auto starts = [&](std::string_view w) {
    if (w.starts_with('\''))
      return std::size_t{1};
    if (w.starts_with("\u2019"))
      return std::size_t{3};
    return std::size_t{0};
  };
  auto ends = [&](std::string_view w) {
    if (w.ends_with('\''))
      return std::size_t{1};
    if (w.ends_with("\u2019"))
      return std::size_t{3};
    return std::size_t{0};
  };
  for (std::size_t n = starts(word); n > 0; n = starts(word))
    word.remove_prefix(n);
  for (std::size_t n = ends(word); n > 0; n = ends(word))
    word.remove_suffix(n);
  return word;
}

} // namespace

std::filesystem::path dictionaryDirectory() {
  const std::filesystem::path configured = design::resourceDirectory() / "dictionaries";
  // Passing an error code makes the file queries report a missing path as false instead of
  // throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(configured / "en_US.dic", ec))
    return configured;
  // A resources folder named for other data (the source tree's, say) may lack the dictionary,
  // which only the build puts beside the executable.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec &&
      std::filesystem::is_regular_file(exe.parent_path() / "resources/dictionaries/en_US.dic", ec))
    return exe.parent_path() / "resources/dictionaries";
  // With no dictionary in either place the configured path goes back, so the error from open names
  // it.
  return configured;
}

const std::vector<std::string_view>& supplementaryWords() {
  // The views point at string literals and stay valid for the whole run. Accented and plain
  // spellings need separate entries because normalization composes accents but never removes them.
  static const std::vector<std::string_view> words = {
      // Latin
      "alma", "ad", "hoc", "bona", "fide", "carpe", "diem", "caveat", "emptor", "cogito", "de",
      "facto", "ergo", "et", "cetera", "habeas", "corpus", "mea", "culpa", "modus", "operandi",
      "quid", "pro", "quo", "sic", "subpoena", "verbatim", "vice", "versa", "vis", "viva", "voce",
      "persona", "grata", "mortem", "infra", "supra", "ipso", "prima", "facie", "magnum", "opus",
      "vivendi", "bono", "tempore", "terra", "firma", "fiat", "lux",
      // French
      "artiste", "blasé", "blase", "bourgeois", "bourgeoisie", "carte", "blanche", "chaise",
      "longue", "chanteuse", "chauffeur", "cliché", "cliche", "clique", "connoisseur", "coup",
      "crème", "creme", "brûlée", "brulee", "croissant", "cul", "sac", "début", "debut", "déjà",
      "deja", "vu", "dénouement", "denouement", "détente", "detente", "en", "masse", "ennui",
      "entreé", "entree", "entrepreneur", "exposé", "expose", "faux", "pas", "fiancé", "fiance",
      "fiancée", "fiancee", "fin", "siècle", "siecle", "flambé", "flambe", "hors", "laissez",
      "faire", "malaise", "mélange", "melange", "ménage", "menage", "naïve", "naive", "née", "nee",
      "niche", "nonchalant", "nouveau", "protégé", "protege", "raison", "rendezvous", "résumé",
      "resume", "sauté", "saute", "soirée", "soiree", "tête", "tete", "à", "voilà", "voila",
      // Italian
      "al", "fresco", "bravo", "cappuccino", "cognoscenti", "dolce", "vita", "espresso", "graffiti",
      "incognito", "maestro", "paparazzi", "piazza", "donna", "virtuoso",
      // German
      "angst", "doppelgänger", "doppelganger", "ersatz", "gestalt", "kaput", "kitsch",
      "poltergeist", "realpolitik", "schadenfreude", "wanderlust", "wunderkind", "zeitgeist",
      // Spanish
      "aficionado", "bravado", "desperado", "el", "guerrilla", "hacienda", "macho", "mesa", "patio",
      "plaza", "pronto", "siesta", "sombrero",
      // Japanese
      "bonsai", "bushido", "dojo", "emoji", "haiku", "karate", "manga", "origami", "ramen", "sake",
      "samurai", "sensei", "shogun", "sudoku", "sumo", "sushi", "tofu", "tsunami", "umami",
      "wasabi", "zen",
      // Literary and publishing
      "bildungsroman", "dramatis", "personae", "deus", "machina", "oeuvre", "roman", "clef",
      // Modern
      "blog", "blogger", "email", "google", "googled", "hashtag", "internet", "meme", "podcast",
      "selfie", "smartphone", "startup", "vlog", "webinar", "wifi", "inbox", "username", "signup",
      "login", "logout", "online", "offline", "gameplay", "livestream", "crowdsource", "clickbait",
      "cryptocurrency", "bitcoin", "blockchain", "metadata", "dataset", "backend", "frontend",
      "middleware", "chatbot", "playlist", "timestamp", "screenshot", "homepage",
      // The dictionary has "’twas" but not its sister elision; both open old verse and dialogue.
      "tis"};
  return words;
}

std::string normalizedWord(std::string_view word) {
  word = trimApostrophes(word);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
  s.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2019)), icu::UnicodeString(u'\''));
  // NFC joins a letter and its combining accent, so "e" followed by U+0301 becomes the single "é".
  // If ICU cannot provide or run the normalizer, the word goes on uncomposed. Case is kept either
  // way.
  if (nfc && U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(s, status);
    if (U_SUCCESS(status))
      s = composed;
  }
  std::string out;
  s.toUTF8String(out);
  return out;
}

Result<std::unique_ptr<SpellChecker>> SpellChecker::open(const std::filesystem::path& directory) {
  const std::filesystem::path aff = directory / "en_US.aff";
  const std::filesystem::path dic = directory / "en_US.dic";
  std::error_code ec;
  for (const auto& file : {aff, dic}) {
    if (!std::filesystem::is_regular_file(file, ec))
      return Error{"dictionary_missing", "The spelling dictionary is missing.",
                   file.string() + " is not a file"};
  }
  auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  // Hunspell reports no load failure of its own: a dictionary that loaded knows "the".
  if (!hunspell->spell(std::string("the")))
    return Error{"dictionary_unreadable", "The spelling dictionary could not be read.",
                 dic.string()};
  // The constructor is private, so make_unique cannot call it.
  std::unique_ptr<SpellChecker> checker(new SpellChecker(std::move(hunspell)));
  // These go straight to Hunspell without the model noun's affixes that addWord gives. The cache
  // is still empty, so no earlier answer has to be dropped.
  for (std::string_view word : supplementaryWords())
    checker->hunspell_->add(std::string(word));
  return checker;
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> hunspell) : hunspell_(std::move(hunspell)) {}
// Defined here because the header only declares Hunspell, and unique_ptr needs the full type to
// delete it.
SpellChecker::~SpellChecker() = default;

// The cache is keyed by the word as written, so one added word can overturn several rejections:
// after "Zyrel", the entries for "Zyrel", "’Zyrel" and "Zyrel’s" are all out of date. Dropping
// every rejection covers them without listing the forms.
void SpellChecker::addWord(std::string_view word) {
  const std::string normal = normalizedWord(word);
  if (normal.empty())
    return;
  hunspell_->add_with_affix(normal, kNounModel);
  // Only rejections can change; accepted words stay accepted.
  std::erase_if(cache_, [](const auto& entry) { return !entry.second; });
}

bool SpellChecker::lookUp(const std::string& word) {
  auto found = cache_.find(word);
  if (found != cache_.end())
    return found->second;
  const std::string normal = normalizedWord(word);
  bool ok = true;
  // Counts code points, not bytes or UTF-16 units, so a single letter such as "é" or an empty
  // result is accepted without asking Hunspell.
  if (icu::UnicodeString::fromUTF8(normal).countChar32() > 1)
    ok = hunspell_->spell(normal);
  cache_.emplace(word, ok);
  return ok;
}

bool SpellChecker::accepts(std::string_view word) { return lookUp(std::string(word)); }

std::vector<Misspelling> SpellChecker::check(std::string_view paragraph) {
  return check(toUtf16(paragraph));
}

std::vector<Misspelling> SpellChecker::check(std::u16string_view paragraph) {
  std::vector<Misspelling> out;
  for (const WordToken& token : tokenizeWords(paragraph)) {
    std::string word = toUtf8(token.text);
    // The lookup comes before the move, which empties the word. Each occurrence is reported, so a
    // word misspelled twice gives two entries.
    if (!lookUp(word))
      out.push_back({std::move(word), token.offset, token.length});
  }
  return out;
}

std::vector<std::string> SpellChecker::suggest(std::string_view word, std::size_t limit) {
  const std::string normal = normalizedWord(word);
  if (normal.empty())
    return {};
  std::vector<std::string> all = hunspell_->suggest(normal);
  // Hunspell's order is kept and the tail is cut, so the best-ranked suggestions remain.
  if (all.size() > limit)
    all.resize(limit);
  return all;
}

} // namespace folio::language
