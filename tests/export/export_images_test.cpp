// Pictures in every export: the record reads the pictures the content places once, through the
// project's path confinement, with WebP turned into PNG; the PDF, the EPUB and the Word document
// all carry them, and so do WebP ornaments.

#include "../typeset/pdf_tools.h"
#include "../typeset/picture_fixtures.h"
#include "epub_test_support.h"
#include "export/book_builder.h"
#include "export/docx_writer.h"
#include "export/pdf_export.h"
#include "export/typst_generator.h"
#include "typeset/typeset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

namespace folio::exporting {
namespace {

namespace fs = std::filesystem;
namespace pdf = folio::typeset::testing;

const unsigned char kTinyGifBytes[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A JPEG made by poppler from a one-colour page, so no binary fixture is needed.
std::string jpegPicture(const fs::path& dir) {
  // A page that fails to compile gives an empty string, which the caller's check of the JPEG
  // signature then reports.
  Result<folio::typeset::CompiledPdf> page =
      typeset::compilePdf("#set page(width: 1cm, height: 0.5cm, fill: rgb(\"#704214\"))\n", {});
  if (!page.ok())
    return {};
  const fs::path pdfFile = dir / "page.value().pdf";
  std::ofstream(pdfFile, std::ios::binary) << page.value().pdf;
  // With -singlefile pdftoppm adds no page number, so the result is exactly "page.jpg".
  pdf::run("pdftoppm -jpeg -r 72 -singlefile " + pdf::quoted(pdfFile) + " " +
           pdf::quoted(dir / "page"));
  return readBytes(dir / "page.jpg");
}

// Sets up a project folder on disk and a BookSource with one scene that places usable, refused and
// unreadable pictures. The tests call build() to get the record and hand it to one exporter each.
// A test that needs more changes the source before build(), since the pictures are collected
// there.
class ExportImages : public ::testing::Test {
protected:
  // The last argument 0 keeps a value that is already set, so the environment can point the tests
  // at other folders.
  static void SetUpTestSuite() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
    ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  }

  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    base = fs::temp_directory_path() / ("folio-export-images-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // The project lies one level below base, so that a file in base is outside it yet reachable by
    // "../".
    dir = base / "project";
    fs::create_directories(dir / "assets/images");
    fs::create_directories(dir / "assets/ornaments");
    source.projectDir = dir;
    file("assets/images/lantern.webp", typeset::testing::webpPicture());
    file("assets/images/picture.png", readBytes(FOLIO_FIXTURES_DIR "/export/docx/picture.png"));
    file("assets/images/dot.gif",
         std::string(reinterpret_cast<const char*>(kTinyGifBytes), sizeof kTinyGifBytes));
    // The name says PNG but the content is text, which shows that the bytes decide and not the
    // extension.
    file("assets/images/notes.png", "not a picture at all");
    file("assets/ornaments/wave.webp", typeset::testing::webpPicture());
    // A real picture beside the project: a path reaching it must still be refused.
    std::ofstream(base / "outside.png", std::ios::binary)
        << readBytes(FOLIO_FIXTURES_DIR "/export/docx/picture.png");

    design::OrnamentDefinition wave;
    wave.id = wave.name = "wave";
    wave.type = "image";
    wave.value = "assets/ornaments/wave.webp";
    wave.previewText = "~";
    source.customOrnaments.push_back(wave);

    model::Chapter c = model::createChapter("Lanterns", std::nullopt);
    c.id = "c1";
    source.manuscript.chapters.push_back(c);
    model::Scene s = model::createScene("c1", 0);
    s.id = "s1";
    // The first alt text holds quotes, a backslash and a "#", characters that need care in Typst
    // source. The pictures after "in the line" are the four that must be left out, each for its
    // own cause or form of path.
    s.content = "<p>The road was dark.</p>"
                "<img src=\"assets/images/lantern.webp\" alt=\"A &quot;lantern&quot; \\ #glow\" "
                "data-width-percent=\"60\" data-image-align=\"right\">"
                "<img src=\"assets/images/picture.png\" alt=\"Map\">"
                "<p>A dot <img src=\"assets/images/dot.gif\" alt=\"dot\"> in the line.</p>"
                "<img src=\"../outside.png\" alt=\"Escaped\">"
                "<img src=\"https://example.com/remote.png\" alt=\"Remote\">"
                "<img src=\"assets/images/missing.png\" alt=\"Missing\">"
                "<img src=\"assets/images/notes.png\" alt=\"Notes\">"
                "<div class=\"ornament-block\" data-ornament-id=\"wave\" "
                "data-ornament-size=\"1\"></div>"
                "<p>The end.</p>";
    source.manuscript.scenes.push_back(s);
  }
  void TearDown() override { fs::remove_all(base); }

  // The folder of the path has to exist already; SetUp() creates the two that are used.
  void file(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }

  // Turns the source into the record the exporters read and keeps the builder's warnings in the
  // member, where each call replaces those of the call before.
  BookData build(std::string_view target = "print") {
    Result<BookBuild> built = buildBookData(source, {}, target);
    EXPECT_TRUE(built.ok()) << built.error().message;
    warnings = built.value().warnings;
    return built.ok() ? built.value().book : BookData{};
  }

  fs::path base;
  fs::path dir;
  BookSource source;
  std::vector<std::string> warnings;
};

// Looks for a part of a message, so the tests needn't repeat the whole wording.
bool hasWarningWith(const std::vector<std::string>& warnings, std::string_view part) {
  for (const std::string& w : warnings)
    if (w.find(part) != std::string::npos)
      return true;
  return false;
}

TEST_F(ExportImages, RecordHoldsTheProjectPicturesWithWebpAsPng) {
  BookData book = build();

  struct Case {
    const char* src;
    const char* kind; // empty: left out
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"assets/images/lantern.webp", "png", nullptr},
      {"assets/images/picture.png", "png", nullptr},
      {"assets/images/dot.gif", "gif", nullptr},
      {"../outside.png", "", "The picture \"../outside.png\" is not a file of the project"},
      {"https://example.com/remote.png", "",
       "The picture \"https://example.com/remote.png\" is not a file of the project"},
      {"assets/images/missing.png", "",
       "The picture \"assets/images/missing.png\" could not be read"},
      {"assets/images/notes.png", "",
       "The picture \"assets/images/notes.png\" is not a PNG, JPEG, GIF, WebP or SVG image"},
  };
  for (const Case& c : cases) {
    // Refused pictures have an entry too, with an empty kind, so a lookup by path finds them and
    // leftOut() tells them apart from those with data.
    ASSERT_TRUE(book.images.contains(c.src)) << c.src;
    const ExportImage& image = book.images.at(c.src);
    EXPECT_EQ(image.kind, c.kind) << c.src;
    EXPECT_EQ(image.leftOut(), std::string_view(c.kind).empty()) << c.src;
    if (c.warning) {
      EXPECT_TRUE(hasWarningWith(warnings, c.warning)) << c.src;
    }
  }
  // One warning for each of the four left-out pictures and none for the three that were kept.
  EXPECT_EQ(warnings.size(), 4u);
  // A PNG is taken over byte for byte; no decoding and encoding again takes place.
  EXPECT_EQ(book.images.at("assets/images/picture.png").bytes,
            readBytes(FOLIO_FIXTURES_DIR "/export/docx/picture.png"));
  // The key keeps the path used in the content, ending in ".webp", while the bytes behind it are
  // already PNG.
  EXPECT_TRUE(book.images.at("assets/images/lantern.webp").bytes.starts_with("\x89PNG"));

  ASSERT_TRUE(book.ornamentLibrary.contains("wave"));
  const OrnamentData& wave = book.ornamentLibrary.at("wave");
  EXPECT_EQ(wave.imageExt, "png");
  // The data is optional, so this has to stop the test before the next line dereferences it.
  ASSERT_TRUE(wave.imageData);
  EXPECT_TRUE(wave.imageData->starts_with("\x89PNG"));
}

TEST_F(ExportImages, DocumentPlacesPicturesTheRecordCarriesAndNamesTheRest) {
  BookData book = build();
  const std::string document = generateTypstDocument(book);
  // Path order numbers the files: dot.gif, lantern.webp, picture.png.
  EXPECT_NE(document.find("#align(right)[#fit-picture(\"scene-image-2.png\", 60%, "
                          "\"A \\\"lantern\\\" \\\\ #glow\")]"),
            std::string::npos)
      << document;
  // Without width and alignment attributes a picture standing alone is centred at 100 %, unlike
  // the lantern above with its 60 % at the right.
  EXPECT_NE(document.find("#align(center)[#fit-picture(\"scene-image-3.png\", 100%, \"Map\")]"),
            std::string::npos);
  // The dot stands inside a paragraph, so it goes into a box, which keeps it in the line; a block
  // would break the paragraph.
  EXPECT_NE(document.find("#box(width: 100%)[#fit-picture(\"scene-image-1.gif\", 100%, "
                          "\"dot\")]"),
            std::string::npos);
  // A picture that was left out is replaced by its alt text in emphasis, so the reader sees that
  // something belongs there.
  for (const char* alt : {"Escaped", "Remote", "Missing", "Notes"})
    EXPECT_NE(document.find(std::string("#emph[") + alt + "]"), std::string::npos) << alt;
  EXPECT_EQ(document.find("outside.png"), std::string::npos);
}

TEST_F(ExportImages, PdfEmbedsWebpJpegPngAndGifPictures) {
  const std::string jpeg = jpegPicture(base);
  // Checked first, so that a failing tool shows up as such and not as a picture missing from the
  // PDF.
  ASSERT_TRUE(jpeg.starts_with("\xFF\xD8\xFF")) << "pdftoppm made no JPEG";
  file("assets/images/page.jpg", jpeg);
  // Appended before build(), which reads the scene and the file; added later, the picture would
  // not be in the record.
  source.manuscript.scenes[0].content +=
      "<img src=\"assets/images/page.jpg\" alt=\"Page\" data-width-percent=\"30\">";

  BookData book = build();
  const fs::path out = base / "book.pdf";
  Result<WrittenPdf> result = exportPdf(book, out);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const std::string list = pdf::run("pdfimages -list " + pdf::quoted(out));
  // The WebP scene picture and the WebP ornament (24 × 16 each), the PNG (40 × 30), the GIF
  // (1 × 1) and the JPEG, which stays a JPEG ("jpeg" encoding) in the PDF.
  std::regex twentyFour(R"(\n\s*\d+\s+\d+\s+image\s+24\s+16\s)");
  // Each picture is one row of the list, so the distance between the iterators is the number of
  // rows with a 24 × 16 picture.
  auto found = std::distance(std::sregex_iterator(list.begin(), list.end(), twentyFour),
                             std::sregex_iterator());
  EXPECT_EQ(found, 2) << list;
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(image\s+40\s+30\s)"))) << list;
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(image\s+1\s+1\s)"))) << list;
  // The columns after the size are colour space, components, bits and encoding: three components
  // of 8 bits, stored as JPEG.
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(image\s+\d+\s+\d+\s+\S+\s+3\s+8\s+jpeg)")))
      << list;
  const std::string text = pdf::pdfText(readBytes(out));
  EXPECT_NE(text.find("Escaped"), std::string::npos) << "a refused picture shows its text";
}

TEST_F(ExportImages, EpubPacksWebpAsPngAndPassesEpubcheck) {
  BookData book = build("ebook");
  EpubOptions options = testing::fixedOptions();
  Result<EpubBook> epub = writeEpub(book, options);
  ASSERT_TRUE(epub.ok()) << epub.error().message;
  // The streamed front() is evaluated only when the expectation fails, so an empty list is not
  // touched by it.
  EXPECT_TRUE(epub.value().warnings.empty())
      << "the builder has already named every left-out picture: " << epub.value().warnings.front();
  const auto entries = testing::readZip(epub.value().bytes);
  const auto* opf = testing::findEntry(entries, "OEBPS/content.opf");
  ASSERT_TRUE(opf);
  EXPECT_EQ(opf->data.find("image/webp"), std::string::npos) << opf->data;
  // The ornament is filed under its id, "wave", and its WebP source has become PNG in both the
  // file name and the media type.
  EXPECT_NE(opf->data.find("href=\"images/wave.png\" media-type=\"image/png\""), std::string::npos)
      << opf->data;
  int pngPictures = 0;
  for (const auto& entry : entries) {
    // Scene pictures are numbered as image-1, image-2 and so on, so the ornament's wave.png is not
    // counted here.
    if (entry.name.starts_with("OEBPS/images/image-") && entry.name.ends_with(".png")) {
      EXPECT_TRUE(entry.data.starts_with("\x89PNG")) << entry.name;
      ++pngPictures;
    }
  }
  EXPECT_EQ(pngPictures, 2) << "the WebP and the PNG scene pictures";
  // When epubcheck is missing just this last step is left out; the checks above still count.
  if (auto check = testing::runEpubcheck(epub.value().bytes, "export-images")) {
    EXPECT_EQ(check->status, 0) << check->output;
  }
}

TEST_F(ExportImages, WordDocumentCarriesWebpAsPng) {
  BookData book = build();
  Result<DocxDocument> docx = generateDocx(book, {});
  ASSERT_TRUE(docx.ok()) << docx.error().message;
  // The builder has already reported this picture, so a second warning from the Word writer would
  // tell the user the same thing twice.
  for (const std::string& w : docx.value().warnings)
    EXPECT_EQ(w.find("assets/images/missing.png"), std::string::npos) << "named twice: " << w;
  // A Word document is a ZIP archive as well, so the reader made for EPUB files serves here too.
  const auto entries = testing::readZip(docx.value().bytes);
  int png = 0, gif = 0;
  for (const auto& entry : entries) {
    if (!entry.name.starts_with("word/media/"))
      continue;
    // Name and signature must agree; WebP bytes packed under a ".png" name would not be counted.
    if (entry.name.ends_with(".png") && entry.data.starts_with("\x89PNG"))
      ++png;
    if (entry.name.ends_with(".gif"))
      ++gif;
  }
  // The WebP scene picture, the PNG and the WebP ornament; the GIF is its own kind.
  EXPECT_EQ(png, 3);
  EXPECT_EQ(gif, 1);
}

} // namespace
} // namespace folio::exporting
