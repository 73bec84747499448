#pragma once
// A small coverage rasteriser for the near-duplicate check: the drawing scaled so that its
// longer side is `size` pixels, 4x4 samples per pixel, nonzero or even-odd fills, round strokes.

#include "geometry.h"

#include <vector>

namespace ornaments {

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<float> coverage; // row-major, 0..1
  double ink() const;
};

Raster rasterise(const Art& art, int size = 32);

/// How different two rasters are: the summed absolute coverage difference over the larger ink
/// total, on a common canvas centred on both. 0 = identical.
double difference(const Raster& a, const Raster& b);

} // namespace ornaments
