/*
 * Checks how project data is loaded, edited, written back as settings JSON and reset. Each test
 * builds or alters a sample ProjectData, loads it into the shared `state`, then calls setters and
 * reads the manuscript, project fields, view settings and selection. Loading fills gaps and
 * ignores unusable settings, whereas setters mostly refuse bad values with an error. Two dirty
 * flags are told apart: isDirty for edits of the project and navDirty for view state that is saved
 * without counting as unsaved work.
 */
#include "editor_fixture.h"

#include <gmock/gmock.h>

namespace folio::editing::testing {
namespace {

class Project : public EditorTest {};

TEST_F(Project, LoadingWithoutPartsMakesPartOneForChaptersOutsideParts) {
  ProjectData data = sampleProject();
  // An absent list of parts is what makes loading create one. Chapters A and C also lose their
  // part ids below, so there is something to put in it.
  data.parts.reset();
  data.chapters[2].partId.reset();
  data.chapters[0].partId.reset();
  load(data);
  const auto& parts = state.manuscript().parts;
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].title, "Part One");
  EXPECT_EQ(parts[0].order, 0);
  EXPECT_EQ(parts[0].createdAt, "2024-01-01T00:00:00.001Z");
  EXPECT_EQ(state.findChapter("A")->partId, parts[0].id);
  EXPECT_EQ(state.findChapter("C")->partId, parts[0].id);
  EXPECT_EQ(state.findChapter("B")->partId, "P1"); // kept as stored
  // Creating the part and assigning chapters to it is a repair made by loading, not an edit, so
  // neither flag may be set.
  EXPECT_FALSE(state.dirty().isDirty);
  EXPECT_FALSE(state.dirty().navDirty);
}

TEST_F(Project, LoadingKeepsGivenPartsAndChaptersOutsideThem) {
  ProjectData data = sampleProject();
  // With parts given, a chapter without a part is legitimate, as with this prologue, and must not
  // be moved into one.
  data.chapters.insert(data.chapters.begin(), chapter("PRO", std::nullopt));
  data.chapters[0].chapterType = "prologue";
  load(data);
  EXPECT_EQ(state.manuscript().parts.size(), 2u);
  EXPECT_FALSE(state.findChapter("PRO")->partId);
}

TEST_F(Project, LoadingRestoresTheSavedSelectionWhenItStillExists) {
  struct Case {
    const char* name;
    Json settings;
    std::optional<std::string> chapter;
    std::optional<std::string> scene;
  };
  // The fallback goes level by level. A missing scene gives the first scene of the saved chapter
  // (C, c1), while a missing chapter gives the first chapter and its first scene (A, a1).
  const std::vector<Case> cases = {
      {"both exist", {{"activeChapterId", "C"}, {"activeSceneId", "c2"}}, "C", "c2"},
      {"scene gone", {{"activeChapterId", "C"}, {"activeSceneId", "zz"}}, "C", "c1"},
      {"chapter gone", {{"activeChapterId", "zz"}}, "A", "a1"},
      {"nothing saved", Json::object(), "A", "a1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectData data = sampleProject();
    data.settings = c.settings;
    // A saved view is deliberately present in each case: loading must ignore it and open on
    // "write" with the drawer open.
    data.settings["activeView"] = "cards";
    load(data);
    EXPECT_EQ(state.selection().activeChapterId, c.chapter);
    EXPECT_EQ(state.selection().activeSceneId, c.scene);
    EXPECT_EQ(state.selection().activeView, "write");
    EXPECT_EQ(state.selection().activeRailItem, "write");
    EXPECT_TRUE(state.selection().drawerOpen);
  }
  // A project with no chapters has nothing to select, so both ids stay unset while title and trim
  // size take their defaults.
  ProjectData empty;
  load(empty);
  EXPECT_FALSE(state.selection().activeChapterId);
  EXPECT_FALSE(state.selection().activeSceneId);
  EXPECT_EQ(state.project().projectTitle, "Untitled Project");
  EXPECT_EQ(state.project().trimSize, "5.5x8.5");
}

TEST_F(Project, StoredSettingsAreReadAndWrittenBack) {
  // These values mostly differ from the defaults, so a setting that is not read or not written
  // back shows up in the comparison. The chapter and scene ids must exist in the sample project,
  // or loading would replace them and the round trip would fail.
  const Json stored = {
      {"ai",
       {{"voice", {{"profile", "warm"}}},
        {"skipCostConfirm", true},
        {"proofreadDisabledCategories", {"style"}},
        {"epubCoverSaved", true}}},
      {"trimSize", "6x9"},
      {"facingPages", true},
      {"continuousScrollEnabled", false},
      {"sceneMarkersEnabled", false},
      {"sceneHeaderOrder", {"date", "title"}},
      {"sceneHeaderVisibility", {{"date", false}}},
      {"showSceneNumbers", true},
      {"sidebarWidth", 320},
      {"sidebarCollapsed", true},
      {"collapsedPartIds", {"P2"}},
      {"expandedNavGroup", nullptr},
      {"typewriterScrolling", true},
      {"focusHighlight", "sentence"},
      {"activeChapterId", "B"},
      {"activeSceneId", "b1"},
      {"labels", {{"chapter", "Room"}}},
      {"customOrnaments", {{{"id", "o1"}, {"name", "Leaf"}}}},
      {"autoBackup",
       {{"enabled", false}, {"directory", "/b"}, {"intervalMinutes", 15}, {"maxBackups", 3}}},
      {"cloudSync", false},
      {"cloudSyncWarningSnoozed", true},
  };
  ProjectData data = sampleProject();
  data.settings = stored;
  load(data);
  EXPECT_EQ(state.project().trimSize, "6x9");
  EXPECT_EQ(state.project().projectLabels->chapter, "Room");
  // A stored null means that no group is expanded. It differs from a missing key, which gives
  // "body" as checked further down, so null has to be written back as well.
  EXPECT_FALSE(state.viewSettings().expandedNavGroup);
  EXPECT_EQ(state.projectSettingsJson(), stored);

  // Defaults are written only where the rules say so.
  load(sampleProject());
  // The ids come from the selection made on loading, not from stored settings. View settings left
  // at their defaults, such as the sidebar width, are not written, but "ai", the trim size and
  // cloudSync are.
  EXPECT_EQ(state.projectSettingsJson(), Json({{"ai", Json::object()},
                                               {"trimSize", "5.5x8.5"},
                                               {"activeChapterId", "A"},
                                               {"activeSceneId", "a1"},
                                               {"cloudSync", true}}));
  EXPECT_EQ(state.viewSettings().expandedNavGroup, "body");
}

TEST_F(Project, LegacyCustomOrnamentsAreMigratedAndMistypedSettingsIgnored) {
  ProjectData data = sampleProject();
  // The old "category" becomes the first tag unless the tags already hold it: "floral" with
  // ["leaf"] gives ["floral","leaf"], while "floral" with ["floral"] stays a single tag. The entry
  // without an id is dropped.
  data.settings = {{"customOrnaments",
                    {{{"id", "o1"}, {"category", "floral"}, {"tags", {"leaf"}}},
                     {{"id", "o2"}, {"category", "floral"}, {"tags", {"floral"}}},
                     {{"name", "no id"}}}},
                   {"sidebarWidth", "wide"},
                   {"expandedNavGroup", "sideways"},
                   {"cloudSync", "yes"}};
  load(data);
  EXPECT_EQ(state.projectSettings().customOrnaments,
            Json::parse(R"([{"id":"o1","tags":["floral","leaf"]},{"id":"o2","tags":["floral"]}])"));
  // Bad settings fall back to defaults one by one instead of failing the load. That covers a wrong
  // type ("wide") as well as a string that names no known group ("sideways").
  EXPECT_EQ(state.viewSettings().sidebarWidth, kDefaultSidebarWidth);
  EXPECT_EQ(state.viewSettings().expandedNavGroup, "body");
  EXPECT_TRUE(state.projectSettings().cloudSync);
}

TEST_F(Project, ProjectDataFromJson) {
  Json json = {{"project", {{"projectId", "p"}, {"projectTitle", "T"}}},
               {"parts", nullptr},
               {"chapters", {{{"id", "A"}, {"title", "One"}}}},
               {"scenes", {{{"id", "a1"}, {"chapterId", "A"}, {"order", 0}}}},
               {"frontMatter", {{{"id", "f"}, {"type", "dedication"}, {"category", "back"}}}},
               {"settings", {{"sidebarWidth", 300}}}};
  const auto parsed = projectDataFromJson(json);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // A null list reads as absent, not as empty, so the load below still creates "Part One".
  EXPECT_FALSE(parsed.value().parts);
  // The list an item stands in decides its category; the "back" stored in the item is overruled.
  EXPECT_EQ(parsed.value().frontMatter[0].category, model::SectionCategory::Front);
  load(parsed.value());
  EXPECT_EQ(state.manuscript().parts[0].title, "Part One");
  EXPECT_EQ(state.viewSettings().sidebarWidth, 300);

  // Changes only the source JSON; the message then counts items from 1, so index 0 is reported as
  // item 1.
  json["scenes"][0]["order"] = "first";
  const auto bad = projectDataFromJson(json);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "Item 1 of \"scenes\" could not be read: The scene field \"order\" must be "
            "a whole number.");
  EXPECT_FALSE(projectDataFromJson(Json::array()).ok());
}

TEST_F(Project, ProjectFieldSettersAreEditsOfTheProject) {
  load();
  const auto titled = state.updateProjectTitle("New Title");
  ASSERT_TRUE(titled.ok());
  EXPECT_EQ(state.project().projectTitle, "New Title");
  // The change set names the edited field, so a listener can tell what to refresh.
  EXPECT_EQ(titled.changes.fields, std::set<std::string>({"projectTitle"}));
  EXPECT_TRUE(state.dirty().isDirty);

  // An empty optional text field is stored as unset, not as an empty string. Trim size is not
  // optional, so an empty value is refused there.
  ASSERT_TRUE(state.updateProjectSubtitle(std::string("")).ok());
  EXPECT_FALSE(state.project().projectSubtitle);
  ASSERT_TRUE(state.updateProjectAuthor(std::string("Ann")).ok());
  EXPECT_EQ(state.project().projectAuthor, "Ann");
  ASSERT_TRUE(state.updateProjectGenre(std::string("")).ok());
  EXPECT_FALSE(state.project().projectGenre);
  EXPECT_FALSE(state.updateTrimSize("").ok());

  // Empty labels count as unset, and when none is left the whole label object is removed. One
  // non-empty label is enough to keep it.
  ASSERT_TRUE(state.updateProjectLabels(model::StructuralLabels{"", "", std::nullopt}).ok());
  EXPECT_FALSE(state.project().projectLabels);
  ASSERT_TRUE(
      state.updateProjectLabels(model::StructuralLabels{std::nullopt, "Room", std::nullopt}).ok());
  EXPECT_EQ(state.project().projectLabels->chapter, "Room");

  // The argument is a patch: only the named key changes, and `enabled` is still true afterwards.
  ASSERT_TRUE(state.updateAutoBackup({{"intervalMinutes", 5}}).ok());
  EXPECT_EQ(state.projectSettings().autoBackup->intervalMinutes, 5);
  EXPECT_TRUE(state.projectSettings().autoBackup->enabled);
  // One case each for a number out of range, a wrong type and an unknown key.
  for (const Json& bad :
       {Json{{"intervalMinutes", 0}}, Json{{"maxBackups", "ten"}}, Json{{"colour", "red"}}}) {
    EXPECT_FALSE(state.updateAutoBackup(bad).ok()) << bad.dump();
  }

  ASSERT_TRUE(state.setAiResult("blurbs", Json::array({"A thrilling tale"})).ok());
  EXPECT_EQ(state.projectSettingsJson()["ai"]["blurbs"], Json::array({"A thrilling tale"}));
  // Null removes the key itself, so no null is left behind in the saved JSON.
  ASSERT_TRUE(state.setAiResult("blurbs", nullptr).ok());
  EXPECT_FALSE(state.projectSettingsJson()["ai"].contains("blurbs"));
  // Only known result names are accepted, which keeps arbitrary keys out of the settings.
  EXPECT_FALSE(state.setAiResult("apiKey", "x").ok());
}

TEST_F(Project, TrimSizeIsOneOfTheFiveAndAnythingElseLeavesItAlone) {
  load();
  // The order matters: "us-letter" comes last, so it is the value that the refused calls below
  // must leave in place.
  for (const char* id : {"5x8", "5.5x8.5", "6x9", "a5", "us-letter"}) {
    const auto set = state.updateTrimSize(id);
    ASSERT_TRUE(set.ok()) << id;
    EXPECT_EQ(state.project().trimSize, id);
    EXPECT_EQ(set.changes.fields, std::set<std::string>({"trimSize"}));
  }
  // Matching is exact, so another letter case or a trailing space is enough for a refusal.
  for (const char* bad : {"", "6X9", "6x9 ", "A5", "7x10", "letter", "../6x9"}) {
    const auto refused = state.updateTrimSize(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error->code, codes::kInvalidArgument);
    EXPECT_FALSE(refused.error->message.empty());
    EXPECT_EQ(state.project().trimSize, "us-letter") << bad;
  }
}

TEST_F(Project, ViewStateIsSavedWithoutReadingAsUnsaved) {
  load();
  ASSERT_TRUE(state.togglePartCollapsed("P1").ok());
  EXPECT_EQ(state.viewSettings().collapsedPartIds, Ids({"P1"}));
  ASSERT_TRUE(state.setExpandedNavGroup(std::nullopt).ok());
  // A width outside the range is clamped and the call succeeds, unlike an unknown highlight or nav
  // group, which is an error.
  ASSERT_TRUE(state.setSidebarWidth(100).ok());
  EXPECT_EQ(state.viewSettings().sidebarWidth, kMinSidebarWidth);
  ASSERT_TRUE(state.setSidebarWidth(9000).ok());
  EXPECT_EQ(state.viewSettings().sidebarWidth, kMaxSidebarWidth);
  ASSERT_TRUE(state.toggleSidebar().ok());
  ASSERT_TRUE(state.setFocusHighlight("paragraph").ok());
  EXPECT_FALSE(state.setFocusHighlight("word").ok());
  EXPECT_FALSE(state.setExpandedNavGroup(std::string("middle")).ok());
  EXPECT_FALSE(state.togglePartCollapsed("P9").ok());
  EXPECT_TRUE(state.dirty().navDirty);
  // None of the calls above, accepted or refused, may make the project read as unsaved.
  EXPECT_FALSE(state.dirty().isDirty);
  // The second toggle removes the id that the first one added.
  ASSERT_TRUE(state.togglePartCollapsed("P1").ok());
  EXPECT_TRUE(state.viewSettings().collapsedPartIds.empty());
}

TEST_F(Project, RailItemsAndViews) {
  load();
  ASSERT_TRUE(state.setActiveRailItem("organize").ok());
  EXPECT_EQ(state.selection().activeView, "structure-dashboard");
  ASSERT_TRUE(state.setActiveView("cards").ok());
  ASSERT_TRUE(state.setActiveRailItem("insights").ok());
  EXPECT_EQ(state.selection().activeView, "key-findings");
  EXPECT_EQ(state.selection().activeRailItem, "insights");
  EXPECT_TRUE(state.selection().drawerOpen);
  // Choosing the item that is already active toggles the drawer and leaves the view alone.
  ASSERT_TRUE(state.setActiveRailItem("insights").ok());
  EXPECT_FALSE(state.selection().drawerOpen);
  EXPECT_EQ(state.selection().activeView, "key-findings");
  ASSERT_TRUE(state.setActiveRailItem("insights").ok()); // reopens the drawer
  EXPECT_TRUE(state.selection().drawerOpen);

  ASSERT_TRUE(state.setActiveRailItem("style").ok());
  // The drawer was open before this, so "style" closes it rather than merely leaving it shut.
  EXPECT_FALSE(state.selection().drawerOpen);
  ASSERT_TRUE(state.setActiveRailItem("style").ok());
  EXPECT_EQ(state.selection().activeView, "style");
  EXPECT_FALSE(state.setActiveRailItem("settings").ok());

  // Works the other way round from a rail item: the view decides which item becomes active.
  ASSERT_TRUE(state.navigateToView("relationship-map").ok());
  EXPECT_EQ(state.selection().activeRailItem, "insights");
  EXPECT_TRUE(state.selection().drawerOpen);
  // An unknown view is still opened, but with no rail item to match it the previous one stays
  // active.
  ASSERT_TRUE(state.navigateToView("mystery-view").ok());
  EXPECT_EQ(state.selection().activeView, "mystery-view");
  EXPECT_EQ(state.selection().activeRailItem, "insights");

  EXPECT_FALSE(state.setSubTab("unknownTab", "x").ok());
  ASSERT_TRUE(state.setSubTab("voiceActiveTab", "drift").ok());
  EXPECT_EQ(state.selection().subTabs.at("voiceActiveTab"), "drift");
}

TEST_F(Project, ResetReturnsToTheInitialState) {
  ProjectData data = sampleProject();
  // Both values differ from the defaults, so the checks at the end prove that reset() restores
  // them instead of finding them untouched.
  data.settings = {{"cloudSync", false}, {"sidebarWidth", 300}};
  load(data);
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>x</p>").ok());
  ASSERT_TRUE(state.navigateToView("cards").ok());
  const auto reset = state.reset();
  ASSERT_TRUE(reset.ok());
  EXPECT_TRUE(reset.changes.reset);
  EXPECT_TRUE(state.manuscript().chapters.empty());
  EXPECT_FALSE(state.project().projectId);
  EXPECT_EQ(state.selection(), Selection());
  EXPECT_EQ(state.dirty(), DirtyState());
  EXPECT_TRUE(state.projectSettings().cloudSync);
  EXPECT_EQ(state.viewSettings(), ViewSettings());
}

} // namespace
} // namespace folio::editing::testing
