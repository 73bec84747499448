#pragma once
// One chapter folder of a project in a single call: its _meta.yaml and the text of every scene
// file, with per-file failures beside the successes. The arguments come from the page, so they
// are checked strictly and nothing outside the project folder is read.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folio::storage {

struct SceneFile {
  std::string filename;
  /// The whole file, front matter included.
  std::string content;
};

struct SceneError {
  std::string filename;
  std::string error;
};

struct ChapterBundle {
  /// Null when the chapter has no _meta.yaml.
  std::optional<std::string> metaYaml;
  /// In file-name order (byte-wise), which is the stored scene order.
  std::vector<SceneFile> scenes;
  std::vector<SceneError> errors;

  /// {"meta_yaml", "scenes": [{"filename", "content"}], "errors": [{"filename", "error"}]}
  nlohmann::json toJson() const;
};

struct ChapterBundleError {
  /// "invalid_path" (with detail), "not_a_directory" (with path) or "read_dir_failed" (with
  /// path and error).
  std::string kind;
  std::string detail;
  std::string path;
  std::string error;

  /// The tagged object: {"kind", …the kind's own keys}.
  nlohmann::json toJson() const;
  /// One line for a command error.
  std::string message() const;
};

using ChapterBundleOutcome = std::variant<ChapterBundle, ChapterBundleError>;

/// Reads content/body/<chapterDirname> of the project at `projectPath`. Changes nothing on disk.
ChapterBundleOutcome readChapterBundle(std::string_view projectPath,
                                       std::string_view chapterDirname);

} // namespace folio::storage
