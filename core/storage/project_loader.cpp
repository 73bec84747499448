/*
 * Reads a project folder into records, the raw files behind them and a report of what went wrong.
 * project.json is read first and its structure turned into one job per chapter; the jobs may run
 * on several threads, each writing to itself alone. Their results are then joined on the calling
 * thread in manifest order, followed by unassigned scenes, sections and the removal of duplicate
 * scene ids. A bad root or manifest ends the load with an error. Trouble with a single chapter,
 * scene or section goes into the report, and its manifest entry is kept where it has one.
 */
#include "storage/project_loader.h"

#include "content/utf8.h"
#include "model/ids.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"
#include "storage/folder_format_yaml.h"
#include "storage/paths.h"
#include "storage/project_side_files.h"
#include "storage/temp_sweep.h"
#include "storage/transaction.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace folio::storage {

namespace fs = std::filesystem;

// --------------------------------------------------------------------------------------------
// Loading.

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An empty string counts as absent, just like a missing or non-string value, so callers can fall
// back with value_or.
std::optional<std::string> stringMember(const OrderedJson& object, const char* key) {
  const OrderedJson* v = member(&object, key);
  if (v && v->is_string() && !v->get_ref<const std::string&>().empty())
    return v->get<std::string>();
  return std::nullopt;
}

// A missing or non-text type gives an empty string, which matches no known type; such entries end
// up among the kept ones.
std::string typeOf(const OrderedJson& entry) {
  const OrderedJson* t = member(&entry, "type");
  return t && t->is_string() ? t->get<std::string>() : std::string();
}

/// Text editors on some systems start UTF-8 files with a byte-order mark; the frame and the
/// YAML start after it.
std::string_view withoutByteOrderMark(std::string_view text) {
  // The mark is three bytes long. Shorter text is compared as it is and returned whole.
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

/// Why a file could not be read, in a few words ("Permission denied", the parser's message).
std::string reasonOf(const Error& error) {
  return error.detail.empty() ? error.message : error.detail;
}

/// One file with front matter, read and parsed, or why it could not be.
struct FrontMatterRead {
  // Set exactly when there is no error; callers test the error and then dereference this without a
  // further check.
  std::optional<YamlMapping> frontMatter;
  std::string body;
  std::optional<Error> error;
};

FrontMatterRead readFrontMatterFile(const fs::path& root, const std::string& rel) {
  FrontMatterRead out;
  // The path is resolved against the root before the file is opened, so a rejected path is never
  // read.
  auto resolved = resolveUnderRoot(root, rel);
  if (!resolved) {
    out.error = resolved.error();
    return out;
  }
  auto text = readTextFile(resolved.value().path, rel);
  if (!text) {
    out.error = text.error();
    return out;
  }
  FrontMatterText split = splitFrontMatter(withoutByteOrderMark(text.value()));
  // A file without a front-matter frame is not an error: it loads as body text with an empty
  // mapping, and ids and types come from the fallbacks later.
  if (!split.framed) {
    out.frontMatter = YamlMapping{};
  } else {
    auto yaml = parseYamlMapping(split.yaml);
    if (!yaml) {
      std::cerr << "Failed to parse YAML frontmatter: " << rel << ": " << yaml.error().detail
                << '\n';
      out.error =
          Error{codes::kInvalidJson, fmt::format("The front matter of {} is not valid YAML.", rel),
                yaml.error().detail};
      return out;
    }
    out.frontMatter = std::move(yaml.value());
  }
  out.body = std::move(split.body);
  return out;
}

// One scene entry to read. The index is its position among all children of the chapter, counting
// those that are kept without being loaded.
struct SceneJob {
  OrderedJson entry;
  std::size_t index = 0;
  std::string file;
};

// A scene with the raw data it came from. The entry is null for an unassigned scene, which
// project.json does not list.
struct LoadedScene {
  model::Scene scene;
  OrderedJson frontMatter;
  OrderedJson entry;
};

/// Collected problems of one chapter (merged into the report in manifest order).
struct Problems {
  // Each chapter collects its own lists, so worker threads need no lock on the shared report.
  std::vector<std::string> warnings;
  std::vector<FileProblem> unreadable;
  std::vector<FileProblem> rejected;
  std::set<std::string, std::less<>> protectedPaths;
};

// The upper fields are filled by queueChapter, the results by readChapter on a single thread, and
// assembleChapters consumes both.
struct ChapterJob {
  OrderedJson entry;
  std::optional<std::string> partId;
  std::size_t index = 0; // among its siblings in project.json
  std::string dir;
  std::vector<SceneJob> scenes;
  std::vector<KeptEntry> keptScenes; // parentId filled once the chapter id is known

  // Results.
  bool rejectedWhole = false;
  model::Chapter chapter;
  std::optional<OrderedJson> meta;
  // The file exists or its path was rejected, as opposed to merely missing; it must then not be
  // written over.
  bool metaUnreadable = false;
  std::vector<LoadedScene> loaded;
  Problems problems;
  ChapterLoadRecord record;
};

// Writes to its own job and reads the root and the time, which is what lets runJobs call it from
// several threads. It has no return value: failures are recorded in the job. Chapter ids are not
// compared here, since other chapters may still be in progress.
void readChapter(ChapterJob& job, const fs::path& root, const std::string& now) {
  const auto start = SteadyClock::now();
  const std::string dirRel = "content/body/" + job.dir;
  job.record.dir = job.dir;

  bool dirMissing = false;
  // A folder whose path is rejected gives no chapter at all; its entry is kept later and the path
  // protected.
  if (auto resolved = resolveUnderRoot(root, dirRel); !resolved) {
    job.rejectedWhole = true;
    job.problems.rejected.push_back({dirRel, resolved.error().message});
    job.problems.protectedPaths.insert(dirRel);
    job.record.totalMs = msSince(start);
    return;
  } else {
    std::error_code ec;
    const fs::file_status st = fs::status(resolved.value().path, ec);
    // A missing folder still yields a chapter, while something else in its place, or a status that
    // cannot be told, does not.
    dirMissing = st.type() == fs::file_type::not_found;
    if (!dirMissing && !fs::is_directory(st)) {
      job.rejectedWhole = true;
      job.problems.unreadable.push_back({dirRel, fmt::format("{} is not a folder.", dirRel)});
      job.problems.protectedPaths.insert(dirRel);
      job.record.totalMs = msSince(start);
      return;
    }
  }

  const std::string entryId = stringMember(job.entry, "id").value_or("");
  const std::string metaRel = dirRel + "/_meta.yaml";
  const auto metaStart = SteadyClock::now();
  // Stays without mapping and without error when the folder is missing; the branches below rely on
  // that.
  FrontMatterRead meta;
  if (!dirMissing) {
    auto resolved = resolveUnderRoot(root, metaRel);
    if (!resolved) {
      meta.error = resolved.error();
    } else if (auto text = readTextFile(resolved.value().path, metaRel); !text) {
      meta.error = text.error();
    } else if (auto yaml = parseYamlMapping(withoutByteOrderMark(text.value())); !yaml) {
      meta.error = Error{codes::kInvalidJson, fmt::format("{} is not valid YAML.", metaRel),
                         yaml.error().detail};
    } else {
      meta.frontMatter = std::move(yaml.value());
    }
  }
  if (meta.frontMatter) {
    job.chapter = chapterFromMeta(*meta.frontMatter);
    // The raw mapping is kept beside the chapter so that a save can preserve keys the record does
    // not know.
    job.meta = meta.frontMatter->value;
  } else {
    // Passes on the manifest's id, so a chapter without readable metadata can still be recognised
    // by it.
    job.chapter = synthesizedChapter(entryId, job.dir, now);
    // The cases differ in what a save may do. A missing folder or file gives a warning and no
    // protection, while a rejected or unreadable file is protected, so the made-up chapter cannot
    // replace it.
    if (dirMissing) {
      job.problems.warnings.push_back(fmt::format(
          "The chapter folder {} is missing; its chapter was made up from its name.", dirRel));
    } else if (!meta.error || meta.error->is(codes::kNotFound)) {
      job.problems.warnings.push_back(
          fmt::format("{} is missing; the chapter was made up from its folder name.", metaRel));
    } else if (meta.error->is(codes::kInvalidPath)) {
      job.metaUnreadable = true;
      job.problems.rejected.push_back({metaRel, meta.error->message});
      job.problems.protectedPaths.insert(metaRel);
    } else {
      job.metaUnreadable = true;
      std::cerr << "[loadProject] " << metaRel << ": " << meta.error->detail << '\n';
      job.problems.unreadable.push_back(
          {metaRel, fmt::format("Could not read {}: {}", metaRel, meta.error->message)});
      job.problems.protectedPaths.insert(metaRel);
    }
  }
  job.record.metaMs = msSince(metaStart);

  const auto readsStart = SteadyClock::now();
  std::set<std::string> named;
  for (const SceneJob& sj : job.scenes) {
    // Noted before reading, so a scene file that fails to load is not also reported as one the
    // manifest does not name.
    named.insert(sj.file);
    const std::string rel = dirRel + "/" + sj.file;
    const std::string shown = job.dir + "/" + sj.file;
    const auto readStart = SteadyClock::now();
    FrontMatterRead read = readFrontMatterFile(root, rel);
    ChapterLoadRecord::SceneRead diag{shown, 0, false};
    if (read.error) {
      diag.failed = true;
      // The entry keeps its original position, so a save can put it back in place. The other
      // scenes of the chapter are still read.
      job.keptScenes.push_back(KeptEntry{std::nullopt, sj.index, sj.entry});
      job.problems.protectedPaths.insert(rel);
      if (read.error->is(codes::kInvalidPath)) {
        job.problems.rejected.push_back({rel, read.error->message});
      } else {
        std::cerr << "Failed to load scene file: " << shown << " (" << read.error->detail << ")\n";
        job.problems.unreadable.push_back(
            {rel, fmt::format("Failed to load scene file: {} ({})", shown, reasonOf(*read.error))});
      }
    } else {
      LoadedScene loaded;
      loaded.scene = sceneFromFile(*read.frontMatter, read.body);
      // The id in the file wins, then the one in project.json. If both are empty, addScene makes a
      // new one.
      if (loaded.scene.id.empty())
        loaded.scene.id = stringMember(sj.entry, "id").value_or("");
      // Changes the loaded text; the file on disk is not touched here.
      if (auto fixed = withRelativeImages(loaded.scene.content, root))
        loaded.scene.content = *fixed;
      // Gaps are possible: if the second of three entries fails, the others get the orders 0 and
      // 2.
      loaded.scene.order = static_cast<int>(sj.index);
      loaded.scene.filename = sj.file;
      loaded.frontMatter = std::move(read.frontMatter->value);
      loaded.entry = sj.entry;
      job.loaded.push_back(std::move(loaded));
    }
    diag.ms = msSince(readStart);
    job.record.sceneReads.push_back(std::move(diag));
  }
  job.record.sceneReadsMs = msSince(readsStart);
  job.record.sceneCount = static_cast<int>(job.loaded.size());

  // Markdown files the manifest does not name are neither read nor removed.
  if (!dirMissing) {
    // This listing serves warnings alone, so a folder that cannot be listed is passed over.
    if (auto names = listDirectory(root.string(), dirRel); names) {
      for (const std::string& name : names.value()) {
        if (endsWith(name, ".md") && !named.count(name)) {
          job.problems.warnings.push_back(
              fmt::format("{}/{} is not named in project.json; it is not part of the manuscript.",
                          dirRel, name));
        }
      }
    }
  }
  job.record.totalMs = msSince(start);
}

void runJobs(std::vector<ChapterJob>& jobs, const fs::path& root, const std::string& now,
             int threads) {
  // Without a requested count it uses one to four workers; the lower bound matters because
  // hardware_concurrency may return 0. Eight cores and three chapters give min(4, 8) = 4, then
  // min(4, 3) = 3.
  std::size_t workers = threads > 0
                            ? static_cast<std::size_t>(threads)
                            : std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  workers = std::min(workers, jobs.size());
  // Also covers an empty job list, where no thread is started and the loop does nothing.
  if (workers <= 1) {
    for (ChapterJob& job : jobs)
      readChapter(job, root, now);
    return;
  }
  // The shared counter hands each index to exactly one worker, so a slow chapter does not hold up
  // the others and no job is read twice.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++)
      readChapter(jobs[i], root, now);
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too: three workers mean two new threads.
  for (std::size_t i = 1; i < workers; ++i)
    pool.emplace_back(work);
  work();
  // The threads use local variables and the job list by reference, so all must have ended before
  // this function returns.
  for (std::thread& t : pool)
    t.join();
}

// Moves the texts out, so a job's problems can be merged once. Protected paths are copied into a
// set, where repeats do no harm.
void merge(LoadReport& report, ProjectFolder& folder, Problems& p) {
  for (auto& w : p.warnings)
    report.warnings.push_back(std::move(w));
  for (auto& u : p.unreadable)
    report.unreadableFiles.push_back(std::move(u));
  for (auto& r : p.rejected)
    report.rejectedPaths.push_back(std::move(r));
  folder.protectedPaths.insert(p.protectedPaths.begin(), p.protectedPaths.end());
}

// Turns the manifest's structure into records. An object serves a single run, because its jobs and
// parts are moved out along the way, and it writes through references into the LoadedProject it
// was given.
class ManifestLoader {
public:
  ManifestLoader(LoadedProject& out, const LoadOptions& options, std::string now)
      : out_(out), folder_(out.folder), report_(out.report), options_(options),
        now_(std::move(now)) {}

  // The order matters: the body walk must queue every chapter before threads start, and chapters
  // are assembled before unassigned scenes so that both can be compared for duplicates at the end.
  // The manifest must already be in the folder.
  void run() {
    const OrderedJson& manifest = folder_.manifest;
    const OrderedJson* structure = member(&manifest, "structure");
    if (!structure || !structure->is_object()) {
      problem("project.json has no \"structure\" object.");
    }
    const OrderedJson* body = member(structure, "body");
    if (!body || !body->is_array()) {
      problem("project.json has no \"structure.body\" list.");
    } else {
      walkBody(*body);
    }

    runJobs(jobs_, folder_.root, now_, options_.threads);
    assembleChapters();
    readUnassigned();
    readSections(member(structure, "frontMatter"), model::SectionCategory::Front);
    readSections(member(structure, "backMatter"), model::SectionCategory::Back);
    dropDuplicateScenes();
    // Parts stay unset, not empty, when the project has none.
    if (!parts_.empty())
      out_.data.parts = std::move(parts_);
  }

private:
  void problem(std::string message) { report_.manifestProblems.push_back(std::move(message)); }

  void walkBody(const OrderedJson& body) {
    // Counts items of type "part" alone, while i counts everything. In [chapter, part, chapter,
    // part] the parts have positions 0 and 1 but indices 1 and 3.
    int partPosition = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
      const OrderedJson& item = body[i];
      const std::string type = typeOf(item);
      if (type == "part") {
        readPart(item, i, partPosition++);
      } else if (type == "chapter") {
        queueChapter(item, std::nullopt, i);
      } else if (type == "_unassigned") {
        // Unassigned scenes are whatever content/body/_unassigned holds.
      } else {
        // Kept with its index so that an unknown item survives a save in its place.
        folder_.keptBodyEntries.push_back(KeptEntry{std::nullopt, i, item});
        report_.warnings.push_back(fmt::format(
            "Item {} of structure.body is not a part or chapter; it is kept as it is.", i + 1));
      }
    }
  }

  void readPart(const OrderedJson& item, std::size_t index, int position) {
    model::Part part;
    part.id = stringMember(item, "id").value_or("");
    // A part without an id of its own is kept as a whole entry and its chapters are not queued.
    // The empty case is tested first, so an empty id never enters the set.
    if (part.id.empty() || !seenPartIds_.insert(part.id).second) {
      folder_.keptBodyEntries.push_back(KeptEntry{std::nullopt, index, item});
      problem(fmt::format("Part {} of structure.body has {} id.", position + 1,
                          part.id.empty() ? "no" : "a repeated"));
      return;
    }
    const OrderedJson* title = member(&item, "title");
    // An empty title is accepted as it is; one that is missing or not text becomes "Part 2" for
    // the second part.
    part.title = title && title->is_string() ? title->get<std::string>()
                                             : fmt::format("Part {}", position + 1);
    part.createdAt = stringMember(item, "createdAt").value_or(now_);
    part.modifiedAt = stringMember(item, "modifiedAt").value_or(now_);
    part.order = position;
    part.extra = Json::object();
    // Keys without a field of their own travel in extra, while the complete entry is stored as
    // well, under the part's id.
    for (const auto& [key, value] : item.items()) {
      if (key != "type" && key != "id" && key != "title" && key != "createdAt" &&
          key != "modifiedAt" && key != "children") {
        part.extra[key] = Json(value);
      }
    }
    folder_.partEntries[part.id] = item;
    const OrderedJson* children = member(&item, "children");
    if (children && !children->is_array()) {
      problem(fmt::format("The children of part \"{}\" are not a list.", part.title));
    } else if (children) {
      for (std::size_t j = 0; j < children->size(); ++j) {
        const OrderedJson& child = (*children)[j];
        if (typeOf(child) == "chapter") {
          // The chapter's index counts within the part, not within the body.
          queueChapter(child, part.id, j);
        } else {
          folder_.keptBodyEntries.push_back(KeptEntry{part.id, j, child});
          report_.warnings.push_back(fmt::format(
              "Item {} of part \"{}\" is not a chapter; it is kept as it is.", j + 1, part.title));
        }
      }
    }
    parts_.push_back(std::move(part));
  }

  // Checks an entry and either keeps it unread or adds a job. No chapter file is opened at this
  // stage, so the scene names are settled before threads start.
  void queueChapter(const OrderedJson& entry, std::optional<std::string> partId,
                    std::size_t index) {
    const OrderedJson* dir = member(&entry, "dir");
    const std::string dirText = dir && dir->is_string() ? dir->get<std::string>() : std::string();
    // Copies the part id, so it must run before the id is moved into the job.
    auto keep = [&] { folder_.keptBodyEntries.push_back(KeptEntry{partId, index, entry}); };
    // The name _unassigned is refused because readUnassigned reads that folder; as a chapter, its
    // files would be loaded twice.
    if (!isStoredName(dirText) || dirText == "_unassigned") {
      keep();
      report_.rejectedPaths.push_back(
          {"content/body/" + dirText,
           fmt::format("The chapter folder name \"{}\" in project.json was rejected: it is not a "
                       "plain folder name inside the project.",
                       content::utf8::sanitize(dirText))});
      return;
    }
    // The first entry for a folder wins. Two chapters sharing a folder would also share its
    // _meta.yaml.
    if (!seenDirs_.insert(dirText).second) {
      keep();
      problem(fmt::format("The chapter folder {} is named twice in project.json.", dirText));
      return;
    }
    ChapterJob job;
    job.entry = entry;
    job.partId = std::move(partId);
    job.index = index;
    job.dir = dirText;
    const OrderedJson* children = member(&entry, "children");
    if (children && !children->is_array()) {
      problem(fmt::format("The children of chapter {} are not a list.", dirText));
    } else if (children) {
      for (std::size_t j = 0; j < children->size(); ++j) {
        const OrderedJson& child = (*children)[j];
        const OrderedJson* file = member(&child, "file");
        const std::string fileText = file && file->is_string() ? file->get<std::string>() : "";
        if (typeOf(child) != "scene" || !file) {
          job.keptScenes.push_back(KeptEntry{std::nullopt, j, child});
          problem(fmt::format("Item {} of chapter {} is not a scene entry.", j + 1, dirText));
        } else if (!isStoredName(fileText)) {
          job.keptScenes.push_back(KeptEntry{std::nullopt, j, child});
          report_.rejectedPaths.push_back(
              {"content/body/" + dirText + "/" + fileText,
               fmt::format("The scene file name \"{}\" in chapter {} was rejected: it is not a "
                           "plain file name inside the chapter folder.",
                           content::utf8::sanitize(fileText), dirText)});
        } else {
          job.scenes.push_back(SceneJob{child, j, fileText});
        }
      }
    }
    jobs_.push_back(std::move(job));
  }

  // Goes through the jobs in manifest order, whichever thread finished first, so the report and
  // the records come out the same each time. Repeated chapter ids can be settled here because all
  // chapters are known.
  void assembleChapters() {
    std::set<std::string> chapterIds;
    for (ChapterJob& job : jobs_) {
      merge(report_, folder_, job.problems);
      // The entry returns to the kept ones with its part and position. Its timing record is still
      // reported.
      if (job.rejectedWhole) {
        folder_.keptBodyEntries.push_back(KeptEntry{job.partId, job.index, job.entry});
        out_.report.chapterRecords.push_back(std::move(job.record));
        continue;
      }
      model::Chapter chapter = std::move(job.chapter);
      const std::string entryId = stringMember(job.entry, "id").value_or("");
      if (chapter.id.empty())
        chapter.id = entryId;
      if (!entryId.empty() && chapter.id != entryId) {
        report_.warnings.push_back(fmt::format("The chapter in {} has the id {} in _meta.yaml but "
                                               "{} in project.json; the first is used.",
                                               job.dir, chapter.id, entryId));
      }
      // The manifest's id is the second choice and a new id the last. If two chapters both say c1
      // in _meta.yaml and the second entry says c2, the second becomes c2; if that entry says c1
      // too, it gets a new id.
      if (chapter.id.empty() || chapterIds.count(chapter.id)) {
        const std::string fresh =
            !entryId.empty() && !chapterIds.count(entryId) ? entryId : model::newId();
        report_.warnings.push_back(
            fmt::format("The chapter in {} {}; it now has the id {}.", job.dir,
                        chapter.id.empty() ? "has no id" : "repeats another chapter's id", fresh));
        chapter.id = fresh;
      }
      // From here on the id is final; the maps, the kept scenes and the loaded scenes below all
      // use it, so it must not change afterwards.
      chapterIds.insert(chapter.id);
      chapter.partId = job.partId;
      chapter.dirname = job.dir;
      if (job.meta)
        folder_.chapterMeta[chapter.id] = std::move(*job.meta);
      if (job.metaUnreadable)
        folder_.unreadableMetaChapterIds.insert(chapter.id);
      folder_.chapterEntries[chapter.id] = job.entry;
      for (KeptEntry& kept : job.keptScenes) {
        kept.parentId = chapter.id;
        folder_.keptSceneEntries.push_back(std::move(kept));
      }
      // Includes files that failed to load; those are in the protected paths as well.
      for (const SceneJob& sj : job.scenes) {
        folder_.knownSceneFiles.insert("content/body/" + job.dir + "/" + sj.file);
      }
      for (LoadedScene& loaded : job.loaded)
        addScene(std::move(loaded), chapter.id);
      out_.data.chapters.push_back(std::move(chapter));
      out_.report.chapterRecords.push_back(std::move(job.record));
    }
  }

  // Used for chapter scenes and unassigned ones, the latter without a chapter id. If an id
  // repeats, the later front matter replaces the earlier, which agrees with dropDuplicateScenes
  // keeping the last record.
  void addScene(LoadedScene loaded, std::optional<std::string> chapterId) {
    if (loaded.scene.id.empty()) {
      loaded.scene.id = model::newId();
      report_.warnings.push_back(fmt::format("The scene file {} has no id; it now has the id {}.",
                                             loaded.scene.filename.value_or(""), loaded.scene.id));
    }
    loaded.scene.chapterId = std::move(chapterId);
    const std::string id = loaded.scene.id;
    folder_.sceneFrontMatter[id] = std::move(loaded.frontMatter);
    // Unassigned scenes arrive with a null entry and so get none stored here.
    if (!loaded.entry.is_null())
      folder_.sceneEntries[id] = std::move(loaded.entry);
    out_.data.scenes.push_back(std::move(loaded.scene));
  }

  void readUnassigned() {
    const std::string dirRel = "content/body/_unassigned";
    auto names = listDirectory(folder_.root.string(), dirRel);
    // When the listing fails, the whole folder is protected, since it is unknown which scenes it
    // holds.
    if (!names) {
      folder_.protectedPaths.insert(dirRel);
      if (names.error().is(codes::kInvalidPath))
        report_.rejectedPaths.push_back({dirRel, names.error().message});
      else
        report_.unreadableFiles.push_back({dirRel, names.error().message});
      return;
    }
    int index = 0;
    for (const std::string& name : names.value()) {
      // Other files and hidden ones are skipped without a warning.
      if (!endsWith(name, ".md") || name.front() == '.')
        continue;
      const std::string rel = dirRel + "/" + name;
      // Counted before the checks, so a file that fails still uses up a number: if a.md cannot be
      // read, b.md gets order 1.
      const int order = index++;
      if (!isStoredName(name)) {
        folder_.protectedPaths.insert(rel);
        report_.rejectedPaths.push_back(
            {rel, fmt::format("The file name {} cannot be used.", rel)});
        continue;
      }
      folder_.knownSceneFiles.insert(rel);
      FrontMatterRead read = readFrontMatterFile(folder_.root, rel);
      if (read.error) {
        folder_.protectedPaths.insert(rel);
        const std::string shown = "_unassigned/" + name;
        std::cerr << "Failed to load scene file: " << shown << " (" << read.error->detail << ")\n";
        report_.unreadableFiles.push_back(
            {rel, fmt::format("Failed to load scene file: {} ({})", shown, reasonOf(*read.error))});
        continue;
      }
      LoadedScene loaded;
      loaded.scene = sceneFromFile(*read.frontMatter, read.body);
      if (auto fixed = withRelativeImages(loaded.scene.content, folder_.root))
        loaded.scene.content = *fixed;
      loaded.scene.order = order;
      loaded.scene.filename = name;
      loaded.frontMatter = std::move(read.frontMatter->value);
      loaded.entry = nullptr;
      addScene(std::move(loaded), std::nullopt);
    }
  }

  // Reads one of the two section lists, in sequence and on the calling thread. An absent list is
  // normal and gives no problem, unlike an absent body. Entries that cannot be used are kept at
  // their index and the loop goes on.
  void readSections(const OrderedJson* list, model::SectionCategory category) {
    const bool front = category == model::SectionCategory::Front;
    const std::string listName = front ? "frontMatter" : "backMatter";
    if (!list)
      return;
    if (!list->is_array()) {
      problem(fmt::format("structure.{} in project.json is not a list.", listName));
      return;
    }
    // Chosen once here, so the loop below is the same for front and back matter.
    std::vector<KeptEntry>& kept = front ? folder_.keptFrontEntries : folder_.keptBackEntries;
    std::vector<model::Section>& sections = front ? out_.data.frontMatter : out_.data.backMatter;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const OrderedJson& entry = (*list)[i];
      const OrderedJson* file = member(&entry, "file");
      const std::string fileText = file && file->is_string() ? file->get<std::string>() : "";
      const std::string rel = "content/" + listName + "/" + fileText;
      if (!entry.is_object() || !file) {
        kept.push_back(KeptEntry{std::nullopt, i, entry});
        problem(fmt::format("Item {} of structure.{} is not a section entry.", i + 1, listName));
        continue;
      }
      if (!isStoredName(fileText)) {
        kept.push_back(KeptEntry{std::nullopt, i, entry});
        report_.rejectedPaths.push_back(
            {rel, fmt::format("The section file name \"{}\" in project.json was rejected.",
                              content::utf8::sanitize(fileText))});
        continue;
      }
      FrontMatterRead read = readFrontMatterFile(folder_.root, rel);
      if (read.error) {
        // Keeping the entry and protecting the file belong together: the next save writes the
        // entry back and leaves the file alone.
        kept.push_back(KeptEntry{std::nullopt, i, entry});
        folder_.protectedPaths.insert(rel);
        const std::string shown = listName + "/" + fileText;
        if (read.error->is(codes::kInvalidPath)) {
          report_.rejectedPaths.push_back({rel, read.error->message});
        } else {
          std::cerr << "Failed to load section file: " << shown << " (" << read.error->detail
                    << ")\n";
          report_.unreadableFiles.push_back(
              {rel,
               fmt::format("Failed to load section file: {} ({})", shown, reasonOf(*read.error))});
        }
        continue;
      }
      model::Section section = sectionFromFile(*read.frontMatter, read.body);
      if (section.id.empty())
        section.id = stringMember(entry, "id").value_or("");
      // Unlike a repeated scene, a repeated section stays and gets a new id, so both texts remain
      // in the project.
      if (section.id.empty() || !ids.insert(section.id).second) {
        section.id = model::newId();
        ids.insert(section.id);
        report_.warnings.push_back(fmt::format(
            "The section file {} has no id of its own; it now has the id {}.", rel, section.id));
      }
      // The type in the file wins; the manifest's is the fallback.
      if (section.type.empty())
        section.type = stringMember(entry, "type").value_or("");
      if (auto fixed = withRelativeImages(section.content, folder_.root))
        section.content = *fixed;
      section.category = category;
      // The position in the list, counting kept entries, so the numbers may have gaps.
      section.order = static_cast<int>(i);
      section.filename = fileText;
      folder_.sectionFrontMatter[section.id] = std::move(read.frontMatter->value);
      folder_.sectionEntries[section.id] = entry;
      sections.push_back(std::move(section));
    }
  }

  /// Keeps the last record of each scene id. The dropped copy's file is never removed by a
  /// clean-up: its text exists nowhere else.
  void dropDuplicateScenes() {
    std::vector<model::Scene>& scenes = out_.data.scenes;
    // Later positions overwrite earlier ones: the ids a, b, a give a = 2 and b = 1, so the first a
    // is dropped and b, a remain in that order.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < scenes.size(); ++i)
      last[scenes[i].id] = i;
    // As many distinct ids as scenes means that none repeats.
    if (last.size() == scenes.size())
      return;
    std::vector<model::Scene> kept;
    kept.reserve(last.size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      if (last[scenes[i].id] == i) {
        kept.push_back(std::move(scenes[i]));
        continue;
      }
      // The survivor always stands later in the list, so it has not been moved out yet and its
      // fields can still be read.
      const model::Scene& survivor = scenes[last[scenes[i].id]];
      const std::string dropped = sceneRel(scenes[i]);
      report_.warnings.push_back(
          fmt::format("The scene {} is named twice; {} is used and {} is ignored.", scenes[i].id,
                      sceneRel(survivor), dropped));
      // When both entries name the same file, protecting it would block saving the scene that was
      // kept.
      if (dropped != sceneRel(survivor))
        folder_.protectedPaths.insert(dropped);
    }
    scenes = std::move(kept);
  }

  // Needs the finished chapter list to find the folder, so it works only after assembleChapters. A
  // scene without a chapter is placed in _unassigned.
  std::string sceneRel(const model::Scene& scene) const {
    std::string dir = "_unassigned";
    if (scene.chapterId) {
      for (const model::Chapter& c : out_.data.chapters) {
        if (c.id == *scene.chapterId && c.dirname)
          dir = *c.dirname;
      }
    }
    return "content/body/" + dir + "/" + scene.filename.value_or("");
  }

  LoadedProject& out_;
  ProjectFolder& folder_;
  LoadReport& report_;
  const LoadOptions& options_;
  std::string now_;
  // Must not grow once the workers run, since they refer to its elements directly.
  std::vector<ChapterJob> jobs_;
  std::vector<model::Part> parts_;
  // These two sets make the first use of a part id or chapter folder win.
  std::set<std::string> seenPartIds_;
  std::set<std::string> seenDirs_;
};

// Fields that are missing or not text leave the record's defaults alone. An empty id is ignored,
// while an empty title or author is taken over.
void readProjectInfo(const OrderedJson& manifest, model::ProjectInfo& info) {
  if (auto id = stringMember(manifest, "id"))
    info.projectId = *id;
  if (const OrderedJson* title = member(&manifest, "title"); title && title->is_string()) {
    info.projectTitle = title->get<std::string>();
  }
  auto optional = [&](const char* key, std::optional<std::string>& out) {
    if (const OrderedJson* v = member(&manifest, key); v && v->is_string())
      out = v->get<std::string>();
  };
  optional("subtitle", info.projectSubtitle);
  optional("author", info.projectAuthor);
  optional("genre", info.projectGenre);
}

} // namespace

// Errors are returned for the root folder and project.json alone. Everything else ends up in the
// report, so callers must look at clean() as well as at the result.
Result<LoadedProject> loadProjectFolder(std::string_view projectDir, const LoadOptions& options) {
  const auto start = SteadyClock::now();
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return root.error();
  LoadedProject out;
  out.loadId = model::newId();
  out.folder.root = root.value();
  const std::string now = options.now ? options.now() : model::nowTimestamp();
  const std::string dir = root.value().string();
  LoadReport& report = out.report;

  if (options.sweepTempFiles) {
    const auto t = SteadyClock::now();
    cleanupStaleTempFiles(dir);
    report.phases["cleanupTempFiles"] = msSince(t);
  }
  {
    const auto t = SteadyClock::now();
    report.interruptedTransaction = readInterruptedTransaction(dir);
    report.phases["readInterruptedTxn"] = msSince(t);
    // Reported as a warning, which clean() does not count; this function does not finish or undo
    // the transaction.
    if (report.interruptedTransaction) {
      const OrderedJson* op = member(&*report.interruptedTransaction, "operation");
      report.warnings.push_back(
          fmt::format("Interrupted transaction: {}",
                      op && op->is_string() ? op->get<std::string>() : "unknown"));
    }
  }
  {
    const auto t = SteadyClock::now();
    auto manifest = readProjectJson(dir);
    if (!manifest)
      return manifest.error();
    // Valid JSON such as a list is refused here, because the steps below look up members by name.
    if (!manifest.value().is_object()) {
      return Error{codes::kInvalidJson, "Could not read project.json: it is not a JSON object.",
                   "top level is not an object"};
    }
    // Has to happen before the ManifestLoader runs, as it reads the manifest from the folder.
    out.folder.manifest = std::move(manifest.value());
    report.phases["readProjectJson"] = msSince(t);
  }
  {
    const auto t = SteadyClock::now();
    ManifestLoader(out, options, now).run();
    readProjectInfo(out.folder.manifest, out.data.project);
    if (const OrderedJson* settings = member(&out.folder.manifest, "settings")) {
      // Absent settings are fine; settings of another kind are a manifest problem and are not
      // loaded.
      if (settings->is_object())
        out.data.settings = Json(*settings);
      else
        report.manifestProblems.push_back("\"settings\" in project.json is not an object.");
    }
    report.phases["loadNewFormat"] = msSince(t);
  }
  // A series folder that cannot be used costs a warning and the project still opens without it.
  // The root is set before the side files are loaded, since they are given this folder.
  if (!options.seriesRoot.empty()) {
    if (auto series = canonicalProjectRoot(options.seriesRoot.string()))
      out.folder.seriesRoot = series.value();
    else
      report.warnings.push_back(series.error().message);
  }
  loadSideFiles(out.folder, report);
  // Measured last, so the total includes the side files.
  report.totalSyncMs = msSince(start);
  return out;
}

} // namespace folio::storage
