/*
 * Loads one chapter folder: the two arguments are checked as text, resolved to canonical paths and
 * tested for containment before the metadata and the ".md" files are read. A bad argument, a
 * metadata file that exists but cannot be read, or a folder that cannot be opened ends the call
 * with a ChapterBundleError. A scene that fails is only noted in the bundle beside the ones that
 * were read. The error's `kind` decides which of its other fields are shown as JSON or text.
 */
#include "storage/chapter_bundle.h"

#include "content/utf8.h"
#include "storage/file_io.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLinksOutside = "the file links outside the project";

ChapterBundleError invalidPath(std::string detail) {
  return {"invalid_path", std::move(detail), {}, {}};
}

// The two can differ when the name on disk is not valid UTF-8; opening the file by its repaired
// text would then miss it.
struct Entry {
  std::string name; // as text, invalid bytes replaced: what is sorted and reported
  fs::path path;    // as on disk: what is read
};

/// Reads one file of the chapter, refusing a link whose target lies outside the project.
Result<std::string> readInside(const fs::path& root, const fs::path& file, std::string_view shown) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    fs::path target = fs::canonical(file, ec);
    // When canonical() fails, as it does for a dangling link, the read below goes ahead and
    // reports the failure itself.
    if (!ec && !isStrictlyWithin(root, target)) {
      return Error{codes::kInvalidPath, fmt::format("{} links outside the project folder.", shown),
                   kLinksOutside};
    }
  }
  return readTextFile(file, shown);
}

} // namespace

nlohmann::json ChapterBundle::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  // Written as null when absent, so the key is there either way.
  out["meta_yaml"] = metaYaml ? nlohmann::json(*metaYaml) : nlohmann::json(nullptr);
  out["scenes"] = nlohmann::json::array();
  for (const auto& scene : scenes)
    out["scenes"].push_back({{"filename", scene.filename}, {"content", scene.content}});
  out["errors"] = nlohmann::json::array();
  for (const auto& error : errors)
    out["errors"].push_back({{"filename", error.filename}, {"error", error.error}});
  return out;
}

nlohmann::json ChapterBundleError::toJson() const {
  if (kind == "invalid_path")
    return {{"kind", kind}, {"detail", detail}};
  if (kind == "not_a_directory")
    return {{"kind", kind}, {"path", path}};
  return {{"kind", kind}, {"path", path}, {"error", error}};
}

std::string ChapterBundleError::message() const {
  if (kind == "invalid_path")
    return detail;
  if (kind == "not_a_directory")
    return fmt::format("Not a directory: {}", path);
  return fmt::format("Could not read {}: {}", path, error);
}

ChapterBundleOutcome readChapterBundle(std::string_view projectPath,
                                       std::string_view chapterDirname) {
  // 1-3: the arguments themselves.
  if (chapterDirname.empty())
    return invalidPath("chapter_dirname is empty");
  // The length 3 is given because the literal holds a NUL, where a plain C string would end and
  // the NUL test would be lost. ".." is refused anywhere in the name, so a folder called "a..b" is
  // turned away too.
  if (chapterDirname.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      chapterDirname.find("..") != std::string_view::npos ||
      fs::path(std::string(chapterDirname)).is_absolute()) {
    return invalidPath(fmt::format("chapter_dirname contains path separators or traversal: {}",
                                   content::utf8::sanitize(chapterDirname)));
  }
  const fs::path project{std::string(projectPath)};
  // Compared by whole components, unlike the chapter name: "/books/a..b" passes, "/books/../x"
  // does not.
  for (const auto& component : project) {
    if (component == "..")
      return invalidPath("project_path contains parent-dir traversal");
  }
  if (projectPath.find('\0') != std::string_view::npos)
    return invalidPath("project_path contains a NUL character");

  // 4-6: resolve and contain.
  std::error_code ec;
  // canonical() follows links and needs the path to exist. A missing project or chapter therefore
  // ends as invalid_path, and the containment test below compares real locations, not spellings.
  const fs::path root = fs::canonical(project, ec);
  if (ec)
    return invalidPath("canonicalize project_path failed: " + systemErrorText(ec.value()));
  const fs::path chapter =
      fs::canonical(project / "content" / "body" / std::string(chapterDirname), ec);
  if (ec)
    return invalidPath("canonicalize chapter dir failed: " + systemErrorText(ec.value()));
  if (!isWithin(root, chapter))
    return invalidPath("chapter dir resolves outside project root (symlink escape?)");
  if (!fs::is_directory(chapter, ec))
    return ChapterBundleError{"not_a_directory", {}, displayPath(chapter), {}};

  ChapterBundle bundle;

  // 7: the chapter's metadata.
  const fs::path metaFile = chapter / "_meta.yaml";
  auto meta = readInside(root, metaFile, "_meta.yaml");
  // A missing _meta.yaml is normal and leaves metaYaml empty; other failures, such as text that is
  // not UTF-8, end the call.
  if (meta) {
    bundle.metaYaml = std::move(meta).value();
  } else if (!meta.error().is(codes::kNotFound)) {
    return ChapterBundleError{"read_dir_failed", {}, displayPath(metaFile), meta.error().detail};
  }

  // 8-9: the scene files, in stored order.
  fs::directory_iterator it(chapter, ec);
  if (ec)
    return ChapterBundleError{
        "read_dir_failed", {}, displayPath(chapter), systemErrorText(ec.value())};
  std::vector<Entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      break;
    std::string name = displayPath(it->path().filename());
    // Only the name is tested, so a folder called "x.md" is listed as well and lands in `errors`
    // when reading it fails.
    if (name.size() >= 3 && name.ends_with(".md"))
      entries.push_back({std::move(name), it->path()});
  }
  // A directory iterator promises no order. Comparison is by bytes, so "10-end.md" comes before
  // "2-start.md".
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });

  // 10: each scene on its own; one bad file never fails the chapter.
  for (auto& entry : entries) {
    auto text = readInside(root, entry.path, entry.name);
    if (text) {
      bundle.scenes.push_back({std::move(entry.name), std::move(text).value()});
    } else {
      bundle.errors.push_back({std::move(entry.name), text.error().detail});
    }
  }
  return bundle;
}

} // namespace folio::storage
