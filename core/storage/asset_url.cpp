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
  while (!urlPath.empty() && urlPath.front() == '/')
    urlPath.remove_prefix(1);
  std::optional<std::string> decoded = percentDecodeStrict(urlPath);
  if (!decoded)
    return Error{codes::kInvalidPath, "The asset address is malformed.", "bad percent-encoding"};
  // Decoding may produce "/", ".." or NUL: the confinement check sees the decoded path.
  return resolveProjectPath(projectDir, *decoded);
}

} // namespace folio::storage
