/*
 * Covers how structural labels are resolved through their layers, turned into plurals, offered as
 * presets and read from JSON.
 */
#include "model/labels.h"

#include <gtest/gtest.h>

namespace folio::model {
namespace {

TEST(Labels, ThreeLayers) {
  const StructuralLabels global{"Act", std::nullopt, ""};
  const StructuralLabels project{"", "Room", std::nullopt};
  EXPECT_EQ(resolveLabels(std::nullopt), (ResolvedLabels{"Part", "Chapter", "Scene"}));
  // Only the first global label is usable: the chapter is absent and the scene empty, and both
  // come out as defaults.
  EXPECT_EQ(resolveLabels(std::nullopt, global), (ResolvedLabels{"Act", "Chapter", "Scene"}));
  // An empty project label falls back to the global one, an empty global one to the default.
  EXPECT_EQ(resolveLabels(project, global), (ResolvedLabels{"Act", "Room", "Scene"}));
  EXPECT_EQ(resolveLabel(LabelKey::Chapter, project, std::nullopt), "Room");
}

TEST(Labels, Pluralize) {
  // A y after a consonant becomes ies, after a vowel it stays: Story, Day. A label in capitals
  // gets a capital ending, and an empty one stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Scene", "Scenes"},  {"Beat", "Beats"},      {"Story", "Stories"},        {"Day", "Days"},
      {"Box", "Boxes"},     {"Church", "Churches"}, {"Class", "Classes"},        {"Bush", "Bushes"},
      {"ACT", "ACTS"},      {"STORY", "STORIES"},   {"Encounter", "Encounters"}, {"", ""},
      {"Book 2", "Book 2s"}};
  for (const auto& [label, plural] : cases)
    EXPECT_EQ(pluralize(label), plural) << label;
}

TEST(Labels, PresetsAndJson) {
  ASSERT_EQ(genrePresets().size(), 5u);
  EXPECT_EQ(genrePresets()[1].name, "Screenplay");
  EXPECT_EQ(genrePresets()[1].labels, (ResolvedLabels{"Act", "Sequence", "Beat"}));
  EXPECT_EQ(genrePresets()[4].labels, (ResolvedLabels{"Section", "Room", "Encounter"}));
  // The 3 is no string, so it is dropped as if unset instead of failing the read; writing back
  // then leaves the key out.
  const StructuralLabels labels = labelsFromJson({{"chapter", "Page"}, {"scene", 3}});
  EXPECT_EQ(labels, (StructuralLabels{std::nullopt, "Page", std::nullopt}));
  EXPECT_EQ(toJson(labels), nlohmann::json({{"chapter", "Page"}}));
}

} // namespace
} // namespace folio::model
