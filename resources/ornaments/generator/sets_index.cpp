/*
 * Ties the name of each ornament set to the function that builds its candidates. The function
 * names are passed uncalled, so building the table draws nothing, and a set is generated when a
 * caller runs its entry.
 */
#include "sets.h"

namespace ornaments {

// The order is part of the ids: a set keeps its place, new sets go at the end.
std::vector<SetDef> allSets() {
  // Strings and function names are independent: "knot-2" is lissajousKnots and "deco-1" is
  // decoFans, so renaming a function leaves its string alone.
  return {
      {"fleuron", fleurons},
      {"flourish", flourishes},
      {"rule", rules},
      {"tailpiece", tailpieces},
      {"cornerpiece", cornerpieces},
      {"finial", finials},
      {"rosette", rosettes},
      {"star", stars},
      {"knot-1", torusKnots},
      {"knot-2", lissajousKnots},
      {"foil", foils},
      {"cross", crosses},
      {"deco-1", decoFans},
      {"deco-2", decoRules},
      {"compass", compassRoses},
      {"border", borderRules},
      {"snowflake", snowflakes},
      {"laurel", laurels},
      {"sun", suns},
      {"moon", moons},
      {"holly", holly},
      {"heart", hearts},
      {"fleur", fleursDeLis},
      {"anchor", anchors},
      {"key", keys},
      {"oak", oaks},
      {"nouveau", nouveauLilies},
      {"swallow", swallows},
      {"gear", gears},
      {"butterfly", butterflies},
      {"crown", crowns},
      {"shield", shields},
      {"bat", bats},
      {"pumpkin", pumpkins},
      {"christmas", christmasTrees},
      {"quill", quills},
  };
}

} // namespace ornaments
