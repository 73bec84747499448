#pragma once
// What the loader learns about a project folder beyond the records: the files as they were
// read (so writers keep unknown keys and key order), the entries of project.json that could
// not be loaded (kept in place, never overwritten), the side files as ordered JSON, and the
// diagnostics the author and `check` see.

#include "model/records.h"
#include "storage/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::storage {

using OrderedJson = nlohmann::ordered_json;

/// A file or path the author must hear about: where, and one sentence.
struct FileProblem {
  std::string path; // project-relative
  std::string message;
};

/// The side data whose files the loader keeps until their owners take them over.
enum class SideKind {
  Character,
  Location,
  Relationships,
  Comments,
  StoryBible,
  Dictionary,
  AiSuggestions,
  ProofreadCache,
  StyleTemplate,
  NotebookItem,
  ChatConversation,
};

const char* sideKindName(SideKind kind);

struct SideFile {
  SideKind kind = SideKind::Character;
  /// Project-relative path of the file it was read from or last written to.
  std::string path;
  /// The content in file order.
  OrderedJson value;
  /// Written at the next save (and renamed when its name rule now gives another name).
  bool dirty = false;
  /// `path` is relative to the open series' folder, not the project's (a record every book of
  /// the series shares). Where the record is written next is decided by its `scope`.
  bool series = false;
};

/// A structure entry of project.json that was not loaded (its file could not be read, or its
/// path was rejected). It is written back at its place so the next open tries it again.
struct KeptEntry {
  /// The chapter (for scene entries) or part (for chapter entries) it belongs to; none for a
  /// top-level body entry or a front- or back-matter entry.
  std::optional<std::string> parentId;
  /// Its position among its siblings when it was read.
  std::size_t index = 0;
  OrderedJson entry;
};

struct ProjectFolder {
  /// Canonical project folder.
  std::filesystem::path root;

  /// project.json as read (or last written).
  OrderedJson manifest = OrderedJson::object();
  /// Files as read or last written, by record id: `_meta.yaml` mappings, scene and section
  /// front matter, and the structure entries of project.json.
  std::map<std::string, OrderedJson, std::less<>> chapterMeta;
  std::map<std::string, OrderedJson, std::less<>> sceneFrontMatter;
  std::map<std::string, OrderedJson, std::less<>> sectionFrontMatter;
  std::map<std::string, OrderedJson, std::less<>> partEntries;
  std::map<std::string, OrderedJson, std::less<>> chapterEntries;
  std::map<std::string, OrderedJson, std::less<>> sceneEntries;
  std::map<std::string, OrderedJson, std::less<>> sectionEntries;

  /// Entries kept without a record.
  std::vector<KeptEntry> keptBodyEntries;  // chapter entries and unknown items of the body
  std::vector<KeptEntry> keptSceneEntries; // parentId: the chapter
  std::vector<KeptEntry> keptFrontEntries; // front-matter entries
  std::vector<KeptEntry> keptBackEntries;  // back-matter entries
  /// Chapters whose `_meta.yaml` exists but could not be read: it is never written over and
  /// the folder is never renamed until a later open reads it.
  std::set<std::string, std::less<>> unreadableMetaChapterIds;
  /// Project-relative files that must never be written over or deleted: files that failed to
  /// load, and files whose names were rejected.
  std::set<std::string, std::less<>> protectedPaths;
  /// Project-relative scene files this session knows (read or written). The clean-up of a
  /// chapter folder removes only these, or files that are copies of a known scene.
  std::set<std::string, std::less<>> knownSceneFiles;

  std::vector<SideFile> sideFiles;

  /// The open series' canonical folder when the project is one of its books, else empty. Its
  /// reference/characters and reference/locations are the second place records are read from
  /// and written to.
  std::filesystem::path seriesRoot;
  /// Series-relative files that must never be written over or deleted.
  std::set<std::string, std::less<>> seriesProtectedPaths;
};

/// Per-chapter timing record of a load.
struct ChapterLoadRecord {
  std::string dir;
  double totalMs = 0;
  double metaMs = 0;
  double sceneReadsMs = 0;
  int sceneCount = 0;
  struct SceneRead {
    std::string path;
    double ms = 0;
    bool failed = false;
  };
  std::vector<SceneRead> sceneReads;
};

/// `summarizeLoadNewFormatDiag`: chapter and scene-read statistics with the slowest ten of
/// each; null without records.
OrderedJson summarizeLoadNewFormatDiag(const std::vector<ChapterLoadRecord>& records);

struct LoadReport {
  /// One sentence each: synthesised metadata, dropped duplicates, stray files, …
  std::vector<std::string> warnings;
  std::vector<FileProblem> unreadableFiles;
  std::vector<FileProblem> rejectedPaths;
  /// What is wrong with project.json's shape (a missing structure, a list that is no list).
  std::vector<std::string> manifestProblems;
  /// Phase name → milliseconds, in the order the phases ran.
  OrderedJson phases = OrderedJson::object();
  double totalSyncMs = 0;
  std::vector<ChapterLoadRecord> chapterRecords;
  std::optional<OrderedJson> interruptedTransaction;

  /// A valid manifest, every file read, no path rejected.
  bool clean() const {
    return unreadableFiles.empty() && rejectedPaths.empty() && manifestProblems.empty();
  }
};

} // namespace folio::storage
