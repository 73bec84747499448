/*
 * Checks how the editing state adds, deletes, reorders, updates and selects front and back matter
 * sections. The two lists are numbered separately from 0, and an operation on one must leave the
 * other alone. Tests load the sample project, act on the shared state and compare list order,
 * dirty ids and selection, where an active section and an active chapter exclude each other.
 */
#include "editor_fixture.h"

namespace folio::editing::testing {
namespace {

using model::SectionCategory;

class Sections : public EditorTest {
protected:
  // Joins each id with its stored order, in list position, so one comparison covers both: "f2:0",
  // "f3:1" fails if the list is right but a number is stale.
  Ids ids(SectionCategory category) const {
    Ids out;
    const auto& list = category == SectionCategory::Front ? state.manuscript().frontMatter
                                                          : state.manuscript().backMatter;
    for (const auto& s : list)
      out.push_back(s.id + ":" + std::to_string(s.order));
    return out;
  }
};

TEST_F(Sections, AddSectionTakesTheCategorysFirstTypeAndBecomesTheSelection) {
  load();
  // With no type given the back matter falls back to "afterword". The sample already holds k1 at
  // order 0, so the new section gets 1 and k1 stays clean.
  const auto added = state.addSection(SectionCategory::Back);
  ASSERT_TRUE(added.ok());
  const model::Section* s = state.getSectionById(added.value);
  EXPECT_EQ(s->type, "afterword");
  EXPECT_EQ(s->category, SectionCategory::Back);
  EXPECT_EQ(s->order, 1);
  EXPECT_EQ(state.dirty().dirtySectionIds, IdSet({added.value}));
  EXPECT_EQ(state.selection().activeSectionId, added.value);
  EXPECT_EQ(state.selection().activeSectionCategory, SectionCategory::Back);
  EXPECT_FALSE(state.selection().activeChapterId);
  EXPECT_FALSE(state.selection().activeSceneId);
  EXPECT_EQ(state.getActiveSection()->id, added.value);

  const auto typed = state.addSection(SectionCategory::Front, std::string("epigraph"));
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(state.getSectionById(typed.value)->type, "epigraph");

  // A type belongs to one category, so a back matter type is refused here and the list stays at
  // three: two from the sample plus the epigraph.
  const auto wrong = state.addSection(SectionCategory::Front, std::string("afterword"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error->message, "\"afterword\" is not a section type of the front matter.");
  EXPECT_EQ(state.manuscript().frontMatter.size(), 3u);
}

TEST_F(Sections, DeleteSectionRenumbersItsListAndMovesTheSelection) {
  ProjectData data = sampleProject();
  data.frontMatter.push_back(section("f3", "epigraph", SectionCategory::Front, 2));
  data.frontMatter[0].filename = "001--title-page.md";
  load(data);
  ASSERT_TRUE(state.setActiveSection(std::string("f1"), SectionCategory::Front).ok());

  // f1 was selected, so f2, which takes over its position, becomes the selection; both remaining
  // sections shift down by one and turn dirty.
  const auto removed = state.deleteSection("f1");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed.value.category, SectionCategory::Front);
  EXPECT_EQ(removed.value.filename, "001--title-page.md");
  EXPECT_EQ(ids(SectionCategory::Front), Ids({"f2:0", "f3:1"}));
  EXPECT_EQ(state.dirty().dirtySectionIds, IdSet({"f2", "f3"}));
  EXPECT_EQ(state.selection().activeSectionId, "f2");

  // Without a category the section is found by its id alone. k1 is the last of the back matter, so
  // deleting it clears the selection instead of jumping to the front matter.
  ASSERT_TRUE(state.setActiveSection(std::string("k1"), std::nullopt).ok());
  ASSERT_TRUE(state.deleteSection("k1").ok());
  EXPECT_FALSE(state.selection().activeSectionId);
  EXPECT_FALSE(state.selection().activeSectionCategory);
  EXPECT_FALSE(state.deleteSection("k1").ok());
}

TEST_F(Sections, ReorderSectionsMarksTheWholeList) {
  ProjectData data = sampleProject();
  data.frontMatter.push_back(section("f3", "epigraph", SectionCategory::Front, 2));
  load(data);
  ASSERT_TRUE(state.reorderSections(SectionCategory::Front, "f3", "f1").ok());
  EXPECT_EQ(ids(SectionCategory::Front), Ids({"f3:0", "f1:1", "f2:2"}));
  EXPECT_EQ(state.dirty().dirtySectionIds, IdSet({"f1", "f2", "f3"}));

  // Clears the marks of the first reorder, so that the final isDirty check speaks for the two
  // calls that move nothing.
  ASSERT_TRUE(state.markAllClean().ok());
  // A section of the other list, or the same id twice, moves nothing.
  const auto across = state.reorderSections(SectionCategory::Front, "f1", "k1");
  EXPECT_TRUE(across.changes.empty());
  EXPECT_TRUE(state.reorderSections(SectionCategory::Front, "f1", "f1").changes.empty());
  EXPECT_FALSE(state.dirty().isDirty);
}

TEST_F(Sections, UpdateSectionAndItsContent) {
  load();
  ASSERT_TRUE(state.updateSection("f2", {{"type", "epigraph"}}).ok());
  EXPECT_EQ(state.getSectionById("f2")->type, "epigraph");
  // Category and order decide the list and the place in it, so they cannot be set as plain fields.
  EXPECT_FALSE(state.updateSection("f2", {{"category", "back"}}).ok());
  EXPECT_FALSE(state.updateSection("f2", {{"order", 4}}).ok());
  ASSERT_TRUE(state.updateSectionContent("f2", "<p>For my mother</p>").ok());
  EXPECT_EQ(state.getSectionById("f2")->wordCount, 3);
  EXPECT_EQ(state.getSectionGroupWordCount(SectionCategory::Front), 3);
  EXPECT_EQ(state.dirty().dirtySectionIds, IdSet({"f2"}));
  EXPECT_TRUE(state.dirty().isDirty);
}

TEST_F(Sections, SelectingASectionClearsTheChapterAndTheOtherWayRound) {
  load();
  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  ASSERT_TRUE(state.setActiveSection(std::string("k1"), std::nullopt).ok());
  EXPECT_EQ(state.selection().activeSectionCategory, SectionCategory::Back);
  EXPECT_FALSE(state.selection().activeChapterId);
  EXPECT_FALSE(state.selection().activeSceneId);
  // A category that contradicts the section's own is refused, although the id exists.
  EXPECT_FALSE(state.setActiveSection(std::string("k1"), SectionCategory::Front).ok());
  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  EXPECT_FALSE(state.selection().activeSectionId);
}

} // namespace
} // namespace folio::editing::testing
