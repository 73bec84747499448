/*
 * Builds the texts that name chapters and parts. `getNumberedIndex` turns a chapter's place in the
 * list into a number counted from 1, or -1, and the label and heading functions take that number
 * from their caller. The plain labels use digits, while the structured headings go through
 * `numberedLabel` and `formatChapterNumber` to follow a `HeadingConfig`. Types with a fixed name,
 * such as a prologue, take their label from `kNamedTypes` and are never numbered.
 */
#include "model/chapters.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace folio::model {
namespace {

struct TypeInfo {
  std::string_view type;
  std::string_view label;
  std::string_view shortLabel;
};

// "chapter" is left out because its label comes from the caller. `chapterTypes` keeps a separate
// list, so a new named type has to be added in both places.
constexpr std::array<TypeInfo, 8> kNamedTypes = {{
    {"foreword", "Foreword", "Fwd."},
    {"prelude", "Prelude", "Pre."},
    {"prologue", "Prologue", "Pro."},
    {"interlude", "Interlude", "Int."},
    {"epilogue", "Epilogue", "Epi."},
    {"conclusion", "Conclusion", "Con."},
    {"postlude", "Postlude", "Pos."},
    {"coda", "Coda", "Cod."},
}};

// Returns null for "chapter", an empty type and unknown types alike, so callers need a fallback.
const TypeInfo* namedType(std::string_view type) {
  for (const auto& info : kNamedTypes) {
    if (info.type == type)
      return &info;
  }
  return nullptr;
}

// The number itself is the index, so position 0 is only a filler.
constexpr std::array<std::string_view, 20> kOnes = {
    "",         "One",     "Two",     "Three",     "Four",     "Five",    "Six",
    "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit. The first two are blank because numbers below 20 come from `kOnes`.
constexpr std::array<std::string_view, 10> kTens = {
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
constexpr std::array<std::string_view, 20> kOrdinalOnes = {
    "",           "First",     "Second",    "Third",       "Fourth",     "Fifth",     "Sixth",
    "Seventh",    "Eighth",    "Ninth",     "Tenth",       "Eleventh",   "Twelfth",   "Thirteenth",
    "Fourteenth", "Fifteenth", "Sixteenth", "Seventeenth", "Eighteenth", "Nineteenth"};
constexpr std::array<std::string_view, 6> kOrdinalTens = {"",          "",         "Twentieth",
                                                          "Thirtieth", "Fortieth", "Fiftieth"};

// Needs 1 to 100, which `formatChapterNumber` ensures. 100 is handled first because 100 / 10 would
// index past the end of `kTens`. 42 gives "Forty", a hyphen and "Two".
std::string spelledOut(int n) {
  if (n == 100)
    return "One Hundred";
  if (n < 20)
    return std::string(kOnes[static_cast<std::size_t>(n)]);
  std::string out(kTens[static_cast<std::size_t>(n / 10)]);
  if (n % 10 != 0) {
    out += '-';
    out += kOnes[static_cast<std::size_t>(n % 10)];
  }
  return out;
}

// Needs 1 to 50, since `kOrdinalTens` ends at fifty. Only the last part takes the ordinal form: 21
// is "Twenty-First", while a round 40 is "Fortieth".
std::string ordinalWords(int n) {
  if (n < 20)
    return std::string(kOrdinalOnes[static_cast<std::size_t>(n)]);
  if (n % 10 == 0)
    return std::string(kOrdinalTens[static_cast<std::size_t>(n / 10)]);
  return std::string(kTens[static_cast<std::size_t>(n / 10)]) + "-" +
         std::string(kOrdinalOnes[static_cast<std::size_t>(n % 10)]);
}

/// English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th-13th, 21st, 111th, 0th.
std::string_view ordinalSuffix(int n) {
  const int abs = std::abs(n);
  const int lastTwo = abs % 100;
  // Tested before the last digit, which would otherwise turn 11 into "11st". 113 leaves 13 and
  // gets "th"; 123 leaves 23 and gets "rd".
  if (lastTwo >= 11 && lastTwo <= 13)
    return "th";
  switch (abs % 10) {
  case 1:
    return "st";
  case 2:
    return "nd";
  case 3:
    return "rd";
  default:
    return "th";
  }
}

std::string roman(int n) {
  // Must stay in falling order with the subtractive pairs included, because the loop takes the
  // largest value that fits. 1994 gives M (994 left), CM (94), XC (4) and IV, so "MCMXCIV".
  static constexpr std::array<std::pair<int, std::string_view>, 13> kNumerals = {{
      {1000, "M"},
      {900, "CM"},
      {500, "D"},
      {400, "CD"},
      {100, "C"},
      {90, "XC"},
      {50, "L"},
      {40, "XL"},
      {10, "X"},
      {9, "IX"},
      {5, "V"},
      {4, "IV"},
      {1, "I"},
  }};
  std::string out;
  for (const auto& [value, numeral] : kNumerals) {
    while (n >= value) {
      out += numeral;
      n -= value;
    }
  }
  return out;
}

// Adds the space only when both sides have text, so a blank label or number leaves no stray space.
std::string joinWords(std::string_view a, std::string_view b) {
  if (a.empty())
    return std::string(b);
  if (b.empty())
    return std::string(a);
  std::string out(a);
  out += ' ';
  out += b;
  return out;
}

/// The label line of a numbered heading, shared by chapters and parts.
std::string numberedLabel(const std::string& label, int index, const HeadingConfig& config) {
  // Stays empty when numbers are switched off, when the index is not positive or when the style is
  // "none"; the label then stands alone.
  std::string number;
  if (config.showNumber && index > 0)
    number = formatChapterNumber(index, config.numberingStyle);
  if (!config.showLabel) {
    // The prefix and suffix apply only when the label is hidden: with "(" and ")" chapter 3 reads
    // "(3)", but with the label shown it is "Chapter 3".
    return number.empty() ? std::string() : config.numberPrefix + number + config.numberSuffix;
  }
  if (number.empty())
    return label;
  // An ordinal reads before its noun, as in "Third Chapter".
  if (config.numberingStyle == "ordinal")
    return joinWords(number, label);
  return joinWords(label, number);
}

} // namespace

const std::vector<std::string>& chapterTypes() {
  static const std::vector<std::string> types = {"chapter",    "foreword",  "prelude",
                                                 "prologue",   "interlude", "epilogue",
                                                 "conclusion", "postlude",  "coda"};
  return types;
}

// A chapter without a type counts as an ordinary one. An unknown type does not, so it takes no
// number.
bool isNumberedType(std::string_view chapterType) {
  return chapterType.empty() || chapterType == "chapter";
}

std::optional<std::string> chapterTypeLabel(std::string_view chapterType) {
  if (const TypeInfo* info = namedType(chapterType))
    return std::string(info->label);
  return std::nullopt;
}

std::optional<std::string> chapterTypeShortLabel(std::string_view chapterType) {
  if (const TypeInfo* info = namedType(chapterType))
    return std::string(info->shortLabel);
  return std::nullopt;
}

int getNumberedIndex(const std::vector<Chapter>& chapters, std::string_view chapterId) {
  int index = 0;
  for (const Chapter& chapter : chapters) {
    const bool numbered = isNumberedType(chapter.chapterType);
    // Counted before the id is compared, so the chapter itself is included and the first gets 1.
    // For a chapter, an interlude and a chapter the results are 1, -1 and 2. An id that is not in
    // the list also gives -1.
    if (numbered)
      ++index;
    if (chapter.id == chapterId)
      return numbered ? index : -1;
  }
  return -1;
}

std::string getChapterLabel(const Chapter& chapter, int numberedIndex,
                            const ResolvedLabels& labels) {
  if (isNumberedType(chapter.chapterType)) {
    return numberedIndex > 0 ? joinWords(labels.chapter, std::to_string(numberedIndex))
                             : labels.chapter;
  }
  // An unknown type falls back to the general chapter label, without a number.
  return chapterTypeLabel(chapter.chapterType).value_or(labels.chapter);
}

std::string getChapterShortLabel(const Chapter& chapter, int numberedIndex,
                                 const ResolvedLabels& labels) {
  if (isNumberedType(chapter.chapterType)) {
    // An empty label setting falls back to "Chapter" here, unlike in `getChapterLabel`, which
    // would return the number alone.
    const std::string label = labels.chapter.empty() ? "Chapter" : labels.chapter;
    return numberedIndex > 0 ? joinWords(label, std::to_string(numberedIndex)) : label;
  }
  // For an unknown type the stored type text itself is shown.
  return chapterTypeShortLabel(chapter.chapterType).value_or(chapter.chapterType);
}

std::string getChapterHeading(const Chapter& chapter, int numberedIndex,
                              const ResolvedLabels& labels) {
  std::string heading = getChapterLabel(chapter, numberedIndex, labels);
  if (!chapter.title.empty()) {
    heading += ": ";
    heading += chapter.title;
  }
  return heading;
}

// A number outside the range of a style falls back to digits, which also protects the word tables
// from bad indexes. An unknown style gives plain digits too.
std::string formatChapterNumber(int index, std::string_view style) {
  if (style == "none")
    return {};
  if (style == "romanUpper" || style == "romanLower") {
    // Above 3999 the numerals would need four or more M in a row.
    if (index < 1 || index > 3999)
      return std::to_string(index);
    std::string out = roman(index);
    if (style == "romanLower") {
      // Shifting by the distance between the alphabets works because `roman` produces only the
      // capitals A to Z.
      for (char& c : out)
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  if (style == "spelledOut") {
    if (index < 1 || index > 100)
      return std::to_string(index);
    return spelledOut(index);
  }
  if (style == "ordinal") {
    // Beyond fifty the digits take a suffix instead of words, so 51 becomes "51st".
    if (index < 1 || index > 50)
      return std::to_string(index) + std::string(ordinalSuffix(index));
    return ordinalWords(index);
  }
  return std::to_string(index);
}

HeadingConfig HeadingConfig::forParts() {
  HeadingConfig config;
  config.numberingStyle = "spelledOut";
  config.separator = "";
  config.layout = "stacked";
  return config;
}

// `config` arrives holding the defaults and is returned with the valid entries laid over it. A
// missing key or a value of the wrong type keeps its default, but the texts themselves are not
// checked against known styles or layouts.
HeadingConfig headingConfigFromJson(const nlohmann::json& json, HeadingConfig config) {
  if (!json.is_object())
    return config;
  auto text = [&](const char* key, std::string& out) {
    const auto it = json.find(key);
    // The type is tested first because `get` throws when the value is of another kind.
    if (it != json.end() && it->is_string())
      out = it->get<std::string>();
  };
  auto flag = [&](const char* key, bool& out) {
    const auto it = json.find(key);
    if (it != json.end() && it->is_boolean())
      out = it->get<bool>();
  };
  text("numberingStyle", config.numberingStyle);
  flag("showLabel", config.showLabel);
  flag("showNumber", config.showNumber);
  flag("showTitle", config.showTitle);
  text("separator", config.separator);
  text("layout", config.layout);
  text("numberPrefix", config.numberPrefix);
  text("numberSuffix", config.numberSuffix);
  text("titlePage", config.titlePage);
  return config;
}

StructuredHeading getStructuredHeading(const Chapter& chapter, int numberedIndex,
                                       const ResolvedLabels& labels, const HeadingConfig& config) {
  StructuredHeading heading;
  heading.layout = config.layout;
  heading.separator = config.separator;
  heading.titlePage = config.titlePage;
  heading.title = config.showTitle ? chapter.title : std::string();
  if (!isNumberedType(chapter.chapterType)) {
    // The label and number switches are not consulted here, so a prologue keeps its name even when
    // chapter labels are hidden.
    heading.label = chapterTypeLabel(chapter.chapterType).value_or(labels.chapter);
  } else {
    heading.label = numberedLabel(labels.chapter, numberedIndex, config);
  }
  return heading;
}

// `partIndex` has to count from 1, because `numberedLabel` leaves out the number for zero or less.
StructuredHeading getStructuredPartHeading(const Part& part, int partIndex,
                                           const ResolvedLabels& labels,
                                           const HeadingConfig& config) {
  StructuredHeading heading;
  heading.layout = config.layout;
  heading.separator = config.separator;
  heading.title = config.showTitle ? part.title : std::string();
  heading.label = numberedLabel(labels.part, partIndex, config);
  return heading;
}

std::string composeInlineHeading(std::string_view label, std::string_view title,
                                 std::string_view separator) {
  if (title.empty())
    return std::string(label);
  if (label.empty())
    return std::string(title);
  std::string out(label);
  // The separator attaches to the label and a space follows it: "Chapter 3" with ":" and "The
  // Storm" gives "Chapter 3: The Storm". With no separator a single space remains, and when either
  // side is empty the separator is dropped.
  if (separator.empty()) {
    out += ' ';
  } else {
    out += separator;
    out += ' ';
  }
  out += title;
  return out;
}

} // namespace folio::model
