#pragma once
// Project-relative file access: every file the application reads or writes inside a project
// goes through these functions. Arguments are the project folder (an absolute path) and a path
// relative to it joined with "/"; both pass the confinement helper, so nothing here reads or
// writes outside the project folder, and every write is atomic.

#include "storage/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

using OrderedJson = nlohmann::ordered_json;

inline constexpr const char* kProjectFileName = "project.json";

Result<std::string> readFile(std::string_view projectDir, std::string_view path);
/// Atomic; creates missing parent folders.
Status writeFile(std::string_view projectDir, std::string_view path, std::string_view content);
Result<std::string> readBinaryFile(std::string_view projectDir, std::string_view path);
Status writeBinaryFile(std::string_view projectDir, std::string_view path, std::string_view bytes);

/// True when the entry exists (a symbolic link that leads outside the project is an error).
Result<bool> fileExists(std::string_view projectDir, std::string_view path);
/// Creates the folder with all parents; an existing folder is fine.
Status ensureDirectory(std::string_view projectDir, std::string_view path);

/// Names of the plain files directly inside, sorted byte-wise; a missing folder yields an empty
/// list. Entries that are symbolic links leading outside the project are left out of every
/// listing.
Result<std::vector<std::string>> listDirectory(std::string_view projectDir, std::string_view path);
/// Names of the folders directly inside; missing → empty list.
Result<std::vector<std::string>> listSubdirectories(std::string_view projectDir,
                                                    std::string_view path);
/// Names of every entry that is not a plain file; missing → empty list.
Result<std::vector<std::string>> listDirectories(std::string_view projectDir,
                                                 std::string_view path);

/// Removes one file (a symbolic link is removed itself, not its target).
Status deleteFile(std::string_view projectDir, std::string_view path);
/// Removes a folder and everything in it without following symbolic links.
Status deleteDirectory(std::string_view projectDir, std::string_view path);
/// Renames a file or folder within the project.
Status renameEntry(std::string_view projectDir, std::string_view oldPath, std::string_view newPath);

Result<OrderedJson> readProjectJson(std::string_view projectDir);
/// Serialised with two-space indentation and written atomically.
Status writeProjectJson(std::string_view projectDir, const OrderedJson& project);

/// The JSON text every stored file uses: two-space indentation, a final newline, bytes that are
/// not UTF-8 replaced rather than failing.
std::string serializeJson(const OrderedJson& value);

// Absolute-path operations for files the author chose in a dialog (exports, duplicates). They
// are for core callers: the command layer does not expose the writes to the page.

Status writeAbsoluteText(std::string_view path, std::string_view text);
Status writeAbsoluteBinary(std::string_view path, std::string_view bytes);
/// False on any error.
bool directoryExists(std::string_view path);

struct CopyReport {
  std::size_t files = 0;
  /// Symbolic links met in the source; they are neither followed nor copied.
  std::vector<std::string> skippedLinks;
};

/// Creates `destination`, then copies every file byte for byte through atomic writes,
/// descending into subfolders. Refuses a destination inside the source (or equal to it).
Result<CopyReport> copyDirectoryRecursive(std::string_view source, std::string_view destination);

} // namespace folio::storage
