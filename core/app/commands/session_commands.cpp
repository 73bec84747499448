/*
 * Connects the page's editor, persistence and snapshot commands to the session. RowTable joins the
 * argument and answer descriptions from schemas() with a handler of the same full name. Most
 * editor rows go through one helper that runs the change inside session.edit and turns its result
 * into JSON or a CommandFailure. Steps that return a Status, such as deletes, opening and saving,
 * go through outcome instead, while the snapshot rows mostly answer what the session returned. The
 * handlers keep a reference to the session, so it must outlive their registration.
 */
#include "app/commands/session_commands.h"

#include "app/granted_paths.h"

#include "content/text_diff.h"
#include "editing/views.h"
#include "model/book_settings.h"
#include "model/labels.h"
#include "storage/archive.h"
#include "storage/file_system.h"

#include <map>

namespace folio::app {

namespace {

using editing::EditorState;

// Nothing becomes JSON null instead of a missing key, and an empty string stays "", so the two
// remain distinct for the page.
Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// answer() picks one of these overloads by the edit's value type. An edit with another kind of
// value needs its own overload here before it can be registered through the editor helper.
Json toAnswer(const editing::Nothing&) { return nullptr; }
Json toAnswer(const std::string& value) { return value; }

// A failed edit leaves by exception with the edit's own error, so its value is read only on
// success.
template <class T> Json answer(const editing::Edit<T>& edit) {
  if (!edit.ok())
    throw CommandFailure(*edit.error);
  return toAnswer(edit.value);
}

// The reference points into args and is valid only as long as args is; nothing is copied.
const Json& objectArg(const Json& args, const char* name) {
  const Json& value = requireArg(args, name);
  if (!value.is_object())
    throw CommandFailure("invalid_argument", std::string("\"") + name + "\" must be an object.");
  return value;
}

// Reads exactly as optionalStringArg does. It is used for ids that may be left out, such as the
// partId of moveChapterToPart.
std::optional<std::string> nullableId(const Json& args, const char* name) {
  return optionalStringArg(args, name);
}

// Absent and null both give an empty result, kept apart from 0. The number must be stored as an
// integer: 3 passes, while 3.0 and "3" are refused.
std::optional<int> optionalInt(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null())
    return std::nullopt;
  if (!it->is_number_integer())
    throw CommandFailure("invalid_argument",
                         std::string("\"") + name + "\" must be a whole number.");
  return it->get<int>();
}

// The text is turned into the enum here, so an unknown category such as "middle" is refused before
// the editor state is asked to do anything.
model::SectionCategory categoryArg(const Json& args, const char* name) {
  auto category = model::parseSectionCategory(stringArg(args, name));
  if (!category)
    throw CommandFailure("invalid_argument",
                         std::string("\"") + name + "\" must be \"front\" or \"back\".");
  return *category;
}

/// A session step's answer: true, or the command failure with the step's own reason. The
/// session has already put the reason where the status bar shows it.
Json outcome(Session&, const Status& done, const char* code) {
  if (done)
    return true;
  // The session's own code is replaced by the command's, for example "delete_failed", while
  // message and detail are kept. An empty message gets a general sentence so that the page has
  // something to show.
  const Error& error = done.error();
  throw CommandFailure(
      Error{code, error.message.empty() ? "That could not be done." : error.message, error.detail});
}

// These strings are the "kind" values in the computeDiff answer, so changing one changes what the
// page receives.
const char* kindName(content::DiffKind kind) {
  switch (kind) {
  case content::DiffKind::Equal:
    return "equal";
  case content::DiffKind::Insert:
    return "insert";
  case content::DiffKind::Delete:
    return "delete";
  }
  // Reached only by a value outside the enumerators. With no default label in the switch, a
  // compiler's switch warning can point out a newly added kind.
  return "equal";
}

/// What each row takes and answers, by name.
std::map<std::string, RowSchema, std::less<>> schemas() {
  // The specs here are shared by several rows below. The map's keys carry the store prefix and
  // must equal the names put together in registerSessionCommands, so a renamed command has to be
  // changed in both places.
  const ArgSpec category = text("category", "'front' | 'back'");
  const ArgSpec id = text("id");
  const ArgSpec enabled = flag("enabled");
  // Most edits answer nothing the page reads: their change arrives as the change event.
  return {
      {"editorStore.getState", {{}, "EditorSnapshot"}},
      {"editorStore.getGlobalSceneOrder", {{}, "SceneInOrder[]"}},
      {"editorStore.getRailItems", {{}, "RailItemInfo[]"}},
      {"editorStore.getBookOptions", {{}, "BookOptions"}},
      {"editorStore.getLabels", {{}, "LabelsAnswer"}},
      {"editorStore.addPart", {{}, "string"}},
      {"editorStore.addChapter",
       {{optional(text("partId")), optional(text("chapterType"))}, "unknown"}},
      {"editorStore.clearChapterOrnamentOverrides", {{id}, "unknown"}},
      {"editorStore.reorderChapters", {{text("activeId"), text("overId")}, "unknown"}},
      {"editorStore.moveChapterToPart", {{id, optional(text("partId"))}, "unknown"}},
      {"editorStore.moveChapterToPartEnd", {{id, optional(text("partId"))}, "unknown"}},
      {"editorStore.setActiveChapter", {{optional(id)}, "unknown"}},
      {"editorStore.addScene",
       {{optional(text("chapterId")), optional(text("insertAfterSceneId"))}, "string"}},
      {"editorStore.updateSceneContent",
       {{id, text("content"), optional(whole("wordCount"))}, "unknown"}},
      {"editorStore.updateSceneCursorPos", {{id, optional(whole("position"))}, "unknown"}},
      {"editorStore.reorderScenes", {{text("activeId"), text("overId")}, "unknown"}},
      {"editorStore.setActiveScene", {{optional(id)}, "unknown"}},
      {"editorStore.addSection", {{category, optional(text("type"))}, "unknown"}},
      {"editorStore.updateSectionContent",
       {{id, text("content"), optional(whole("wordCount"))}, "unknown"}},
      {"editorStore.reorderSections", {{category, text("activeId"), text("overId")}, "unknown"}},
      {"editorStore.setActiveSection", {{optional(id), optional(category)}, "unknown"}},
      {"editorStore.updateProjectTitle", {{text("title")}, "unknown"}},
      {"editorStore.updateProjectSubtitle", {{optional(text("subtitle"))}, "unknown"}},
      {"editorStore.updateProjectAuthor", {{optional(text("author"))}, "unknown"}},
      {"editorStore.updateProjectGenre", {{optional(text("genre"))}, "unknown"}},
      {"editorStore.updateTrimSize", {{text("trimSize")}, "unknown"}},
      {"editorStore.updateFacingPages", {{flag("facingPages")}, "unknown"}},
      // Null, like absence, goes back to the default.
      {"editorStore.updateSceneHeaderOrder", {{optional(textList("order"))}, "unknown"}},
      {"editorStore.updateSceneHeaderVisibility",
       {{optional(object("visibility", "Record<string, boolean>"))}, "unknown"}},
      {"editorStore.updateProjectLabels",
       {{optional(object("labels", "{ part: string; chapter: string; scene: string }"))},
        "unknown"}},
      {"editorStore.updateAutoBackup",
       {{object("changes", "Partial<AutoBackupSettings>",
                {optional(path("directory", PathClass::Granted))})},
        "unknown"}},
      {"editorStore.confirmBackupDirectory", {{}, "boolean"}},
      {"editorStore.setContinuousScrollEnabled", {{enabled}, "unknown"}},
      {"editorStore.setSceneMarkersEnabled", {{enabled}, "unknown"}},
      {"editorStore.togglePartCollapsed", {{text("partId")}, "unknown"}},
      {"editorStore.setExpandedNavGroup", {{optional(text("group"))}, "unknown"}},
      {"editorStore.setSidebarWidth", {{whole("width")}, "unknown"}},
      {"editorStore.toggleSidebar", {{}, "null"}},
      {"editorStore.setTypewriterScrolling", {{enabled}, "unknown"}},
      {"editorStore.setFocusHighlight", {{text("mode")}, "unknown"}},
      {"editorStore.setActiveRailItem", {{text("item")}, "unknown"}},
      {"editorStore.navigateToView", {{text("view")}, "unknown"}},
      {"editorStore.setDrawerOpen", {{flag("open")}, "unknown"}},
      {"editorStore.goBack", {{}, "null"}},
      {"editorStore.goForward", {{}, "null"}},
      {"editorStore.deletePart", {{id}, "boolean"}},
      {"editorStore.deleteChapter", {{id}, "boolean"}},
      {"editorStore.deleteScene", {{id}, "boolean"}},
      {"editorStore.deleteSection", {{id}, "boolean"}},

      {"persistenceStore.getState", {{}, "PersistenceState"}},
      {"persistenceStore.createProject",
       {{optional(text("title")), path("path", PathClass::NewProject),
         optional(object("labels", "Record<string, string>"))},
        "boolean"}},
      {"persistenceStore.createProjectFromImport",
       {{optional(text("title")), path("path", PathClass::NewProject)}, "boolean"}},
      {"persistenceStore.clearImportResult", {{}, "null"}},
      {"persistenceStore.openProject", {{path("path", PathClass::Granted)}, "boolean"}},
      {"persistenceStore.reopenProject", {{path("path", PathClass::Recent)}, "boolean"}},
      {"persistenceStore.openProjectFromArchive",
       {{path("archivePath", PathClass::Granted), path("destination", PathClass::Granted)},
        "boolean"}},
      {"persistenceStore.duplicateProject", {{path("destination", PathClass::Granted)}, "boolean"}},
      {"persistenceStore.saveProject", {{}, "boolean"}},
      {"persistenceStore.acknowledgeInterruptedTransaction", {{}, "boolean"}},
      {"persistenceStore.closeProject", {{optional(flag("discard"))}, "boolean"}},
      // The folder is probed for a clash, so it must be one a project may be created in.
      {"persistenceStore.checkNewProject",
       {{text("title"), optional(path("container", PathClass::NewProject))}, "NewProjectCheck"}},
      {"persistenceStore.dismissCloudWarning", {{}, "null"}},
      {"persistenceStore.snoozeCloudWarning", {{}, "null"}},
      {"persistenceStore.exportProjectArchive", {{path("path", PathClass::Granted)}, "unknown"}},

      {"snapshotStore.getState", {{optional(text("sceneId"))}, "SnapshotStoreState"}},
      {"snapshotStore.loadSnapshots", {{text("sceneId")}, "Snapshot[]"}},
      {"snapshotStore.createSnapshot",
       {{text("sceneId"), optional(text("label")), optional(text("trigger"))}, "Snapshot | null"}},
      {"snapshotStore.deleteSnapshot", {{text("sceneId"), text("snapshotId")}, "boolean"}},
      {"snapshotStore.renameSnapshot",
       {{text("sceneId"), text("snapshotId"), text("label")}, "boolean"}},
      {"snapshotStore.restoreSnapshot", {{text("snapshotId")}, "boolean"}},
      {"snapshotStore.setDiffMode", {{text("mode", "DiffMode")}, "null"}},
      {"snapshotStore.computeDiff", {{text("snapshotId")}, "SnapshotDiff | null"}},
  };
}

} // namespace

void registerSessionCommands(Dispatcher& dispatcher, Session& session) {
  // This table is a local, used only while registering. The helper lambdas below may hold it by
  // reference because they end with this function too; the handlers themselves must not capture
  // it.
  const RowTable d(dispatcher, schemas());
  // ---- editorStore: each operation's answer is its value; the change goes out as an event.
  const auto editor = [&d, &session](const std::string& name, auto fn) {
    // The function is copied into the handler because the handler outlives this helper. Being
    // generic, the helper accepts operations whose Edit carries different value types, and
    // answer() sorts them out.
    d.add("editorStore." + name, Affinity::Session,
          [&session, fn](const Json& args, CommandContext&) -> Json {
            // Null arguments stand for none given, so a command such as toggleSidebar can be
            // called without any. Other non-objects, an array for instance, are refused before the
            // session is touched.
            if (!args.is_null() && !args.is_object())
              throw CommandFailure("invalid_argument", "The arguments must be an object.");
            // The conditional yields a temporary, which the const reference keeps alive until the
            // handler ends. From here on the operations can look up keys without checking for an
            // object again.
            const Json& a = args.is_null() ? Json::object() : args;
            // Arguments are read inside the edit callback but before the EditorState method is
            // called. A bad argument therefore throws out of session.edit with that method never
            // started.
            return answer(session.edit([&](EditorState& state) { return fn(state, a); }));
          });
  };

  d.add("editorStore.getState", Affinity::Session,
        [&session](const Json&, CommandContext&) -> Json { return session.editorJson(); });

  // Every scene in reading order with its chapter: the order the next/previous scene keys walk.
  d.add("editorStore.getGlobalSceneOrder", Affinity::Session,
        [&session](const Json&, CommandContext&) -> Json {
          // The scene pointers belong to the editor state and are used only inside this callback;
          // what leaves it is JSON with copied ids.
          return session.read([](const EditorState& state) {
            Json order = Json::array();
            for (const model::Scene* scene : state.getGlobalSceneOrder()) {
              // A scene without a chapter still has its place in the order, with a null chapterId.
              order.push_back({{"id", scene->id}, {"chapterId", optionalJson(scene->chapterId)}});
            }
            return order;
          });
        });

  // The rail and the views each item owns, for drawing the rail and highlighting it.
  d.add("editorStore.getRailItems", Affinity::Session, [](const Json&, CommandContext&) -> Json {
    Json items = Json::array();
    for (const editing::RailItem& item : editing::railItems()) {
      items.push_back({{"id", item.id},
                       {"label", item.label},
                       {"defaultView", item.defaultView},
                       {"views", item.views},
                       {"hasDrawer", item.hasDrawer}});
    }
    return items;
  });

  // The genres and trim sizes the book settings offer, each from its one table.
  d.add("editorStore.getBookOptions", Affinity::Session, [](const Json&, CommandContext&) -> Json {
    Json genres = Json::array();
    for (const model::Genre& g : model::genres())
      genres.push_back({{"key", g.key}, {"label", g.label}});
    Json trims = Json::array();
    for (const model::TrimSize& t : model::trimSizes())
      trims.push_back({{"id", t.id}, {"label", t.label}});
    return Json{{"genres", genres}, {"trimSizes", trims}};
  });

  // The labels every view shows: the project's, else the global ones, else the defaults.
  d.add("editorStore.getLabels", Affinity::Session,
        [&session](const Json&, CommandContext&) -> Json {
          // Stays empty when the session has no services or the stored setting is not an object.
          // Resolving then has only the project's labels and the defaults to choose from.
          std::optional<model::StructuralLabels> global;
          if (session.services()) {
            if (auto stored = session.services()->settings().get("structuralLabels");
                stored && stored->is_object()) {
              // Writing the setting out as text and parsing it again yields the Json type that
              // labelsFromJson takes.
              global = model::labelsFromJson(Json::parse(stored->dump()));
            }
          }
          // The labels are resolved inside the read, where the project may be looked at, and come
          // out as a value that stays usable afterwards.
          const model::ResolvedLabels labels = session.read([&](const EditorState& state) {
            return model::resolveLabels(state.project().projectLabels, global);
          });
          // The presets are listed in full whatever labels were resolved, so a single answer
          // serves both showing the labels and choosing others.
          Json presets = Json::array();
          for (const model::GenrePreset& preset : model::genrePresets()) {
            presets.push_back({{"id", preset.id},
                               {"name", preset.name},
                               {"labels",
                                {{"part", preset.labels.part},
                                 {"chapter", preset.labels.chapter},
                                 {"scene", preset.labels.scene}}}});
          }
          // Plurals are worked out from the resolved singulars rather than stored, so renaming a
          // label changes both forms together.
          return Json{{"part", labels.part},
                      {"chapter", labels.chapter},
                      {"scene", labels.scene},
                      {"parts", model::pluralize(labels.part)},
                      {"chapters", model::pluralize(labels.chapter)},
                      {"scenes", model::pluralize(labels.scene)},
                      {"presets", presets}};
        });

  // Parts.
  editor("addPart", [](EditorState& s, const Json&) { return s.addPart(); });
  // Chapters.
  editor("addChapter", [](EditorState& s, const Json& a) {
    // Without a chapterType the new chapter is an ordinary "chapter". A missing partId is passed
    // on as empty instead of being replaced by a default.
    return s.addChapter(nullableId(a, "partId"),
                        optionalStringArg(a, "chapterType").value_or("chapter"));
  });
  editor("clearChapterOrnamentOverrides", [](EditorState& s, const Json& a) {
    return s.clearChapterOrnamentOverrides(stringArg(a, "id"));
  });
  editor("reorderChapters", [](EditorState& s, const Json& a) {
    return s.reorderChapters(stringArg(a, "activeId"), stringArg(a, "overId"));
  });
  editor("moveChapterToPart", [](EditorState& s, const Json& a) {
    return s.moveChapterToPart(stringArg(a, "id"), nullableId(a, "partId"));
  });
  editor("moveChapterToPartEnd", [](EditorState& s, const Json& a) {
    return s.moveChapterToPartEnd(stringArg(a, "id"), nullableId(a, "partId"));
  });
  editor("setActiveChapter",
         [](EditorState& s, const Json& a) { return s.setActiveChapter(nullableId(a, "id")); });
  // Scenes.
  editor("addScene", [](EditorState& s, const Json& a) {
    // Both ids may be left out independently, so the editor state decides on the place when the
    // caller names no chapter or no scene to insert after.
    return s.addScene(nullableId(a, "chapterId"), nullableId(a, "insertAfterSceneId"));
  });
  editor("updateSceneContent", [](EditorState& s, const Json& a) {
    // A missing word count travels as empty, not as 0, so the editor can tell "no count given"
    // from a text with no words.
    return s.updateSceneContent(stringArg(a, "id"), stringArg(a, "content"),
                                optionalInt(a, "wordCount"));
  });
  // Registered directly because the caret goes through session.updateCaret instead of
  // session.edit. Null arguments are refused here, unlike in the helper, since an id is needed
  // anyway.
  d.add("editorStore.updateSceneCursorPos", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          if (!args.is_object())
            throw CommandFailure("invalid_argument", "The arguments must be an object.");
          // Position 0 is a real place in the text, so "no position" needs its own empty state. A
          // null or missing position gives that state; anything else must pass intArg.
          std::optional<long long> position;
          if (args.contains("position") && !args["position"].is_null())
            position = intArg(args, "position");
          return answer(session.updateCaret(stringArg(args, "id"), position));
        });
  editor("reorderScenes", [](EditorState& s, const Json& a) {
    return s.reorderScenes(stringArg(a, "activeId"), stringArg(a, "overId"));
  });
  editor("setActiveScene",
         [](EditorState& s, const Json& a) { return s.setActiveScene(nullableId(a, "id")); });
  // Sections.
  editor("addSection", [](EditorState& s, const Json& a) {
    return s.addSection(categoryArg(a, "category"), optionalStringArg(a, "type"));
  });
  editor("updateSectionContent", [](EditorState& s, const Json& a) {
    return s.updateSectionContent(stringArg(a, "id"), stringArg(a, "content"),
                                  optionalInt(a, "wordCount"));
  });
  editor("reorderSections", [](EditorState& s, const Json& a) {
    return s.reorderSections(categoryArg(a, "category"), stringArg(a, "activeId"),
                             stringArg(a, "overId"));
  });
  editor("setActiveSection", [](EditorState& s, const Json& a) {
    // The category may be left out or null, but one that is given must be valid: a wrong word
    // fails the command even when the id is good.
    std::optional<model::SectionCategory> category;
    if (a.contains("category") && !a["category"].is_null())
      category = categoryArg(a, "category");
    return s.setActiveSection(nullableId(a, "id"), category);
  });
  // Project fields.
  editor("updateProjectTitle",
         [](EditorState& s, const Json& a) { return s.updateProjectTitle(stringArg(a, "title")); });
  // Subtitle, author and genre are optional, so nothing can be passed on for them, whereas the
  // title above is read as a required text.
  editor("updateProjectSubtitle", [](EditorState& s, const Json& a) {
    return s.updateProjectSubtitle(optionalStringArg(a, "subtitle"));
  });
  editor("updateProjectAuthor", [](EditorState& s, const Json& a) {
    return s.updateProjectAuthor(optionalStringArg(a, "author"));
  });
  editor("updateProjectGenre", [](EditorState& s, const Json& a) {
    return s.updateProjectGenre(optionalStringArg(a, "genre"));
  });
  editor("updateTrimSize",
         [](EditorState& s, const Json& a) { return s.updateTrimSize(stringArg(a, "trimSize")); });
  editor("updateFacingPages", [](EditorState& s, const Json& a) {
    return s.updateFacingPages(boolArg(a, "facingPages"));
  });
  editor("updateSceneHeaderOrder", [](EditorState& s, const Json& a) {
    // The optional separates two requests: null or a missing key leaves it empty, while [] gives a
    // list that is present but has no fields.
    std::optional<std::vector<std::string>> order;
    // value() supplies null for a missing key, so absence and null share one path. It needs an
    // object to look in, which the editor helper has ensured.
    const Json v = a.value("order", Json());
    if (!v.is_null()) {
      if (!v.is_array())
        throw CommandFailure("invalid_argument", "\"order\" must be a list of field names.");
      // Made before the loop so that an empty array still counts as a given order and is not
      // mistaken for a return to the default.
      order.emplace();
      // The list is built completely before the editor state sees it. In ["pov", 5] the second
      // entry throws, and nothing of the order is applied.
      for (const Json& f : v) {
        if (!f.is_string())
          throw CommandFailure("invalid_argument", "\"order\" must be a list of field names.");
        order->push_back(f.get<std::string>());
      }
    }
    return s.updateSceneHeaderOrder(order);
  });
  editor("updateSceneHeaderVisibility", [](EditorState& s, const Json& a) {
    // Follows the same scheme as the order above: null or absent leaves the optional empty, {}
    // gives an empty map that is present.
    std::optional<std::map<std::string, bool>> visibility;
    const Json v = a.value("visibility", Json());
    if (!v.is_null()) {
      if (!v.is_object())
        throw CommandFailure("invalid_argument",
                             "\"visibility\" must map field names to true or false.");
      visibility.emplace();
      // Values must be real booleans; 0, 1 or "true" refuse the whole command, because the update
      // is called only after the loop has finished.
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it->is_boolean())
          throw CommandFailure("invalid_argument",
                               "\"visibility\" must map field names to true or false.");
        (*visibility)[it.key()] = it->get<bool>();
      }
    }
    return s.updateSceneHeaderVisibility(visibility);
  });
  editor("updateProjectLabels", [](EditorState& s, const Json& a) {
    const Json v = a.value("labels", Json());
    // An empty optional is what clears the project's labels, letting getLabels fall back to the
    // global or default ones. An array or a text is refused, not treated as clearing.
    std::optional<model::StructuralLabels> labels;
    if (!v.is_null()) {
      if (!v.is_object())
        throw CommandFailure("invalid_argument", "\"labels\" must be an object or null.");
      labels = model::labelsFromJson(v);
    }
    return s.updateProjectLabels(labels);
  });
  // A backup folder the author picked; null goes back to the default one.
  d.add("editorStore.updateAutoBackup", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          // Registered without the editor helper because the folder has to be checked against the
          // session before the edit, and the session told about it afterwards.
          const Json& changes = objectArg(args, "changes");
          std::optional<std::string> chosen;
          // The check comes before the edit, so a refused folder throws while the project's
          // settings are still unchanged. With {"directory": null}, or changes that do not mention
          // a directory, no folder is checked.
          if (auto it = changes.find("directory"); it != changes.end() && !it->is_null()) {
            chosen = grantedPathArg(session, changes, "directory");
          }
          // answer() throws if the edit failed, so the session is told of a chosen folder only
          // once the project has accepted the change.
          Json answered = answer(
              session.edit([&](EditorState& state) { return state.updateAutoBackup(changes); }));
          // Skipped for null and for changes to other backup settings, which therefore do not
          // count as the author choosing a folder.
          if (chosen)
            session.chooseBackupDirectory(changes["directory"].get<std::string>());
          return answered;
        });
  // "Use this folder": the backup folder project.json names, confirmed by the author here.
  d.add("editorStore.confirmBackupDirectory", Affinity::Session,
        [&session](const Json&, CommandContext&) -> Json {
          if (!session.confirmBackupDirectory())
            throw CommandFailure("not_found", "This project names no backup folder to confirm.");
          return true;
        });
  editor("setContinuousScrollEnabled", [](EditorState& s, const Json& a) {
    return s.setContinuousScrollEnabled(boolArg(a, "enabled"));
  });
  editor("setSceneMarkersEnabled", [](EditorState& s, const Json& a) {
    return s.setSceneMarkersEnabled(boolArg(a, "enabled"));
  });
  // Custom ornaments.
  // View state saved with the project.
  editor("togglePartCollapsed", [](EditorState& s, const Json& a) {
    return s.togglePartCollapsed(stringArg(a, "partId"));
  });
  editor("setExpandedNavGroup", [](EditorState& s, const Json& a) {
    return s.setExpandedNavGroup(optionalStringArg(a, "group"));
  });
  editor("setSidebarWidth", [](EditorState& s, const Json& a) {
    return s.setSidebarWidth(static_cast<int>(intArg(a, "width")));
  });
  editor("toggleSidebar", [](EditorState& s, const Json&) { return s.toggleSidebar(); });
  editor("setTypewriterScrolling", [](EditorState& s, const Json& a) {
    return s.setTypewriterScrolling(boolArg(a, "enabled"));
  });
  editor("setFocusHighlight",
         [](EditorState& s, const Json& a) { return s.setFocusHighlight(stringArg(a, "mode")); });
  editor("setActiveRailItem",
         [](EditorState& s, const Json& a) { return s.setActiveRailItem(stringArg(a, "item")); });
  editor("navigateToView",
         [](EditorState& s, const Json& a) { return s.navigateToView(stringArg(a, "view")); });
  editor("setDrawerOpen",
         [](EditorState& s, const Json& a) { return s.setDrawerOpen(boolArg(a, "open")); });
  // Moving through the view history also runs as an edit, so these two rows share the error
  // handling and answer conversion of the content changes. Their arguments are ignored.
  editor("goBack", [](EditorState& s, const Json&) { return s.goBack(); });
  editor("goForward", [](EditorState& s, const Json&) { return s.goForward(); });

  // Deleting always reaches the disk: an in-memory delete would leave the record's file to be
  // found again at the next open.
  const auto deleter = [&d, &session](const std::string& name,
                                      Status (Session::*fn)(const std::string&)) {
    // The member pointer is the only difference between the delete rows. They call the session
    // itself and not session.edit, so a new kind of delete needs a Session method that also
    // removes the file.
    Handler handler = [&session, fn](const Json& args, CommandContext&) -> Json {
      return outcome(session, (session.*fn)(stringArg(args, "id")), "delete_failed");
    };
    d.add("editorStore." + name, Affinity::Session, handler);
  };
  deleter("deletePart", &Session::deletePart);
  deleter("deleteChapter", &Session::deleteChapter);
  deleter("deleteScene", &Session::deleteScene);
  deleter("deleteSection", &Session::deleteSection);

  // ---- persistenceStore.
  const auto persistence = [&d](const std::string& name, Handler handler) {
    d.add("persistenceStore." + name, Affinity::Session, std::move(handler));
  };
  persistence("getState", [&session](const Json&, CommandContext&) -> Json {
    return session.persistenceJson();
  });
  persistence("createProject", [&session](const Json& a, CommandContext&) -> Json {
    // Labels that are missing or not an object are ignored and the project is created without its
    // own; updateProjectLabels, by contrast, refuses a wrong type.
    std::optional<model::StructuralLabels> labels;
    if (a.contains("labels") && a["labels"].is_object())
      labels = model::labelsFromJson(a["labels"]);
    const std::string title = optionalStringArg(a, "title").value_or("Untitled Project");
    // The path is checked while the call's arguments are evaluated, so a refused path throws
    // before creation starts and does not go through outcome. The rows that open, restore and
    // duplicate a project work the same way.
    return outcome(session,
                   session.createProject(title, newProjectPathArg(session, a, "path"), labels),
                   "create_failed");
  });
  persistence("createProjectFromImport", [&session](const Json& a, CommandContext&) -> Json {
    // Differs from createProject in the fallback title and in taking its content from the
    // session's pending import; no labels are accepted.
    const std::string title = optionalStringArg(a, "title").value_or("Imported Project");
    return outcome(
        session,
        session.createProjectFromPendingImport(title, newProjectPathArg(session, a, "path")),
        "create_failed");
  });
  persistence("clearImportResult", [&session](const Json&, CommandContext&) -> Json {
    // Storing an empty result is how the import is cleared; there is no separate clearing call.
    session.setImportResult(std::nullopt);
    return nullptr;
  });
  persistence("openProject", [&session](const Json& a, CommandContext&) -> Json {
    return outcome(session, session.openProjectAt(grantedPathArg(session, a, "path")),
                   "open_failed");
  });
  // False only for a folder without project.json (the caller offers the picker); a project
  // that fails to load or a book that could not be closed answers its reason.
  persistence("reopenProject", [&session](const Json& a, CommandContext&) -> Json {
    const Result<Session::Reopen> reopened =
        session.reopenProject(recentProjectArg(session, a, "path"));
    // A result that holds a value is not necessarily an opened project: Opened answers true, the
    // other outcome false, and neither throws.
    if (reopened)
      return reopened.value() == Session::Reopen::Opened;
    const Error& error = reopened.error();
    // Only a load failure keeps a code of its own; any other error is reported as "open_failed".
    // The page can thus tell a project that would not load from one that was never reached.
    throw CommandFailure(error.is(session_codes::kLoadFailed) ? "load_failed" : "open_failed",
                         error.message.empty() ? "The project could not be opened."
                                               : error.message);
  });
  persistence("openProjectFromArchive", [&session](const Json& a, CommandContext&) -> Json {
    // Both paths are checked before the restore begins. C++ leaves the order of the two checks
    // open, so if both are refused, either one may be reported.
    return outcome(session,
                   session.openProjectFromArchive(grantedPathArg(session, a, "archivePath"),
                                                  grantedPathArg(session, a, "destination")),
                   "restore_failed");
  });
  persistence("duplicateProject", [&session](const Json& a, CommandContext&) -> Json {
    return outcome(session, session.duplicateProjectTo(grantedPathArg(session, a, "destination")),
                   "duplicate_failed");
  });
  persistence("saveProject", [&session](const Json&, CommandContext&) -> Json {
    return outcome(session, session.saveProject(), "save_failed");
  });
  persistence("acknowledgeInterruptedTransaction",
              [&session](const Json&, CommandContext&) -> Json {
                const Status cleared = session.acknowledgeInterruptedTransaction();
                return outcome(session, cleared, "acknowledge_failed");
              });
  persistence("closeProject", [&session](const Json& a, CommandContext&) -> Json {
    // Discarding has to be asked for. Null arguments or a missing key give false, and the object
    // test comes first so that a call without arguments works.
    const bool discard = a.is_object() && a.contains("discard") && boolArg(a, "discard");
    return outcome(session, session.closeProject(discard), "close_failed");
  });
  persistence("checkNewProject", [&session](const Json& a, CommandContext&) -> Json {
    // Problems with the title or folder come back as data in "error" and "canCreate", not as a
    // CommandFailure, so a clash is an ordinary answer here. A missing container is passed as an
    // empty text.
    const NewProjectCheck check = session.checkNewProject(
        stringArg(a, "title"), optionalStringArg(a, "container").value_or(""));
    return Json{{"projectPath", optionalJson(check.projectPath)},
                {"displayPath", check.displayPath},
                {"error", optionalJson(check.error)},
                {"cloudService", optionalJson(check.cloudService)},
                {"canCreate", check.canCreate}};
  });
  persistence("dismissCloudWarning", [&session](const Json&, CommandContext&) -> Json {
    session.dismissCloudWarning();
    return nullptr;
  });
  persistence("snoozeCloudWarning", [&session](const Json&, CommandContext&) -> Json {
    session.snoozeCloudWarning();
    return nullptr;
  });
  persistence("exportProjectArchive", [&session](const Json& a, CommandContext&) -> Json {
    // The export dialog's "Project Archive": everything saved first, then the archive.
    const std::string project = session.projectPath();
    // An empty project path means that no project is open. Stopping here keeps the path check and
    // the save from running without one.
    if (project.empty())
      throw CommandFailure("no_project", "No project is open.");
    // Checked before anything is saved or built.
    const std::string path = grantedPathArg(session, a, "path");
    // The archive is made from the project's folder, so unsaved edits would be missing from it. If
    // saving fails, the export ends here and no archive is written.
    if (const Status saved = session.saveProject(); !saved)
      throw CommandFailure("archive_failed", "Archive export failed: " + saved.error().message);
    // The archive writer's error is passed on as it stands, while a save failure gets a prefix;
    // both use the code "archive_failed".
    auto written = storage::exportProjectArchive(project, path);
    if (!written)
      throw CommandFailure("archive_failed", written.error());
    return true;
  });

  // ---- snapshotStore.
  const auto snapshot = [&d](const std::string& name, Handler handler) {
    d.add("snapshotStore." + name, Affinity::Session, std::move(handler));
  };
  snapshot("getState", [&session](const Json& a, CommandContext&) -> Json {
    // This row can be called without arguments, so the scene id is looked up only in an object.
    // Otherwise the session is asked for its state with no scene named.
    return session.snapshotStateJson(a.is_object() ? optionalStringArg(a, "sceneId")
                                                   : std::nullopt);
  });
  snapshot("loadSnapshots", [&session](const Json& a, CommandContext&) -> Json {
    // Starting from an array makes a scene without snapshots answer [] and not null.
    Json list = Json::array();
    for (const storage::Snapshot& s : session.loadSnapshots(stringArg(a, "sceneId")))
      list.push_back(storage::snapshotToJson(s));
    return list;
  });
  snapshot("createSnapshot", [&session](const Json& a, CommandContext&) -> Json {
    // The trigger falls back to "manual" when the caller names none, while a missing label stays
    // empty for the session to deal with.
    auto created = session.createSnapshot(stringArg(a, "sceneId"), optionalStringArg(a, "label"),
                                          optionalStringArg(a, "trigger").value_or("manual"));
    // When the session creates no snapshot the answer is null, not a thrown failure, so callers
    // have to test for it.
    return created ? storage::snapshotToJson(*created) : Json(nullptr);
  });
  // The session's result is itself the answer here, and likewise for renaming and restoring. A
  // false reaches the page as a normal reply, without an error code or a reason.
  snapshot("deleteSnapshot", [&session](const Json& a, CommandContext&) -> Json {
    return session.deleteSnapshot(stringArg(a, "sceneId"), stringArg(a, "snapshotId"));
  });
  snapshot("renameSnapshot", [&session](const Json& a, CommandContext&) -> Json {
    return session.renameSnapshot(stringArg(a, "sceneId"), stringArg(a, "snapshotId"),
                                  stringArg(a, "label"));
  });
  // Takes no scene id, unlike deleting and renaming: the session has only the snapshot's id to
  // work from.
  snapshot("restoreSnapshot", [&session](const Json& a, CommandContext&) -> Json {
    return session.restoreSnapshot(stringArg(a, "snapshotId"));
  });
  snapshot("setDiffMode", [&session](const Json& a, CommandContext&) -> Json {
    session.setDiffMode(stringArg(a, "mode"));
    return nullptr;
  });
  snapshot("computeDiff", [&session](const Json& a, CommandContext&) -> Json {
    auto segments = session.computeDiff(stringArg(a, "snapshotId"));
    // No diff is a null answer, which differs from a diff whose "segments" list is empty.
    if (!segments)
      return nullptr;
    // Counted on the full segments, before any stretch is shortened, so the word counts do not
    // depend on what is displayed.
    const content::DiffSummary summary = content::summarizeDiff(*segments);
    Json list = Json::array();
    for (std::size_t i = 0; i < segments->size(); ++i) {
      const content::DiffSegment& s = (*segments)[i];
      // True strictly between the first and last segment: with three segments only index 1
      // qualifies, with one or two none does. Writing i + 1 < size() avoids subtracting from an
      // unsigned size.
      const bool inner = i > 0 && i + 1 < segments->size();
      // "text" keeps the whole segment, while "shown" may be shortened, and only for an unchanged
      // stretch between two others. For delete, equal, insert the middle one is passed to
      // shortenEqualStretch; for equal, insert, equal none is. Inserted and deleted text is shown
      // in full.
      list.push_back({{"kind", kindName(s.kind)},
                      {"text", s.text},
                      {"shown", s.kind == content::DiffKind::Equal && inner
                                    ? content::shortenEqualStretch(s.text)
                                    : s.text}});
    }
    return Json{{"segments", list},
                {"insertedWords", summary.insertedWords},
                {"deletedWords", summary.deletedWords},
                {"unchanged", summary.unchanged}};
  });
}

} // namespace folio::app
