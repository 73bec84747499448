#include "storage/asset_url.h"

#include <fmt/format.h>

namespace folio::storage {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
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
  std::string decoded;
  for (std::size_t i = 0; i < urlPath.size(); ++i) {
    if (urlPath[i] == '%') {
      int hi = i + 2 < urlPath.size() ? hexValue(urlPath[i + 1]) : -1;
      int lo = i + 2 < urlPath.size() ? hexValue(urlPath[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        return Error{codes::kInvalidPath, "The asset address is malformed.",
                     "bad percent-encoding"};
      }
      decoded.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      decoded.push_back(urlPath[i]);
    }
  }
  // Decoding may produce "/", ".." or NUL: the confinement check sees the decoded path.
  return resolveProjectPath(projectDir, decoded);
}

} // namespace folio::storage
