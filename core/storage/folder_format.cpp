/*
 * Derives the names of stored files and folders from titles, types, positions and ids. Title-based
 * names start from slugify, with a fallback when nothing of the title survives. Clashes are
 * settled by firstFreeName, which asks a callback supplied by the caller, so nothing here looks at
 * the disk itself. An id can contain arbitrary characters, so the functions that build on one
 * check the finished name and may return an error.
 */
#include "storage/folder_format.h"

#include "content/utf8.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace folio::storage {
namespace {

/// The white space of the slug rule: ASCII white space and the Unicode space separators,
/// including the no-break spaces and the byte-order mark that pasted titles carry.
bool isSlugSpace(char32_t c) {
  switch (c) {
  case ' ':
  case '\t':
  case '\n':
  case '\v':
  case '\f':
  case '\r':
  case 0x00A0:
  case 0x1680:
  case 0x2028:
  case 0x2029:
  case 0x202F:
  case 0x205F:
  case 0x3000:
  case 0xFEFF:
    return true;
  default:
    return c >= 0x2000 && c <= 0x200A;
  }
}

// Capitals are absent because slugify lower-cases first; one that reached this test would be
// dropped.
bool isSlugChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string lowerCase(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out;
  if (ascii) {
    out.reserve(text.size());
    for (char c : text)
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  const std::string valid = content::utf8::sanitize(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
  // The root locale gives the same name on every machine. Turkish rules would turn "I" into a
  // dotless letter outside ASCII, which slugify then drops.
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
  return out;
}

const char* kDigits = "0123456789";

// Three digits are a minimum, not a limit: order 11 gives "012--" and order 999 gives "1000--".
std::string orderPrefix(int order) { return fmt::format("{:03d}--", order + 1); }

} // namespace

std::string slugify(std::string_view text) {
  const std::string lowered = lowerCase(text);
  // Trim, then turn each run of white space into one "-" while dropping what is not kept.
  std::string out;
  out.reserve(lowered.size());
  bool pendingDash = false;
  std::size_t i = 0;
  while (i < lowered.size()) {
    const char32_t c = content::utf8::next(lowered, i);
    if (isSlugSpace(c)) {
      // White space is only remembered here and written before the next character, so leading and
      // trailing runs leave no dash.
      pendingDash = !out.empty();
      continue;
    }
    if (pendingDash) {
      out += '-';
      pendingDash = false;
    }
    if (c < 0x80 && isSlugChar(static_cast<char>(c)))
      out += static_cast<char>(c);
  }
  // Dropped characters can leave dashes side by side: "Salt & Sea" is "salt--sea" at this point
  // and becomes "salt-sea". Dashes typed in the title are merged and trimmed the same way.
  std::string collapsed;
  collapsed.reserve(out.size());
  for (char c : out) {
    if (c == '-' && (collapsed.empty() || collapsed.back() == '-'))
      continue;
    collapsed += c;
  }
  while (!collapsed.empty() && collapsed.back() == '-')
    collapsed.pop_back();
  return collapsed;
}

bool isStoredName(std::string_view name) {
  // A backslash is an ordinary character in POSIX names but a separator on Windows, so a name with
  // one would not mean the same entry on both.
  return isSafeSegment(name) && name.front() != '.' && name.find('\\') == std::string_view::npos &&
         content::utf8::isValid(name);
}

// An empty callback means that nothing is taken. The loop has no upper bound, so the callback must
// answer false for some candidate.
std::string firstFreeName(const std::string& base, std::string_view extension,
                          const NameTaken& taken) {
  std::string name = base + std::string(extension);
  for (int n = 2; taken && taken(name); ++n)
    name = fmt::format("{}-{}{}", base, n, extension);
  return name;
}

std::string chapterDirBaseName(std::string_view title, std::string_view chapterType) {
  std::string base = slugify(title);
  if (base.empty())
    base = slugify(chapterType.empty() ? std::string_view("chapter") : chapterType);
  if (base.empty() && isStoredName(chapterType) && chapterType != "_unassigned") {
    // Serves a type written without ASCII letters or digits, such as "глава", whose slug is empty.
    base = std::string(chapterType);
  }
  if (base.empty())
    base = "chapter";
  return base;
}

std::string chapterDirName(std::string_view title, std::string_view chapterType,
                           const NameTaken& taken) {
  return firstFreeName(chapterDirBaseName(title, chapterType), "", taken);
}

std::string sceneFileName(int order, std::string_view title) {
  std::string slug = slugify(title);
  if (slug.empty())
    slug = "untitled";
  return orderPrefix(order) + slug + ".md";
}

std::string sectionFileName(int order, std::string_view type) {
  std::string slug = slugify(type);
  if (slug.empty())
    slug = "section";
  return orderPrefix(order) + slug + ".md";
}

// The callback must not count the record's own file as taken. If it did, "mara.json" would lose
// its place and the save would move on to "mara-2.json". The fallback is used as it stands,
// without slugging, so it must already suit a file name.
std::string sideRecordFileName(std::string_view name, std::string_view fallback,
                               const std::optional<std::string>& current, const NameTaken& taken) {
  std::string base = slugify(name);
  if (base.empty())
    base = std::string(fallback);
  if (current && !(taken && taken(*current))) {
    const std::string_view cur = *current;
    const std::string exact = base + ".json";
    if (cur == exact)
      return *current;
    // base-N.json with N >= 2 is the same name after a clash.
    const std::string prefix = base + "-";
    // The size test guarantees at least one character between prefix and extension, so front()
    // below is valid. For the base "mara", "mara-3.json" yields "3" and is kept, while
    // "mara-1.json" and "mara-02.json" are not forms that firstFreeName produces.
    if (cur.size() > prefix.size() + 5 && cur.substr(0, prefix.size()) == prefix &&
        cur.substr(cur.size() - 5) == ".json") {
      const std::string_view number = cur.substr(prefix.size(), cur.size() - prefix.size() - 5);
      if (number.find_first_not_of(kDigits) == std::string_view::npos && number.front() != '0' &&
          number != "1") {
        return *current;
      }
    }
  }
  return firstFreeName(base, ".json", taken);
}

Result<std::string> notebookFileName(std::string_view title, std::string_view id) {
  std::string slug = slugify(title);
  if (slug.empty())
    slug = "item";
  const std::string name = fmt::format("{}-{}.json", slug, id.substr(0, 6));
  // The empty id needs its own test, since the name would still look complete, as in "item-.json".
  // The cut at six counts bytes; if it splits a multi-byte character, the UTF-8 check in
  // isStoredName refuses the name.
  if (id.empty() || !isStoredName(name)) {
    return Error{codes::kInvalidPath, "The notebook item's id cannot be used as a file name.",
                 std::string(id)};
  }
  return name;
}

Result<std::string> chatFileName(std::string_view id) {
  const std::string name = fmt::format("chat-{}.json", id.substr(0, 8));
  if (id.empty() || !isStoredName(name)) {
    return Error{codes::kInvalidPath, "The conversation's id cannot be used as a file name.",
                 std::string(id)};
  }
  return name;
}

Result<std::string> templateFileName(std::string_view id) {
  const std::string name = std::string(id) + ".json";
  // The id begins the name here, so one that starts with "." is refused.
  if (id.empty() || !isStoredName(name)) {
    return Error{codes::kInvalidPath, "The style template's id cannot be used as a file name.",
                 std::string(id)};
  }
  return name;
}

// What the slug dropped cannot be recovered, and a clash suffix stays as a word: "storm-2" gives
// "Storm 2".
std::string titleFromDirname(std::string_view dirname) {
  std::string spaced(dirname);
  for (char& c : spaced) {
    if (c == '-')
      c = ' ';
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(content::utf8::sanitize(spaced));
  bool wordStart = true;
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    const int32_t width = U16_LENGTH(c);
    if (c == ' ') {
      wordStart = true;
    } else if (wordStart) {
      // u_toupper maps one code point to one code point, so "ß" stays as it is. Later letters of a
      // word are left alone.
      const UChar32 upper = u_toupper(c);
      if (upper != c)
        u.replace(i, width, icu::UnicodeString(upper));
      wordStart = false;
    }
    // The width is read again because the capital may take a different number of UTF-16 units than
    // the letter it replaced.
    i += U16_LENGTH(u.char32At(i));
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}

} // namespace folio::storage
