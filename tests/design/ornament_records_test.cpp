/*
 * Checks the records behind an author's own ornaments: images made from an imported file, copies
 * between a project and the global collection, and the per-chapter overrides kept as JSON. The
 * functions tested take values and return new ones or an error. For an image, saving and importing
 * also return the pair of paths to copy between, so the folders named here are only text. Override
 * tests pass the result of one call into the next, with null standing for no overrides at all.
 */
#include "design/ornament_overrides.h"
#include "design/ornament_records.h"

#include "test_resources.h"

#include <gtest/gtest.h>

namespace folio::design {
namespace {

TEST(ImageOrnaments, ImportedFileWithoutANameIsNamedAfterTheFile) {
  std::string id = newImageOrnamentId();
  // The twelve characters are the four of "img-" and eight more that differ from call to call.
  ASSERT_EQ(id.size(), 12u);
  EXPECT_EQ(id.substr(0, 4), "img-");
  EXPECT_TRUE(isValidOrnamentId(id));
  EXPECT_NE(newImageOrnamentId(), id);

  // The name is the file name without its folder and extension. The extension itself is kept in
  // lower case, so Leaf.PNG is stored under the new id with .png.
  auto made = makeImageOrnament(id, "/home/me/Pictures/Leaf.PNG");
  ASSERT_TRUE(made.ok()) << made.error().message;
  const OrnamentDefinition& o = made.value();
  EXPECT_EQ(o.name, "Leaf");
  EXPECT_EQ(o.type, "image");
  EXPECT_EQ(o.value, "assets/ornaments/" + id + ".png");
  EXPECT_EQ(o.previewText, "[Leaf]");
  EXPECT_EQ(o.tags, std::vector<std::string>{"custom"});
  EXPECT_EQ(o.defaultSize, 1.0);
  EXPECT_EQ(o.defaultSpacingAbove, "12pt");
  EXPECT_EQ(o.defaultSpacingBelow, "12pt");

  // A name given by the caller wins over the file name. Backslashes count as separators on every
  // platform, and only the last extension is removed, so my.leaf.svg becomes my.leaf.
  EXPECT_EQ(makeImageOrnament(id, "C:\\art\\my.leaf.svg", "Oak").value().name, "Oak");
  EXPECT_EQ(makeImageOrnament(id, "C:\\art\\my.leaf.svg").value().name, "my.leaf");
  // Without an extension there is nothing to build the stored file name from, and an id that is
  // not valid is refused because it becomes part of a path.
  EXPECT_FALSE(makeImageOrnament(id, "noextension").ok());
  EXPECT_FALSE(makeImageOrnament("../evil", "a.png").ok());
}

struct PathCase {
  const char* value;
  bool ok;
};
class ProjectImagePaths : public ::testing::TestWithParam<PathCase> {};
// A path must name a file directly in assets/ornaments, with forward slashes, a non-empty stem and
// a lower-case extension.
TEST_P(ProjectImagePaths, StayInsideTheOrnamentFolder) {
  EXPECT_EQ(checkProjectImagePath(GetParam().value).ok(), GetParam().ok) << GetParam().value;
}
// Several refused cases begin with the right folder, so checking the prefix alone would not be
// enough. The .PNG case fits with makeImageOrnament, which stores extensions in lower case.
INSTANTIATE_TEST_SUITE_P(Ornaments, ProjectImagePaths,
                         ::testing::Values(PathCase{"assets/ornaments/img-abc12345.png", true},
                                           PathCase{"assets/ornaments/img-abc12345.svg", true},
                                           PathCase{"assets/ornaments/../project.json", false},
                                           PathCase{"assets/ornaments/../../etc/x.png", false},
                                           PathCase{"assets/ornaments/sub/x.png", false},
                                           PathCase{"assets/ornaments/x.png/..", false},
                                           PathCase{"/etc/passwd", false},
                                           PathCase{"assets\\ornaments\\x.png", false},
                                           PathCase{"assets/ornaments/x.PNG", false},
                                           PathCase{"assets/ornaments/.png", false},
                                           PathCase{"assets/other/x.png", false},
                                           PathCase{"", false}));

TEST(GlobalOrnaments, SavingPrefixesOnceAndImportingStripsThePrefix) {
  // The id already has the global prefix, so saving must not turn it into global-global-star. It
  // only adds the global tag after the existing one.
  OrnamentDefinition text = testing::ornament("global-star", "Star", "unicode", "*", "",
                                              std::vector<std::string>{"custom"});
  auto saved = saveOrnamentToGlobal(text, "/data/app");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value().ornament.id, "global-star");
  EXPECT_EQ(saved.value().ornament.tags, (std::vector<std::string>{"custom", "global"}));
  // A text ornament has no file, so there is nothing to copy.
  EXPECT_FALSE(saved.value().copy.has_value());

  // Importing undoes both changes: the id loses its prefix and the global tag is taken out again.
  auto back = importOrnamentFromGlobal(saved.value().ornament, "/data/app");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().ornament.id, "star");
  EXPECT_EQ(back.value().ornament.tags, std::vector<std::string>{"custom"});
}

TEST(GlobalOrnaments, ImageCopiesGoBetweenTheTwoOrnamentFolders) {
  auto made = makeImageOrnament("img-abcdefgh", "Leaf.png");
  ASSERT_TRUE(made.ok());
  // Keys without a field of their own live in extra. An old category left there must not be
  // carried into the global record.
  made.value().extra["category"] = "botanical";
  auto saved = saveOrnamentToGlobal(made.value(), "/data/app");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  const OrnamentDefinition& g = saved.value().ornament;
  EXPECT_EQ(g.id, "global-img-abcdefgh");
  // In the global collection the value is a bare file name and globalPath holds the full path,
  // while a project stores a path relative to its own folder.
  EXPECT_EQ(g.value, "global-img-abcdefgh.png");
  EXPECT_EQ(g.globalPath, "/data/app/ornaments/global-img-abcdefgh.png");
  EXPECT_FALSE(g.extra.contains("category"));
  ASSERT_TRUE(saved.value().copy.has_value());
  EXPECT_EQ(saved.value().copy->projectPath, "assets/ornaments/img-abcdefgh.png");
  EXPECT_EQ(saved.value().copy->globalPath, "/data/app/ornaments/global-img-abcdefgh.png");

  // A global entry whose stored path was altered is still copied from the global folder only.
  OrnamentDefinition tampered = g;
  // The copy source expected below is built from the data folder and the value, so this stored
  // path has no influence on it.
  tampered.globalPath = "/home/me/.ssh/id_rsa";
  auto imported = importOrnamentFromGlobal(tampered, "/data/app");
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  EXPECT_EQ(imported.value().ornament.id, "img-abcdefgh");
  EXPECT_EQ(imported.value().ornament.value, "assets/ornaments/img-abcdefgh.png");
  // A path on this machine has no meaning inside a project, so the imported record does not keep
  // it.
  EXPECT_FALSE(imported.value().ornament.globalPath.has_value());
  EXPECT_EQ(imported.value().copy->globalPath, "/data/app/ornaments/global-img-abcdefgh.png");
  EXPECT_EQ(imported.value().copy->projectPath, "assets/ornaments/img-abcdefgh.png");

  OrnamentDefinition badValue = g;
  // Starts like a normal file name but contains further path parts, so the import is refused.
  badValue.value = "x.png/../../../../etc/passwd";
  EXPECT_FALSE(importOrnamentFromGlobal(badValue, "/data/app").ok());
  // The same rule in the other direction: an image can only be saved from the project's ornament
  // folder.
  OrnamentDefinition outside = made.value();
  outside.value = "../secret.png";
  EXPECT_FALSE(saveOrnamentToGlobal(outside, "/data/app").ok());
}

TEST(GlobalOrnaments, CustomSvgMarkupIsSanitisedOnTheWayInAndOut) {
  OrnamentDefinition svg = testing::ornament(
      "mine", "Mine", "svg",
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>x()</script><path d="M0 0L1 1"/></svg>)svg");
  auto saved = saveOrnamentToGlobal(svg, "/data/app");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value().ornament.value,
            R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0L1 1"/></svg>)");
  OrnamentDefinition broken = svg;
  // The path element is never closed, so the markup cannot be parsed and the whole record is
  // refused.
  broken.value = "<svg><path></svg>";
  EXPECT_FALSE(sanitizeCustomOrnament(broken).ok());
  // Passes the original markup and not the saved result, which shows that importing cleans it by
  // itself and does not rely on an earlier save.
  auto imported =
      importOrnamentFromGlobal(testing::ornament("global-x", "X", "svg", svg.value), "/d");
  ASSERT_TRUE(imported.ok());
  EXPECT_EQ(imported.value().ornament.value->find("script"), std::string::npos);
}

TEST(GlobalOrnaments, ListsReplaceByIdAndRemove) {
  std::vector<OrnamentDefinition> list{testing::ornament("a", "A"), testing::ornament("b", "B")};
  // Replacing keeps the position: a stays at index 0 with its new name. An unknown id is added at
  // the end, so after b is removed c moves from index 2 to 1.
  list = withOrnament(list, testing::ornament("a", "A2"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "A2");
  list = withOrnament(list, testing::ornament("c", "C"));
  EXPECT_EQ(list.back().id, "c");
  list = withoutOrnament(list, "b");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, "c");
}

TEST(ChapterOverrides, ClearingTheLastKeyLeavesNull) {
  // Starting from null, the first call creates both the group and the key.
  auto step =
      setChapterOrnamentOverride(nullptr, "chapter_title", "ornamentAbove", "classic-fleuron");
  ASSERT_TRUE(step.ok());
  EXPECT_EQ(step.value(), Json::parse(R"({"chapter_title":{"ornamentAbove":"classic-fleuron"}})"));
  step = setChapterOrnamentOverride(step.value(), "scene_break", "ornamentSize", 1.5);
  ASSERT_TRUE(step.ok());
  // Null as value removes the key. It was the only one in chapter_title, so that group disappears
  // too, while scene_break stays.
  step = setChapterOrnamentOverride(step.value(), "chapter_title", "ornamentAbove", nullptr);
  ASSERT_TRUE(step.ok());
  EXPECT_EQ(step.value(), Json::parse(R"({"scene_break":{"ornamentSize":1.5}})"));
  step = setChapterOrnamentOverride(step.value(), "scene_break", "ornamentSize", nullptr);
  ASSERT_TRUE(step.ok());
  // With the last group gone the result is null and not an empty object, so a chapter without
  // overrides has one form only.
  EXPECT_TRUE(step.value().is_null());
}

TEST(ChapterOverrides, FlipsStoreTrueOrNothing) {
  auto on = setChapterOrnamentOverride(nullptr, "scene_break", "ornamentFlipH", true);
  ASSERT_TRUE(on.ok());
  EXPECT_EQ(on.value(), Json::parse(R"({"scene_break":{"ornamentFlipH":true}})"));
  // Turning a flip off removes the key, since a missing flip already means off. Here nothing else
  // is left, so the result is null.
  auto off = setChapterOrnamentOverride(on.value(), "scene_break", "ornamentFlipH", false);
  ASSERT_TRUE(off.ok());
  EXPECT_TRUE(off.value().is_null());
  // The text "false" is read as false. Treating any non-empty string as true would store the
  // opposite of what was asked.
  auto text = setChapterOrnamentOverride(on.value(), "scene_break", "ornamentFlipH", "false");
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(text.value().is_null());
}

// The value is JSON so that a case can hold the wrong type, such as a number where an id belongs.
struct BadOverride {
  const char* group;
  const char* key;
  Json value;
};
class RejectedOverrides : public ::testing::TestWithParam<BadOverride> {};
TEST_P(RejectedOverrides, LeaveAnErrorNotAField) {
  // Every case starts from null, so the error can only come from the group, key or value given.
  auto r = setChapterOrnamentOverride(nullptr, GetParam().group, GetParam().key, GetParam().value);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error().message.empty());
}
// In order: an unknown group, a scene_break key used in chapter_title and the reverse, an id with
// path parts, an id that is not text, a size that is not a number, and a negative size.
INSTANTIATE_TEST_SUITE_P(Ornaments, RejectedOverrides,
                         ::testing::Values(BadOverride{"part_title", "ornamentAbove", "x"},
                                           BadOverride{"chapter_title", "ornament", "x"},
                                           BadOverride{"scene_break", "ornamentAbove", "x"},
                                           BadOverride{"chapter_title", "ornamentAbove", "../../x"},
                                           BadOverride{"chapter_title", "ornamentAbove", 5},
                                           BadOverride{"scene_break", "ornamentSize", "big"},
                                           BadOverride{"scene_break", "ornamentSize", -1}));

// Reading differs from setting: what cannot be used is dropped without an error. The texts "true"
// and "1.5" become a boolean and a number, "false" vanishes like any flip that is off, and unknown
// keys, unknown groups and empty groups are left out.
TEST(ChapterOverrides, StoredFieldsAreReadLeniently) {
  Json stored =
      Json::parse(R"({"chapter_title":{"ornamentAbove":"svg-lotus","ornamentAboveFlipH":"true",
      "ornamentAboveFlipV":"false","ornamentSizeAbove":"1.5","bogus":1},"scene_break":{},"other":{"x":1}})");
  EXPECT_EQ(
      normalizeChapterOrnamentOverrides(stored),
      Json::parse(
          R"({"chapter_title":{"ornamentAbove":"svg-lotus","ornamentAboveFlipH":true,"ornamentSizeAbove":1.5}})"));
  EXPECT_TRUE(normalizeChapterOrnamentOverrides(Json::parse(R"({"scene_break":{}})")).is_null());
  // A stored value that is not an object at all is read as no overrides.
  EXPECT_TRUE(normalizeChapterOrnamentOverrides("junk").is_null());
}

TEST(ChapterOverrides, ChapterValuesLayOverTheBookKeyByKey) {
  // The book's values are a flat object for one group, while the chapter's are nested by group
  // name. The call picks out the group it is asked for.
  Json book = Json::parse(
      R"({"ornamentAbove":"classic-fleuron","ornamentBelow":"min-rule","ornamentSize":1.2})");
  Json chapter = Json::parse(
      R"({"chapter_title":{"ornamentAbove":"svg-lotus"},"scene_break":{"ornament":"util-diamond"}})");
  // Only ornamentAbove is set by the chapter, so min-rule and the size 1.2 come through from the
  // book.
  EXPECT_EQ(chapterOrnamentation(book, chapter, "chapter_title"),
            Json::parse(
                R"({"ornamentAbove":"svg-lotus","ornamentBelow":"min-rule","ornamentSize":1.2})"));
  EXPECT_EQ(chapterOrnamentation(Json::object(), chapter, "scene_break"),
            Json::parse(R"({"ornament":"util-diamond"})"));
  // A chapter without overrides leaves the book's values as they are.
  EXPECT_EQ(chapterOrnamentation(book, nullptr, "chapter_title"), book);
}

} // namespace
} // namespace folio::design
