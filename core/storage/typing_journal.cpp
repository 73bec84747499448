#include "storage/typing_journal.h"

#include "storage/file_io.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

constexpr char kRecordMark = 'R';
constexpr std::size_t kFrameSize = 1 + 4 + 4;
constexpr char kWholeText = 'T';
constexpr char kChange = 'C';

std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getLe(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i)
    v |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

Status writeAll(int fd, std::string_view bytes, const fs::path& file) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return systemError(errno, "write", file.string());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

int dataSync(int fd) {
#if defined(__APPLE__)
  return ::fsync(fd);
#else
  return ::fdatasync(fd);
#endif
}

/// For crash tests: FOLIOFORGE_TEST_CUT_JOURNAL_AT=n makes the n-th append of the process
/// write half its record and kill the process, as a crash in the middle of an append would.
bool cutThisAppend() {
  static const long cutAt = [] {
    const char* value = std::getenv("FOLIOFORGE_TEST_CUT_JOURNAL_AT");
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  static std::atomic<long> appends{0};
  return cutAt > 0 && ++appends == cutAt;
}

/// A record's body, or nothing when it does not hold together. A change is applied to the text
/// of the scene's previous record, which must be the revision it names.
std::optional<JournalEntry> decodeBody(std::string_view body,
                                       const std::map<std::string, JournalEntry>& previous) {
  if (body.size() < 4)
    return std::nullopt;
  const std::size_t idLength = getLe(body, 0, 4);
  if (body.size() - 4 < idLength + 17)
    return std::nullopt;
  JournalEntry entry;
  entry.sceneId = std::string(body.substr(4, idLength));
  std::size_t at = 4 + idLength;
  entry.revision = getLe(body, at, 8);
  at += 8;
  const auto ticks = static_cast<std::int64_t>(getLe(body, at, 8));
  at += 8;
  entry.writtenAt = fs::file_time_type(fs::file_time_type::duration(ticks));
  const char kind = body[at++];
  if (kind == kWholeText) {
    entry.content = std::string(body.substr(at));
    return entry;
  }
  if (kind != kChange || body.size() - at < 24)
    return std::nullopt;
  const std::uint64_t baseRevision = getLe(body, at, 8);
  const std::uint64_t keepStart = getLe(body, at + 8, 8);
  const std::uint64_t keepEnd = getLe(body, at + 16, 8);
  at += 24;
  auto base = previous.find(entry.sceneId);
  if (base == previous.end() || base->second.revision != baseRevision)
    return std::nullopt;
  const std::string& old = base->second.content;
  if (keepStart > old.size() || keepEnd > old.size() - keepStart)
    return std::nullopt;
  entry.content.reserve(keepStart + (body.size() - at) + keepEnd);
  entry.content.append(old, 0, keepStart);
  entry.content.append(body.substr(at));
  entry.content.append(old, old.size() - keepEnd, keepEnd);
  return entry;
}

} // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = makeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes)
    c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

fs::path journalFileFor(const fs::path& directory, std::string_view projectId) {
  std::string name;
  for (char c : projectId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    name.push_back(plain ? c : '_');
  }
  if (name.empty())
    name.push_back('_');
  name.append(".journal");
  return directory / name;
}

std::string encodeJournalRecord(const JournalEntry& entry, const JournalEntry* previous) {
  std::string body;
  putU32(body, static_cast<std::uint32_t>(entry.sceneId.size()));
  body += entry.sceneId;
  putU64(body, entry.revision);
  putU64(body, static_cast<std::uint64_t>(entry.writtenAt.time_since_epoch().count()));
  std::size_t keepStart = 0;
  std::size_t keepEnd = 0;
  const bool change = previous && previous->sceneId == entry.sceneId && [&] {
    const std::string& a = previous->content;
    const std::string& b = entry.content;
    const std::size_t most = std::min(a.size(), b.size());
    while (keepStart < most && a[keepStart] == b[keepStart])
      ++keepStart;
    while (keepEnd < most - keepStart && a[a.size() - 1 - keepEnd] == b[b.size() - 1 - keepEnd])
      ++keepEnd;
    return 24 + (b.size() - keepStart - keepEnd) < b.size();
  }();
  if (change) {
    body.push_back(kChange);
    putU64(body, previous->revision);
    putU64(body, keepStart);
    putU64(body, keepEnd);
    body.append(entry.content, keepStart, entry.content.size() - keepStart - keepEnd);
  } else {
    body.push_back(kWholeText);
    body += entry.content;
  }
  std::string record;
  record.reserve(kFrameSize + body.size());
  record.push_back(kRecordMark);
  putU32(record, static_cast<std::uint32_t>(body.size()));
  putU32(record, crc32(body));
  record += body;
  return record;
}

Result<JournalContents> readJournal(const fs::path& file) {
  JournalContents contents;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec)))
    return contents;
  auto bytes = readFileBytes(file, file.filename().string());
  if (!bytes)
    return bytes.error();
  const std::string_view all = bytes.value();
  if (all.substr(0, kJournalHeader.size()) != kJournalHeader) {
    // A header cut short is a journal whose first append never finished.
    if (all.size() < kJournalHeader.size() && kJournalHeader.substr(0, all.size()) == all) {
      contents.tornTail = !all.empty();
      return contents;
    }
    contents.otherVersion = true;
    return contents;
  }
  std::size_t at = kJournalHeader.size();
  std::map<std::string, JournalEntry> previous;
  while (at < all.size()) {
    const std::size_t left = all.size() - at;
    if (left < kFrameSize) {
      contents.tornTail = true;
      break;
    }
    if (all[at] != kRecordMark) {
      contents.damaged = true;
      break;
    }
    const std::size_t length = getLe(all, at + 1, 4);
    const auto checksum = static_cast<std::uint32_t>(getLe(all, at + 5, 4));
    if (length > left - kFrameSize) {
      contents.tornTail = true;
      break;
    }
    const std::string_view body = all.substr(at + kFrameSize, length);
    const bool last = at + kFrameSize + length == all.size();
    std::optional<JournalEntry> entry;
    if (crc32(body) == checksum)
      entry = decodeBody(body, previous);
    if (!entry) {
      // The last record is the one a crash can cut; damage anywhere else is not from a crash.
      (last ? contents.tornTail : contents.damaged) = true;
      break;
    }
    previous[entry->sceneId] = *entry;
    contents.entries.push_back(std::move(*entry));
    at += kFrameSize + length;
  }
  return contents;
}

std::vector<JournalEntry> newestPerScene(const std::vector<JournalEntry>& entries) {
  std::map<std::string, std::size_t> newest;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [it, added] = newest.try_emplace(entries[i].sceneId, i);
    if (!added && entries[i].revision >= entries[it->second].revision)
      it->second = i;
  }
  std::vector<std::size_t> order;
  for (const auto& [id, index] : newest)
    order.push_back(index);
  std::sort(order.begin(), order.end());
  std::vector<JournalEntry> out;
  for (std::size_t index : order)
    out.push_back(entries[index]);
  return out;
}

Result<fs::path> setJournalAside(const fs::path& file, std::string_view stamp) {
  std::string safeStamp;
  for (char c : stamp)
    safeStamp.push_back(c == ':' || c == '/' || c == '\\' ? '-' : c);
  fs::path target = file;
  target += ".aside-" + safeStamp;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = file;
    target += fmt::format(".aside-{}-{}", safeStamp, n);
  }
  fs::rename(file, target, ec);
  if (ec)
    return systemError(ec.value(), "set aside", file.filename().string());
  (void)syncDirectory(file.parent_path());
  return target;
}

TypingJournal::TypingJournal(fs::path file) : file_(std::move(file)) {}

TypingJournal::~TypingJournal() { close(); }

void TypingJournal::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

Status TypingJournal::openForAppend() {
  if (fd_ >= 0)
    return {};
  if (auto made = createDirectories(file_.parent_path(), file_.parent_path().string()); !made)
    return made;
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return systemError(errno, "open", file_.string());
  fd_ = fd;
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  fileSize_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  if (fileSize_ == 0) {
    if (auto written = writeAll(fd_, kJournalHeader, file_); !written)
      return written;
    fileSize_ = kJournalHeader.size();
    bytesWritten_ += kJournalHeader.size();
    unsynced_ = true;
    // The new name must survive a power cut along with the records.
    (void)syncDirectory(file_.parent_path());
  }
  return {};
}

Status TypingJournal::append(const JournalEntry& entry, const JournalEntry* previous) {
  if (auto opened = openForAppend(); !opened)
    return opened;
  const std::string record = encodeJournalRecord(entry, previous);
  if (cutThisAppend()) {
    (void)writeAll(fd_, std::string_view(record).substr(0, record.size() / 2), file_);
    std::raise(SIGKILL);
  }
  if (auto written = writeAll(fd_, record, file_); !written) {
    // Cut a partial record off, so the next append does not follow damage; where even that
    // fails the next open drops it as torn.
    if (::ftruncate(fd_, static_cast<off_t>(fileSize_)) != 0)
      unsynced_ = true;
    close();
    return written;
  }
  fileSize_ += record.size();
  bytesWritten_ += record.size();
  unsynced_ = true;
  return {};
}

Status TypingJournal::sync() {
  if (!unsynced_ || fd_ < 0)
    return {};
  if (dataSync(fd_) != 0)
    return systemError(errno, "flush", file_.string());
  unsynced_ = false;
  return {};
}

Status TypingJournal::rewrite(const std::vector<JournalEntry>& entries) {
  if (entries.empty())
    return remove();
  std::string bytes(kJournalHeader);
  for (const JournalEntry& entry : entries)
    bytes += encodeJournalRecord(entry);
  close();
  if (auto written = atomicWriteFile(file_, bytes, file_.string()); !written)
    return written;
  bytesWritten_ += bytes.size();
  fileSize_ = bytes.size();
  unsynced_ = false;
  return {};
}

Status TypingJournal::remove() {
  close();
  unsynced_ = false;
  fileSize_ = 0;
  std::error_code ec;
  if (!fs::remove(file_, ec) && ec)
    return systemError(ec.value(), "remove", file_.string());
  (void)syncDirectory(file_.parent_path());
  return {};
}

} // namespace folio::storage
