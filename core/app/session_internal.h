#pragma once

// Shared by the session_*.cpp files only: the timer names, the first backup's delay, two
// small text helpers and the failure of an operation that needs an open project.

#include "app/command.h"
#include "app/session.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folio::app {

inline constexpr const char* kAutosaveTimer = "autosave";
inline constexpr const char* kBackupTimer = "backup";
inline constexpr const char* kNavigationTimer = "navigation";
inline constexpr const char* kJournalTimer = "journal";
inline constexpr const char* kNotebookSearchTimer = "notebookSearch";
inline constexpr std::int64_t kFirstBackupDelayMs = 10'000;

inline std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

inline Error noProject() { return {session_codes::kNoProject, "No project is open.", {}}; }

inline Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

} // namespace folio::app
