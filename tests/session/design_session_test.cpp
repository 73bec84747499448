// Book design through the session: the style store loads and saves with the project, and the
// ornament commands the interface codes against, on a scratch folder.

#include "command_fixture.h"

#include "app/commands/design_commands.h"
#include "app/commands/session_commands.h"
#include "app/commands/storage_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "design/global_ornaments.h"
#include "design/ornament_library.h"
#include "storage/file_system.h"

#include <cstdlib>

namespace folio::session_testing {
namespace {

using app::Json;

// The style tables and the ornament library are read from the source tree's resources.
class ResourcesEnvironment : public ::testing::Environment {
public:
  // The last argument, 0, keeps a value already set in the environment, so a run can point at
  // other resources. GoogleTest calls SetUp before the first test, ahead of any fixture.
  void SetUp() override { ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0); }
};
// Registered while static objects are initialised, before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it; the variable exists only to make the call
// happen.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

// Drives the design commands and the style store on a scratch project. Helpers named for files
// read the disk, so they show the last save, while styleStateJson shows what is in memory.
class DesignTest : public CommandSessionTest {
protected:
  // The data folder passed here must be the same one globalOrnaments() opens, or the tests would
  // look at a different global library from the commands.
  DesignTest() { app::registerDesignCommands(dispatcher, *session, scratch.path() / "data"); }

  void create() {
    ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
  }

  void reopen() {
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  // Parses project.json on each call, so a change appears here only after a save has written it.
  Json settings() const {
    return Json::parse(readBytes(fs::path(projectPath()) / "project.json"))["settings"];
  }

  std::string file(const std::string& rel) const {
    return readBytes(fs::path(projectPath()) / rel);
  }
  bool exists(const std::string& rel) const { return fs::exists(fs::path(projectPath()) / rel); }

  Json importImage(const std::string& fileName, const std::string& bytes) {
    // Command arguments are JSON, which cannot carry raw image bytes, so they travel as base64.
    return call("ornaments.importCustom",
                {{"fileName", fileName}, {"bytes", storage::encodeBase64(bytes)}});
  }

  /// The project's own templates (Classic is rebuilt on every start).
  Json customTemplates() {
    Json out = Json::array();
    // The state needs a name of its own: looping over a member of a temporary would leave the loop
    // reading a destroyed object.
    const Json state = session->styleStateJson();
    for (const Json& t : state["templates"]) {
      if (!t["builtIn"].get<bool>())
        out.push_back(t);
    }
    return out;
  }

  /// A style store operation, as the style editor will run it; expects it to succeed.
  template <class F> auto style(F&& op) {
    // The operation runs inside the session, which hands it the style store. The error message is
    // evaluated only when the expectation fails. A failed operation then yields a default-made
    // value, so the test carries on and reports further mismatches.
    auto outcome = session->styles(std::forward<F>(op));
    EXPECT_TRUE(outcome.ok()) << outcome.error().message;
    using Value = std::decay_t<decltype(outcome.value())>;
    return std::move(outcome).valueOr(Value{});
  }
  template <class F> Error styleFailure(F&& op) {
    auto outcome = session->styles(std::forward<F>(op));
    EXPECT_FALSE(outcome.ok());
    return outcome.error();
  }
  std::string clone(const std::string& id, std::optional<std::string> name = std::nullopt) {
    // Cloning also makes the new template the active one, which the tests rely on: after a clone,
    // overrides are filed under its id unless another template is chosen.
    return style([&](design::StyleStore& s) { return s.cloneTemplate(id, name); });
  }
  void setOverride(const std::string& target, const std::string& group, const std::string& property,
                   const Json& value) {
    style([&](design::StyleStore& s) { return s.setOverride(target, group, property, value); });
  }

  /// The application's global ornament library as stored in the settings.
  std::vector<design::OrnamentDefinition> globalOrnaments() {
    // Builds a fresh library from the settings on each call, so it sees what the commands have
    // stored and not the state of some earlier instance.
    design::GlobalOrnaments library(services->settings(), scratch.path() / "data");
    EXPECT_TRUE(library.load().ok());
    return library.getGlobalOrnaments();
  }

  /// What an ornament id leads to (built-in first, then the project's, then the global
  /// library) and where it was found; null and "" when nothing matches.
  std::pair<Json, std::string> resolve(const std::string& id) {
    const design::OrnamentLibrary& library = design::OrnamentLibrary::shared();
    // The project's list and the global one are kept in local variables because the resolved
    // ornament is a pointer that may lead into either of them.
    const auto custom = design::ornamentListFromJson(session->read(
        [](const editing::EditorState& s) { return s.projectSettings().customOrnaments; }));
    const auto global = globalOrnaments();
    const design::OrnamentDefinition* found = design::resolveOrnament(library, id, custom, global);
    if (!found)
      return {Json(nullptr), ""};
    // Tells the source by position: a pointer between the first element of a list and its end
    // belongs to that list. One that lies in neither list came from the built-in library.
    const auto within = [found](const std::vector<design::OrnamentDefinition>& list) {
      return !list.empty() && found >= list.data() && found < list.data() + list.size();
    };
    // Copies the fields out before returning, since the lists the pointer may lead into end with
    // this function.
    const Json record = {{"id", found->id},
                         {"name", found->name},
                         {"type", found->type},
                         {"value", found->value ? Json(*found->value) : Json(nullptr)}};
    return {record, within(custom) ? "custom" : within(global) ? "global" : "builtin"};
  }
};

// The explicit length takes exactly the 8 signature bytes. The filler after them is no real
// picture, but the import accepts it, and the tests compare these bytes with the stored file.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

TEST_F(DesignTest, SaveAndReopenKeepTemplatesOverridesAndOrnamentsByteIdentical) {
  create();
  const std::string id = clone("builtin-classic", "Mine");
  // updateDefinition takes a definition's id, so the paragraph's definition is first found by its
  // target.
  Json mine = customTemplates()[0];
  std::string paragraphDef;
  for (const Json& d : mine["definitions"]) {
    if (d["target"] == "paragraph")
      paragraphDef = d["id"].get<std::string>();
  }
  // Sets an ordinary font size together with a print-only group, so the file has to keep both
  // kinds of typography.
  style([&](design::StyleStore& s) {
    return s.updateDefinition(
        id, paragraphDef,
        Json{{"typography", {{"fontSize", "10.5pt"}}}, {"printTypography", {{"widows", 3}}}});
  });
  style([&](design::StyleStore& s) {
    return s.setOverrides(
        "chapter_title",
        Json{{"ornamentation", {{"ornamentAbove", "classic-fleuron"}, {"ornamentSize", 1.25}}},
             {"chapterHeading", {{"showLabel", false}}}});
  });
  const Json ornament = importImage("Leaf.PNG", kPng);
  // The name is the file name without its extension. The stored file is named after the ornament's
  // id, and ".PNG" becomes ".png", so the name the user's file had does not decide the path.
  EXPECT_EQ(ornament["name"], "Leaf");
  EXPECT_EQ(ornament["previewText"], "[Leaf]");
  EXPECT_EQ(ornament["value"], "assets/ornaments/" + ornament["id"].get<std::string>() + ".png");
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Unsaved");
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_FALSE(session->hasUnsavedChanges());

  const std::string templateFile = "styles/" + id + ".json";
  const std::string templateBytes = file(templateFile);
  EXPECT_EQ(templateBytes.back(), '\n');
  const Json savedSettings = settings();
  EXPECT_EQ(savedSettings["activeTemplateId"], id);
  // Overrides are nested by template id, then target, group and property, so each template keeps
  // its own set.
  EXPECT_EQ(savedSettings["styleOverrides"][id]["chapter_title"]["ornamentation"]["ornamentAbove"],
            "classic-fleuron");
  const Json before = customTemplates();
  const Json overridesBefore = session->styleStateJson()["overrides"];

  reopen();
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(customTemplates(), before);
  const Json state = session->styleStateJson();
  EXPECT_EQ(state["activeTemplateId"], id);
  EXPECT_EQ(state["overrides"], overridesBefore);
  // Resolving for print must still give the 10.5pt from the ordinary typography group, although
  // the definition also has a print group.
  EXPECT_EQ(
      call("styleStore.resolve",
           {{"target", "paragraph"}, {"exportTarget", "print"}})["style"]["typography"]["fontSize"],
      "10.5pt");
  // Only the four fields that resolve() copies are compared; the import's answer holds more, such
  // as previewText.
  const Json found = resolve(ornament["id"]).first;
  for (const char* key : {"id", "name", "type", "value"})
    EXPECT_EQ(found[key], ornament[key]) << key;

  // Another save (the manuscript changed) rewrites project.json but keeps every style and
  // ornament as it was; a template forced through a write gives the same bytes.
  call("editorStore.updateProjectTitle", {{"title", "Book Two"}});
  // Marks the unchanged template as needing a write. Without this, equal bytes might only mean
  // that the file was skipped.
  session->styles([&](design::StyleStore& s) {
    s.markTemplateDirty(id);
    return true;
  });
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_EQ(file(templateFile), templateBytes);
  const Json after = settings();
  // Compares the dumped text, so the way a value is written must stay the same as well as the
  // value itself.
  for (const char* key : {"activeTemplateId", "styleOverrides", "customOrnaments"}) {
    EXPECT_EQ(after[key].dump(), savedSettings[key].dump()) << key;
  }
  EXPECT_EQ(file(ornament["value"]), kPng);
}

TEST_F(DesignTest, AnUnreadableTemplateIsToldNeverWrittenOverAndStaysChosen) {
  create();
  const std::string id = clone("builtin-classic");
  const std::string other = clone("builtin-classic", "Other");
  // Making the second clone moved the choice to it, so the first is made active again before its
  // file is damaged.
  style([&](design::StyleStore& s) { return s.setActiveTemplate(id); });
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  // Names the right id but breaks off into text that is no JSON, so the template cannot be loaded
  // although its file is there.
  const std::string broken = "{ \"id\": \"" + id + "\", not json";
  writeBytes(fs::path(projectPath()) / "styles" / (id + ".json"), broken);

  ASSERT_TRUE(session->openProjectAt(projectPath()));
  const Json state = session->styleStateJson();
  EXPECT_EQ(state["activeTemplateId"], id);
  EXPECT_EQ(state["activeTemplateUnreadable"]["path"], "styles/" + id + ".json");
  ASSERT_EQ(customTemplates().size(), 1u); // the other template still loads
  EXPECT_EQ(customTemplates()[0]["id"], other);
  bool told = false;
  const Json persistence = call("persistenceStore.getState");
  for (const Json& w : persistence["loadWarnings"]) {
    told = told || w.get<std::string>().find("styles/" + id + ".json") != std::string::npos;
  }
  EXPECT_TRUE(told);
  // Styles come from Classic in the meantime, while the chosen id above still names the unreadable
  // template.
  EXPECT_EQ(call("styleStore.resolve", {{"target", "paragraph"}})["templateId"], "builtin-classic");

  // Work goes on and is saved; the broken file and the chosen id stay as they were.
  setOverride("paragraph", "typography", "fontSize", "12pt");
  call("editorStore.updateProjectTitle", {{"title", "Book Two"}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_EQ(file("styles/" + id + ".json"), broken);
  EXPECT_EQ(settings()["activeTemplateId"], id);
  // The override is filed under the chosen id and not under Classic, which only stood in for
  // resolving. It will therefore apply again once the template can be read.
  EXPECT_EQ(settings()["styleOverrides"][id]["paragraph"]["typography"]["fontSize"], "12pt");
  EXPECT_FALSE(session->hasUnsavedChanges());

  // A deleted template's file goes; a file that failed to load never does.
  ASSERT_TRUE(session->deleteStyleTemplate(other).ok());
  // The file is gone without a save in between, so deleting a template reaches the disk at once.
  EXPECT_FALSE(exists("styles/" + other + ".json"));
  // The broken template never entered the store, so its id is unknown there, and the refusal
  // leaves the file alone.
  EXPECT_EQ(session->deleteStyleTemplate(id).error().code, "not_found");
  EXPECT_EQ(file("styles/" + id + ".json"), broken);
}

TEST_F(DesignTest, AutosaveWritesStyleChangesAloneAndCloseResets) {
  create();
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  setOverride("scene_break", "ornamentation", "ornament", "min-dot");
  EXPECT_TRUE(session->hasUnsavedChanges());
  EXPECT_GT(eventsNamed("styleStore.changed"), 0u);
  // The test moves the timers forward itself instead of waiting. No save is called, so the cleared
  // flag can only come from the autosave.
  timers.advance(60'000);
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(
      settings()["styleOverrides"]["builtin-classic"]["scene_break"]["ornamentation"]["ornament"],
      "min-dot");
  // Clearing the last override removes the key from project.json.
  session->styles([](design::StyleStore& s) {
    s.clearAllOverrides();
    return true;
  });
  ASSERT_TRUE(session->saveDirty());
  // The whole key has to go, not stay behind as an empty object, while the active template's id
  // remains.
  EXPECT_FALSE(settings().contains("styleOverrides"));
  EXPECT_EQ(settings()["activeTemplateId"], "builtin-classic");

  clone("builtin-classic");
  ASSERT_EQ(call("persistenceStore.closeProject"), true); // saves first
  // One file for the clone and none for Classic, which is built in and not written to the project.
  EXPECT_EQ(filesOf(fs::path(projectPath()) / "styles").size(), 1u);
  const Json state = session->styleStateJson();
  // Closing drops the clone from memory and goes back to Classic, so the next project does not
  // inherit this one's templates.
  EXPECT_EQ(state["templates"].size(), 1u);
  EXPECT_EQ(state["activeTemplateId"], "builtin-classic");
}

TEST_F(DesignTest, StyleCommandsRefuseBadInputWithSentences) {
  create();
  struct Case {
    const char* command;
    Json args;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"styleStore.resolve",
       {{"target", "paragraph"}, {"exportTarget", "pdf"}},
       "invalid_argument"},
      {"styleStore.resolve", {{"target", "nope"}}, "invalid_argument"},
  };
  for (const Case& c : cases) {
    const app::CommandError error = failure(c.command, c.args);
    EXPECT_EQ(error.code, c.code) << c.command;
    EXPECT_FALSE(error.message.empty()) << c.command;
  }
  // The store's own refusals, which the style editor will show.
  EXPECT_EQ(session->deleteStyleTemplate("builtin-classic").error().code, "builtin_template");
  EXPECT_EQ(styleFailure([](design::StyleStore& s) { return s.setActiveTemplate("nope"); }).code,
            "not_found");
  EXPECT_EQ(styleFailure([](design::StyleStore& s) {
              return s.updateTemplate("builtin-classic", Json{{"name", "X"}});
            }).code,
            "builtin_template");
  const Error badTarget = styleFailure(
      [](design::StyleStore& s) { return s.setOverride("nope", "typography", "fontSize", "1pt"); });
  // Only the presence of a code and a sentence is fixed here, so their wording can change without
  // breaking the test.
  EXPECT_FALSE(badTarget.code.empty());
  EXPECT_FALSE(badTarget.message.empty());
  // A plain string stands where an object of property groups is expected.
  const Error badGroups =
      styleFailure([](design::StyleStore& s) { return s.setOverrides("paragraph", Json("x")); });
  EXPECT_FALSE(badGroups.message.empty());
  // Checked once at the end, so it covers each refusal above: a refused operation must not mark
  // the project as changed.
  EXPECT_FALSE(session->hasUnsavedChanges());
}

TEST_F(DesignTest, OrnamentListSearchAndDisplay) {
  create();
  const Json custom = importImage("Leaf.png", kPng);
  const Json list = call("ornaments.list");
  const Json& ornaments = list["ornaments"];
  // The list joins built-in, generated and project ornaments. The built-in ones lead and the
  // project's import comes last, which the checks on the first and last entries depend on.
  ASSERT_GT(ornaments.size(), 500u);
  EXPECT_EQ(ornaments[0]["id"], "min-dot");
  EXPECT_EQ(ornaments[0]["source"], "builtin");
  // The list leaves out each ornament's content; the page asks for that by id through
  // ornaments.display.
  EXPECT_FALSE(ornaments[0].contains("value"));
  EXPECT_EQ(ornaments.back()["id"], custom["id"]);
  EXPECT_EQ(ornaments.back()["source"], "custom");
  std::string generated;
  // Takes the first generated ornament the list offers, so the test does not depend on a
  // particular id.
  for (const Json& o : ornaments) {
    if (o["source"] == "generated") {
      generated = o["id"];
      break;
    }
  }
  ASSERT_FALSE(generated.empty());
  EXPECT_EQ(list["categories"][0], (Json{{"id", "classic"}, {"label", "Classic"}}));
  EXPECT_EQ(list["genres"].size(), 15u);
  EXPECT_EQ(list["presets"][0]["id"], "minimal");

  // The query is trimmed and compared without regard to case: " Rule " must find ids such as
  // "min-rule".
  const Json rule = call("ornaments.search", {{"query", " Rule "}})["ids"];
  for (const char* id : {"min-rule", "classic-double-rule", "util-centered-rule"}) {
    EXPECT_NE(std::find(rule.begin(), rule.end(), id), rule.end()) << id;
  }
  // A query of spaces alone counts as no query and returns the whole list.
  EXPECT_EQ(call("ornaments.search", {{"query", "   "}})["ids"].size(), ornaments.size());
  // Text, genre and category narrow the result together, which leaves a single match.
  const Json romance =
      call("ornaments.search",
           {{"query", "heart"}, {"genre", "romance"}, {"category", "needs-triage"}})["ids"];
  EXPECT_EQ(romance, Json::array({"romance-heart"}));

  const Json shown =
      call("ornaments.display",
           {{"ids", {"min-dot", "fantasy-sigil", generated, custom["id"], "no-such"}}});
  // The answer depends on the kind of ornament: a character comes back as text, a drawn one as
  // inline SVG markup, a generated one with a URL, and a project image with its path.
  EXPECT_EQ(shown["min-dot"], (Json{{"kind", "text"}, {"text", "\u2022"}}));
  EXPECT_EQ(shown["fantasy-sigil"]["kind"], "svg");
  EXPECT_NE(shown["fantasy-sigil"]["markup"].get<std::string>().find("<svg"), std::string::npos);
  EXPECT_EQ(shown[generated]["kind"], "svg");
  EXPECT_EQ(shown[generated]["url"], "ornaments/generated/" + generated + ".svg");
  EXPECT_EQ(shown[custom["id"].get<std::string>()],
            (Json{{"kind", "image"}, {"path", custom["value"]}}));
  EXPECT_FALSE(shown.contains("no-such"));

  // Built-in first, whatever the project's list says.
  edit([](editing::EditorState& s) {
    return s.addCustomOrnament(
        Json{{"id", "min-dot"}, {"name", "Mine"}, {"type", "unicode"}, {"value", "x"}});
  });
  // The project now has its own "min-dot", called "Mine". Getting the name "Centered Dot" shows
  // that the built-in record was found first.
  const auto [resolved, source] = resolve("min-dot");
  EXPECT_EQ(source, "builtin");
  EXPECT_EQ(resolved["name"], "Centered Dot");
  EXPECT_TRUE(resolve("no-such").first.is_null());
}

TEST_F(DesignTest, ImportedSvgIsSanitisedAndNothingIsOverwritten) {
  create();
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
      "<script>alert(1)</script><circle cx=\"5\" cy=\"5\" r=\"4\" onclick=\"alert(2)\"/>"
      "<image href=\"http://example.invalid/x.png\"/></svg>";
  const Json imported = importImage("Star.svg", svg);
  const std::string stored = file(imported["value"]);
  // The circle has to survive, which shows that the cleaning removes the unwanted parts and does
  // not simply empty the picture.
  EXPECT_NE(stored.find("circle"), std::string::npos);
  // One string for each thing that must go: the script element, the event attribute and the
  // reference to an outside address.
  for (const char* bad : {"script", "onclick", "example.invalid"}) {
    EXPECT_EQ(stored.find(bad), std::string::npos) << bad;
  }

  struct Case {
    const char* fileName;
    std::string bytes;
    const char* code;
  };
  // The first two are refused for their names, even when the bytes are a good PNG. The last two
  // have accepted extensions, but their content is broken or empty.
  const std::vector<Case> refused = {{"page.html", "<script></script>", "unsupported_file"},
                                     {"no-extension", kPng, "unsupported_file"},
                                     {"broken.svg", "<svg", "invalid_image"},
                                     {"empty.png", "", "invalid_image"}};
  for (const Case& c : refused) {
    EXPECT_EQ(failure("ornaments.importCustom",
                      {{"fileName", c.fileName}, {"bytes", storage::encodeBase64(c.bytes)}})
                  .code,
              c.code)
        << c.fileName;
  }
  // These bytes are not base64 at all, so the argument is refused and no image check is reached.
  EXPECT_EQ(failure("ornaments.importCustom", {{"fileName", "a.png"}, {"bytes", "%%%"}}).code,
            "invalid_argument");
  // The one file is the imported star: none of the refused imports may leave anything in the
  // folder.
  EXPECT_EQ(filesOf(fs::path(projectPath()) / "assets" / "ornaments").size(), 1u);
}

TEST_F(DesignTest, RemovingAnOrnamentInUseAsksFirst) {
  create();
  const Json ornament = importImage("Leaf.png", kPng);
  const std::string id = ornament["id"];
  const std::string chapter = call("editorStore.addChapter");
  edit([&](editing::EditorState& s) {
    return s.updateChapter(chapter, Json{{"title", "The Storm"}});
  });
  const std::string scene = call("editorStore.addScene", {{"chapterId", chapter}});
  // First of two uses: a block in the scene's text that carries the ornament's id. The override
  // set below is the second.
  call("editorStore.updateSceneContent",
       {{"id", scene},
        {"content", "<p>Text</p><div class=\"ornament-block\" data-ornament-id=\"" + id +
                        "\" data-ornament-size=\"1\"></div>"}});
  setOverride("scene_break", "ornamentation", "ornament", id);

  // Without "confirm", an ornament in use is not removed. The answer lists where it is used, which
  // is a normal result and not an error, so the page can ask the user.
  const Json asked = call("ornaments.removeCustom", {{"id", id}});
  EXPECT_EQ(asked["removed"], false);
  // The added chapter is number 2 because the project began with one. The override is listed under
  // Classic, the template active when it was set.
  EXPECT_EQ(asked["usedIn"], (Json{"Chapter 2: The Storm", "Style overrides of template Classic"}));
  EXPECT_TRUE(exists(ornament["value"]));

  EXPECT_EQ(call("ornaments.removeCustom", {{"id", id}, {"confirm", true}}),
            (Json{{"removed", true}}));
  // The image file goes together with the record, without waiting for a save.
  EXPECT_FALSE(exists(ornament["value"]));
  EXPECT_TRUE(resolve(id).first.is_null());
  EXPECT_EQ(failure("ornaments.removeCustom", {{"id", id}}).code, "not_found");
  // A built-in id gets the same answer as an unknown one, since this command removes only the
  // project's own ornaments.
  EXPECT_EQ(failure("ornaments.removeCustom", {{"id", "min-dot"}}).code, "not_found");
}

TEST_F(DesignTest, GlobalLibraryRoundTripNeverOverwritesAProjectImage) {
  create();
  const Json ornament = importImage("Leaf.png", kPng);
  const std::string id = ornament["id"];
  const Json global = call("ornaments.global.add", {{"id", id}});
  // The global entry gets an id of its own with a prefix, so it can stand beside the project's
  // ornament in the same list.
  EXPECT_EQ(global["id"], "global-" + id);
  // Where the library keeps its copy is internal and must not appear in the answer.
  EXPECT_FALSE(global.contains("globalPath"));
  EXPECT_EQ(globalOrnaments().size(), 1u);
  EXPECT_EQ(call("ornaments.list")["ornaments"].back()["source"], "global");

  // Still in the project: nothing is copied, the project's entry is answered.
  Json again = call("ornaments.global.importToProject", {{"id", "global-" + id}});
  EXPECT_EQ(again["id"], id);
  EXPECT_EQ(again["added"], false);

  call("ornaments.removeCustom", {{"id", id}, {"confirm", true}});
  // Another picture now stands where the copy would go: it is kept.
  writeBytes(fs::path(projectPath()) / ornament["value"].get<std::string>(), "another picture");
  // The copy would return to the path the ornament had before. Another file is there now, so the
  // import is refused instead of replacing it.
  const app::CommandError clash =
      failure("ornaments.global.importToProject", {{"id", "global-" + id}});
  EXPECT_EQ(clash.code, "file_exists");
  EXPECT_EQ(file(ornament["value"]), "another picture");

  fs::remove(fs::path(projectPath()) / ornament["value"].get<std::string>());
  // With the path free again, the same import succeeds and restores the original id, path and
  // bytes from the library's own copy, although the project's image was deleted.
  const Json back = call("ornaments.global.importToProject", {{"id", "global-" + id}});
  EXPECT_EQ(back["added"], true);
  EXPECT_EQ(back["ornament"]["value"], ornament["value"]);
  EXPECT_EQ(file(ornament["value"]), kPng);
  EXPECT_EQ(resolve(id).second, "custom");
  design::GlobalOrnaments library(services->settings(), scratch.path() / "data");
  ASSERT_TRUE(library.load().ok());
  const auto removed = library.removeGlobalOrnament("global-" + id);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  // Reads through a new library instance, so the removal must have been stored and not just made
  // in the object above.
  EXPECT_TRUE(globalOrnaments().empty());
}

TEST_F(DesignTest, ChapterOrnamentOverridesSetResetAndSurviveReopening) {
  create();
  const std::string chapter = call("editorStore.addChapter");
  // Answers "missing" when the chapter is not found, so a lost chapter cannot pass for one whose
  // overrides are null.
  const auto overridesOf = [&](const std::string& id) {
    const Json state = call("editorStore.getState");
    for (const Json& c : state["chapters"])
      if (c["id"] == id)
        return c["ornamentOverrides"];
    return Json("missing");
  };
  const auto set = [&](const std::string& group, const std::string& key, const Json& value) {
    return call("editorStore.setChapterOrnamentOverride",
                {{"id", chapter}, {"group", group}, {"key", key}, {"value", value}});
  };

  set("chapter_title", "ornamentAbove", "classic-fleuron");
  set("chapter_title", "ornamentAboveFlipH", true);
  set("scene_break", "ornamentSize", 1.5);
  EXPECT_EQ(
      overridesOf(chapter),
      (Json{{"chapter_title", {{"ornamentAbove", "classic-fleuron"}, {"ornamentAboveFlipH", true}}},
            {"scene_break", {{"ornamentSize", 1.5}}}}));

  // Each refusal names what was wrong and changes nothing.
  struct Bad {
    Json args;
    std::string code;
    std::string message;
  };
  // Each case breaks one thing: the group, the key, the ornament, a size, a flip, an id's type,
  // the chapter, and last a missing "value". Leaving the value out is an error, whereas a null
  // value clears the setting.
  const std::vector<Bad> bad = {
      {{{"id", chapter}, {"group", "part_title"}, {"key", "ornamentAbove"}, {"value", "min-dot"}},
       "invalid_argument",
       "\"part_title\" is not a chapter ornament group; use \"chapter_title\" or \"scene_break\"."},
      {{{"id", chapter}, {"group", "scene_break"}, {"key", "ornamentAbove"}, {"value", "min-dot"}},
       "invalid_argument",
       "A chapter's scene_break ornaments have no setting \"ornamentAbove\"."},
      {{{"id", chapter}, {"group", "scene_break"}, {"key", "ornament"}, {"value", "no-such-thing"}},
       "not_found",
       "There is no ornament \"no-such-thing\" in the library or this project."},
      {{{"id", chapter}, {"group", "scene_break"}, {"key", "ornamentSize"}, {"value", -2}},
       "invalid_override",
       "An ornament size must be a number above 0."},
      {{{"id", chapter}, {"group", "scene_break"}, {"key", "ornamentFlipV"}, {"value", "sideways"}},
       "invalid_override",
       "A flip must be true or false."},
      {{{"id", chapter}, {"group", "chapter_title"}, {"key", "ornamentBelow"}, {"value", 3}},
       "invalid_override",
       "That is not a valid ornament id."},
      {{{"id", "gone"}, {"group", "scene_break"}, {"key", "ornament"}, {"value", "min-dot"}},
       "not_found",
       "That chapter no longer exists."},
      {{{"id", chapter}, {"group", "scene_break"}, {"key", "ornament"}}, "invalid_argument", ""},
  };
  for (const Bad& b : bad) {
    const app::CommandError error = failure("editorStore.setChapterOrnamentOverride", b.args);
    EXPECT_EQ(error.code, b.code) << b.args.dump();
    if (!b.message.empty())
      EXPECT_EQ(error.message, b.message) << b.args.dump();
    else
      EXPECT_FALSE(error.message.empty()) << b.args.dump();
  }
  // Most cases above aim at scene_break, whose single size of 1.5 must be untouched by their ids,
  // sizes and flips.
  EXPECT_EQ(overridesOf(chapter)["scene_break"], (Json{{"ornamentSize", 1.5}}));

  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  reopen();
  EXPECT_EQ(overridesOf(chapter)["chapter_title"],
            (Json{{"ornamentAbove", "classic-fleuron"}, {"ornamentAboveFlipH", true}}));

  // Clearing a flip and the last keys of a group leaves no empty group behind.
  set("chapter_title", "ornamentAboveFlipH", false);
  set("scene_break", "ornamentSize", nullptr);
  // A flip set to false is stored by dropping its key, and a null size drops that key too.
  // scene_break had nothing else, so the whole group goes, while chapter_title keeps
  // ornamentAbove.
  EXPECT_EQ(overridesOf(chapter),
            (Json{{"chapter_title", {{"ornamentAbove", "classic-fleuron"}}}}));
  set("chapter_title", "ornamentAbove", nullptr);
  // With the last key of the last group gone, the chapter's overrides become null and not an empty
  // object.
  EXPECT_TRUE(overridesOf(chapter).is_null());

  set("scene_break", "ornament", "min-dot");
  call("editorStore.clearChapterOrnamentOverrides", {{"id", chapter}});
  EXPECT_TRUE(overridesOf(chapter).is_null());
  // Saves and reopens once more, because the cleared state must also come back from the disk as
  // null.
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  reopen();
  EXPECT_TRUE(overridesOf(chapter).is_null());
}

} // namespace
} // namespace folio::session_testing
