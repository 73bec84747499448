/*
 * Reads a project's side files into ordered JSON records held in a shared `ProjectFolder`, and
 * writes changed ones back. Loading goes through one loader per root, the book first and then the
 * open series, because a series record is dropped when the book already holds its id. Files that
 * fail to read or parse have their paths put in a protected set, which saving consults before it
 * touches a record. Saving puts each record into canonical key order, picks its root and file
 * name, writes it, and only then deletes the old file. A record's path and series flag are updated
 * in place, so later records in the same pass see the new names.
 */
#include "storage/project_side_files.h"

#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

namespace folio::storage {

namespace fs = std::filesystem;

// The switch has no default, so a compiler that warns on unhandled enumerators can point here when
// a kind is added. The return after it covers a value outside the enumeration.
const char* sideKindName(SideKind kind) {
  switch (kind) {
  case SideKind::Character:
    return "character";
  case SideKind::Location:
    return "location";
  case SideKind::Relationships:
    return "relationships";
  case SideKind::Comments:
    return "comments";
  case SideKind::StoryBible:
    return "storyBible";
  case SideKind::Dictionary:
    return "dictionary";
  case SideKind::AiSuggestions:
    return "aiSuggestions";
  case SideKind::ProofreadCache:
    return "proofreadCache";
  case SideKind::StyleTemplate:
    return "styleTemplate";
  case SideKind::NotebookItem:
    return "notebookItem";
  case SideKind::ChatConversation:
    return "chatConversation";
  }
  return "unknown";
}

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never goes backwards, so a change of the system time during a load cannot give
// a negative duration.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The size test must come first: without it the unsigned subtraction would wrap for a string
// shorter than the suffix, and `substr` would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Folds only the ASCII letters, independent of locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged. "Ann.json" and "ANN.json" both become "ann.json".
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Gives "reference/characters" for "reference/characters/ann.json", and an empty string for a path
// without a slash. Works on the '/' separated relative paths the records carry, not on native disk
// paths.
std::string dirName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Loads side files from one root, appending records to the folder and problems to the report. The
// constructor chosen fixes the root, the protected set and the series flag together, and these
// must agree: a series path recorded in the book's set would protect the wrong file at save time.
class SideLoader {
public:
  SideLoader(ProjectFolder& folder, LoadReport& report)
      : folder_(folder), report_(report), root_(folder.root), protected_(folder.protectedPaths) {}
  /// Reads the open series' shared records instead: paths are relative to `seriesRoot`, every
  /// record gets `scope` "series", and a record whose id the book already has is left to the
  /// book's own.
  SideLoader(ProjectFolder& folder, LoadReport& report, const fs::path& seriesRoot)
      : folder_(folder), report_(report), root_(seriesRoot),
        protected_(folder.seriesProtectedPaths), series_(true) {}

  /// One file; absent files add nothing.
  void file(SideKind kind, const std::string& path) {
    // Resolves the path against the root before reading. Only "not found" is silent; any other
    // failure protects the path as well as reporting it.
    auto resolved = resolveUnderRoot(root_, path);
    if (!resolved) {
      if (resolved.error().is(codes::kNotFound))
        return;
      reject(path, resolved.error());
      return;
    }
    read(kind, path, resolved.value().path);
  }

  /// A file whose place on disk is known to be inside the project.
  void read(SideKind kind, const std::string& path, const fs::path& onDisk) {
    // The file can vanish between the listing and this read, so "not found" is treated as absence
    // here too.
    auto text = readTextFile(onDisk, path);
    if (!text) {
      if (text.error().is(codes::kNotFound))
        return;
      unreadable(path, text.error().message);
      return;
    }
    OrderedJson value;
    try {
      value = OrderedJson::parse(text.value());
    } catch (const OrderedJson::parse_error& e) {
      // The parser's own detail goes to the error stream, while the report gets a plain sentence.
      // The path is protected and no record is added, so the broken file has nothing in memory
      // that could be saved over it.
      std::cerr << "[loadProject] " << path << ": " << e.what() << '\n';
      unreadable(path, fmt::format("Could not read {}: it is not valid JSON.", path));
      return;
    }
    // Only a value that is no object lacks its file's shape (canonicalSideValue).
    if (!value.is_object()) {
      // Read, but not in the form its owner expects: it stays exactly as it is.
      protected_.insert(path);
      report_.warnings.push_back(fmt::format("{}{} is not in the expected form; it is kept "
                                             "unchanged.",
                                             series_ ? "The series' " : "", path));
    }
    // A series record whose id the book already has is dropped before it reaches `sideFiles`. The
    // scope is set whatever the file says, because saving decides from it which root the record
    // belongs to; without it the record would be moved into the book.
    if (series_ && value.is_object()) {
      if (bookHasId(kind, value))
        return;
      value["scope"] = "series";
    }
    // The record starts clean, so the scope set above does not by itself cause the file to be
    // rewritten. A value that is no object is added as well, but its path is already protected.
    folder_.sideFiles.push_back(SideFile{kind, path, std::move(value), false, series_});
  }

  /// Every ".json" file of a folder.
  void folder(SideKind kind, const std::string& dir, const char* failurePrefix) {
    auto names = listDirectory(root_.string(), dir);
    // The folder is resolved once: a plain file listed in it lies inside the project, so only
    // links need the full check of each name.
    std::optional<fs::path> resolvedDir;
    // When the folder cannot be resolved, `resolvedDir` stays empty and each name below takes the
    // slower, fully checked route through `file`.
    if (names) {
      if (auto at = resolveUnderRoot(root_, dir, LinkPolicy::Follow); at)
        resolvedDir = at.value().path;
    }
    if (!names) {
      if (names.error().is(codes::kInvalidPath)) {
        reject(dir, names.error());
      } else {
        std::cerr << failurePrefix << ' ' << names.error().detail << '\n';
        unreadable(dir, names.error().message);
      }
      return;
    }
    for (const std::string& name : names.value()) {
      // The suffix test runs first and guarantees a non-empty name, which `front()` needs. Hidden
      // files are skipped, including one named just ".json".
      if (!endsWith(name, ".json") || name.front() == '.')
        continue;
      if (!isStoredName(name)) {
        rejected(dir + "/" + name, fmt::format("The file name {}/{} cannot be used.", dir, name));
        continue;
      }
      const std::string path = dir + "/" + name;
      if (resolvedDir) {
        std::error_code ec;
        const fs::path onDisk = *resolvedDir / name;
        // `symlink_status` does not follow links, so a link is not reported as a regular file and
        // falls through to `file`, which resolves it in full. A failed status call ends up there
        // too.
        if (fs::symlink_status(onDisk, ec).type() == fs::file_type::regular) {
          read(kind, path, onDisk);
          continue;
        }
      }
      file(kind, path);
    }
  }

private:
  // Compares only with the book's own records of the same kind, so a character and a location may
  // share an id, and two series records with one id are both kept. A record without a string id
  // never counts as a duplicate.
  bool bookHasId(SideKind kind, const OrderedJson& value) const {
    const OrderedJson* id = member(&value, "id");
    if (!id || !id->is_string())
      return false;
    return std::any_of(folder_.sideFiles.begin(), folder_.sideFiles.end(), [&](const SideFile& f) {
      const OrderedJson* other = f.kind == kind && !f.series ? member(&f.value, "id") : nullptr;
      return other && *other == *id;
    });
  }

  // Series problems go to the general warnings, not to the list of unreadable files, since their
  // paths are relative to a different root. The path is protected in both cases.
  void unreadable(const std::string& path, std::string message) {
    protected_.insert(path);
    if (series_)
      report_.warnings.push_back("The series' " + message);
    else
      report_.unreadableFiles.push_back({path, std::move(message)});
  }

  // Reports without protecting; `reject` adds the protection for paths that failed to resolve.
  void rejected(const std::string& path, std::string message) {
    if (series_)
      report_.warnings.push_back("The series' " + message);
    else
      report_.rejectedPaths.push_back({path, std::move(message)});
  }

  void reject(const std::string& path, const Error& error) {
    protected_.insert(path);
    rejected(path, error.message);
  }

  // Held by reference, like the report and the protected set, so the folder and report must
  // outlive the loader.
  ProjectFolder& folder_;
  LoadReport& report_;
  fs::path root_;
  std::set<std::string, std::less<>>& protected_;
  bool series_ = false;
};

// Splits the object into owned keys and the rest, then lets `placeKeys` merge them using the
// original value for position. An owned key without a value still counts as owned, so it does not
// slip back in as unknown.
std::optional<OrderedJson> ordered(const OrderedJson& value, const std::vector<OwnedKey>& owned) {
  OrderedJson unknown = OrderedJson::object();
  for (const auto& [key, item] : value.items()) {
    const bool isOwned =
        std::any_of(owned.begin(), owned.end(), [&](const OwnedKey& k) { return k.key == key; });
    if (!isOwned)
      unknown[key] = item;
  }
  return placeKeys(owned, &value, unknown);
}

// Keeps an absent key apart from a key holding JSON null: the first gives no value, the second
// gives a value that is null. The defaults applied later depend on this difference.
std::optional<OrderedJson> get(const OrderedJson& value, const char* key) {
  const auto it = value.find(key);
  if (it == value.end())
    return std::nullopt;
  return *it;
}

// The order of `keys` becomes the order of the owned list, and a key missing from the object still
// gets an entry, which lets callers fill in a default.
std::vector<OwnedKey> keysOf(const OrderedJson& value, std::initializer_list<const char*> keys) {
  std::vector<OwnedKey> owned;
  for (const char* key : keys)
    owned.push_back({key, get(value, key)});
  return owned;
}

/// Character and location files keep `created`/`modified`; the older names are read in their
/// place when the newer are missing.
void timestampKeys(const OrderedJson& value, std::vector<OwnedKey>& owned) {
  // The older names are gathered first and appended after the loop, because growing `owned` while
  // iterating over it would invalidate the iterators.
  std::vector<std::string> consumed;
  for (OwnedKey& k : owned) {
    if (k.value)
      continue;
    const char* older = k.key == "created"    ? "createdAt"
                        : k.key == "modified" ? "modifiedAt"
                                              : nullptr;
    if (!older)
      continue;
    // With only `createdAt` present, its value moves to `created` and the older key is dropped.
    // With both present, `created` wins, the older key is never consumed, and it is kept as an
    // unknown key.
    if (auto v = get(value, older)) {
      k.value = std::move(v);
      consumed.emplace_back(older);
    }
  }
  // Owned without a value: the older key is not written back beside the newer one.
  for (std::string& key : consumed)
    owned.push_back({std::move(key), std::nullopt});
}

std::string sideFolderOf(SideKind kind) {
  return kind == SideKind::Character ? "reference/characters" : "reference/locations";
}

} // namespace

// Each kind lists its owned keys in file order; character and location files also get defaults and
// the timestamp fallback. The input is not modified, so defaults appear in the written file and
// not in the record in memory.
std::optional<OrderedJson> canonicalSideValue(SideKind kind, const OrderedJson& value) {
  if (!value.is_object())
    return std::nullopt;
  switch (kind) {
  case SideKind::Character: {
    auto owned = keysOf(value, {"id", "type", "name", "aliases", "created", "modified", "source",
                                "confirmed", "scope", "profile", "appearances", "lastAnalyzedAt",
                                "aiSummary", "aiObservations", "aiAliases"});
    for (OwnedKey& k : owned) {
      if (k.key == "type" && !k.value)
        k.value = "character";
      // Null counts as missing for `source`, whereas `type` gets its default only when the key is
      // absent.
      if (k.key == "source" && (!k.value || k.value->is_null()))
        k.value = "user-created";
      // Only a literal false stays false. A missing key, null or a value of another type such as 0
      // is written as true.
      if (k.key == "confirmed")
        k.value = !(k.value && *k.value == false);
    }
    timestampKeys(value, owned);
    return ordered(value, owned);
  }
  case SideKind::Location: {
    auto owned =
        keysOf(value, {"id", "type", "name", "description", "created", "modified", "scope"});
    for (OwnedKey& k : owned) {
      if (k.key == "type" && !k.value)
        k.value = "location";
    }
    timestampKeys(value, owned);
    return ordered(value, owned);
  }
  case SideKind::Relationships:
    return ordered(value, keysOf(value, {"type", "relationships"}));
  case SideKind::Comments:
    return ordered(value, keysOf(value, {"type", "scenes"}));
  case SideKind::StoryBible:
    return ordered(value, keysOf(value, {"type", "lastExtractedAt", "characters", "locations",
                                         "relationships"}));
  case SideKind::Dictionary:
    return ordered(value, keysOf(value, {"version", "words"}));
  case SideKind::AiSuggestions:
    return ordered(value, keysOf(value, {"version", "rewriteCache", "lineEditCache",
                                         "expansionCache", "dialogueCache"}));
  case SideKind::ProofreadCache:
    return ordered(value, keysOf(value, {"version", "styleCache"}));
  case SideKind::NotebookItem:
    return ordered(value,
                   keysOf(value, {"id", "title", "content", "tags", "linkedSceneIds", "folderId",
                                  "order", "createdAt", "modifiedAt", "itemType", "attachment"}));
  case SideKind::ChatConversation:
    return ordered(value, keysOf(value, {"id", "title", "createdAt", "modifiedAt", "messages"}));
  // Templates have no fixed key order: everything is copied as it stands except `_filename`, which
  // is left out of the written file.
  case SideKind::StyleTemplate: {
    OrderedJson copy = value;
    copy.erase("_filename");
    return copy;
  }
  }
  return std::nullopt;
}

void loadSideFiles(ProjectFolder& folder, LoadReport& report) {
  SideLoader load(folder, report);
  // Stores the elapsed time after `run` returns, so a phase that gives up early, as the notebook
  // one can, still gets its entry.
  auto timed = [&](const char* phase, auto&& run) {
    const auto start = Clock::now();
    run();
    report.phases[phase] = msSince(start);
  };
  timed("loadCharacters", [&] {
    load.folder(SideKind::Character, "reference/characters", "Failed to load characters:");
  });
  timed("loadLocations", [&] {
    load.folder(SideKind::Location, "reference/locations", "Failed to load locations:");
  });
  // Must follow the book's characters and locations: the duplicate check looks at records already
  // in `sideFiles`, so loading the series first would keep both copies.
  if (!folder.seriesRoot.empty()) {
    timed("loadSeriesReferences", [&] {
      SideLoader shared(folder, report, folder.seriesRoot);
      shared.folder(SideKind::Character, "reference/characters", "Failed to load characters:");
      shared.folder(SideKind::Location, "reference/locations", "Failed to load locations:");
    });
  }
  timed("loadRelationships",
        [&] { load.file(SideKind::Relationships, "reference/relationships.json"); });
  timed("loadComments", [&] { load.file(SideKind::Comments, "reference/comments.json"); });
  timed("loadStoryBible", [&] { load.file(SideKind::StoryBible, "reference/story-bible.json"); });
  timed("loadPersonalDictionary",
        [&] { load.file(SideKind::Dictionary, "reference/dictionary.json"); });
  timed("loadNotebook", [&] {
    auto dirs = listSubdirectories(folder.root.string(), "knowledge");
    if (!dirs) {
      std::cerr << "Failed to list knowledge directory: " << dirs.error().detail << '\n';
      report.unreadableFiles.push_back({"knowledge", dirs.error().message});
      folder.protectedPaths.insert("knowledge");
      return;
    }
    for (const std::string& dir : dirs.value()) {
      // The chat folder is loaded separately below as conversations; without this skip its files
      // would also be added as notebook items.
      if (dir == "chat" || !isStoredName(dir))
        continue;
      load.folder(SideKind::NotebookItem, "knowledge/" + dir,
                  "Failed to list knowledge directory:");
    }
  });
  timed("loadChatConversations", [&] {
    load.folder(SideKind::ChatConversation, "knowledge/chat", "Failed to load chat conversations:");
  });
  timed("loadStyles",
        [&] { load.folder(SideKind::StyleTemplate, "styles", "Failed to load styles:"); });
  timed("loadAISuggestions",
        [&] { load.file(SideKind::AiSuggestions, "reference/ai-suggestions.json"); });
  timed("loadProofreadCache",
        [&] { load.file(SideKind::ProofreadCache, "reference/proofread-cache.json"); });
}

namespace {

// Decides from the current `scope`, not from where the file lies now, so editing the scope is what
// moves a record between book and series at the next save. With no series open, a record marked
// "series" stays in the book.
bool sharedBySeries(const ProjectFolder& folder, const SideFile& file) {
  if (folder.seriesRoot.empty() ||
      (file.kind != SideKind::Character && file.kind != SideKind::Location))
    return false;
  const OrderedJson* scope = member(&file.value, "scope");
  return scope && *scope == "series";
}

/// True when the file at `rel` below `root` is the record `id` (so moving the record may remove
/// it); any doubt keeps the file.
bool holdsRecord(const fs::path& root, const std::string& rel, const OrderedJson* id) {
  if (!id)
    return false;
  auto text = readFile(root.string(), rel);
  if (!text)
    return false;
  try {
    const OrderedJson value = OrderedJson::parse(text.value());
    const OrderedJson* stored = member(&value, "id");
    // Compares the ids as JSON values, so the string "7" does not match the number 7.
    return stored && *stored == *id;
  } catch (const OrderedJson::parse_error&) {
    return false;
  }
}

} // namespace

SideSaveResult saveSideFiles(ProjectFolder& folder, bool everything) {
  SideSaveResult result;

  // Names in use per folder, compared without letter case so a case-insensitive disk cannot
  // merge two records either.
  auto takenIn = [&](const std::string& dir, bool series, const SideFile* except) {
    std::set<std::string> taken;
    for (const SideFile& f : folder.sideFiles) {
      if (&f != except && f.series == series && dirName(f.path) == dir)
        taken.insert(lower(baseName(f.path)));
    }
    for (const std::string& p : series ? folder.seriesProtectedPaths : folder.protectedPaths) {
      if (dirName(p) == dir)
        taken.insert(lower(baseName(p)));
    }
    if (series) {
      // Another book may hold a series record of its own under a name this book does not know
      // (it had a record with the same id); the disk says which names are used.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder.seriesRoot / dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!(except && except->series && dirName(except->path) == dir &&
              baseName(except->path) == name))
          taken.insert(lower(name));
      }
    }
    return taken;
  };

  for (SideFile& file : folder.sideFiles) {
    if (!everything && !file.dirty)
      continue;
    const auto& oldProtected = file.series ? folder.seriesProtectedPaths : folder.protectedPaths;
    // Checked against the set of the root the record was loaded from, since the same relative path
    // may exist under both roots. This holds even when `everything` is set.
    if (oldProtected.count(file.path))
      continue;
    const std::optional<OrderedJson> content = canonicalSideValue(file.kind, file.value);
    if (!content)
      continue;

    // Example: a book record at "reference/characters/ann.json" whose scope becomes "series" gets
    // the series folder as its new root. It is written there, the book's copy is deleted if it
    // still holds the same id, and the record is then flagged as a series one.
    const bool toSeries = sharedBySeries(folder, file);
    const fs::path& oldRoot = file.series ? folder.seriesRoot : folder.root;
    const fs::path& newRoot = toSeries ? folder.seriesRoot : folder.root;
    std::string target = file.path;
    if (file.kind == SideKind::Character || file.kind == SideKind::Location) {
      const std::string dir = sideFolderOf(file.kind);
      // Rebuilt for every record, because earlier turns of this loop may have renamed or moved
      // others. The record itself is left out so that its own name does not count as a clash.
      const std::set<std::string> taken = takenIn(dir, toSeries, &file);
      const OrderedJson* name = member(&file.value, "name");
      const std::string nameText = name && name->is_string() ? name->get<std::string>() : "";
      std::optional<std::string> current;
      // The present name is passed on only if the record stays in the same root and folder; after
      // a move it says nothing about which names are free at the destination.
      if (file.series == toSeries && dirName(file.path) == dir)
        current = baseName(file.path);
      target = dir + "/" +
               sideRecordFileName(
                   nameText, file.kind == SideKind::Character ? "character" : "location", current,
                   [&](const std::string& n) { return taken.count(lower(n)) > 0; });
    }
    // A failure returns at once with this record still dirty and its path unchanged. Records
    // already written have been marked clean, so a later save of dirty files resumes with the ones
    // that remain.
    if (auto s = writeFile(newRoot.string(), target, serializeJson(normalizeNumbers(*content)));
        !s) {
      result.error = s.error();
      return result;
    }
    result.written.push_back(target);
    if (target != file.path || file.series != toSeries) {
      // Remove the old name only when it is really another file (a case-only rename on a
      // case-insensitive disk names the file just written).
      std::error_code ec;
      const bool same = fs::equivalent(oldRoot / file.path, newRoot / target, ec);
      const bool movedRoots = file.series != toSeries;
      // In the series' folder only its reference records are ever removed: that folder also
      // holds series.json and every book.
      const bool removable = !file.series || dirName(file.path) == sideFolderOf(file.kind);
      // A rename within one root deletes the old name without looking inside. A move between roots
      // first confirms that the old file still holds this id, so a record without an id leaves its
      // old copy behind.
      if (!same && removable &&
          (!movedRoots || holdsRecord(oldRoot, file.path, member(&file.value, "id")))) {
        if (auto removed = deleteFile(oldRoot.string(), file.path); removed) {
          // A failed removal is only a warning because the content is already in the new file, and
          // an old file that is already gone is not reported.
          result.removed.push_back(file.path);
        } else if (!removed.error().is(codes::kNotFound)) {
          result.warnings.push_back(removed.error().message);
        }
      }
      // Updated even if the old file could not be removed, so the next save writes to the new
      // place and does not repeat the move.
      file.path = target;
      file.series = toSeries;
    }
    file.dirty = false;
  }
  return result;
}

} // namespace folio::storage
