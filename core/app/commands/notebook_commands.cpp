/*
 * Exposes the notebook's notes, folders, filters and attachments as commands that run on the
 * session thread. Most handlers go through onNotebook, which borrows the store from the session
 * for the length of one call, reads the arguments and translates the store's false or null answer
 * into a "not_found" failure. The attachment commands call the session directly, because they deal
 * with files as well as items. Folder ids for new or moved notes are checked before the store is
 * changed, so a stale id leaves the notebook as it was.
 */
#include "app/commands/notebook_commands.h"

#include "app/granted_paths.h"
#include "base/ascii.h"
#include "planning/notebook_attachments.h"
#include "planning/notebook_store.h"
#include "storage/file_io.h"

#include <fmt/format.h>

namespace folio::app {

namespace {

using planning::NotebookStore;

using Editor = const editing::EditorState&;

// An empty string counts as not given, so {"folderId": ""} and {} both mean no folder. Callers can
// therefore treat any value they get as a real id to look up.
std::optional<std::string> optionalId(const Json& args, const char* name) {
  auto value = optionalStringArg(args, name);
  if (value && value->empty())
    return std::nullopt;
  return value;
}

// One entry that is not text refuses the whole list. The callers build the list before they call
// the store, so a bad entry never leaves half a change behind.
std::vector<std::string> stringsArg(const Json& value, const char* name) {
  std::vector<std::string> out;
  for (const Json& entry : value.at(name)) {
    if (!entry.is_string())
      throw CommandFailure("invalid_argument",
                           fmt::format("Every entry of \"{}\" must be text.", name));
    out.push_back(entry.get<std::string>());
  }
  return out;
}

// Collects only the fields that were sent. A list that is missing or null is skipped and its field
// keeps its initial value, while an empty list is assigned as such, so {"tags": []} differs from
// {}.
planning::ItemChanges changesArg(const Json& args) {
  const Json& value = requireArg(args, "changes");
  if (!value.is_object())
    throw CommandFailure("invalid_argument", "The argument \"changes\" must be an object.");
  planning::ItemChanges changes;
  changes.title = optionalStringArg(value, "title");
  changes.content = optionalStringArg(value, "content");
  for (const char* list : {"tags", "linkedSceneIds"}) {
    auto it = value.find(list);
    if (it == value.end() || it->is_null())
      continue;
    // Checked before stringsArg, which iterates over whatever it finds and does not look at the
    // container's type.
    if (!it->is_array())
      throw CommandFailure("invalid_argument", fmt::format("\"{}\" must be a list.", list));
    (std::string_view(list) == "tags" ? changes.tags : changes.linkedSceneIds) =
        stringsArg(value, list);
  }
  return changes;
}

// Marked noreturn so that callers can use a pointer right after the null test without an else
// branch.
[[noreturn]] void notFound(const char* what) {
  throw CommandFailure("not_found", fmt::format("That {} is no longer in the notebook.", what));
}

// No id passes, since a note or folder may lie at the top level. An id that is given must exist,
// and the call has to come before the change it guards.
void requireFolder(const NotebookStore& store, const std::optional<std::string>& id) {
  if (id && !store.findFolder(*id))
    notFound("folder");
}

/// A row whose handler runs `op(store, editor, args)` on the notebook.
template <class F> Handler onNotebook(Session& session, F op) {
  // `op` is copied because the handler outlives this function. `args` and the store are borrowed
  // only while the session runs the inner callback, so an operation must not keep references to
  // them.
  return [&session, op](const Json& args, CommandContext&) -> Json {
    return session.notebook(
        [&](NotebookStore& store, Editor editor) -> Json { return op(store, editor, args); });
  };
}

} // namespace

void registerNotebookCommands(Dispatcher& d, Session& session) {
  // These specs are shared by several rows; each row receives its own copy.
  const ArgSpec id = text("id");
  const ArgSpec folderId = optional(text("folderId"));
  const auto row = [&d](std::string name, std::vector<ArgSpec> args, std::string result,
                        Handler handler) {
    d.add(CommandRow{std::move(name), Affinity::Session, std::move(args), std::move(result),
                     std::move(handler)});
  };

  // Takes the ready-made JSON from the session instead of borrowing the store.
  row("notebookStore.getState", {}, "NotebookState",
      [&session](const Json&, CommandContext&) -> Json { return session.notebookStateJson(); });

  // The list carries no note bodies: the note editor asks for the one it opens.
  row("notebookStore.getItemContent", {id}, "string",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // The pointer leads into the store, so the content is read here, inside the callback, and
        // only the resulting text leaves it.
        const planning::NotebookItem* item = store.findItem(stringArg(args, "id"));
        if (!item)
          notFound("note");
        return NotebookStore::contentOf(*item);
      }));

  row("notebookStore.addItem", {folderId}, "string",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Read and checked first, so an unknown folder fails before a note is created. The answer
        // is what addItem returns for the new note.
        const auto folder = optionalId(args, "folderId");
        requireFolder(store, folder);
        return store.addItem(folder);
      }));

  row("notebookStore.updateItem",
      {id, object("changes",
                  "{ title?: string; content?: string; tags?: string[]; linkedSceneIds?: "
                  "string[] }",
                  {optional(text("title")), optional(text("content")), optional(textList("tags")),
                   optional(textList("linkedSceneIds"))})},
      "void", onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Both arguments are read before updateItem runs, so malformed changes are refused with
        // the note untouched. A false from the store is reported as a missing note.
        if (!store.updateItem(stringArg(args, "id"), changesArg(args)))
          notFound("note");
        return nullptr;
      }));

  row("notebookStore.deleteItem", {id}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        if (!store.deleteItem(stringArg(args, "id")))
          notFound("note");
        return nullptr;
      }));

  row("notebookStore.moveItem", {id, folderId}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // With the target folder already checked, a false from moveItem can be reported as a
        // missing note. No folder id moves the note out of its folder.
        const auto folder = optionalId(args, "folderId");
        requireFolder(store, folder);
        if (!store.moveItem(stringArg(args, "id"), folder))
          notFound("note");
        return nullptr;
      }));

  row("notebookStore.reorderItems", {text("draggedId"), text("targetId")}, "boolean",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // The store's boolean is the answer itself: false is passed on to the caller and not
        // turned into a failure.
        return store.reorderItems(stringArg(args, "draggedId"), stringArg(args, "targetId"));
      }));

  row("notebookStore.addFolder", {optional(text("parentId")), optional(text("name"))}, "string",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Here the parent plays the part of the folder id: absent or empty means top level,
        // otherwise it must exist. A missing name reaches the store as an empty string.
        const auto parent = optionalId(args, "parentId");
        requireFolder(store, parent);
        return store.addFolder(parent, optionalStringArg(args, "name").value_or(""));
      }));

  row("notebookStore.updateFolder",
      {id, optional(text("name")), optional(anyValue("parentId", "string | null"))}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // The outer optional says whether a parent was sent, the inner one which parent. Without
        // "parentId" the outer stays empty and the folder is not moved; null or "" gives a set
        // outer with an empty inner, which means the top level; "f1" gives both.
        std::optional<std::optional<std::string>> parent;
        if (auto p = args.find("parentId"); p != args.end()) {
          // The argument is declared as any value because null has a meaning here, so its type is
          // checked by hand.
          if (!p->is_null() && !p->is_string())
            throw CommandFailure("invalid_argument", "\"parentId\" must be a folder id or null.");
          parent = p->is_string() && !p->get<std::string>().empty()
                       ? std::optional<std::string>(p->get<std::string>())
                       : std::nullopt;
        }
        // Tested separately so that an unknown id gets "not_found", which leaves the false from
        // updateFolder to be reported as a forbidden move.
        if (!store.findFolder(stringArg(args, "id")))
          notFound("folder");
        if (!store.updateFolder(stringArg(args, "id"), optionalStringArg(args, "name"), parent))
          throw CommandFailure("invalid_argument",
                               "A folder cannot be moved into itself or one of its subfolders.");
        return nullptr;
      }));

  row("notebookStore.deleteFolder", {id}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // The store's false is the only sign of an unknown id, so it must not be ignored here.
        if (!store.deleteFolder(stringArg(args, "id")))
          notFound("folder");
        return nullptr;
      }));

  row("notebookStore.reorderFolders", {text("draggedId"), text("targetId")}, "boolean",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // As with notes, false is an ordinary answer and raises no failure.
        return store.reorderFolders(stringArg(args, "draggedId"), stringArg(args, "targetId"));
      }));

  row("notebookStore.setActiveItem", {optional(text("id"))}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // A missing or empty id reaches the store as nullopt, which stands for no active note; the
        // refusal is meant for an id that matches nothing.
        if (!store.setActiveItem(optionalId(args, "id")))
          notFound("note");
        return nullptr;
      }));

  row("notebookStore.setActiveFolder", {optional(text("id"))}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Follows the same rule as the active note: nullopt stands for no active folder.
        if (!store.setActiveFolder(optionalId(args, "id")))
          notFound("folder");
        return nullptr;
      }));

  row("notebookStore.setSearchQuery", {text("query")}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        store.setSearchQuery(stringArg(args, "query"));
        return nullptr;
      }));

  row("notebookStore.setFilterTags", {textList("tags")}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Hands over the complete list in one call, whereas toggleFilterTag below works on a
        // single tag.
        store.setFilterTags(stringsArg(args, "tags"));
        return nullptr;
      }));

  row("notebookStore.toggleFilterTag", {text("tag")}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        store.toggleFilterTag(stringArg(args, "tag"));
        return nullptr;
      }));

  row("notebookStore.setAddToNotebookText", {text("text")}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        store.setAddToNotebookText(stringArg(args, "text"));
        return nullptr;
      }));

  row("notebookStore.clearAddToNotebook", {}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json&) -> Json {
        store.clearAddToNotebook();
        return nullptr;
      }));

  row("notebookStore.appendTaskToItem", {id, text("text")}, "void",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        // Works on an existing note and so can fail on its id; addItemWithTask is the counterpart
        // that creates the note.
        if (!store.appendTaskToItem(stringArg(args, "id"), stringArg(args, "text")))
          notFound("note");
        return nullptr;
      }));

  row("notebookStore.addItemWithTask", {folderId, text("title"), text("text")}, "string",
      onNotebook(session, [](NotebookStore& store, Editor, const Json& args) -> Json {
        const auto folder = optionalId(args, "folderId");
        requireFolder(store, folder);
        // Trimmed before the test, so a title of blanks is refused like an empty one, and "  Ideas
        // " is stored as "Ideas". The folder was checked above, so both refusals come before the
        // note is created.
        std::string title(ascii::trim(stringArg(args, "title")));
        if (title.empty())
          throw CommandFailure("invalid_argument", "A new note needs a title.");
        return store.addItemWithTask(folder, std::move(title), stringArg(args, "text"));
      }));

  // The file comes only as a place a picker answered in this run.
  row("notebookStore.attachResearchFile", {folderId, path("sourcePath", PathClass::Granted)},
      "string", [&session](const Json& args, CommandContext&) -> Json {
        // Throws before the session is asked to attach anything, if the path is not one that was
        // granted.
        const std::string source = grantedPathArg(session, args, "sourcePath");
        const auto folder = optionalId(args, "folderId");
        auto added = session.attachResearchFile(folder, source);
        // The session reports trouble as a result value, which is turned into the exception the
        // dispatcher expects, with code and message kept.
        if (!added)
          throw CommandFailure(added.error().code, added.error().message);
        return added.value();
      });

  row("notebookStore.readAttachment", {id}, "string",
      [&session](const Json& args, CommandContext&) -> Json {
        const std::string itemId = stringArg(args, "id");
        // The caller names only the item; the session works out where its file lies, so no path
        // crosses this command.
        auto file = session.researchFilePath(itemId);
        // The error code is passed on, but the message is replaced by a general one, here and for
        // a failed read below.
        if (!file)
          throw CommandFailure(file.error().code, "Failed to load file content.");
        // The type follows the file actually stored, whatever the item claims.
        const std::string mime = planning::researchMimeType(file.value().filename().string());
        auto bytes = storage::readFileBytes(file.value(), file.value().filename().string());
        if (!bytes)
          throw CommandFailure(bytes.error().code, "Failed to load file content.");
        // Answers HTML made from the bytes according to the type found above, not the raw file
        // content.
        return planning::attachmentContentHtml(mime, bytes.value());
      });
}

} // namespace folio::app
