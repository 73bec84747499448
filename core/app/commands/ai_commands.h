#pragma once
// The language-model rows of the catalogue: the AI settings screen (provider, model, top_p,
// base addresses, keys that are set or cleared but never read back), the estimate shown
// before a request, the project's usage record and Cancel for a feature's requests. No row
// sends a prompt of the page's choosing: each feature adds its own.

#include "ai/providers/openai_images.h"
#include "ai/router.h"
#include "ai/usage_ledger.h"
#include "app/dispatcher.h"
#include "app/session.h"
#include "platform/http.h"
#include "platform/timers.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace folio::ai {

/// The application's language-model services: settings and keys, one router over one
/// transport, and each project's accounting, made when the project is first used.
class AIServices {
public:
  AIServices(storage::SettingsStore& settings, std::unique_ptr<platform::CredentialStore> keyring,
             std::unique_ptr<platform::HttpTransport> http, std::unique_ptr<app::Timers> timers,
             LogSink log = {});
  ~AIServices();

  AISettings& settings() { return settings_; }
  AIRequestRouter& router() { return *router_; }
  /// Cover images with the key stored for "openai" at its base address, whichever provider
  /// writes text; without that key nothing is sent.
  ImageResult generateImages(ImageRequest request);
  /// The accounting of the project at `projectDir`.
  ProjectAccounting& accounting(const std::filesystem::path& projectDir);
  /// Where usage records are written from: the session's save queue.
  void setWriteGuard(UsageLedger::WriteGuard guard);

private:
  std::unique_ptr<platform::HttpTransport> http_;
  std::unique_ptr<app::Timers> timers_;
  AISettings settings_;
  std::unique_ptr<AIRequestRouter> router_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::unique_ptr<ProjectAccounting>> projects_;
  UsageLedger::WriteGuard guard_;
};

/// The cancel of a router request that follows its command's: cancelling the command by its
/// request id aborts the transfer (or ends a retry wait) within a few milliseconds. Lives as
/// long as the request.
class CommandCancel {
public:
  explicit CommandCancel(app::CancelToken command);
  ~CommandCancel();
  CommandCancel(const CommandCancel&) = delete;
  CommandCancel& operator=(const CommandCancel&) = delete;

  const platform::CancelToken& token() const { return token_; }

private:
  platform::CancelToken token_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread watcher_;
};

/// The real services: the system keyring, the curl transport and real timers.
std::unique_ptr<AIServices> makeAIServices(storage::SettingsStore& settings, LogSink log = {});

/// The settings screen's state: never a key, only whether one is stored.
app::Json aiSettingsState(AIServices& services);

void registerAICommands(app::Dispatcher& dispatcher, app::Session& session, AIServices& services);

} // namespace folio::ai
