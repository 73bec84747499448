/*
 * Packs a project folder into a ZIP built in memory and unpacks such a file onto disk. Building
 * walks the tree into an ordered entry list, reads the file contents, then feeds both to libzip in
 * the same order; exporting adds the write to the chosen path. Restoring takes a folder name from
 * the archive's file name, tests that the ZIP opens, and only then runs the step that checks
 * limits, entry names and sizes as it writes. Failures travel back as Error values through Status
 * and Result.
 */
#include "storage/archive.h"

#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/paths.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTransactionMarker = "folioforge-txn.json";
// 2000-01-01 00:00:00 in MS-DOS form: date bits (year-1980)<<9 | month<<5 | day.
constexpr zip_uint16_t kFixedDosDate = (20 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

Error archiveError(const std::string& message, const std::string& detail = {}) {
  return Error{codes::kIo, message, detail};
}

struct Entry {
  std::string relative;
  bool directory = false;
};

/// The visible entries below `dir`, sorted by name at each level, folders before their content.
Status collect(const fs::path& dir, const std::string& prefix, std::vector<Entry>& out) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec)
    return systemError(ec.value(), "list the folder", prefix.empty() ? "." : prefix);
  // Directory iteration has no defined order, so sorting is what makes the output repeatable. It
  // works per level: a folder b holding x, next to b.txt, gives b, b/x, b.txt, although b.txt
  // sorts before b/x as plain text.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.empty() || name.front() == '.' || isLeftoverTempName(name))
      continue;
    // Only the marker in the project root is left out; a file of the same name in a subfolder is
    // ordinary content and is packed.
    if (prefix.empty() && name == kTransactionMarker)
      continue;
    const fs::path path = dir / name;
    // The link itself is examined, not its target, so a link to a folder is not walked into, which
    // also rules out endless loops through links.
    const auto status = fs::symlink_status(path, ec);
    if (ec)
      return systemError(ec.value(), "read", prefix + name);
    const std::string relative = prefix + name;
    if (fs::is_directory(status)) {
      out.push_back({relative, true});
      if (Status s = collect(path, relative + "/", out); !s)
        return s;
    } else if (fs::is_regular_file(status)) {
      out.push_back({relative, false});
    }
    // Links, sockets and devices are not project content.
  }
  return {};
}

std::string libzipMessage(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? text : "unknown ZIP error";
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z)
      zip_discard(z);
  }
};

} // namespace

std::string archiveFileNameFor(std::string_view projectTitle) {
  std::string out;
  // A separator is only remembered here and written before the next kept character, so runs shrink
  // to one hyphen and none stands at either end: "--A & b!" gives "a-b.zip". Bytes outside ASCII
  // letters and digits count as separators too.
  bool pendingHyphen = false;
  for (char raw : projectTitle) {
    char c = raw;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (pendingHyphen && !out.empty())
        out += '-';
      pendingHyphen = false;
      out += c;
    } else {
      pendingHyphen = true;
    }
  }
  if (out.empty())
    out = "untitled";
  return out + ".zip";
}

std::string restoredFolderNameFor(const fs::path& archivePath) {
  std::string name = archivePath.filename().string();
  // Novel.ZIP becomes Novel, while notes.tar stays whole. Only a copy of the last four characters
  // is put in lower case, so the kept part retains its own case.
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == ".zip")
      name.resize(name.size() - 4);
  }
  // A name that could not stand as one visible folder gets the neutral name.
  if (!isSafeSegment(name) || name.front() == '.')
    return "restored-project";
  return name;
}

Result<std::string> buildProjectArchive(std::string_view projectDir) {
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return root.error();
  std::vector<Entry> entries;
  if (Status s = collect(root.value(), "", entries); !s)
    return s.error();

  // Contents must outlive the archive handle: libzip reads them at close.
  std::vector<std::string> contents;
  contents.reserve(entries.size());
  for (const Entry& e : entries) {
    if (e.directory)
      continue;
    auto bytes = readFileBytes(root.value() / e.relative, e.relative);
    if (!bytes)
      return bytes.error();
    contents.push_back(std::move(bytes).value());
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer)
    return archiveError("The archive could not be created.", libzipMessage(&error));
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(buffer);
    return archiveError("The archive could not be created.", libzipMessage(&error));
  }
  // Closing the archive gives up its reference to the buffer. This extra one keeps the finished
  // bytes readable afterwards, and every path from here on must release it with zip_source_free.
  zip_source_keep(buffer);
  auto fail = [&](const std::string& detail) -> Result<std::string> {
    zip_discard(archive);
    zip_source_free(buffer);
    return archiveError("The archive could not be created.", detail);
  };

  // Folders have no element in contents, so files are counted apart from entries. For the entries
  // a, a/x, b.txt the two files use contents 0 and 1. Both loops must skip the same entries.
  std::size_t next = 0;
  for (const Entry& e : entries) {
    zip_int64_t index;
    if (e.directory) {
      index = zip_dir_add(archive, e.relative.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      const std::string& data = contents[next++];
      zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
      if (!source)
        return fail(zip_strerror(archive));
      // Adding passes ownership of source to the archive only on success, so a failed add has to
      // free it here, and later failures must not.
      index = zip_file_add(archive, e.relative.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index < 0) {
        zip_source_free(source);
        return fail(zip_strerror(archive));
      }
      if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) !=
          0) {
        return fail(zip_strerror(archive));
      }
    }
    if (index < 0)
      return fail(zip_strerror(archive));
    // libzip would otherwise stamp new entries with the current time, and two builds of the same
    // folder would differ.
    if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), kFixedDosTime,
                             kFixedDosDate, 0) != 0) {
      return fail(zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) {
    std::string detail = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(buffer);
    return archiveError("The archive could not be created.", detail);
  }

  std::string out;
  if (zip_source_open(buffer) != 0 || zip_source_seek(buffer, 0, SEEK_END) != 0) {
    zip_source_free(buffer);
    return archiveError("The archive could not be created.", "reading the built archive failed");
  }
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  out.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
  const zip_int64_t read = zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (read != size)
    return archiveError("The archive could not be created.", "short read of the built archive");
  return out;
}

Status restoreArchiveInto(const fs::path& archivePath, const fs::path& target,
                          const ArchiveLimits& limits) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(
      zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string detail = libzipMessage(&error);
    zip_error_fini(&error);
    return Error{code == ZIP_ER_NOENT ? codes::kNotFound : codes::kIo,
                 "The archive could not be read. It may be damaged or not a ZIP file.", detail};
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries) {
    return archiveError("The archive holds too many files to restore.");
  }

  std::error_code ec;
  // symlink_status does not follow links, so a target that is itself a link is refused, even when
  // it leads to an empty folder.
  if (fs::exists(fs::symlink_status(target, ec))) {
    if (!fs::is_directory(fs::symlink_status(target, ec)) || !fs::is_empty(target, ec)) {
      return Error{codes::kAlreadyExists, "The restore folder must be new or empty.",
                   displayPath(target)};
    }
  }
  if (Status s = createDirectories(target, displayPath(target)); !s)
    return s;

  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      return archiveError("The archive could not be read.", zip_strerror(archive.get()));
    }
    std::string name = st.name;
    // Done before the checks, so that a name such as a\..\b is tested as a/../b, the form the
    // destination is built from.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/')
      continue;
    const bool directory = name.back() == '/';
    while (!name.empty() && name.back() == '/')
      name.pop_back();
    if (name.empty() || !checkRelativePath(name))
      continue;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // For entries made on Unix, the upper 16 bits of the attributes hold the file mode. 0xA1FF0000
    // shifts to 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
      continue;
    }

    const fs::path destination = target / name;
    if (directory) {
      if (Status s = createDirectories(destination, name); !s)
        return s;
      continue;
    }
    const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // total counts the bytes written so far. With the default limits, 7.5 GiB written plus a 1 GiB
    // entry makes 8.5 GiB, over the 8 GiB total, and stops here before memory is taken. A missing
    // size counts as 0.
    if (declared > limits.maxEntryBytes || total + declared > limits.maxTotalBytes) {
      return archiveError("The archive is too large to restore.", name);
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive.get(), i, 0),
                                                           zip_fclose);
    if (!file)
      return archiveError(fmt::format("The archive entry \"{}\" could not be read.", name),
                          zip_strerror(archive.get()));
    std::string data(static_cast<std::size_t>(declared), '\0');
    // Nothing is read for a declared size of 0; the one-byte read that follows must still find the
    // end, so an entry without a stated size but with content is reported as damaged.
    zip_int64_t got = declared ? zip_fread(file.get(), data.data(), declared) : 0;
    char extra;
    // A size that lies about the content must not let more bytes through than declared.
    if (got != static_cast<zip_int64_t>(declared) || zip_fread(file.get(), &extra, 1) != 0) {
      return archiveError(fmt::format("The archive entry \"{}\" is damaged.", name));
    }
    total += declared;
    if (Status s = atomicWriteFile(destination, data, name); !s)
      return s;
  }
  return {};
}

Result<fs::path> restoreProjectArchive(const fs::path& archivePath, const fs::path& destinationDir,
                                       const ArchiveLimits& limits) {
  const std::string name = restoredFolderNameFor(archivePath);
  const fs::path target = destinationDir / name;
  std::error_code ec;
  // Stricter than restoreArchiveInto, which accepts an empty folder: here whatever has the name,
  // even a dangling link, is a conflict.
  if (fs::exists(fs::symlink_status(target, ec))) {
    return Error{codes::kAlreadyExists,
                 fmt::format("A folder named \"{}\" already exists at this location.", name),
                 displayPath(target)};
  }
  // Read the archive before creating anything, so a bad file leaves no empty folder behind.
  {
    int code = 0;
    zip_t* probe = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!probe)
      return Error{codes::kIo,
                   "The archive could not be read. It may be damaged or not a ZIP file.", ""};
    zip_discard(probe);
  }
  if (Status s = restoreArchiveInto(archivePath, target, limits); !s)
    return s.error();
  return target;
}

Result<std::size_t> exportProjectArchive(std::string_view projectDir, std::string_view outputPath) {
  // Takes the error by value, so the prefix is added to a copy while the code and detail stay as
  // they were.
  auto failed = [](Error error) {
    error.message = "Archive export failed: " + error.message;
    return error;
  };
  auto bytes = buildProjectArchive(projectDir);
  if (!bytes)
    return failed(bytes.error());
  if (auto written = writeAbsoluteBinary(outputPath, bytes.value()); !written)
    return failed(written.error());
  return bytes.value().size();
}

} // namespace folio::storage
