/*
 * Supplies the Typst bridge with its font settings and turns the bridge's text answer into a
 * FontSetInfo. fontSet collects the shipped folder, the system font switch and the substitute
 * table, calls folio_typst_font_set and passes the output to parseDescription. That text has one
 * record per line, with tab-separated fields of which the first names the kind.
 */
#include "typeset/fonts.h"

#include "design/resources.h"
#include "typeset/typeset.h"

#include <folio_typst.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace folio::typeset {

namespace {

constexpr std::string_view kTermes = "TeX Gyre Termes";
constexpr std::string_view kPagella = "TeX Gyre Pagella";
// The compiler names families by the fonts' own family name, which carries the optical size.
constexpr std::string_view kGaramond = "EB Garamond 12";
constexpr std::string_view kHeros = "TeX Gyre Heros";
constexpr std::string_view kCursor = "TeX Gyre Cursor";

// Empty fields are kept, so the result has one more field than the line has tabs, and an empty
// line gives one empty field. The views point into the caller's text.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos)
      return fields;
    line.remove_prefix(tab + 1);
  }
}

FontSetInfo parseDescription(std::string_view text) {
  FontSetInfo info;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline. Then end is npos, and end + 1 would wrap to 0, remove
    // nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<std::string_view> fields = splitFields(line);
    // Lines of another kind, or with an unexpected number of fields, are ignored.
    if (fields.size() == 2 && fields[0] == "faces") {
      // If the field holds no number, from_chars leaves faceCount at 0.
      std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), info.faceCount);
    } else if (fields.size() == 2 && fields[0] == "seconds") {
      // from_chars ignores the process locale, which the host sets from the environment.
      std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), info.buildSeconds);
    } else if (fields.size() == 3 && fields[0] == "substitution") {
      // These must be copies, because the fields point into the bridge's buffer, which fontSet
      // frees after parsing.
      info.substitutions.emplace_back(std::string(fields[1]), std::string(fields[2]));
    }
  }
  return info;
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& catalogueSubstitutes() {
  // Metric and stylistic neighbours: Termes for the Times-like faces, Pagella for the
  // old-style book faces, Heros for every sans, Cursor for every monospace.
  static const std::vector<std::pair<std::string, std::string>> table = [] {
    std::vector<std::pair<std::string, std::string>> t;
    auto add = [&t](std::initializer_list<std::string_view> families, std::string_view with) {
      for (std::string_view family : families)
        t.emplace_back(std::string(family), std::string(with));
    };
    add({"Georgia", "Times New Roman", "Times", "serif"}, kTermes);
    add({"Palatino", "Iowan Old Style", "Baskerville", "Charter", "Hoefler Text", "Cochin"},
        kPagella);
    add({"Garamond", "EB Garamond"}, kGaramond);
    add({"Helvetica Neue", "Helvetica", "Avenir", "Futura", "Gill Sans", "Optima", "Verdana",
         "sans-serif"},
        kHeros);
    add({"Courier New", "Courier", "Menlo", "Monaco", "monospace"}, kCursor);
    return t;
  }();
  return table;
}

std::filesystem::path shippedFontsDirectory() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("FOLIOFORGE_FONTS_DIR"); env && *env)
    return std::filesystem::path(env);
  return design::resourceDirectory() / "fonts";
}

bool systemFontsEnabled() {
  const char* env = std::getenv("FOLIOFORGE_NO_SYSTEM_FONTS");
  // Only the exact value "1" turns system fonts off; "0", "true" or an empty value leaves them on.
  return !(env && std::string_view(env) == "1");
}

FontSetInfo fontSet() {
  const std::string dir = shippedFontsDirectory().string();
  std::vector<FolioTypstSubstitute> substitutes;
  // The entries borrow their characters from the static table, which outlives the call.
  for (const auto& [family, substitute] : catalogueSubstitutes())
    substitutes.push_back({family.c_str(), substitute.c_str()});
  FolioTypstFontConfig config{dir.c_str(), systemFontsEnabled() ? 1 : 0, substitutes.data(),
                              substitutes.size()};

  FolioTypstBuffer out{};
  int32_t status = folio_typst_font_set(&config, &out);
  std::string_view text(reinterpret_cast<const char*>(out.data), out.len);
  FontSetInfo info = status == 0 ? parseDescription(text) : FontSetInfo{};
  // The buffer is released on failure too, and only after parsing, since text points into it. A
  // failed call leaves faceCount at 0, which compilePdf reports as having no fonts.
  folio_typst_buffer_free(out);
  return info;
}

} // namespace folio::typeset
