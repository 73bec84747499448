/*
 * Turns path text into filesystem paths that stay inside a project folder, or into an error that
 * can be shown to the user. Checks run in two stages: the text is first tested segment by segment
 * without touching the disk, then links are resolved and the result is compared with the canonical
 * root. resolveProjectPath runs the whole chain, while resolveUnderRoot skips the root lookup for
 * callers that already hold a canonical root. The containment tests compare components only, so
 * both sides must be resolved before they are called.
 */
#include "storage/paths.h"

#include "content/utf8.h"

#include <fmt/format.h>

#include <system_error>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

/// Control characters (a NUL byte above all) would end or garble the sentence they are shown in.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

Error unsafePath(std::string_view path) {
  return {
      codes::kInvalidPath,
      fmt::format("The path \"{}\" is not a safe path inside the project.", printablePath(path)),
      "unsafe path segment"};
}

Error outsideProject(std::string_view shownPath) {
  return {
      codes::kInvalidPath,
      fmt::format("The path \"{}\" leads outside the project folder.", printablePath(shownPath)),
      "resolves outside the project root"};
}

} // namespace

// Separators are unified first, so trailing backslashes are stripped too: "a\b\\" becomes "a/b".
// The size test keeps a lone "/" from becoming empty.
std::string normalizePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\')
      c = '/';
  }
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

bool isSafeSegment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..")
    return false;
  for (char c : segment) {
    if (c == '/' || c == '\\' || c == '\0')
      return false;
#ifdef _WIN32
    // A drive prefix ("C:") or an alternate data stream would leave the folder on Windows.
    if (c == ':')
      return false;
#endif
  }
  return true;
}

// Walks both paths in step, so "/a/bc" is not within "/a/b": the components "bc" and "b" differ
// although the text shares a prefix. A candidate that runs out first is outside.
bool isWithin(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty())
      continue; // a trailing separator on the root
    if (c == candidate.end() || *r != *c)
      return false;
  }
  return true;
}

bool isStrictlyWithin(const fs::path& root, const fs::path& candidate) {
  if (!isWithin(root, candidate))
    return false;
  // Empty components are not counted, so "/a/" and "/a" both have depth 2 and neither lies
  // strictly below the other.
  auto depth = [](const fs::path& p) {
    std::size_t n = 0;
    for (const auto& part : p) {
      if (!part.empty())
        ++n;
    }
    return n;
  };
  return depth(candidate) > depth(root);
}

Status checkRelativePath(std::string_view relative) {
  if (relative.empty()) {
    return Error{codes::kInvalidPath, "The path is empty.", "empty path"};
  }
  std::size_t start = 0;
  while (true) {
    std::size_t slash = relative.find('/', start);
    std::string_view segment = relative.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty segment fails here, which refuses a leading "/", a trailing "/" and "a//b" without
    // separate tests.
    if (!isSafeSegment(segment))
      return unsafePath(relative);
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  return {};
}

Result<fs::path> checkAbsolutePath(std::string_view path) {
  if (path.empty())
    return Error{codes::kInvalidPath, "The path is empty.", "empty path"};
  // Tested on the raw text, before a path object is built and handed to system calls that would
  // stop reading at the NUL.
  if (path.find('\0') != std::string_view::npos)
    return unsafePath(path);
  fs::path p(normalizePath(path));
  if (!p.is_absolute()) {
    return Error{codes::kInvalidPath,
                 fmt::format("The path \"{}\" is not an absolute path.", printablePath(path)),
                 "relative path"};
  }
  // Refused rather than collapsed: "/a/../b" is an error, not "/b". Whole components are compared,
  // so a name like "a..b" passes.
  for (const auto& part : p) {
    if (part == "." || part == "..")
      return unsafePath(path);
  }
  return p;
}

Result<fs::path> canonicalProjectRoot(std::string_view projectDir) {
  auto checked = checkAbsolutePath(projectDir);
  if (!checked)
    return checked.error();
  std::error_code ec;
  fs::path root = fs::canonical(checked.value(), ec);
  if (ec) {
    // A missing folder gets its own code, so callers can tell it from a folder that exists but
    // cannot be opened.
    if (ec == std::errc::no_such_file_or_directory) {
      return Error{
          codes::kNotFound,
          fmt::format("The project folder {} was not found.", displayPath(checked.value())),
          ec.message()};
    }
    return systemError(ec.value(), "open the project folder", displayPath(checked.value()));
  }
  if (!fs::is_directory(root, ec)) {
    return Error{codes::kNotADirectory, fmt::format("{} is not a folder.", displayPath(root)),
                 "not a directory"};
  }
  return root;
}

Result<ProjectPath> resolveUnderRoot(const fs::path& root, std::string_view relative,
                                     LinkPolicy policy) {
  if (auto checked = checkRelativePath(relative); !checked)
    return checked.error();
  fs::path joined = root / fs::path(std::string(relative));
  std::error_code ec;
  if (policy == LinkPolicy::Follow) {
    // The weak form accepts a tail that does not exist yet, so a file about to be created can be
    // resolved as well.
    fs::path resolved = fs::weakly_canonical(joined, ec);
    if (ec)
      return systemError(ec.value(), "open", relative);
    // Strict, so a link that leads back to the project folder itself is refused too.
    if (!isStrictlyWithin(root, resolved))
      return outsideProject(relative);
    return ProjectPath{root, resolved, std::string(relative)};
  }
  // Only the containing folder is resolved. Resolving the last segment as well would make a delete
  // or rename hit the link's target instead of the link.
  fs::path parent = fs::weakly_canonical(joined.parent_path(), ec);
  if (ec)
    return systemError(ec.value(), "open", relative);
  // Equality is allowed here because an entry directly in the project, such as "a.md", has the
  // root itself as its parent.
  if (!isWithin(root, parent))
    return outsideProject(relative);
  return ProjectPath{root, parent / joined.filename(), std::string(relative)};
}

Result<ProjectPath> resolveProjectPath(std::string_view projectDir, std::string_view relative,
                                       LinkPolicy policy) {
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return root.error();
  return resolveUnderRoot(root.value(), relative, policy);
}

Status checkEntryInside(const fs::path& root, const fs::path& entry, std::string_view shownPath) {
  std::error_code ec;
  // Unlike the weak form, this fails when the entry does not exist or is a dangling link, which is
  // reported as a system error.
  fs::path resolved = fs::canonical(entry, ec);
  if (ec)
    return systemError(ec.value(), "open", shownPath);
  if (!isStrictlyWithin(root, resolved))
    return outsideProject(shownPath);
  return {};
}

std::string printablePath(std::string_view path) {
  std::string out;
  for (char c : content::utf8::sanitize(path)) {
    // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative, fall
    // below 0x20 and be replaced.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      out += kReplacement;
    else
      out += c;
  }
  return out;
}

std::string displayPath(const fs::path& path) { return printablePath(path.string()); }

} // namespace folio::storage
