/*
 * Supplies what the EPUB tests share: builders for a small book, fixed options, a reader that
 * unpacks an archive into memory and a runner for epubcheck. A test usually takes shortBook(),
 * changes some fields, writes it with fixedOptions() and looks at the result through readZip() and
 * findEntry(). The functions are inline because several test sources include this header.
 */
#pragma once
// Shared by the EPUB tests: a small hand-made book and a reader of the written container.

#include "content/html_parser.h"
#include "export/book_data.h"
#include "export/epub_writer.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace folio::exporting::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  zip_uint16_t method = 0;
  time_t mtime = 0;
};

// Returns copies of the entries in archive order, or an empty list when the bytes can't be opened
// as an archive.
inline std::vector<ZipEntry> readZip(const std::string& bytes) {
  std::vector<ZipEntry> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which still belongs to the caller and has to
  // outlive the archive handle.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!z) {
    // After a failed open the source still belongs to this function; after a successful one
    // zip_close() releases it.
    zip_source_free(src);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    // The string is sized to the uncompressed length first, so zip_fread() can fill it in place.
    ZipEntry e{st.name, std::string(st.size, '\0'), st.comp_method, st.mtime};
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, e.data.data(), e.data.size());
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_close(z);
  return out;
}

// The pointer refers into the given vector and is good only as long as that vector lives
// unchanged; a name that isn't there gives null.
inline const ZipEntry* findEntry(const std::vector<ZipEntry>& entries, std::string_view name) {
  for (const ZipEntry& e : entries)
    if (e.name == name)
      return &e;
  return nullptr;
}

inline BookScene scene(std::string_view html) {
  BookScene s;
  s.content = content::parseHtml(html);
  return s;
}

inline ChapterData chapter(std::string id, std::string label, std::string title,
                           std::vector<BookScene> scenes, std::optional<std::string> partId = {}) {
  ChapterData c;
  c.id = std::move(id);
  c.headingLabel = std::move(label);
  c.headingTitle = std::move(title);
  c.headingLayout = "inline";
  c.headingSeparator = ":";
  // "Chapter 1" with "The Dark Forest" gives "Chapter 1: The Dark Forest"; "Prologue" with an
  // empty title stays "Prologue". Changing headingTitle afterwards does not update this text.
  c.title = c.headingTitle.empty() ? c.headingLabel : c.headingLabel + ": " + c.headingTitle;
  c.partId = std::move(partId);
  c.scenes = std::move(scenes);
  return c;
}

inline SectionData section(std::string id, std::string label, std::string type,
                           std::string_view html) {
  return SectionData{std::move(id), std::move(label), std::move(type), content::parseHtml(html)};
}

/// A short book: two chapters (the first of two scenes with headers), a dedication and an
/// about-the-author page.
inline BookData shortBook() {
  BookData b;
  b.title = "The Lantern Road";
  b.subtitle = "A Novel";
  b.author = "Ryan Howard";
  BookScene first = scene("<p>It was night, and cold. The road ran on.</p><p>She walked.</p>");
  first.header.lines = {{model::HeaderField::Title, "Departure"},
                        {model::HeaderField::Location, "Harbor Town"}};
  // The last quoted paragraph opens with a dash, which a writer test expects to come out as an
  // attribution.
  BookScene second = scene("<p>Later that day. Rain.</p><blockquote><p>Go home.</p><p>\xE2\x80\x94 "
                           "Old saying</p></blockquote>");
  second.header.lines = {{model::HeaderField::Title, "Arrival"}};
  b.chapters.push_back(chapter("c1", "Chapter 1", "The Dark Forest", {first, second}));
  b.chapters.push_back(
      chapter("c2", "Chapter 2", "Morning",
              {scene("<p><em>Morning</em> came with <strong>bells</strong>&nbsp;ringing.</p>")}));
  b.frontMatter.push_back(
      section("f1", "Dedication", "dedication", "<p>For everyone on the road.</p>"));
  b.backMatter.push_back(
      section("b1", "About the Author", "about-author", "<p>Ryan lives by the sea.</p>"));
  return b;
}

inline EpubOptions fixedOptions() {
  EpubOptions o;
  o.nowMilliseconds = 1'781'136'000'000; // 2026-06-11 UTC
  return o;
}

/// epubcheck's verdict, or nothing when it is not installed.
struct EpubcheckResult {
  // The raw result of std::system(); 0 means that the command ran and succeeded.
  int status = 0;
  std::string output;
};
inline std::optional<EpubcheckResult> runEpubcheck(const std::string& bytes,
                                                   const std::string& name) {
  const std::filesystem::path jar = "/usr/share/java/epubcheck.jar";
  if (!std::filesystem::exists(jar) || std::system("command -v java >/dev/null 2>&1") != 0)
    return std::nullopt;
  const auto dir = std::filesystem::temp_directory_path() / "folio-epubcheck";
  std::filesystem::create_directories(dir);
  const auto file = dir / (name + ".epub");
  const auto log = dir / (name + ".log");
  // The temporary stream closes at the end of this statement, so the file is complete before java
  // opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  // The name lands inside single quotes in a shell command, so it must not contain one itself.
  // Both output streams go to the log because 2>&1 follows the redirection.
  const std::string cmd =
      "java -jar " + jar.string() + " '" + file.string() + "' >'" + log.string() + "' 2>&1";
  EpubcheckResult r;
  r.status = std::system(cmd.c_str());
  std::ifstream in(log);
  r.output.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

} // namespace folio::exporting::testing
