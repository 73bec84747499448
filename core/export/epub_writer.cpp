/*
 * Turns a book record into the bytes of an EPUB, built in memory. writeEpub lets a Writer prepare
 * pictures and ornaments, collects one document per section, part and chapter, then derives
 * navigation, manifest and spine from those same lists, so that ids and hrefs agree. The finished
 * strings go into a ZipBuilder, which reads them when it closes the archive. Failures inside
 * travel as exceptions and become an Error in writeEpub, apart from what the progress callback
 * throws. exportEpub touches the output path only after a successful build.
 */
#include "export/epub_writer.h"

#include "content/html_writer.h"
#include "export/epub_documents.h"
#include "export/stylesheet.h"
#include "export/xml_writer.h"
#include "storage/file_io.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <zip.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <stdexcept>

namespace folio::exporting {

namespace {

using epub_build::DocEntry;
using epub_build::kOpsNs;
using epub_build::kXhtmlNs;
using epub_build::PictureKind;
using epub_build::pictureKind;
using epub_build::Writer;
using epub_build::xhtmlDocument;

// ---------------------------------------------------------------------------------------------
// ZIP.

class ZipBuilder {
public:
  ZipBuilder() {
    zip_error_init(&error_);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
    if (!source_)
      throw std::runtime_error("could not create the archive in memory");
    // The opened archive owns one reference to the source, and zip_close gives that one up. This
    // extra reference keeps the buffer alive so that finish() can read the archive back.
    zip_source_keep(source_);
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
    if (!archive_) {
      zip_source_free(source_);
      throw std::runtime_error("could not create the archive in memory");
    }
  }
  // Without a successful finish() the archive is still open and is discarded unwritten. The
  // constructor's own reference goes last, since the archive uses the source until then.
  ~ZipBuilder() {
    if (archive_)
      zip_discard(archive_);
    if (source_)
      zip_source_free(source_);
    zip_error_fini(&error_);
  }
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;

  // libzip gets a pointer to the bytes, not a copy, and reads them in zip_close. They stay in
  // data_, a deque, because its push_back never moves the strings already there; in a growing
  // vector a short string would move and take its characters with it.
  void add(const std::string& name, std::string bytes, bool store = false) {
    data_.push_back(std::move(bytes));
    const std::string& kept = data_.back();
    zip_source_t* s = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!s)
      fail();
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    // libzip takes over the source only when the add succeeds, so on failure it has to be freed
    // here.
    if (index < 0) {
      zip_source_free(s);
      fail();
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // 2000-01-01 00:00:00 in MS-DOS form.
    constexpr zip_uint16_t dosDate = (20 << 9) | (1 << 5) | 1;
    // The date holds years since 1980, month and day: 20 * 512 + 1 * 32 + 1 = 10273. Being fixed,
    // it keeps the clock out of the entries.
    if (zip_set_file_compression(archive_, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : 9) < 0 ||
        zip_file_set_dostime(archive_, i, 0, dosDate, 0) < 0)
      fail();
  }

  std::string finish() {
    // Entries are compressed and written here, so an error may show up only now. A failed close
    // leaves the archive open for fail() and the destructor; a successful one frees it, so the
    // pointer is cleared and add() may not be called again.
    if (zip_close(archive_) < 0)
      fail();
    archive_ = nullptr;
    if (zip_source_open(source_) < 0)
      throw std::runtime_error("could not read the archive back");
    zip_source_seek(source_, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source_);
    zip_source_seek(source_, 0, SEEK_SET);
    // A failed tell gives -1, which max turns into 0 before the cast could make it a huge length.
    std::string out(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)), '\0');
    const zip_int64_t read = zip_source_read(source_, out.data(), out.size());
    zip_source_close(source_);
    if (read != size)
      throw std::runtime_error("could not read the archive back");
    return out;
  }

private:
  // Takes the message from the open archive, so it serves only while archive_ is set; after the
  // close, finish() throws texts of its own.
  [[noreturn]] void fail() {
    const char* text = zip_error_strerror(zip_get_error(archive_));
    throw std::runtime_error(text ? text : "ZIP error");
  }

  zip_error_t error_;
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::deque<std::string> data_;
};

// ---------------------------------------------------------------------------------------------

std::string containerXml() {
  // The full-path has to match the name under which writeEpub adds the package document, since
  // readers find the book through it.
  XmlWriter w;
  w.open("container")
      .attr("version", "1.0")
      .attr("xmlns", "urn:oasis:names:tc:opendocument:xmlns:container");
  w.newline().open("rootfiles").newline();
  w.open("rootfile")
      .attr("full-path", "OEBPS/content.opf")
      .attr("media-type", "application/oebps-package+xml")
      .close();
  w.newline().close().newline().close().newline();
  return w.finish();
}

struct Clock {
  std::string date; // YYYY-MM-DD
  int year = 2000;
};

Clock clockFor(const EpubOptions& options) {
  const std::int64_t ms =
      options.nowMilliseconds ? *options.nowMilliseconds : storage::nowMilliseconds();
  // Whole seconds, read as UTC, so the machine's time zone has no say: 86400000 ms becomes 86400
  // s, which is 1970-01-02.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return {fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
          tm.tm_year + 1900};
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!cur.empty())
        out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty())
    out.push_back(std::move(cur));
  return out;
}

} // namespace

// Hashes title, author, chapters, and front and back matter in book order. Part titles, styles and
// the cover do not enter, so changing those keeps the identifier.
std::string epubIdentifier(const BookData& book) {
  std::string text;
  // The zero byte after each field keeps the borders visible to the hash: "ab" then "c" would
  // otherwise give the same text as "a" then "bc".
  auto add = [&](std::string_view s) {
    text.append(s);
    text += '\0';
  };
  add(book.title);
  add(book.author.value_or(""));
  for (const ChapterData& c : book.chapters) {
    add(c.title);
    std::string body;
    for (const BookScene& s : c.scenes) {
      for (const model::HeaderLine& l : s.header.lines)
        body += l.value + "\n";
      body += content::writeHtml(s.content);
    }
    add(body);
  }
  for (const auto* list : {&book.frontMatter, &book.backMatter}) {
    for (const SectionData& s : *list) {
      add(s.label.empty() ? s.sectionType : s.label);
      add(content::writeHtml(s.content));
    }
  }
  // Drops the last separator. Title and author are added even when empty, so there is one to
  // remove.
  text.pop_back();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  // The first 16 of the 32 digest bytes give 32 hex digits, cut at 8, 12, 16 and 20 into the five
  // groups.
  for (int i = 0; i < 16; ++i)
    hex += fmt::format("{:02x}", digest[i]);
  return fmt::format("urn:uuid:{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4),
                     hex.substr(12, 4), hex.substr(16, 4), hex.substr(20, 12));
}

std::string epubFileNameFor(std::string_view title) {
  std::string out;
  // A gap is only remembered, and written as a hyphen before the next kept character, so none can
  // end the name; the check on out prevents one at the start. "Café Noir" in UTF-8 gives
  // "caf-noir.epub", as the two bytes of é and the space make one gap.
  bool hyphen = false;
  for (char raw : title) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (hyphen && !out.empty())
        out += '-';
      hyphen = false;
      out += c;
    } else {
      hyphen = true;
    }
  }
  return (out.empty() ? std::string("book") : out) + ".epub";
}

Result<EpubBook> writeEpub(const BookData& book, const EpubOptions& options) {
  EpubBook result;
  // What the caller's progress callback throws (a cancellation) is the caller's to handle.
  std::exception_ptr fromCallback;
  try {
    // The initialisers follow Writer's member order, so a change there has to be matched here.
    // Warnings it adds land in the result directly, through the reference. The prepare calls come
    // first because the document methods are const and cannot fill its tables later.
    Writer wr{book, options, result.warnings, {}, {}, {}, 0, {}, {}};
    wr.prepareOrnaments();
    wr.prepareImages();
    wr.prepareOpening();

    // Front matter always opens with a title page.
    std::vector<SectionData> front = book.frontMatter;
    // A title page anywhere in the front matter counts and keeps its place.
    const bool hasTitlePage = std::any_of(front.begin(), front.end(), [](const SectionData& s) {
      return s.sectionType == "title-page";
    });
    if (!hasTitlePage)
      front.insert(front.begin(),
                   SectionData{"generated-title-page", "Title Page", "title-page", {}});

    // A single part gets no page. With 2 front sections, 10 chapters and 1 back section, the total
    // is 13 for one part and 16 for three.
    const bool partPages = book.parts.size() >= 2;
    const int total =
        static_cast<int>(front.size() + book.chapters.size() + book.backMatter.size() +
                         (partPages ? book.parts.size() : 0));
    int done = 0;
    auto progress = [&](const std::string& label) {
      if (!options.progress)
        return;
      try {
        options.progress(++done, total, label);
      } catch (...) {
        // Remembered so that the outer handler can tell the callback's exception from a failure of
        // the build.
        fromCallback = std::current_exception();
        throw;
      }
    };

    std::vector<DocEntry> frontDocs, partDocs, chapterDocs, backDocs;
    for (std::size_t i = 0; i < front.size(); ++i) {
      frontDocs.push_back(wr.sectionDocument(front[i], false, static_cast<int>(i + 1)));
      progress(front[i].label);
    }
    if (partPages) {
      for (std::size_t i = 0; i < book.parts.size(); ++i) {
        partDocs.push_back(wr.partDocument(book.parts[i], static_cast<int>(i + 1)));
        progress(book.parts[i].title);
      }
    }
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
      chapterDocs.push_back(wr.chapterDocument(book.chapters[i], static_cast<int>(i + 1)));
      progress(book.chapters[i].title);
    }
    for (std::size_t i = 0; i < book.backMatter.size(); ++i) {
      backDocs.push_back(wr.sectionDocument(book.backMatter[i], true, static_cast<int>(i + 1)));
      progress(book.backMatter[i].label);
    }

    // Body order: chapters keep their reading position; with part pages, a part's page and
    // all its chapters come where its first chapter stands.
    struct BodyItem {
      // Points into the document vectors above, which must not grow or be reordered from here on.
      const DocEntry* doc;
      std::string title;
      std::vector<std::pair<const DocEntry*, std::string>> children;
    };
    std::vector<BodyItem> body;
    if (partPages) {
      std::map<std::string, std::size_t, std::less<>> partIndex;
      for (std::size_t i = 0; i < book.parts.size(); ++i)
        partIndex.emplace(book.parts[i].id, i);
      std::vector<bool> placed(book.parts.size(), false);
      for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        const ChapterData& ch = book.chapters[i];
        // A chapter without a part, or with an id that no part has, stands on its own.
        auto it = ch.partId ? partIndex.find(*ch.partId) : partIndex.end();
        if (it == partIndex.end()) {
          body.push_back({&chapterDocs[i], ch.title, {}});
          continue;
        }
        if (placed[it->second])
          continue;
        placed[it->second] = true;
        BodyItem item{&partDocs[it->second], book.parts[it->second].title, {}};
        // Chapter i is the part's first, so searching from there finds them all. Chapters A (part
        // 1), B (part 2), C (part 1) and D (no part) become part 1 with A and C, part 2 with B,
        // then D.
        for (std::size_t j = i; j < book.chapters.size(); ++j)
          if (book.chapters[j].partId == ch.partId)
            item.children.emplace_back(&chapterDocs[j], book.chapters[j].title);
        body.push_back(std::move(item));
      }
      // Parts no chapter points to still need a place, or their pages would be in the manifest but
      // missing from the spine.
      for (std::size_t p = 0; p < book.parts.size(); ++p)
        if (!placed[p])
          body.push_back({&partDocs[p], book.parts[p].title, {}});
    } else {
      for (std::size_t i = 0; i < book.chapters.size(); ++i)
        body.push_back({&chapterDocs[i], book.chapters[i].title, {}});
    }

    // Cover.
    std::string coverDoc;
    if (options.coverPng) {
      // The bytes decide, since the package declares the cover as image/png under a fixed file
      // name. Unrecognised bytes yield an empty ext and are refused as well.
      if (pictureKind(*options.coverPng).value_or(PictureKind{}).ext != "png") {
        result.warnings.push_back("The cover is not a PNG image; the book is written without it.");
      } else {
        XmlWriter w;
        w.raw("<!DOCTYPE html>\n");
        w.open("html")
            .attr("xmlns", kXhtmlNs)
            .attr("xmlns:epub", kOpsNs)
            .attr("lang", "en")
            .attr("xml:lang", "en");
        w.open("head").element("title", "Cover").close();
        w.open("body").attr("style", "margin: 0; padding: 0; text-align: center");
        w.open("img")
            .attr("src", "images/cover.png")
            .attr("alt", "Cover")
            .attr("style", "max-width: 100%; max-height: 100%")
            .close();
        w.close().close().newline();
        coverDoc = w.finish();
      }
    }
    // coverDoc stays empty both without a cover and with a refused one, so this one flag governs
    // metadata, manifest, spine and ZIP.
    const bool cover = !coverDoc.empty();

    // Navigation document.
    std::string nav = xhtmlDocument(
        (book.title.empty() ? "Untitled" : book.title) + " - Table of Contents", [&](XmlWriter& w) {
          w.open("nav").attr("epub:type", "toc").attr("id", "toc").newline();
          w.element("h1", "Table of Contents").newline();
          w.open("ol").newline();
          // Closes the link but leaves the li open, so that a part can nest the list of its
          // chapters inside; the caller closes it.
          auto item = [&](const DocEntry& d, std::string_view title) {
            w.open("li")
                .open("a")
                .attr("href", d.href)
                .text(title.empty() ? "Untitled" : title)
                .close();
          };
          int entries = 0;
          for (std::size_t i = 0; i < front.size(); ++i) {
            if (front[i].sectionType == "title-page")
              continue;
            item(frontDocs[i], front[i].label);
            w.close().newline();
            ++entries;
          }
          for (const BodyItem& b : body) {
            item(*b.doc, b.title);
            if (!b.children.empty()) {
              w.open("ol");
              for (const auto& [doc, title] : b.children) {
                item(*doc, title);
                w.close();
              }
              w.close();
            }
            w.close().newline();
            ++entries;
          }
          for (std::size_t i = 0; i < book.backMatter.size(); ++i) {
            item(backDocs[i], book.backMatter[i].label);
            w.close().newline();
            ++entries;
          }
          // A navigation list must not be empty: a book of nothing but its title page lists it.
          if (entries == 0) {
            // front has at least one entry here, because a title page was inserted if there was
            // none.
            item(frontDocs.front(), front.front().label);
            w.close().newline();
          }
          w.close().newline().close().newline();
        });

    // Style sheet.
    StyleSheetSource sheet;
    sheet.styles = &book.styles;
    sheet.fontFamilyOverrides = options.fontFamilyOverrides;
    sheet.ornaments = &wr.ornaments;
    std::string css = generateStylesheet(sheet, "ebook") + "\n";

    // Package document.
    const Clock clock = clockFor(options);
    XmlWriter opf;
    // The unique-identifier has to equal the id of the dc:identifier element below.
    opf.open("package")
        .attr("xmlns", "http://www.idpf.org/2007/opf")
        .attr("version", "3.0")
        .attr("unique-identifier", "pub-id")
        .attr("xml:lang", "en")
        .newline();
    opf.open("metadata").attr("xmlns:dc", "http://purl.org/dc/elements/1.1/").newline();
    opf.open("dc:identifier").attr("id", "pub-id").text(epubIdentifier(book)).close().newline();
    opf.element("dc:title", book.title.empty() ? "Untitled" : book.title).newline();
    const std::string author = book.author && !book.author->empty() ? *book.author : std::string();
    opf.open("dc:creator")
        .attr("id", "creator")
        .text(author.empty() ? "Unknown Author" : author)
        .close()
        .newline();
    opf.open("meta")
        .attr("refines", "#creator")
        .attr("property", "role")
        .attr("scheme", "marc:relators")
        .text("aut")
        .close()
        .newline();
    opf.element("dc:language", "en").newline();
    opf.open("meta")
        .attr("property", "dcterms:modified")
        .text("2000-01-01T00:00:00Z")
        .close()
        .newline();
    // Builds the sorting form, last word first: "A B C" becomes "C, A B". An empty or one-word
    // author gets none.
    if (const auto names = words(author); names.size() >= 2) {
      std::string fileAs = names.back() + ",";
      for (std::size_t i = 0; i + 1 < names.size(); ++i)
        fileAs += " " + names[i];
      opf.open("meta")
          .attr("refines", "#creator")
          .attr("property", "file-as")
          .text(fileAs)
          .close()
          .newline();
    }
    opf.element("dc:publisher", "Folioforge").newline();
    if (!author.empty())
      opf.element("dc:rights", fmt::format("Copyright \u00A9 {} {}", clock.year, author)).newline();
    opf.element("dc:date", clock.date).newline();
    // The older EPUB 2 way to name the cover; the cover-image property in the manifest is the EPUB
    // 3 way.
    if (cover)
      opf.open("meta").attr("name", "cover").attr("content", "cover-image").close().newline();
    opf.close().newline();

    opf.open("manifest").newline();
    auto manifestItem = [&](std::string_view id, std::string_view href, std::string_view type,
                            std::string_view properties = {}) {
      opf.open("item").attr("id", id).attr("href", href).attr("media-type", type);
      if (!properties.empty())
        opf.attr("properties", properties);
      opf.close().newline();
    };
    manifestItem("nav", "nav.xhtml", "application/xhtml+xml", "nav");
    manifestItem("styles", "styles.css", "text/css");
    if (cover) {
      manifestItem("cover-image", "images/cover.png", "image/png", "cover-image");
      manifestItem("cover-page", "cover.xhtml", "application/xhtml+xml");
    }
    // EPUB 3 wants documents with inline SVG marked as such; for the others the empty string
    // leaves the attribute out.
    for (const auto* docs : {&frontDocs, &partDocs, &chapterDocs, &backDocs})
      for (const DocEntry& d : *docs)
        manifestItem(d.id, d.href, "application/xhtml+xml", d.svg ? "svg" : "");
    for (const auto& p : wr.pictures)
      manifestItem(p.id, p.path, p.mediaType);
    opf.close().newline();

    opf.open("spine").newline();
    auto itemref = [&](std::string_view id) {
      opf.open("itemref").attr("idref", id).close().newline();
    };
    if (cover)
      itemref("cover-page");
    for (const DocEntry& d : frontDocs)
      itemref(d.id);
    // Follows the same body list as the navigation, so reading order and table of contents agree.
    // Each idref has to be an id from the manifest.
    for (const BodyItem& b : body) {
      itemref(b.doc->id);
      for (const auto& c : b.children)
        itemref(c.first->id);
    }
    for (const DocEntry& d : backDocs)
      itemref(d.id);
    opf.close().newline();
    opf.close().newline();

    ZipBuilder zip;
    // The container format demands this entry first and uncompressed, so that the file type can be
    // read at a fixed place.
    zip.add("mimetype", "application/epub+zip", true);
    zip.add("META-INF/container.xml", containerXml());
    zip.add("OEBPS/content.opf", opf.finish());
    zip.add("OEBPS/nav.xhtml", std::move(nav));
    zip.add("OEBPS/styles.css", std::move(css));
    // Pictures whose id starts with "img-" go before the cover, the rest after it. The two tests
    // are complements, so each picture is packed once.
    for (const auto& p : wr.pictures)
      if (p.id.starts_with("img-"))
        zip.add("OEBPS/" + p.path, *p.bytes);
    if (cover) {
      zip.add("OEBPS/images/cover.png", *options.coverPng);
      zip.add("OEBPS/cover.xhtml", std::move(coverDoc));
    }
    for (const auto& p : wr.pictures)
      if (!p.id.starts_with("img-"))
        zip.add("OEBPS/" + p.path, *p.bytes);
    for (auto* docs : {&frontDocs, &partDocs, &chapterDocs, &backDocs})
      for (DocEntry& d : *docs)
        zip.add("OEBPS/" + d.href, std::move(d.body));
    result.bytes = zip.finish();
  } catch (const std::exception& e) {
    // A callback exception derived from std::exception is caught here and thrown on; one of
    // another type passes this handler by.
    if (fromCallback)
      std::rethrow_exception(fromCallback);
    return Error{"export_failed", fmt::format("The EPUB could not be built ({}).", e.what()),
                 e.what()};
  }
  return result;
}

Result<std::vector<std::string>> exportEpub(const BookData& book, const EpubOptions& options,
                                            const std::filesystem::path& outputPath) {
  Result<EpubBook> built = writeEpub(book, options);
  if (!built)
    return built.error();
  const storage::Status written =
      storage::atomicWriteFile(outputPath, built.value().bytes, outputPath.filename().string());
  if (!written)
    return written.error();
  return std::move(built.value().warnings);
}

} // namespace folio::exporting
