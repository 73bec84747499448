/*
 * Checks how flat lists of scenes and chapters become what a reader sees: story order, part groups
 * and the header above a scene. A scene without its own place, date or label takes it from earlier
 * scenes of its chapter. Header lines are built from that context in a given field order, filtered
 * by visibility, and then thinned against the lines of the scene before. The two builder functions
 * set what these cases need and leave other fields at their defaults.
 */
#include "model/manuscript.h"
#include "model/scene_header.h"

#include <gtest/gtest.h>

namespace folio::model {
namespace {

Scene scene(std::string id, std::optional<std::string> chapter, int order,
            std::optional<std::string> location = std::nullopt,
            std::optional<std::string> date = std::nullopt,
            std::optional<std::string> label = std::nullopt) {
  Scene s;
  s.id = std::move(id);
  s.chapterId = std::move(chapter);
  s.order = order;
  s.locationId = std::move(location);
  s.timelineDate = std::move(date);
  s.timelineLabel = std::move(label);
  return s;
}

Chapter chapter(std::string id, std::optional<std::string> part) {
  Chapter c;
  c.id = std::move(id);
  c.partId = std::move(part);
  return c;
}

TEST(Manuscript, TypeByWordCount) {
  // A lower bound belongs to the longer type: 7'499 words are a Short Story, 7'500 a Novelette.
  const std::pair<long long, const char*> cases[] = {
      {0, "Flash Fiction"}, {999, "Flash Fiction"}, {1'000, "Short Story"}, {7'499, "Short Story"},
      {7'500, "Novelette"}, {17'500, "Novella"},    {39'999, "Novella"},    {40'000, "Novel"}};
  for (const auto& [words, type] : cases)
    EXPECT_EQ(getManuscriptType(words), type) << words;
}

TEST(Manuscript, GlobalSceneOrder) {
  const std::vector<Chapter> chapters = {chapter("c2", std::nullopt), chapter("c1", std::nullopt)};
  // Chapters count in list order, c2 before c1, and scenes within one by order, so a (1) follows c
  // (0). The scene without a chapter and the one whose chapter does not exist are left out.
  const std::vector<Scene> scenes = {scene("a", "c1", 1), scene("b", "c2", 0), scene("c", "c1", 0),
                                     scene("u", std::nullopt, 0), scene("x", "gone", 0)};
  std::vector<std::string> ids;
  for (const Scene* s : getGlobalSceneOrder(chapters, scenes))
    ids.push_back(s->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Manuscript, ChaptersByPart) {
  Part p1, p2, p3;
  p1.id = "p1";
  p2.id = "p2";
  p3.id = "p3";
  const std::vector<Part> parts = {p1, p2, p3};
  // Groups are runs of neighbouring chapters, not one per part: d comes after c of p2, so p1 gets
  // a second group. p3 has no chapters and still gets an empty group at the end.
  const std::vector<Chapter> chapters = {chapter("pro", std::nullopt), chapter("a", "p1"),
                                         chapter("b", "p1"), chapter("c", "p2"),
                                         chapter("d", "p1")};
  const auto groups = getChaptersByPart(chapters, parts);
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[0].part, nullptr);
  EXPECT_EQ(groups[0].chapters.size(), 1u);
  // A group points at the element in parts, so parts must outlive the groups.
  EXPECT_EQ(groups[1].part, &parts[0]);
  EXPECT_EQ(groups[1].chapters.size(), 2u);
  EXPECT_EQ(groups[2].part, &parts[1]);
  EXPECT_EQ(groups[3].part, &parts[0]);
  EXPECT_EQ(groups[4].part, &parts[2]);
  EXPECT_TRUE(groups[4].chapters.empty());
  EXPECT_TRUE(showPartRows(parts));
  EXPECT_FALSE(showPartRows({p1}));
}

TEST(SceneContext, InheritsWithinAChapterOnly) {
  // s3 stands first in the list but last in its chapter, so inheritance has to follow order, not
  // list position.
  const std::vector<Scene> scenes = {
      scene("s3", "c1", 2, std::nullopt, "", "Dusk"),
      scene("s1", "c1", 0, "london", "1 May", std::nullopt),
      scene("s2", "c1", 1, "", std::nullopt, "Noon"),
      scene("t1", "c2", 0),
      scene("u", std::nullopt, 0, "paris"),
  };
  struct Case {
    const char* id;
    SceneContext expected;
  };
  const Case cases[] = {
      {"s1", {"london", "1 May", std::nullopt}},
      // Empty strings count as unset, so the values before them stay in force.
      {"s2", {"london", "1 May", "Noon"}},
      {"s3", {"london", "1 May", "Dusk"}},
      {"t1", {}},
      {"u", {"paris", std::nullopt, std::nullopt}},
      {"missing", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getEffectiveSceneContext(scenes, c.id), c.expected) << c.id;
}

TEST(SceneHeader, TitleCase) {
  // Text in mixed case is left as typed, or McAllister would become Mcallister. A new word also
  // starts after a hyphen, slash or dash.
  const std::pair<const char*, const char*> cases[] = {
      {"LONDON", "London"},
      {"new york", "New York"},
      {"McAllister's Pub", "McAllister's Pub"},
      {"SAINT-ÉTIENNE/LYON", "Saint-Étienne/Lyon"},
      {"DAY ONE\xE2\x80\x94NIGHT", "Day One\xE2\x80\x94Night"},
      {"1 MAY 1940", "1 May 1940"},
      {"", ""}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(toTitleCase(in), out) << in;
}

TEST(SceneHeader, LinesOrderAndVisibility) {
  // s2 has no place, date or label of its own, so all but its title must come from s1.
  std::vector<Scene> scenes = {scene("s1", "c1", 0, "loc1", "1 MAY", "morning"),
                               scene("s2", "c1", 1), scene("s3", "c1", 2, "dangling")};
  scenes[1].title = "the reckoning";
  const LocationNames names = [](std::string_view id) -> std::optional<std::string> {
    if (id == "loc1")
      return "LONDON";
    return std::nullopt;
  };
  // Without a setting the order is title, location, date, timeline, and none of them is hidden.
  const auto order = getEffectiveHeaderOrder(std::nullopt);
  const auto visibility = getEffectiveHeaderVisibility(std::nullopt);
  const auto lines = resolveSceneHeaderLines(scenes[1], scenes, names, order, visibility);
  EXPECT_EQ(lines, (std::vector<HeaderLine>{{HeaderField::Title, "The Reckoning"},
                                            {HeaderField::Location, "London"},
                                            {HeaderField::Date, "1 May"},
                                            {HeaderField::Timeline, "Morning"}}));
  // A location that no longer exists shows the inherited one.
  EXPECT_EQ(resolveSceneHeaderLines(scenes[2], scenes, names, {HeaderField::Location}, visibility),
            (std::vector<HeaderLine>{{HeaderField::Location, "London"}}));

  const auto projectOrder =
      getEffectiveHeaderOrder(std::vector<std::string>{"date", "bogus", "title", "date"});
  // The unknown name is skipped and the second date ignored, so a bad setting cannot print a line
  // twice.
  EXPECT_EQ(projectOrder, (std::vector<HeaderField>{HeaderField::Date, HeaderField::Title}));
  // A field the map does not name stays visible, so only the date line goes.
  const auto hidden = getEffectiveHeaderVisibility(std::map<std::string, bool>{{"date", false}});
  EXPECT_EQ(resolveSceneHeaderLines(scenes[1], scenes, names, projectOrder, hidden),
            (std::vector<HeaderLine>{{HeaderField::Title, "The Reckoning"}}));

  scenes[1].headerVisibility = std::map<std::string, bool>{{"location", false}};
  // This filter works on lines already resolved: of the four, only the location is dropped.
  EXPECT_EQ(dropHiddenHeaderLines(lines, scenes[1]).size(), 3u);
}

TEST(SceneHeader, DeduplicatesAgainstThePreviousScene) {
  const std::vector<HeaderLine> first = {{HeaderField::Title, "A"},
                                         {HeaderField::Location, "London"}};
  const std::vector<HeaderLine> second = {
      {HeaderField::Title, "A"}, {HeaderField::Location, "London"}, {HeaderField::Date, "1 May"}};
  // The title stays although it equals the one before; the equal location goes, and the date stays
  // because the earlier scene had none.
  EXPECT_EQ(deduplicateHeaderLines(second, &first),
            (std::vector<HeaderLine>{{HeaderField::Title, "A"}, {HeaderField::Date, "1 May"}}));
  // The first scene of a chapter keeps every line.
  EXPECT_EQ(deduplicateHeaderLines(second, nullptr), second);
}

} // namespace
} // namespace folio::model
