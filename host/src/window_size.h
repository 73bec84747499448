#pragma once
// The first size of the main window, chosen from the screen it opens on.

#include <optional>

namespace folio::host {

struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

/// Picks the largest 16:9 preset that the screen's logical width allows (1600, 1280, 1024,
/// 920, 800 wide), capped at the screen's height. Screens narrower than 800 logical pixels
/// keep the configured size: the answer is empty and the window is not centred.
std::optional<LogicalSize> initialWindowSize(LogicalSize screen);

/// Physical pixels to logical pixels.
LogicalSize logicalScreenSize(int physicalWidth, int physicalHeight, double scaleFactor);

} // namespace folio::host
