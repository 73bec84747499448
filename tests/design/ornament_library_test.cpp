/*
 * Checks the built-in ornament library together with the functions that resolve, search, display,
 * load and serialise ornament definitions. Many tests share one library that is loaded on first
 * use and kept for the whole run, so its SVG cache may already hold files when a test begins. A
 * test that counts file reads or expects a load to fail therefore loads its own. Lookups and
 * searches hand back pointers to definitions held elsewhere, so the library or the local vectors
 * must outlive the results.
 */
#include "design/ornament_library.h"
#include "test_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace folio::design {
namespace {

// The function-local static makes the load run once, on the first call, and keeps the result until
// the program ends, so the returned reference stays valid across tests. The error text is only
// evaluated when the check fails.
const OrnamentLibrary& library() {
  static auto loaded = OrnamentLibrary::load(testing::resources());
  EXPECT_TRUE(loaded.ok()) << loaded.error().message;
  return *loaded.value();
}

// Copies the ids out so that a search result can be compared by value with a list of strings. The
// comparison then covers order and length as well as membership. The pointers must not be null.
std::vector<std::string> ids(const std::vector<const OrnamentDefinition*>& list) {
  std::vector<std::string> out;
  for (const auto* o : list)
    out.push_back(o->id);
  return out;
}

// Positions are compared one by one, so inserting a hand-made ornament in the middle fails from
// that index onward. A new one has to be added here at the same place.
TEST(OrnamentLibrary, BuiltInListStartsWithTheHandMadeAndSvgDefinitionsInOrder) {
  const auto& all = library().builtins();
  const std::vector<std::string> expected{"min-dot",
                                          "min-triple-asterisk",
                                          "min-rule",
                                          "classic-fleuron",
                                          "classic-dinkus",
                                          "classic-double-rule",
                                          "fantasy-starburst",
                                          "fantasy-moon",
                                          "fantasy-sigil",
                                          "romance-flourish",
                                          "romance-heart",
                                          "romance-rule",
                                          "scifi-dots",
                                          "scifi-delta",
                                          "scifi-grid",
                                          "util-centered-rule",
                                          "util-diamond",
                                          "svg-lotus",
                                          "svg-palmette",
                                          "svg-ribbon-flourish",
                                          "svg-wave-ornament",
                                          "svg-interlaced-rings",
                                          "svg-asterism",
                                          "svg-ornamental-rule",
                                          "svg-arrow-rule",
                                          "svg-dotted-chain",
                                          "svg-braided-rule",
                                          "svg-art-deco-bar",
                                          "svg-six-point-star",
                                          "svg-sun-ornament",
                                          "svg-eclipse"};
  // The list above has 31 ids, so the library must hold more than 531 definitions. This has to be
  // an ASSERT, since the loops below index into the vector by the expected positions.
  ASSERT_GT(all.size(), expected.size() + 500);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(all[i].id, expected[i]) << i;
  // Then only the generated library, all lazily loaded.
  for (std::size_t i = expected.size(); i < all.size(); ++i)
    EXPECT_TRUE(isLazyLoadOrnament(all[i])) << all[i].id;
}

// One spacing field serves both sides, because the test requires the space above and below to be
// equal. An ornament with different spacings cannot be described by a row.
struct Row {
  const char* id;
  const char* name;
  const char* type;
  const char* display;
  double size;
  const char* spacing;
  std::vector<std::string> genre;
  std::vector<std::string> categories;
};

class BuiltInRows : public ::testing::TestWithParam<Row> {};

// Each row is looked up by id in the shared library, and then every other field of the row is
// compared.
TEST_P(BuiltInRows, MatchTheirDefinition) {
  const Row& r = GetParam();
  const OrnamentDefinition* o = library().getOrnamentById(r.id);
  // Stops here on an unknown id, because the lines below dereference the pointer.
  ASSERT_NE(o, nullptr) << r.id;
  EXPECT_EQ(o->name, r.name);
  EXPECT_EQ(o->type, r.type);
  // The expected text is wrapped in an optional string, so an ornament without display text fails
  // the comparison, and characters are compared, not pointers.
  EXPECT_EQ(getOrnamentDisplayText(o), std::optional<std::string>(r.display));
  // Exact comparison of doubles works here because the same decimal text, such as 1.4, gives the
  // same nearest double on both sides.
  EXPECT_EQ(o->defaultSize, r.size);
  EXPECT_EQ(o->defaultSpacingAbove, std::optional<std::string>(r.spacing));
  EXPECT_EQ(o->defaultSpacingBelow, o->defaultSpacingAbove);
  EXPECT_EQ(o->genre, r.genre);
  EXPECT_EQ(getOrnamentCategories(*o), r.categories);
}

// The sample covers the unicode, textPattern and svg types, with and without genres. The svg rows
// expect display text too, so an SVG ornament can still be shown where only text fits. GoogleTest
// numbers the cases by position, so reordering rows changes their test names.
INSTANTIATE_TEST_SUITE_P(
    Ornaments, BuiltInRows,
    ::testing::Values(
        Row{"min-dot", "Centered Dot", "unicode", "\u2022", 1.0, "12pt", {}, {"typographic"}},
        Row{"min-triple-asterisk",
            "Triple Asterisk",
            "textPattern",
            "* * *",
            1.0,
            "14pt",
            {},
            {"typographic", "classic"}},
        Row{"classic-double-rule",
            "Double Rule",
            "textPattern",
            "\u2550\u2550",
            1.0,
            "20pt",
            {"literary", "historical", "nonfiction"},
            {"classic"}},
        Row{"fantasy-moon",
            "Crescent Moon",
            "unicode",
            "\u263E",
            1.4,
            "20pt",
            {"fantasy", "gothic", "horror"},
            {"needs-triage", "celestial"}},
        Row{"fantasy-sigil",
            "Arcane Sigil",
            "svg",
            "\u2726\u2727\u2726",
            1.0,
            "24pt",
            {"fantasy"},
            {"needs-triage"}},
        Row{"romance-rule",
            "Soft Rule",
            "textPattern",
            "\u2014 \u2014 \u2014",
            1.0,
            "20pt",
            {"romance", "literary"},
            {"needs-triage", "dividers"}},
        Row{"scifi-grid",
            "Grid Line",
            "svg",
            "\u25A0 \u25A1 \u25A0",
            1.0,
            "20pt",
            {"scifi"},
            {"needs-triage"}},
        Row{"util-diamond", "Diamond", "unicode", "\u25C6", 1.0, "14pt", {}, {"geometric"}},
        Row{"svg-lotus",
            "Lotus",
            "svg",
            "\u2741",
            1.3,
            "20pt",
            {"literary", "romance", "fantasy", "poetry"},
            {"botanical", "nature", "eastern"}},
        Row{"svg-art-deco-bar",
            "Art Deco Bar",
            "svg",
            "\u25AA\u25A0\u25AA",
            1.0,
            "18pt",
            {"mystery", "thriller", "historical"},
            {"dividers", "art-deco", "geometric"}},
        Row{"svg-eclipse",
            "Eclipse",
            "svg",
            "\u25D1",
            1.3,
            "20pt",
            {"fantasy", "gothic", "horror", "scifi"},
            {"celestial"}}));

// The empty id must be an ordinary miss, not an error. The last id has the form given to imported
// images, which belong to a project and not to the library.
TEST(OrnamentLibrary, UnknownAndEmptyIdsAreNotBuiltIns) {
  EXPECT_EQ(library().getOrnamentById(""), nullptr);
  EXPECT_EQ(library().getOrnamentById("no-such-ornament"), nullptr);
  EXPECT_TRUE(library().isBuiltinOrnament("util-diamond"));
  EXPECT_FALSE(library().isBuiltinOrnament("img-abcdefgh"));
}

// The ids overlap on purpose: util-diamond is both built-in and custom, img-aaaaaaaa is both
// custom and global, and global-x is only global. Each lookup thus shows one step of the order,
// and the name tells which list answered.
TEST(OrnamentResolution, BuiltInFirstThenCustomThenGlobal) {
  OrnamentDefinition customDiamond = testing::ornament("util-diamond", "Mine", "unicode", "x");
  OrnamentDefinition custom =
      testing::ornament("img-aaaaaaaa", "Leaf", "image", "assets/ornaments/img-aaaaaaaa.png");
  OrnamentDefinition globalCopy = custom;
  globalCopy.name = "Global leaf";
  OrnamentDefinition globalOnly = testing::ornament("global-x", "G", "unicode", "g");
  // The lists are named locals because resolveOrnament returns a pointer, which may point into
  // them.
  std::vector<OrnamentDefinition> customs{customDiamond, custom};
  std::vector<OrnamentDefinition> globals{globalCopy, globalOnly};

  const OrnamentDefinition* d = resolveOrnament(library(), "util-diamond", customs, globals);
  // Only the first result is checked for null before use; the next two lookups dereference
  // directly, so a miss there would crash the test and not report a failure.
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "Diamond");
  EXPECT_EQ(resolveOrnament(library(), "img-aaaaaaaa", customs, globals)->name, "Leaf");
  EXPECT_EQ(resolveOrnament(library(), "global-x", customs, globals)->name, "G");
  EXPECT_EQ(resolveOrnament(library(), "missing", customs, globals), nullptr);
  EXPECT_EQ(resolveOrnament(library(), "", customs, globals), nullptr);
}

// An image ornament is shown by its bracketed text and not by its file path. A null pointer is
// accepted and gives no text, so callers can pass a lookup result straight in.
TEST(OrnamentDisplay, TextForEachType) {
  OrnamentDefinition image =
      testing::ornament("img-a", "Leaf", "image", "assets/ornaments/img-a.png", "[Leaf]");
  EXPECT_EQ(getOrnamentDisplayText(&image), "[Leaf]");
  EXPECT_EQ(getOrnamentDisplayText(nullptr), std::nullopt);
  EXPECT_EQ(getOrnamentDisplayText(library().getOrnamentById("classic-fleuron")), "\u2767");
  EXPECT_TRUE(isImageOrnament(image));
}

TEST(OrnamentSearch, QueryMatchesNamesAndTagsInListOrder) {
  const auto& all = library().builtins();
  // Kept as the reference result: the query variants further down must give this exact list.
  auto found = ids(searchOrnaments(all, "rule"));
  // Checks presence only, since generated ornaments may match the word as well and the full list
  // is not fixed here.
  for (const char* id : {"min-rule", "classic-double-rule", "romance-rule", "util-centered-rule",
                         "svg-ornamental-rule"})
    EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << id;
  // In the library min-rule comes third and util-centered-rule sixteenth, so a search that sorted
  // or ranked its matches could reverse them. Comparing the iterators shows that list order is
  // kept.
  EXPECT_LT(std::find(found.begin(), found.end(), "min-rule"),
            std::find(found.begin(), found.end(), "util-centered-rule"));
  // Case and surrounding spaces do not matter; only spaces filter nothing.
  EXPECT_EQ(ids(searchOrnaments(all, "  RULE ")), found);
  // A query of three spaces is trimmed to nothing, and so returns the whole list, not an empty
  // one.
  EXPECT_EQ(searchOrnaments(all, "   ").size(), all.size());
  // "Thin Rule" by name; "em-dash" only by tag.
  EXPECT_EQ(ids(searchOrnaments(all, "thin rule")), std::vector<std::string>{"min-rule"});
  // The single-element result also covers the generated entries, so giving any other built-in this
  // tag or a name containing it breaks the test.
  EXPECT_EQ(ids(searchOrnaments(all, "em-dash")), std::vector<std::string>{"util-centered-rule"});
}

TEST(OrnamentSearch, GenreFiltersBeforeTheQuery) {
  const auto& all = library().builtins();
  // An empty query with a genre lists everything in that genre.
  auto scifi = searchOrnaments(all, "", "scifi");
  // Without this, the loop below would pass on an empty result and prove nothing.
  ASSERT_FALSE(scifi.empty());
  for (const auto* o : scifi)
    EXPECT_NE(std::find(o->genre.begin(), o->genre.end(), "scifi"), o->genre.end()) << o->id;
  // The same word finds scifi-delta inside its own genre and nothing inside romance, so both
  // conditions must hold for a match.
  EXPECT_EQ(ids(searchOrnaments(all, "delta", "scifi")), std::vector<std::string>{"scifi-delta"});
  EXPECT_TRUE(searchOrnaments(all, "delta", "romance").empty());
}

TEST(OrnamentSvg, InlineMarkupIsReturnedAndLibraryFilesAreReadOnce) {
  // Loads a separate library, because the read count and the cache must start empty. The shared
  // one may already have read files for other tests.
  auto lib = OrnamentLibrary::load(testing::resources());
  ASSERT_TRUE(lib.ok());
  const OrnamentLibrary& l = *lib.value();
  const OrnamentDefinition* inlineSvg = l.getOrnamentById("svg-lotus");
  ASSERT_NE(inlineSvg, nullptr);
  // This definition carries its markup in value, so it comes back unchanged without a file being
  // read. A unicode ornament has no SVG at all and gives nullopt.
  EXPECT_EQ(l.loadOrnamentSvg(*inlineSvg), inlineSvg->value);
  EXPECT_EQ(l.loadOrnamentSvg(*l.getOrnamentById("util-diamond")), std::nullopt);

  // The last built-in belongs to the generated part, so its markup is still on disk. The next
  // check confirms that asking the cache does not trigger a load.
  const std::string id = l.builtins().back().id;
  EXPECT_EQ(l.getCachedSvg(id), std::nullopt);
  // Sized before the threads start, because each thread keeps a reference to its own element.
  // Growing the vector later would move the elements, and separate elements mean the threads never
  // write to the same object.
  std::vector<std::optional<std::string>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&l, &r, id] { r = l.preloadOrnamentSvg(id); });
  // The results may only be read after the joins, which make the writes of each thread visible
  // here.
  for (auto& t : threads)
    t.join();
  ASSERT_TRUE(results[0].has_value());
  EXPECT_NE(results[0]->find("<svg"), std::string::npos);
  for (const auto& r : results)
    EXPECT_EQ(r, results[0]);
  // Four overlapping requests for one id must share a single read. The count also covers the
  // inline lookup above, which must not have read anything.
  EXPECT_EQ(l.fileReads(), 1u);
  EXPECT_EQ(l.getCachedSvg(id), results[0]);
}

TEST(OrnamentSvg, OnlyLibraryIdsNameFiles) {
  const OrnamentLibrary& l = library();
  // A definition claiming a lazily loaded id that is not in the library, or one that would
  // leave the folder, reads nothing.
  for (const char* id : {"../manifest", "..", "fleuron-999x", "/etc/passwd"}) {
    // Made without markup, so the definition has the shape of a lazily loaded one and only its id
    // can decide whether a file is read. The id fleuron-999x is close to the library form but has
    // an extra letter at the end.
    OrnamentDefinition forged = testing::ornament(id, "x", "svg");
    EXPECT_EQ(l.loadOrnamentSvg(forged), std::nullopt) << id;
  }
}

TEST(OrnamentLibrary, MissingResourcesAreAnErrorNotAnEmptySuccess) {
  // The path is built from the source folder so that it points nowhere whatever the working
  // directory is. The message is compared word for word, so a change of wording must be made here
  // too.
  auto lib = OrnamentLibrary::load(std::filesystem::path(FOLIO_SOURCE_DIR) / "no-such-folder");
  ASSERT_FALSE(lib.ok());
  EXPECT_EQ(lib.error().message, "The built-in ornaments cannot be read.");
}

TEST(OrnamentRecords, LegacyCategoryIsFoldedIntoTagsAndUnknownKeysKept) {
  // The size is given as text on purpose: "1.5" must be read as the number 1.5.
  auto parsed = ornamentFromJson(Json::parse(
      R"({"id":"img-abc","name":"Leaf","type":"image","value":"assets/ornaments/img-abc.png","previewText":"[Leaf]",
          "tags":["custom"],"category":"botanical","defaultSize":"1.5","futureField":{"a":1}})"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // The old category goes in front: botanical followed by the existing custom.
  EXPECT_EQ(parsed.value().tags, (std::vector<std::string>{"botanical", "custom"}));
  EXPECT_EQ(parsed.value().defaultSize, 1.5);
  Json back = ornamentToJson(parsed.value());
  EXPECT_FALSE(back.contains("category"));
  // A key this code does not know must survive reading and writing, so that data from elsewhere is
  // not lost on save.
  EXPECT_EQ(back["futureField"]["a"], 1);

  // The category is already among the tags here, so it is not added a second time and the order
  // stays x, classic. The entry also has no name, which is no reason to refuse it.
  auto already = ornamentFromJson(Json::parse(
      R"({"id":"a","type":"unicode","value":"*","tags":["x","classic"],"category":"classic"})"));
  ASSERT_TRUE(already.ok());
  EXPECT_EQ(already.value().tags, (std::vector<std::string>{"x", "classic"}));
}

// One entry of five is usable. The other four have a path as id, an unknown type, a bare number in
// place of an object, and tags that are not a list. Each is counted as skipped, and none stops the
// rest from being read.
TEST(OrnamentRecords, MalformedEntriesAreLeftOutOfAList) {
  const OrnamentList read =
      readOrnamentList(Json::parse(R"([{"id":"ok","type":"unicode","value":"*"},
      {"id":"../x","type":"unicode"}, {"id":"b","type":"video"}, 7, {"id":"c","type":"svg","tags":"notalist"}])"));
  ASSERT_EQ(read.ornaments.size(), 1u);
  EXPECT_EQ(read.ornaments[0].id, "ok");
  EXPECT_EQ(read.skipped.size(), 4u);
  EXPECT_EQ(
      ornamentListFromJson(Json::parse(R"([{"id":"ok","type":"unicode","value":"*"}, 7])")).size(),
      1u);
}

TEST(OrnamentPresets, AssignTheirOrnamentsAndExplicitNones) {
  const OrnamentPreset* classic = findOrnamentPreset("classic");
  ASSERT_NE(classic, nullptr);
  EXPECT_EQ(classic->label, "Classic");
  // A null value means that the preset explicitly sets no ornament there, which differs from
  // leaving the key out. A comparison that ignored nulls would miss this.
  EXPECT_EQ(presetOverridesForTarget(*classic, "part_title"),
            Json::parse(R"({"ornamentAbove":"classic-double-rule","ornamentBelow":null,
                            "ornamentLeft":"classic-fleuron","ornamentRight":"classic-fleuron"})"));
  EXPECT_EQ(presetOverridesForTarget(*classic, "scene_break"),
            Json::parse(R"({"ornament":"classic-dinkus"})"));
  // A target the preset says nothing about gives an empty object, not an error.
  EXPECT_TRUE(presetOverridesForTarget(*classic, "paragraph").empty());
  // Every id a preset names is a built-in.
  for (const auto& p : ornamentPresets())
    for (const auto& a : p.assignments)
      if (a.ornamentId) {
        // Assignments without an id are the explicit nones, and the condition above skips them.
        EXPECT_TRUE(library().isBuiltinOrnament(*a.ornamentId)) << p.id << " " << *a.ornamentId;
      }
  EXPECT_EQ(ornamentPresets().size(), 6u);
  EXPECT_EQ(findOrnamentPreset("nope"), nullptr);
}

// The order of both lists is fixed, so inserting or moving an entry fails here. The size checks
// come first as ASSERTs because the lines after them index into the lists.
TEST(OrnamentLists, CategoriesAndGenresInOrder) {
  ASSERT_EQ(ornamentCategories().size(), 25u);
  EXPECT_EQ(ornamentCategories().front().id, "classic");
  EXPECT_EQ(ornamentCategories()[8].label, "Frames & Borders");
  EXPECT_EQ(ornamentCategories().back().id, "needs-triage");
  ASSERT_EQ(ornamentGenres().size(), 15u);
  EXPECT_EQ(ornamentGenres()[7].label, "Literary Fiction");
  EXPECT_EQ(ornamentGenres().back().id, "gothic");
}

} // namespace
} // namespace folio::design

namespace folio::design {
namespace {

TEST(OrnamentSvg, MarkupToShowIsTheLibrarysOrSanitised) {
  const OrnamentLibrary& l = library();
  const OrnamentDefinition& generated = l.builtins().back();
  auto fromLibrary = ornamentSvgMarkup(l, generated);
  // Must hold before the comparison below, since two empty results would also be equal.
  ASSERT_TRUE(fromLibrary.has_value());
  EXPECT_EQ(fromLibrary, l.loadOrnamentSvg(generated));

  // The raw string needs its own delimiter because the onclick attribute contains a parenthesis
  // followed by a quote, which would end a plain raw string early.
  OrnamentDefinition custom =
      testing::ornament("mine", "Mine", "svg",
                        R"svg(<svg><path d="M0 0" onclick="steal()"/><script>x</script></svg>)svg");
  // The event attribute and the script element with its text are dropped, the path is kept, and
  // the missing namespace is added to the root.
  EXPECT_EQ(ornamentSvgMarkup(l, custom),
            R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0"/></svg>)");
  // A custom entry that borrows a library id still gets its own markup, sanitised.
  custom.id = generated.id;
  EXPECT_EQ(ornamentSvgMarkup(l, custom),
            R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0"/></svg>)");
  // Markup that is not well-formed gives nothing at all, not a partly repaired drawing.
  custom.value = "<svg><unclosed></svg>";
  EXPECT_EQ(ornamentSvgMarkup(l, custom), std::nullopt);
  EXPECT_EQ(ornamentSvgMarkup(l, *l.getOrnamentById("util-diamond")), std::nullopt);
}

} // namespace
} // namespace folio::design

namespace folio::design {
namespace {

// In UTF-8 the capital and small accented letters are different two-byte sequences, so lowering
// single ASCII characters would not make them match. The last query is found only through a tag,
// which shows that tags are folded the same way as names.
TEST(OrnamentSearch, AuthorsNamesMatchWhateverTheirCase) {
  std::vector<OrnamentDefinition> custom{
      testing::ornament("img-a", "Étoile Filante", "image", "assets/ornaments/img-a.png"),
      testing::ornament("img-b", "Leaf", "image", "assets/ornaments/img-b.png", "",
                        {"custom", "ÉTÉ"})};
  EXPECT_EQ(ids(searchOrnaments(custom, "étoile")), std::vector<std::string>{"img-a"});
  EXPECT_EQ(ids(searchOrnaments(custom, "ÉTOILE FIL")), std::vector<std::string>{"img-a"});
  EXPECT_EQ(ids(searchOrnaments(custom, "été")), std::vector<std::string>{"img-b"});
}

} // namespace
} // namespace folio::design
