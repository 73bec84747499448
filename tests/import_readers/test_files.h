/*
 * Builds small DOCX and EPUB packages as strings and writes them to a folder that lasts as long as
 * one test. Markup helpers such as run, para and style produce fragments; DocxFile wraps them into
 * the parts of a package, and opfXml, containerXml and xhtml do the same job for books. The result
 * is a list of ZipEntry values, which a test may alter before writeZip turns it into an archive.
 * Apart from the few places that use xmlText, strings are inserted as raw markup, so a caller can
 * produce broken XML on purpose and must escape whatever should be plain text.
 */
#pragma once
// Small DOCX and EPUB files written by the tests themselves, so each case shows the markup it
// exercises.

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace folio::importing::testing {

namespace fs = std::filesystem;

// The name is the full path inside the archive with forward slashes by convention, though it is
// written as given, and data holds the uncompressed bytes.
struct ZipEntry {
  std::string name;
  std::string data;
};

/// Writes the entries as a ZIP archive (deflated), replacing `file`.
inline void writeZip(const fs::path& file, const std::vector<ZipEntry>& entries) {
  // The ASSERT macros return from this function only, which is why it returns void; the calling
  // test carries on after a failure here.
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const ZipEntry& e : entries) {
    // The final 0 tells libzip not to take over the buffer. It reads the bytes only when the
    // archive is closed, so the entries must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    ASSERT_NE(source, nullptr);
    // Once added, the source belongs to the archive and must not be freed here. No overwrite flag
    // is given, so a second entry with the same name makes this call fail.
    ASSERT_GE(zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << e.name;
  }
  // The compression and the writing of the file happen in this call, so most I/O errors surface
  // here.
  ASSERT_EQ(zip_close(zip), 0);
}

// The stream is closed when the function returns, so the bytes are on hand for a reader opened
// straight afterwards.
inline void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened yields an empty string, not an error.
inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A folder of its own per test, removed afterwards.
class TempDir {
public:
  // Must be constructed while a test is running, because the folder is named after the current
  // test. Two objects alive in one test would share a path, and the second would wipe the files of
  // the first.
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of parameterized tests contain slashes, which would otherwise turn into nested
    // folders.
    for (char& c : name) {
      if (c == '/')
        c = '-';
    }
    // The process id keeps test processes running side by side apart, as in
    // folio-readers-1234-HostileDocx-EachGivesItsErrorQuickly.
    path_ =
        fs::temp_directory_path() / ("folio-readers-" + std::to_string(::getpid()) + "-" + name);
    // Files left by an interrupted run that had the same process id are cleared first.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload taking an error code reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Only joins the path; nothing is created on disk.
  fs::path operator/(const std::string& name) const { return path_ / name; }

private:
  fs::path path_;
};

// ---- DOCX ---------------------------------------------------------------------------------

inline constexpr const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// Works in a single pass over the input, so the ampersands it adds are not escaped again: a<b & c
// becomes a&lt;b &amp; c. Quotes are escaped as well, which lets style() use it inside an
// attribute.
inline std::string xmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

/// A run of plain text.
inline std::string run(std::string_view text, std::string_view rPr = {}) {
  // The properties come before the text, as WordprocessingML requires, and go in as raw markup
  // while the text is escaped. Without xml:space="preserve", leading and trailing spaces of the
  // run could be dropped.
  std::string out = "<w:r>";
  if (!rPr.empty())
    out += "<w:rPr>" + std::string(rPr) + "</w:rPr>";
  out += "<w:t xml:space=\"preserve\">" + xmlText(text) + "</w:t></w:r>";
  return out;
}

/// A paragraph with the given style id (none when empty) and inline markup.
inline std::string para(std::string_view inlines, std::string_view styleId = {},
                        std::string_view extraPPr = {}) {
  std::string out = "<w:p>";
  // The properties element is left out altogether when there is nothing to put in it. Where it is
  // present, the style reference comes first, which is its place in the schema.
  if (!styleId.empty() || !extraPPr.empty()) {
    out += "<w:pPr>";
    if (!styleId.empty())
      out += "<w:pStyle w:val=\"" + std::string(styleId) + "\"/>";
    out += extraPPr;
    out += "</w:pPr>";
  }
  out += inlines;
  out += "</w:p>";
  return out;
}

// Takes plain text, unlike para(), which expects finished markup; the escaping happens in run().
inline std::string textPara(std::string_view text, std::string_view styleId = {}) {
  return para(run(text), styleId);
}

/// A style definition for styles.xml.
inline std::string style(std::string_view id, std::string_view name, std::string_view basedOn = {},
                         std::string_view inner = {}, std::string_view type = "paragraph") {
  // Only the display name is escaped. The id and the parent id are inserted as given, and inner is
  // raw markup such as paragraph or run properties.
  std::string out = "<w:style w:type=\"" + std::string(type) + "\" w:styleId=\"" + std::string(id) +
                    "\"><w:name w:val=\"" + xmlText(name) + "\"/>";
  if (!basedOn.empty())
    out += "<w:basedOn w:val=\"" + std::string(basedOn) + "\"/>";
  out += inner;
  out += "</w:style>";
  return out;
}

// The string fields are raw XML fragments, and a default object already gives a complete document
// with an empty body. Setting numbering, footnotes or endnotes adds both the part and the
// relationship that leads to it.
struct DocxFile {
  std::string body;
  std::string styles; // extra <w:style> elements
  std::string docDefaultsRPr;
  std::string numbering;     // inner of <w:numbering>, empty for no part
  std::string footnotes;     // inner of <w:footnotes>
  std::string endnotes;      // inner of <w:endnotes>
  std::string relationships; // extra <Relationship> elements of document.xml
  std::vector<ZipEntry> extra;

  // Returns a fresh list on each call, so a test can replace the data of one part without touching
  // this object.
  std::vector<ZipEntry> entries() const {
    std::vector<ZipEntry> out;
    out.push_back({"[Content_Types].xml",
                   "<?xml version=\"1.0\"?><Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    out.push_back({"_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/officeDocument\" "
                   "Target=\"word/document.xml\"/></Relationships>"});
    // The section properties are the last child of the body, where WordprocessingML expects them,
    // so the caller's markup goes in front.
    out.push_back({"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                        "standalone=\"yes\"?><w:document " +
                                            std::string(kWordNs) + "><w:body>" + body +
                                            "<w:sectPr/></w:body></w:document>"});
    std::string stylesXml = "<?xml version=\"1.0\"?><w:styles " + std::string(kWordNs) + ">";
    if (!docDefaultsRPr.empty()) {
      stylesXml += "<w:docDefaults><w:rPrDefault><w:rPr>" + docDefaultsRPr +
                   "</w:rPr></w:rPrDefault></w:docDefaults>";
    }
    // Normal and two headings are present in every file. Outline levels count from 0, so Heading1
    // has 0 and Heading2 has 1. Caller styles follow them and should use other ids.
    stylesXml +=
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>" +
        styles + "</w:styles>";
    out.push_back({"word/styles.xml", stylesXml});
    // The relationships are collected while the optional parts are added and are written once the
    // set is known. Targets are relative to the word folder, so numbering.xml means
    // word/numbering.xml.
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    if (!numbering.empty()) {
      out.push_back({"word/numbering.xml", "<?xml version=\"1.0\"?><w:numbering " +
                                               std::string(kWordNs) + ">" + numbering +
                                               "</w:numbering>"});
      rels += "<Relationship Id=\"rIdNum\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>";
    }
    if (!footnotes.empty()) {
      out.push_back({"word/footnotes.xml", "<?xml version=\"1.0\"?><w:footnotes " +
                                               std::string(kWordNs) + ">" + footnotes +
                                               "</w:footnotes>"});
      rels += "<Relationship Id=\"rIdFn\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/footnotes\" Target=\"footnotes.xml\"/>";
    }
    if (!endnotes.empty()) {
      out.push_back({"word/endnotes.xml", "<?xml version=\"1.0\"?><w:endnotes " +
                                              std::string(kWordNs) + ">" + endnotes +
                                              "</w:endnotes>"});
      rels += "<Relationship Id=\"rIdEn\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/endnotes\" Target=\"endnotes.xml\"/>";
    }
    // The ids rIdStyles, rIdNum, rIdFn and rIdEn may already be taken here, so extra relationships
    // need ids of their own.
    rels += relationships + "</Relationships>";
    out.push_back({"word/_rels/document.xml.rels", rels});
    // Extra entries add to the package and cannot replace a part: a repeated name makes writeZip
    // fail.
    for (const ZipEntry& e : extra)
      out.push_back(e);
    return out;
  }

  void write(const fs::path& file) const { writeZip(file, entries()); }
};

// ---- EPUB ---------------------------------------------------------------------------------

inline std::string containerXml(std::string_view opfPath) {
  return "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
         "full-path=\"" +
         std::string(opfPath) +
         "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

/// An OPF with the given manifest items (id, href, media type) and spine idrefs.
inline std::string
opfXml(const std::vector<std::tuple<std::string, std::string, std::string>>& items,
       const std::vector<std::string>& spine, std::string_view version = "3.0") {
  std::string out = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                    "version=\"" +
                    std::string(version) +
                    "\" unique-identifier=\"id\"><metadata "
                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title>"
                    "</metadata><manifest>";
  // The manifest values are not escaped. The id "nav" is special: that item is marked as the
  // navigation document of an EPUB 3 book.
  for (const auto& [id, href, type] : items) {
    out += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\"";
    if (id == "nav")
      out += " properties=\"nav\"";
    out += "/>";
  }
  out += "</manifest><spine>";
  // The spine sets the reading order. Its ids are not checked against the manifest, so a dangling
  // reference can be written.
  for (const std::string& ref : spine)
    out += "<itemref idref=\"" + ref + "\"/>";
  out += "</spine></package>";
  return out;
}

// The prolog goes between the XML declaration and the root element, which is the place for a
// doctype. The body is raw markup.
inline std::string xhtml(std::string_view body, std::string_view prolog = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(prolog) +
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Head "
         "title</title></head><body>" +
         std::string(body) + "</body></html>";
}

/// Seconds since `start`, for the log.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
  // The steady clock does not jump when the system time is changed, so the result cannot be
  // negative.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace folio::importing::testing
