/*
 * Feeds damaged, oversized and malformed input to the DOCX and EPUB readers and to the archive and
 * XML code, and checks that each is refused in a defined way. The reader tests write a file, read
 * it and compare the full error message, while the lower-level tests look at ZipFault, XmlStatus
 * or resolved paths. Input that must still be accepted stands beside the refused kind, so a limit
 * that is too strict fails as well as one that is too loose.
 */
#include "import/readers.h"
#include "import/xml_reader.h"
#include "import/zip_reader.h"

#include "test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace folio::importing {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// The messages are compared in full, so a change of wording in the readers has to be made here
// too. The size and markup messages are expected from both the DOCX and the EPUB reader.
constexpr const char* kNotDocx = "This file is not a Word document (.docx) or is damaged.";
constexpr const char* kTooLarge = "This file is too large to import, or it is damaged.";
constexpr const char* kUnsafe = "This file contains markup that cannot be imported safely.";

// Each level names the one below ten times. The base is 3 characters, lol1 gives 30, and lol9
// gives 3 times 10 to the 9th, about three billion, from less than a kilobyte of declarations. The
// root passed in must refer to lol9, or nothing would expand.
std::string entityBomb(std::string_view root) {
  std::string out = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  out += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int i = 2; i <= 9; ++i) {
    out += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j)
      out += "&lol" + std::to_string(i - 1) + ";";
    out += "\">";
  }
  out += "]>";
  out += root;
  return out;
}

// Each step opens two elements, so a depth of 600 puts the paragraph 1202 elements deep, counting
// document and body. The XML is well formed, which leaves the nesting as the reason for a refusal.
std::string deepXml(int depth) {
  std::string out = "<?xml version=\"1.0\"?><w:document " + std::string(kWordNs) + "><w:body>";
  for (int i = 0; i < depth; ++i)
    out += "<w:sdt><w:sdtContent>";
  out += "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  for (int i = 0; i < depth; ++i)
    out += "</w:sdtContent></w:sdt>";
  return out + "</w:body></w:document>";
}

TEST(HostileDocx, EachGivesItsErrorQuickly) {
  TempDir dir;
  // The sound document is written first because its bytes feed the truncated case, and because it
  // is read again after the loop.
  DocxFile good;
  good.body = textPara("Hello.");
  good.write(dir / "good.docx");
  const std::string goodBytes = readBytes(dir / "good.docx");

  struct Case {
    std::string name;
    // A function and not ready-made bytes, so each large file is built when its turn comes. The
    // truncated case captures goodBytes by reference, which works because that string outlives the
    // table.
    std::function<void(const fs::path&)> make;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"zip bomb",
       [](const fs::path& f) {
         DocxFile d;
         // 48u << 20 is 50,331,648 letters. A run of one letter deflates to a tiny part of that,
         // so the file on disk stays small and the limit has to act on the unpacked size.
         d.body = "<w:p><w:r><w:t>" + std::string(48u << 20, 'a') + "</w:t></w:r></w:p>";
         d.write(f);
       },
       kTooLarge},
      {"entity bomb",
       [](const fs::path& f) {
         DocxFile d;
         auto entries = d.entries();
         for (ZipEntry& e : entries) {
           if (e.name == "word/document.xml") {
             e.data = entityBomb(
                 "<w:document " + std::string(kWordNs) +
                 "><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>");
           }
         }
         writeZip(f, entries);
       },
       kUnsafe},
      {"any doctype in a part",
       [](const fs::path& f) {
         DocxFile d;
         auto entries = d.entries();
         for (ZipEntry& e : entries) {
           if (e.name == "word/styles.xml") {
             // A doctype must stand between the XML declaration and the root element, hence the
             // insertion just after "?>". This relies on the styles part starting with a
             // declaration. It has no entities, so the doctype alone is enough for the refusal,
             // even outside the main part.
             e.data.insert(e.data.find("?>") + 2,
                           "<!DOCTYPE w:styles SYSTEM \"file:///etc/passwd\">");
           }
         }
         writeZip(f, entries);
       },
       kUnsafe},
      {"nesting past the limit",
       [](const fs::path& f) {
         DocxFile d;
         auto entries = d.entries();
         for (ZipEntry& e : entries) {
           if (e.name == "word/document.xml")
             e.data = deepXml(600);
         }
         writeZip(f, entries);
       },
       kUnsafe},
      {"truncated archive",
       [&](const fs::path& f) { writeBytes(f, goodBytes.substr(0, goodBytes.size() / 2)); },
       kNotDocx},
      {"no document.xml",
       [](const fs::path& f) {
         writeZip(f, {{"[Content_Types].xml", "<Types/>"}, {"word/styles.xml", "<w:styles/>"}});
       },
       kNotDocx},
      {"garbage with a docx name",
       [](const fs::path& f) {
         // The formula gives the same bytes on every run, in the range 0 to 250, and the largest
         // product, 99999 * 7919, still fits in a 32-bit int.
         std::string bytes;
         for (int i = 0; i < 100000; ++i)
           bytes += static_cast<char>((i * 7919) % 251);
         writeBytes(f, bytes);
       },
       kNotDocx},
      {"empty file", [](const fs::path& f) { writeBytes(f, ""); }, kNotDocx},
      {"document that is not XML",
       [](const fs::path& f) {
         // The archive is sound and the expected part is there, but its tags are never closed.
         // That gives the message about a damaged document, not the one about a file that is no
         // Word document.
         writeZip(f, {{"word/document.xml", "<w:document><w:body><w:p>"}});
       },
       "This Word document is damaged and cannot be imported."},
      {"too many entries",
       [](const fs::path& f) {
         DocxFile d;
         d.body = textPara("x");
         auto entries = d.entries();
         // The added entries are empty, so the number of parts is what trips the limit and not
         // their size.
         for (int i = 0; i < 10001; ++i)
           entries.push_back({"word/media/e" + std::to_string(i), ""});
         writeZip(f, entries);
       },
       "This file holds too many parts to import."},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "hostile.docx";
    c.make(file);
    // The clock starts after the file has been made, so building and compressing the 48 MiB case
    // does not count against the reader.
    const auto start = Clock::now();
    const Result<ReaderOutput> result = readDocx(file);
    const double seconds = secondsSince(start);
    std::printf("[ time     ] %-26s %.3f s\n", c.name.c_str(), seconds);
    EXPECT_EQ(result.error().message, c.error) << c.name;
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_LT(seconds, 10.0) << c.name; // sanity bound only; timings belong to benchmarks
  }
  // Without this check, a reader that refused every file would still pass much of the test.
  EXPECT_TRUE(readDocx(dir / "good.docx").ok());
}

TEST(HostileDocx, DamagedBytesAnywhereGiveAnErrorNotACrash) {
  TempDir dir;
  DocxFile good;
  good.body = textPara(std::string(4000, 'x') + " and more words to compress.");
  good.write(dir / "good.docx");
  const std::string bytes = readBytes(dir / "good.docx");
  // Cut short at several points (the directory lost, or only its last byte).
  for (const std::size_t size :
       {bytes.size() / 10, bytes.size() / 2, bytes.size() * 9 / 10, bytes.size() - 1}) {
    writeBytes(dir / "cut.docx", bytes.substr(0, size));
    const Result<ReaderOutput> result = readDocx(dir / "cut.docx");
    EXPECT_FALSE(result.ok()) << size;
  }
  // A flipped byte inside the document's compressed data fails its checksum.
  const std::size_t at = bytes.find("word/document.xml") + 40;
  std::string flipped = bytes;
  // Exclusive or with a non-zero value changes the byte whatever it was, so the damage is certain.
  flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
  writeBytes(dir / "flipped.docx", flipped);
  const Result<ReaderOutput> result = readDocx(dir / "flipped.docx");
  EXPECT_FALSE(result.ok());
  // Which step notices the damage depends on where the flipped byte lands, so either message is
  // accepted.
  EXPECT_THAT(result.error().message,
              ::testing::AnyOf("This Word document is damaged and cannot be imported.", kNotDocx));
}

TEST(HostileEpub, EntityBombAndBombedChapterAreRefused) {
  TempDir dir;
  const std::string opf = opfXml({{"c1", "c1.xhtml", "application/xhtml+xml"}}, {"c1"});
  struct Case {
    std::string name;
    std::vector<ZipEntry> entries;
    std::string error;
  };
  // The entity bomb is tried in a chapter and in the package file, since both are parsed as XML.
  // The package case needs no chapter entry: the refusal has to come before any chapter is looked
  // up.
  const std::vector<Case> cases = {
      {"entity bomb chapter",
       {{"META-INF/container.xml", containerXml("content.opf")},
        {"content.opf", opf},
        {"c1.xhtml", entityBomb("<html><body><p>&lol9;</p></body></html>")}},
       kUnsafe},
      {"entity bomb package",
       {{"META-INF/container.xml", containerXml("content.opf")},
        {"content.opf", entityBomb("<package>&lol9;</package>")}},
       kUnsafe},
      {"zip bomb chapter",
       {{"META-INF/container.xml", containerXml("content.opf")},
        {"content.opf", opf},
        {"c1.xhtml", xhtml("<p>" + std::string(48u << 20, ' ') + "</p>")}},
       kTooLarge},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "hostile.epub";
    writeZip(file, c.entries);
    const auto start = Clock::now();
    const Result<ReaderOutput> result = readEpub(file);
    std::printf("[ time     ] %-26s %.3f s\n", c.name.c_str(), secondsSince(start));
    EXPECT_EQ(result.error().message, c.error) << c.name;
  }
  // The bytes begin with the signature of a ZIP entry, so looking at the start of the file is not
  // enough to accept it.
  writeBytes(dir / "garbage.epub", "PK\x03\x04 not really");
  EXPECT_EQ(readEpub(dir / "garbage.epub").error().message,
            "This file is not an EPUB book or is damaged.");
}

TEST(ZipArchive, EntryNamesThatLeaveTheArchiveAreNeverAddressable) {
  TempDir dir;
  writeZip(dir / "a.zip", {{"../evil.txt", "x"},
                           {"/abs.txt", "x"},
                           {"a/../../up.txt", "x"},
                           {"dir\\win.txt", "win"},
                           {"./a/./b.txt", "b"},
                           {"ok.txt", "ok"}});
  // The fault is an output argument that the test looks at just after a failed read, never after a
  // successful one.
  ZipFault fault;
  auto zip = ZipArchive::open(dir / "a.zip", fault);
  ASSERT_TRUE(zip);
  // Three of the six entries climb out or are absolute and are not listed. In the others, a
  // backslash becomes a slash and "." segments are dropped, so "./a/./b.txt" is found as
  // "a/b.txt".
  EXPECT_THAT(zip->entryPaths(),
              ::testing::UnorderedElementsAre("dir/win.txt", "a/b.txt", "ok.txt"));
  EXPECT_FALSE(zip->contains("../evil.txt"));
  EXPECT_EQ(zip->read("a/b.txt", fault), std::optional<std::string>("b"));
  // The entry "../evil.txt" must not become reachable under its name without the dots, so this
  // lookup finds nothing and reports Missing.
  EXPECT_FALSE(zip->read("evil.txt", fault));
  EXPECT_EQ(fault, ZipFault::Missing);
}

TEST(ZipArchive, ResolvingReferences) {
  struct Case {
    const char* base;
    const char* ref;
    std::optional<std::string> path;
  };
  // The base is a folder ending in a slash, or empty for the root. From "OEBPS/", "../../x" climbs
  // two levels from a depth of one and has no path. The backslash reference would end at "x" in
  // the root if its segments were counted, yet it is refused, unlike backslashes in entry names.
  // An empty reference has no path, and a trailing slash is dropped.
  const Case cases[] = {
      {"OEBPS/text/", "../images/a.png", "OEBPS/images/a.png"},
      {"OEBPS/", "./c1.xhtml", "OEBPS/c1.xhtml"},
      {"OEBPS/", "../../x", std::nullopt},
      {"", "../x", std::nullopt},
      {"OEBPS/", "/etc/passwd", std::nullopt},
      {"OEBPS/", "http://example.com/a.png", std::nullopt},
      {"OEBPS/", "C:/x.png", std::nullopt},
      {"OEBPS/", "a\\..\\..\\x", std::nullopt},
      {"OEBPS/", "", std::nullopt},
      {"OEBPS/", "dir/", "OEBPS/dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveArchivePath(c.base, c.ref), c.path) << c.base << " + " << c.ref;
  }
  // Valid escapes are decoded, including %2F to a slash. "%zz" is not hexadecimal and "%4" is cut
  // short, so both stay as they are.
  EXPECT_EQ(percentDecode("a%20b%2Fc%zz%4"), "a b/c%zz%4");
}

TEST(ZipArchive, SizeLimitsHoldWhileInflating) {
  TempDir dir;
  // Compressible, but under the ratio: 2 MiB of varied text stays readable...
  std::string text;
  // The product is unsigned and wraps at 32 bits, giving scattered numbers such as 0 and
  // 2654435761. Their digits compress far less than a repeated letter, which keeps the text under
  // the ratio limit.
  for (int i = 0; text.size() < (2u << 20); ++i)
    text += std::to_string(i * 2654435761u) + " ";
  // ...while a run of one letter is a bomb once it passes the ratio floor.
  writeZip(dir / "z.zip", {{"text.txt", text}, {"bomb.txt", std::string(8u << 20, 'a')}});
  ZipFault fault;
  auto zip = ZipArchive::open(dir / "z.zip", fault);
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->read("text.txt", fault)->size(), text.size());
  EXPECT_FALSE(zip->read("bomb.txt", fault));
  EXPECT_EQ(fault, ZipFault::TooLarge);

  // The archive-wide budget counts every read.
  ZipLimits limits;
  // The budget is one and a half times the text. The first read fits; the second would bring the
  // total to twice the text and is refused, so reading the same entry again is counted again.
  limits.maxTotalBytes = text.size() + text.size() / 2;
  zip = ZipArchive::open(dir / "z.zip", fault, limits);
  ASSERT_TRUE(zip);
  EXPECT_TRUE(zip->read("text.txt", fault));
  EXPECT_FALSE(zip->read("text.txt", fault));
  EXPECT_EQ(fault, ZipFault::TooLarge);
}

TEST(XmlReader, DoctypePolicies) {
  pugi::xml_document doc;
  const std::string plain =
      "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html><body>&nbsp;</body></html>";
  const std::string subset = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>";
  // With references left undecoded, the nbsp text reaches the caller as written, as the check on
  // child_value shows. This mode accepts a doctype that merely names an external DTD, but still
  // refuses one with an internal subset. The default options refuse both.
  XmlParseOptions xhtml;
  xhtml.doctype = DoctypePolicy::AllowWithoutSubset;
  xhtml.decodeReferences = false;
  EXPECT_EQ(parseXml(plain, doc, xhtml), XmlStatus::Ok);
  EXPECT_STREQ(doc.child("html").child("body").child_value(), "&nbsp;");
  EXPECT_EQ(parseXml(subset, doc, xhtml), XmlStatus::Refused);
  EXPECT_EQ(parseXml(plain, doc), XmlStatus::Refused);
  EXPECT_EQ(parseXml("<a><b></a>", doc), XmlStatus::Malformed);
  // UTF-16 documents are checked the same way.
  std::string utf16 = "\xFF\xFE";
  for (char c : subset) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(parseXml(utf16, doc), XmlStatus::Refused);
}

} // namespace
} // namespace folio::importing
