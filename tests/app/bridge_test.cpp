#include "app/bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

using namespace folio::app;
using namespace std::chrono_literals;

namespace {

/// Stands in for the GUI thread's event loop: the bridge posts here, the test pumps.
class OwnerLoop {
public:
  Bridge::PostToOwner poster() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(f));
      cv_.notify_all();
    };
  }
  /// Runs posted tasks until `done` holds or the time is up.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_until(lock, deadline, [&] { return !tasks_.empty(); }))
          return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

struct Fixture {
  Dispatcher dispatcher;
  EventBus events;
  OwnerLoop loop;
  std::vector<Json> received;
  std::unique_ptr<Bridge> bridge;
  Bridge::ClientId client = 0;

  Fixture() {
    dispatcher.add({"echo",
                    Affinity::Session,
                    {optional(anyValue("x")), optional(anyValue("s"))},
                    "unknown",
                    [](const Json& args, CommandContext&) { return args; }});
    dispatcher.add({"gui", Affinity::Gui, {}, "string", [](const Json&, CommandContext&) {
                      return Json("gui");
                    }});
    dispatcher.add({"append",
                    Affinity::Session,
                    {whole("n")},
                    "number",
                    [this](const Json& args, CommandContext&) {
                      order.push_back(args.at("n").get<int>());
                      return Json(static_cast<int>(order.size()));
                    }});
    dispatcher.add({"long", Affinity::Job, {}, "string", [](const Json&, CommandContext& ctx) {
                      for (int i = 0; i < 500; ++i) {
                        ctx.throwIfCancelled();
                        if (i == 1)
                          ctx.progress(0.25, "Working");
                        std::this_thread::sleep_for(5ms);
                      }
                      return Json("finished");
                    }});
    bridge = std::make_unique<Bridge>(dispatcher, events, loop.poster());
    client =
        bridge->connect([this](const std::string& text) { received.push_back(Json::parse(text)); });
  }

  const Json* responseFor(const std::string& id) const {
    for (const auto& m : received)
      if (m["type"] == "response" && m["id"] == id)
        return &m;
    return nullptr;
  }
  bool waitFor(const std::string& id) {
    return loop.pumpUntil([&] { return responseFor(id) != nullptr; });
  }
  void send(const Json& message) { bridge->receive(client, message.dump()); }

  std::vector<int> order;
};

} // namespace

TEST(Bridge, RequestResponseRoundTrip) {
  Fixture f;
  f.send({{"type", "request"}, {"id", "r1"}, {"command", "echo"}, {"args", {{"x", "é"}}}});
  ASSERT_TRUE(f.waitFor("r1"));
  const Json& r = *f.responseFor("r1");
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["result"]["x"], "é");

  // Gui commands answer synchronously, before receive() returns.
  f.send({{"type", "request"}, {"id", "g"}, {"command", "gui"}});
  // Checked without pumping, which is what proves the answer came synchronously.
  ASSERT_NE(f.responseFor("g"), nullptr);
  EXPECT_EQ((*f.responseFor("g"))["result"], "gui");
}

TEST(Bridge, MalformedMessagesGetErrorsNotCrashes) {
  Fixture f;
  struct Case {
    std::string text;
    Json id;
    const char* code;
  };
  const Case cases[] = {
      {"not json", nullptr, "bad_request"},
      {"[1,2,3]", nullptr, "bad_request"},
      {"{\"type\":\"request\"}", nullptr, "bad_request"},
      {"{\"type\":\"request\",\"id\":7,\"command\":\"echo\"}", nullptr, "bad_request"},
      {"{\"type\":\"request\",\"id\":\"a\"}", "a", "bad_request"},
      {"{\"type\":\"request\",\"id\":\"b\",\"command\":\"missing\"}", "b", "unknown_command"},
      {"{\"type\":\"request\",\"id\":\"c\",\"command\":\"echo\",\"args\":5}", "c",
       "invalid_argument"},
      {"{\"type\":\"weird\",\"id\":\"d\"}", "d", "bad_request"},
      {std::string(
           "{\"type\":\"request\",\"id\":\"e\",\"command\":\"echo\",\"args\":{\"s\":\"\xff\"}}"),
       nullptr, "bad_request"},
  };
  for (const auto& c : cases) {
    f.received.clear();
    f.bridge->receive(f.client, c.text);
    f.loop.pumpUntil([&] { return !f.received.empty(); }, 2s);
    ASSERT_EQ(f.received.size(), 1u) << c.text;
    EXPECT_EQ(f.received[0]["id"], c.id) << c.text;
    EXPECT_EQ(f.received[0]["ok"], false) << c.text;
    EXPECT_EQ(f.received[0]["error"]["code"], c.code) << c.text;
  }
}

TEST(Bridge, SessionCommandsRunInArrivalOrder) {
  Fixture f;
  for (int i = 0; i < 50; ++i) {
    f.send({{"type", "request"},
            {"id", "n" + std::to_string(i)},
            {"command", "append"},
            {"args", {{"n", i}}}});
  }
  ASSERT_TRUE(f.waitFor("n49"));
  ASSERT_TRUE(f.loop.pumpUntil([&] {
    for (int i = 0; i < 50; ++i)
      if (!f.responseFor("n" + std::to_string(i)))
        return false;
    return true;
  }));
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i)
    expected[i] = i;
  EXPECT_EQ(f.order, expected);
}

TEST(Bridge, JobsReportProgressAndCanBeCancelled) {
  Fixture f;
  f.send({{"type", "request"}, {"id", "job"}, {"command", "long"}});
  ASSERT_TRUE(f.loop.pumpUntil([&] {
    for (const auto& m : f.received)
      if (m["type"] == "event" && m["event"] == "job-progress")
        return true;
    return false;
  }));
  // The GUI stays free while the job runs: a Gui command answers at once.
  f.send({{"type", "request"}, {"id", "g"}, {"command", "gui"}});
  EXPECT_NE(f.responseFor("g"), nullptr);
  EXPECT_EQ(f.responseFor("job"), nullptr);

  f.send({{"type", "cancel"}, {"id", "job"}});
  ASSERT_TRUE(f.waitFor("job"));
  const Json& r = *f.responseFor("job");
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["error"]["code"], "cancelled");

  for (const auto& m : f.received) {
    if (m["type"] == "event") {
      EXPECT_EQ(m["payload"]["requestId"], "job");
      EXPECT_EQ(m["payload"]["fraction"], 0.25);
      EXPECT_EQ(m["payload"]["message"], "Working");
    }
  }
}

TEST(Bridge, DuplicateRunningIdIsRefused) {
  Fixture f;
  f.send({{"type", "request"}, {"id", "same"}, {"command", "long"}});
  f.send({{"type", "request"}, {"id", "same"}, {"command", "long"}});
  ASSERT_TRUE(f.waitFor("same"));
  // The first job needs about 2.5 seconds, so the first answer under this id is the refusal of the
  // second request.
  EXPECT_EQ((*f.responseFor("same"))["error"]["code"], "bad_request");
  f.send({{"type", "cancel"}, {"id", "same"}});
  // Cancelling and shutting down here ends the job that is still running before the fixture is
  // taken apart.
  f.bridge->shutdown();
}

TEST(Bridge, EventsReachEveryClientAndDisconnectedClientsGetNothing) {
  Fixture f;
  std::vector<Json> second;
  auto other =
      f.bridge->connect([&](const std::string& text) { second.push_back(Json::parse(text)); });
  f.events.publish(events::kShellMenu, "save");
  ASSERT_TRUE(f.loop.pumpUntil([&] { return !f.received.empty() && !second.empty(); }));
  EXPECT_EQ(f.received[0], (Json{{"type", "event"}, {"event", "shell-menu"}, {"payload", "save"}}));
  EXPECT_EQ(second[0], f.received[0]);

  f.bridge->disconnect(other);
  f.send({{"type", "request"}, {"id", "after"}, {"command", "echo"}});
  ASSERT_TRUE(f.waitFor("after"));
  EXPECT_EQ(second.size(), 1u);
}
