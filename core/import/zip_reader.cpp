/*
 * Opens ZIP containers and hands out their entries by a normalised path, within limits on entry
 * count, size and compression ratio. Opening indexes the directory once; reading looks a path up
 * there, inflates the entry in pieces and adds its size to a total shared by all reads of the
 * archive. Paths from the directory and references found inside documents go through the same
 * resolver, so both take the same form and can be compared directly. The remaining helpers derive
 * folders, extensions and picture names from such paths.
 */
#include "import/zip_reader.h"

#include "base/ascii.h"
#include "import/readers.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <array>

namespace folio::importing {
namespace {

zip_t* handle(void* p) { return static_cast<zip_t*>(p); }

// True for letters, digits, "+", "-" or "." up to a colon, as in "mailto:x" or "C:/x". A slash
// before the colon ends the search, so "images/a:b.png" is still a path.
bool looksLikeScheme(std::string_view ref) {
  if (ref.empty() || !((ref[0] >= 'a' && ref[0] <= 'z') || (ref[0] >= 'A' && ref[0] <= 'Z'))) {
    return false;
  }
  for (std::size_t i = 1; i < ref.size(); ++i) {
    const char c = ref[i];
    if (c == ':')
      return true;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return false;
}

} // namespace

std::string zipFaultMessage(ZipFault fault, std::string_view otherwise) {
  switch (fault) {
  case ZipFault::TooLarge:
    return kTooLargeToImport;
  case ZipFault::TooManyEntries:
    return kTooManyPartsToImport;
  default:
    return std::string(otherwise);
  }
}

// `sentence` is called only on failure, to put the fault into the caller's own words for its
// format.
Result<std::unique_ptr<ZipArchive>> openContainer(const std::filesystem::path& file,
                                                  std::string (*sentence)(ZipFault)) {
  ZipFault fault;
  std::unique_ptr<ZipArchive> zip = ZipArchive::open(file, fault);
  if (!zip)
    return Error{codes::kUnreadableFile, sentence(fault), {}};
  return zip;
}

ZipArchive::~ZipArchive() {
  if (zip_)
    zip_discard(handle(zip_));
}

std::unique_ptr<ZipArchive> ZipArchive::open(const std::filesystem::path& file, ZipFault& fault,
                                             const ZipLimits& limits) {
  fault = ZipFault::None;
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (!zip) {
    fault = ZipFault::NotArchive;
    return nullptr;
  }
  // From here on the object owns the handle, so the early returns below close it through the
  // destructor.
  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  archive->zip_ = zip;
  archive->limits_ = limits;

  const zip_int64_t count = zip_get_num_entries(zip, 0);
  if (count < 0) {
    fault = ZipFault::NotArchive;
    return nullptr;
  }
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
    fault = ZipFault::TooManyEntries;
    return nullptr;
  }
  archive->entries_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
      continue;
    std::string name = st.name;
    if (!name.empty() && name.back() == '/')
      continue; // a folder
    // Some tools on Windows write "\" as the separator; it means the same folder structure.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Resolving against an empty base also tidies the name: "./text//a.xml" is stored as
    // "text/a.xml".
    auto path = resolveArchivePath("", name);
    if (!path)
      continue; // absolute or climbing out: never addressable
    EntryInfo info;
    info.index = static_cast<std::uint64_t>(i);
    // A size the directory does not give is recorded as 0; read() counts the inflated bytes itself
    // and does not depend on it.
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // When two entries have the same path, the first one stays and paths_ lists it once, in
    // archive order.
    if (archive->entries_.emplace(*path, info).second)
      archive->paths_.push_back(*path);
  }
  return archive;
}

bool ZipArchive::contains(std::string_view entryPath) const {
  return entries_.find(std::string(entryPath)) != entries_.end();
}

std::optional<std::string> ZipArchive::read(std::string_view entryPath, ZipFault& fault) {
  fault = ZipFault::None;
  const auto it = entries_.find(std::string(entryPath));
  if (it == entries_.end()) {
    fault = ZipFault::Missing;
    return std::nullopt;
  }
  const EntryInfo& info = it->second;
  // Guards the unsigned subtraction: once the total is used up, the allowance is 0 instead of
  // wrapping.
  const std::uint64_t remaining =
      limits_.maxTotalBytes > inflatedTotal_ ? limits_.maxTotalBytes - inflatedTotal_ : 0;
  const std::uint64_t cap = std::min(limits_.maxEntryBytes, remaining);
  // Refuses by the declared size before inflating anything; the loop below applies the same cap to
  // the real one.
  if (info.size > cap) {
    fault = ZipFault::TooLarge;
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(handle(zip_), info.index, 0);
  if (!file) {
    fault = ZipFault::Unreadable;
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.size, cap)));
  std::array<char, 64 * 1024> buffer;
  // The compressed size bounds the ratio; an entry stored as zero bytes cannot inflate at all.
  const std::uint64_t ratioBase = std::max<std::uint64_t>(info.compressedSize, 1);
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      zip_fclose(file);
      fault = ZipFault::Unreadable;
      return std::nullopt;
    }
    if (n == 0)
      break;
    const std::uint64_t total = out.size() + static_cast<std::uint64_t>(n);
    // Small entries are exempt from the ratio, as short repetitive text can compress very well.
    // The division drops the remainder: 1,000 compressed bytes under a ratio limit of 100 may
    // inflate to 100,999 bytes, but not to 101,000.
    if (total > cap || (total > limits_.ratioFloorBytes && total / ratioBase > limits_.maxRatio)) {
      zip_fclose(file);
      fault = ZipFault::TooLarge;
      return std::nullopt;
    }
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  // zip_fclose reports a CRC mismatch of the data just read.
  if (zip_fclose(file) != 0) {
    fault = ZipFault::Unreadable;
    return std::nullopt;
  }
  // Reading the same entry twice counts twice towards the total.
  inflatedTotal_ += out.size();
  return out;
}

// Joins a reference to the folder of the document it stands in: "OEBPS/text/" and
// "../images/a.png" give "OEBPS/images/a.png". Percent escapes are left as they are.
std::optional<std::string> resolveArchivePath(std::string_view baseDir,
                                              std::string_view reference) {
  if (reference.empty() || reference.front() == '/' || looksLikeScheme(reference)) {
    return std::nullopt;
  }
  if (reference.find('\0') != std::string_view::npos ||
      reference.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> segments;
  const auto walk = [&](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string_view::npos)
        slash = path.size();
      const std::string_view segment = path.substr(start, slash - start);
      if (segment == "..") {
        // A ".." with nothing left to remove would climb out of the archive, so the whole
        // reference fails instead of stopping at the root.
        if (segments.empty())
          return false;
        segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      start = slash + 1;
    }
    return true;
  };
  // A reference such as "." with an empty base names no entry and fails too.
  if (!walk(baseDir) || !walk(reference) || segments.empty())
    return std::nullopt;
  std::string out;
  out.reserve(baseDir.size() + reference.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i)
      out += '/';
    out += segments[i];
  }
  return out;
}

// Keeps the trailing slash and gives an empty string for an entry at the root; resolveArchivePath
// takes either as its base.
std::string archiveFolderOf(std::string_view entryPath) {
  const std::size_t slash = entryPath.rfind('/');
  return slash == std::string_view::npos ? std::string()
                                         : std::string(entryPath.substr(0, slash + 1));
}

std::string lowerExtension(std::string_view entryPath) {
  // The folders are cut off first, so the dot in "v1.2/cover" is not taken for the start of an
  // extension.
  const std::size_t slash = entryPath.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? entryPath : entryPath.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 >= name.size())
    return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    c = ascii::toLower(c);
  return ext;
}

// Expects the form lowerExtension returns: lower case, without the dot.
bool isImportableImageExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 8> kKinds = {"png",  "jpg", "jpeg", "gif",
                                                             "webp", "bmp", "tif",  "tiff"};
  return std::find(kKinds.begin(), kKinds.end(), ext) != kKinds.end();
}

// Builds a file name from the entry's own name and a hash of its bytes, so two different pictures
// that are both called "cover.png" in separate folders do not collide. "My Cover (1).png" becomes
// "My-Cover-1-", eight hex digits and ".png".
std::string importedImageName(std::string_view entryPath, std::string_view bytes) {
  const std::size_t slash = entryPath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? entryPath : entryPath.substr(slash + 1);
  const std::string ext = lowerExtension(name);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    name = name.substr(0, dot);
  }
  std::string stem;
  for (char c : name) {
    // A run of other characters becomes a single "-", and none is put at the front. A name without
    // any usable character leaves the stem empty and falls back to "image".
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (safe)
      stem += c;
    else if (!stem.empty() && stem.back() != '-')
      stem += '-';
    if (stem.size() >= 40)
      break;
  }
  while (!stem.empty() && stem.back() == '-')
    stem.pop_back();
  if (stem.empty())
    stem = "image";

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = stem + '-';
  // Four bytes of the digest give the eight hex digits.
  for (unsigned int i = 0; i < 4 && i < digestLength; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  if (!ext.empty())
    out += '.' + ext;
  return out;
}

} // namespace folio::importing
