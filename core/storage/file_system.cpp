/*
 * Carries out reads, writes, listings, deletions and renames inside a project folder, plus a few
 * operations on absolute paths. A project call first resolves its path and passes on the
 * resolver's error, except that listings and existence checks turn a missing entry into an
 * ordinary answer. The resolved path then goes to the file_io primitives or straight to a system
 * call, while the caller's relative path travels along for messages. The JSON functions sit on top
 * of the text ones. No state is kept between calls.
 */
#include "storage/file_system.h"

#include "storage/file_io.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

enum class ListKind { Files, Folders, NotFiles };

// Shared body of the three listings. An empty path means the project folder itself. The root is
// kept beside the folder because links are judged against the whole project, not against the
// folder being listed.
Result<std::vector<std::string>> listEntries(std::string_view projectDir, std::string_view path,
                                             ListKind kind) {
  fs::path root;
  fs::path dir;
  if (path.empty()) {
    auto r = canonicalProjectRoot(projectDir);
    if (!r) {
      if (r.error().is(codes::kNotFound))
        return std::vector<std::string>{};
      return r.error();
    }
    root = dir = r.value();
  } else {
    auto r = resolveProjectPath(projectDir, path);
    if (!r) {
      if (r.error().is(codes::kNotFound))
        return std::vector<std::string>{};
      return r.error();
    }
    root = r.value().root;
    dir = r.value().path;
  }
  const std::string shown = path.empty() ? std::string("the project folder") : std::string(path);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    // A missing folder can show up here as well as during path resolution, for instance when it is
    // removed between the two steps. Either way the result is an empty list, not an error.
    if (ec == std::errc::no_such_file_or_directory)
      return std::vector<std::string>{};
    return systemError(ec.value(), "list", shown);
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      return systemError(ec.value(), "list", shown);
    const fs::directory_entry& entry = *it;
    std::error_code entryError;
    // This status describes the entry itself, so a link is recognised before anything follows it.
    // An entry that cannot be examined is left out and the listing goes on.
    fs::file_status st = entry.symlink_status(entryError);
    if (entryError)
      continue;
    if (fs::is_symlink(st)) {
      if (!checkEntryInside(root, entry.path(), entry.path().filename().string()))
        continue;
      // A link that stays inside the project is classified by its target, so a link to a folder is
      // listed as a folder.
      st = entry.status(entryError);
      if (entryError)
        continue;
    }
    bool keep = false;
    switch (kind) {
    case ListKind::Files:
      keep = fs::is_regular_file(st);
      break;
    case ListKind::Folders:
      keep = fs::is_directory(st);
      break;
    case ListKind::NotFiles:
      keep = !fs::is_regular_file(st);
      break;
    }
    if (keep)
      names.push_back(displayPath(entry.path().filename()));
  }
  // Directory iteration has no defined order. Comparing bytes puts capitals first: "Zoe.json"
  // comes before "adam.json".
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

std::string serializeJson(const OrderedJson& value) {
  // The third argument keeps non-ASCII text as UTF-8 instead of escaping it. The default error
  // handler would throw on invalid UTF-8, so a save could end in an exception.
  return value.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

Result<std::string> readFile(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path);
  if (!r)
    return r.error();
  return readTextFile(r.value().path, path);
}

Status writeFile(std::string_view projectDir, std::string_view path, std::string_view content) {
  auto r = resolveProjectPath(projectDir, path);
  if (!r)
    return r.error();
  return atomicWriteFile(r.value().path, content, path);
}

Result<std::string> readBinaryFile(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path);
  if (!r)
    return r.error();
  return readFileBytes(r.value().path, path);
}

Status writeBinaryFile(std::string_view projectDir, std::string_view path, std::string_view bytes) {
  // Text and bytes take the same route on writing: the view carries its length, so zero bytes do
  // not end it. The two variants differ on the read side, where readFile checks for UTF-8.
  return writeFile(projectDir, path, bytes);
}

Result<bool> fileExists(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path);
  if (!r) {
    // Neither error is a failure for this question: with a parent missing, or a file where a
    // folder is needed, the entry cannot exist. Other errors are passed on, so an error must not
    // be read as "absent".
    if (r.error().is(codes::kNotFound) || r.error().is(codes::kNotADirectory))
      return false;
    return r.error();
  }
  std::error_code ec;
  return fs::exists(fs::symlink_status(r.value().path, ec));
}

Status ensureDirectory(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path);
  if (!r)
    return r.error();
  return createDirectories(r.value().path, path);
}

Result<std::vector<std::string>> listDirectory(std::string_view projectDir, std::string_view path) {
  return listEntries(projectDir, path, ListKind::Files);
}

Result<std::vector<std::string>> listSubdirectories(std::string_view projectDir,
                                                    std::string_view path) {
  return listEntries(projectDir, path, ListKind::Folders);
}

Result<std::vector<std::string>> listDirectories(std::string_view projectDir,
                                                 std::string_view path) {
  return listEntries(projectDir, path, ListKind::NotFiles);
}

Status deleteFile(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path, LinkPolicy::ActOnLink);
  if (!r)
    return r.error();
  if (::unlink(r.value().path.c_str()) != 0) {
    // Linux reports EISDIR for a folder, POSIX allows EPERM.
    std::error_code ec;
    // Saved before symlink_status runs, because its own system call may overwrite errno.
    int error = errno;
    if (fs::is_directory(fs::symlink_status(r.value().path, ec)))
      error = EISDIR;
    return systemError(error, "delete", path);
  }
  return {};
}

Status deleteDirectory(std::string_view projectDir, std::string_view path) {
  auto r = resolveProjectPath(projectDir, path, LinkPolicy::ActOnLink);
  if (!r)
    return r.error();
  const fs::path& target = r.value().path;
  std::error_code ec;
  fs::file_status st = fs::symlink_status(target, ec);
  // A missing path may come back with ec set as well, so testing the type first gives one fixed
  // ENOENT.
  if (st.type() == fs::file_type::not_found)
    return systemError(ENOENT, "delete", path);
  if (ec)
    return systemError(ec.value(), "delete", path);
  if (fs::is_symlink(st)) {
    if (::unlink(target.c_str()) != 0)
      return systemError(errno, "delete", path);
    return {};
  }
  if (!fs::is_directory(st))
    return systemError(ENOTDIR, "delete", path);
  // remove_all never follows symbolic links: a link inside goes, its target stays.
  fs::remove_all(target, ec);
  // remove_all deletes entry by entry, so a failure can leave the folder partly emptied; nothing
  // is put back.
  if (ec)
    return systemError(ec.value(), "delete", path);
  return {};
}

Status renameEntry(std::string_view projectDir, std::string_view oldPath,
                   std::string_view newPath) {
  auto from = resolveProjectPath(projectDir, oldPath, LinkPolicy::ActOnLink);
  if (!from)
    return from.error();
  // The new path is resolved under the root already found for the old one, so both ends are
  // confined to the same project folder.
  auto to = resolveUnderRoot(from.value().root, newPath, LinkPolicy::ActOnLink);
  if (!to)
    return to.error();
  if (::rename(from.value().path.c_str(), to.value().path.c_str()) != 0) {
    return systemError(errno, "rename", oldPath);
  }
  // The rename has already taken effect here. An error from this point on means that it may not
  // survive a crash, not that the entry kept its old name.
  if (auto s = syncDirectory(to.value().path.parent_path()); !s)
    return s;
  // A move between folders changes the entries of both, so the old parent is flushed too.
  if (from.value().path.parent_path() != to.value().path.parent_path()) {
    if (auto s = syncDirectory(from.value().path.parent_path()); !s)
      return s;
  }
  return {};
}

Result<OrderedJson> readProjectJson(std::string_view projectDir) {
  auto text = readFile(projectDir, kProjectFileName);
  if (!text)
    return text.error();
  try {
    return OrderedJson::parse(text.value());
  } catch (const OrderedJson::parse_error& e) {
    return Error{codes::kInvalidJson, "Could not read project.json: it is not valid JSON.",
                 e.what()};
  }
}

Status writeProjectJson(std::string_view projectDir, const OrderedJson& project) {
  return writeFile(projectDir, kProjectFileName, serializeJson(project));
}

Status writeAbsoluteText(std::string_view path, std::string_view text) {
  auto p = checkAbsolutePath(path);
  if (!p)
    return p.error();
  // There is no project-relative form to show, so messages carry the absolute path itself.
  return atomicWriteFile(p.value(), text, displayPath(p.value()));
}

Status writeAbsoluteBinary(std::string_view path, std::string_view bytes) {
  return writeAbsoluteText(path, bytes);
}

bool directoryExists(std::string_view path) {
  auto p = checkAbsolutePath(path);
  if (!p)
    return false;
  std::error_code ec;
  // is_directory follows links, so a link to a folder counts as a folder.
  return fs::is_directory(p.value(), ec) && !ec;
}

namespace {

// Copies one folder level and calls itself for subfolders. It stops at the first error and leaves
// in place what was already copied.
Status copyTree(const fs::path& from, const fs::path& to, CopyReport& report) {
  if (auto made = createDirectories(to, displayPath(to)); !made)
    return made;
  std::error_code ec;
  fs::directory_iterator it(from, ec);
  if (ec)
    return systemError(ec.value(), "copy", displayPath(from));
  // The listing is taken in full before the first copy, so no writing or descending happens while
  // the folder is being iterated.
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      return systemError(ec.value(), "copy", displayPath(from));
    entries.push_back(*it);
  }
  for (const auto& entry : entries) {
    // The entry's own status, not its target's: following a link back to a parent folder would
    // make the recursion endless.
    fs::file_status st = entry.symlink_status(ec);
    if (ec)
      return systemError(ec.value(), "copy", displayPath(entry.path()));
    const fs::path target = to / entry.path().filename();
    if (fs::is_symlink(st)) {
      std::cerr << "[copyDirectoryRecursive] not copying the symbolic link "
                << displayPath(entry.path()) << '\n';
      report.skippedLinks.push_back(displayPath(entry.path()));
    } else if (fs::is_directory(st)) {
      if (auto s = copyTree(entry.path(), target, report); !s)
        return s;
    } else if (fs::is_regular_file(st)) {
      auto bytes = readFileBytes(entry.path(), displayPath(entry.path()));
      if (!bytes)
        return bytes.error();
      if (auto s = atomicWriteFile(target, bytes.value(), displayPath(target)); !s)
        return s;
      ++report.files;
    } else {
      // Special files are only logged; unlike links, they leave no trace in the report.
      std::cerr << "[copyDirectoryRecursive] not copying the special file "
                << displayPath(entry.path()) << '\n';
    }
  }
  return {};
}

} // namespace

Result<CopyReport> copyDirectoryRecursive(std::string_view source, std::string_view destination) {
  auto from = checkAbsolutePath(source);
  if (!from)
    return from.error();
  auto to = checkAbsolutePath(destination);
  if (!to)
    return to.error();
  std::error_code ec;
  // canonical needs an existing path, so a missing source fails here. A source that is itself a
  // link is resolved and copied; links met further down are skipped.
  fs::path canonicalFrom = fs::canonical(from.value(), ec);
  if (ec)
    return systemError(ec.value(), "copy", displayPath(from.value()));
  if (!fs::is_directory(canonicalFrom, ec))
    return systemError(ENOTDIR, "copy", displayPath(from.value()));
  // The destination need not exist yet, which canonical would reject.
  fs::path canonicalTo = fs::weakly_canonical(to.value(), ec);
  if (ec)
    return systemError(ec.value(), "copy into", displayPath(to.value()));
  // Comparing resolved paths reveals nesting that links hide: with /a/link pointing to /a/src, the
  // destination /a/link/copy becomes /a/src/copy and is refused for the source /a/src.
  if (isWithin(canonicalFrom, canonicalTo)) {
    return Error{
        codes::kInvalidPath,
        fmt::format("Cannot copy {} into {}: the destination lies inside the folder being copied.",
                    displayPath(from.value()), displayPath(to.value())),
        "destination inside source"};
  }
  CopyReport report;
  if (auto s = copyTree(canonicalFrom, canonicalTo, report); !s)
    return s.error();
  return report;
}

} // namespace folio::storage
