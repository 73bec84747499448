/*
 * Gives tests a styled BookData to export and a searchable view of the package that comes out.
 * sampleBook() combines classicStyles() with chapters made by chapter() and scene(), and returns a
 * fresh value that a test may alter freely. For the way back, parse() unpacks the bytes with
 * unzip() and loads word/document.xml into a Parsed, whose queries find nothing before that.
 * Including the header also sets the resources directory during static initialisation, unless the
 * environment already names one.
 */
#pragma once
// Shared by the DOCX tests: a small book made by hand, and the package read back.

#include "content/html_parser.h"
#include "export/book_data.h"
#include "export/docx_writer.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace folio::exporting::docx_test {

/// Section pages find their style targets through the shipped style tables.
inline const bool kResourcesFromSource =
    (::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0), true);

// Opened in binary mode because fixtures can be pictures. A file that can't be opened gives an
// empty string, not an error.
inline std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(FOLIO_FIXTURES_DIR) + "/export/docx/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JSON is keyed by group, such as "typography" or "spacing", and each group holds its own
// properties.
inline ResolvedStyle style(Json groups) { return ResolvedStyle(std::move(groups)); }

/// The look of the built-in template, as far as these tests need it.
inline ResolvedStyles classicStyles() {
  ResolvedStyles s;
  s["paragraph"] =
      style({{"typography", {{"fontFamily", "serif"}, {"fontSize", "11pt"}, {"lineHeight", "1.5"}}},
             {"spacing", {{"firstLineIndent", "18pt"}, {"paragraphSpacing", "0pt"}}},
             {"alignment", {{"textAlign", "justify"}}}});
  // The uppercase transform is why tests that read the output look for "CHAPTER 1: DEPARTURE"
  // although the book says "Chapter 1" and "Departure". Letter spacing of 0.05em at 18pt comes to
  // 0.9pt.
  s["chapter_title"] = style({{"typography",
                               {{"fontFamily", "serif"},
                                {"fontSize", "18pt"},
                                {"fontWeight", "bold"},
                                {"textTransform", "uppercase"},
                                {"letterSpacing", "0.05em"}}},
                              {"spacing", {{"marginTop", "144pt"}, {"marginBottom", "36pt"}}},
                              {"alignment", {{"textAlign", "center"}}},
                              {"ornamentation", Json::object()}});
  s["part_title"] =
      style({{"typography",
              {{"fontSize", "24pt"}, {"fontWeight", "bold"}, {"textTransform", "uppercase"}}},
             {"spacing", {{"marginTop", "216pt"}}},
             {"alignment", Json::object()},
             {"ornamentation", Json::object()}});
  // A drop cap sets the first letter apart from the rest of its word, so tests reading laid-out
  // text have to allow for "M" and "orning" being separated.
  s["first_paragraph"] = style({{"typography", Json::object()},
                                {"spacing", Json::object()},
                                {"alignment", Json::object()},
                                {"ornamentation", Json::object()},
                                {"openingScene",
                                 {{"dropCapEnabled", true},
                                  {"dropCapLines", 3},
                                  {"dropCapFont", "Georgia, serif"},
                                  {"textTransformType", "smallCaps"},
                                  {"textTransformScope", "firstPhrase"},
                                  {"indentSuppression", true}}}});
  s["blockquote"] = style({{"typography", {{"fontSize", "10pt"}, {"fontStyle", "italic"}}},
                           {"spacing", {{"marginTop", "6pt"}, {"marginBottom", "6pt"}}},
                           {"alignment", Json::object()},
                           {"ornamentation", Json::object()}});
  // Names no ornament; tests that want one replace this entry and add the picture to
  // ornamentLibrary.
  s["scene_break"] = style({{"typography", Json::object()},
                            {"spacing", {{"marginTop", "12pt"}, {"marginBottom", "12pt"}}},
                            {"alignment", Json::object()},
                            {"ornamentation", Json::object()}});
  s["scene_header"] = style({{"typography", {{"fontSize", "11pt"}, {"fontStyle", "italic"}}},
                             {"spacing", {{"marginTop", "18pt"}, {"marginBottom", "18pt"}}},
                             {"alignment", {{"textAlign", "center"}}},
                             {"ornamentation", Json::object()}});
  // Left and right pages get different text, so a mix-up of the two sides would show. The footer
  // below uses the same placeholder on both.
  s["running_header"] =
      style({{"typography", {{"fontSize", "9pt"}, {"textTransform", "uppercase"}}},
             {"spacing", Json::object()},
             {"alignment", Json::object()},
             {"ornamentation", Json::object()},
             {"runningContent", {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}}}});
  s["running_footer"] =
      style({{"typography", {{"fontSize", "9pt"}}},
             {"spacing", Json::object()},
             {"alignment", Json::object()},
             {"ornamentation", Json::object()},
             {"runningContent", {{"leftPage", "%page_number%"}, {"rightPage", "%page_number%"}}}});
  s["h2"] = style({{"typography", {{"fontSize", "16pt"}, {"fontWeight", "bold"}}},
                   {"spacing", {{"marginTop", "18pt"}, {"marginBottom", "6pt"}}},
                   {"alignment", Json::object()},
                   {"ornamentation", Json::object()}});
  return s;
}

// The HTML is parsed here, so a test writes scene content as markup while the book holds the
// parsed form.
inline BookScene scene(const std::string& html, SceneHeader header = {}) {
  return BookScene{std::move(header), content::parseHtml(html)};
}

inline ChapterData chapter(const std::string& id, const std::string& label,
                           const std::string& title, std::vector<BookScene> scenes,
                           std::optional<std::string> partId = std::nullopt) {
  ChapterData c;
  c.id = id;
  c.headingLabel = label;
  c.headingTitle = title;
  // The full title is derived from both pieces: "Chapter 1" and "Departure" give "Chapter 1:
  // Departure", while an empty title leaves just the label, without a colon.
  c.title = title.empty() ? label : label + ": " + title;
  c.headingLayout = "inline";
  c.partId = std::move(partId);
  c.scenes = std::move(scenes);
  return c;
}

// Chapter 1 has two scenes and so one scene break; chapter 2 has one scene and none. There are no
// parts and no back matter, and callers add those themselves.
inline BookData sampleBook() {
  BookData b;
  b.title = "The Lantern Road";
  b.author = "Ada Quill";
  b.styles = classicStyles();
  b.chapters.push_back(
      chapter("c1", "Chapter 1", "Departure",
              {scene("<p>Morning came early, and the road was wet.</p><p>She walked on.</p>"),
               scene("<p>Evening fell; the lantern burned low.</p>")}));
  b.chapters.push_back(
      chapter("c2", "Chapter 2", "Arrival", {scene("<p>The gate stood open at last.</p>")}));
  return b;
}

/// The package's entries by name.
inline std::map<std::string, std::string> unzip(const std::string& bytes) {
  // Stays empty when the bytes are not a readable archive, which callers see as missing entries.
  std::map<std::string, std::string> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means libzip borrows the buffer and doesn't free it, so bytes must outlive the archive
  // handle. It does, as the handle is closed before returning.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // A successful open hands src over to the archive, and zip_close() then releases it. After a
  // failed open it still belongs to this function, hence the zip_source_free() below.
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!z) {
    if (src)
      zip_source_free(src);
    return out;
  }
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    // st.size is the uncompressed size, so one read asks for the whole entry.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // The map sorts by name, so the order of entries in the archive is lost; if a name occurs
    // twice, the later entry wins.
    out[st.name] = std::move(data);
  }
  zip_close(z);
  return out;
}

/// All text of a node's w:t descendants.
inline std::string textOf(pugi::xml_node node) {
  // Pieces are joined without a separator, so a word split over several runs reads as one word
  // again. Tabs and line breaks are elements of their own in DOCX and leave no trace here.
  std::string out;
  for (pugi::xpath_node t : node.select_nodes(".//w:t"))
    out += t.node().text().get();
  return out;
}

// pugixml returns null handles for missing children, and these can be chained, so a paragraph
// without a style gives an empty string. Prefixes such as "w:" are matched as plain text, because
// pugixml doesn't resolve namespaces.
inline std::string styleOf(pugi::xml_node p) {
  return p.child("w:pPr").child("w:pStyle").attribute("w:val").value();
}

// The nodes returned by its methods are handles into document, so they are valid only while this
// object lives and isn't parsed into again.
struct Parsed {
  std::map<std::string, std::string> parts;
  pugi::xml_document document;
  bool ok = false;

  // Takes direct children of the body only, so paragraphs inside tables are left out.
  std::vector<pugi::xml_node> paragraphs() const {
    std::vector<pugi::xml_node> out;
    for (pugi::xpath_node p : document.select_nodes("/w:document/w:body/w:p"))
      out.push_back(p.node());
    return out;
  }
  // Matches the style id stored in w:val, which can differ from the name a word processor
  // displays.
  std::vector<pugi::xml_node> withStyle(const std::string& id) const {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node p : paragraphs()) {
      if (styleOf(p) == id)
        out.push_back(p);
    }
    return out;
  }
};

inline void parse(const std::string& bytes, Parsed& out) {
  out.parts = unzip(bytes);
  // If the package lacks this entry, operator[] adds an empty one; loading empty text then fails
  // and ok becomes false.
  const std::string& xml = out.parts["word/document.xml"];
  // Runs of only spaces are text too.
  out.ok = bool(out.document.load_buffer(xml.data(), xml.size(),
                                         pugi::parse_default | pugi::parse_ws_pcdata));
}

} // namespace folio::exporting::docx_test
