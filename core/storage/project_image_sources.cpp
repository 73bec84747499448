/*
 * Rewrites image sources that point into the project folder as escaped, project-relative paths.
 * The HTML is parsed, its node tree walked, and each image source tried as an asset URL, a file
 * URL or an absolute path. An empty result means "leave it as it is" at both levels, so the HTML
 * is written anew just when some source changed.
 */
#include "storage/project_loader.h"

#include "base/percent.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "storage/asset_url.h"
#include "storage/paths.h"

#include <fmt/format.h>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

/// A path as an image source: the characters a URL cannot hold literally are escaped the way
/// the Markdown reader escapes link targets, so the same file always has the same source.
std::string hrefEscape(std::string_view path) {
  // The percent sign is not in the list, so paths must arrive decoded or they would be escaped
  // twice. "my map.png" becomes "my%20map.png"; other characters are escaped byte by byte.
  static const std::string_view safe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/!$&'()*+,;=:@";
  std::string out;
  for (char c : path) {
    if (safe.find(c) != std::string_view::npos)
      out += c;
    else
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> relativeInside(const fs::path& absolute, const fs::path& root) {
  const fs::path normal = absolute.lexically_normal();
  fs::path inside;
  // The path as written is tried first, which keeps the name of a link inside the project.
  // Otherwise links are resolved, so a path reaching the project by another route still matches.
  if (isStrictlyWithin(root, normal)) {
    inside = normal;
  } else {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(normal, ec);
    if (ec || !isStrictlyWithin(root, resolved))
      return std::nullopt;
    inside = resolved;
  }
  std::string rel = inside.lexically_relative(root).generic_string();
  if (!checkRelativePath(rel))
    return std::nullopt;
  return hrefEscape(rel);
}

// The flag is set and never cleared, so one rewritten image at any depth is enough.
void rewriteImages(std::vector<content::Node>& nodes, const fs::path& root, bool& changed) {
  for (content::Node& node : nodes) {
    if (node.type == content::NodeType::Image) {
      if (auto rel = projectRelativeImageSource(node.src, root); rel && *rel != node.src) {
        node.src = *rel;
        changed = true;
      }
    }
    rewriteImages(node.children, root, changed);
  }
}

} // namespace

std::optional<std::string> withRelativeImages(const std::string& html, const fs::path& root) {
  // Spares text without images the cost of parsing.
  if (html.find("<img") == std::string::npos)
    return std::nullopt;
  content::Document doc = content::parseHtml(html);
  bool changed = false;
  rewriteImages(doc.blocks, root, changed);
  if (!changed)
    return std::nullopt;
  return content::writeHtml(doc);
}

std::optional<std::string> projectRelativeImageSource(std::string_view src, const fs::path& root) {
  if (startsWith(src, kAssetUrlPrefix)) {
    // Decoded before the check, so "%2e%2e/" is judged as "../".
    std::string rel = percentDecode(src.substr(std::string_view(kAssetUrlPrefix).size()));
    if (!checkRelativePath(rel))
      return std::nullopt;
    return hrefEscape(rel);
  }
  if (startsWith(src, "file://")) {
    std::string_view rest = src.substr(7);
    // Removes nine of the ten characters: "localhost/home/a.png" keeps its slash and becomes
    // "/home/a.png". Any other host fails the next test.
    if (startsWith(rest, "localhost/"))
      rest.remove_prefix(9);
    if (!startsWith(rest, "/"))
      return std::nullopt;
    return relativeInside(fs::path(percentDecode(rest)), root);
  }
  // Two slashes begin a URL that names a host, not a local path.
  if (startsWith(src, "/") && !startsWith(src, "//")) {
    return relativeInside(fs::path(percentDecode(src)), root);
  }
  return std::nullopt;
}

} // namespace folio::storage
