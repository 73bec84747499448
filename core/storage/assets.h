#pragma once
// Images placed in scenes and notebook items live in the project's "assets/images" folder.
// Adding one never replaces a file that is already there: content elsewhere in the book may
// point at it, so a different image under a taken name gets a new name ("map-2.png"), and the
// same bytes under a taken name reuse the file.

#include "storage/result.h"

#include "storage/paths.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace folio::storage {

inline constexpr const char* kImagesFolder = "assets/images";
/// Research files attached to notebook items.
inline constexpr const char* kResearchFolder = "assets/research";

/// The image formats the editor shows: what every web view and every exporter can read.
enum class ImageFormat { Png, Jpeg, Gif, Webp, Svg };

/// The format named by a file extension without the dot ("png", "JPG"); false when the
/// extension is not an accepted image type.
bool imageFormatForExtension(std::string_view extension, ImageFormat& format);

/// True when the bytes start the way files of `format` do (SVG: markup with an svg element).
bool bytesMatchFormat(std::string_view bytes, ImageFormat format);

/// A file name the images folder can hold, taken from whatever the author's file was called:
/// the last segment only, without control characters, characters that other systems refuse in
/// names, leading dots or trailing dots and spaces; at most 100 bytes of stem; the extension in
/// lower case. Fails when the extension is not an accepted image type.
Result<std::string> sanitizeImageName(std::string_view fileName);

struct AddImageOptions {
  /// Reduces SVG markup to a safe drawing; SVG is refused when none is given.
  std::function<Result<std::string>(std::string_view markup)> sanitizeSvg;
};

struct AddedImage {
  /// Project-relative: "assets/images/map.png".
  std::string path;
  /// True when an identical file was already there and nothing was written.
  bool reused = false;
};

/// Writes `bytes` as an image of the project at `projectDir` (atomically, never over an
/// existing entry). `fileName` is the author's name for it; the stored name is sanitised and,
/// when taken by different content, numbered.
Result<AddedImage> addImage(std::string_view projectDir, std::string_view fileName,
                            std::string_view bytes, const AddImageOptions& options = {});

/// A research file's name under the rules of sanitizeImageName, with any extension (or none).
Result<std::string> sanitizeAttachmentName(std::string_view fileName);

/// Copies `bytes` to "assets/research/<nowMs>-<sanitised name>", numbered on a clash and never
/// over an existing file. Answers the stored file name.
Result<std::string> addResearchFile(std::string_view projectDir, std::string_view fileName,
                                    std::string_view bytes, std::int64_t nowMs);

/// The research file a stored `attachment.filename` names: one plain segment inside
/// assets/research of the project, or an error.
Result<ProjectPath> resolveResearchFile(std::string_view projectDir, std::string_view filename);

} // namespace folio::storage
