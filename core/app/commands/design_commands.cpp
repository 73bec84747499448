/*
 * Registers the commands that resolve styles, set a chapter's ornament overrides and manage
 * ornaments. Ornaments come from three sources: the shared built-in library, the project's custom
 * list in its settings, and a global library that exists when the session has storage services.
 * Handlers check their arguments first, then read or edit through the session; those that import,
 * remove or copy ornaments also need an open project and run inside session.exclusive. Ornament
 * lists are loaded afresh per command, and the helpers that trace an ornament's source compare
 * addresses within those lists. Failed results from the design module become CommandFailure where
 * a command cannot go on.
 */
#include "app/commands/design_commands.h"

#include "app/commands/storage_commands.h"
#include "design/global_ornaments.h"
#include "design/ornament_library.h"
#include "design/ornament_overrides.h"
#include "design/ornament_project.h"
#include "design/style_model.h"

#include <algorithm>
#include <memory>

namespace folio::app {

namespace {

using design::OrnamentDefinition;
using design::StyleStore;

// Lets a command be called with null arguments, which read as an empty object. The result is a
// reference either to the caller's args or to the static empty object, so it must not outlive
// args.
const Json& argsObject(const Json& args) {
  static const Json empty = Json::object();
  if (args.is_null())
    return empty;
  if (!args.is_object())
    throw CommandFailure("invalid_argument", "The arguments must be an object.");
  return args;
}

// Unwraps a Result for handlers: a failure is thrown as CommandFailure carrying the same error,
// and a success is moved out. Callers can therefore chain steps, and a later step does not run
// once an earlier one has failed.
template <class T> T take(Result<T> outcome) {
  if (!outcome.ok())
    throw CommandFailure(outcome.error());
  return std::move(outcome.value());
}

// An empty project path is what marks a session with no project open. Call this before any step
// that hands projectPath() to the design module.
void requireProject(Session& session) {
  if (session.projectPath().empty())
    throw CommandFailure("no_project", "No project is open.");
}

// Gives an empty string when no target is named, and that empty string is what resolveTarget then
// receives. "print" and "ebook" pass through unchanged; something like "pdf" is refused.
std::string exportTargetArg(const Json& args) {
  auto target = optionalStringArg(args, "exportTarget");
  if (!target)
    return {};
  if (*target != "print" && *target != "ebook") {
    throw CommandFailure("invalid_argument",
                         "\"exportTarget\" must be \"print\", \"ebook\" or null.");
  }
  return *target;
}

// The design module decides which targets exist, so a new one needs no change here.
std::string styleTargetArg(const Json& args) {
  std::string target = stringArg(args, "target");
  if (!design::isValidStyleTarget(target)) {
    throw CommandFailure("invalid_argument", "\"" + target + "\" is not a style target.");
  }
  return target;
}

// Copies the stored JSON out under session.read and parses it afterwards. Each call builds a new
// vector, so pointers into one result mean nothing against another; code that compares addresses
// has to keep and reuse a single copy.
std::vector<OrnamentDefinition> customOrnaments(Session& session) {
  Json stored = session.read(
      [](const editing::EditorState& s) { return s.projectSettings().customOrnaments; });
  return design::ornamentListFromJson(stored);
}

/// The entry as the picker lists it: no markup, no file paths.
Json listEntry(const OrnamentDefinition& o, const char* source) {
  // An unset default size goes out as null, so the key is present in every entry.
  return Json{{"id", o.id},
              {"name", o.name},
              {"type", o.type},
              {"previewText", o.previewText},
              {"tags", o.tags},
              {"genre", o.genre},
              {"defaultSize", o.defaultSize ? Json(*o.defaultSize) : Json(nullptr)},
              {"source", source}};
}

/// The record handed to the page: the stored form without the global copy's absolute path.
Json pageRecord(const OrnamentDefinition& o) {
  Json out = design::ornamentToJson(o);
  out.erase("globalPath");
  return out;
}

Json labelled(const std::vector<design::Labelled>& list) {
  Json out = Json::array();
  for (const design::Labelled& l : list)
    out.push_back({{"id", l.id}, {"label", l.label}});
  return out;
}

// Flattens the presets for the page. An assignment without an ornament id is sent with a null
// "ornamentId" instead of being dropped, so the target and property it names still reach the page.
Json presetsJson() {
  Json out = Json::array();
  for (const design::OrnamentPreset& p : design::ornamentPresets()) {
    Json assignments = Json::array();
    for (const design::PresetAssignment& a : p.assignments) {
      assignments.push_back(
          {{"target", a.target},
           {"property", a.property},
           {"ornamentId", a.ornamentId ? Json(std::string(*a.ornamentId)) : Json(nullptr)}});
    }
    out.push_back({{"id", p.id}, {"label", p.label}, {"assignments", std::move(assignments)}});
  }
  return out;
}

/// The global library, when the session has a settings store to keep it in.
struct Globals {
  // Null when the session has no storage services. Listing, searching and display test for that
  // and carry on without global entries; the commands that need the library go through get().
  std::unique_ptr<design::GlobalOrnaments> library;
  std::filesystem::path appDataDir;

  // Turns a missing library into an "unavailable" failure, so callers get a reference they can use
  // without a null test of their own.
  design::GlobalOrnaments& get() const {
    if (!library)
      throw CommandFailure("unavailable", "The global ornament library is not available.");
    return *library;
  }
};

// Names the source of an ornament by address, not just by id, since a custom or global entry might
// carry a built-in's id. `found` must be non-null and `custom` must be the very vector it was
// resolved from: with a fresh copy no address would match, and a project ornament would be
// reported as "global".
const char* sourceOf(const design::OrnamentLibrary& library, const OrnamentDefinition* found,
                     const std::vector<OrnamentDefinition>& custom) {
  if (library.isBuiltinOrnament(found->id) && library.getOrnamentById(found->id) == found) {
    return design::isLazyLoadOrnament(*found) ? "generated" : "builtin";
  }
  for (const OrnamentDefinition& c : custom) {
    if (&c == found)
      return "custom";
  }
  return "global";
}

// Chooses what the page can draw: SVG markup, a project image path, or text. Text is the fallback
// for other types and for an SVG or image that cannot be supplied, and it is an empty string when
// the ornament has no display text.
Json displayOf(const design::OrnamentLibrary& library, const OrnamentDefinition& o,
               const char* source) {
  const std::string text = design::getOrnamentDisplayText(&o).value_or("");
  if (o.type == "svg") {
    if (auto markup = design::ornamentSvgMarkup(library, o)) {
      Json out{{"kind", "svg"}, {"markup", *markup}};
      // The source is a C string, so it is wrapped in a string_view to compare characters instead
      // of pointers. A generated ornament "x" gets the url "ornaments/generated/x.svg" beside its
      // markup.
      if (std::string_view(source) == "generated")
        out["url"] = "ornaments/generated/" + o.id + ".svg";
      return out;
    }
    return Json{{"kind", "text"}, {"text", text}};
  }
  if (o.type == "image") {
    // Only a project file can be shown from its path; a global copy lives outside the project.
    if (std::string_view(source) == "custom" && o.value) {
      // The page receives the path as returned by the check, not the stored value. A path that
      // fails the check drops through to the text form.
      if (auto path = design::checkProjectImagePath(*o.value); path.ok()) {
        return Json{{"kind", "image"}, {"path", path.value()}};
      }
    }
    return Json{{"kind", "text"}, {"text", text}};
  }
  return Json{{"kind", "text"}, {"text", text}};
}

} // namespace

// The handlers keep a reference to `session`, so it must outlive them.
void registerDesignCommands(Dispatcher& dispatcher, Session& session,
                            std::filesystem::path appDataDir) {
  const ArgSpec id = text("id");
  // Declares each command's arguments and result type by name. The d.add calls below supply the
  // handlers under the same names, so a renamed command has to change in both places.
  const RowTable d(
      dispatcher,
      {
          {"styleStore.resolve",
           {{text("target", "StyleTarget"), optional(text("exportTarget", "'print' | 'ebook'"))},
            "ResolvedStyle"}},
          // Null is a value here: it removes the key.
          {"editorStore.setChapterOrnamentOverride",
           {{id, text("group"), text("key"), anyValue("value")}, "unknown"}},
          {"ornaments.list", {{}, "OrnamentCatalogue"}},
          {"ornaments.search",
           {{optional(text("query")), optional(text("category")), optional(text("genre"))},
            "{ ids: string[] }"}},
          {"ornaments.display",
           {{textList("ids")}, "Record<string, OrnamentDisplayEntry | undefined>"}},
          {"ornaments.importCustom",
           {{text("fileName"), text("bytes"), optional(text("name"))}, "OrnamentRecord"}},
          {"ornaments.removeCustom", {{id, optional(flag("confirm"))}, "OrnamentRemoveAnswer"}},
          {"ornaments.global.add", {{id}, "unknown"}},
          {"ornaments.global.importToProject", {{id}, "unknown"}},
      });
  // Shared ownership keeps the library and its folder alive after this function returns, because
  // the handlers hold copies of this pointer.
  auto globals = std::make_shared<Globals>();
  globals->appDataDir = appDataDir;
  if (storage::StorageServices* services = session.services()) {
    globals->library = std::make_unique<design::GlobalOrnaments>(services->settings(), appDataDir);
    (void)globals->library->load();
  }

  // ---- styleStore.
  d.add("styleStore.resolve", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string target = styleTargetArg(a);
          const std::string exportTarget = exportTargetArg(a);
          // The answer is built as JSON inside the callback, while the style store is at hand. A
          // template without an id gives an empty "templateId", and "activeTemplateUnreadable" is
          // null unless the store reports a path and message.
          return session.readStyles([&](const StyleStore& s) {
            auto unreadable = s.activeTemplateUnreadable();
            return Json{{"templateId", s.getActiveTemplate().value("id", "")},
                        {"style", s.resolveTarget(target, exportTarget)},
                        {"activeTemplateUnreadable",
                         unreadable
                             ? Json{{"path", unreadable->path}, {"message", unreadable->message}}
                             : Json(nullptr)}};
          });
        });

  // A chapter's ornament overrides live with the manuscript; the groups, keys and values they
  // may hold are the design module's to judge, and an ornament must be one the book can draw
  // (a global entry is copied into the project first, so it has a project id by then).
  d.add("editorStore.setChapterOrnamentOverride", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string id = stringArg(a, "id");
          const std::string group = stringArg(a, "group");
          const std::string key = stringArg(a, "key");
          // Null is a value here: the schema requires it present, and null removes the key.
          const Json& value = a["value"];
          if (group != "chapter_title" && group != "scene_break") {
            throw CommandFailure("invalid_argument", "\"" + group +
                                                         "\" is not a chapter ornament group; use "
                                                         "\"chapter_title\" or \"scene_break\".");
          }
          // The set of valid keys depends on the group, so the group is checked first and the
          // message can name both.
          if (!design::isChapterOverrideKey(group, key)) {
            throw CommandFailure("invalid_argument", "A chapter's " + group +
                                                         " ornaments have no setting \"" + key +
                                                         "\".");
          }
          // Keys containing "Flip" or "Size" hold settings instead of ornament ids, so their
          // strings skip this lookup, as do null and other non-string values. The empty last
          // argument leaves global ornaments out: an id found just in the global library is
          // refused until it has been brought into the project.
          if (value.is_string() && key.find("Flip") == std::string::npos &&
              key.find("Size") == std::string::npos) {
            const std::vector<OrnamentDefinition> custom = customOrnaments(session);
            if (!design::resolveOrnament(design::OrnamentLibrary::shared(),
                                         value.get<std::string>(), custom, {})) {
              throw CommandFailure("not_found", "There is no ornament \"" +
                                                    value.get<std::string>() +
                                                    "\" in the library or this project.");
            }
          }
          // Failures inside the edit are returned as an Edit carrying an error, not thrown; the
          // check after the call turns them into CommandFailure. The chapter is looked up in here
          // so that the lookup, the merge and the replacement use the same state.
          const editing::Edit<> edit = session.edit([&](editing::EditorState& s) {
            const model::Chapter* chapter = s.findChapter(id);
            if (!chapter) {
              editing::Edit<> missing;
              missing.error =
                  folio::Error{editing::codes::kNotFound, "That chapter no longer exists.", {}};
              return missing;
            }
            // Merges the one key into the chapter's present overrides. The result then replaces
            // the whole set, so the other keys survive just because they are part of this merge.
            Result<Json> merged =
                design::setChapterOrnamentOverride(chapter->ornamentOverrides, group, key, value);
            if (!merged.ok()) {
              editing::Edit<> refused;
              refused.error = merged.error();
              return refused;
            }
            return s.replaceChapterOrnamentOverrides(id, std::move(merged.value()));
          });
          if (!edit.ok())
            throw CommandFailure(*edit.error);
          return nullptr;
        });

  // ---- ornaments.
  d.add("ornaments.list", Affinity::Session,
        [&session, globals](const Json&, CommandContext&) -> Json {
          // Entries go out as built-in, then custom, then global, each tagged with its source.
          // They are not merged by id.
          const design::OrnamentLibrary& library = design::OrnamentLibrary::shared();
          Json list = Json::array();
          for (const OrnamentDefinition& o : library.builtins()) {
            list.push_back(listEntry(o, design::isLazyLoadOrnament(o) ? "generated" : "builtin"));
          }
          for (const OrnamentDefinition& o : customOrnaments(session))
            list.push_back(listEntry(o, "custom"));
          if (globals->library) {
            for (const OrnamentDefinition& o : globals->library->getGlobalOrnaments())
              list.push_back(listEntry(o, "global"));
          }
          return Json{{"ornaments", std::move(list)},
                      {"categories", labelled(design::ornamentCategories())},
                      {"genres", labelled(design::ornamentGenres())},
                      {"presets", presetsJson()}};
        });

  d.add("ornaments.search", Affinity::Session,
        [&session, globals](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string query = optionalStringArg(a, "query").value_or("");
          const std::string category = optionalStringArg(a, "category").value_or("");
          const std::string genre = optionalStringArg(a, "genre").value_or("");
          // Works on a copy of the built-ins, so adding the other sources and erasing by category
          // leaves the shared library untouched.
          std::vector<OrnamentDefinition> all = design::OrnamentLibrary::shared().builtins();
          for (OrnamentDefinition& o : customOrnaments(session))
            all.push_back(std::move(o));
          if (globals->library) {
            for (OrnamentDefinition& o : globals->library->getGlobalOrnaments())
              all.push_back(std::move(o));
          }
          // The category is matched here as an exact tag, whereas query and genre are left to
          // searchOrnaments. An empty category means no filter.
          if (!category.empty()) {
            std::erase_if(all, [&](const OrnamentDefinition& o) {
              return std::find(o.tags.begin(), o.tags.end(), category) == o.tags.end();
            });
          }
          Json ids = Json::array();
          // The search yields pointers to ornaments, so `all` must not be changed while they are
          // in use; the ids are copied out straight away.
          for (const OrnamentDefinition* o : design::searchOrnaments(all, query, genre))
            ids.push_back(o->id);
          return Json{{"ids", std::move(ids)}};
        });

  d.add("ornaments.display", Affinity::Session,
        [&session, globals](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const Json& ids = requireArg(a, "ids");
          if (!ids.is_array())
            throw CommandFailure("invalid_argument", "\"ids\" must be a list of ornament ids.");
          const design::OrnamentLibrary& library = design::OrnamentLibrary::shared();
          // Both lists stay alive for the whole loop because `found` may point into them, and
          // sourceOf needs this same `custom` vector to recognise a project ornament.
          const std::vector<OrnamentDefinition> custom = customOrnaments(session);
          const std::vector<OrnamentDefinition> global =
              globals->library ? globals->library->getGlobalOrnaments()
                               : std::vector<OrnamentDefinition>{};
          Json out = Json::object();
          for (const Json& id : ids) {
            // Skips non-strings and ids already answered. For ["a", "a", 5, "zz"] with "zz"
            // unknown, the answer holds the single key "a"; unknown ids are left out instead of
            // failing the whole request.
            if (!id.is_string() || out.contains(id.get<std::string>()))
              continue;
            const OrnamentDefinition* found =
                design::resolveOrnament(library, id.get<std::string>(), custom, global);
            if (!found)
              continue;
            out[id.get<std::string>()] =
                displayOf(library, *found, sourceOf(library, found, custom));
          }
          return out;
        });

  d.add("ornaments.importCustom", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string fileName = stringArg(a, "fileName");
          const std::optional<std::string> bytes = storage::decodeBase64(stringArg(a, "bytes"));
          if (!bytes)
            throw CommandFailure("invalid_argument", "\"bytes\" must be Base64 text.");
          const std::optional<std::string> name = optionalStringArg(a, "name");
          requireProject(session);
          // The image import and the new project record run as one exclusive step. The import
          // comes first because the record stored in the project is made from its result.
          return session.exclusive([&]() -> Json {
            OrnamentDefinition made = take(design::importOrnamentBytes(
                session.projectPath(), fileName, *bytes,
                name ? std::optional<std::string_view>(*name) : std::nullopt));
            auto added = session.edit([&](editing::EditorState& s) {
              return s.addCustomOrnament(design::ornamentToJson(made));
            });
            if (!added.ok())
              throw CommandFailure(*added.error);
            return pageRecord(made);
          });
        });

  d.add("ornaments.removeCustom", Affinity::Session,
        [&session](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string id = stringArg(a, "id");
          // A missing "confirm" counts as false, which leads to the usage check below.
          const bool confirmed = a.contains("confirm") && boolArg(a, "confirm");
          requireProject(session);
          return session.exclusive([&]() -> Json {
            const std::vector<OrnamentDefinition> custom = customOrnaments(session);
            const auto it = std::find_if(custom.begin(), custom.end(),
                                         [&](const OrnamentDefinition& o) { return o.id == id; });
            if (it == custom.end())
              throw CommandFailure("not_found", "That ornament is not one of the project's own.");
            // Without confirmation, an ornament still in use is kept, and the answer lists where
            // it is used so the page can ask. A second call with "confirm" true skips this check;
            // an unused ornament is removed at the first call.
            if (!confirmed) {
              const std::vector<std::string> usedIn =
                  session.read([&](const editing::EditorState& s) {
                    // The style read is nested in the editor read because usage is judged from the
                    // manuscript and the styles together.
                    return session.readStyles([&](const StyleStore& styles) {
                      return design::ornamentUsage(id, s.manuscript(), styles);
                    });
                  });
              if (!usedIn.empty())
                return Json{{"removed", false}, {"usedIn", usedIn}};
            }
            const OrnamentDefinition ornament = *it;
            auto removed =
                session.edit([&](editing::EditorState& s) { return s.removeCustomOrnament(id); });
            if (!removed.ok())
              throw CommandFailure(*removed.error);
            // The record is gone from the list first: a file that cannot be deleted leaves a stray
            // picture, never an ornament that points at nothing.
            auto deleted = design::deleteOrnamentImage(session.projectPath(), ornament);
            // Once the record is removed the command counts as a success, so a failed file
            // deletion is reported as "warning" beside "removed": true instead of being thrown.
            Json out{{"removed", true}};
            if (!deleted.ok())
              out["warning"] = deleted.error().message;
            return out;
          });
        });

  d.add("ornaments.global.add", Affinity::Session,
        [&session, globals](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string id = stringArg(a, "id");
          // Fetched before the project check, so a session without a global library answers
          // "unavailable" even when no project is open.
          design::GlobalOrnaments& library = globals->get();
          requireProject(session);
          return session.exclusive([&]() -> Json {
            const std::vector<OrnamentDefinition> custom = customOrnaments(session);
            const auto it = std::find_if(custom.begin(), custom.end(),
                                         [&](const OrnamentDefinition& o) { return o.id == id; });
            if (it == custom.end())
              throw CommandFailure("not_found", "That ornament is not one of the project's own.");
            // The stored record is sanitized before it is saved globally, and a record that fails
            // this step is not saved. The answer is the library's saved record, with its absolute
            // path removed by pageRecord.
            OrnamentDefinition clean = take(design::sanitizeCustomOrnament(*it));
            return pageRecord(take(library.saveOrnamentToGlobal(clean, session.projectPath())));
          });
        });

  d.add("ornaments.global.importToProject", Affinity::Session,
        [&session, globals](const Json& args, CommandContext&) -> Json {
          const Json& a = argsObject(args);
          const std::string id = stringArg(a, "id");
          design::GlobalOrnaments& library = globals->get();
          requireProject(session);
          return session.exclusive([&]() -> Json {
            const std::vector<OrnamentDefinition> global = library.getGlobalOrnaments();
            const auto it = std::find_if(global.begin(), global.end(),
                                         [&](const OrnamentDefinition& o) { return o.id == id; });
            if (it == global.end())
              throw CommandFailure("not_found", "That ornament is not in the global library.");
            const std::vector<OrnamentDefinition> custom = customOrnaments(session);
            // The project's own list is passed along with the global entry, and the outcome says
            // through `added` whether there is a new record to store.
            design::GlobalToProject brought = take(design::bringGlobalOrnamentIntoProject(
                *it, globals->appDataDir, session.projectPath(), custom));
            // Without a new record the project is not edited, yet the command still succeeds and
            // returns the ornament's project id. That id comes from `brought` and should be used
            // from here on, not the global id in the request.
            if (brought.added) {
              auto added = session.edit([&](editing::EditorState& s) {
                return s.addCustomOrnament(design::ornamentToJson(brought.ornament));
              });
              if (!added.ok())
                throw CommandFailure(*added.error);
            }
            return Json{{"id", brought.ornament.id},
                        {"added", brought.added},
                        {"ornament", pageRecord(brought.ornament)}};
          });
        });
}

} // namespace folio::app
