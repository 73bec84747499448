#pragma once
// Snapshots: saved copies of one scene's text, kept per scene under snapshots/<scene id>/ and
// loaded only when the author looks at a scene's snapshots. The store works on scene records
// handed to it; applying a restore to the manuscript is the caller's (the session's) job.

#include "content/text_diff.h"
#include "model/records.h"
#include "storage/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::storage {

inline constexpr std::size_t kMaxSnapshotsPerScene = 20;

struct SnapshotMetadata {
  std::string synopsis;
  std::string status = "draft";
  std::optional<std::string> pov;
  bool operator==(const SnapshotMetadata&) const = default;
};

struct Snapshot {
  std::string id;
  std::string sceneId;
  std::string label;
  std::string content;   // content fragment
  std::string plainText; // paragraphs separated by blank lines
  int wordCount = 0;
  SnapshotMetadata metadata;
  std::string createdAt;
  std::string trigger = "manual"; // "manual", "auto-before-rewrite", "auto-before-restore"
  bool operator==(const Snapshot&) const = default;
};

/// The snapshot as the interface receives it (every field, the metadata as an object).
nlohmann::json snapshotToJson(const Snapshot& snapshot);

/// The snapshot file: front matter in the fixed form, then the content as Markdown.
std::string serializeSnapshot(const Snapshot& snapshot);
/// Reads a snapshot file; nothing when it is not in the form (CRLF files included).
std::optional<Snapshot> parseSnapshotFile(std::string_view text, std::string_view sceneId);

struct SnapshotRestore {
  std::string sceneId;
  std::string content;
  int wordCount = 0;
};

class SnapshotStore {
public:
  struct Clock {
    std::function<std::string()> now;          // ISO timestamp
    std::function<std::string()> defaultLabel; // the local date and time
  };
  explicit SnapshotStore(Clock clock = systemClock());
  static Clock systemClock();

  /// Puts a copy of the scene first in its list, prunes to 20 (never the new one) and marks the
  /// scene dirty.
  Snapshot createSnapshot(const model::Scene& scene,
                          std::optional<std::string> label = std::nullopt,
                          std::string trigger = "manual");
  bool deleteSnapshot(const std::string& sceneId, const std::string& snapshotId);
  /// An empty or unchanged label changes nothing.
  bool renameSnapshot(const std::string& sceneId, const std::string& snapshotId,
                      const std::string& label);
  /// Snapshots the scene's current text ("Before restore: " + label, "auto-before-restore"),
  /// never pruning the snapshot being restored, and answers the content to put back.
  std::optional<SnapshotRestore>
  restoreSnapshot(const std::string& snapshotId,
                  const std::function<const model::Scene*(const std::string&)>& findScene);

  void setActiveSnapshot(std::optional<std::string> id) { activeSnapshotId_ = std::move(id); }
  const std::optional<std::string>& activeSnapshotId() const { return activeSnapshotId_; }
  void setDiffMode(std::string mode) { diffMode_ = mode == "paragraph" ? "paragraph" : "word"; }
  const std::string& diffMode() const { return diffMode_; }
  /// The snapshot's text against the scene's current plain text; nothing for an unknown id.
  std::optional<std::vector<content::DiffSegment>>
  computeDiff(const std::string& snapshotId, const std::string& currentPlainText) const;

  std::size_t getSnapshotCount(const std::string& sceneId) const;
  const std::vector<Snapshot>& snapshots(const std::string& sceneId) const;
  const Snapshot* find(const std::string& snapshotId) const;
  bool isLoaded(const std::string& sceneId) const { return loadedSceneIds_.count(sceneId) > 0; }

  /// Reads the scene's snapshots from disk once per session; unreadable files are skipped and
  /// named in the answer.
  Result<std::vector<std::string>> loadSnapshots(const std::string& sceneId,
                                                 const std::string& projectPath);
  /// Deletes queued files, then writes every dirty scene's snapshots and index.json.
  Status saveDirtySnapshots(const std::string& projectPath);
  void removeSnapshotsForScene(const std::string& sceneId);
  static void deleteSnapshotDirectory(const std::string& sceneId, const std::string& projectPath);
  bool hasUnsavedChanges() const { return !dirtySceneIds_.empty() || !pendingDeletes_.empty(); }
  void reset();

private:
  void prune(std::vector<Snapshot>& list, const std::string& sceneId, const std::string* keepId);

  Clock clock_;
  std::map<std::string, std::vector<Snapshot>> snapshotsByScene_;
  std::set<std::string> loadedSceneIds_;
  std::optional<std::string> activeSnapshotId_;
  std::string diffMode_ = "word";
  std::set<std::string> dirtySceneIds_;
  std::vector<std::pair<std::string, std::string>> pendingDeletes_; // scene id, snapshot id
};

} // namespace folio::storage
