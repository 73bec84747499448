/*
 * Appends events to the open project's log by rewriting the file: an entry is built as one JSON
 * line, the existing lines are read, the new one is added, the oldest beyond the cap are dropped
 * and the rest is written back. One mutex guards both the project folder and the whole append, and
 * the file work runs inside the save queue. Until setProject has given a folder, events are
 * skipped with a warning.
 */
#include "ai/analysis_log.h"

#include "ai/extraction.h"
#include "storage/file_system.h"

#include <deque>

namespace folio::ai {

AnalysisLog::AnalysisLog(SaveQueue saveQueue, Clock clock)
    : saveQueue_(std::move(saveQueue)), clock_(std::move(clock)) {
  if (!saveQueue_)
    saveQueue_ = [](const std::function<void()>& task) { task(); };
  if (!clock_)
    clock_ = [] { return std::chrono::system_clock::now(); };
}

void AnalysisLog::setProject(std::filesystem::path projectDir) {
  std::lock_guard lock(mutex_);
  projectDir_ = std::move(projectDir);
}

void AnalysisLog::logAnalysisEvent(std::string_view level, std::string_view source,
                                   std::string_view message, const nlohmann::ordered_json& detail) {
  // One lock around build, read and write keeps the appends in call order even when several
  // requests finish at once.
  std::lock_guard lock(mutex_);
  if (projectDir_.empty()) {
    aiWarning("[analysisLogger] No projectHandle \u2014 skipping log write");
    return;
  }
  nlohmann::ordered_json entry{{"ts", model::formatTimestamp(clock_())},
                               {"level", level},
                               {"source", source},
                               {"message", message}};
  // Assigning by key overwrites a fixed field where it stands, so the order of the first four
  // fields holds. A detail that is not an object is ignored.
  if (detail.is_object())
    for (const auto& [key, value] : detail.items())
      entry[key] = value;
  // With the replace handler, invalid UTF-8 in a message becomes U+FFFD; the default handler would
  // throw here.
  const std::string line =
      entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const std::string dir = projectDir_.string();

  // The task captures locals by reference, so the queue must have run it before returning.
  saveQueue_([&] {
    std::deque<std::string_view> lines;
    const auto existing = storage::readFile(dir, kAnalysisLogPath);
    const std::string text = existing ? existing.value() : std::string();
    std::size_t start = 0;
    // A final newline leaves one empty pass at start == size, which the blank-line test discards.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::string_view l(text.data() + start, end - start);
      if (!l.empty() && l.back() == '\r')
        l.remove_suffix(1);
      if (l.find_first_not_of(" \t") != std::string_view::npos)
        lines.push_back(l);
      start = end + 1;
    }
    lines.push_back(line);
    while (lines.size() > kAnalysisLogMaxEntries)
      lines.pop_front();
    std::string out;
    for (std::string_view l : lines) {
      out.append(l);
      out += '\n';
    }
    if (auto written = storage::writeFile(dir, kAnalysisLogPath, out); !written)
      aiWarning("[analysisLogger] Failed to write analysis log: " + written.error().message);
  });
}

} // namespace folio::ai
