/*
 * Checks that records survive the trip to JSON and back, that absent fields get defaults, and that
 * wrong ones give a message naming the record and what is wrong. The readers return a Result, so a
 * test asks ok() before value() and goes to error() for the message. Sections are also checked for
 * their allowed types and labels.
 */
#include "model/ids.h"
#include "model/records.h"
#include "model/sections.h"

#include <gtest/gtest.h>

namespace folio::model {
namespace {

TEST(Records, SceneJsonRoundTripKeepsUnknownKeys) {
  Scene scene = createScene(std::string("chap"), 2);
  scene.title = "Arrival";
  scene.content = "<p>Hi</p>";
  scene.wordCount = 1;
  scene.locationId = "loc";
  scene.characters = {"c1", "c2"};
  scene.headerVisibility = std::map<std::string, bool>{{"date", false}};
  scene.narrativeBeats = Json::array({{{"beat", "x"}}});
  scene.lastCursorPos = 42;
  scene.filename = "001-arrival.md";
  Json json = toJson(scene);
  EXPECT_EQ(json["_filename"], "001-arrival.md");
  // An unset optional is written as null, not left out.
  EXPECT_TRUE(json["timelineDate"].is_null());
  json["futureField"] = {{"kept", true}};
  const Result<Scene> back = sceneFromJson(json);
  ASSERT_TRUE(back.ok()) << back.error().message;
  // Exactly one key ends up in extra: the known ones, _filename included, must not leak into it.
  EXPECT_EQ(back.value().extra, Json({{"futureField", {{"kept", true}}}}));
  Scene expected = scene;
  // The original never had futureField, so extra is copied over before the whole records are
  // compared.
  expected.extra = back.value().extra;
  EXPECT_EQ(back.value(), expected);
  EXPECT_EQ(toJson(back.value())["futureField"]["kept"], true);
}

TEST(Records, DefaultsForMissingFields) {
  // A null title is accepted, not refused as a wrong type, and a chapter needs no more than its
  // id.
  const Result<Chapter> chapter = chapterFromJson({{"id", "c"}, {"title", nullptr}});
  ASSERT_TRUE(chapter.ok());
  EXPECT_EQ(chapter.value().chapterType, "chapter");
  EXPECT_EQ(chapter.value().status, "draft");
  EXPECT_FALSE(chapter.value().partId);
  EXPECT_TRUE(chapter.value().tensionPlot.is_array());
  EXPECT_TRUE(parseTimestamp(chapter.value().createdAt));
  // Project info has no required key: an empty object is enough.
  const Result<ProjectInfo> project = projectInfoFromJson(Json::object());
  ASSERT_TRUE(project.ok());
  EXPECT_EQ(project.value().projectTitle, "Untitled Project");
  EXPECT_EQ(project.value().trimSize, "5.5x8.5");
}

TEST(Records, ErrorsNameTheField) {
  EXPECT_EQ(sceneFromJson({{"id", "s"}, {"wordCount", "many"}}).error().message,
            "The scene field \"wordCount\" must be a whole number.");
  EXPECT_EQ(chapterFromJson({{"title", "x"}}).error().message, "A chapter has no id.");
  EXPECT_EQ(partFromJson(Json::array()).error().message, "A part must be a JSON object.");
  EXPECT_EQ(sectionFromJson({{"id", "s"}, {"category", "middle"}}).error().message,
            "The section field \"category\" must be \"front\" or \"back\".");
  EXPECT_EQ(chapterFromJson({{"id", "c"}, {"tone", "sad"}}).error().message,
            "The chapter field \"tone\" must be a list.");
}

TEST(Sections, TypesLabelsAndCreation) {
  EXPECT_TRUE(isValidSectionType("dedication", SectionCategory::Front));
  EXPECT_FALSE(isValidSectionType("dedication", SectionCategory::Back));
  EXPECT_TRUE(isValidSectionType("about-author", SectionCategory::Back));
  EXPECT_EQ(getSectionLabel("table-of-contents"), "Table of Contents");
  EXPECT_EQ(getSectionLabel("authors-note"), "Author's Note");
  // Built from the type word by word, hence the capital in Of; Table of Contents above shows a
  // fixed label.
  EXPECT_EQ(getSectionLabel("list-of-maps"), "List Of Maps");
  const Section section = createSection("epigraph", SectionCategory::Front, 3);
  EXPECT_TRUE(isValidId(section.id));
  EXPECT_EQ(section.order, 3);
  EXPECT_EQ(section.wordCount, 0);
  // Both times must come from one reading of the clock, as two could differ by a millisecond.
  EXPECT_EQ(section.createdAt, section.modifiedAt);
  EXPECT_FALSE(section.filename);
  const Result<Section> back = sectionFromJson(toJson(section));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), section);
}

} // namespace
} // namespace folio::model
