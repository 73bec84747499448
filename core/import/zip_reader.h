#pragma once
// Read-only access to the entries of a ZIP container (DOCX, EPUB) that came from outside. Every
// entry is addressed by a normalised path inside the archive; names that could point outside it
// are never addressable. Sizes are limited while decompressing, never by the headers' word alone,
// so a small hostile file cannot make us inflate gigabytes.

#include "base/percent.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folio::importing {

inline constexpr const char* kTooLargeToImport =
    "This file is too large to import, or it is damaged.";
inline constexpr const char* kTooManyPartsToImport = "This file holds too many parts to import.";

struct ZipLimits {
  /// Entries in the central directory.
  std::size_t maxEntries = 10'000;
  /// Bytes inflated over the archive's whole life, all reads together.
  std::uint64_t maxTotalBytes = 512ull << 20;
  /// Bytes inflated from one entry.
  std::uint64_t maxEntryBytes = 256ull << 20;
  /// An entry that inflates past `ratioFloorBytes` may not exceed this ratio to its compressed
  /// size; ordinary text compresses 5-20:1, bombs 1000:1.
  std::uint64_t maxRatio = 100;
  std::uint64_t ratioFloorBytes = 1ull << 20;
};

enum class ZipFault {
  None,
  /// Not a ZIP archive, truncated, or its directory is inconsistent.
  NotArchive,
  TooManyEntries,
  /// An entry or the archive as a whole inflates past the limits.
  TooLarge,
  /// The entry is missing.
  Missing,
  /// The entry is encrypted or its data is damaged.
  Unreadable,
};

/// The sentence for a fault every container shares (the size and entry limits), else
/// `otherwise`, which names the kind of file the reader expected.
std::string zipFaultMessage(ZipFault fault, std::string_view otherwise);

class ZipArchive {
public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  /// Opens `file`; on failure returns nothing and sets `fault`.
  static std::unique_ptr<ZipArchive> open(const std::filesystem::path& file, ZipFault& fault,
                                          const ZipLimits& limits = {});

  bool contains(std::string_view entryPath) const;

  /// The inflated bytes of one entry, or nothing with `fault` set.
  std::optional<std::string> read(std::string_view entryPath, ZipFault& fault);

  /// The addressable entry paths, in directory order.
  const std::vector<std::string>& entryPaths() const { return paths_; }

private:
  ZipArchive() = default;

  struct EntryInfo {
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
  };

  void* zip_ = nullptr; // zip_t*
  ZipLimits limits_;
  std::uint64_t inflatedTotal_ = 0;
  std::unordered_map<std::string, EntryInfo> entries_;
  std::vector<std::string> paths_;
};

/// Resolves `reference` (a relative or package-absolute path, already percent-decoded when the
/// format asks for it) against the folder `baseDir` of the archive. Nothing when the result
/// would leave the archive, is empty, or has a NUL or backslash.
std::optional<std::string> resolveArchivePath(std::string_view baseDir, std::string_view reference);

/// The folder part of an entry path, with its final "/" ("word/" for "word/document.xml"); empty
/// at the root.
std::string archiveFolderOf(std::string_view entryPath);

/// Entry references are decoded with folio::percentDecode (base/percent.h): a malformed
/// escape is kept as written.
using folio::percentDecode;

/// The lower-cased extension of an entry path without the dot, or empty.
std::string lowerExtension(std::string_view entryPath);

/// True for the picture formats a project can show (PNG, JPEG, GIF, WebP, BMP, TIFF).
bool isImportableImageExtension(std::string_view lowerExt);

/// A file name for a picture taken from an archive: the entry's own name reduced to safe
/// characters, made unique by a digest of the bytes ("image1-3fa2c9d1.png"), so pictures from
/// several imported files never collide and identical ones coincide.
std::string importedImageName(std::string_view entryPath, std::string_view bytes);

/// Opens a container that came from outside for one reader. On failure returns nothing and sets
/// `error` to `sentence(fault)`, the reader's own words for what went wrong.
Result<std::unique_ptr<ZipArchive>> openContainer(const std::filesystem::path& file,
                                                  std::string (*sentence)(ZipFault));

} // namespace folio::importing
