#pragma once
// The art of the built-in SVG ornaments, by id.

#include "geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace ornaments {
std::vector<std::pair<std::string, Art>> builtinArt();
}
