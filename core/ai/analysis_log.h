#pragma once
// The per-project analysis log, reference/analysis-log.jsonl: one JSON object per line, the
// newest 500 kept. Features write to it; nothing in the workspace reads it back.

#include "model/ids.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace folio::ai {

inline constexpr std::size_t kAnalysisLogMaxEntries = 500;
inline constexpr std::string_view kAnalysisLogPath = "reference/analysis-log.jsonl";

class AnalysisLog {
public:
  /// Runs a write where the project's other saves run, so none overlaps it, and returns when
  /// it has run. The default runs it at once. The log holds its own lock around the call, so
  /// it must not be called from inside that queue.
  using SaveQueue = std::function<void(const std::function<void()>&)>;
  using Clock = std::function<model::TimePoint()>;

  explicit AnalysisLog(SaveQueue saveQueue = {}, Clock clock = {});

  /// The open project's folder; empty when none is open.
  void setProject(std::filesystem::path projectDir);

  /// Appends one line (`ts`, `level`, `source`, `message`, then `detail`'s fields, which win
  /// over the fixed ones of the same name). Returns once the line is written or the write has
  /// failed; failures only reach the console. Appends run one at a time, in call order.
  void logAnalysisEvent(std::string_view level, std::string_view source, std::string_view message,
                        const nlohmann::ordered_json& detail = nlohmann::ordered_json::object());

private:
  SaveQueue saveQueue_;
  Clock clock_;
  std::mutex mutex_;
  std::filesystem::path projectDir_;
};

} // namespace folio::ai
