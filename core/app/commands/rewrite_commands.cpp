/*
 * Offers rewriting, line editing, expanding and dialogue analysis by a language model as commands
 * over the session's rewrite store. A start plans the request from the current text, lets the
 * store register the run, sends the request outside the store access, and hands the answer back to
 * the store together with the run's token. Later commands work on that stored result: they locate
 * or apply a passage, accept or dismiss line edits, and step through undo and redo. Replies carry
 * the store's state, joined by the scene's HTML where a command may change the scene; the estimate
 * and the located passage have shapes of their own.
 */
#include "app/commands/rewrite_commands.h"

#include "model/ids.h"

namespace folio::ai {

using app::ArgSpec;
using app::CommandContext;
using app::CommandFailure;
using app::CommandRow;
using app::Json;
using rewrite::RewriteOp;
using rewrite::RewriteStore;

namespace {

constexpr const char* kStateType = "RewriteStoreState";
// Links requests to their cancellation: requestOptions stamps it on what is sent, and the cancel
// command stops requests by the same name. Both must use the same value.
constexpr const char* kFeature = "rewrite";

// Matching is exact and case-sensitive. Note that the name for Expand is "expansion"; any other
// spelling fails with invalid_argument.
RewriteOp operationArg(const Json& args) {
  const std::string name = app::stringArg(args, "operation");
  if (name == "rewrite")
    return RewriteOp::Rewrite;
  if (name == "lineEdit")
    return RewriteOp::LineEdit;
  if (name == "expansion")
    return RewriteOp::Expand;
  if (name == "dialogue")
    return RewriteOp::Dialogue;
  throw CommandFailure("invalid_argument", "Unknown rewrite operation \"" + name + "\".");
}

// Narrows operationArg to the two operations whose result replaces text as a whole. Line edits
// have accept commands of their own.
RewriteOp appliedArg(const Json& args) {
  const RewriteOp op = operationArg(args);
  if (op != RewriteOp::Rewrite && op != RewriteOp::Expand)
    throw CommandFailure("invalid_argument", "Only a rewrite or an expansion can be applied.");
  return op;
}

// The switch has no default label, so a compiler that checks enum switches can point out a new
// operation without a text here. The last return covers values outside the enum.
const char* runningText(RewriteOp op) {
  switch (op) {
  case RewriteOp::Rewrite:
    return "Rewriting scene…";
  case RewriteOp::LineEdit:
    return "Running line edit…";
  case RewriteOp::Expand:
    return "Expanding scene…";
  case RewriteOp::Dialogue:
    return "Analyzing dialogue…";
  }
  return "";
}

// Estimating and sending both need the directory, since it selects the accounting that the request
// is counted in. An empty path means that no project is open.
std::string projectOf(app::Session& session) {
  const std::string dir = session.projectPath();
  if (dir.empty())
    throw CommandFailure("no_project", "Open a project first.");
  return dir;
}

/// What an operation sends for a target, worked out under the session's lock.
struct Planned {
  std::string wholeText;
  rewrite::StartOptions options;
  // Tells a missing target from one that is there but has no text; only the missing one stops the
  // callers before they reach the store.
  bool exists = false;
};

// Reads the editor, so call it inside session.rewrites, as both callers do. The target id names a
// chapter for dialogue and a scene for the other operations.
Planned plan(const editing::EditorState& editor, RewriteOp op, const Json& args) {
  Planned p;
  const std::string target = app::stringArg(args, "targetId");
  if (op == RewriteOp::Dialogue) {
    // Dialogue returns early: selection arguments sent along with it are ignored, and the whole
    // chapter's text is used.
    auto text = app::chapterTextOf(editor, target);
    p.exists = text.has_value();
    p.wholeText = text.value_or("");
    return p;
  }
  // Taken from the scene lookup and not from the text, so an empty scene still counts as existing
  // and the store decides what to do with it.
  p.exists = editor.findScene(target) != nullptr;
  p.wholeText = app::sceneTextOf(editor, target);
  if (auto selection = app::optionalStringArg(args, "selectionText"))
    p.options.selectionText = *selection;
  // A range needs both ends. With only one of them given, the range stays unset and no error is
  // raised.
  if (args.contains("selectionFrom") && args.contains("selectionTo"))
    p.options.selectionRange = rewrite::SelectionRange{app::intArg(args, "selectionFrom"),
                                                       app::intArg(args, "selectionTo")};
  return p;
}

// Shared by the estimate and the real start, so what is priced has the same token limit,
// temperature and format as what is sent.
RequestOptions requestOptions(const rewrite::OutgoingRequest& out) {
  RequestOptions options;
  options.maxTokens = out.maxTokens;
  // The same text and settings should give the same answer, so a repeat costs nothing.
  options.temperature = 0.0;
  // Set only when the store asked for a JSON answer; otherwise the response format keeps its
  // default.
  if (out.jsonObjectFormat)
    options.responseFormat = Json{{"type", "json_object"}};
  options.feature = kFeature;
  return options;
}

std::vector<rewrite::EditorBlock> blocksArg(const Json& args) {
  std::vector<rewrite::EditorBlock> blocks;
  const Json& list = app::requireArg(args, "blocks");
  if (!list.is_array())
    throw CommandFailure("invalid_argument", "The editor's blocks must be a list.");
  for (const Json& b : list) {
    // Type and presence are checked before the values are read, so one malformed block fails the
    // whole call and no partial list is returned. An empty list is accepted.
    if (!b.is_object() || !b.contains("start") || !b["start"].is_number_integer() ||
        !b.contains("text") || !b["text"].is_string())
      throw CommandFailure("invalid_argument", "Each editor block needs a start and a text.");
    blocks.push_back({b["start"].get<std::int64_t>(), b["text"].get<std::string>()});
  }
  return blocks;
}

// A null html tells the page that the scene did not change, so it has nothing to replace; an empty
// warning likewise becomes null. The state is read here, after the edit has been made.
Json outcomeJson(const rewrite::LineEditOutcome& outcome, const std::string& sceneId,
                 app::Session& session) {
  return Json{{"sceneId", sceneId},
              {"html", outcome.changed ? Json(outcome.html) : Json()},
              {"warning", outcome.warning.empty() ? Json() : Json(outcome.warning)},
              {"state", session.rewriteStateJson()}};
}

// The pair holds the scene id and its HTML. With no step to take, both are null, but the state is
// still sent and the command does not fail.
Json stepJson(const std::optional<std::pair<std::string, std::string>>& step,
              app::Session& session) {
  return Json{{"sceneId", step ? Json(step->first) : Json()},
              {"html", step ? Json(step->second) : Json()},
              {"state", session.rewriteStateJson()}};
}

} // namespace

// The handlers capture the session and the services by reference, so both must outlive the
// dispatcher's use of them. The same holds for the event bus, which may be null: progress texts
// are then not published.
void registerRewriteCommands(app::Dispatcher& d, app::Session& session, AIServices& services,
                             const app::EventBus* events) {
  const auto row = [&d](std::string name, app::Affinity affinity, std::vector<ArgSpec> args,
                        std::string result, app::Handler handler) {
    d.add(CommandRow{std::move(name), affinity, std::move(args), std::move(result),
                     std::move(handler)});
  };
  // Estimate and start are jobs and the rest are serial. Start blocks until the full answer is in,
  // and cancel has to be able to run during that wait.
  const auto serial = app::Affinity::Session;
  const auto job = app::Affinity::Job;
  // The arguments that plan reads, shared by estimate and start so that the page can send the same
  // ones to both.
  const std::vector<ArgSpec> target = {
      app::text("operation", "RewriteOperation"), app::text("targetId"),
      app::optional(app::text("selectionText")), app::optional(app::whole("selectionFrom")),
      app::optional(app::whole("selectionTo"))};

  row("rewriteStore.getState", serial, {}, kStateType,
      [&session](const Json&, CommandContext&) -> Json { return session.rewriteStateJson(); });

  row("rewriteStore.setMode", serial, {app::text("mode")}, kStateType,
      [&session](const Json& args, CommandContext&) -> Json {
        const std::string mode = app::stringArg(args, "mode");
        // The store refuses a mode it does not know by returning false, which becomes an error
        // here.
        if (!session.rewrites([&](RewriteStore& s, const auto&) { return s.setRewriteMode(mode); }))
          throw CommandFailure("invalid_argument", "Unknown rewrite mode \"" + mode + "\".");
        return session.rewriteStateJson();
      });

  row("rewriteStore.toggleDimension", serial, {app::text("dimension")}, kStateType,
      [&session](const Json& args, CommandContext&) -> Json {
        const std::string dimension = app::stringArg(args, "dimension");
        // session.rewrites passes on what the callback returns, so a callback with nothing to
        // report returns 0 and the value is dropped.
        session.rewrites([&](RewriteStore& s, const auto&) {
          s.toggleDimension(dimension);
          return 0;
        });
        return session.rewriteStateJson();
      });

  // What the confirmation shows before anything is sent: the request as it would go now.
  row("rewriteStore.estimate", job, target, "RewriteEstimate",
      [&session, &services](const Json& args, CommandContext&) -> Json {
        const RewriteOp op = operationArg(args);
        const std::string dir = projectOf(session);
        // A copy of the store, so the estimate changes nothing.
        auto probe = session.rewrites([&](RewriteStore& s, const editing::EditorState& editor) {
          const Planned p = plan(editor, op, args);
          if (!p.exists)
            return std::optional<rewrite::OutgoingRequest>();
          RewriteStore copy = s;
          // Only the copy is reset and started. Doing either on s would disturb the live state,
          // including an operation that is still running.
          copy.resetRewrite();
          return copy.start(op, app::stringArg(args, "targetId"), p.wholeText, p.options, true,
                            nullptr);
        });
        // Empty for two reasons that share one message: the target does not exist, or the store
        // declined to build a request from it.
        if (!probe)
          throw CommandFailure("nothing_to_send", "There is no text to send.");
        RequestOptions options = requestOptions(*probe);
        // Resolving works out the request without sending it, and the accounting then prices the
        // resolved form.
        auto resolved = services.router().resolve(probe->system, probe->user, nullptr, options);
        if (!resolved)
          throw CommandFailure(resolved.error());
        Json estimate = services.accounting(dir).estimate(resolved.value());
        // Added by hand because the flag comes from the store's request and is not among the
        // values passed to the router.
        estimate["likelyTruncated"] = probe->likelyTruncated;
        return estimate;
      });

  row("rewriteStore.start", job, target, kStateType,
      [&session, &services, events](const Json& args, CommandContext& ctx) -> Json {
        const RewriteOp op = operationArg(args);
        const std::string dir = projectOf(session);
        const std::string targetId = app::stringArg(args, "targetId");
        // Without a key (or provider) nothing starts; the page names what is missing.
        if (auto ready = services.router().resolve("", "", nullptr, RequestOptions{}); !ready)
          throw CommandFailure(ready.error());
        // Planning and starting share one callback, so no edit can slip in between reading the
        // text and registering the run. The provider check above comes first, so its failure
        // leaves the store as it was.
        auto out = session.rewrites([&](RewriteStore& s, const editing::EditorState& editor) {
          const Planned p = plan(editor, op, args);
          if (!p.exists)
            return std::optional<rewrite::OutgoingRequest>();
          return s.start(op, targetId, p.wholeText, p.options, true, nullptr);
        });
        // Unlike the estimate, a start with nothing to send is not an error; the caller just gets
        // the current state.
        if (!out)
          return session.rewriteStateJson();
        if (ctx.progress)
          ctx.progress(-1, runningText(op));
        RequestOptions options = requestOptions(*out);
        // A named local, so it lives until the handler returns and its token stays usable during
        // the whole sendRequest call.
        CommandCancel cancel(ctx.cancel);
        options.cancel = cancel.token();
        options.accounting = &services.accounting(dir);
        const std::string requestId = ctx.requestId;
        const std::string operation = app::stringArg(args, "operation");
        // The texts are captured by value, so the callback does not depend on this handler's
        // locals. The request id lets listeners tell the progress of one run from that of another.
        options.onText = [events, requestId, operation, targetId](const std::string& soFar) {
          if (events)
            events->publish(app::events::kRewriteProgress, Json{{"operation", operation},
                                                                {"targetId", targetId},
                                                                {"requestId", requestId},
                                                                {"text", soFar}});
        };
        // Sent outside session.rewrites, so other commands can reach the store while this waits.
        // The store may therefore have changed by the time the answer arrives.
        const AIResult result = services.router().sendRequest(out->system, out->user, options);
        const std::string now = model::nowTimestamp();
        // The token from the start goes back with the outcome because a cancel, a reset or a newer
        // start may have happened during the wait.
        session.rewrites([&](RewriteStore& s, const auto&) {
          // A failed request is recorded in the store and not thrown, so the command still answers
          // with a state. If the result carries no error details, the unknown code and an empty
          // message are recorded.
          if (result.ok)
            s.finishWithAnswer(op, out->token, result.data, now);
          else
            s.finishWithError(op, out->token,
                              Error{result.error ? result.error->code : ai_errors::kUnknown,
                                    result.error ? result.error->message : "",
                                    {}});
          return 0;
        });
        return session.rewriteStateJson();
      });

  // Cancel stops every running operation's request, not only the latest.
  row("rewriteStore.cancel", serial, {}, kStateType,
      [&session, &services](const Json&, CommandContext&) -> Json {
        // The store is cancelled before the requests are stopped, so a start handler woken by the
        // stop finds the cancellation already recorded when it reports back.
        session.rewrites([](RewriteStore& s, const auto&) { return s.cancelRewrite(); });
        services.router().cancelFeature(kFeature);
        return session.rewriteStateJson();
      });

  // "Don't show this again for this project": kept in the project's settings.
  row("rewriteStore.setSkipCostConfirm", serial, {app::flag("skip")}, kStateType,
      [&session](const Json& args, CommandContext&) -> Json {
        const bool skip = app::boolArg(args, "skip");
        // Goes through session.edit and not session.rewrites, because the choice belongs to the
        // project and not to the rewrite store. A refused edit is passed on as the command's
        // error.
        auto edit = session.edit(
            [&](editing::EditorState& editor) { return editor.setSkipAnalysisCostConfirm(skip); });
        if (!edit.ok())
          throw CommandFailure(*edit.error);
        return session.rewriteStateJson();
      });

  row("rewriteStore.reset", serial, {}, kStateType,
      [&session](const Json&, CommandContext&) -> Json {
        // Touches the store only. Unlike cancel, it does not tell the router to stop a request.
        session.rewrites([](RewriteStore& s, const auto&) {
          s.resetRewrite();
          return 0;
        });
        return session.rewriteStateJson();
      });

  row("rewriteStore.restore", serial,
      {app::optional(app::text("sceneId")), app::optional(app::text("chapterId"))}, kStateType,
      [&session](const Json& args, CommandContext&) -> Json {
        const auto scene = app::optionalStringArg(args, "sceneId");
        const auto chapter = app::optionalStringArg(args, "chapterId");
        // The two ids are independent: either, both or neither may be given. Both restores happen
        // within one store access, and with neither id the state comes back unchanged.
        session.rewrites([&](RewriteStore& s, const auto&) {
          if (scene)
            s.restoreFromCache(*scene);
          if (chapter)
            s.restoreDialogueFromCache(*chapter);
          return 0;
        });
        return session.rewriteStateJson();
      });

  // Where a passage result goes in the open editor, from the editor's blocks as they are now.
  row("rewriteStore.locate", serial,
      {app::text("operation", "RewriteOperation"), app::text("sceneId"),
       app::anyValue("blocks", "{ start: number; text: string }[]"),
       app::optional(app::whole("mappedFrom")), app::optional(app::whole("mappedTo"))},
      "RewritePassage", [&session](const Json& args, CommandContext&) -> Json {
        const RewriteOp op = appliedArg(args);
        const std::string sceneId = app::stringArg(args, "sceneId");
        rewrite::PassageQuery query;
        // Parsed before the store is consulted, so malformed blocks are reported even when there
        // is no result to place.
        query.blocks = blocksArg(args);
        const bool found = session.rewrites([&](RewriteStore& s, const auto&) {
          // Three things must hold: there is a result, it belongs to this scene, and it was made
          // for a selection. A result for the whole scene has no passage to find, so it ends in
          // the not_found error.
          const rewrite::OperationState& st = s.state(op);
          if (st.result.is_null() || st.targetId != sceneId ||
              !st.result.value("isSelectionScoped", false))
            return false;
          query.originalText = st.result.value("originalText", "");
          // The recorded range is optional. If it is missing or its ends are not integers, the
          // search goes on with the original text and the blocks alone.
          if (st.result.contains("selectionRange")) {
            const auto& range = st.result.at("selectionRange");
            if (range.is_object() && range.contains("from") && range.contains("to") &&
                range.at("from").is_number_integer() && range.at("to").is_number_integer())
              query.mappedRange = rewrite::SelectionRange{range.at("from").get<std::int64_t>(),
                                                          range.at("to").get<std::int64_t>()};
          }
          return true;
        });
        if (!found)
          throw CommandFailure("not_found", "There is no passage result to apply to this scene.");
        // The editor maps the recorded range through the edits made since the request.
        if (args.contains("mappedFrom") && args.contains("mappedTo"))
          query.mappedRange = rewrite::SelectionRange{app::intArg(args, "mappedFrom"),
                                                      app::intArg(args, "mappedTo")};
        // A range sent by the editor has replaced the recorded one by now. Say 40 to 60 was
        // recorded and ten characters were then typed before it: the editor sends 50 to 70, and
        // that is what is searched with.
        auto located = rewrite::locatePassage(query);
        if (!located)
          throw CommandFailure(located.error());
        return Json{{"from", located.value().from}, {"to", located.value().to}};
      });

  row("rewriteStore.apply", serial,
      {app::text("operation", "RewriteOperation"), app::text("sceneId"), app::text("text"),
       app::optional(app::text("editedSceneHtml"))},
      "RewriteSceneChange", [&session](const Json& args, CommandContext&) -> Json {
        const RewriteOp op = appliedArg(args);
        const std::string sceneId = app::stringArg(args, "sceneId");
        // The optional HTML is handed to the session as given, so leaving it out is passed on as
        // an absent value and not as an empty text.
        auto html = session.applyRewrite(sceneId, op, app::stringArg(args, "text"),
                                         app::optionalStringArg(args, "editedSceneHtml"));
        if (!html)
          throw CommandFailure(html.error());
        // Has the same keys as outcomeJson so that the page can treat both replies alike; here
        // html is always filled in and there is never a warning.
        return Json{{"sceneId", sceneId},
                    {"html", html.value()},
                    {"warning", nullptr},
                    {"state", session.rewriteStateJson()}};
      });

  row("rewriteStore.acceptLineEdit", serial, {app::text("sceneId"), app::whole("index")},
      "RewriteSceneChange", [&session](const Json& args, CommandContext&) -> Json {
        const std::string sceneId = app::stringArg(args, "sceneId");
        const long long index = app::intArg(args, "index");
        // Must come before the cast, since -1 would turn into a huge unsigned index. Whether the
        // index is too high is left to the session.
        if (index < 0)
          throw CommandFailure("invalid_argument", "This edit is no longer listed.");
        auto outcome = session.acceptLineEdit(sceneId, static_cast<std::size_t>(index));
        if (!outcome)
          throw CommandFailure(outcome.error());
        return outcomeJson(outcome.value(), sceneId, session);
      });

  row("rewriteStore.acceptAllLineEdits", serial, {app::text("sceneId")}, "RewriteSceneChange",
      [&session](const Json& args, CommandContext&) -> Json {
        const std::string sceneId = app::stringArg(args, "sceneId");
        auto outcome = session.acceptAllLineEdits(sceneId);
        if (!outcome)
          throw CommandFailure(outcome.error());
        // One outcome stands for the whole batch, so the page gets a single HTML text and at most
        // one warning.
        return outcomeJson(outcome.value(), sceneId, session);
      });

  row("rewriteStore.dismissLineEdit", serial, {app::text("sceneId"), app::whole("index")},
      kStateType, [&session](const Json& args, CommandContext&) -> Json {
        const std::string sceneId = app::stringArg(args, "sceneId");
        const long long index = app::intArg(args, "index");
        // A negative index is skipped without an error, in contrast to accepting, and the caller
        // simply gets the current state.
        if (index >= 0)
          session.rewrites([&](RewriteStore& s, const auto&) {
            s.dismissLineEdit(sceneId, static_cast<std::size_t>(index));
            return 0;
          });
        return session.rewriteStateJson();
      });

  row("rewriteStore.undo", serial, {}, "RewriteSceneChange",
      [&session](const Json&, CommandContext&) -> Json {
        // The undo runs while the arguments are evaluated, before stepJson reads the state, so the
        // reply shows the store after the step.
        return stepJson(session.undoRewrite(), session);
      });

  row("rewriteStore.redo", serial, {}, "RewriteSceneChange",
      [&session](const Json&, CommandContext&) -> Json {
        // As with undo, the redo is complete before the state in the reply is read.
        return stepJson(session.redoRewrite(), session);
      });
}

} // namespace folio::ai
