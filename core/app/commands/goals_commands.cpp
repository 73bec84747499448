/*
 * Turns the "goalsStore.*" commands into calls on the goals store held by the session. Apart from
 * the state query, the handlers are built by onGoals, which refuses when no project is open and
 * then borrows the store together with a context holding the current day, word total and clock.
 * Times and totals thus come from the session, while the arguments carry only what the user chose.
 * The operations answer null, so a caller reads their effect from the state.
 */
#include "app/commands/goals_commands.h"

#include "app/session_internal.h"

namespace folio::app {

namespace {

using editing::GoalsStore;
using Context = const Session::GoalsContext&;

// A missing argument and an explicit null both give nullopt, so {} and {"words": null} mean the
// same, while {"words": 500} gives 500. A value of another kind is left to intArg.
std::optional<long long> optionalInt(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null())
    return std::nullopt;
  return intArg(args, name);
}

/// A row whose handler runs `op(store, context, args)` on the goals of the open project.
template <class F> Handler onGoals(Session& session, F op) {
  // The handler stays in the dispatcher after this function returns, so `op` is copied into it;
  // `session` is only referenced.
  return [&session, op](const Json& args, CommandContext&) -> Json {
    // Tested on each call rather than at registration, because the rows stay registered whichever
    // project is open.
    if (session.projectPath().empty())
      throw CommandFailure(noProject());
    return session.goals(
        [&](GoalsStore& store, Context context) -> Json { return op(store, context, args); });
  };
}

} // namespace

void registerGoalsCommands(Dispatcher& d, Session& session) {
  const auto row = [&d](std::string name, std::vector<ArgSpec> args, std::string result,
                        Handler handler) {
    d.add(CommandRow{std::move(name), Affinity::Session, std::move(args), std::move(result),
                     std::move(handler)});
  };

  // Does not go through onGoals, so this row does not itself refuse when no project is open.
  row("goalsStore.getState", {}, "GoalsState",
      [&session](const Json&, CommandContext&) -> Json { return session.goalsStateJson(); });

  row("goalsStore.setProjectGoal", {optional(whole("words"))}, "void",
      onGoals(session, [](GoalsStore& store, Context, const Json& args) -> Json {
        store.setProjectGoal(optionalInt(args, "words"));
        return nullptr;
      }));

  row("goalsStore.setDailyGoal", {optional(whole("words"))}, "void",
      onGoals(session, [](GoalsStore& store, Context context, const Json& args) -> Json {
        // The day comes from the session's context and not from the caller.
        store.setDailyGoal(optionalInt(args, "words"), context.today);
        return nullptr;
      }));

  row("goalsStore.setProjectDeadline", {optional(text("date"))}, "void",
      onGoals(session, [](GoalsStore& store, Context, const Json& args) -> Json {
        // The store judges the text; its false becomes the refusal. A missing date arrives there
        // as nullopt.
        if (!store.setProjectDeadline(optionalStringArg(args, "date")))
          throw CommandFailure("invalid_argument", "The deadline must be a date (YYYY-MM-DD).");
        return nullptr;
      }));

  row("goalsStore.setSprintDuration", {optional(whole("minutes"))}, "void",
      onGoals(session, [](GoalsStore& store, Context, const Json& args) -> Json {
        store.setSprintDuration(optionalInt(args, "minutes"));
        return nullptr;
      }));

  row("goalsStore.startSprint", {}, "void",
      onGoals(session, [](GoalsStore& store, Context context, const Json&) -> Json {
        // Starting needs the word total as well as the clock; pausing and resuming need only the
        // clock, and stopping needs neither.
        store.startSprint(context.total, context.nowMs);
        return nullptr;
      }));

  row("goalsStore.pauseSprint", {}, "void",
      onGoals(session, [](GoalsStore& store, Context context, const Json&) -> Json {
        store.pauseSprint(context.nowMs);
        return nullptr;
      }));

  row("goalsStore.resumeSprint", {}, "void",
      onGoals(session, [](GoalsStore& store, Context context, const Json&) -> Json {
        store.resumeSprint(context.nowMs);
        return nullptr;
      }));

  row("goalsStore.stopSprint", {}, "void",
      onGoals(session, [](GoalsStore& store, Context, const Json&) -> Json {
        store.stopSprint();
        return nullptr;
      }));
}

} // namespace folio::app
