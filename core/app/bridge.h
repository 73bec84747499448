#pragma once
// The message protocol between the UI and the core, independent of the transport (Qt
// WebChannel in the desktop window, WebSocket in browser mode).
//
//   request  {"type":"request","id":"r1","command":"name","args":{...}}
//   cancel   {"type":"cancel","id":"r1"}
//   response {"type":"response","id":"r1","ok":true,"result":...}
//            {"type":"response","id":"r1","ok":false,"error":{"code":..,"message":..}}
//   event    {"type":"event","event":"name","payload":...}
//
// The bridge runs each command where its affinity says and always answers on the owner
// thread (the one that calls receive), so a transport never has to think about threads.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "platform/worker_queue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace folio::app {

class Bridge {
public:
  using ClientId = std::uint64_t;
  using Send = std::function<void(const std::string& text)>;
  using PostToOwner = std::function<void(std::function<void()>)>;

  /// `post` must run the function later on the owner thread; the desktop host posts to the Qt
  /// event loop. `jobThreads` is the size of the pool for long work.
  Bridge(Dispatcher& dispatcher, EventBus& events, PostToOwner post, unsigned jobThreads = 2);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  ClientId connect(Send send);
  /// Cancels the client's running requests; their answers are dropped.
  void disconnect(ClientId client);
  std::size_t clientCount() const;

  /// Handles one message from a client. Call on the owner thread.
  void receive(ClientId client, std::string_view text);

  /// Cancels every running request and waits for the worker threads to finish.
  void shutdown();

  static std::string encodeEvent(const std::string& event, const Json& payload);

private:
  struct Running {
    ClientId client;
    std::string id;
    CancelToken token;
  };
  struct State;

  void handleRequest(ClientId client, const Json& message);
  void reply(ClientId client, const Json& id, const CommandResult& result);
  void sendTo(ClientId client, const std::string& text);

  Dispatcher& dispatcher_;
  EventBus& events_;
  PostToOwner post_;
  std::shared_ptr<State> state_;
  EventBus::Subscription subscription_ = 0;
  WorkerQueue session_;
  WorkerQueue jobs_;
};

} // namespace folio::app
