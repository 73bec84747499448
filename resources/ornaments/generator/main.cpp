// folioforge-ornament-generator OUTPUT_DIR
//
// Draws every set, drops candidates that look like an earlier entry when rasterised at 32 px,
// and writes OUTPUT_DIR/generated/{id}.svg plus OUTPUT_DIR/manifest.json. Ids that an earlier
// run shipped must come out again: books, templates and overrides store them, so the run stops
// without writing anything when one would disappear.

#include "builtin_art.h"
#include "raster.h"
#include "sets.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace ornaments;

namespace {

// Below this share of differing ink two drawings read as the same ornament at 32 px.
constexpr double kMinDifference = 0.16;
// Less ink than this many full pixels at 32 px renders as a speck.
constexpr double kMinInk = 12.0;

// Each '-' or '_' becomes a space and starts a new word, whose first character is uppercased and
// the rest lowercased: "knot-1-007" gives "Knot 1 007".
std::string displayName(const std::string& id) {
  std::string out;
  bool start = true;
  for (char c : id) {
    if (c == '-' || c == '_') {
      out += ' ';
      start = true;
      continue;
    }
    // The cast matters because toupper and tolower are undefined for negative values, which a
    // plain char can hold.
    out += start ? char(std::toupper(static_cast<unsigned char>(c)))
                 : char(std::tolower(static_cast<unsigned char>(c)));
    start = false;
  }
  return out;
}

// Pads to at least three digits: 7 gives "007", while 1000 stays "1000", so ids past 999 grow a
// digit instead of colliding.
std::string threeDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// Writes a sibling ".tmp" file and renames it over the target, so the target itself is never
// opened for writing. Returns false when the stream or the rename reports an error.
bool writeFile(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    if (!out)
      return false;
  }
  // The stream's scope has ended by now, so the file is closed before it is renamed.
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr
        << "usage: folioforge-ornament-generator OUTPUT_DIR (the resources/ornaments folder)\n";
    return 2;
  }
  fs::path root = argv[1];
  fs::path generated = root / "generated";

  std::set<std::string> shipped;
  // A missing manifest leaves `shipped` empty, so a first run passes the check for lost ids.
  if (std::ifstream in(root / "manifest.json"); in) {
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception.
    Json old = Json::parse(in, nullptr, false);
    if (old.is_discarded()) {
      std::cerr << "The existing manifest.json cannot be read; fix or remove it first.\n";
      return 1;
    }
    for (const Json& entry : old.value("ornaments", Json::array()))
      shipped.insert(entry.value("id", ""));
  }

  std::vector<std::pair<std::string, std::string>> files; // id, svg
  // Spans all sets, so a candidate can also be dropped for resembling one from an earlier set; the
  // order of allSets() decides which of the two survives.
  std::vector<Raster> kept;
  Json entries = Json::array();
  for (const SetDef& set : allSets()) {
    int number = 0, drawn = 0;
    for (Candidate& c : set.draw()) {
      ++drawn;
      // Four percent of the shorter side, but at least 1: a 48x48 drawing gets 1.92, a 120x24 rule
      // would get 0.96 and is raised to 1.
      double margin = std::max(1.0, 0.04 * std::min(c.art.width, c.art.height));
      fitInto(c.art, c.art.width, c.art.height, margin);
      // The tolerance grows with the canvas, 0.06 at 48 units and 0.15 at 120. It is in canvas
      // units, so the drawing must already have its final scale.
      simplify(c.art, 0.06 * std::max(c.art.width, c.art.height) / 48);
      Raster r = rasterise(c.art, 32);
      if (r.ink() < kMinInk)
        continue;
      bool duplicate = false;
      for (const Raster& k : kept)
        if (difference(r, k) < kMinDifference) {
          duplicate = true;
          break;
        }
      if (duplicate)
        continue;
      // The number advances only for survivors, so ids run without gaps. A changed draw order or
      // threshold therefore shifts which drawing an id stands for, even when the id itself
      // survives.
      kept.push_back(std::move(r));
      std::string id = set.id + "-" + threeDigits(++number);
      files.emplace_back(id, toSvg(c.art));
      Json e;
      e["id"] = id;
      e["name"] = displayName(id);
      e["type"] = "svg";
      e["previewText"] = c.preview;
      e["tags"] = c.tags;
      e["genre"] = c.genre;
      e["defaultSize"] = 1;
      e["defaultSpacingAbove"] = "18pt";
      e["defaultSpacingBelow"] = "18pt";
      entries.push_back(std::move(e));
    }
    std::cout << set.id << ": " << number << " of " << drawn << " drawn\n";
  }

  std::set<std::string> fresh;
  for (const auto& f : files)
    fresh.insert(f.first);
  std::vector<std::string> lost;
  for (const std::string& id : shipped)
    if (!fresh.count(id))
      lost.push_back(id);
  // This must stay ahead of the first write or removal below, so that a refused run leaves the
  // folder as it was.
  if (!lost.empty()) {
    std::cerr << lost.size() << " shipped ids would disappear (first: " << lost.front()
              << "). Change the drawing so that every set yields at least as many entries.\n";
    return 1;
  }

  fs::create_directories(generated);
  for (const auto& entry : fs::directory_iterator(generated))
    if (entry.path().extension() == ".svg" && !fresh.count(entry.path().stem().string()))
      fs::remove(entry.path());
  std::size_t bytes = 0;
  for (const auto& [id, svg] : files) {
    bytes += svg.size();
    if (!writeFile(generated / (id + ".svg"), svg)) {
      std::cerr << "Cannot write " << (generated / (id + ".svg")).string() << "\n";
      return 1;
    }
  }
  // Written after the SVG files: if one of those fails, the old manifest is still in place.
  Json manifest;
  manifest["version"] = 1;
  manifest["ornaments"] = entries;
  if (!writeFile(root / "manifest.json", manifest.dump(2) + "\n")) {
    std::cerr << "Cannot write manifest.json\n";
    return 1;
  }
  std::cout << files.size() << " ornaments, " << bytes / 1024 << " KiB of SVG\n";

  // The built-in SVG ornaments keep their markup inline in builtin.json, next to the metadata
  // that is edited by hand there.
  if (std::ifstream in(root / "builtin.json"); in) {
    Json builtin = Json::parse(in, nullptr, false);
    if (builtin.is_discarded()) {
      std::cerr << "builtin.json cannot be read.\n";
      return 1;
    }
    int drawn = 0;
    for (const auto& [id, art] : builtinArt())
      for (const char* list : {"handMade", "svgDefinitions"})
        for (Json& entry : builtin[list])
          if (entry.value("id", "") == id) {
            // toSvg's trailing newlines are stripped because the markup is stored as a JSON string
            // value.
            std::string svg = toSvg(art);
            while (!svg.empty() && svg.back() == '\n')
              svg.pop_back();
            entry["value"] = svg;
            ++drawn;
          }
    if (!writeFile(root / "builtin.json", builtin.dump(2, ' ', false) + "\n")) {
      std::cerr << "Cannot write builtin.json\n";
      return 1;
    }
    std::cout << drawn << " built-in SVG ornaments drawn into builtin.json\n";
  }
  return 0;
}
