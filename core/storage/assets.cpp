/*
 * Stores images and research files in their project folders under cleaned-up names. addImage and
 * addResearchFile both sanitise the name and then hand the bytes to storeNumbered, which writes a
 * temporary file in the target folder and publishes it under the first numbered name it finds
 * free. Images must also begin like the format their extension names, and SVG passes through the
 * caller's sanitiser before it is stored. No state is kept between calls: each candidate name is
 * tested against the folder itself.
 */
#include "storage/assets.h"

#include "base/ascii.h"
#include "content/utf8.h"
#include "storage/file_io.h"
#include "storage/folder_format.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxStemBytes = 100;
constexpr std::size_t kMaxExtensionBytes = 16;
// Highest suffix tried ("-9999"), which bounds the search in storeNumbered.
constexpr int kMaxNumberedNames = 9999;
constexpr const char* kAcceptedTypes = "PNG, JPEG, GIF, WebP and SVG";

const char* formatName(ImageFormat format) {
  switch (format) {
  case ImageFormat::Png:
    return "PNG";
  case ImageFormat::Jpeg:
    return "JPEG";
  case ImageFormat::Gif:
    return "GIF";
  case ImageFormat::Webp:
    return "WebP";
  case ImageFormat::Svg:
    return "SVG";
  }
  return "image";
}

bool refusedInNames(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the "< 0x20" test,
  // turning non-ASCII names into dashes.
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F)
    return true;
  switch (c) {
  case '<':
  case '>':
  case ':':
  case '"':
  case '/':
  case '\\':
  case '|':
  case '?':
  case '*':
    return true;
  default:
    return false;
  }
}

/// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string truncateUtf8(std::string s, std::size_t max) {
  if (s.size() <= max)
    return s;
  std::size_t end = max;
  // s[end] is the first byte to be cut off. While it is a continuation byte the cut lies inside a
  // character, so it moves back to that character's lead byte. For the bytes 61 C3 A9 and a limit
  // of 2, s[2] is A9, end drops to 1 and only 61 is kept.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
    --end;
  s.resize(end);
  return s;
}

// Strips dots and spaces from both ends. Text made of nothing else becomes empty, and the callers
// then put in a fallback stem.
std::string trimmed(std::string s) {
  std::size_t begin = 0;
  while (begin < s.size() && (s[begin] == '.' || s[begin] == ' '))
    ++begin;
  std::size_t end = s.size();
  while (end > begin && (s[end - 1] == '.' || s[end - 1] == ' '))
    --end;
  return s.substr(begin, end - begin);
}

struct SplitName {
  std::string stem;
  std::string extension;
};

// Splits at the last dot and drops it: "a.tar.GZ" gives "a.tar" and "gz", ".png" gives an empty
// stem, and "a." has an empty extension just as "a" does.
SplitName splitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), ascii::lower(name.substr(dot + 1))};
}

// Each turn skips white space and one construct, until something else is found, which has to be
// the svg element. For an XML declaration, a line break and "<svg>", the first turn ends after
// "?>" and the second finds the root. The character after "<svg" is tested too, so that "<svgfoo>"
// does not pass.
bool skipsSvgPrologue(std::string_view text) {
  // Byte-order mark, XML declaration, comments and a document type may come before the root.
  std::size_t i = 0;
  if (text.starts_with("\xEF\xBB\xBF"))
    i = 3;
  while (i < text.size()) {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    const std::string_view rest = text.substr(i);
    std::string_view close;
    // The order counts: "<!--" also starts with "<!", and taken as that it would end at the first
    // ">" inside the comment.
    if (rest.starts_with("<?"))
      close = "?>";
    else if (rest.starts_with("<!--"))
      close = "-->";
    else if (rest.starts_with("<!"))
      close = ">";
    else
      return rest.starts_with("<svg") &&
             (rest.size() == 4 || rest[4] == ' ' || rest[4] == '>' || rest[4] == '\n' ||
              rest[4] == '\t' || rest[4] == '\r' || rest[4] == '/');
    const std::size_t end = rest.find(close);
    if (end == std::string_view::npos)
      return false;
    i += end + close.size();
  }
  return false;
}

/// What sits at `entry` when it is looked at without following a link.
enum class Occupant { Nothing, RegularFile, Other };

Result<Occupant> occupantOf(const fs::path& entry, std::string_view shown) {
  std::error_code ec;
  // The link itself is examined, so a dangling link is Other, not Nothing, and its name counts as
  // taken.
  const fs::file_status status = fs::symlink_status(entry, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return systemError(ec.value(), "look at", shown);
  if (!fs::exists(status))
    return Occupant::Nothing;
  return fs::is_regular_file(status) ? Occupant::RegularFile : Occupant::Other;
}

// The first candidate carries no number: n = 1 gives "map.png", n = 2 gives "map-2.png".
std::string numberedName(const SplitName& name, int n) {
  const std::string stem = n == 1 ? name.stem : fmt::format("{}-{}", name.stem, n);
  return name.extension.empty() ? stem : stem + "." + name.extension;
}

/// Puts the finished temporary file at `entry` unless something is already there.
enum class Publish { Done, Taken };

// link() fails with EEXIST when the entry exists, which makes testing and claiming the name a
// single step. Each way out either unlinks the temporary name or has it consumed by rename(), so
// callers have nothing to clean up.
Result<Publish> publishNoReplace(const fs::path& temp, const fs::path& entry,
                                 std::string_view shown) {
  if (::link(temp.c_str(), entry.c_str()) == 0) {
    ::unlink(temp.c_str());
    return Publish::Done;
  }
  // Kept at once, because the later unlink() and occupantOf() calls can overwrite errno.
  const int linkError = errno;
  if (linkError == EEXIST) {
    ::unlink(temp.c_str());
    return Publish::Taken;
  }
  // Some file systems (FAT, several network mounts) have no hard links: check, then rename.
  if (linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP ||
      linkError == EMLINK || linkError == ENOSYS) {
    auto occupant = occupantOf(entry, shown);
    if (!occupant) {
      ::unlink(temp.c_str());
      return occupant.error();
    }
    if (occupant.value() != Occupant::Nothing) {
      ::unlink(temp.c_str());
      return Publish::Taken;
    }
    if (::rename(temp.c_str(), entry.c_str()) == 0)
      return Publish::Done;
    const int renameError = errno;
    ::unlink(temp.c_str());
    return systemError(renameError, "write", shown);
  }
  ::unlink(temp.c_str());
  return systemError(linkError, "write", shown);
}

/// Writes `stored` under `folderRel` as `name`, numbered ("-2") while a name is taken; never
/// over an existing entry. With `reuseIdentical` a taken name holding the same bytes is the
/// answer. Nothing when every numbered name is taken.
Result<std::optional<AddedImage>> storeNumbered(std::string_view projectDir,
                                                const std::string& folderRel, const SplitName& name,
                                                std::string_view stored, bool reuseIdentical) {
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return root.error();
  auto folder = resolveUnderRoot(root.value(), folderRel);
  if (!folder)
    return folder.error();
  if (auto made = createDirectories(folder.value().path, folderRel); !made)
    return made.error();
  // Created or not, the folder must still be the project's own.
  if (auto inside = checkEntryInside(root.value(), folder.value().path, folderRel); !inside)
    return inside.error();
  const fs::path& dir = folder.value().path;

  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string candidate = numberedName(name, n);
    const std::string relative = std::string(folderRel) + "/" + candidate;
    const fs::path entry = dir / candidate;
    // Only a name lost to another writer during publishing is looked at again; each break moves on
    // to the next number. With different images already at map.png and map-2.png, a new one ends
    // up as map-3.png.
    for (;;) {
      auto occupant = occupantOf(entry, relative);
      if (!occupant)
        return occupant.error();
      if (occupant.value() == Occupant::RegularFile) {
        auto existing = readFileBytes(entry, relative);
        if (reuseIdentical && existing && existing.value() == stored)
          return std::optional<AddedImage>(AddedImage{relative, true});
        break; // taken by other content (or unreadable): never replace it
      }
      if (occupant.value() == Occupant::Other)
        break;

      // The temporary file has to be in the same folder, since link() and rename() do not work
      // across file systems.
      const fs::path temp = dir / temporaryNameFor(candidate);
      // The bytes are complete and flushed under the temporary name before the real name appears,
      // so a reader cannot meet half a file there. atomicWriteFile may also fail after its own
      // rename, while flushing the folder, hence the unlink on failure.
      if (auto written = atomicWriteFile(temp, stored, relative); !written) {
        ::unlink(temp.c_str());
        return written.error();
      }
      auto published = publishNoReplace(temp, entry, relative);
      if (!published)
        return published.error();
      if (published.value() == Publish::Done) {
        // The content was flushed earlier; this flushes the folder, so that the new name survives
        // a crash as well.
        if (auto synced = syncDirectory(dir); !synced)
          return synced.error();
        return std::optional<AddedImage>(AddedImage{relative, false});
      }
      // Something appeared under this name meanwhile: look at it again, it may be identical.
    }
  }
  // A success that holds nothing, distinct from an I/O error: the callers turn it into their own
  // "already exists" message.
  return std::optional<AddedImage>();
}

} // namespace

// `format` is assigned only when the answer is true; otherwise the caller's value stays as it was.
bool imageFormatForExtension(std::string_view extension, ImageFormat& format) {
  const std::string ext = ascii::lower(extension);
  if (ext == "png")
    format = ImageFormat::Png;
  else if (ext == "jpg" || ext == "jpeg")
    format = ImageFormat::Jpeg;
  else if (ext == "gif")
    format = ImageFormat::Gif;
  else if (ext == "webp")
    format = ImageFormat::Webp;
  else if (ext == "svg")
    format = ImageFormat::Svg;
  else
    return false;
  return true;
}

bool bytesMatchFormat(std::string_view bytes, ImageFormat format) {
  switch (format) {
  case ImageFormat::Png:
    return bytes.starts_with("\x89PNG\r\n\x1A\n");
  case ImageFormat::Jpeg:
    return bytes.starts_with("\xFF\xD8\xFF");
  case ImageFormat::Gif:
    return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
  case ImageFormat::Webp:
    // A RIFF container has its size in bytes 4 to 7, which is not checked, and its form type in
    // bytes 8 to 11. The length is tested first because substr(8, 4) throws on fewer than 8 bytes.
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
  case ImageFormat::Svg:
    return skipsSvgPrologue(bytes);
  }
  return false;
}

// Both kinds of slash end a folder part, whatever system the name came from: "C:\pics\My:Map?.PNG"
// becomes "My-Map-.png".
Result<std::string> sanitizeImageName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos)
    fileName.remove_prefix(slash + 1);
  SplitName name = splitName(content::utf8::sanitize(fileName));
  ImageFormat format;
  if (name.extension.empty() || !imageFormatForExtension(name.extension, format)) {
    return Error{"unsupported_image", fmt::format("Only {} images can be added.", kAcceptedTypes),
                 "extension \"" + name.extension + "\""};
  }
  std::string stem;
  for (char c : name.stem)
    stem.push_back(refusedInNames(c) ? '-' : c);
  // Trimmed twice: first so that leading dots and spaces do not use up the byte limit, then again
  // because the cut may leave a dot or space at the end.
  stem = trimmed(truncateUtf8(trimmed(std::move(stem)), kMaxStemBytes));
  if (stem.empty())
    stem = "image";
  return stem + "." + name.extension;
}

Result<AddedImage> addImage(std::string_view projectDir, std::string_view fileName,
                            std::string_view bytes, const AddImageOptions& options) {
  auto sanitized = sanitizeImageName(fileName);
  if (!sanitized)
    return sanitized.error();
  const SplitName name = splitName(sanitized.value());
  // The starting value is always overwritten: sanitizeImageName has already refused names whose
  // extension the next call would not know.
  ImageFormat format = ImageFormat::Png;
  imageFormatForExtension(name.extension, format);

  if (bytes.empty())
    return Error{"invalid_image", "The image file is empty.", "no bytes"};
  if (!bytesMatchFormat(bytes, format)) {
    return Error{
        "invalid_image",
        fmt::format("\"{}\" is not a valid {} image.", sanitized.value(), formatName(format)),
        "content does not match the extension"};
  }
  std::string stored(bytes);
  if (format == ImageFormat::Svg) {
    // An empty std::function must not be called, since that throws std::bad_function_call, so SVG
    // is refused here instead.
    if (!options.sanitizeSvg) {
      return Error{"unsupported_image", "SVG images cannot be added here.", "no SVG sanitiser"};
    }
    auto clean = options.sanitizeSvg(bytes);
    if (!clean)
      return clean.error();
    // From here on the sanitised markup counts. Reuse compares it with the files on disk, so the
    // same SVG added twice shares one file provided the sanitiser gives the same output both
    // times.
    stored = std::move(clean).value();
  }

  auto stored_ = storeNumbered(projectDir, kImagesFolder, name, stored, true);
  if (!stored_)
    return stored_.error();
  if (!stored_.value())
    return Error{codes::kAlreadyExists,
                 fmt::format("Too many images are already called \"{}\".", sanitized.value()),
                 "numbered names exhausted"};
  return *stored_.value();
}

// No file type is refused here, and an empty stem gets a fallback: ".pdf" becomes "file.pdf" and
// "..." becomes "file".
Result<std::string> sanitizeAttachmentName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos)
    fileName.remove_prefix(slash + 1);
  SplitName name = splitName(content::utf8::sanitize(fileName));
  std::string stem;
  for (char c : name.stem)
    stem.push_back(refusedInNames(c) ? '-' : c);
  stem = trimmed(truncateUtf8(trimmed(std::move(stem)), kMaxStemBytes));
  std::string extension;
  // The extension does not go through trimmed(), so its spaces become dashes: "report.final draft"
  // gives "report.final-draft".
  for (char c : name.extension)
    extension.push_back(refusedInNames(c) || c == ' ' ? '-' : c);
  extension = truncateUtf8(std::move(extension), kMaxExtensionBytes);
  if (stem.empty())
    stem = "file";
  return extension.empty() ? stem : stem + "." + extension;
}

// With nowMs 1700000000000, "plan.pdf" is stored as "1700000000000-plan.pdf", and another one in
// the same millisecond as "1700000000000-plan-2.pdf".
Result<std::string> addResearchFile(std::string_view projectDir, std::string_view fileName,
                                    std::string_view bytes, std::int64_t nowMs) {
  auto sanitized = sanitizeAttachmentName(fileName);
  if (!sanitized)
    return sanitized.error();
  SplitName name = splitName(fmt::format("{}-{}", nowMs, sanitized.value()));
  const bool noExtension = sanitized.value().find('.') == std::string::npos;
  if (noExtension)
    name = SplitName{fmt::format("{}-{}", nowMs, sanitized.value()), {}};
  // Passing false means that identical bytes still get a file of their own, so two attachments
  // never share one.
  auto stored = storeNumbered(projectDir, kResearchFolder, name, bytes, false);
  if (!stored)
    return stored.error();
  if (!stored.value())
    return Error{
        codes::kAlreadyExists,
        fmt::format("Too many research files are already called \"{}\".", sanitized.value()),
        "numbered names exhausted"};
  const std::string& path = stored.value()->path;
  // The stored path is project-relative; only the part after the last slash is answered, because
  // resolveResearchFile puts the folder back in front.
  return path.substr(path.rfind('/') + 1);
}

Result<ProjectPath> resolveResearchFile(std::string_view projectDir, std::string_view filename) {
  // Both separators are refused in addition to the isStoredName check, so the name stays a single
  // segment directly below the research folder.
  if (!isStoredName(filename) || filename.find('/') != std::string_view::npos ||
      filename.find('\\') != std::string_view::npos) {
    return Error{codes::kInvalidPath, "The research file's stored name cannot be used.",
                 std::string(filename)};
  }
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return root.error();
  return resolveUnderRoot(root.value(), std::string(kResearchFolder) + "/" + std::string(filename));
}

} // namespace folio::storage
