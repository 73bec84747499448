#pragma once
// The one confinement helper. Every path built from file contents or UI input passes here
// before it reaches the disk: a project-relative path is a chain of safe segments joined with
// "/", and what it names must stay inside the project folder once symbolic links are resolved.

#include "storage/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace folio::storage {

/// Turns every "\" into "/" and strips trailing "/" (the root "/" stays). Paths from dialogs and
/// the recent-projects list pass here so that one folder always has one string.
std::string normalizePath(std::string_view path);

/// True for a name that can only mean one entry inside its folder: not empty, not "." or "..",
/// no separator and no NUL. "photo..jpg" is fine.
bool isSafeSegment(std::string_view segment);

/// True when `candidate` equals `root` or lies below it, compared component by component. Both
/// are expected in canonical form.
bool isWithin(const std::filesystem::path& root, const std::filesystem::path& candidate);
/// Like isWithin but `candidate` must lie strictly below `root`.
bool isStrictlyWithin(const std::filesystem::path& root, const std::filesystem::path& candidate);

/// Checks a project-relative path ("content/body/x/001--a.md"): every segment safe, nothing
/// absolute.
Status checkRelativePath(std::string_view relative);

/// Checks an absolute path from the UI or a dialog: absolute, without "." or ".." components.
/// Returns it normalised.
Result<std::filesystem::path> checkAbsolutePath(std::string_view path);

/// The canonical form of an existing project folder given as an absolute path.
Result<std::filesystem::path> canonicalProjectRoot(std::string_view projectDir);

/// How the last segment of a project path is treated when it is a symbolic link.
enum class LinkPolicy {
  /// Reads and writes go through the link, so its target must lie inside the project.
  Follow,
  /// Deletes and renames act on the link itself; only the folder holding it must lie inside.
  ActOnLink,
};

struct ProjectPath {
  /// Canonical project folder.
  std::filesystem::path root;
  /// The entry to hand to the operating system: below `root`, with its containing folder
  /// resolved.
  std::filesystem::path path;
  /// The project-relative form, for messages.
  std::string relative;
};

/// Resolves `relative` inside the project folder `projectDir` and checks containment.
Result<ProjectPath> resolveProjectPath(std::string_view projectDir, std::string_view relative,
                                       LinkPolicy policy = LinkPolicy::Follow);
/// The same with an already canonical root.
Result<ProjectPath> resolveUnderRoot(const std::filesystem::path& canonicalRoot,
                                     std::string_view relative,
                                     LinkPolicy policy = LinkPolicy::Follow);

/// Where an existing entry leads, when it resolves inside `canonicalRoot`; an error otherwise.
/// Used for entries met while walking a folder (listing, copying, reading a chapter).
Status checkEntryInside(const std::filesystem::path& canonicalRoot,
                        const std::filesystem::path& entry, std::string_view shownPath);

/// A path as text for messages and JSON, with bytes that are not UTF-8 replaced.
std::string displayPath(const std::filesystem::path& path);
/// A path as it may appear in a sentence: valid UTF-8, control characters replaced.
std::string printablePath(std::string_view path);

} // namespace folio::storage
