/*
 * Holds the fixed tables of rail items and dashboard sub-tabs and searches the rail table by item
 * id or by view. Each table is a function-local static, built on the first call and then shared,
 * so the pointers the two finders return stay valid while the program runs.
 */
#include "editing/views.h"

#include <algorithm>

namespace folio::editing {

const std::vector<RailItem>& railItems() {
  static const std::vector<RailItem> items = {
      {"write", "Manuscript", "write", {"write"}, true},
      {"organize",
       "Structure",
       "structure-dashboard",
       {"structure-dashboard", "cards", "outline", "characters", "locations", "plot-grid"},
       true},
      {"insights",
       "Insights",
       "key-findings",
       {"key-findings", "structure-overview", "storyline", "tension-plot", "pacing-heatmap",
        "character-tracking", "relationship-map", "continuity", "consistency-check",
        "themes-motifs", "voice-dashboard", "emotional-cadence", "dashboard"},
       true},
      {"notebook", "Notebook", "notebook", {"notebook"}, false},
      {"style", "Style", "style", {"style"}, false},
      {"marketing", "Marketing", "marketing-blurbs", {"marketing-blurbs", "marketing-cover"}, true},
  };
  return items;
}

// Matches the id, not the label: "organize" is found, "Structure" is not.
const RailItem* findRailItem(std::string_view id) {
  for (const RailItem& item : railItems()) {
    if (item.id == id)
      return &item;
  }
  return nullptr;
}

// For "outline" this gives the "organize" item. Were a view listed under two items, the earlier
// one would win, so each view belongs in one list only.
const RailItem* railItemOfView(std::string_view view) {
  for (const RailItem& item : railItems()) {
    if (std::find(item.views.begin(), item.views.end(), view) != item.views.end())
      return &item;
  }
  return nullptr;
}

const std::map<std::string, std::string, std::less<>>& defaultSubTabs() {
  static const std::map<std::string, std::string, std::less<>> tabs = {
      {"cardsActiveTab", "chapters"},          {"structureActiveTab", "summaries"},
      {"pacingActiveTab", "heatmap"},          {"characterActiveTab", "timeline"},
      {"continuityActiveTab", "overview"},     {"themeActiveTab", "frequency"},
      {"tensionActiveTab", "curve"},           {"voiceActiveTab", "summary"},
      {"keyFindingsActiveTab", "report-card"},
  };
  return tabs;
}

} // namespace folio::editing
