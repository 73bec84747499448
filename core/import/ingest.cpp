/*
 * Turns chosen files into Markdown or text strings in UTF-8, together with their pictures,
 * metadata and warnings. ingestFiles picks a route by extension: a format with a reader hands over
 * finished Markdown, and other files are read as bytes and decoded. Markdown files then lose their
 * metadata block before their relative picture references are resolved against the file's own
 * folder and rewritten. Folder collection uses the same format table, so one entry there governs
 * both which files are found and how they are read.
 */
#include "import/ingest.h"

#include "content/utf8.h"
#include "import/import_text.h"
#include "import/readers.h"
#include "storage/assets.h"
#include "storage/file_io.h"
#include "storage/paths.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <system_error>

namespace folio::importing {

namespace fs = std::filesystem;
using namespace text;

namespace {

/// Windows-1252's characters for 0x80-0x9F; 0 where the code page leaves a hole.
constexpr std::array<char32_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects the byte order mark to be gone already. Damaged input does not stop the decoding: an
// unpaired surrogate or an odd last byte becomes U+FFFD.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char16_t u = unit(i);
    i += 2;
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < bytes.size() && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
        // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i) - 0xDC00);
        i += 2;
      } else {
        // Only the high surrogate is used up here, so the unit after it is still decoded in its
        // own right on the next pass.
        cp = 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    content::utf8::append(out, cp);
  }
  if (i < bytes.size())
    content::utf8::append(out, 0xFFFD);
  return out;
}

std::string decodeCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    char32_t cp = b;
    // Outside 0x80-0x9F the byte value is already the code point. Inside it the table decides:
    // 0x80 becomes U+20AC, while 0x81 is a hole and becomes U+FFFD.
    if (b >= 0x80 && b <= 0x9F)
      cp = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
    content::utf8::append(out, cp);
  }
  return out;
}

bool isManuscriptExtension(const std::string& ext) {
  const ImportFormat* format = importFormatForExtension(ext);
  return format && format->inFolders;
}

// Numbers go before the extension and start at 2: with "map.png" taken the result is "map-2.png",
// then "map-3.png". The caller must add the result to `taken` itself.
std::string uniqueName(const std::string& name, const std::set<std::string>& taken) {
  if (!taken.count(name))
    return name;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!taken.count(candidate))
      return candidate;
  }
}

// Targets that collectMarkdownImages leaves alone without a warning: URLs, rooted paths, fragments
// and drive paths such as "C:". An empty target counts too, and testing it first is what makes
// dest[0] valid further on.
bool isExternalTarget(std::string_view dest) {
  return dest.empty() || dest.find("://") != std::string_view::npos ||
         startsWithIgnoreCase(dest, "data:") || startsWithIgnoreCase(dest, "mailto:") ||
         dest[0] == '/' || dest[0] == '#' || dest[0] == '\\' || (dest.size() > 1 && dest[1] == ':');
}

} // namespace

std::string extensionOf(std::string_view filename) {
  const std::size_t dot = filename.rfind('.');
  if (dot == std::string_view::npos)
    return "";
  return lower(filename.substr(dot + 1));
}

// Byte order marks are tested before validity, because they settle the encoding. A UTF-8 mark is
// removed first, so it does not end up in the text even when the remaining bytes fail the check
// and are read as Windows-1252.
std::string decodeText(std::string_view bytes, bool& legacy) {
  legacy = false;
  if (startsWith(bytes, "\xEF\xBB\xBF"))
    bytes.remove_prefix(3);
  else if (startsWith(bytes, "\xFF\xFE"))
    return decodeUtf16(bytes.substr(2), false);
  else if (startsWith(bytes, "\xFE\xFF"))
    return decodeUtf16(bytes.substr(2), true);
  if (content::utf8::isValid(bytes))
    return std::string(bytes);
  legacy = true;
  return decodeCp1252(bytes);
}

// Copies the text piece by piece: `copied` marks how far the input has been written to `out`, and
// only a successful picture moves it. A reference that is skipped or fails therefore reaches the
// output unchanged with the next piece or the final tail.
MarkdownImages collectMarkdownImages(std::string_view markdown, const fs::path& baseFolder) {
  MarkdownImages collected;
  std::vector<storage::ImportImage>& images = collected.images;
  std::vector<std::string>& warnings = collected.warnings;
  std::error_code ec;
  // An error here is held back until a relative picture needs the folder, so a text without such
  // pictures gives no warning about it.
  const fs::path root = fs::canonical(baseFolder, ec);
  std::set<std::string> taken;
  std::map<std::string, std::string> nameByTarget;

  std::string out;
  std::size_t copied = 0;
  for (std::size_t open = markdown.find("!["); open != std::string_view::npos;
       open = markdown.find("![", open + 2)) {
    const std::size_t close = markdown.find("](", open + 2);
    if (close == std::string_view::npos)
      break;
    // The "](" found lies on a later line, so this "![" does not belong to it. The search goes on
    // just after the "![".
    if (markdown.substr(open, close - open).find('\n') != std::string_view::npos)
      continue;
    std::size_t start = close + 2;
    std::size_t end = start;
    if (start < markdown.size() && markdown[start] == '<') {
      ++start;
      end = markdown.find('>', start);
      if (end == std::string_view::npos)
        continue;
    } else {
      // Stopping at white space leaves a title out of the target: in `![A](a.png "T")` the target
      // is a.png, and the title is copied later with the text that follows.
      while (end < markdown.size() && !isSpace(markdown[end]) && markdown[end] != ')')
        ++end;
    }
    std::string target(markdown.substr(start, end - start));
    if (isExternalTarget(target))
      continue;
    // Dropping "./" gives "./a.png" and "a.png" the same key, so the picture is read and stored
    // once.
    std::string relative = target;
    while (startsWith(relative, "./"))
      relative.erase(0, 2);

    std::string name;
    // Only successes are remembered. A second reference to a picture that failed is tried again
    // and gets its own warning.
    if (auto known = nameByTarget.find(relative); known != nameByTarget.end()) {
      name = known->second;
    } else {
      const auto fail = [&](const char* why) {
        warnings.push_back("The image \"" + target + "\" was not imported: " + why);
      };
      if (ec || root.empty()) {
        fail("its folder could not be read.");
        continue;
      }
      auto resolved = storage::resolveUnderRoot(root, relative);
      if (!resolved) {
        fail("it is not inside the manuscript's folder.");
        continue;
      }
      storage::ImageFormat format{};
      // The type is settled from the name before the file is read, so unsupported files are not
      // loaded.
      if (!storage::imageFormatForExtension(extensionOf(relative), format) ||
          format == storage::ImageFormat::Svg) {
        fail("only PNG, JPEG, GIF and WebP pictures are brought in.");
        continue;
      }
      auto bytes = storage::readFileBytes(resolved.value().path, relative);
      if (!bytes) {
        fail("the file could not be read.");
        continue;
      }
      if (!storage::bytesMatchFormat(bytes.value(), format)) {
        fail("the file is not the picture its name says.");
        continue;
      }
      auto clean = storage::sanitizeImageName(resolved.value().path.filename().string());
      if (!clean) {
        fail("its name cannot be used.");
        continue;
      }
      // Pictures from different folders can end up with the same cleaned name. Each stored picture
      // needs its own, since the rewritten text refers to it by name alone.
      name = uniqueName(clean.value(), taken);
      taken.insert(name);
      images.push_back({name, std::move(bytes.value())});
      nameByTarget[relative] = name;
    }
    // Writes everything up to the target, then the new path in its place. Setting `copied` to
    // `end` keeps whatever followed the target, such as a title, ">" and ")".
    out += markdown.substr(copied, start - copied);
    out += "assets/images/" + name;
    copied = end;
  }
  out += markdown.substr(copied);
  collected.markdown = std::move(out);
  return collected;
}

const std::vector<ImportFormat>& importFormats() {
  // Plain text files are read one by one only: in a folder they are more often notes.
  static const std::vector<ImportFormat> formats = {
      {"Markdown", {"md", "markdown"}, nullptr, true},
      {"text", {"txt"}, nullptr, false},
      {"DOCX", {"docx"}, readDocx, true},
      {"EPUB", {"epub"}, readEpub, true},
  };
  return formats;
}

// Compares exactly, so the extension must be lower case and without its dot, as extensionOf gives
// it. The pointer stays valid because the table is a static that does not change.
const ImportFormat* importFormatForExtension(std::string_view extension) {
  for (const ImportFormat& format : importFormats()) {
    if (std::find(format.extensions.begin(), format.extensions.end(), extension) !=
        format.extensions.end())
      return &format;
  }
  return nullptr;
}

Result<std::vector<IngestedFile>> ingestFiles(const std::vector<fs::path>& paths) {
  std::vector<IngestedFile> result;
  const auto fail = [](std::string message) {
    return Error{codes::kUnreadableFile, std::move(message), {}};
  };
  for (const fs::path& path : paths) {
    IngestedFile file;
    bool hasMetadata = false;
    file.path = storage::displayPath(path);
    file.filename = storage::displayPath(path.filename());
    file.extension = extensionOf(file.filename);
    const ImportFormat* format = importFormatForExtension(file.extension);
    if (format && format->read) {
      Result<ReaderOutput> readFile = format->read(path);
      if (!readFile.ok())
        return readFile.error();
      ReaderOutput& read = readFile.value();
      file.content = std::move(read.markdown);
      // A reader may repeat a warning for many places in one document; each wording is kept once,
      // in the order first met.
      std::set<std::string> seen;
      for (std::string& w : read.warnings) {
        if (seen.insert(w).second)
          file.warnings.push_back(std::move(w));
      }
      file.images = std::move(read.images);
      // The content is Markdown from here on, whatever the file on disk was.
      file.extension = "md";
    } else {
      auto bytes = storage::readFileBytes(path, file.filename);
      if (!bytes)
        return fail("Could not read " + file.filename + ".");
      bool legacy = false;
      file.content = decodeText(bytes.value(), legacy);
      if (legacy)
        file.warnings.push_back(file.filename + " is not UTF-8 text; it was read as Windows-1252.");
      if (file.extension == "md" || file.extension == "markdown") {
        // The block has to come off first, so that picture references are collected from the body
        // alone and the metadata does not show up as text.
        MetadataSplit split = splitMetadataBlock(file.content, file.filename);
        if (split.warning)
          file.warnings.push_back(std::move(*split.warning));
        hasMetadata = split.found;
        file.metadata = std::move(split.metadata);
        MarkdownImages collected = collectMarkdownImages(split.body, path.parent_path());
        file.content = std::move(collected.markdown);
        file.images = std::move(collected.images);
        for (std::string& w : collected.warnings)
          file.warnings.push_back(std::move(w));
      }
    }
    // A file holding only a metadata block gives the book its title and author and no text.
    if (isBlank(file.content) && !hasMetadata)
      return fail("File is empty: " + file.filename);
    result.push_back(std::move(file));
  }
  return result;
}

// Walks the tree below `folder` and fails as a whole when the folder cannot be opened, while
// subfolders without permission are passed over.
Result<std::vector<fs::path>> collectManuscriptFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  const Error unreadable{codes::kUnreadableFile, "The selected folder could not be read.", {}};
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return unreadable;
  // Linked folders are not entered (the iterator does not follow them unless asked to).
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec)
    return unreadable;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec)
      return unreadable;
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (startsWith(name, ".")) {
      // Skipping the entry alone would still let the iterator go down into a hidden folder, so its
      // recursion is switched off as well.
      if (entry.is_directory(ec) && !entry.is_symlink(ec))
        it.disable_recursion_pending();
      continue;
    }
    if (entry.is_symlink(ec) && entry.is_directory(ec))
      continue;
    // This test follows links, so a link to a regular file is collected like the file itself.
    if (!entry.is_regular_file(ec))
      continue;
    if (isManuscriptExtension(extensionOf(name)))
      files.push_back(entry.path());
  }
  // Directory iteration has no set order, so sorting makes the result repeatable. The comparison
  // is by character, not by number: "ch10.md" comes before "ch2.md".
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  return files;
}

} // namespace folio::importing
