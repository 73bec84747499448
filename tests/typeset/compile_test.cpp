#include "typeset/typeset.h"

#include "pdf_tools.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <vector>

namespace folio::typeset {
namespace {

// Initialising a namespace-scope constant runs this before main, and so before a test can cause
// fonts to be looked up. Nothing reads the constant, hence the attribute. The final 0 leaves a
// value already set in the environment alone.
[[maybe_unused]] const bool kShippedFontsFound = [] {
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  return true;
}();

using testing::pdfText;

// Has a 40 by 20 view box and no width or height of its own, so its 2:1 shape fixes the height for
// a requested width: 80 gives 40, 300 gives 150.
const char* kWideSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20">)"
                       R"(<rect width="40" height="20" fill="#704214"/></svg>)";

// The error is compared as a whole, so each case fixes the wording, the position and the hint
// together.
struct ErrorCase {
  const char* name;
  std::string source;
  std::string error;
};

TEST(CompilePdf, ErrorsAreReportedWithLineColumnAndFirstHint) {
  const std::vector<ErrorCase> cases = {
      {"error on the third line", "First line.\n\nThird #nosuchthing here.\n",
       "Typst compilation error: unknown variable: nosuchthing at line 3:8"},
      {"column counts bytes", "é\n#nosuchthing",
       "Typst compilation error: unknown variable: nosuchthing at line 2:2"},
      {"two errors joined", "#let = 1\n#let = 2\n",
       "Typst compilation error: expected pattern at line 1:5, expected pattern at line 2:5"},
      {"first hint only", "$ab$",
       "Typst compilation error: unknown variable: ab at line 1:2 (hint: if you meant to display "
       "multiple letters as is, try adding spaces between each letter: `a b`)"},
      {"no current date", "#datetime.today()",
       "Typst compilation error: unable to get the current date at line 1:2"},
  };
  for (const ErrorCase& c : cases) {
    Result<folio::typeset::CompiledPdf> result = compilePdf(c.source, {});
    EXPECT_EQ(result.error().message, c.error) << c.name;
  }
}

TEST(CompilePdf, OnlyEnvironmentFilesAreReadable) {
  const std::map<std::string, std::string> files = {{"ornament-a.svg", kWideSvg}};
  // The hint is the compiler's own wording for every refused read.
  const std::string denied = "failed to load file (access denied)";
  const std::string hint = " (hint: cannot read file outside of project root)";
  const std::vector<ErrorCase> cases = {
      {"file not handed over", "#image(\"secret.png\")",
       "Typst compilation error: " + denied + " at line 1:8" + hint},
      {"system file", "#read(\"/etc/passwd\")",
       "Typst compilation error: " + denied + " at line 1:7" + hint},
      {"escaping the root", "#read(\"../../../etc/hostname\")",
       "Typst compilation error: " + denied + " at line 1:7" + hint},
      {"other sources", "#include \"chapter.typ\"",
       "Typst compilation error: file not found (searched at chapter.typ) at line 1:10"},
  };
  for (const ErrorCase& c : cases) {
    Result<folio::typeset::CompiledPdf> result = compilePdf(c.source, files);
    EXPECT_EQ(result.error().message, c.error) << c.name;
  }
}

TEST(CompilePdf, EnvironmentImagesAreUsed) {
  Result<std::string> png = svgToPng(kWideSvg, 80);
  ASSERT_TRUE(png.ok()) << png.error().message;
  const std::map<std::string, std::string> files = {{"ornament-a.png", png.value()},
                                                    {"ornament-b.svg", kWideSvg}};
  Result<folio::typeset::CompiledPdf> result =
      compilePdf("#set page(width: 8cm, height: auto)\n"
                 "Before.\n#image(\"ornament-a.png\", width: 2cm)\n"
                 "#image(\"/ornament-b.svg\", width: 2cm)\nAfter.\n",
                 files);
  ASSERT_TRUE(result.ok()) << result.error().message;
  testing::TempFile file(result.value().pdf, ".pdf");
  std::string images = testing::run("pdfimages -list " + testing::quoted(file.path()));
  // The raster image appears as one 80 × 40 image; the vector one as drawing, not an image.
  EXPECT_NE(images.find("   80    40 "), std::string::npos) << images;
  std::string text = pdfText(result.value().pdf);
  EXPECT_NE(text.find("Before."), std::string::npos);
  EXPECT_NE(text.find("After."), std::string::npos);
}

TEST(CompilePdf, ConcurrentCompilesEachGetTheirOwnDocument) {
  std::vector<std::future<Result<folio::typeset::CompiledPdf>>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [i] {
      return compilePdf("Document number " + std::to_string(i) + " of four.", {});
    }));
  for (int i = 0; i < 4; ++i) {
    Result<folio::typeset::CompiledPdf> result = runs[i].get();
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_NE(
        pdfText(result.value().pdf).find("Document number " + std::to_string(i) + " of four."),
        std::string::npos);
  }
}

// A layout that trips an assertion inside the compiler: the export fails with a message and the
// process lives on to compile the next document.
TEST(CompilePdf, CompilerPanicBecomesAnError) {
  Result<folio::typeset::CompiledPdf> result =
      compilePdf("#figure({\n  show: pad.with(50%)\n  show: block.with(inset: "
                 "1cm)\n  grid(h(1fr), stack())\n})\n",
                 {});
  EXPECT_EQ(
      result.error().message.rfind("PDF generation error: the compiler stopped unexpectedly (", 0),
      0u)
      << result.error().message;
  Result<folio::typeset::CompiledPdf> next = compilePdf("Still working.", {});
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_NE(pdfText(next.value().pdf).find("Still working."), std::string::npos);
}

/// Width and height from a PNG's header chunk.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
  // PNG stores numbers with the highest byte first. The cast to unsigned char matters for bytes
  // from 0x80 up: a height of 150 ends in 0x96, which as a negative char would set all the higher
  // bits.
  auto at = [&png](size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(png[offset + i]);
    return value;
  };
  // 24 bytes are the least that holds both numbers: 8 of signature, 4 of chunk length, 4 of chunk
  // type, then the width at 16 and the height at 20. Anything else yields 0 by 0, which matches no
  // expected size.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return {0, 0};
  return {at(16), at(20)};
}

TEST(SvgToPng, ScalesToTheRequestedWidth) {
  Result<std::string> png = svgToPng(kWideSvg, 300);
  ASSERT_TRUE(png.ok()) << png.error().message;
  EXPECT_EQ(pngSize(png.value()), std::make_pair(300u, 150u));
}

TEST(SvgToPng, BadInputIsAnError) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"not an image", 100}, {"", 100}, {kWideSvg, 0}, {kWideSvg, -5}, {kWideSvg, 100000}};
  for (const auto& [svg, width] : cases) {
    Result<std::string> png = svgToPng(svg, width);
    EXPECT_FALSE(png.ok()) << svg << " " << width;
  }
}

TEST(RasterToPng, WebpBecomesAPngOfTheSameSizeThatTheCompilerEmbeds) {
  const std::string webp = testing::webpPicture();
  ASSERT_EQ(webp.size(), 162u);
  Result<std::string> png = rasterToPng(webp);
  ASSERT_TRUE(png.ok()) << png.error().message;
  EXPECT_EQ(pngSize(png.value()), std::make_pair(24u, 16u));
  // A PNG passes through as a PNG of the same size.
  Result<std::string> again = rasterToPng(png.value());
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(pngSize(again.value()), std::make_pair(24u, 16u));

  Result<folio::typeset::CompiledPdf> result =
      compilePdf("#image(\"scene.png\", width: 3cm)\n", {{"scene.png", png.value()}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  testing::TempFile file(result.value().pdf, ".pdf");
  std::string images = testing::run("pdfimages -list " + testing::quoted(file.path()));
  EXPECT_NE(images.find("   24    16 "), std::string::npos) << images;
}

TEST(RasterToPng, UnreadableOrOversizedPicturesAreSentences) {
  std::string truncated = testing::webpPicture().substr(0, 40);
  // A lossless header claiming 12000 × 12000 pixels (144 megapixels).
  std::string huge = testing::webpPicture().substr(0, 25);
  const unsigned bits = 11999u | (11999u << 14);
  for (int i = 0; i < 4; ++i)
    huge[21 + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "The picture is not in a format the export can read (PNG, JPEG, GIF or WebP)."},
      {"plain text",
       "The picture is not in a format the export can read (PNG, JPEG, GIF or WebP)."},
      {kWideSvg, "The picture is not in a format the export can read (PNG, JPEG, GIF or WebP)."},
      {truncated, "The picture could not be read"},
      {huge, "The picture is larger than 100 megapixels."},
  };
  for (const auto& [bytes, message] : cases) {
    Result<std::string> png = rasterToPng(bytes);
    EXPECT_EQ(png.error().message.substr(0, message.size()), message) << bytes.size();
  }
}

} // namespace
} // namespace folio::typeset
