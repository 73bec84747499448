/*
 * Turns project-relative paths into URLs and URL paths back into files. Both directions go through
 * resolveProjectPath, so a path it refuses yields neither a URL nor a file. The content type and
 * the sandbox decision rest on the lower-cased extension alone; the file's bytes are not looked
 * at.
 */
#include "storage/asset_url.h"

#include "base/percent.h"

#include <fmt/format.h>

namespace folio::storage {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

} // namespace

Result<std::string> getAssetUrl(std::string_view projectDir, std::string_view path) {
  auto resolved = resolveProjectPath(projectDir, path);
  if (!resolved)
    return resolved.error();
  std::string url = kAssetUrlPrefix;
  // Works on bytes, so a multi-byte character becomes several escapes: C3 A9 gives "%C3%A9". A
  // literal "%" becomes "%25", so that decoding restores the same path.
  for (unsigned char c : path) {
    if (unreserved(c) || c == '/') {
      url.push_back(static_cast<char>(c));
    } else {
      url += fmt::format("%{:02X}", c);
    }
  }
  return url;
}

Result<ProjectPath> resolveAssetUrlPath(std::string_view projectDir, std::string_view urlPath) {
  // Stripped before decoding, so an encoded leading slash ("%2Fetc") survives and reaches the
  // resolver as "/etc".
  while (!urlPath.empty() && urlPath.front() == '/')
    urlPath.remove_prefix(1);
  std::optional<std::string> decoded = percentDecodeStrict(urlPath);
  if (!decoded)
    return Error{codes::kInvalidPath, "The asset address is malformed.", "bad percent-encoding"};
  // Decoding may produce "/", ".." or NUL: the confinement check sees the decoded path.
  return resolveProjectPath(projectDir, *decoded);
}

namespace {

std::string lowerExtension(std::string_view path) {
  // A dot in a folder name must not count: "a.png/readme" has no extension.
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  for (char& c : ext)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext;
}

} // namespace

std::optional<std::string> projectAssetContentType(std::string_view path) {
  const std::string ext = lowerExtension(path);
  if (ext == "png")
    return "image/png";
  if (ext == "jpg" || ext == "jpeg")
    return "image/jpeg";
  if (ext == "gif")
    return "image/gif";
  if (ext == "webp")
    return "image/webp";
  if (ext == "svg")
    return "image/svg+xml";
  if (ext == "pdf")
    return "application/pdf";
  return std::nullopt;
}

bool needsSandboxedAsset(std::string_view path) { return lowerExtension(path) == "svg"; }

} // namespace folio::storage
