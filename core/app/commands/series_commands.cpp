/*
 * Turns JSON arguments into calls on the session's series operations and the results back into
 * JSON. A handler reads its arguments, makes one session call and, if the result holds an error,
 * passes it to refuse, which throws a CommandFailure under a code particular to that command.
 * Success answers true, except for adding a book, which answers the book itself. The handlers hold
 * no state of their own.
 */
#include "app/commands/series_commands.h"

#include "app/granted_paths.h"

namespace folio::app {

namespace {

// The "problem" key is present even without a problem, as null, so a reader can tell a sound book
// from a malformed answer.
Json bookJson(const storage::SeriesBook& book) {
  return {{"id", book.id},
          {"title", book.title},
          {"dirname", book.dirname},
          {"order", book.order},
          {"problem", book.problem ? Json(*book.problem) : Json(nullptr)}};
}

// Keeps the error's message but not its code or detail. Since it never returns, handlers can use
// value() after the check without an else.
[[noreturn]] void refuse(const char* code, const Error& error) {
  throw CommandFailure(code, error.message.empty() ? "That could not be done." : error.message);
}

} // namespace

void registerSeriesCommands(Dispatcher& d, Session& session) {
  d.add(CommandRow{
      "seriesStore.getState",
      Affinity::Session,
      {},
      "SeriesState",
      [&session](const Json&, CommandContext&) -> Json { return session.seriesStateJson(); }});

  // "Make Series from This Project…": the container is checked like a new project's folder.
  d.add(CommandRow{
      "persistenceStore.createSeries",
      Affinity::Session,
      {text("title"), path("container", PathClass::NewProject), optional(flag("fromOpenProject"))},
      "boolean",
      [&session](const Json& args, CommandContext&) -> Json {
        const std::string container = newProjectPathArg(session, args, "container");
        // Missing, null or non-boolean values count as false here. The order matters: operator[]
        // on a const object needs the key to exist, and get<bool>() throws on another type.
        const bool fromOpen = args.contains("fromOpenProject") &&
                              args["fromOpenProject"].is_boolean() &&
                              args["fromOpenProject"].get<bool>();
        auto created = session.createSeries(stringArg(args, "title"), container, fromOpen);
        if (!created)
          refuse("create_failed", created.error());
        return true;
      }});

  d.add(CommandRow{"persistenceStore.addBookToSeries",
                   Affinity::Session,
                   {text("title")},
                   "SeriesBook",
                   [&session](const Json& args, CommandContext&) -> Json {
                     auto added = session.addBookToSeries(stringArg(args, "title"));
                     if (!added)
                       refuse("add_failed", added.error());
                     return bookJson(added.value());
                   }});

  d.add(CommandRow{"persistenceStore.switchBook",
                   Affinity::Session,
                   {text("bookId")},
                   "boolean",
                   [&session](const Json& args, CommandContext&) -> Json {
                     if (Status switched = session.switchBook(stringArg(args, "bookId")); !switched)
                       refuse("switch_failed", switched.error());
                     return true;
                   }});

  // The book's folder stays on disk; the open book is switched away from first.
  d.add(CommandRow{"persistenceStore.removeBookFromSeries",
                   Affinity::Session,
                   {text("bookId")},
                   "boolean",
                   [&session](const Json& args, CommandContext&) -> Json {
                     if (Status removed = session.removeBookFromSeries(stringArg(args, "bookId"));
                         !removed)
                       refuse("remove_failed", removed.error());
                     return true;
                   }});

  // Books not named keep their order after the named ones.
  d.add(CommandRow{"persistenceStore.reorderBooks",
                   Affinity::Session,
                   {textList("ids")},
                   "boolean",
                   [&session](const Json& args, CommandContext&) -> Json {
                     // List order is the requested book order: ["b","a"] reaches the session as b,
                     // then a. An empty array goes on as an empty list.
                     std::vector<std::string> ids;
                     for (const Json& id : args.at("ids"))
                       ids.push_back(id.get<std::string>());
                     if (Status reordered = session.reorderBooks(ids); !reordered)
                       refuse("reorder_failed", reordered.error());
                     return true;
                   }});
}

} // namespace folio::app
