#pragma once
// The typing journal: every content write of the editor, appended to one file per project in
// the application's data folder, so text typed since the last save survives a crash. It lives
// outside the project folder on purpose: cloud services sync project folders, and a journal
// written several times a second would be uploaded as often.
//
// The file is a header line and a run of framed records. A record carries its length and a
// CRC-32 of its body, so a record cut short by a crash in the middle of an append is told
// from a whole one and dropped. A record holds the scene's whole text, or, when that is
// smaller, what changed since the scene's previous record in the same file (the text between
// an unchanged beginning and end), so typing at the end of a long scene costs a few bytes. Only the
// newest record of each scene matters; when a save makes a scene's text durable its records are
// dropped by rewriting the file with what is left (or removing it).

#include "storage/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

/// The first line of every journal this version writes.
inline constexpr std::string_view kJournalHeader = "FOLIOFORGE-TYPING-JOURNAL 1\n";

struct JournalEntry {
  std::string sceneId;
  /// Counts the scene's journalled writes; the newest has the highest.
  std::uint64_t revision = 0;
  /// When the record was made, on the clock of file modification times, so it compares with
  /// the scene file's own time.
  std::filesystem::file_time_type writtenAt{};
  std::string content;
};

struct JournalContents {
  /// The whole records, in the order written.
  std::vector<JournalEntry> entries;
  /// The last record was cut short (a crash mid-append): dropped.
  bool tornTail = false;
  /// A record before the end failed its checksum: reading stopped there.
  bool damaged = false;
  /// The header is not this version's: nothing was read.
  bool otherVersion = false;
};

/// CRC-32 (the polynomial of ZIP and PNG).
std::uint32_t crc32(std::string_view bytes);

/// The journal of the project `projectId` in `directory`. Characters other than letters,
/// digits, "-" and "_" in the id are replaced, so no id reaches outside `directory`.
std::filesystem::path journalFileFor(const std::filesystem::path& directory,
                                     std::string_view projectId);

/// Reads a journal. A missing file reads as empty.
Result<JournalContents> readJournal(const std::filesystem::path& file);

/// Only the newest entry of each scene, in the order their scenes were last written.
std::vector<JournalEntry> newestPerScene(const std::vector<JournalEntry>& entries);

/// Renames a journal that cannot be applied to "<name>.aside-<stamp>" beside it (a number is
/// added when that exists) and answers the new path.
Result<std::filesystem::path> setJournalAside(const std::filesystem::path& file,
                                              std::string_view stamp);

/// One project's journal, open for appending.
class TypingJournal {
public:
  explicit TypingJournal(std::filesystem::path file);
  ~TypingJournal();
  TypingJournal(const TypingJournal&) = delete;
  TypingJournal& operator=(const TypingJournal&) = delete;

  /// Appends one record (the file and its folder are created on the first). `previous` is the
  /// scene's last record in this file, if any: the record then holds only the change when
  /// that is smaller. Not yet durable against a power cut: see sync().
  Status append(const JournalEntry& entry, const JournalEntry* previous = nullptr);
  /// Makes what was appended durable (fdatasync); nothing to do when all is.
  Status sync();
  bool hasUnsynced() const { return unsynced_; }
  /// Replaces the file with `entries` alone, atomically; removes it when `entries` is empty.
  Status rewrite(const std::vector<JournalEntry>& entries);
  /// Removes the file.
  Status remove();
  /// Bytes appended or rewritten since this object was made.
  std::uint64_t bytesWritten() const { return bytesWritten_; }
  /// The size of the file as this object last wrote it.
  std::uint64_t fileSize() const { return fileSize_; }
  const std::filesystem::path& file() const { return file_; }

private:
  Status openForAppend();
  void close();

  std::filesystem::path file_;
  int fd_ = -1;
  bool unsynced_ = false;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t fileSize_ = 0;
};

/// One record's bytes as append() writes them: the whole text, or the change from `previous`
/// (the same scene's record before it) when that is smaller.
std::string encodeJournalRecord(const JournalEntry& entry, const JournalEntry* previous = nullptr);

} // namespace folio::storage
