/*
 * Converts a screen's physical size to logical pixels and picks a starting window size that fits
 * it.
 */
#include "window_size.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace folio::host {

std::optional<LogicalSize> initialWindowSize(LogicalSize screen) {
  static constexpr std::array<LogicalSize, 5> presets{
      {{1600, 900}, {1280, 720}, {1024, 600}, {920, 518}, {800, 450}}};
  // The presets run from widest to narrowest, so the first fit wins: 1366x768 gives 1280x720, and
  // 1280x600 gives 1280x600.
  for (const LogicalSize& preset : presets) {
    if (screen.width >= preset.width) {
      return LogicalSize{preset.width, std::min(preset.height, screen.height)};
    }
  }
  return std::nullopt;
}

LogicalSize logicalScreenSize(int physicalWidth, int physicalHeight, double scaleFactor) {
  // The negated test also catches NaN. With a factor of 1.25, 1920x1080 becomes 1536x864.
  if (!(scaleFactor > 0))
    scaleFactor = 1.0;
  return LogicalSize{static_cast<int>(std::floor(physicalWidth / scaleFactor)),
                     static_cast<int>(std::floor(physicalHeight / scaleFactor))};
}

} // namespace folio::host
