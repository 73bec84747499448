#pragma once
// The themed sets of the generated library. Each set is one parametric drawing routine that
// yields candidates in a fixed order; the driver numbers the ones that survive the
// near-duplicate check.

#include "geometry.h"

#include <string>
#include <vector>

namespace ornaments {

struct Candidate {
  Art art;
  std::vector<std::string> tags;  // category ids first, then search words
  std::vector<std::string> genre; // genre ids, may be empty
  std::string preview;            // one glyph
};

struct SetDef {
  std::string id; // "rosette" or "knot-1": the id prefix before the number
  std::vector<Candidate> (*draw)();
};

std::vector<Candidate> fleurons();
std::vector<Candidate> flourishes();
std::vector<Candidate> rules();
std::vector<Candidate> tailpieces();
std::vector<Candidate> cornerpieces();
std::vector<Candidate> finials();
std::vector<Candidate> rosettes();
std::vector<Candidate> stars();
std::vector<Candidate> torusKnots();
std::vector<Candidate> lissajousKnots();
std::vector<Candidate> foils();
std::vector<Candidate> crosses();
std::vector<Candidate> decoFans();
std::vector<Candidate> decoRules();
std::vector<Candidate> compassRoses();
std::vector<Candidate> borderRules();
std::vector<Candidate> snowflakes();
std::vector<Candidate> laurels();
std::vector<Candidate> suns();
std::vector<Candidate> moons();
std::vector<Candidate> holly();
std::vector<Candidate> hearts();
std::vector<Candidate> fleursDeLis();
std::vector<Candidate> anchors();
std::vector<Candidate> keys();
std::vector<Candidate> oaks();
std::vector<Candidate> nouveauLilies();
std::vector<Candidate> swallows();
std::vector<Candidate> gears();
std::vector<Candidate> butterflies();
std::vector<Candidate> crowns();
std::vector<Candidate> shields();
std::vector<Candidate> bats();
std::vector<Candidate> pumpkins();
std::vector<Candidate> christmasTrees();
std::vector<Candidate> quills();

std::vector<SetDef> allSets();

} // namespace ornaments
