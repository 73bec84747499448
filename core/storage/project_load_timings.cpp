/*
 * Condenses the timings of a load into one JSON row and keeps a bounded history of such rows
 * inside the project. finishLoad takes a finished load, has loadTimingRow build the row, which in
 * turn calls the chapter and scene summary, and then merges it into the history file. Failures to
 * create the folder or write the history are logged and do not reach the caller, so a load that
 * succeeded stays successful.
 */
#include "storage/project_loader.h"

#include "model/ids.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace folio::storage {

namespace fs = std::filesystem;

// --------------------------------------------------------------------------------------------
// Diagnostics summary.

namespace {

// Takes a copy because it sorts. Percentiles are nearest-rank, so each figure is a measured value
// and not an interpolation.
OrderedJson statsOf(std::vector<double> values) {
  if (values.empty())
    return OrderedJson{{"medianMs", 0}, {"p95Ms", 0}, {"maxMs", 0}};
  std::sort(values.begin(), values.end());
  const auto rank = [&](double p) {
    const double n = static_cast<double>(values.size());
    // With four values the median is ceil(0.5 * 4) - 1 = 1, the second smallest, and p95 is
    // ceil(3.8) - 1 = 3, the largest.
    auto index = static_cast<long long>(std::ceil(p * n)) - 1;
    index = std::clamp<long long>(index, 0, static_cast<long long>(values.size()) - 1);
    return values[static_cast<std::size_t>(index)];
  };
  return OrderedJson{{"medianMs", rank(0.5)}, {"p95Ms", rank(0.95)}, {"maxMs", values.back()}};
}

/// Indices of the `n` largest values, descending; ties keep input order.
std::vector<std::size_t> slowest(const std::vector<double>& values, std::size_t n) {
  // Sorts positions instead of values, so that callers can look up the record behind each time.
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
  if (order.size() > n)
    order.resize(n);
  return order;
}

} // namespace

OrderedJson summarizeLoadNewFormatDiag(const std::vector<ChapterLoadRecord>& records) {
  if (records.empty())
    return nullptr;
  std::vector<double> chapterTotals;
  std::vector<double> readTimes;
  // Runs parallel to readTimes: the same index gives a read and its time. The pointers refer into
  // the caller's records, which must stay unchanged meanwhile.
  std::vector<const ChapterLoadRecord::SceneRead*> reads;
  for (const ChapterLoadRecord& r : records) {
    chapterTotals.push_back(r.totalMs);
    for (const auto& read : r.sceneReads) {
      readTimes.push_back(read.ms);
      reads.push_back(&read);
    }
  }
  OrderedJson slowestChapters = OrderedJson::array();
  for (std::size_t i : slowest(chapterTotals, 10)) {
    const ChapterLoadRecord& r = records[i];
    slowestChapters.push_back(OrderedJson{{"dir", r.dir},
                                          {"totalMs", r.totalMs},
                                          {"metaMs", r.metaMs},
                                          {"sceneReadsMs", r.sceneReadsMs},
                                          {"sceneCount", r.sceneCount}});
  }
  OrderedJson slowestReads = OrderedJson::array();
  for (std::size_t i : slowest(readTimes, 10)) {
    OrderedJson read{{"path", reads[i]->path}, {"ms", reads[i]->ms}};
    // The key is present for failed reads alone.
    if (reads[i]->failed)
      read["failed"] = true;
    slowestReads.push_back(std::move(read));
  }
  return OrderedJson{{"chapterCount", records.size()},
                     {"sceneReadCount", readTimes.size()},
                     {"chapterStats", statsOf(chapterTotals)},
                     {"sceneReadStats", statsOf(readTimes)},
                     {"slowestChapters", std::move(slowestChapters)},
                     {"slowestSceneReads", std::move(slowestReads)}};
}

// --------------------------------------------------------------------------------------------
// Timings of each load.

OrderedJson loadTimingRow(const LoadedProject& loaded, const std::string& timestamp) {
  OrderedJson row = OrderedJson::object();
  row["loadId"] = loaded.loadId;
  row["timestamp"] = timestamp;
  row["totalSync"] = loaded.report.totalSyncMs;
  row["sceneCount"] = loaded.data.scenes.size();
  row["chapterCount"] = loaded.data.chapters.size();
  // Phase names become keys of the row itself, next to the fixed ones, so a phase named like a
  // fixed key would replace its value.
  for (const auto& [phase, ms] : loaded.report.phases.items())
    row[phase] = ms;
  row["loadNewFormat_diag"] = summarizeLoadNewFormatDiag(loaded.report.chapterRecords);
  return row;
}

void recordLoadTimings(const fs::path& root, const OrderedJson& row) {
  const std::string dir = root.string();
  const char* path = "reference/load-timings.json";
  OrderedJson rows = OrderedJson::array();
  // A file that cannot be read, or whose JSON is not a list, leaves the history empty and the new
  // row starts it again.
  if (auto text = readFile(dir, path); text) {
    try {
      OrderedJson parsed = OrderedJson::parse(text.value());
      if (parsed.is_array())
        rows = std::move(parsed);
    } catch (const OrderedJson::parse_error&) {
      // A damaged timings file only costs the history.
    }
  }
  // A row without a load id has nothing to match and is appended.
  const OrderedJson* id = member(&row, "loadId");
  bool merged = false;
  if (id) {
    for (OrderedJson& existing : rows) {
      if (existing.is_object() && member(&existing, "loadId") && existing["loadId"] == *id) {
        // Recording the same load again updates its row in place; keys the new row lacks keep
        // their old values.
        for (const auto& [key, value] : row.items())
          existing[key] = value;
        merged = true;
        break;
      }
    }
  }
  if (!merged)
    rows.push_back(row);
  // New rows go to the end, so cutting from the front drops the oldest.
  while (rows.size() > kMaxLoadTimingRows)
    rows.erase(rows.begin());
  if (auto s = writeFile(dir, path, serializeJson(rows)); !s) {
    std::cerr << "[loadProject] could not record load timings: " << s.error().detail << '\n';
  }
}

// Meant for a load that has returned, since the total time is the last thing the loader fills in.
void finishLoad(const LoadedProject& loaded) {
  const std::string dir = loaded.folder.root.string();
  if (auto s = ensureDirectory(dir, "assets/ornaments"); !s) {
    std::cerr << "[loadProject] could not create assets/ornaments: " << s.error().detail << '\n';
  }
  // The row gets the time of this call, not the time the load began.
  OrderedJson row = loadTimingRow(loaded, model::nowTimestamp());
  std::cerr << "[loadProject] sync phases (ms) " << row.dump() << '\n';
  recordLoadTimings(loaded.folder.root, row);
}

} // namespace folio::storage
