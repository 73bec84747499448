#pragma once
// A session on a scratch folder with hand-driven time, scripted dialogs, and the events and log
// lines it produced, for workflow tests that assert the files on disk after each step.

#include "../storage/storage_test_support.h"

#include "app/commands/storage_commands.h"
#include "app/event_bus.h"
#include "app/session.h"
#include "platform/scripted_dialog_host.h"
#include "platform/timers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace folio::session_testing {

namespace fs = std::filesystem;
using storage::testing::readBytes;
using storage::testing::ScratchDir;
using storage::testing::writeBytes;

class SessionTest : public ::testing::Test {
protected:
  SessionTest() {
    fs::create_directories(scratch.path() / "home");
    fs::create_directories(scratch.path() / "data");
    services = std::make_unique<storage::StorageServices>(scratch.path() / "data",
                                                          storage::SettingsOptions{}, &dialogs);
    events.subscribe([this](const std::string& name, const app::Json& payload) {
      published.push_back({name, payload});
    });
    session = makeSession();
  }

  std::unique_ptr<app::Session> makeSession() {
    app::Session::Options options;
    options.services = services.get();
    options.events = &events;
    options.timers = &timers;
    // A clock that moves one millisecond per reading, so records made in a row keep their order.
    options.now = [this] {
      const long n = clockTicks++;
      return fmt::format("2026-12-15T09:{:02}:{:02}.{:03}Z", (n / 60000) % 60, (n / 1000) % 60,
                         n % 1000);
    };
    options.defaultBackupDirectory = scratch.path() / "backups";
    options.homeDirectory = (scratch.path() / "home").string();
    options.platform = "linux";
    options.log = [this](const std::string& line) { logs.push_back(line); };
    return std::make_unique<app::Session>(options);
  }

  /// What a picker answering `path` grants: the page may name it (or, with GrantScope::Inside,
  /// anything below it) afterwards.
  void grant(const fs::path& path, storage::GrantScope scope = storage::GrantScope::Exact) {
    services->grants().grant(path.string(), scope);
  }

  /// A new project folder below the scratch home.
  std::string projectPath(const std::string& name = "book") const {
    return (scratch.path() / "home" / name).string();
  }

  /// Every file below `root`, relative, sorted; the load-timing log is left out.
  static std::vector<std::string> filesOf(const fs::path& root) {
    std::vector<std::string> files;
    for (const std::string& entry : storage::testing::treeOf(root)) {
      if (fs::is_regular_file(root / entry) && entry != "reference/load-timings.json")
        files.push_back(entry);
    }
    return files;
  }

  std::string sceneFile(const std::string& rel) const {
    return readBytes(fs::path(session->projectPath()) / rel);
  }

  bool logged(const std::string& prefix) const {
    for (const std::string& line : logs) {
      if (line.rfind(prefix, 0) == 0)
        return true;
    }
    return false;
  }

  std::size_t eventsNamed(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& e : published)
      n += e.first == name ? 1 : 0;
    return n;
  }

  /// Runs an editor operation and expects it to succeed; answers its value.
  template <class F> auto edit(F&& op) {
    auto result = session->edit(std::forward<F>(op));
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->message : "");
    return result.value;
  }

  const editing::EditorState& state() const {
    return session->read(
        [](const editing::EditorState& s) -> const editing::EditorState& { return s; });
  }

  std::string firstChapterId() const { return state().manuscript().chapters.front().id; }

  long clockTicks = 0;
  ScratchDir scratch;
  storage::ScriptedDialogHost dialogs;
  std::unique_ptr<storage::StorageServices> services;
  app::EventBus events;
  app::ManualTimers timers;
  std::vector<std::pair<std::string, app::Json>> published;
  std::vector<std::string> logs;
  std::unique_ptr<app::Session> session;
};

} // namespace folio::session_testing
