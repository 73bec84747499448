#pragma once
// The transaction marker: a multi-file operation announces itself in folioforge-txn.json at the
// project root before it starts and removes the file when it completes, so an operation cut
// short (crash, power loss, failure) is noticed the next time the project is opened. The marker
// detects; it does not undo.

#include "storage/file_system.h"
#include "storage/result.h"

#include <functional>
#include <optional>
#include <string_view>

namespace folio::storage {

/// A visible name, not a dot-file: some hosts' file permissions skip dot-files.
inline constexpr const char* kTransactionMarkerName = "folioforge-txn.json";

/// Writes the marker atomically: {"startedAt": now, …metadata}. The metadata (an object such as
/// {"operation": "deleteChapter", "chapterIdSuffix": "x1y2z3"}) must hold no titles or text.
/// An earlier marker is replaced.
Status beginTransaction(std::string_view projectDir, const OrderedJson& metadata);

/// Removes the marker; a missing marker is fine.
Status endTransaction(std::string_view projectDir);

/// Runs `operation` between beginTransaction and endTransaction. Without a project folder the
/// operation runs unmarked. When the marker cannot be written the operation does not run. When
/// the operation fails (or throws) the marker stays for the next open to find and the failure
/// propagates; a failure to remove the marker after success is ignored.
Status withTransaction(std::string_view projectDir, const OrderedJson& metadata,
                       const std::function<Status()>& operation);

/// The marker left by an interrupted operation, or nothing. A marker that cannot be read or
/// parsed still means an operation was interrupted: it comes back as an empty object.
std::optional<OrderedJson> readInterruptedTransaction(std::string_view projectDir);

/// Removes the marker once the author has been told.
Status clearInterruptedTransaction(std::string_view projectDir);

/// What opening a project must learn from the disk before reading it.
struct OpenCheck {
  std::size_t removedTempFiles = 0;
  std::optional<OrderedJson> interruptedTransaction;
};

/// Sweeps leftover temporary files, then reads the transaction marker.
OpenCheck checkProjectOnOpen(std::string_view projectDir);

} // namespace folio::storage
