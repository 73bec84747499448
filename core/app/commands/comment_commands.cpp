/*
 * Puts the session's comment store behind "commentStore" commands. The handlers that change
 * something reach the store through a callback given to session.comments, which also hands over
 * the editor state, while getState asks the session for the finished state as JSON. Adding a
 * comment first checks its scene against that editor state and answers with a string; the update,
 * delete, resolve and active-comment commands answer null. Bad arguments and a refused addition
 * surface as CommandFailure.
 */
#include "app/commands/comment_commands.h"

#include "editing/comments.h"
#include "editing/editor_state.h"

namespace folio::app {

namespace {

using editing::CommentStore;
using editing::EditorState;

/// The scene a comment belongs to: comments live in scenes only, never in sections.
std::string sceneArg(const Json& args, const EditorState& editor) {
  std::string sceneId = stringArg(args, "sceneId");
  if (!editor.findScene(sceneId))
    throw CommandFailure("not_found", "Comments can only be added to scenes.");
  return sceneId;
}

// Turns the "changes" object into optional fields, so a field left out stays unset. For example,
// {"resolved": true} sets resolved and leaves text empty, while {"resolved": "yes"} is refused.
editing::CommentChanges changesArg(const Json& args) {
  const Json& value = requireArg(args, "changes");
  if (!value.is_object())
    throw CommandFailure("invalid_argument", "The argument \"changes\" must be an object.");
  editing::CommentChanges changes;
  changes.text = optionalStringArg(value, "text");
  // A null "resolved" counts as absent, so it neither fails the type check below nor sets the
  // field.
  if (auto resolved = value.find("resolved"); resolved != value.end() && !resolved->is_null()) {
    if (!resolved->is_boolean())
      throw CommandFailure("invalid_argument", "The field \"resolved\" must be true or false.");
    changes.resolved = resolved->get<bool>();
  }
  return changes;
}

} // namespace

void registerCommentCommands(Dispatcher& d, Session& session) {
  const std::vector<ArgSpec> recordArgs = {text("sceneId"), text("id")};

  d.add(CommandRow{
      "commentStore.getState",
      Affinity::Session,
      {},
      "CommentStoreState",
      [&session](const Json&, CommandContext&) -> Json { return session.commentStateJson(); }});

  d.add(CommandRow{"commentStore.addComment",
                   Affinity::Session,
                   {text("sceneId"), optional(text("text")), optional(text("id"))},
                   "string",
                   [&session](const Json& args, CommandContext&) -> Json {
                     // The scene check and the addition share one callback, so both work from the
                     // same editor state. A missing scene throws before the store is touched.
                     return session.comments([&](CommentStore& store, const EditorState& editor) {
                       const std::string sceneId = sceneArg(args, editor);
                       // A missing text becomes an empty comment, while a missing id is passed on
                       // as an empty optional for the store to deal with.
                       auto added =
                           store.addComment(sceneId, optionalStringArg(args, "text").value_or(""),
                                            optionalStringArg(args, "id"));
                       if (!added.ok())
                         throw CommandFailure(*added.error);
                       return Json(added.value);
                     });
                   }});

  d.add(CommandRow{"commentStore.updateComment",
                   Affinity::Session,
                   {text("sceneId"), text("id"),
                    object("changes", "{ text?: string; resolved?: boolean }",
                           {optional(text("text")), optional(flag("resolved"))})},
                   "void",
                   [&session](const Json& args, CommandContext&) -> Json {
                     // The arguments are read in full before the session is entered, so a
                     // malformed one throws with the store unchanged.
                     const std::string sceneId = stringArg(args, "sceneId");
                     const std::string id = stringArg(args, "id");
                     const editing::CommentChanges changes = changesArg(args);
                     session.comments([&](CommentStore& store, const EditorState&) {
                       store.updateComment(sceneId, id, changes);
                       // The 0 is a placeholder that nobody reads; the command's own answer is the
                       // null below.
                       return 0;
                     });
                     return nullptr;
                   }});

  // Registers one row for a store method that takes a scene id and a comment id. Passing
  // "deleteComment" gives the command "commentStore.deleteComment". The handler copies the member
  // pointer because that parameter is gone once this helper returns, whereas the session is
  // captured by reference and must outlive the row.
  const auto recordOperation =
      [&](const char* name, void (CommentStore::*operation)(std::string_view, std::string_view)) {
        d.add(CommandRow{std::string("commentStore.") + name, Affinity::Session, recordArgs, "void",
                         [&session, operation](const Json& args, CommandContext&) -> Json {
                           const std::string sceneId = stringArg(args, "sceneId");
                           const std::string id = stringArg(args, "id");
                           session.comments([&](CommentStore& store, const EditorState&) {
                             (store.*operation)(sceneId, id);
                             return 0;
                           });
                           return nullptr;
                         }});
      };
  recordOperation("deleteComment", &CommentStore::deleteComment);
  recordOperation("resolveComment", &CommentStore::resolveComment);
  recordOperation("unresolveComment", &CommentStore::unresolveComment);

  // Takes just the comment's id, unlike the record operations above, which also need its scene.
  d.add(CommandRow{"commentStore.setActiveComment",
                   Affinity::Session,
                   {text("id")},
                   "void",
                   [&session](const Json& args, CommandContext&) -> Json {
                     const std::string id = stringArg(args, "id");
                     session.comments([&](CommentStore& store, const EditorState&) {
                       store.setActiveComment(id);
                       return 0;
                     });
                     return nullptr;
                   }});

  d.add(CommandRow{"commentStore.clearActiveComment",
                   Affinity::Session,
                   {},
                   "void",
                   [&session](const Json&, CommandContext&) -> Json {
                     session.comments([&](CommentStore& store, const EditorState&) {
                       store.clearActiveComment();
                       return 0;
                     });
                     return nullptr;
                   }});
}

} // namespace folio::app
