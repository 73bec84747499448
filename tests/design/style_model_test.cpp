/*
 * Checks the style model from its tables up to whole templates, passing JSON literals in and
 * comparing the JSON that comes back. The environment names the resources directory before the
 * first test runs, and StyleModel::shared() then supplies the targets, groups and fonts behind the
 * expected counts. Definitions carry a null for a property that is not set, so resolution, merging
 * and cloning can tell an unset value from a real zero, false or empty string. The parameterised
 * suites keep their cases in tables, and a new rule is usually covered by adding a row.
 */
#include "design/style_model.h"
#include "test_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace folio::design {
namespace {

// The shared model reads resourceDirectory(); point it at the tests' resources.
class ResourcesEnvironment : public ::testing::Environment {
public:
  // The final 0 tells setenv not to overwrite, so a directory already set in the caller's
  // environment wins over the tests' own. GoogleTest calls SetUp after main has started the run,
  // so nothing initialised at namespace scope may touch the shared model.
  void SetUp() override { ::setenv("FOLIOFORGE_RESOURCES_DIR", testing::resources().c_str(), 0); }
};
// Registration has to happen before RUN_ALL_TESTS, which initialising a namespace-scope variable
// achieves without a custom main. GoogleTest takes ownership of the environment, so it must not be
// deleted here.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

// Takes JSON text, so a string value needs its own quotes inside the literal: R"("3")" is the text
// 3, while "3" is the number and "null" is a JSON null.
Json j(const char* text) { return Json::parse(text); }

TEST(StyleTables, LoadFromTheResources) {
  // An empty loadError means the tables loaded. The assertion stops the test here, because every
  // later check reads those tables.
  ASSERT_TRUE(StyleModel::shared().loadError().empty()) << StyleModel::shared().loadError();
  const auto& targets = StyleModel::shared().targets();
  // Asserted, not just expected, because front() and back() need a container that is not empty.
  ASSERT_EQ(targets.size(), 41u);
  EXPECT_EQ(targets.front().key, "half_title_page");
  EXPECT_EQ(targets.back().key, "running_footer");
  EXPECT_EQ(StyleModel::shared().groups().size(), 11u);
  const Json& tables = StyleModel::shared().tables();
  for (const char* key :
       {"targets", "navigationGroups", "sectionTargets", "editorGroups", "runningContentTokens",
        "propertyGroups", "classicTemplate", "exportDefaults", "fontCatalogue"})
    EXPECT_TRUE(tables.contains(key)) << key;
  EXPECT_EQ(tables["navigationGroups"][1]["targets"].size(), 15u);
  EXPECT_EQ(StyleModel::shared().exportDefaults()["chapterHeadingLayout"], "stacked");
  EXPECT_EQ(StyleModel::shared().exportDefaults()["sceneBreakFallbackText"], "***");
  // 28 ornamentation properties, as the book record carries them.
  EXPECT_EQ(StyleModel::shared().group("ornamentation")->properties.size(), 28u);
}

// Uses load with its own directory, which leaves the shared model alone. The failure comes back as
// a result carrying a message, and the message names the table without the directory.
TEST(StyleTables, MissingTablesAreAnError) {
  auto m = StyleModel::load("/nonexistent");
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message, "The style table style_targets.json cannot be read.");
}

TEST(StyleTargets, ValidityAndLabels) {
  EXPECT_TRUE(isValidStyleTarget("chapter_title"));
  EXPECT_TRUE(isValidStyleTarget("scene_header_timeline"));
  // Keys are matched whole: this one is only the beginning of chapter_title.
  EXPECT_FALSE(isValidStyleTarget("chapter"));
  EXPECT_FALSE(isValidStyleTarget(""));
  // The lower-case "the" could not come from capitalising the key's words, so a known target takes
  // its label from elsewhere. An unknown one, as in my_custom_target below, is split at the
  // underscores and each word is capitalised.
  EXPECT_EQ(getStyleTargetLabel("about_author"), "About the Author");
  EXPECT_EQ(getStyleTargetLabel("bm_also_by"), "Also By");
  EXPECT_EQ(getStyleTargetLabel("my_custom_target"), "My Custom Target");
}

struct SectionCase {
  const char* type;
  const char* category;
  // Empty when the section type has no style target, which is an expected answer and not an error.
  std::optional<std::string> target;
};
class SectionTargets : public ::testing::TestWithParam<SectionCase> {};
TEST_P(SectionTargets, MapSectionTypes) {
  EXPECT_EQ(getStyleTargetForSection(GetParam().type, GetParam().category), GetParam().target)
      << GetParam().type;
}
// Only acknowledgments depends on the category here: back gives the bm_ target, while front and an
// empty category both give the fm_ one. Several types may share a target, as authors-note and
// notes share endnotes, so a section type cannot be recovered from its target.
INSTANTIATE_TEST_SUITE_P(
    Style, SectionTargets,
    ::testing::Values(SectionCase{"acknowledgments", "back", "bm_acknowledgments"},
                      SectionCase{"acknowledgments", "front", "fm_acknowledgments"},
                      SectionCase{"acknowledgments", "", "fm_acknowledgments"},
                      SectionCase{"title-page", "front", "title_page"},
                      SectionCase{"afterword", "back", "epilogue"},
                      SectionCase{"authors-note", "back", "endnotes"},
                      SectionCase{"notes", "back", "endnotes"},
                      SectionCase{"appendices", "back", "appendix"},
                      SectionCase{"table-of-contents", "front", "table_of_contents"},
                      SectionCase{"glossary", "back", std::nullopt},
                      SectionCase{"half-title", "front", std::nullopt}));

// Resolution: print/e-book overrides, then the user's value, then the template's.
struct ResolveCase {
  // Printed when the row fails, since the JSON values alone do not tell which rule was broken.
  const char* what;
  // A null pointer stands for an author with no overrides at all and becomes a JSON null; an empty
  // object is a separate case.
  const char* user;
  // Handed straight to the parser, so each row must supply text, at least an empty object.
  const char* templ;
  const char* group;
  const char* property;
  // Selects the override block: "print", "ebook", or empty for neither.
  const char* exportTarget;
  // JSON text as well, so the kind of the result is compared along with its value: 3 and "3" are
  // different answers.
  const char* expected;
};
class Resolution : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(Resolution, FollowsTheChain) {
  const ResolveCase& c = GetParam();
  // Both branches must be Json for the conditional to compile, hence the explicit null.
  Json user = c.user ? j(c.user) : Json(nullptr);
  // With export target print, a user value of 72pt, a template value of 144pt and a template print
  // override of 100pt, the result is 100pt. A print override of 50pt from the user would come
  // before that 100pt. A null at one step passes the search on to the next.
  EXPECT_EQ(resolveStyleValue(user, j(c.templ), c.group, c.property, c.exportTarget), j(c.expected))
      << c.what;
}
// Besides the order of the chain, the rows fix how a stored value is read. Text becomes the
// property's kind, so "1.5" gives 1.5 and "false" gives false, while a numeric lineHeight turns
// into text. A value that cannot be read counts as unset: "three" for dropCapLines gives way to
// the template's 3, and an ornament written as a path gives way to util-diamond.
INSTANTIATE_TEST_SUITE_P(
    Style, Resolution,
    ::testing::Values(
        ResolveCase{"template only", nullptr, R"({"spacing":{"marginTop":"144pt"}})", "spacing",
                    "marginTop", "", R"("144pt")"},
        ResolveCase{"user wins", R"({"spacing":{"marginTop":"72pt"}})",
                    R"({"spacing":{"marginTop":"144pt"}})", "spacing", "marginTop", "",
                    R"("72pt")"},
        ResolveCase{"zero is a value", R"({"spacing":{"marginTop":"0pt"}})",
                    R"({"spacing":{"marginTop":"144pt"}})", "spacing", "marginTop", "", R"("0pt")"},
        ResolveCase{"false is a value", R"({"openingScene":{"dropCapEnabled":false}})",
                    R"({"openingScene":{"dropCapEnabled":true}})", "openingScene", "dropCapEnabled",
                    "", "false"},
        ResolveCase{"false as text is false", R"({"openingScene":{"dropCapEnabled":"false"}})",
                    R"({"openingScene":{"dropCapEnabled":true}})", "openingScene", "dropCapEnabled",
                    "", "false"},
        ResolveCase{"null falls through", R"({"spacing":{"marginTop":null}})",
                    R"({"spacing":{"marginTop":"144pt"}})", "spacing", "marginTop", "",
                    R"("144pt")"},
        ResolveCase{"nothing anywhere", R"({})", R"({"spacing":{}})", "spacing", "marginTop",
                    "print", "null"},
        ResolveCase{
            "template print override beats user", R"({"spacing":{"marginTop":"72pt"}})",
            R"({"spacing":{"marginTop":"144pt"},"printOverrides":{"spacing":{"marginTop":"100pt"}}})",
            "spacing", "marginTop", "print", R"("100pt")"},
        ResolveCase{"print override unused for e-books", R"({"spacing":{"marginTop":"72pt"}})",
                    R"({"printOverrides":{"spacing":{"marginTop":"100pt"}}})", "spacing",
                    "marginTop", "ebook", R"("72pt")"},
        ResolveCase{
            "print override unused without a target", nullptr,
            R"({"spacing":{"marginTop":"1pt"},"printOverrides":{"spacing":{"marginTop":"100pt"}}})",
            "spacing", "marginTop", "", R"("1pt")"},
        ResolveCase{"user print override first",
                    R"({"printOverrides":{"spacing":{"marginTop":"50pt"}}})",
                    R"({"printOverrides":{"spacing":{"marginTop":"100pt"}}})", "spacing",
                    "marginTop", "print", R"("50pt")"},
        ResolveCase{"e-book override", R"({"typography":{"fontSize":"11pt"}})",
                    R"({"ebookOverrides":{"typography":{"fontSize":"1em"}}})", "typography",
                    "fontSize", "ebook", R"("1em")"},
        ResolveCase{"null print override falls through", R"({"spacing":{"marginTop":"72pt"}})",
                    R"({"printOverrides":{"spacing":{"marginTop":null}}})", "spacing", "marginTop",
                    "print", R"("72pt")"},
        ResolveCase{"number as text read as number", R"({"ornamentation":{"ornamentSize":"1.5"}})",
                    R"({})", "ornamentation", "ornamentSize", "", "1.5"},
        ResolveCase{"integers stored as text", R"({"printTypography":{"widows":"3"}})",
                    R"({"printTypography":{"widows":null}})", "printTypography", "widows", "", "3"},
        ResolveCase{"hyphenation text", R"({"printTypography":{"hyphenation":"true"}})", R"({})",
                    "printTypography", "hyphenation", "", "true"},
        ResolveCase{"legacy title page", nullptr, R"({"chapterHeading":{"titlePage":true}})",
                    "chapterHeading", "titlePage", "", R"("verso")"},
        ResolveCase{"unreadable value is unset", R"({"openingScene":{"dropCapLines":"three"}})",
                    R"({"openingScene":{"dropCapLines":3}})", "openingScene", "dropCapLines", "",
                    "3"},
        ResolveCase{"line height stays text", nullptr, R"({"typography":{"lineHeight":1.5}})",
                    "typography", "lineHeight", "", R"("1.5")"},
        ResolveCase{"ornament ids must be ids", R"({"ornamentation":{"ornament":"../../etc"}})",
                    R"({"ornamentation":{"ornament":"util-diamond"}})", "ornamentation", "ornament",
                    "", R"("util-diamond")"}));

TEST(Resolution, MissingGroupResolvesAgainstNullDefaults) {
  // A template stored before openingScene existed: the user's overrides in it still hold.
  Json older = j(R"({"id":"d","target":"first_paragraph","typography":{"fontSize":"11pt"}})");
  // One override is a real boolean and the other a number held as text, so the checks below also
  // show that conversion works when the template has no such group.
  Json user = j(R"({"openingScene":{"dropCapEnabled":false,"dropCapLines":"2"}})");
  Json resolved = resolveStyleTarget(older, user, "print");
  EXPECT_EQ(resolved["openingScene"]["dropCapEnabled"], false);
  EXPECT_EQ(resolved["openingScene"]["dropCapLines"], 2);
  // Presence is checked before the null, because operator[] on a Json that is not const adds a
  // missing key as null, and is_null() alone would then pass either way.
  EXPECT_TRUE(resolved["openingScene"].contains("raisedInitialScale"));
  EXPECT_TRUE(resolved["openingScene"]["raisedInitialScale"].is_null());
  EXPECT_EQ(resolved["typography"]["fontSize"], "11pt");
  // The template never mentioned ornamentation, yet the result holds the complete group with its
  // 28 keys, so callers can read any of them without testing for the group first.
  EXPECT_EQ(resolved["ornamentation"].size(), 28u);
  // A target the template lacks entirely resolves the user's values over nulls.
  Json none = resolveStyleTarget(nullptr, j(R"({"spacing":{"marginTop":"10pt"}})"), "");
  EXPECT_EQ(none["spacing"]["marginTop"], "10pt");
  EXPECT_TRUE(none["spacing"]["marginBottom"].is_null());
}

struct SizeCase {
  const char* ornamentation;
  // Written with the capital it has in the property name: Left goes with ornamentSizeLeft.
  const char* position;
  // Empty when neither the position's own size nor the global one is set.
  std::optional<double> expected;
};
class PositionSizes : public ::testing::TestWithParam<SizeCase> {};
TEST_P(PositionSizes, FallBackToTheGlobalSize) {
  // Given a global size of 1.5 and ornamentSizeLeft of 0.5, Left yields 0.5 and Below, which has
  // no entry of its own, yields 1.5.
  EXPECT_EQ(resolvePositionSize(j(GetParam().ornamentation), GetParam().position),
            GetParam().expected);
}
// An explicit null counts the same as a missing key, and a size stored as the text 2 is read as
// 2.0.
INSTANTIATE_TEST_SUITE_P(
    Style, PositionSizes,
    ::testing::Values(SizeCase{R"({})", "Above", std::nullopt},
                      SizeCase{R"({"ornamentSize":null,"ornamentSizeAbove":null})", "Above",
                               std::nullopt},
                      SizeCase{R"({"ornamentSize":1.5})", "Above", 1.5},
                      SizeCase{R"({"ornamentSize":1.5})", "Right", 1.5},
                      SizeCase{R"({"ornamentSize":1.5,"ornamentSizeLeft":0.5})", "Left", 0.5},
                      SizeCase{R"({"ornamentSize":1.5,"ornamentSizeLeft":0.5})", "Below", 1.5},
                      SizeCase{R"({"ornamentSizeBelow":"2"})", "Below", 2.0}));

struct FontCase {
  // Absent and empty are separate inputs, though both lead to no chain.
  std::optional<std::string> id;
  std::optional<std::string> chain;
};
class FontChains : public ::testing::TestWithParam<FontCase> {};
TEST_P(FontChains, ComeFromTheCatalogue) {
  // The view points into the test parameter, which outlives the call. It stays empty when the
  // parameter has no id, so the absent case really reaches the function.
  std::optional<std::string_view> id;
  if (GetParam().id)
    id = *GetParam().id;
  EXPECT_EQ(getFontFallbackChain(id), GetParam().chain);
}
// A name outside the catalogue is returned unchanged, which lets a value that is already a chain,
// such as "Georgia, serif", pass through without being extended a second time.
INSTANTIATE_TEST_SUITE_P(
    Style, FontChains,
    ::testing::Values(FontCase{"Palatino", "Palatino, 'Palatino Linotype', 'Book Antiqua', serif"},
                      FontCase{"Menlo", "Menlo, Monaco, 'Courier New', monospace"},
                      FontCase{"serif", "serif"}, FontCase{"sans-serif", "sans-serif"},
                      FontCase{"Comic Sans", "Comic Sans"},
                      FontCase{"Georgia, serif", "Georgia, serif"}, FontCase{"", std::nullopt},
                      FontCase{std::nullopt, std::nullopt}));

TEST(Fonts, CatalogueInOrder) {
  const auto& fonts = StyleModel::shared().fonts();
  ASSERT_EQ(fonts.size(), 18u);
  EXPECT_EQ(fonts.front().id, "Georgia");
  // The lookup returns a pointer, null for an unknown id as the next line shows, so it may be
  // dereferenced only for a font known to be in the catalogue.
  EXPECT_EQ(getFontById("Optima")->category, "sans-serif");
  EXPECT_EQ(getFontById("Nope"), nullptr);
}

TEST(Definitions, NewDefinitionHasEveryPropertyNullThenTheOverrides) {
  // No name is passed here, so the definition has to take one from its target.
  Json d = createStyleDefinition(
      "scene_break", std::nullopt,
      j(R"({"ornamentation":{"ornament":"svg-lotus"},"printOverrides":{"spacing":{"marginTop":"6pt"}}})"));
  // The id is generated, so only its length can be compared.
  EXPECT_EQ(d["id"].get<std::string>().size(), 21u);
  EXPECT_EQ(d["name"], "Scene Break");
  EXPECT_EQ(d["ornamentation"]["ornament"], "svg-lotus");
  EXPECT_TRUE(d["ornamentation"]["ornamentSize"].is_null());
  // Goes through the model's groups instead of a fixed list, so a group added to the tables is
  // covered without changing the test.
  for (const auto& g : StyleModel::shared().groups()) {
    ASSERT_TRUE(d[g.name].is_object()) << g.name;
    // Equal sizes show that the ornament given above filled an existing slot and did not add a key
    // beside it.
    EXPECT_EQ(d[g.name].size(), g.properties.size()) << g.name;
  }
  // Override blocks stay sparse: they are kept as given and not padded with nulls, unlike the
  // groups.
  EXPECT_EQ(d["printOverrides"], j(R"({"spacing":{"marginTop":"6pt"}})"));
  EXPECT_TRUE(d["ebookOverrides"].is_null());
  EXPECT_EQ(createStyleDefinition("x_y", "Mine")["name"], "Mine");
  // The name comes from the same underscore rule as the labels: x_y turns into X Y.
  EXPECT_EQ(createStyleDefinition("x_y")["name"], "X Y");
}

TEST(Definitions, MergeKeepsBaseValuesAndTakesEveryGroupOfThePatch) {
  Json base = createStyleDefinition(
      "title_page", std::nullopt,
      j(R"({"typography":{"fontSize":"28pt"},"titlePageElements":{"bylineFontSize":"0.75em"}})"));
  // The patch mixes values to be ignored, the empty name and the null fontSize, with values to be
  // taken, and it reaches into several groups, so a group left out of the merge would show up.
  Json patch = j(R"({"name":"","typography":{"fontSize":null,"fontWeight":"bold"},
                     "titlePageElements":{"subtitleFontSize":"1em"},"blockquoteAttribution":{"attributionTextAlign":"left"},
                     "sectionBody":{"marginTop":"12pt"},"ebookOverrides":{"typography":{"fontSize":"2em"}}})");
  Json merged = mergeStyleDefinition(base, patch);
  EXPECT_EQ(merged["name"], "Title Page");
  // In a merge a null property means "no opinion", so 28pt survives. updateTemplateDefinition
  // treats a null differently and clears the value.
  EXPECT_EQ(merged["typography"]["fontSize"], "28pt");
  EXPECT_EQ(merged["typography"]["fontWeight"], "bold");
  EXPECT_EQ(merged["titlePageElements"]["subtitleFontSize"], "1em");
  // Merging goes property by property within a group: adding subtitleFontSize does not drop the
  // byline size already there.
  EXPECT_EQ(merged["titlePageElements"]["bylineFontSize"], "0.75em");
  EXPECT_EQ(merged["blockquoteAttribution"]["attributionTextAlign"], "left");
  EXPECT_EQ(merged["sectionBody"]["marginTop"], "12pt");
  EXPECT_EQ(merged["ebookOverrides"], j(R"({"typography":{"fontSize":"2em"}})"));
  EXPECT_TRUE(merged["printOverrides"].is_null());
  EXPECT_EQ(mergeStyleDefinition(base, j(R"({"name":"Cover"})"))["name"], "Cover");
  // For a whole override block an explicit null does remove it, while a patch that leaves the key
  // out keeps the block.
  EXPECT_TRUE(
      mergeStyleDefinition(merged, j(R"({"ebookOverrides":null})"))["ebookOverrides"].is_null());
}

TEST(Classic, HoldsTheBuiltInDesign) {
  Json t = classicTemplate();
  EXPECT_EQ(t["id"], "builtin-classic");
  EXPECT_EQ(t["name"], "Classic");
  EXPECT_EQ(t["description"], "Traditional book typography with serif fonts and standard spacing.");
  EXPECT_EQ(t["builtIn"], true);
  EXPECT_EQ(t["version"], 1);
  // Asserted because the loop below indexes the definitions up to this count.
  ASSERT_EQ(t["definitions"].size(), 41u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < 41; ++i) {
    // Definitions follow the order of the target table, so reordering one without the other fails
    // here.
    EXPECT_EQ(t["definitions"][i]["target"], StyleModel::shared().targets()[i].key);
    ids.insert(t["definitions"][i]["id"].get<std::string>());
  }
  // A set drops duplicates, so reaching 41 means that no two definitions share an id.
  EXPECT_EQ(ids.size(), 41u);
  Json fp = getDefinitionByTarget(t, "first_paragraph");
  EXPECT_EQ(fp["openingScene"]["dropCapEnabled"], true);
  EXPECT_EQ(fp["openingScene"]["dropCapLines"], 3);
  EXPECT_EQ(fp["openingScene"]["dropCapFont"], "Georgia, serif");
  EXPECT_EQ(fp["openingScene"]["textTransformScope"], "firstPhrase");
  // Null means the template has no opinion, which is not the same as false.
  EXPECT_TRUE(fp["openingScene"]["raisedInitialEnabled"].is_null());
  EXPECT_EQ(fp["spacing"]["firstLineIndent"], "0pt");
  Json part = getDefinitionByTarget(t, "part_title");
  EXPECT_EQ(part["chapterHeading"]["numberingStyle"], "spelledOut");
  EXPECT_EQ(part["chapterHeading"]["layout"], "stacked");
  // An empty separator is a deliberate value and must not be confused with null, which would let
  // the reader's own default step in.
  EXPECT_EQ(part["chapterHeading"]["separator"], "");
  EXPECT_EQ(getDefinitionByTarget(t, "chapter_title")["chapterHeading"]["separator"], ":");
  // Left null so that each consumer applies its own layout default, as headingLayout does.
  EXPECT_TRUE(getDefinitionByTarget(t, "prologue")["chapterHeading"]["layout"].is_null());
  EXPECT_EQ(getDefinitionByTarget(t, "scene_break")["ornamentation"]["ornament"], "util-diamond");
  EXPECT_TRUE(getDefinitionByTarget(t, "scene_break")["typography"]["fontFamily"].is_null());
  EXPECT_EQ(getDefinitionByTarget(t, "scene_header_title")["typography"]["fontWeight"], "500");
  EXPECT_TRUE(
      getDefinitionByTarget(t, "title_page")["titlePageElements"]["authorFontWeight"].is_null());
  EXPECT_EQ(getDefinitionByTarget(t, "title_page")["titlePageElements"]["bylineFontStyle"],
            "italic");
  // Comparing the whole group also proves that it holds no keys beyond these three.
  EXPECT_EQ(getDefinitionByTarget(t, "running_header")["runningContent"],
            j(R"({"leftPage":"%title%","rightPage":"%chapter_title%","suppressFirstPage":true})"));
  EXPECT_EQ(getDefinitionByTarget(t, "bm_also_by")["typography"]["fontSize"], "16pt");
  EXPECT_EQ(getDefinitionByTarget(t, "copyright_page")["typography"]["lineHeight"], "1.4");
  // An unknown target yields a JSON null, so callers must test the result before reading fields
  // from it.
  EXPECT_TRUE(getDefinitionByTarget(t, "no_such").is_null());
}

TEST(Templates, CloneIsAFreshEditableCopy) {
  Json source = classicTemplate();
  // An older stored definition without the newer groups and without overrides.
  source["definitions"].push_back(
      j(R"({"id":"old","target":"h2","typography":{"fontSize":"15pt"}})"));
  Json clone = cloneStyleTemplate(source);
  EXPECT_EQ(clone["name"], "Classic (Copy)");
  // The clone records the id of the template it came from, while its own id is new.
  EXPECT_EQ(clone["parentId"], "builtin-classic");
  // The copy of a built-in template is an ordinary one; the style store refuses edits to the
  // built-in itself.
  EXPECT_EQ(clone["builtIn"], false);
  EXPECT_EQ(clone["version"], 1);
  EXPECT_NE(clone["id"], source["id"]);
  // Equal lengths are required before the loop compares the two lists index by index.
  ASSERT_EQ(clone["definitions"].size(), source["definitions"].size());
  for (std::size_t i = 0; i < clone["definitions"].size(); ++i)
    EXPECT_NE(clone["definitions"][i]["id"], source["definitions"][i]["id"]);
  // The last entry is the old definition pushed above, since cloning keeps the order.
  Json old = clone["definitions"].back();
  EXPECT_EQ(old["typography"]["fontSize"], "15pt");
  // Cloning fills in groups the stored definition lacked, so an old template comes out with the
  // full set of properties.
  EXPECT_EQ(old["openingScene"].size(),
            StyleModel::shared().group("openingScene")->properties.size());
  EXPECT_TRUE(old["printOverrides"].is_null());
  EXPECT_EQ(cloneStyleTemplate(source, "Mine")["name"], "Mine");
  // Deep copy: changing the clone leaves the source alone.
  clone["definitions"][0]["typography"]["fontSize"] = "99pt";
  EXPECT_EQ(source["definitions"][0]["typography"]["fontSize"], "22pt");
}

TEST(Templates, NewTemplateHasADefinitionPerTarget) {
  Json t = createStyleTemplate("Mine");
  EXPECT_EQ(t["description"], "");
  EXPECT_EQ(t["version"], 1);
  EXPECT_TRUE(t["parentId"].is_null());
  EXPECT_EQ(t["builtIn"], false);
  EXPECT_EQ(t["definitions"].size(), 41u);
  // A new template has not been modified yet, so both times must be equal.
  EXPECT_EQ(t["createdAt"], t["modifiedAt"]);
}

TEST(Templates, UpdateMergesGroupsAndBumpsTheVersion) {
  Json t = createStyleTemplate(
      "Mine", "",
      TemplateOptions{
          "t1", std::nullopt, false,
          j(R"([{"id":"a","target":"h2","typography":{"fontSize":"16pt","fontWeight":"bold"}},
                                                                 {"id":"b","target":"paragraph"}])")});
  // The erase guarantees that the group is absent whatever creation filled in, so the update has
  // to rebuild it.
  t["definitions"][0].erase("openingScene"); // as stored before the group existed
  // The patch also tries to change id and target. Both must be ignored, because a definition is
  // found by them and a second one for paragraph would clash with definition b.
  Json u = updateTemplateDefinition(t, "a", j(R"({"name":"Sub","id":"evil","target":"paragraph",
      "typography":{"fontSize":"14pt"},"openingScene":{"dropCapEnabled":"true"}})"));
  EXPECT_EQ(u["version"], 2);
  Json a = u["definitions"][0];
  EXPECT_EQ(a["id"], "a");
  EXPECT_EQ(a["target"], "h2");
  EXPECT_EQ(a["name"], "Sub");
  EXPECT_EQ(a["typography"]["fontSize"], "14pt");
  EXPECT_EQ(a["typography"]["fontWeight"], "bold");
  // The text "true" is stored as a boolean: an update converts values just as resolution does.
  EXPECT_EQ(a["openingScene"]["dropCapEnabled"], true);
  EXPECT_EQ(a["openingScene"].size(),
            StyleModel::shared().group("openingScene")->properties.size());
  // Definitions other than the one named are passed through unchanged.
  EXPECT_EQ(u["definitions"][1], t["definitions"][1]);
  // A null in the update clears the template's value.
  Json cleared = updateTemplateDefinition(u, "a", j(R"({"typography":{"fontWeight":null}})"));
  EXPECT_TRUE(cleared["definitions"][0]["typography"]["fontWeight"].is_null());
  // The count goes on from the template passed in: u was at 2, so its update gives 3.
  EXPECT_EQ(cleared["version"], 3);
  // An unknown id is not an error here; the definitions simply come back as they were.
  EXPECT_EQ(updateTemplateDefinition(t, "missing", j(R"({"name":"x"})"))["definitions"],
            t["definitions"]);
}

TEST(Templates, FromFilesIdsMustNameAFileInsideStyles) {
  // The id becomes part of a file name, so path separators, an empty id and a number are refused.
  // The built-in id is reserved, and a document that is not an object is refused as well.
  for (const char* bad : {R"({"id":"../../x","definitions":[]})", R"({"id":"a/b"})", R"({"id":""})",
                          R"({"id":5})", R"({"id":"builtin-classic"})", R"([1])"})
    EXPECT_FALSE(styleTemplateFromJson(j(bad)).ok()) << bad;
  auto ok =
      styleTemplateFromJson(j(R"({"id":"abc_DEF-123","name":"Mine","version":"4","builtIn":true,
      "definitions":[{"id":"d","target":"paragraph","printTypography":{"widows":"3","hyphenation":"false"}},{"target":5}]})"));
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  // The file claims to be built in, but that flag is not taken from it; otherwise a project
  // template could lock itself against editing.
  EXPECT_EQ((ok.value())["builtIn"], false);
  EXPECT_EQ((ok.value())["version"], 4);
  // The entry whose target is the number 5 is dropped without failing the whole template, which
  // leaves one definition.
  ASSERT_EQ((ok.value())["definitions"].size(), 1u);
  EXPECT_EQ((ok.value())["definitions"][0]["printTypography"]["widows"], 3);
  EXPECT_EQ((ok.value())["definitions"][0]["printTypography"]["hyphenation"], false);
  // The path is styles/, the id and .json. The same id rules apply here, so a path cannot be made
  // from an id that loading would refuse.
  EXPECT_EQ(styleTemplatePath("abc_DEF-123").value(), "styles/abc_DEF-123.json");
  EXPECT_FALSE(styleTemplatePath("../x").ok());
  EXPECT_FALSE(styleTemplatePath("builtin-classic").ok());
}

struct HeadingCase {
  const char* heading;
  // What the calling code would use by itself; it differs between consumers, so it is passed in.
  const char* fallbackLayout;
  const char* layout;
  const char* fallbackSeparator;
  const char* separator;
  // Has no fallback beside it, because an unset title page is "off" for every consumer.
  const char* titlePage;
};
class HeadingDefaults : public ::testing::TestWithParam<HeadingCase> {};
TEST_P(HeadingDefaults, TakeTheConsumersOwnDefault) {
  const HeadingCase& c = GetParam();
  Json h = j(c.heading);
  // A recognised layout in the heading wins; null, a missing key or an unknown word such as
  // "sideways" gives the fallback.
  EXPECT_EQ(headingLayout(h, c.fallbackLayout), c.layout) << c.heading;
  // Any text counts as set, even an empty one: with a fallback of ":" and a stored "", the result
  // is "".
  EXPECT_EQ(headingSeparator(h, c.fallbackSeparator), c.separator) << c.heading;
  // Older values were booleans: true, or the text "true", reads as "verso" and false as "off",
  // while "recto" is kept.
  EXPECT_EQ(headingTitlePage(h), c.titlePage) << c.heading;
}
INSTANTIATE_TEST_SUITE_P(
    Style, HeadingDefaults,
    ::testing::Values(
        // The export record's chapter defaults, the editor's, and the exporters' constants.
        HeadingCase{R"({})", "inline", "inline", ":", ":", "off"},
        HeadingCase{R"({"layout":null,"separator":null,"titlePage":null})", "stacked", "stacked",
                    "", "", "off"},
        HeadingCase{R"({"layout":"stacked","separator":"","titlePage":true})", "inline", "stacked",
                    ":", "", "verso"},
        HeadingCase{R"({"layout":"sideways","separator":" - ","titlePage":false})", "inline",
                    "inline", ":", " - ", "off"},
        HeadingCase{R"({"titlePage":"recto"})", "inline", "inline", ":", ":", "recto"},
        HeadingCase{R"({"titlePage":"true"})", "inline", "inline", ":", ":", "verso"}));

} // namespace
} // namespace folio::design
