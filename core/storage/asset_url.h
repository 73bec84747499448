#pragma once
// Project files as URLs the page can load (images in scenes and notebook items). The URL names
// a project-relative path only; the host's scheme handler resolves it inside the open project
// through resolveAssetUrlPath, so a page cannot name a file outside it.

#include "storage/paths.h"
#include "storage/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace folio::storage {

inline constexpr const char* kAssetUrlPrefix = "folio://project/";

/// "folio://project/assets/images/a%20b.png" for assets/images/a b.png; the path must be a
/// safe project path that stays inside the project.
Result<std::string> getAssetUrl(std::string_view projectDir, std::string_view path);

/// The file a URL path ("/assets/images/a%20b.png", percent-encoded) names inside the project.
Result<ProjectPath> resolveAssetUrlPath(std::string_view projectDir, std::string_view urlPath);

/// The content type the project scheme may answer a file with: images and PDF only (never
/// markup, script or styles the page could run), or nothing.
std::optional<std::string> projectAssetContentType(std::string_view path);

/// True for SVG, which is served only with a sandboxing policy so its script can never run.
bool needsSandboxedAsset(std::string_view path);

} // namespace folio::storage
