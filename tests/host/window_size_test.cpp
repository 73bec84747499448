/*
 * Checks the choice of the first window size from the logical screen size, and the conversion from
 * physical pixels that comes before it.
 */
#include "window_size.h"

#include <gtest/gtest.h>

using folio::host::initialWindowSize;
using folio::host::logicalScreenSize;
using folio::host::LogicalSize;

TEST(InitialWindowSize, PresetsByLogicalWidth) {
  struct Case {
    LogicalSize screen;
    std::optional<LogicalSize> expected;
  };
  // The rows sit on the edges of the presets: 1600 wide gives 1600 x 900, while 1599 falls back to
  // 1280 x 720. For 920 the height is 920 x 9 / 16 = 517.5, rounded to 518.
  const Case cases[] = {
      {{1440, 800}, LogicalSize{1280, 720}}, // centred at 1280 x 720
      {{1280, 700}, LogicalSize{1280, 700}}, // height capped by the screen
      {{790, 600}, std::nullopt},            // keeps 800 x 450, not centred
      {{2560, 1440}, LogicalSize{1600, 900}},
      {{1600, 900}, LogicalSize{1600, 900}},
      {{1599, 1200}, LogicalSize{1280, 720}},
      {{1024, 768}, LogicalSize{1024, 600}},
      {{920, 1000}, LogicalSize{920, 518}},
      {{800, 400}, LogicalSize{800, 400}},
      {{799, 2000}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(initialWindowSize(c.screen), c.expected) << c.screen.width << "x" << c.screen.height;
  }
}

TEST(InitialWindowSize, PhysicalPixelsAreDividedByScale) {
  EXPECT_EQ(logicalScreenSize(2880, 1600, 2.0), (LogicalSize{1440, 800}));
  EXPECT_EQ(logicalScreenSize(1920, 1080, 1.5), (LogicalSize{1280, 720}));
  // A scale of 0 leaves the size undivided.
  EXPECT_EQ(logicalScreenSize(1920, 1080, 0.0), (LogicalSize{1920, 1080}));
  EXPECT_EQ(initialWindowSize(logicalScreenSize(2880, 1600, 2.0)), (LogicalSize{1280, 720}));
}
