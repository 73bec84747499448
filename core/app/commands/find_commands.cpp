/*
 * Runs the find and replace bar: the commands share one FindStore, and most answer with its state
 * worked out against the manuscript. Rows that change the query run with session affinity and can
 * leave the count pending, while counting rows run as jobs over a copy of the manuscript. A count
 * holds the store's mutex throughout, so whoever needs to replace it cancels it first and then
 * waits for the mutex. Before a row uses the store, the project generation is compared, and a
 * change resets the store. Bulk replacements go through the session's edit, and the sink returned
 * at registration adds undo entries from elsewhere to the same store.
 */
#include "app/commands/find_commands.h"

#include "editing/find_store.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace folio::app {

namespace {

using editing::EditorState;
using editing::FindStore;
using editing::ReferenceNames;

constexpr const char* kState = "FindState";
constexpr const char* kScopeType = "'scene' | 'chapter' | 'all'";

/// The store and the project lifetime it counts in. The bar's settings change on the session's
/// thread, in order; a whole-book count runs on the job runner, so the lock also keeps the store
/// whole between the two.
struct FindService {
  // Guards `store` and `generation`. Rows take it first and enter the session while holding it;
  // keep that order in new code.
  std::mutex mutex;
  FindStore store;
  std::uint64_t generation = 0;

  /// Starts a count off the command thread: a count still running is for an older query and
  /// is cancelled. Answers the count's serial.
  std::uint64_t startCount(const CancelToken& token) {
    std::lock_guard lock(countMutex);
    if (counting)
      counting->cancel();
    // Replaces the older token, so a later cancel reaches the newest count only; the older one was
    // cancelled just above.
    counting = token;
    return ++countSerial;
  }
  void cancelCount() {
    std::lock_guard lock(countMutex);
    if (counting)
      counting->cancel();
  }
  // Clears the token only if it still belongs to the count that ends. If count 4 is cancelled by
  // count 5, then 4 ending finds the serial at 5 and leaves the token alone, so 5 can still be
  // cancelled.
  void endCount(std::uint64_t serial) {
    std::lock_guard lock(countMutex);
    if (serial == countSerial)
      counting.reset();
  }

private:
  // Separate from `mutex` because a running count holds that one until it stops. With a single
  // lock, a cancel would have to wait for the very count it wants to end.
  std::mutex countMutex;
  std::optional<CancelToken> counting;
  std::uint64_t countSerial = 0;
};

using Clock = std::chrono::steady_clock;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

/// Turns deferred counting on for one call and off again, also when the call throws.
class DeferredCounting {
public:
  // The destructor switches deferring off and does not restore an earlier value, so two of these
  // must not overlap on one store.
  DeferredCounting(FindStore& store, bool on) : store_(store) { store_.setDeferCounting(on); }
  ~DeferredCounting() { store_.setDeferCounting(false); }
  DeferredCounting(const DeferredCounting&) = delete;
  DeferredCounting& operator=(const DeferredCounting&) = delete;

private:
  FindStore& store_;
};

/// Lets a count stop when its request is cancelled, and tells the caller it is still going:
/// once when it starts, then every so often.
class CancelCheck {
public:
  CancelCheck(FindStore& store, const CommandContext& context) : store_(store) {
    // `last` lives inside the callback and keeps its value between calls. It starts empty, so the
    // first check reports at once; later ones report only when 100 ms have passed. A check 40 ms
    // after a report stays silent but still answers whether to stop.
    store_.setCancelCheck([&context, last = std::optional<Clock::time_point>()]() mutable {
      const Clock::time_point now = Clock::now();
      if (context.progress && (!last || now - *last >= kProgressEvery)) {
        last = now;
        context.progress(-1, "Searching…");
      }
      return context.cancel.cancelled();
    });
  }
  // The store outlives the command, and the callback refers to the command's context. Leaving it
  // installed would give the next search a dangling reference.
  ~CancelCheck() { store_.setCancelCheck({}); }
  CancelCheck(const CancelCheck&) = delete;
  CancelCheck& operator=(const CancelCheck&) = delete;

private:
  FindStore& store_;
};

[[noreturn]] void cancelled() { throw CommandFailure("cancelled", "The operation was cancelled."); }

editing::FindScope scopeArg(const Json& args, const char* name) {
  const std::optional<editing::FindScope> scope = editing::parseScope(stringArg(args, name));
  if (!scope)
    throw CommandFailure("invalid_argument", std::string("\"") + name +
                                                 "\" must be \"scene\", \"chapter\" or \"all\".");
  return *scope;
}

// An absent argument and an explicit null both mean no range; any other value that is not an
// object is an error.
std::optional<editing::FindRange> rangeArg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null())
    return std::nullopt;
  if (!it->is_object())
    throw CommandFailure("invalid_argument", std::string("\"") + name + "\" must be an object.");
  editing::FindRange range;
  range.contentId = stringArg(*it, "contentId");
  range.block = static_cast<int>(intArg(*it, "block"));
  range.start = static_cast<int>(intArg(*it, "start"));
  range.end = static_cast<int>(intArg(*it, "end"));
  return range;
}

// No open content becomes JSON null, so the field is present in the reply either way.
Json openContentJson(const std::optional<editing::OpenContent>& content) {
  if (!content)
    return nullptr;
  return Json{{"contentId", content->contentId}, {"html", content->html}};
}

[[noreturn]] void refuse(const editing::FindError& error) {
  throw CommandFailure("find_refused", error.message);
}

/// Closing a book, or opening one (the same folder again too), ends what the store holds for
/// it: its undo stack must never be applied to another load. Called with the service locked.
void followProject(FindService& service, const Session& session) {
  // Compared for inequality, not order: a store last used at generation 3 is reset when the
  // session reports 4, even if the same folder was reopened.
  const std::uint64_t generation = session.projectGeneration();
  if (generation != service.generation) {
    service.store.resetProject();
    service.generation = generation;
  }
}

class FindCommands {
public:
  // The service is shared with the handlers and the undo sink, so it lives on after this builder
  // is gone. Session and event bus are held by plain pointer in them and must outlive them.
  FindCommands(Dispatcher& d, Session& session, EventBus& events)
      : d_(d), session_(session), events_(events), service_(std::make_shared<FindService>()) {}

  /// A row whose handler reads or changes the store with the manuscript in view; `fn` answers
  /// extra fields (or null), and the state goes with them. A row that changes what is counted
  /// takes `defer`: with it, the count is left pending for `findStore.count`, so the command
  /// thread never searches the whole book; without it (the command line, tests) it counts.
  template <class F>
  void row(const std::string& name, std::vector<ArgSpec> args, std::string result, F fn,
           bool announce = true, bool deferrable = false) {
    // The handler captures these copies and not `this`, because the FindCommands object is a local
    // of the registration function and no longer exists when a command arrives.
    auto service = service_;
    Session* session = &session_;
    EventBus* events = &events_;
    if (deferrable)
      args.push_back(optional(flag("defer")));
    d_.add(CommandRow{"findStore." + name, Affinity::Session, std::move(args), std::move(result),
                      [service, session, events, fn, announce,
                       deferrable](const Json& a, CommandContext&) -> Json {
                        // A count still running is for the query this call changes.
                        if (deferrable)
                          service->cancelCount();
                        // Has to follow the cancel above: a running count keeps this mutex until
                        // it notices the cancel. A row that is not deferrable cancels nothing and
                        // waits for the count to finish.
                        std::lock_guard lock(service->mutex);
                        followProject(*service, *session);
                        const ReferenceNames refs = session->referenceNames();
                        // Only a JSON true defers. With false, null or no value, the store counts
                        // within this call.
                        const bool defer = deferrable && a.contains("defer") && a["defer"] == true;
                        // Stays in force until the handler returns, so it covers building the
                        // state as well as `fn`. If `fn` throws, the shared store is still put
                        // back to immediate counting.
                        const DeferredCounting deferred(service->store, defer);
                        Json extra = fn(*session, service->store, refs, a);
                        // Read after `fn`, so the reply and the event both show its effect. When
                        // `fn` refuses by throwing, this point is not reached and no event goes
                        // out.
                        const Json state = session->read(
                            [&](const EditorState& s) { return service->store.stateJson(s); });
                        if (announce)
                          events->publish(events::kFindChanged, state);
                        // A null from `fn` makes the state itself the reply. Otherwise the state
                        // is nested: {"message": "x"} becomes {"message": "x", "state": {...}}.
                        if (extra.is_null())
                          return state;
                        extra["state"] = state;
                        return extra;
                      }});
  }

  /// A row that only reads the manuscript.
  template <class F>
  void reading(const std::string& name, std::vector<ArgSpec> args, F fn, bool announce = true,
               bool deferrable = false) {
    row(
        name, std::move(args), kState,
        [fn](Session& session, FindStore& store, const ReferenceNames& refs,
             const Json& a) -> Json {
          session.read([&](const EditorState& s) {
            fn(store, s, refs, a);
            return 0;
          });
          // Null tells `row` that there are no extra fields, so the caller receives the bare
          // state.
          return nullptr;
        },
        announce, deferrable);
  }

  /// A row that changes what is counted; see `row`.
  template <class F> void query(const std::string& name, std::vector<ArgSpec> args, F fn) {
    // The two flags are announce and deferrable: the row publishes its state, accepts `defer` and
    // cancels a running count.
    reading(name, std::move(args), fn, true, true);
  }

  /// A row that counts the whole scope: on the job runner, over a copy of the manuscript taken
  /// when it starts, so typing and saving go on meanwhile. A newer count, or any row that
  /// changes the query, cancels it; a cancelled count answers "cancelled", announces nothing
  /// and leaves the last complete count in the store.
  template <class F> void counting(const std::string& name, std::vector<ArgSpec> args, F fn) {
    auto service = service_;
    Session* session = &session_;
    EventBus* events = &events_;
    d_.add(CommandRow{
        "findStore." + name, Affinity::Job, std::move(args), kState,
        [service, session, events, fn](const Json& a, CommandContext& context) -> Json {
          // Registered before the mutex is taken. The older count holds that mutex, so cancelling
          // it here is what lets this one get its turn soon.
          const std::uint64_t serial = service->startCount(context.cancel);
          struct End {
            FindService& service;
            std::uint64_t serial;
            // Also runs when the count throws. It is declared before the lock and so is destroyed
            // after it: the mutex is already free when the token is cleared.
            ~End() { service.endCount(serial); }
          } end{*service, serial};
          std::lock_guard lock(service->mutex);
          // The wait for the mutex may have been long, and a newer request may have cancelled this
          // count meanwhile. Checking now avoids copying the manuscript for nothing.
          if (context.cancel.cancelled())
            cancelled();
          followProject(*service, *session);
          const ReferenceNames refs = session->referenceNames();
          // The session is read only for as long as the copy takes; the search below works on the
          // copy.
          const EditorState snapshot = session->read([](const EditorState& s) { return s; });
          {
            // The inner block ends the check before the state is built, so no progress or cancel
            // callback is installed by then.
            const CancelCheck check(service->store, context);
            fn(service->store, snapshot, refs, a);
          }
          // Both tests matter: the store knows whether its search was cut short, and the token may
          // have been cancelled just after the search ended. Either way the throw comes before the
          // event, so listeners do not see a superseded result.
          if (service->store.countCancelled() || context.cancel.cancelled())
            cancelled();
          // Uses the same copy that was searched, so the positions in the state fit the text they
          // were found in, even if the author has typed since.
          const Json state = service->store.stateJson(snapshot);
          events->publish(events::kFindChanged, state);
          return state;
        }});
  }

  // Gives other code a way to put its own replacements on the store's undo stack. The sink locks
  // the service mutex, which is not recursive, so it must not be called from inside a find row's
  // handler.
  ReplaceUndoSink undoSink() const {
    auto service = service_;
    Session* session = &session_;
    EventBus* events = &events_;
    return [service, session, events](editing::ReplaceUndoEntry entry) {
      std::lock_guard lock(service->mutex);
      // Must come before the push: a reset afterwards would throw away the entry just added.
      followProject(*service, *session);
      service->store.pushReplaceUndo(std::move(entry));
      events->publish(events::kFindChanged, session->read([&](const EditorState& s) {
        return service->store.stateJson(s);
      }));
    };
  }

private:
  Dispatcher& d_;
  Session& session_;
  EventBus& events_;
  std::shared_ptr<FindService> service_;
};

} // namespace

// Registers the rows and returns the sink, which shares its store with them. An entry pushed there
// is therefore what `undoLastReplace` works from.
ReplaceUndoSink registerFindCommands(Dispatcher& d, Session& session, EventBus& events) {
  FindCommands c(d, session, events);
  using R = const ReferenceNames&;

  // The empty body makes this a plain look at the state, and the false keeps it from publishing an
  // event.
  c.reading(
      "getState", {}, [](FindStore&, const EditorState&, R, const Json&) {}, false);
  c.query("open",
          {flag("showReplace"), optional(text("scope", kScopeType)), optional(text("term"))},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            std::optional<editing::FindScope> scope;
            // Absent or null leaves `scope` empty, and the store is told that none was given. A
            // scope that is given but unknown is refused.
            if (a.contains("scope") && !a["scope"].is_null())
              scope = scopeArg(a, "scope");
            f.open(s, refs, boolArg(a, "showReplace"), scope, optionalStringArg(a, "term"));
          });
  c.reading("close", {}, [](FindStore& f, const EditorState&, R, const Json&) { f.close(); });
  c.query("setSearchTerm", {text("term")},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            f.setSearchTerm(s, refs, stringArg(a, "term"));
          });
  // The replacement text has no part in what matches, so this is a plain row: it takes no `defer`
  // and leaves a running count alone.
  c.reading("setReplaceTerm", {text("term")},
            [](FindStore& f, const EditorState&, R, const Json& a) {
              f.setReplaceTerm(stringArg(a, "term"));
            });
  c.query("toggleCaseSensitive", {}, [](FindStore& f, const EditorState& s, R refs, const Json&) {
    f.toggleCaseSensitive(s, refs);
  });
  c.query("toggleWholeWord", {}, [](FindStore& f, const EditorState& s, R refs, const Json&) {
    f.toggleWholeWord(s, refs);
  });
  c.query("toggleUseRegex", {}, [](FindStore& f, const EditorState& s, R refs, const Json&) {
    f.toggleUseRegex(s, refs);
  });
  c.reading("togglePreserveCase", {},
            [](FindStore& f, const EditorState&, R, const Json&) { f.togglePreserveCase(); });
  c.query("setScope", {text("scope", kScopeType)},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            f.setScope(s, refs, scopeArg(a, "scope"));
          });
  c.query("setFormattingFilter", {anyValue("filter", "'bold' | 'italic' | 'underline' | null")},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            // A refusal is thrown out through the session read and the row, so the caller gets the
            // store's message and no event is published.
            if (auto error = f.setFormattingFilter(s, refs, optionalStringArg(a, "filter")))
              refuse(*error);
          });
  c.query("toggleIncludeMetadata", {}, [](FindStore& f, const EditorState& s, R refs, const Json&) {
    f.toggleIncludeMetadata(s, refs);
  });
  c.query("toggleFindInSelection", {optional(anyValue("selection", "FindRange | null"))},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            if (auto error = f.toggleFindInSelection(s, refs, rangeArg(a, "selection")))
              refuse(*error);
          });
  // The editor may send the captured selection as it mapped it through the author's typing.
  c.query("recomputeMatches", {optional(anyValue("selection", "FindRange | null"))},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            // The range is updated first because the recount on the next line has to search the
            // selection where it now lies, not where it was captured.
            f.updateSelection(rangeArg(a, "selection"));
            f.recomputeMatches(s, refs);
          });
  // Counts the pending query, if any, off the command thread.
  c.counting("count", {}, [](FindStore& f, const EditorState& s, R refs, const Json&) {
    f.runPendingCount(s, refs);
  });
  // Stepping is registered like a count: it runs as a job on a copy of the manuscript, cancels a
  // count in progress and can be cancelled itself.
  c.counting("findNext", {},
             [](FindStore& f, const EditorState& s, R refs, const Json&) { f.findNext(s, refs); });
  c.counting("findPrev", {},
             [](FindStore& f, const EditorState& s, R refs, const Json&) { f.findPrev(s, refs); });
  c.counting("selectMatch", {text("contentId"), optional(whole("index"))},
             [](FindStore& f, const EditorState& s, R refs, const Json& a) {
               // A missing or null index means 0, the first position.
               const long long index =
                   a.contains("index") && !a["index"].is_null() ? intArg(a, "index") : 0;
               // Checked while the value is still a long long. An index of 3000000000 does not fit
               // an int and would turn into some other number in the cast, so it is refused as a
               // match that is gone.
               if (index > std::numeric_limits<int>::max())
                 refuse({"That match is no longer in the text. The results have been updated."});
               // Values below -1 are raised to -1, so -50 arrives as -1 and the cast cannot
               // overflow at the low end either.
               if (auto error = f.selectMatch(s, refs, stringArg(a, "contentId"),
                                              static_cast<int>(std::max(index, -1LL))))
                 refuse(*error);
             });
  // Moving through the history changes the query, so these rows can defer the count and cancel a
  // running one, just as typing a new term does.
  c.query("historyPrev", {},
          [](FindStore& f, const EditorState& s, R refs, const Json&) { f.historyPrev(s, refs); });
  c.query("historyNext", {},
          [](FindStore& f, const EditorState& s, R refs, const Json&) { f.historyNext(s, refs); });
  c.query("loadSavedSearch", {text("id")},
          [](FindStore& f, const EditorState& s, R refs, const Json& a) {
            if (auto error = f.loadSavedSearch(s, refs, stringArg(a, "id")))
              refuse(*error);
          });
  // Deleting or renaming a saved search leaves the current query as it is, so neither row is
  // deferrable.
  c.reading("deleteSavedSearch", {text("id")},
            [](FindStore& f, const EditorState&, R, const Json& a) {
              if (auto error = f.deleteSavedSearch(stringArg(a, "id")))
                refuse(*error);
            });
  c.reading("renameSavedSearch", {text("id"), text("name")},
            [](FindStore& f, const EditorState&, R, const Json& a) {
              if (auto error = f.renameSavedSearch(stringArg(a, "id"), stringArg(a, "name")))
                refuse(*error);
            });

  // Registered through `row` directly, because it adds a message next to the state and does not
  // need the manuscript.
  c.row("saveCurrentSearch", {optional(text("name"))}, "FindSaveResult",
        [](Session&, FindStore& f, R, const Json& a) -> Json {
          auto saved = f.saveCurrentSearch(optionalStringArg(a, "name"));
          // Checked before `value` is dereferenced: a failed result carries an error in its place.
          if (!saved.ok())
            refuse(*saved.error);
          return Json{{"message", *saved.value}};
        });

  // Changes no text itself. It reads the manuscript and answers with the edit for the caller to
  // carry out, including the text expected at that spot.
  c.row("replaceCurrentMatch", {}, "FindReplaceCurrentResult",
        [](Session& session, FindStore& f, R refs, const Json&) -> Json {
          auto result =
              session.read([&](const EditorState& s) { return f.replaceCurrentMatch(s, refs); });
          if (!result.ok())
            refuse(*result.error);
          Json edit = nullptr;
          // The value is itself optional, so success without an edit is possible. The field is
          // then null, which differs from a refusal.
          if (*result.value) {
            const editing::CurrentEdit& e = **result.value;
            edit = {{"contentId", e.contentId}, {"block", e.block},
                    {"start", e.start},         {"end", e.end},
                    {"expected", e.expected},   {"replacement", e.replacement}};
          }
          return Json{{"edit", edit}};
        });

  c.row("replaceAllInScope", {}, "FindReplaceAllResult",
        [](Session& session, FindStore& f, R refs, const Json&) -> Json {
          // Taken before the edit begins, since the callback is handed only the editor state and
          // the store needs the time of the last save.
          const std::optional<std::string> savedAt = session.persistenceState().lastSavedAt;
          // Declared outside the callback because the edit hands back only the changes; the
          // outcome or error has to reach the code below by this variable.
          editing::FindResult<editing::ReplaceAllOutcome> result;
          (void)session.edit([&](EditorState& s) {
            result = f.replaceAllInScope(s, refs, savedAt);
            editing::Edit<> edit;
            // Passes the changes to the session, which learns from them what the replacement
            // touched.
            edit.changes = result.changes;
            return edit;
          });
          // The refusal is raised only after the edit has returned, so no exception passes through
          // the session while it is applying changes.
          if (!result.ok())
            refuse(*result.error);
          const editing::ReplaceAllOutcome& r = *result.value;
          return Json{{"replaced", r.replaced},
                      {"units", r.units},
                      {"message", r.message},
                      {"openContent", openContentJson(r.openContent)}};
        });

  // Follows the same steps as replacing all: the undo runs inside one session edit, reports its
  // changes there, and is refused only once the edit is over.
  c.row("undoLastReplace", {}, "FindUndoResult",
        [](Session& session, FindStore& f, R refs, const Json&) -> Json {
          const std::optional<std::string> savedAt = session.persistenceState().lastSavedAt;
          editing::FindResult<editing::UndoOutcome> result;
          (void)session.edit([&](EditorState& s) {
            result = f.undoLastReplace(s, refs, savedAt);
            editing::Edit<> edit;
            edit.changes = result.changes;
            return edit;
          });
          if (!result.ok())
            refuse(*result.error);
          const editing::UndoOutcome& r = *result.value;
          // `openContent` is null when the undo has no open text to hand back; otherwise it
          // carries that text's id and HTML.
          return Json{{"message", r.message},
                      {"openContent", openContentJson(r.openContent)},
                      {"keptEdited", r.keptEdited}};
        });
  return c.undoSink();
}

} // namespace folio::app
