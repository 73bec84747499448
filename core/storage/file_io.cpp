/*
 * Reads whole files and replaces files atomically through POSIX calls. atomicWriteFile creates
 * missing folders, writes and flushes a temporary sibling, renames it over the target and then
 * flushes the folder; that order is what keeps the old content intact until the new one is
 * complete. temporaryNameFor and isLeftoverTempName share one name pattern and have to change
 * together. The write counter and the random engine are shared between threads, the first being
 * atomic and the second guarded by a mutex.
 */
#include "storage/file_io.h"

#include "content/utf8.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

// Owns one descriptor and closes it on leaving scope, which covers the early error returns; a
// negative value means it owns none. Copying is disabled because a second owner would close the
// same number again, by then perhaps belonging to another file.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }
  /// Closes now and reports the result: some file systems report write errors only here.
  int close() {
    int rc = ::close(fd_);
    // Cleared even when close() failed, so the destructor does not close the number a second time.
    fd_ = -1;
    return rc;
  }

private:
  int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write() may take less than it was offered: if 6 of 10 bytes are taken, p moves on by 6 and
    // the remaining 4 are offered again.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string randomBase36(std::size_t length) {
  static std::mutex mutex;
  static std::mt19937_64 engine = [] {
    std::random_device device;
    // The process id and the clock are mixed in so that processes still differ where random_device
    // gives repeatable values.
    std::seed_seq seed{
        device(), device(), static_cast<unsigned>(::getpid()),
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The engine changes with each draw and is not thread-safe, so the lock is held for the whole
  // string.
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<int> pick(0, 35);
  std::string out;
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(kDigits[pick(engine)]);
  return out;
}

// Keeps temporary names within this process apart even if their random parts coincide.
std::atomic<unsigned long long> writeCounter{0};

} // namespace

Result<std::string> readFileBytes(const fs::path& path, std::string_view shownPath) {
  // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; regular files ignore it.
  Fd fd(openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0)
    return systemError(errno, "read", shownPath);
  struct stat st {};
  // Asks the open descriptor, not the path, so the file being checked is the one being read.
  // Opening a folder read-only succeeds, which is why folders have to be turned away here.
  if (::fstat(fd.get(), &st) != 0)
    return systemError(errno, "read", shownPath);
  if (S_ISDIR(st.st_mode))
    return systemError(EISDIR, "read", shownPath);
  if (!S_ISREG(st.st_mode)) {
    return Error{codes::kNotAFile,
                 fmt::format("Could not read {}: it is not a regular file.", shownPath),
                 "not a regular file"};
  }
  std::string out;
  // The size is only a hint for the reservation; the loop reads until the end, so a file that
  // grows or reports size 0 is still read in full.
  if (st.st_size > 0)
    out.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return systemError(errno, "read", shownPath);
    }
    if (n == 0)
      break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::string> readTextFile(const fs::path& path, std::string_view shownPath) {
  auto bytes = readFileBytes(path, shownPath);
  if (!bytes)
    return bytes;
  if (!content::utf8::isValid(bytes.value())) {
    return Error{codes::kInvalidUtf8,
                 fmt::format("Could not read {}: it is not valid UTF-8 text.", shownPath),
                 "the file is not valid UTF-8"};
  }
  return bytes;
}

Status syncDirectory(const fs::path& dir) {
  Fd fd(openRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0)
    return systemError(errno, "flush the folder", displayPath(dir));
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    // EINVAL/ENOTSUP: the file system has nothing to flush for folders.
    return systemError(errno, "flush the folder", displayPath(dir));
  }
  return {};
}

Status createDirectories(const fs::path& dir, std::string_view shownPath) {
  std::vector<fs::path> missing;
  fs::path probe = dir;
  std::error_code ec;
  // Climbs until something exists, collecting the missing folders deepest first: for "a/b/c" with
  // only "a" present, the list is "a/b/c", "a/b".
  while (!probe.empty()) {
    auto st = fs::status(probe, ec);
    // Tested before ec, because status() may set ec for a missing path too.
    if (st.type() == fs::file_type::not_found) {
      missing.push_back(probe);
      fs::path parent = probe.parent_path();
      if (parent == probe)
        break;
      probe = parent;
      continue;
    }
    if (ec)
      return systemError(ec.value(), "create the folder", shownPath);
    if (st.type() != fs::file_type::directory)
      return systemError(ENOTDIR, "create the folder", shownPath);
    break;
  }
  // Walked backwards so that each parent is made before its child.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0) {
      if (errno == EEXIST) {
        // Created meanwhile by a concurrent write; fine when it is a folder.
        if (fs::is_directory(*it, ec))
          continue;
        return systemError(ENOTDIR, "create the folder", shownPath);
      }
      return systemError(errno, "create the folder", shownPath);
    }
    // The new folder's own entry lives in its parent; without this a crash can lose the folder
    // together with every file already "safely" renamed into it.
    if (auto synced = syncDirectory(it->parent_path()); !synced)
      return synced;
  }
  return {};
}

// Gives names such as "scene.md.ff-tmp-7-k3x9qa": target, counter, six random characters.
std::string temporaryNameFor(std::string_view targetName) {
  unsigned long long n = writeCounter.fetch_add(1) + 1;
  return fmt::format("{}.ff-tmp-{}-{}", targetName, n, randomBase36(6));
}

bool isLeftoverTempName(std::string_view name) {
  static constexpr std::string_view kMark = ".ff-tmp";
  if (name.ends_with(kMark))
    return true;
  // The last mark counts, since a name can carry two: storeNumbered passes a temporary name to
  // atomicWriteFile, which adds its own. The text after it must be digits, a dash and then only
  // lower-case letters or digits, so "a.ff-tmp-notes" is not taken for a leftover.
  std::size_t at = name.rfind(".ff-tmp-");
  if (at == std::string_view::npos)
    return false;
  std::string_view rest = name.substr(at + kMark.size() + 1);
  std::size_t i = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
    ++i;
  if (i == 0 || i == rest.size() || rest[i] != '-')
    return false;
  for (++i; i < rest.size(); ++i) {
    char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
      return false;
  }
  return true;
}

Status atomicWriteFile(const fs::path& target, std::string_view bytes, std::string_view shownPath) {
  const fs::path parent = target.parent_path();
  if (auto made = createDirectories(parent, shownPath); !made)
    return made;

  struct stat existing {};
  // The rename puts a new file in place of the old one, so the old permission bits are noted here
  // and applied with fchmod(), which the umask does not reduce. A new file gets 0666 less the
  // umask.
  const bool keepMode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  fs::path temp;
  Fd fd;
  // Another name is drawn only when the last one was taken; after 16 such clashes the call gives
  // up with EEXIST.
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = parent / temporaryNameFor(target.filename().string());
    // O_EXCL|O_NOFOLLOW: never write through something planted at the temporary name.
    int raw =
        openRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (raw >= 0) {
      fd.reset(raw);
      break;
    }
    if (errno != EEXIST)
      return systemError(errno, "write", shownPath);
  }
  if (fd.get() < 0)
    return systemError(EEXIST, "write", shownPath);

  // The error number comes in as an argument, so it is read before unlink() can change errno.
  auto fail = [&](int errorNumber) -> Status {
    ::unlink(temp.c_str());
    return systemError(errorNumber, "write", shownPath);
  };
  if (keepMode && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
    return fail(errno);
  if (!writeAll(fd.get(), bytes))
    return fail(errno);
  // Must come before the rename; otherwise a crash could leave the target name on a file whose
  // data never reached the disk.
  if (::fsync(fd.get()) != 0)
    return fail(errno);
  if (fd.close() != 0)
    return fail(errno);
  // Until this call the target is untouched. If the target is a link, the link itself is replaced,
  // not the file it points to.
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return fail(errno);
  // The new content is already visible, so an error from here means only that the rename may not
  // survive a crash.
  return syncDirectory(parent);
}

// Wall-clock time, which can jump back when the clock is set, so it does not suit measuring
// durations.
std::int64_t nowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace folio::storage
