// The Word export of a record: the pictures the record carries placed, the file written
// atomically, SVG ornaments drawn by the typesetter's renderer.

#include "../storage/storage_test_support.h"
#include "docx_test_support.h"
#include "export/docx_export.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace folio::exporting {
namespace {

using namespace docx_test;
namespace fs = std::filesystem;
using storage::testing::ScratchDir;

// A project folder inside a scratch folder. The order of the members matters: dir is initialised
// from scratch, which must therefore be declared first.
struct Project {
  ScratchDir scratch;
  fs::path dir = scratch.path() / "book";
  Project() {
    fs::create_directories(dir / "assets/images");
    std::ofstream(dir / "assets/images/map.png", std::ios::binary) << readFixture("picture.png");
    // Lies beside the project folder, not in it, so "../secret.png" names a file that really
    // exists; leaving it out cannot be put down to a missing file.
    std::ofstream(scratch.path() / "secret.png", std::ios::binary) << readFixture("picture.png");
    fs::create_symlink(scratch.path() / "secret.png", dir / "assets/images/link.png");
  }
};

// Replaces the first scene of the sample book with one paragraph and an img for each source, in
// the given order. The sources go into the markup unescaped, so they must not contain quotes.
BookData bookWithPictures(const std::vector<std::string>& sources) {
  BookData book = sampleBook();
  std::string html = "<p>Pictures follow.</p>";
  for (const std::string& src : sources)
    html += "<img src=\"" + src + "\" alt=\"alt " + src + "\">";
  book.chapters[0].scenes[0] = scene(html);
  return book;
}

TEST(DocxExport, WritesTheDocumentWithItsPictures) {
  Project project;
  // One source inside the project and one that climbs out of it.
  BookData book = bookWithPictures({"assets/images/map.png", "../secret.png"});
  // As the builder leaves the record: the picture it read, and an empty entry for the one it
  // refused (and already warned about).
  book.images["assets/images/map.png"] = {readFixture("picture.png"), "png"};
  // The key is present without any bytes, which tells the export to leave the picture out without
  // a second warning.
  book.images["../secret.png"] = {};
  const fs::path out = project.scratch.path() / "out" / "book.docx";
  fs::create_directories(out.parent_path());
  // The target already exists, so the export has to replace it and not fail or append.
  std::ofstream(out) << "an older export";
  Result<std::vector<std::string>> r = exportDocx(book, out.string());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().empty()) << "the builder's warning is the only one: " << r.value().front();
  Parsed doc;
  parse(storage::testing::readBytes(out), doc);
  ASSERT_TRUE(doc.ok);
  std::size_t media = 0;
  for (const auto& [name, bytes] : doc.parts) {
    if (name.starts_with("word/media/")) {
      ++media;
      EXPECT_EQ(bytes, readFixture("picture.png"));
    }
  }
  // Two sources but one packed picture: the refused one leaves no part behind.
  EXPECT_EQ(media, 1u);
  // Nothing but the document is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST(DocxExport, RefusesARelativeOutputPath) {
  Project project;
  Result<std::vector<std::string>> r = exportDocx(sampleBook(), "book.docx");
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error().message.empty());
  // A relative path would be resolved against the working directory, so that is where a stray file
  // would appear.
  EXPECT_FALSE(fs::exists("book.docx"));
}

TEST(DocxExport, SvgOrnamentsBecomePictures) {
  Project project;
  BookData book = sampleBook();
  // The drawing has a viewBox but no width or height, so its proportions can come only from the 40
  // by 20 box.
  book.ornamentLibrary["leaf"] =
      OrnamentData{"svg",
                   "*",
                   "*",
                   1.0,
                   std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 20\">"
                               "<rect width=\"40\" height=\"20\" fill=\"currentColor\"/></svg>"),
                   "svg"};
  // The ornament is drawn only where a style names it; this puts it on the scene breaks, where the
  // check below looks.
  book.styles["scene_break"] = style({{"ornamentation", {{"ornament", "leaf"}}}});
  const fs::path out = project.scratch.path() / "leaf.docx";
  Result<std::vector<std::string>> r = exportDocx(book, out.string());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().empty()) << r.value().front();
  Parsed doc;
  parse(storage::testing::readBytes(out), doc);
  // The blip element is what refers to a picture part, so finding one in the scene break paragraph
  // means a picture stands there and not the fallback character.
  pugi::xml_node blip = doc.withStyle("SceneBreak").at(0).select_node(".//a:blip").node();
  ASSERT_TRUE(blip);
  auto png = std::find_if(doc.parts.begin(), doc.parts.end(),
                          [](const auto& e) { return e.first.ends_with(".png"); });
  ASSERT_NE(png, doc.parts.end());
  auto info = sniffRaster(png->second);
  ASSERT_TRUE(info);
  // 300 by 150 keeps the 2 to 1 shape of the viewBox.
  EXPECT_EQ(info->width, 300);
  EXPECT_EQ(info->height, 150);
}

} // namespace
} // namespace folio::exporting
