#pragma once
// The workspace's views, the rail items that own them and the dashboards' remembered sub-tabs.
// This table is the one source for navigating to a view and for highlighting the rail.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

struct RailItem {
  std::string id;
  /// What the rail shows ("Manuscript" for "write").
  std::string label;
  std::string defaultView;
  std::vector<std::string> views;
  bool hasDrawer = false;
};

/// "write", "organize", "insights", "notebook", "style", "marketing", in rail order.
const std::vector<RailItem>& railItems();

const RailItem* findRailItem(std::string_view id);

/// The rail item a view belongs to, or none for an unknown view.
const RailItem* railItemOfView(std::string_view view);

/// The nine dashboard sub-tab fields ("cardsActiveTab", ...) with their default tabs.
const std::map<std::string, std::string, std::less<>>& defaultSubTabs();

} // namespace folio::editing
