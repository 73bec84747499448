#include "typeset/fonts.h"
#include "typeset/typeset.h"

#include "design/style_model.h"
#include "pdf_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace folio::typeset {
namespace {

// The build copies the shipped faces beside the executables; a caller's own setting wins.
[[maybe_unused]] const bool kShippedFontsFound = [] {
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  return true;
}();

using testing::pdfFonts;
using testing::pdfText;

/// The substitute standing in for `family` in this process's font set, or "" when the system
/// provides the family itself.
std::string substituteOf(const FontSetInfo& info, const std::string& family) {
  for (const auto& [catalogue, substitute] : info.substitutions)
    if (catalogue == family)
      return substitute;
  return "";
}

/// The PostScript family prefix of a shipped family ("TeX Gyre Termes" → "TeXGyreTermes").
std::string postscriptPrefix(std::string family) {
  family.erase(std::remove(family.begin(), family.end(), ' '), family.end());
  return family;
}

TEST(CatalogueSubstitutes, CoverEveryCatalogueFamilyAndGeneric) {
  auto model = design::StyleModel::load(std::filesystem::path(FOLIO_SOURCE_DIR) / "resources");
  ASSERT_TRUE(model.ok());
  std::set<std::string> covered;
  for (const auto& [family, substitute] : catalogueSubstitutes())
    covered.insert(family);
  ASSERT_FALSE((model.value())->fonts().empty());
  for (const design::FontEntry& entry : (model.value())->fonts()) {
    EXPECT_TRUE(covered.count(entry.id)) << entry.id;
    EXPECT_TRUE(covered.count(entry.category)) << entry.category;
  }
}

TEST(FontSet, SubstitutedFamiliesAreEmbeddedWithTheirText) {
  FontSetInfo info = fontSet();
  ASSERT_GT(info.faceCount, 0);

  struct Case {
    std::string family;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Georgia", "Quiet rain over Georgia hills"},
      {"Palatino", "Lanterns along the Palatino road"},
      {"Garamond", "Old letters in Garamond ink"},
      {"Helvetica Neue", "Signs painted in Helvetica Neue"},
      {"Courier New", "Typed slowly in Courier New"},
  };
  std::string source = "#set page(width: 12cm, height: auto, margin: 1cm)\n";
  for (const Case& c : cases)
    source += "#text(font: \"" + c.family + "\")[" + c.text + "]\n\n#text(font: \"" + c.family +
              "\", weight: \"bold\", style: \"italic\")[" + c.family + " bold italic]\n\n";
  Result<folio::typeset::CompiledPdf> result = compilePdf(source, {});
  ASSERT_TRUE(result.ok()) << result.error().message;

  std::vector<testing::PdfFont> fonts = pdfFonts(result.value().pdf);
  ASSERT_FALSE(fonts.empty());
  for (const testing::PdfFont& font : fonts)
    EXPECT_TRUE(font.embedded) << font.name;

  std::string text = pdfText(result.value().pdf);
  for (const Case& c : cases) {
    EXPECT_NE(text.find(c.text), std::string::npos) << c.text << "\n" << text;
    // Set in the machine's own face of the family, or else in its substitute.
    std::string substitute = substituteOf(info, c.family);
    std::string prefix = postscriptPrefix(substitute.empty() ? c.family : substitute);
    bool found = std::any_of(fonts.begin(), fonts.end(), [&](const testing::PdfFont& f) {
      return f.name.rfind(prefix, 0) == 0;
    });
    EXPECT_TRUE(found) << c.family << " should be set in " << prefix;
  }
}

/// Text of the four scripts no catalogue substitute covers whole (Arabic none of them).
struct ScriptSample {
  const char* script;
  const char* text;
};
const ScriptSample kScriptSamples[] = {
    {"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
    {"Arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
    {"Greek", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
    {"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"},
};

/// pdftotext's text without the embedding marks it puts around right-to-left runs, and
/// without spaces: it spaces a word set in two faces by guesswork.
std::string comparable(std::string text) {
  for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", " "})
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.erase(at, std::string_view(mark).size());
  return text;
}

/// Compiles the samples in the body face and checks each is set in an embedded face; returns
/// the PDF's font names.
std::vector<std::string> expectScriptsSet() {
  std::string source = "#set page(width: 12cm, height: auto, margin: 1cm)\n#set text(font: "
                       "(\"Georgia\", \"Times New Roman\", \"serif\"))\n";
  for (const ScriptSample& sample : kScriptSamples)
    source += std::string(sample.script) + ": " + sample.text + "\n\n";
  Result<folio::typeset::CompiledPdf> result = compilePdf(source, {});
  EXPECT_TRUE(result.ok()) << result.error().message;
  const std::string text = comparable(pdfText(result.value().pdf));
  for (const ScriptSample& sample : kScriptSamples)
    EXPECT_NE(text.find(comparable(sample.text)), std::string::npos) << sample.script << "\n"
                                                                     << text;
  std::vector<std::string> names;
  for (const testing::PdfFont& font : pdfFonts(result.value().pdf)) {
    EXPECT_TRUE(font.embedded) << font.name;
    names.push_back(font.name);
  }
  return names;
}

bool hasFontStartingWith(const std::vector<std::string>& names, const std::string& prefix) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

TEST(FontSet, ScriptsTheBookFacesLackAreSetInAFallbackFace) {
  const std::vector<std::string> names = expectScriptsSet();
  // The body face, and the fallback the compiler takes for Arabic (no book face has it).
  EXPECT_TRUE(hasFontStartingWith(names, "TeXGyreTermes") || hasFontStartingWith(names, "Georgia"));
  EXPECT_TRUE(hasFontStartingWith(names, "DejaVuSans")) << ::testing::PrintToString(names);
}

TEST(FontSet, IsBuiltOnceAndNotRescanned) {
  FontSetInfo first = fontSet();
  ASSERT_GT(first.faceCount, 0);

  // Were the set rebuilt, an empty font folder and no system scan would leave it empty.
  const char* oldDir = std::getenv("FOLIOFORGE_FONTS_DIR");
  std::string savedDir = oldDir ? oldDir : "";
  ::setenv("FOLIOFORGE_FONTS_DIR", "/nonexistent-folio-fonts", 1);
  ::setenv("FOLIOFORGE_NO_SYSTEM_FONTS", "1", 1);
  FontSetInfo second = fontSet();
  Result<folio::typeset::CompiledPdf> result =
      compilePdf("#set text(font: \"Georgia\")\nStill here.", {});
  if (oldDir)
    ::setenv("FOLIOFORGE_FONTS_DIR", savedDir.c_str(), 1);
  else
    ::unsetenv("FOLIOFORGE_FONTS_DIR");
  ::unsetenv("FOLIOFORGE_NO_SYSTEM_FONTS");

  EXPECT_EQ(second.faceCount, first.faceCount);
  EXPECT_EQ(second.buildSeconds, first.buildSeconds);
  EXPECT_EQ(second.substitutions, first.substitutions);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_NE(pdfText(result.value().pdf).find("Still here."), std::string::npos);
}

// The font set is built once per process, so a bare machine is tried in a child process: this
// same test binary, with the system scan switched off, running only BareMachineChild.
TEST(FontSet, BareMachineStillSetsCatalogueFamilies) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string output = testing::run("FOLIOFORGE_NO_SYSTEM_FONTS=1 FOLIO_TYPESET_CHILD=1 '" + self +
                                    "' --gtest_filter='BareMachineChild.*' 2>&1");
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(BareMachineChild, SubstitutesEveryCatalogueFamily) {
  if (!std::getenv("FOLIO_TYPESET_CHILD"))
    GTEST_SKIP() << "runs in the child process of BareMachineStillSetsCatalogueFamilies";
  FontSetInfo info = fontSet();
  // Only shipped faces: nothing the system has can provide a catalogue family.
  for (const auto& [family, substitute] : catalogueSubstitutes())
    EXPECT_EQ(substituteOf(info, family), substitute) << family;

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Georgia", "TeXGyreTermes"},  {"Palatino", "TeXGyrePagella"}, {"Garamond", "EBGaramond12"},
      {"Helvetica", "TeXGyreHeros"}, {"Courier", "TeXGyreCursor"},
  };
  for (const auto& [family, postscript] : cases) {
    Result<folio::typeset::CompiledPdf> result =
        compilePdf("#set text(font: \"" + family + "\")\nA line in " + family + ".", {});
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_NE(pdfText(result.value().pdf).find("A line in " + family + "."), std::string::npos);
    std::vector<testing::PdfFont> fonts = pdfFonts(result.value().pdf);
    ASSERT_EQ(fonts.size(), 1u) << family;
    EXPECT_EQ(fonts[0].name.rfind(postscript, 0), 0u) << fonts[0].name;
    EXPECT_TRUE(fonts[0].embedded);
  }
  // The shipped fallback faces alone give every script a face.
  const std::vector<std::string> names = expectScriptsSet();
  EXPECT_TRUE(hasFontStartingWith(names, "TeXGyreTermes")) << ::testing::PrintToString(names);
  EXPECT_TRUE(hasFontStartingWith(names, "DejaVuSans")) << ::testing::PrintToString(names);
}

} // namespace
} // namespace folio::typeset
