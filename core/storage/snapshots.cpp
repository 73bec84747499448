/*
 * Keeps saved versions of scenes in memory and mirrors them to a folder per scene as Markdown
 * files with a front-matter header. Taking, deleting, renaming or restoring changes the lists at
 * once but only records the scene as dirty and the dropped files as pending; `saveDirtySnapshots`
 * later brings the disk in line. Loading goes the other way, parsing each file and merging it into
 * the scene's list. Lists run newest first, and pruning depends on that order. `reset` and
 * `removeSnapshotsForScene` discard unsaved work, so a save has to come before them if it matters.
 */
#include "storage/snapshots.h"

#include "content/content.h"
#include "model/ids.h"
#include "storage/file_system.h"

#include <algorithm>
#include <ctime>
#include <iostream>

namespace folio::storage {

// A scene without a `pov` gives an explicit null, so the key is present either way.
nlohmann::json snapshotToJson(const Snapshot& s) {
  return nlohmann::json{
      {"id", s.id},
      {"sceneId", s.sceneId},
      {"label", s.label},
      {"content", s.content},
      {"plainText", s.plainText},
      {"wordCount", s.wordCount},
      {"metadata",
       {{"synopsis", s.metadata.synopsis},
        {"status", s.metadata.status},
        {"pov", s.metadata.pov ? nlohmann::json(*s.metadata.pov) : nlohmann::json(nullptr)}}},
      {"createdAt", s.createdAt},
      {"trigger", s.trigger}};
}

namespace {

std::string snapshotDir(const std::string& sceneId) { return "snapshots/" + sceneId; }

std::string localDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  if (std::strftime(buffer, sizeof buffer, "%c", &local) == 0)
    return model::nowTimestamp();
  return buffer;
}

// The front matter is read line by line, so a value with a line break must be escaped to stay on
// one line; JSON quoting does that. Invalid UTF-8 is replaced instead of making `dump` throw.
std::string jsonString(const std::string& value) {
  return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

/// A front-matter value: quoted values are JSON strings (falling back to stripping the quotes).
std::string readValue(std::string_view raw) {
  std::string v(raw);
  while (!v.empty() && v.front() == ' ')
    v.erase(0, 1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r'))
    v.pop_back();
  if (v.size() >= 2 &&
      ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
    // Parsing without exceptions: a single-quoted value such as 'Draft' is not JSON, so it comes
    // back discarded and just loses its outer quotes, with no escapes decoded.
    auto parsed = nlohmann::json::parse(v, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_string())
      return parsed.get<std::string>();
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// An empty string answers false, so a missing word count is treated like a malformed one such as
// "-3": the caller counts the words again.
bool allDigits(const std::string& v) {
  return !v.empty() &&
         std::all_of(v.begin(), v.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The scene id and the plain text are not written: `parseSnapshotFile` takes the first from its
// caller and derives the second from the body. Empty synopsis and status and an unset `pov` leave
// out their lines.
std::string serializeSnapshot(const Snapshot& s) {
  std::string out = "---\n";
  out += "id: " + s.id + "\n";
  out += "label: " + jsonString(s.label) + "\n";
  out += "wordCount: " + std::to_string(s.wordCount) + "\n";
  out += "trigger: " + s.trigger + "\n";
  out += "createdAt: " + s.createdAt + "\n";
  if (!s.metadata.synopsis.empty())
    out += "synopsis: " + jsonString(s.metadata.synopsis) + "\n";
  if (!s.metadata.status.empty())
    out += "status: " + s.metadata.status + "\n";
  if (s.metadata.pov)
    out += "pov: " + *s.metadata.pov + "\n";
  out += "---\n\n";
  out += content::htmlToMarkdown(s.content);
  return out;
}

// Reads what `serializeSnapshot` writes. A missing header, a carriage return or an invalid id
// rejects the whole text; other missing fields get a default or are derived from the body.
std::optional<Snapshot> parseSnapshotFile(std::string_view text, std::string_view sceneId) {
  if (text.substr(0, 4) != "---\n")
    return std::nullopt;
  if (text.find('\r') != std::string_view::npos)
    return std::nullopt; // LF only
  // The search starts at the newline that ends the opening "---", so an empty header directly
  // followed by its closing line is still found.
  const std::size_t end = text.find("\n---\n", 3);
  if (end == std::string_view::npos)
    return std::nullopt;
  std::map<std::string, std::string> fields;
  // The length keeps the newline after the last field. For a header holding only "id: a", `end` is
  // 9 and the length is 6, giving "id: a" plus its newline.
  std::string_view front = text.substr(4, end - 4 + 1);
  std::size_t pos = 0;
  while (pos < front.size()) {
    std::size_t nl = front.find('\n', pos);
    if (nl == std::string_view::npos)
      nl = front.size();
    std::string_view line = front.substr(pos, nl - pos);
    pos = nl + 1;
    // Only the first colon splits, so a time such as 10:30:00 in `createdAt` stays whole. Lines
    // without a colon are skipped, and a repeated key keeps its last value.
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    fields[std::string(line.substr(0, colon))] = readValue(line.substr(colon + 1));
  }
  // Five characters are skipped: the newline, the three dashes and the newline after them.
  std::string_view body = text.substr(end + 5);
  Snapshot s;
  s.id = fields["id"];
  if (!model::isValidId(s.id))
    return std::nullopt;
  s.sceneId = std::string(sceneId);
  s.label = fields["label"];
  s.content = content::markdownToHtml(body);
  s.plainText = content::htmlToPlainTextPreserveParas(s.content);
  s.wordCount = allDigits(fields["wordCount"]) ? std::stoi(fields["wordCount"])
                                               : content::countWordsInHtml(s.content);
  s.trigger = fields.count("trigger") && !fields["trigger"].empty() ? fields["trigger"] : "manual";
  // `created` is accepted as another key for the time when `createdAt` is absent.
  s.createdAt = fields.count("createdAt") ? fields["createdAt"] : fields["created"];
  s.metadata.synopsis = fields["synopsis"];
  s.metadata.status =
      fields.count("status") && !fields["status"].empty() ? fields["status"] : "draft";
  if (fields.count("pov") && !fields["pov"].empty())
    s.metadata.pov = fields["pov"];
  return s;
}

SnapshotStore::Clock SnapshotStore::systemClock() {
  return Clock{model::nowTimestamp, localDateTime};
}

SnapshotStore::SnapshotStore(Clock clock) : clock_(std::move(clock)) {}

// The new snapshot goes to the front of the list before pruning, since `prune` takes the first
// entry as the one to protect. An empty label counts as none, and an empty trigger becomes
// "manual".
Snapshot SnapshotStore::createSnapshot(const model::Scene& scene, std::optional<std::string> label,
                                       std::string trigger) {
  Snapshot s;
  s.id = model::newId();
  s.sceneId = scene.id;
  s.label = label && !label->empty() ? *label : clock_.defaultLabel();
  s.content = scene.content;
  s.plainText = content::htmlToPlainTextPreserveParas(scene.content);
  s.wordCount = content::countWordsInHtml(scene.content);
  s.metadata =
      SnapshotMetadata{scene.synopsis, scene.status.empty() ? "draft" : scene.status, scene.pov};
  s.createdAt = clock_.now();
  s.trigger = trigger.empty() ? "manual" : std::move(trigger);
  auto& list = snapshotsByScene_[scene.id];
  list.insert(list.begin(), s);
  prune(list, scene.id, nullptr);
  dirtySceneIds_.insert(scene.id);
  return s;
}

// Drops snapshots until the list is within `kMaxSnapshotsPerScene`, queueing each file for
// deletion. `keepId`, when given, protects a second snapshot besides the newest.
void SnapshotStore::prune(std::vector<Snapshot>& list, const std::string& sceneId,
                          const std::string* keepId) {
  // The snapshot just taken (first in the list) is never the one dropped: it may be the only
  // copy of the text a rewrite or restore is about to replace.
  const std::string newest = list.empty() ? std::string() : list.front().id;
  if (list.size() <= kMaxSnapshotsPerScene)
    return;
  // The list is newest first: walk from the oldest end, automatic ones before manual ones.
  auto dropOldest = [&](bool manual) {
    for (auto it = list.rbegin(); it != list.rend() && list.size() > kMaxSnapshotsPerScene;) {
      const bool isManual = it->trigger == "manual";
      if (isManual == manual && it->id != newest && !(keepId && it->id == *keepId)) {
        pendingDeletes_.emplace_back(sceneId, it->id);
        if (activeSnapshotId_ == it->id)
          activeSnapshotId_.reset();
        // `std::next(it).base()` is the forward iterator to the element `it` refers to. `erase`
        // returns the position after it, and reversing that again leads to the next newer entry,
        // so the walk goes on without skipping any.
        it = std::make_reverse_iterator(list.erase(std::next(it).base()));
      } else {
        ++it;
      }
    }
  };
  // Manual snapshots are touched only if the list is still too long after the automatic ones. With
  // three too many and two automatic ones that may go, one manual snapshot is dropped as well.
  dropOldest(false);
  dropOldest(true);
}

bool SnapshotStore::deleteSnapshot(const std::string& sceneId, const std::string& snapshotId) {
  auto it = snapshotsByScene_.find(sceneId);
  if (it == snapshotsByScene_.end())
    return false;
  auto& list = it->second;
  auto found =
      std::find_if(list.begin(), list.end(), [&](const Snapshot& s) { return s.id == snapshotId; });
  if (found == list.end())
    return false;
  list.erase(found);
  if (activeSnapshotId_ == snapshotId)
    activeSnapshotId_.reset();
  // The file stays on disk until the next `saveDirtySnapshots`, which works through this queue.
  pendingDeletes_.emplace_back(sceneId, snapshotId);
  dirtySceneIds_.insert(sceneId);
  return true;
}

bool SnapshotStore::renameSnapshot(const std::string& sceneId, const std::string& snapshotId,
                                   const std::string& label) {
  auto it = snapshotsByScene_.find(sceneId);
  if (it == snapshotsByScene_.end() || label.empty())
    return false;
  for (auto& s : it->second) {
    if (s.id != snapshotId)
      continue;
    // An unchanged label answers false and leaves the scene clean, so no files are rewritten for
    // it.
    if (s.label == label)
      return false;
    s.label = label;
    dirtySceneIds_.insert(sceneId);
    return true;
  }
  return false;
}

// Searches every scene's list because callers have only the snapshot id. The pointer refers into a
// vector, so it must not be used after that list changes.
const Snapshot* SnapshotStore::find(const std::string& snapshotId) const {
  for (const auto& [sceneId, list] : snapshotsByScene_)
    for (const auto& s : list)
      if (s.id == snapshotId)
        return &s;
  return nullptr;
}

// Does not change the scene itself: it records the current text as a new snapshot and hands back
// the restored content for the caller to apply. An unknown snapshot or scene gives none, with
// nothing recorded.
std::optional<SnapshotRestore> SnapshotStore::restoreSnapshot(
    const std::string& snapshotId,
    const std::function<const model::Scene*(const std::string&)>& findScene) {
  const Snapshot* target = find(snapshotId);
  if (!target)
    return std::nullopt;
  const model::Scene* scene = findScene(target->sceneId);
  if (!scene)
    return std::nullopt;
  // Copy before the list changes: the "before" snapshot may move the target in memory.
  const Snapshot restored = *target;

  Snapshot before;
  before.id = model::newId();
  before.sceneId = scene->id;
  before.label = "Before restore: " + restored.label;
  before.content = scene->content;
  before.plainText = content::htmlToPlainTextPreserveParas(scene->content);
  before.wordCount = content::countWordsInHtml(scene->content);
  before.metadata = SnapshotMetadata{scene->synopsis,
                                     scene->status.empty() ? "draft" : scene->status, scene->pov};
  before.createdAt = clock_.now();
  before.trigger = "auto-before-restore";
  auto& list = snapshotsByScene_[scene->id];
  list.insert(list.begin(), before);
  // The restored snapshot is protected too. In a full list it may be the oldest automatic one, and
  // adding the "before" entry would otherwise push it out.
  prune(list, scene->id, &restored.id);
  dirtySceneIds_.insert(scene->id);
  return SnapshotRestore{restored.sceneId, restored.content, restored.wordCount};
}

std::optional<std::vector<content::DiffSegment>>
SnapshotStore::computeDiff(const std::string& snapshotId,
                           const std::string& currentPlainText) const {
  const Snapshot* s = find(snapshotId);
  if (!s)
    return std::nullopt;
  return content::diffWords(s->plainText, currentPlainText, diffMode_ == "paragraph");
}

std::size_t SnapshotStore::getSnapshotCount(const std::string& sceneId) const {
  auto it = snapshotsByScene_.find(sceneId);
  return it == snapshotsByScene_.end() ? 0 : it->second.size();
}

// An unknown scene gets a shared empty list, so the returned reference is valid and no entry is
// created in the map.
const std::vector<Snapshot>& SnapshotStore::snapshots(const std::string& sceneId) const {
  static const std::vector<Snapshot> none;
  auto it = snapshotsByScene_.find(sceneId);
  return it == snapshotsByScene_.end() ? none : it->second;
}

// Reads a scene's folder once; later calls return at once with nothing skipped. If listing the
// folder fails, the scene is not marked as loaded, so another call tries again. Unreadable files
// do not stop the load; their names are returned.
Result<std::vector<std::string>> SnapshotStore::loadSnapshots(const std::string& sceneId,
                                                              const std::string& projectPath) {
  std::vector<std::string> skipped;
  if (loadedSceneIds_.count(sceneId))
    return skipped;
  if (!model::isValidId(sceneId))
    return Error{codes::kInvalidPath, "The scene id is not valid.", sceneId};
  auto names = listDirectory(projectPath, snapshotDir(sceneId));
  if (!names)
    return names.error(); // a missing folder lists as empty
  std::vector<Snapshot> loaded;
  for (const std::string& name : names.value()) {
    // The length check keeps the subtraction below from wrapping around on short names. The suffix
    // test also passes over index.json.
    if (name.size() < 4 || name.substr(name.size() - 3) != ".md")
      continue;
    auto text = readFile(projectPath, snapshotDir(sceneId) + "/" + name);
    std::optional<Snapshot> s = text ? parseSnapshotFile(text.value(), sceneId) : std::nullopt;
    if (!s) {
      std::cerr << "Failed to load snapshot " << name << ": "
                << (text ? "not a snapshot file" : text.error().message) << '\n';
      skipped.push_back(name);
      continue;
    }
    loaded.push_back(std::move(*s));
  }
  // Times are compared as text, newest first; equal times keep the order of the directory listing.
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](const Snapshot& a, const Snapshot& b) { return a.createdAt > b.createdAt; });
  // Snapshots taken in this session before the first load stay in front.
  auto& list = snapshotsByScene_[sceneId];
  for (auto& s : loaded) {
    // On a shared id the version in memory wins, so a rename made before the load is not
    // overwritten by the file.
    if (std::none_of(list.begin(), list.end(), [&](const Snapshot& x) { return x.id == s.id; }))
      list.push_back(std::move(s));
  }
  loadedSceneIds_.insert(sceneId);
  return skipped;
}

// Works through the queued deletions, then writes each dirty scene's snapshots and finally its
// index. A failed write returns at once with that scene and those after it still dirty, so the
// next save takes them up again.
Status SnapshotStore::saveDirtySnapshots(const std::string& projectPath) {
  for (const auto& [sceneId, snapshotId] : pendingDeletes_) {
    (void)deleteFile(projectPath, snapshotDir(sceneId) + "/" + snapshotId + ".md");
  }
  pendingDeletes_.clear();
  for (auto it = dirtySceneIds_.begin(); it != dirtySceneIds_.end();) {
    const std::string& sceneId = *it;
    const auto& list = snapshots(sceneId);
    if (list.empty()) {
      it = dirtySceneIds_.erase(it);
      continue;
    }
    OrderedJson index = OrderedJson::array();
    for (const Snapshot& s : list) {
      if (Status w = writeFile(projectPath, snapshotDir(sceneId) + "/" + s.id + ".md",
                               serializeSnapshot(s));
          !w)
        return w;
      index.push_back(OrderedJson{{"id", s.id},
                                  {"label", s.label},
                                  {"wordCount", s.wordCount},
                                  {"trigger", s.trigger},
                                  {"createdAt", s.createdAt}});
    }
    if (Status w =
            writeFile(projectPath, snapshotDir(sceneId) + "/index.json", serializeJson(index));
        !w)
      return w;
    // Erased only after every write for the scene has succeeded. `sceneId` refers to this set
    // element and must not be used past this point.
    it = dirtySceneIds_.erase(it);
  }
  return {};
}

void SnapshotStore::removeSnapshotsForScene(const std::string& sceneId) {
  // The active id has to be compared before the list is erased, as the scene's snapshot ids are
  // gone afterwards.
  for (const auto& s : snapshots(sceneId))
    if (activeSnapshotId_ == s.id)
      activeSnapshotId_.reset();
  snapshotsByScene_.erase(sceneId);
  loadedSceneIds_.erase(sceneId);
  dirtySceneIds_.erase(sceneId);
  // Pending deletions for the scene are dropped here, so its files stay on disk unless
  // `deleteSnapshotDirectory` is called.
  std::erase_if(pendingDeletes_, [&](const auto& p) { return p.first == sceneId; });
}

void SnapshotStore::deleteSnapshotDirectory(const std::string& sceneId,
                                            const std::string& projectPath) {
  // The id becomes a folder name in a recursive path, so an invalid one, such as an empty id that
  // would name the snapshots folder itself, must not reach the deletion.
  if (!model::isValidId(sceneId))
    return;
  (void)deleteDirectory(projectPath, snapshotDir(sceneId));
}

// Unsaved snapshots and queued deletions are forgotten without touching the disk; the clock is
// kept.
void SnapshotStore::reset() {
  snapshotsByScene_.clear();
  loadedSceneIds_.clear();
  activeSnapshotId_.reset();
  diffMode_ = "word";
  dirtySceneIds_.clear();
  pendingDeletes_.clear();
}

} // namespace folio::storage
