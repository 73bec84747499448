/*
 * Turns a list of manuscript files, or a folder of them, into one merged import with a summary of
 * its counts. Each file is ingested, has its clashing picture names changed, and is then parsed
 * and mapped to project data; the results are merged in path order. The set of picture names taken
 * so far is the state carried from file to file, so renaming has to come before the text is
 * parsed.
 */
#include "import/pipeline.h"

#include "import/detect.h"
#include "import/import_text.h"
#include "import/ingest.h"
#include "import/mapping.h"
#include "import/merge.h"
#include "import/structure.h"
#include "model/ids.h"

#include <set>

namespace folio::importing {

namespace {

/// Pictures of different files may share a name: later ones are renamed, and their references
/// follow. Names already used by this file are reserved first so a rename never lands on one.
void renameCollidingImages(IngestedFile& file, std::set<std::string>& taken) {
  // With "map.png" taken and a file holding "map.png" and "map-2.png", both names are reserved, so
  // the first becomes "map-3.png".
  std::set<std::string> reserved = taken;
  for (const storage::ImportImage& image : file.images)
    reserved.insert(image.fileName);
  for (storage::ImportImage& image : file.images) {
    if (!taken.count(image.fileName)) {
      taken.insert(image.fileName);
      continue;
    }
    // Only the last dot splits the name: "map.old.png" gives "map.old-2.png", and "cover" without
    // a dot gives "cover-2".
    const std::size_t dot = image.fileName.rfind('.');
    const std::string stem =
        dot == std::string::npos ? image.fileName : image.fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : image.fileName.substr(dot);
    std::string renamed;
    for (int n = 2;; ++n) {
      renamed = stem + "-" + std::to_string(n) + ext;
      if (!reserved.count(renamed))
        break;
    }
    text::replaceAll(file.content, "assets/images/" + image.fileName, "assets/images/" + renamed);
    reserved.insert(renamed);
    taken.insert(renamed);
    image.fileName = renamed;
  }
}

} // namespace

ImportSummary summarize(const storage::ImportData& data) {
  ImportSummary s;
  s.parts = static_cast<int>(data.parts.size());
  s.chapters = static_cast<int>(data.chapters.size());
  s.scenes = static_cast<int>(data.scenes.size());
  s.frontMatter = static_cast<int>(data.frontMatter.size());
  s.backMatter = static_cast<int>(data.backMatter.size());
  // Adds up the counts already stored on scenes and sections; no text is counted again here.
  for (const model::Scene& scene : data.scenes)
    s.wordCount += scene.wordCount;
  for (const model::Section& section : data.frontMatter)
    s.wordCount += section.wordCount;
  for (const model::Section& section : data.backMatter)
    s.wordCount += section.wordCount;
  return s;
}

Result<ImportOutcome> importFiles(const std::vector<std::filesystem::path>& paths,
                                  const ImportOptions& options) {
  ImportOutcome outcome;
  // Read once, so everything mapped in this run carries the same timestamp.
  const std::string timestamp = options.now ? options.now() : model::nowTimestamp();
  std::vector<storage::ImportData> perFile;
  std::set<std::string> imageNames;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Checked only between files; cancelling drops the files already processed, as does an ingest
    // error below.
    if (options.cancelled && options.cancelled())
      return Error{codes::kCancelled, "The import was cancelled.", {}};
    // Reports files finished before this one: three paths give 0, 1 and 2 of 3, without a closing
    // 3 of 3.
    if (options.progress)
      options.progress(i, paths.size());
    Result<std::vector<IngestedFile>> ingested = ingestFiles({paths[i]});
    if (!ingested.ok())
      return ingested.error();
    IngestedFile& file = ingested.value().front();
    renameCollidingImages(file, imageNames);
    const Format format = detectFormat(file);
    // Blank text skips the parser but is still mapped, so the file's pictures and warnings reach
    // the merge.
    const ParsedStructure structure =
        text::isBlank(file.content)
            ? ParsedStructure{}
            : normalizeStructure(parseStructure(file.content, format), format);
    storage::ImportData data = mapToProjectData(structure, format, timestamp);
    // The metadata block is the file's own statement; a title page's lines are only read.
    if (file.metadata.author)
      data.author = file.metadata.author;
    if (file.metadata.subtitle)
      data.subtitle = file.metadata.subtitle;
    if (file.metadata.title)
      data.suggestedTitle = file.metadata.title;
    // Ingest warnings go ahead of those from mapping.
    data.warnings.insert(data.warnings.begin(), file.warnings.begin(), file.warnings.end());
    data.images = std::move(file.images);
    perFile.push_back(std::move(data));
  }
  outcome.data = mergeImportData(std::move(perFile));
  std::set<std::string> seen;
  std::vector<std::string> warnings;
  // Keeps the first occurrence of each warning, in order; the set copies the text before it is
  // moved out.
  for (std::string& w : outcome.data.warnings) {
    if (seen.insert(w).second)
      warnings.push_back(std::move(w));
  }
  outcome.data.warnings = std::move(warnings);
  outcome.summary = summarize(outcome.data);
  return outcome;
}

Result<ImportOutcome> importFolder(const std::filesystem::path& folder,
                                   const ImportOptions& options) {
  const Result<std::vector<std::filesystem::path>> scan = collectManuscriptFiles(folder);
  if (!scan.ok())
    return scan.error();
  // A folder without manuscripts is a success carrying a warning, not an error.
  if (scan.value().empty()) {
    ImportOutcome empty;
    empty.data.warnings.push_back(kNoFilesInFolder);
    return empty;
  }
  return importFiles(scan.value(), options);
}

} // namespace folio::importing
