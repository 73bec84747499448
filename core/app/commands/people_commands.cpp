/*
 * Offers the character and location records as two parallel families of commands on the session
 * thread. Plain edits borrow the store through the session and run a short callback on it, while
 * deletions and merges are methods of the session itself. Failures arrive as record errors,
 * statuses or false, and all of them leave as a CommandFailure. The rename command changes the
 * manuscript text and passes its undo entry to the sink given at registration, so that the
 * replace-all undo can take it back.
 */
#include "app/commands/people_commands.h"

#include <fmt/format.h>

namespace folio::app {

namespace {

using planning::CharacterStore;
using planning::LocationStore;

// Carries a store's record error over to the dispatcher. It never returns, so callers need no
// branch after it.
[[noreturn]] void refuse(const planning::RecordError& error) {
  throw CommandFailure(error.code, error.message);
}

// The counterpart of refuse for session calls that answer a Status; a good status passes without
// effect.
void check(const Status& status) {
  if (!status)
    throw CommandFailure(status.error().code, status.error().message);
}

/// The toast after a rename: "Replaced 3 occurrences across 2 scenes".
std::string renameMessage(int replaced, int scenes) {
  // Without replacements the counts are dropped. Otherwise each noun gets its own plural: 3 and 1
  // give "Replaced 3 occurrences across 1 scene".
  if (replaced == 0)
    return "No occurrences found in manuscript";
  return fmt::format("Replaced {} occurrence{} across {} scene{}", replaced,
                     replaced == 1 ? "" : "s", scenes, scenes == 1 ? "" : "s");
}

// Shared by the character and location updates, so both demand the same thing: a path inside the
// project, unlike the picker-granted paths used for imports.
ArgSpec portraitField() { return optional(path("portrait", PathClass::InProject)); }

} // namespace

void registerPeopleCommands(Dispatcher& d, Session& session, ReplaceUndoSink undo) {
  // Puts the store's prefix before the name, so "getState" is registered as
  // "characterStore.getState". The helper refers to locals and is used only while registering.
  const auto characterRow = [&](const std::string& name, std::vector<ArgSpec> args,
                                std::string result, Handler handler) {
    d.add(CommandRow{"characterStore." + name, Affinity::Session, std::move(args),
                     std::move(result), std::move(handler)});
  };
  const auto locationRow = [&](const std::string& name, std::vector<ArgSpec> args,
                               std::string result, Handler handler) {
    d.add(CommandRow{"locationStore." + name, Affinity::Session, std::move(args), std::move(result),
                     std::move(handler)});
  };

  // ---- Characters.
  characterRow(
      "getState", {}, "CharacterStoreState",
      [&session](const Json&, CommandContext&) -> Json { return session.characterStateJson(); });
  characterRow("addCharacter", {optional(text("name"))}, "string",
               [&session](const Json& a, CommandContext&) -> Json {
                 // A missing name becomes an empty string, which is passed to the store like any
                 // other name.
                 const std::string name = optionalStringArg(a, "name").value_or("");
                 // What the callback returns becomes the command's answer, so the store's result
                 // is wrapped as Json inside it.
                 return session.characters(
                     [&](CharacterStore& s) { return Json(s.addCharacter(name)); });
               });
  characterRow(
      "updateCharacter",
      {text("id"), object("changes", "CharacterChanges",
                          {optional(text("name")), optional(textList("aliases")),
                           optional(object("profile", "{ description?: string; notes?: string }")),
                           portraitField()})},
      "void", [&session](const Json& a, CommandContext&) -> Json {
        const std::string id = stringArg(a, "id");
        // Only the presence of "changes" is demanded here. The object goes to the store as it is,
        // and the store decides which fields it accepts.
        const Json& changes = requireArg(a, "changes");
        session.characters([&](CharacterStore& s) {
          auto updated = s.updateCharacter(id, changes);
          // The error is read only when ok() is false. Throwing from the callback ends the session
          // call and the command together.
          if (!updated.ok())
            refuse(*updated.error);
          // The callback has to return something, but the value is dropped and the command answers
          // null. The other callbacks that return 0 do the same.
          return 0;
        });
        return nullptr;
      });
  characterRow("setActiveCharacter", {text("id")}, "void",
               [&session](const Json& a, CommandContext&) -> Json {
                 const std::string id = stringArg(a, "id");
                 session.characters([&](CharacterStore& s) {
                   // The store answers only true or false, so the wording of the failure is chosen
                   // here.
                   if (!s.setActive(id))
                     throw CommandFailure("not_found", "That character no longer exists.");
                   return 0;
                 });
                 return nullptr;
               });
  characterRow("deleteCharacter", {text("id")}, "void",
               [&session](const Json& a, CommandContext&) -> Json {
                 // Goes through the session, not the store alone, and check turns a failed status
                 // into the command's failure.
                 check(session.deleteCharacter(stringArg(a, "id")));
                 return nullptr;
               });
  characterRow(
      "mergeCharacter", {text("primaryId"), text("duplicateId")}, "void",
      [&session](const Json& a, CommandContext&) -> Json {
        // The order counts: the primary record's id comes first and the duplicate's second.
        // Swapping them would exchange the roles of the two records.
        check(session.mergeCharacter(stringArg(a, "primaryId"), stringArg(a, "duplicateId")));
        return nullptr;
      });
  characterRow("promoteAiAlias", {text("id"), text("alias")}, "void",
               [&session](const Json& a, CommandContext&) -> Json {
                 const std::string id = stringArg(a, "id");
                 const std::string alias = stringArg(a, "alias");
                 session.characters([&](CharacterStore& s) {
                   // Fails with the store's own code and message, like updateCharacter.
                   auto promoted = s.promoteAiAlias(id, alias);
                   if (!promoted.ok())
                     refuse(*promoted.error);
                   return 0;
                 });
                 return nullptr;
               });
  characterRow("detectDuplicates", {}, "void", [&session](const Json&, CommandContext&) -> Json {
    session.characters([](CharacterStore& s) {
      // The row answers null, so the suggestions are not part of this reply.
      s.detectDuplicates();
      return 0;
    });
    return nullptr;
  });
  characterRow("dismissDuplicateSuggestion", {text("primaryId"), text("duplicateId")}, "void",
               [&session](const Json& a, CommandContext&) -> Json {
                 const std::string primary = stringArg(a, "primaryId");
                 const std::string duplicate = stringArg(a, "duplicateId");
                 session.characters([&](CharacterStore& s) {
                   // Nothing is checked afterwards, so a pair without a suggestion raises no
                   // failure here.
                   s.dismissDuplicateSuggestion(primary, duplicate);
                   return 0;
                 });
                 return nullptr;
               });
  // The handler keeps its own copy of the undo sink, because it is called long after registration
  // has ended.
  characterRow("renameInManuscript", {text("oldText"), text("newText")}, "RenameInManuscriptResult",
               [&session, undo](const Json& a, CommandContext&) -> Json {
                 auto renamed =
                     session.renameInManuscript(stringArg(a, "oldText"), stringArg(a, "newText"));
                 if (!renamed)
                   throw CommandFailure(renamed.error().code, renamed.error().message);
                 // Refers into `renamed`, which therefore has to stay alive until the answer has
                 // been built.
                 Session::ManuscriptRename& r = renamed.value();
                 // Both halves are needed: the rename must have produced an undo entry, and a sink
                 // must have been given, since an empty std::function throws when called.
                 // Otherwise the answer says the rename is not undoable.
                 const bool undoable = r.undo.has_value() && undo;
                 // The entry is moved out to the sink. The two counts are separate fields, so they
                 // can still be read for the answer below.
                 if (undoable)
                   undo(std::move(*r.undo));
                 return Json{{"replaced", r.replaced},
                             {"scenes", r.scenes},
                             {"message", renameMessage(r.replaced, r.scenes)},
                             {"undoable", undoable}};
               });

  // ---- Locations.
  locationRow(
      "getState", {}, "LocationStoreState",
      [&session](const Json&, CommandContext&) -> Json { return session.locationStateJson(); });
  locationRow("addLocation", {optional(text("name"))}, "string",
              [&session](const Json& a, CommandContext&) -> Json {
                // Same rule as for characters: no name is passed on as an empty one.
                const std::string name = optionalStringArg(a, "name").value_or("");
                return session.locations(
                    [&](LocationStore& s) { return Json(s.addLocation(name)); });
              });
  locationRow("updateLocation",
              {text("id"),
               object("changes", "LocationChanges",
                      {optional(text("name")), optional(text("description")), portraitField()})},
              "void", [&session](const Json& a, CommandContext&) -> Json {
                const std::string id = stringArg(a, "id");
                const Json& changes = requireArg(a, "changes");
                session.locations([&](LocationStore& s) {
                  // A refusal by the store leaves through refuse and keeps its own code, so
                  // callers can tell the reasons apart.
                  auto updated = s.updateLocation(id, changes);
                  if (!updated.ok())
                    refuse(*updated.error);
                  return 0;
                });
                return nullptr;
              });
  locationRow("setActiveLocation", {text("id")}, "void",
              [&session](const Json& a, CommandContext&) -> Json {
                const std::string id = stringArg(a, "id");
                session.locations([&](LocationStore& s) {
                  // The id may belong to a location deleted since the caller last read the state,
                  // hence the "not_found" code.
                  if (!s.setActive(id))
                    throw CommandFailure("not_found", "That location no longer exists.");
                  return 0;
                });
                return nullptr;
              });
  locationRow("deleteLocation", {text("id")}, "void",
              [&session](const Json& a, CommandContext&) -> Json {
                // Handled by the session, as for characters, and not through the store callback.
                check(session.deleteLocation(stringArg(a, "id")));
                return nullptr;
              });
  locationRow("mergeLocation", {text("primaryId"), text("duplicateId")}, "void",
              [&session](const Json& a, CommandContext&) -> Json {
                // Keeps the same argument order as the character merge: primary first, then
                // duplicate.
                check(
                    session.mergeLocation(stringArg(a, "primaryId"), stringArg(a, "duplicateId")));
                return nullptr;
              });
  locationRow("dismissDuplicateSuggestion", {text("primaryId"), text("duplicateId")}, "void",
              [&session](const Json& a, CommandContext&) -> Json {
                const std::string primary = stringArg(a, "primaryId");
                const std::string duplicate = stringArg(a, "duplicateId");
                session.locations([&](LocationStore& s) {
                  // Both ids were read before the store was borrowed, so a missing argument fails
                  // without touching it.
                  s.dismissDuplicateSuggestion(primary, duplicate);
                  return 0;
                });
                return nullptr;
              });
}

} // namespace folio::app
