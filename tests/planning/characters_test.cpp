// The character store: duplicate detection through the name index against the pair-by-pair
// rule, merges that keep every field, alias learning and promotion, and the dirty ids.

#include "planning/characters.h"
#include "planning/locations.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace folio::planning {
namespace {

using nlohmann::json;

CharacterNames named(std::string id, std::string name, std::vector<std::string> aliases = {},
                     std::vector<std::string> aiAliases = {}) {
  return {std::move(id), std::move(name), std::move(aliases), std::move(aiAliases)};
}

// The pairwise search is the plain rule and the yardstick; the index has to give the same
// suggestions in the same order.
TEST(DuplicatesTest, TableAgreesWithThePairwiseRule) {
  struct Case {
    const char* what;
    std::vector<CharacterNames> cast;
    std::vector<DuplicateSuggestion> expected;
  };
  // In a suggestion the primary is the one whose name was matched, the duplicate the one with the
  // alias; list order picks the primary only when it works both ways. The reason quotes the
  // primary's name, so the alias typed as ELIZABETH with a space shows as Elizabeth. In the case
  // with three, b and c share an alias but neither is named by it, so they form no pair.
  const std::vector<Case> cases = {
      {"the second's alias is the first's name in another case",
       {named("a", "Elizabeth"), named("b", "Liz", {"ELIZABETH "})},
       {{"a", "b", "\"Liz\" has alias \"Elizabeth\""}}},
      {"the first's alias names the second: the second is primary",
       {named("a", "Liz", {"Elizabeth"}), named("b", "Elizabeth")},
       {{"b", "a", "\"Liz\" has alias \"Elizabeth\""}}},
      {"both ways: one suggestion, the first as primary",
       {named("a", "Tom", {"Thomas"}), named("b", "Thomas", {"tom"})},
       {{"a", "b", "\"Thomas\" has alias \"Tom\""}}},
      {"an AI alias counts",
       {named("a", "Ann"), named("b", "Annie", {}, {"ann"})},
       {{"a", "b", "\"Annie\" has alias \"Ann\""}}},
      {"an own alias equal to the own name is no pair", {named("a", "Ann", {"Ann"})}, {}},
      {"empty names match nothing", {named("a", ""), named("b", "Bo", {"", " "})}, {}},
      {"one name for three",
       {named("a", "Kit"), named("b", "K", {"kit"}), named("c", "C", {"Kit"})},
       {{"a", "b", "\"K\" has alias \"Kit\""}, {"a", "c", "\"C\" has alias \"Kit\""}}},
      {"non-ASCII letters fold",
       {named("a", "Élodie"), named("b", "Lo", {"ÉLODIE"})},
       {{"a", "b", "\"Lo\" has alias \"Élodie\""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findDuplicatesPairwise(c.cast), c.expected) << c.what;
    EXPECT_EQ(findDuplicates(c.cast), c.expected) << c.what;
  }
}

TEST(DuplicatesTest, IndexMatchesThePairwiseRuleOnGeneratedCasts) {
  // The fixed seed gives the same 200 casts on each run, so a failing round can be repeated.
  std::mt19937 random(19);
  // Few names, some differing only in case or a trailing space and one empty, make matches
  // frequent.
  const std::vector<std::string> pool = {"Ann", "ann ", "Bo", "BO",  "Cy", "Dee", "Eve", "Fay",
                                         "Gus", "Hal",  "",   "Ivy", "Jo", "jo",  "Kai", "Lu"};
  auto pick = [&] { return pool[random() % pool.size()]; };
  for (int round = 0; round < 200; ++round) {
    std::vector<CharacterNames> cast;
    const int size = static_cast<int>(random() % 12);
    for (int i = 0; i < size; ++i) {
      CharacterNames c = named("c" + std::to_string(i), pick());
      for (unsigned n = random() % 3; n > 0; --n)
        c.aliases.push_back(pick());
      for (unsigned n = random() % 2; n > 0; --n)
        c.aiAliases.push_back(pick());
      cast.push_back(std::move(c));
    }
    // Compares whole lists, so order, direction and reason count too.
    ASSERT_EQ(findDuplicates(cast), findDuplicatesPairwise(cast)) << "round " << round;
  }
}

// The containment check runs both ways: the second text is dropped when the first holds it, and
// the first gives way when the second holds it. Without it, merging records with equal texts would
// repeat them.
TEST(JoinTextsTest, JoinsUnlessEmptyOrContained) {
  EXPECT_EQ(joinTexts("Tall.", "Quiet."), "Tall.\n\nQuiet.");
  EXPECT_EQ(joinTexts("", "Quiet."), "Quiet.");
  EXPECT_EQ(joinTexts("Tall.", ""), "Tall.");
  EXPECT_EQ(joinTexts("Tall and quiet.", "quiet."), "Tall and quiet.");
  EXPECT_EQ(joinTexts("Tall", "Tall, grey"), "Tall, grey");
}

class CharacterStoreTest : public ::testing::Test {
protected:
  // The clock moves one second with each call, so two stamps in a test differ. tick is a single
  // digit in the text, which fits ten calls.
  CharacterStore store{RecordList::Options{
      [this] { return "2026-01-01T00:00:0" + std::to_string(tick++) + ".000Z"; }}};
  int tick = 0;

  ReferenceRecord record(const std::string& json, std::string path) {
    return ReferenceRecord{OrderedJson::parse(json), std::move(path)};
  }
  // The id must exist, since the result of find is used unchecked. The reference points into the
  // store, so copy the value before loading again.
  const OrderedJson& value(const std::string& id) { return store.find(id)->value; }
};

TEST_F(CharacterStoreTest, LoadMakesTheFirstActiveDetectsDuplicatesAndIsClean) {
  // Liz's alias matches Elizabeth without regard to case, which makes a the primary and b the
  // duplicate.
  store.loadCharacters({record(R"({"id":"a","name":"Elizabeth","aliases":[]})",
                               "reference/characters/elizabeth.json"),
                        record(R"({"id":"b","name":"Liz","aliases":["elizabeth"]})",
                               "reference/characters/liz.json")});
  EXPECT_EQ(store.activeId(), "a");
  EXPECT_FALSE(store.isDirty());
  ASSERT_EQ(store.duplicateSuggestions().size(), 1u);
  EXPECT_TRUE(store.dismissDuplicateSuggestion("a", "b"));
  EXPECT_TRUE(store.duplicateSuggestions().empty());
}

TEST_F(CharacterStoreTest, ADismissedPairStaysDismissedThroughALoadAndEitherDirection) {
  // The m0 stamp is there to show that a dismissal does not touch modified.
  const char* elizabeth = R"({"id":"a","name":"Elizabeth","aliases":[],"modified":"m0"})";
  store.loadCharacters({record(elizabeth, "reference/characters/elizabeth.json"),
                        record(R"({"id":"b","name":"Liz","aliases":["elizabeth"]})",
                               "reference/characters/liz.json"),
                        record(R"({"id":"c","name":"Beth","aliases":["Elizabeth"]})",
                               "reference/characters/beth.json")});
  ASSERT_EQ(store.duplicateSuggestions().size(), 2u);
  EXPECT_FALSE(store.dismissDuplicateSuggestion("b", "a")); // no such suggestion
  EXPECT_FALSE(store.isDirty());
  ASSERT_TRUE(store.dismissDuplicateSuggestion("a", "b"));
  // The primary's file keeps the dismissal; it is no edit of the character.
  EXPECT_EQ(store.dirtyIds(), std::set<std::string>{"a"});
  // The primary lists the ids of the duplicates turned down, so the decision travels with its
  // file.
  EXPECT_EQ(value("a")[CharacterStore::kDismissedKey], OrderedJson::parse(R"(["b"])"));
  EXPECT_EQ(value("a")["modified"], "m0");
  ASSERT_EQ(store.duplicateSuggestions().size(), 1u);
  EXPECT_EQ(store.duplicateSuggestions()[0].duplicateId, "c");

  // Reopened from what was written: only the pair not dismissed comes back; the dismissal
  // holds when the rule would now find the pair the other way round.
  struct Reload {
    const char* elizabethAliases;
    const char* liz;
  };
  // In the second case Liz has no alias and Elizabeth has liz, so b would become the primary,
  // while the dismissal still sits in a. The check therefore has to work whichever of the two
  // holds it.
  for (const Reload& r : {Reload{"[]", R"({"id":"b","name":"Liz","aliases":["elizabeth"]})"},
                          Reload{R"(["liz"])", R"({"id":"b","name":"Liz","aliases":[]})"}}) {
    // A copy, because loading replaces the records; it carries the dismissal along with the
    // changed aliases.
    OrderedJson a = value("a");
    a["aliases"] = OrderedJson::parse(r.elizabethAliases);
    store.loadCharacters({ReferenceRecord{a, "reference/characters/elizabeth.json"},
                          record(r.liz, "reference/characters/liz.json"),
                          record(R"({"id":"c","name":"Beth","aliases":["Elizabeth"]})",
                                 "reference/characters/beth.json")});
    ASSERT_EQ(store.duplicateSuggestions().size(), 1u) << r.liz;
    EXPECT_EQ(store.duplicateSuggestions()[0].duplicateId, "c") << r.liz;
  }
  // A fresh detection (after an edit) keeps it out as well.
  store.detectDuplicates();
  EXPECT_EQ(store.duplicateSuggestions().size(), 1u);
}

TEST_F(CharacterStoreTest, MergeKeepsEveryFieldAndHoldsTheDuplicateFileForTheNextSave) {
  store.loadCharacters({record(R"({"id":"p","name":"Elizabeth","aliases":["Beth"],
                  "profile":{"description":"A keeper.","notes":"","age":"40"},
                  "appearances":["s1"],"aiSummary":"Calm.","aiObservations":{"physical_traits":["tall"]},
                  "aiAliases":["Lizzy"],"lastAnalyzedAt":null})",
                               "reference/characters/elizabeth.json"),
                        record(R"({"id":"d","name":"Liz","aliases":["beth","Elizabeth","Eliza"],
                  "profile":{"description":"Lights the lamp.","notes":"Born 1890.","age":"41"},
                  "appearances":["s1","s2"],"aiSummary":"Calm.","aiObservations":{"physical_traits":["tall","grey eyes"],"voice_and_mannerisms":["dry"]},
                  "aiAliases":["lizzy","The Keeper","Eliza"],"lastAnalyzedAt":"2025-01-01T00:00:00Z",
                  "favouriteColour":"teal"})",
                               "reference/characters/liz.json")});
  // The duplicate is active, so the merge has to move the selection to p.
  ASSERT_TRUE(store.setActive("d"));
  ASSERT_TRUE(store.mergeCharacter("p", "d").ok());
  EXPECT_EQ(store.records().size(), 1u);
  EXPECT_EQ(store.activeId(), "p");
  const OrderedJson& p = value("p");
  EXPECT_EQ(p["name"], "Elizabeth");
  // The duplicate's name comes first, then its aliases. beth is already there in another case and
  // Elizabeth is the primary's own name, so of the three only Eliza is added.
  EXPECT_EQ(p["aliases"], OrderedJson::parse(R"(["Beth","Liz","Eliza"])"));
  // lizzy is already an AI alias, and Eliza has just become a plain alias, so neither is added.
  EXPECT_EQ(p["aiAliases"], OrderedJson::parse(R"(["Lizzy","The Keeper"])"));
  EXPECT_EQ(p["profile"]["description"], "A keeper.\n\nLights the lamp.");
  EXPECT_EQ(p["profile"]["notes"], "Born 1890.");
  // Even a short field is joined rather than overwritten, so no value is lost; the empty notes
  // above simply take the other text.
  EXPECT_EQ(p["profile"]["age"], "40\n\n41");
  EXPECT_EQ(p["appearances"], OrderedJson::parse(R"(["s1","s2"])"));
  EXPECT_EQ(p["aiSummary"], "Calm.");
  EXPECT_EQ(p["aiObservations"]["physical_traits"], OrderedJson::parse(R"(["tall","grey eyes"])"));
  EXPECT_EQ(p["aiObservations"]["voice_and_mannerisms"], OrderedJson::parse(R"(["dry"])"));
  // The primary's null gives way to the duplicate's time.
  EXPECT_EQ(p["lastAnalyzedAt"], "2025-01-01T00:00:00Z");
  // favouriteColour exists only in the duplicate and is carried over.
  EXPECT_EQ(p["favouriteColour"], "teal");
  EXPECT_EQ(store.dirtyIds(), std::set<std::string>{"p"});
  // The store only notes the file here: its path waits under the primary's id for the next save.
  ASSERT_EQ(store.pendingRemovals().count("p"), 1u);
  EXPECT_EQ(store.pendingRemovals().at("p"),
            std::vector<std::string>{"reference/characters/liz.json"});
}

TEST_F(CharacterStoreTest, MergeRefusesItselfAndUnknownIds) {
  store.loadCharacters({record(R"({"id":"a","name":"A"})", "reference/characters/a.json")});
  // A record merged into itself would end up removed, so equal ids are refused; both refusals
  // leave the list as it was.
  EXPECT_EQ(store.mergeCharacter("a", "a").error->code, "invalid_argument");
  EXPECT_EQ(store.mergeCharacter("a", "zz").error->code, "not_found");
  EXPECT_EQ(store.records().size(), 1u);
}

TEST_F(CharacterStoreTest, DeletingAPrimaryHandsOverTheFilesMergedIntoIt) {
  store.loadCharacters({record(R"({"id":"a","name":"A"})", "reference/characters/a.json"),
                        record(R"({"id":"b","name":"B"})", "reference/characters/b.json"),
                        record(R"({"id":"c","name":"C"})", "reference/characters/c.json")});
  ASSERT_TRUE(store.mergeCharacter("a", "b").ok());
  ASSERT_TRUE(store.setActive("a"));
  auto deleted = store.deleteCharacter("a");
  ASSERT_TRUE(deleted.ok());
  // The record's own file comes first, then the one from the earlier merge. With the primary gone,
  // no later save of it could clear that one, so the caller must get both.
  EXPECT_EQ(*deleted.value, (std::vector<std::string>{"reference/characters/a.json",
                                                      "reference/characters/b.json"}));
  EXPECT_EQ(store.activeId(), "c"); // the next one; else the previous
  EXPECT_TRUE(store.pendingRemovals().empty());
}

TEST_F(CharacterStoreTest, LearnsAliasesOnceAndPromotesThem) {
  store.loadCharacters({record(R"({"id":"a","name":"Elizabeth","aliases":["Beth"],"aiAliases":[]})",
                               "reference/characters/elizabeth.json")});
  // The character is found by trimmed name in any case, and the alias is stored trimmed as Lizzy.
  EXPECT_TRUE(store.learnAliasForCharacter(" elizabeth", " Lizzy "));
  // False covers several reasons not to learn: already an AI alias, already a plain alias, the
  // character's own name, or no such character.
  EXPECT_FALSE(store.learnAliasForCharacter("Elizabeth", "LIZZY"));
  EXPECT_FALSE(store.learnAliasForCharacter("Elizabeth", "beth"));
  EXPECT_FALSE(store.learnAliasForCharacter("Elizabeth", "Elizabeth"));
  EXPECT_FALSE(store.learnAliasForCharacter("Nobody", "X"));
  EXPECT_EQ(value("a")["aiAliases"], OrderedJson::parse(R"(["Lizzy"])"));
  EXPECT_TRUE(store.dirtyIds().count("a"));
  // Matching ignores case, but the stored spelling Lizzy is what moves.
  ASSERT_TRUE(store.promoteAiAlias("a", "lizzy").ok());
  EXPECT_EQ(value("a")["aiAliases"], OrderedJson::array());
  EXPECT_EQ(value("a")["aliases"], OrderedJson::parse(R"(["Beth","Lizzy"])"));
  EXPECT_FALSE(store.promoteAiAlias("a", "Lizzy").ok());
}

TEST_F(CharacterStoreTest, UpdatesStampDropEmptiedAliasesAndKeepUnknownProfileKeys) {
  store.loadCharacters({record(
      R"({"id":"a","name":"A","aliases":["x"],"profile":{"description":"d","role":"lead"},"modified":"old"})",
      "reference/characters/a.json")});
  // Blank entries are dropped from aliases, while profile is merged key by key, so description and
  // role survive though the update does not name them.
  ASSERT_TRUE(
      store.updateCharacter("a", json{{"aliases", {"x", "  ", ""}}, {"profile", {{"notes", "n"}}}})
          .ok());
  EXPECT_EQ(value("a")["aliases"], OrderedJson::parse(R"(["x"])"));
  EXPECT_EQ(value("a")["profile"],
            OrderedJson::parse(R"({"description":"d","role":"lead","notes":"n"})"));
  EXPECT_NE(value("a")["modified"], "old");
  // An update uses modifiedAt where the record says modified. A given time wins over the stamp.
  ASSERT_TRUE(store.updateCharacter("a", json{{"modifiedAt", "given"}}).ok());
  EXPECT_EQ(value("a")["modified"], "given");
  // An alias that is not text makes the whole call fail.
  EXPECT_FALSE(store.updateCharacter("a", json{{"aliases", {1}}}).ok());
  EXPECT_EQ(store.updateCharacter("zz", json::object()).error->code, "not_found");
}

TEST_F(CharacterStoreTest, ClearAnalysisCacheMarksEveryCharacterDirty) {
  store.loadCharacters({record(R"({"id":"a","name":"A","lastAnalyzedAt":"t"})", "a"),
                        record(R"({"id":"b","name":"B"})", "b")});
  store.clearAnalysisCache();
  EXPECT_EQ(value("a")["lastAnalyzedAt"], nullptr);
  // b had no lastAnalyzedAt and is marked as well.
  EXPECT_EQ(store.dirtyIds(), (std::set<std::string>{"a", "b"}));
}

TEST(LocationStoreTest, AddUpdateDelete) {
  LocationStore store;
  const std::string first = store.addLocation("");
  const std::string second = store.addLocation("Harbour");
  EXPECT_EQ(store.find(first)->value["name"], "New Location");
  ASSERT_TRUE(store.updateLocation(second, json{{"description", "Grey water."}}).ok());
  EXPECT_FALSE(store.updateLocation(second, json{{"name", 3}}).ok());
  ASSERT_TRUE(store.setActive(second));
  auto deleted = store.deleteLocation(second);
  ASSERT_TRUE(deleted.ok());
  EXPECT_FALSE(deleted.value->has_value()); // never saved: no file
  // second was last in the list, so the selection falls back to the one before.
  EXPECT_EQ(store.activeId(), first);
  const json page = store.toJson();
  EXPECT_EQ(page["locations"].size(), 1u);
  // This form says createdAt, while stored location records use created.
  EXPECT_TRUE(page["locations"][0].contains("createdAt"));
}

} // namespace
} // namespace folio::planning
