/*
 * Turns text messages from clients into dispatched commands and sends back answers, progress and
 * events. A request is checked on the owner thread; Gui commands run there at once, the others are
 * entered in the running map and queued on the session or job workers. A worker does not call a
 * client's Send itself: it builds the text and posts a step to the owner thread, which looks the
 * client up again and sends. Posted steps hold the shared state weakly, so one that runs after the
 * bridge is gone does nothing.
 */
#include "app/bridge.h"

#include <fmt/format.h>

#include <iostream>

namespace folio::app {

// Shared with the worker threads and the event listener, which may outlive a client.
struct Bridge::State {
  mutable std::mutex mutex;
  std::map<ClientId, Send> clients;
  // Keyed by client and request id, so two clients may both use "r1". An entry stays until its
  // answer step runs on the owner thread.
  std::map<std::pair<ClientId, std::string>, CancelToken> running;
  // Counts up and is not reused, so a late answer for a client that left cannot reach a newer one.
  ClientId nextClient = 1;
  bool closed = false;
};

namespace {

Json responseFor(const Json& id, const CommandResult& result) {
  Json out{{"type", "response"}, {"id", id}, {"ok", result.ok()}};
  if (result.ok()) {
    out["result"] = result.value();
  } else {
    out["error"] = result.error().toJson();
  }
  return out;
}

std::string dump(const Json& value) {
  // Invalid UTF-8 inside a value must not throw here: replace it.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

Bridge::Bridge(Dispatcher& dispatcher, EventBus& events, PostToOwner post, unsigned jobThreads)
    : dispatcher_(dispatcher), events_(events), post_(std::move(post)),
      state_(std::make_shared<State>()), session_("session", 1), jobs_("jobs", jobThreads) {
  std::weak_ptr<State> weak = state_;
  PostToOwner post2 = post_;
  subscription_ = events_.subscribe([weak, post2](const std::string& event, const Json& payload) {
    std::string text = encodeEvent(event, payload);
    post2([weak, text = std::move(text)] {
      auto state = weak.lock();
      if (!state)
        return;
      // The Send functions are copied out and called without the lock, so one that calls connect
      // or disconnect does not deadlock.
      std::vector<Send> targets;
      {
        std::lock_guard lock(state->mutex);
        for (const auto& [id, send] : state->clients)
          targets.push_back(send);
      }
      for (const auto& send : targets)
        send(text);
    });
  });
}

Bridge::~Bridge() { shutdown(); }

void Bridge::shutdown() {
  events_.unsubscribe(subscription_);
  {
    std::lock_guard lock(state_->mutex);
    // From here on handleRequest queues nothing more. Setting the flag and cancelling under one
    // lock means no request can be entered in between and miss the cancel.
    state_->closed = true;
    for (auto& [key, token] : state_->running)
      token.cancel();
  }
  session_.shutdown();
  jobs_.shutdown();
}

std::string Bridge::encodeEvent(const std::string& event, const Json& payload) {
  return dump(Json{{"type", "event"}, {"event", event}, {"payload", payload}});
}

Bridge::ClientId Bridge::connect(Send send) {
  std::lock_guard lock(state_->mutex);
  ClientId id = state_->nextClient++;
  state_->clients.emplace(id, std::move(send));
  return id;
}

// Only flags the tokens: the running entries remain until the answer step erases them, and that
// step then finds no client and sends nothing.
void Bridge::disconnect(ClientId client) {
  std::lock_guard lock(state_->mutex);
  state_->clients.erase(client);
  for (auto& [key, token] : state_->running) {
    if (key.first == client)
      token.cancel();
  }
}

std::size_t Bridge::clientCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients.size();
}

void Bridge::sendTo(ClientId client, const std::string& text) {
  Send send;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->clients.find(client);
    if (it == state_->clients.end())
      return;
    send = it->second;
  }
  send(text);
}

void Bridge::reply(ClientId client, const Json& id, const CommandResult& result) {
  sendTo(client, dump(responseFor(id, result)));
}

void Bridge::receive(ClientId client, std::string_view text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, broken text yields a discarded value; the answer carries a null id
  // because none could be read.
  if (message.is_discarded() || !message.is_object()) {
    reply(client, nullptr, CommandError{"bad_request", "The message is not a JSON object."});
    return;
  }
  const Json type = message.value("type", Json());
  if (type == "cancel") {
    auto id = message.find("id");
    if (id == message.end() || !id->is_string())
      return;
    std::lock_guard lock(state_->mutex);
    // An unknown id is ignored: the request may already have been answered, or was a Gui command,
    // which has no entry.
    auto it = state_->running.find({client, id->get<std::string>()});
    if (it != state_->running.end())
      it->second.cancel();
    return;
  }
  if (type != "request") {
    reply(client, message.value("id", Json()),
          CommandError{"bad_request", "The message type is not known."});
    return;
  }
  handleRequest(client, message);
}

void Bridge::handleRequest(ClientId client, const Json& message) {
  auto idIt = message.find("id");
  if (idIt == message.end() || !idIt->is_string() || idIt->get_ref<const std::string&>().empty()) {
    reply(client, nullptr, CommandError{"bad_request", "The request has no id."});
    return;
  }
  const Json id = *idIt;
  auto commandIt = message.find("command");
  if (commandIt == message.end() || !commandIt->is_string()) {
    reply(client, id, CommandError{"bad_request", "The request names no command."});
    return;
  }
  const std::string command = commandIt->get<std::string>();
  Json args = message.value("args", Json::object());
  if (args.is_null())
    args = Json::object();

  auto affinity = dispatcher_.affinity(command);
  if (!affinity) {
    reply(client, id,
          CommandError{"unknown_command", fmt::format("Unknown command \"{}\".", command)});
    return;
  }

  CommandContext context;
  context.requestId = id.get<std::string>();

  // A Gui command gets no running entry and an empty progress function, so a cancel message cannot
  // reach it and its handler must test progress before calling it.
  if (*affinity == Affinity::Gui) {
    reply(client, id, dispatcher_.dispatch(command, args, context));
    return;
  }

  const auto key = std::make_pair(client, context.requestId);
  bool duplicate = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed)
      return;
    // The stored token is a copy that shares its flag with the context, so cancelling the entry
    // reaches the handler. An existing entry is left alone by emplace, so a duplicate does not
    // disturb the request already running.
    duplicate = !state_->running.emplace(key, context.cancel).second;
  }
  if (duplicate) {
    reply(client, id, CommandError{"bad_request", "A request with this id is already running."});
    return;
  }

  std::weak_ptr<State> weak = state_;
  PostToOwner post = post_;
  const std::string requestId = context.requestId;
  context.progress = [weak, post, client, requestId](double fraction, const std::string& text) {
    std::string event = encodeEvent(
        "job-progress", Json{{"requestId", requestId}, {"fraction", fraction}, {"message", text}});
    post([weak, client, event = std::move(event)] {
      auto state = weak.lock();
      if (!state)
        return;
      Send send;
      {
        std::lock_guard lock(state->mutex);
        auto it = state->clients.find(client);
        if (it == state->clients.end())
          return;
        send = it->second;
      }
      send(event);
    });
  };

  // The task reaches the dispatcher through this, which relies on shutdown waiting for the
  // workers; the step it posts may run later still and so captures only the weak state.
  auto task = [this, weak, post, client, id, key, command, args = std::move(args),
               context = std::move(context)]() mutable {
    // A request cancelled while it waited in the queue is answered without running its handler.
    CommandResult result =
        context.cancel.cancelled()
            ? CommandResult(CommandError{"cancelled", "The operation was cancelled."})
            : dispatcher_.dispatch(command, args, context);
    std::string text = dump(responseFor(id, result));
    post([weak, client, key, text = std::move(text)] {
      auto state = weak.lock();
      if (!state)
        return;
      Send send;
      {
        std::lock_guard lock(state->mutex);
        // Erase before looking for the client, or a disconnected client's entry would stay in the
        // map.
        state->running.erase(key);
        auto it = state->clients.find(client);
        if (it == state->clients.end())
          return;
        send = it->second;
      }
      send(text);
    });
  };
  if (*affinity == Affinity::Session) {
    session_.post(std::move(task));
  } else {
    jobs_.post(std::move(task));
  }
}

} // namespace folio::app
