// The style store: templates, the active template, sparse overrides and one resolution chain,
// with files that cannot be used reported and never allowed to switch the book to Classic.

#include "design/style_store.h"

#include <gtest/gtest.h>

namespace folio::design {
namespace {

// Starts from a clone of Classic so that each target has a full definition, then replaces the
// generated id with a fixed one that the test can use in file names and override maps. The
// definitions inside keep their generated ids.
Json projectTemplate(const std::string& id, const std::string& name) {
  Json t = cloneStyleTemplate(classicTemplate(), name);
  t["id"] = id;
  return t;
}

// Definition ids are generated, so tests have to look them up by target. The target must exist,
// because a missing one gives a JSON null with no id to read as a string.
std::string definitionId(const Json& t, std::string_view target) {
  return getDefinitionByTarget(t, target)["id"].get<std::string>();
}

TEST(StyleStore, StartsWithClassicActiveAndClean) {
  StyleStore store;
  ASSERT_EQ(store.templates().size(), 1u);
  EXPECT_EQ(store.activeTemplateId(), "builtin-classic");
  EXPECT_EQ(store.getActiveTemplate()["name"], "Classic");
  EXPECT_TRUE(store.overrides().empty());
  EXPECT_FALSE(store.isDirty());
  // The built-in template needs no file, so its id may be stored at once; a project template has
  // to have a file name first.
  EXPECT_EQ(store.activeIdToStore(), "builtin-classic");
}

// Resolution: template, then the author's override, then the print / e-book overrides.
TEST(StyleStore, ResolutionChain) {
  StyleStore store;
  Json custom = projectTemplate("tpl-a", "Mine");
  // The template's own print override for chapter titles.
  for (Json& d : custom["definitions"])
    if (d["target"] == "chapter_title") {
      // Changed before loading, so that the override belongs to the template and not to the
      // author.
      d["printOverrides"] = {{"typography", {{"fontSize", "20pt"}}}};
    }
  // The second argument makes tpl-a active and the third is an empty override map, so the first
  // case sees template values alone.
  store.loadTemplates({custom}, "tpl-a", Json::object());
  store.rememberFileName("tpl-a", "tpl-a.json");

  struct Case {
    const char* name;
    Json overrides; // groups for chapter_title
    const char* exportTarget;
    // The author's 12pt wins over the template's 18pt, yet for print the template's own 20pt
    // override beats both.
    Json expected; // typography.fontSize
  };
  const std::vector<Case> cases = {
      {"template value", Json::object(), "", "18pt"},
      {"override wins over template", {{"typography", {{"fontSize", "12pt"}}}}, "", "12pt"},
      {"template print override wins for print",
       {{"typography", {{"fontSize", "12pt"}}}},
       "print",
       "20pt"},
      {"e-book has no print override", {{"typography", {{"fontSize", "12pt"}}}}, "ebook", "12pt"},
  };
  for (const Case& c : cases) {
    // Each row starts without overrides, or the 12pt of an earlier one would leak into the next.
    ASSERT_TRUE(store.clearTargetOverrides("chapter_title").ok());
    // The first row sets nothing at all, so it tests a target that has no entry in the override
    // map.
    if (!c.overrides.empty()) {
      ASSERT_TRUE(store.setOverrides("chapter_title", c.overrides).ok()) << c.name;
    }
    Json style = store.resolveTarget("chapter_title", c.exportTarget);
    EXPECT_EQ(style["typography"]["fontSize"], c.expected) << c.name;
    // Resolving one value and resolving the whole target must agree, since callers use either.
    EXPECT_EQ(store.resolveValue("chapter_title", "typography", "fontSize", c.exportTarget),
              c.expected)
        << c.name;
  }
  // A zero length and false are real values, never a fall-through.
  ASSERT_TRUE(store.setOverride("paragraph", "spacing", "firstLineIndent", "0pt").ok());
  ASSERT_TRUE(store.setOverride("first_paragraph", "openingScene", "dropCapEnabled", false).ok());
  EXPECT_EQ(store.resolveTarget("paragraph")["spacing"]["firstLineIndent"], "0pt");
  EXPECT_EQ(store.resolveTarget("first_paragraph")["openingScene"]["dropCapEnabled"], false);
  EXPECT_EQ(store.getUserOverride("paragraph", "spacing", "firstLineIndent"), "0pt");
  // getUserOverride reports only what the author set and does not look into the template, so an
  // untouched property is null.
  EXPECT_TRUE(store.getUserOverride("paragraph", "spacing", "marginTop").is_null());
}

TEST(StyleStore, OverridesArePrunedToNothing) {
  StyleStore store;
  ASSERT_TRUE(store.setOverride("chapter_title", "typography", "fontSize", "20pt").ok());
  // Overrides are nested by template id, target, group and property, which is how each template
  // keeps its own set.
  EXPECT_EQ(store.overrides()["builtin-classic"]["chapter_title"]["typography"]["fontSize"],
            "20pt");
  EXPECT_TRUE(store.overridesDirty());
  // Null removes the override. The group, target and template entries it leaves empty go too, so
  // the map returns to an empty object and not to a shell of nested ones.
  ASSERT_TRUE(store.setOverride("chapter_title", "typography", "fontSize", nullptr).ok());
  EXPECT_EQ(store.overrides(), Json::object());

  ASSERT_TRUE(store
                  .setOverrides("scene_break", {{"ornamentation",
                                                 {{"ornament", "min-dot"}, {"ornamentSize", 1.5}}},
                                                {"spacing", {{"marginTop", "6pt"}}}})
                  .ok());
  ASSERT_TRUE(
      store
          .setOverrides("scene_break",
                        {{"ornamentation", {{"ornament", nullptr}, {"ornamentSize", nullptr}}}})
          .ok());
  // Only the emptied ornamentation group is gone; spacing in the same target stays. The outer
  // parentheses are needed because the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ(store.overrides(),
            (Json{{"builtin-classic", {{"scene_break", {{"spacing", {{"marginTop", "6pt"}}}}}}}}));
  ASSERT_TRUE(store.clearTargetOverrides("scene_break").ok());
  EXPECT_EQ(store.overrides(), Json::object());
}

TEST(StyleStore, OverrideValuesAreCheckedAndReadAsTheirKind) {
  StyleStore store;
  struct Case {
    const char* target;
    const char* group;
    const char* property;
    Json value;
    bool ok;
    // Compared only for accepted rows; refused ones carry a null as filler.
    Json stored;
  };
  // Accepted values are converted before they are stored: "3" for widows becomes 3 and true for
  // titlePage becomes "verso". The refused rows cover a path given as an ornament id, text that is
  // no number, and an unknown property, group and target.
  const std::vector<Case> cases = {
      {"paragraph", "printTypography", "hyphenation", "false", true, false},
      {"paragraph", "printTypography", "widows", "3", true, 3},
      {"chapter_title", "ornamentation", "ornamentSize", "1.5", true, 1.5},
      {"chapter_title", "chapterHeading", "titlePage", true, true, "verso"},
      {"chapter_title", "ornamentation", "ornamentAbove", "../../etc/passwd", false, nullptr},
      {"chapter_title", "ornamentation", "ornamentSize", "big", false, nullptr},
      {"chapter_title", "typography", "noSuchProperty", "1", false, nullptr},
      {"chapter_title", "noSuchGroup", "fontSize", "1pt", false, nullptr},
      {"not_a_target", "typography", "fontSize", "1pt", false, nullptr},
  };
  for (const Case& c : cases) {
    auto set = store.setOverride(c.target, c.group, c.property, c.value);
    EXPECT_EQ(set.ok(), c.ok) << c.property << " " << c.value.dump();
    if (set.ok()) {
      // Reads the value back from the store, so the conversion is checked where it is kept and not
      // just in the returned result.
      EXPECT_EQ(store.getUserOverride(c.target, c.group, c.property), c.stored) << c.property;
    } else {
      EXPECT_FALSE(set.error().message.empty());
    }
  }
  // A refused batch changes nothing.
  Json before = store.overrides();
  // marginTop is valid and bogus is not. The whole batch must be checked before anything is
  // written, or 4pt would remain after the refusal.
  EXPECT_FALSE(
      store.setOverrides("paragraph", {{"spacing", {{"marginTop", "4pt"}, {"bogus", 1}}}}).ok());
  EXPECT_EQ(store.overrides(), before);
}

TEST(StyleStore, CloneCopiesOverridesAndSwitchingBackRestoresThem) {
  StyleStore store;
  ASSERT_TRUE(store.setOverride("paragraph", "typography", "fontSize", "12pt").ok());
  // Cloning also makes the new template active and copies the overrides of its source, so the book
  // looks the same after the switch.
  auto cloned = store.cloneTemplate("builtin-classic", "Mine");
  ASSERT_TRUE(cloned.ok());
  const std::string id = cloned.value();
  EXPECT_EQ(store.activeTemplateId(), id);
  EXPECT_TRUE(store.dirtyTemplateIds().contains(id));
  EXPECT_EQ((*store.getTemplateById(id))["parentId"], "builtin-classic");
  EXPECT_EQ(store.getUserOverride("paragraph", "typography", "fontSize"), "12pt");

  // Written to the clone's own set. The two switches that follow show 12pt still under Classic and
  // 14pt under the clone.
  ASSERT_TRUE(store.setOverride("paragraph", "typography", "fontSize", "14pt").ok());
  ASSERT_TRUE(store.setActiveTemplate("builtin-classic").ok());
  EXPECT_EQ(store.getUserOverride("paragraph", "typography", "fontSize"), "12pt");
  ASSERT_TRUE(store.setActiveTemplate(id).ok());
  EXPECT_EQ(store.getUserOverride("paragraph", "typography", "fontSize"), "14pt");
  // Not yet on disk: project.json must not name it.
  EXPECT_FALSE(store.activeIdToStore());
  // Recording a file name is what marks the template as stored, and from then on its id may be
  // written to the project.
  store.rememberFileName(id, id + ".json");
  EXPECT_EQ(store.activeIdToStore(), id);

  EXPECT_FALSE(store.cloneTemplate("missing").ok());
  EXPECT_FALSE(store.setActiveTemplate("missing").ok());
}

TEST(StyleStore, BuiltInIsProtectedAndDeleteFallsBackToClassic) {
  StyleStore store;
  const std::string classicDef = definitionId(store.getActiveTemplate(), "paragraph");
  // A copy, not a reference, so it can show whether a refused call changed the template.
  const Json before = store.getActiveTemplate();
  auto def = store.updateDefinition("builtin-classic", classicDef,
                                    {{"typography", {{"fontSize", "9pt"}}}});
  auto tpl = store.updateTemplate("builtin-classic", {{"name", "Renamed"}});
  auto del = store.deleteTemplate("builtin-classic");
  // All three refusals carry the same code, which lets callers tell a protected template from a
  // missing one, reported as not_found.
  EXPECT_EQ(def.error().code, "builtin_template");
  EXPECT_EQ(tpl.error().code, "builtin_template");
  EXPECT_EQ(del.error().code, "builtin_template");
  EXPECT_EQ(store.getActiveTemplate(), before);
  // A refused edit must not mark anything as needing to be saved.
  EXPECT_FALSE(store.isDirty());

  const std::string id = store.cloneTemplate("builtin-classic", "Mine").value();
  ASSERT_TRUE(store.setOverride("paragraph", "typography", "fontSize", "13pt").ok());
  // Used only to find the definition id; the checks after the update fetch the template again.
  const Json& mine = *store.getTemplateById(id);
  ASSERT_TRUE(store
                  .updateDefinition(id, definitionId(mine, "paragraph"),
                                    {{"typography", {{"fontSize", "10pt"}}}})
                  .ok());
  EXPECT_EQ((*store.getTemplateById(id))["version"], 2);
  // The update named only fontSize, so the line height copied from Classic is still there.
  EXPECT_EQ(store.resolveValue("paragraph", "typography", "lineHeight"), "1.5");
  // The template now says 10pt, but the author's 13pt override still wins: editing a template does
  // not touch overrides.
  EXPECT_EQ(store.resolveValue("paragraph", "typography", "fontSize"), "13pt");
  // The id links a template to its overrides and its file, so an update may not change it. An
  // empty name is refused as well.
  EXPECT_FALSE(store.updateTemplate(id, {{"id", "other"}}).ok());
  EXPECT_FALSE(store.updateTemplate(id, {{"name", ""}}).ok());
  ASSERT_TRUE(store.updateTemplate(id, {{"name", "Renamed"}, {"description", "Mine"}}).ok());
  EXPECT_EQ((*store.getTemplateById(id))["name"], "Renamed");

  // Both flags are reset so that the dirty overrides seen after the deletion can only come from
  // the deletion.
  store.markAllTemplatesClean();
  store.markOverridesClean();
  auto deleted = store.deleteTemplate(id);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(store.activeTemplateId(), "builtin-classic");
  // The overrides go with their template, which is itself a change to the override map and so
  // marks it dirty.
  EXPECT_FALSE(store.overrides().contains(id));
  EXPECT_FALSE(store.getTemplateById(id));
  EXPECT_TRUE(store.overridesDirty());
  EXPECT_EQ(store.deleteTemplate(id).error().code, "not_found");
}

TEST(StyleStore, UpdatesToEveryGroupAreKept) {
  StyleStore store;
  const std::string id = store.cloneTemplate("builtin-classic").value();
  const Json& t = *store.getTemplateById(id);
  const std::string def = definitionId(t, "title_page");
  // One patch touches three groups at once, so a group the update forgets to merge would fail
  // below.
  ASSERT_TRUE(store
                  .updateDefinition(id, def,
                                    {{"titlePageElements", {{"bylineFontStyle", "normal"}}},
                                     {"sectionBody", {{"fontSize", "10pt"}}},
                                     {"blockquoteAttribution", {{"attributionTextAlign", "left"}}}})
                  .ok());
  const Json updated = getDefinitionByTarget(*store.getTemplateById(id), "title_page");
  EXPECT_EQ(updated["titlePageElements"]["bylineFontStyle"], "normal");
  EXPECT_EQ(updated["titlePageElements"]["subtitleFontSize"], "0.85em"); // kept from the base
  EXPECT_EQ(updated["sectionBody"]["fontSize"], "10pt");
  EXPECT_EQ(updated["blockquoteAttribution"]["attributionTextAlign"], "left");
  // The store reports an unknown definition id as an error, where updateTemplateDefinition returns
  // the definitions unchanged.
  EXPECT_FALSE(store.updateDefinition(id, "no-such-definition", Json::object()).ok());
}

TEST(StyleStore, LoadingKeepsGoodFilesAndReportsTheRest) {
  Json older = projectTemplate("tpl-old", "Older");
  // An older file: a group missing, text where booleans and numbers belong.
  for (Json& d : older["definitions"]) {
    d.erase("titlePageElements");
    if (d["target"] == "paragraph")
      d["printTypography"] = {{"hyphenation", "false"}, {"widows", "3"}};
    if (d["target"] == "chapter_title")
      d["ornamentation"]["ornamentSize"] = "1.5";
  }
  StyleSource source;
  // Only the first file is usable. The second has an id that is not a plain name, the third
  // repeats the first one's id, and the fourth claims the id of the built-in template.
  source.files = {{"styles/tpl-old.json", older},
                  {"styles/evil.json", {{"id", "../../outside"}, {"name", "Evil"}}},
                  {"styles/copy.json", projectTemplate("tpl-old", "Duplicate")},
                  {"styles/fake-classic.json", projectTemplate("builtin-classic", "Fake")}};
  source.unreadable = {
      {"styles/broken.json", "Could not read styles/broken.json: it is not valid JSON."}};
  source.activeTemplateId = "tpl-old";
  // Three things need tidying here: text where a boolean belongs, an empty spacing group, and an
  // entry for "gone" that is not an object.
  source.styleOverrides = {
      {"tpl-old",
       {{"title_page", {{"titlePageElements", {{"bylineFontStyle", "normal"}}}}},
        {"paragraph",
         {{"printTypography", {{"hyphenation", "true"}}}, {"spacing", Json::object()}}}}},
      {"gone", "not an object"}};

  StyleStore store;
  StyleLoadReport report = store.loadStyles(source);
  // Classic and tpl-old; the good file loads even though others in the same source fail.
  ASSERT_EQ(store.templates().size(), 2u);
  EXPECT_EQ(store.activeTemplateId(), "tpl-old");
  EXPECT_FALSE(store.activeTemplateUnreadable());
  // Converting old values while loading does not count as an edit, so merely opening a project
  // leaves nothing to save.
  EXPECT_FALSE(store.isDirty());
  std::vector<std::string> refused;
  for (const UnreadableTemplate& r : report.refused) {
    refused.push_back(r.path);
  }
  // Refused files are reported in the order they were given, and the duplicate that came second is
  // the one turned away.
  EXPECT_EQ(refused, (std::vector<std::string>{"styles/evil.json", "styles/copy.json",
                                               "styles/fake-classic.json"}));
  EXPECT_EQ(report.warnings.size(), 4u);
  // The three refused files plus the one that could not be read.
  EXPECT_EQ(store.unreadableTemplates().size(), 4u);
  // The folder is dropped: only the name within styles is remembered.
  EXPECT_EQ(store.fileNameOf("tpl-old"), "tpl-old.json");

  // Text read as what it means; a missing group resolves so the author's override holds.
  EXPECT_EQ(store.resolveValue("paragraph", "printTypography", "widows"), 3);
  // The template's "false" and the author's "true" are both text; the author's wins and is read as
  // a boolean.
  EXPECT_EQ(store.resolveValue("paragraph", "printTypography", "hyphenation"), true);
  EXPECT_EQ(store.resolveValue("chapter_title", "ornamentation", "ornamentSize"), 1.5);
  EXPECT_EQ(store.resolveTarget("title_page")["titlePageElements"]["bylineFontStyle"], "normal");
  // The converted boolean is kept, while the empty spacing group and the unusable "gone" entry
  // have disappeared.
  EXPECT_EQ(store.overrides(),
            (Json{{"tpl-old",
                   {{"title_page", {{"titlePageElements", {{"bylineFontStyle", "normal"}}}}},
                    {"paragraph", {{"printTypography", {{"hyphenation", true}}}}}}}}));
}

TEST(StyleStore, AnUnreadableActiveTemplateIsNotReplacedByClassic) {
  StyleSource source;
  source.files = {{"styles/tpl-a.json", projectTemplate("tpl-a", "A")}};
  source.unreadable = {{"styles/tpl-b.json", "Could not read styles/tpl-b.json."}};
  source.activeTemplateId = "tpl-b";
  source.styleOverrides = {{"tpl-b", {{"paragraph", {{"typography", {{"fontSize", "12pt"}}}}}}}};
  StyleStore store;
  StyleLoadReport report = store.loadStyles(source);
  // The id stays as the project named it, although no usable template stands behind it.
  EXPECT_EQ(store.activeTemplateId(), "tpl-b");
  ASSERT_TRUE(store.activeTemplateUnreadable());
  EXPECT_EQ(store.activeTemplateUnreadable()->path, "styles/tpl-b.json");
  // Nothing is offered for storing, which keeps Classic from being written over the author's
  // choice.
  EXPECT_FALSE(store.activeIdToStore());
  // Export fails instead of using the fallback, so a book is not produced in the wrong design; the
  // message names the file at fault.
  auto exported = store.templateForExport();
  ASSERT_FALSE(exported.ok());
  EXPECT_NE(exported.error().message.find("styles/tpl-b.json"), std::string::npos);
  // Previews fall back to Classic with the author's overrides for that template.
  EXPECT_EQ(store.getActiveTemplate()["id"], "builtin-classic");
  // The overrides are still looked up under tpl-b, although the values beneath them come from
  // Classic.
  EXPECT_EQ(store.resolveValue("paragraph", "typography", "fontSize"), "12pt");
  EXPECT_EQ(report.warnings.size(), 2u);

  // Choosing another template is the author's decision and is stored.
  ASSERT_TRUE(store.setActiveTemplate("tpl-a").ok());
  EXPECT_FALSE(store.activeTemplateUnreadable());
  // tpl-a came from a file, so its name is already known and its id can be stored without a call
  // to rememberFileName.
  EXPECT_EQ(store.activeIdToStore(), "tpl-a");
  EXPECT_TRUE(store.templateForExport().ok());
}

TEST(StyleStore, MissingActiveTemplateOpensWithClassic) {
  StyleSource source;
  source.files = {{"styles/tpl-a.json", projectTemplate("tpl-a", "A")}};
  // This id matches neither a loaded file nor an unreadable one, and that is the difference from
  // the case above: there is no file to report, so Classic really becomes active.
  source.activeTemplateId = "tpl-gone";
  StyleStore store;
  store.loadStyles(source);
  EXPECT_EQ(store.activeTemplateId(), "builtin-classic");
  EXPECT_FALSE(store.activeTemplateUnreadable());
  // Clearing drops the project's templates together with their file names but keeps the built-in
  // one, so the list is not left empty.
  store.clearTemplates();
  EXPECT_EQ(store.templates().size(), 1u);
  EXPECT_FALSE(store.fileNameOf("tpl-a"));
}

TEST(StyleStore, TemplateFileKeepsAFixedKeyOrder) {
  Json t = projectTemplate("tpl-a", "A");
  // An unknown key must survive writing, and it belongs after the known ones.
  t["zExtra"] = 1;
  auto file = styleTemplateFileJson(t);
  std::vector<std::string> keys;
  for (auto it = file.begin(); it != file.end(); ++it) {
    keys.push_back(it.key());
  }
  // The order is fixed, not alphabetical, which would put builtIn first. A steady order keeps a
  // saved file from changing where its content did not.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "name", "description", "version", "parentId", "builtIn",
                                      "definitions", "createdAt", "modifiedAt", "zExtra"}));
  EXPECT_EQ(file["definitions"][0].begin().key(), "id");
  // The rule reaches into nested objects too: each definition begins with its id and its
  // typography with fontFamily.
  EXPECT_EQ(file["definitions"][0]["typography"].begin().key(), "fontFamily");
}

} // namespace
} // namespace folio::design
