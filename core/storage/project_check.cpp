/*
 * Loads a project folder and describes the outcome as a JSON report with an exit code. The report
 * is filled in step by step, so an early return still carries what was learned up to that point.
 * Without resave the verdict is whether the load was clean. With resave, a clean load is passed
 * through an editor state and saved back to the folder, and the verdict becomes that of the save.
 */
#include "storage/project_check.h"

#include "editing/editor_state.h"
#include "storage/paths.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"

#include <fmt/format.h>

#include <filesystem>

namespace folio::storage {
namespace {

OrderedJson problemsJson(const std::vector<FileProblem>& problems) {
  OrderedJson out = OrderedJson::array();
  for (const FileProblem& p : problems)
    out.push_back({{"path", p.path}, {"message", p.message}});
  return out;
}

// Words are summed over scenes and over front and back matter sections. A project without a parts
// list reports 0 parts, the same as an empty list.
OrderedJson countsJson(const LoadedProject& loaded) {
  const editing::ProjectData& d = loaded.data;
  long long words = 0;
  int unassigned = 0;
  for (const model::Scene& s : d.scenes) {
    words += s.wordCount;
    if (!s.chapterId)
      ++unassigned;
  }
  for (const auto* list : {&d.frontMatter, &d.backMatter}) {
    for (const model::Section& s : *list)
      words += s.wordCount;
  }
  OrderedJson counts = OrderedJson::object();
  counts["parts"] = d.parts ? d.parts->size() : 0;
  counts["chapters"] = d.chapters.size();
  counts["scenes"] = d.scenes.size();
  counts["unassignedScenes"] = unassigned;
  counts["frontMatter"] = d.frontMatter.size();
  counts["backMatter"] = d.backMatter.size();
  counts["words"] = words;
  OrderedJson side = OrderedJson::object();
  for (const SideFile& f : loaded.folder.sideFiles) {
    const char* kind = sideKindName(f.kind);
    // The first file of a kind sets 1 and later ones add to it, so kinds with no files are absent
    // rather than 0.
    side[kind] = side.contains(kind) ? side[kind].get<int>() + 1 : 1;
  }
  counts["sideFiles"] = std::move(side);
  return counts;
}

} // namespace

CheckResult checkProject(std::string_view projectDir, bool resave) {
  CheckResult result;
  OrderedJson& report = result.report;
  // Starts as a failure so that each early return below reports one; only the two verdicts, after
  // a plain check or a save, replace it.
  report["ok"] = false;
  report["project"] = std::string(projectDir);

  // A folder named on the command line may be relative to the working directory.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(std::string(projectDir), ec);
  // If the absolute form cannot be worked out, the text goes on as given and the loader decides
  // about it.
  const std::string dir = ec ? std::string(projectDir) : absolute.string();

  LoadOptions options;
  options.sweepTempFiles = false; // nothing is written before the load is known to be clean
  auto loaded = loadProjectFolder(dir, options);
  if (!loaded) {
    report["error"] = loaded.error().message;
    if (!loaded.error().detail.empty())
      report["detail"] = loaded.error().detail;
    return result;
  }
  LoadedProject& project = loaded.value();
  const LoadReport& load = project.report;
  // Replaces the caller's text with the folder that was actually loaded.
  report["project"] = displayPath(project.folder.root);
  report["counts"] = countsJson(project);
  report["warnings"] = load.warnings;
  report["unreadableFiles"] = problemsJson(load.unreadableFiles);
  report["rejectedPaths"] = problemsJson(load.rejectedPaths);
  report["manifestProblems"] = load.manifestProblems;
  if (load.interruptedTransaction)
    report["interruptedTransaction"] = *load.interruptedTransaction;
  // A copy, because the totals are added to it while the load report stays unchanged.
  OrderedJson timings = load.phases;
  timings["totalSync"] = load.totalSyncMs;
  timings["loadNewFormat_diag"] = summarizeLoadNewFormatDiag(load.chapterRecords);
  report["timings"] = std::move(timings);

  const bool clean = load.clean();
  if (!resave) {
    report["ok"] = clean;
    result.exitCode = clean ? 0 : 1;
    return result;
  }
  // Saving after a partial load could write back a project that lacks whatever failed to load, so
  // this stops before anything is written.
  if (!clean) {
    report["resave"] = {{"written", OrderedJson::array()},
                        {"removed", OrderedJson::array()},
                        {"error", "Nothing was written: the project did not load cleanly."}};
    return result;
  }

  // Must come before the editor state takes project.data. A plain check never gets this far.
  finishLoad(project);
  editing::EditorState state;
  if (auto edit = state.loadProject(project.data); !edit.ok()) {
    report["resave"] = {{"error", edit.error->message}};
    return result;
  }
  SaveOptions save;
  save.everything = true;
  SaveReport saved = saveProject(project.folder, state, save);
  OrderedJson resaveJson = OrderedJson::object();
  // The lists are filled in even when the save failed, so the report shows what it had recorded as
  // written or removed before the error.
  resaveJson["written"] = saved.written;
  resaveJson["removed"] = saved.removed;
  resaveJson["warnings"] = saved.warnings;
  if (saved.error)
    resaveJson["error"] = saved.error->message;
  report["resave"] = std::move(resaveJson);
  report["ok"] = saved.ok();
  result.exitCode = saved.ok() ? 0 : 1;
  return result;
}

} // namespace folio::storage
