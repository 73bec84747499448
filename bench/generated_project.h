#pragma once
// The 200,000-word generated book as project records: 100 chapters of 10 scenes of about equal
// length, for the benchmarks that open, edit and save a real-sized project.

#include "editing/project_settings.h"

namespace folio::bench {

inline constexpr int kChapters = 100;
inline constexpr int kScenesPerChapter = 10;
inline constexpr int kWords = 200'000;

folio::editing::ProjectData generateProject();

} // namespace folio::bench
