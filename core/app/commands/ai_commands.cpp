/*
 * Keeps the long-lived language-model services and registers the commands that expose them. A
 * handler checks its arguments first, then calls the settings, the router or a project's
 * accounting, and turns a failed result into a CommandFailure. Most of the settings saves answer
 * with a freshly read state, so the caller sees what was stored. Accounting objects and the write
 * guard are shared under one mutex, and registration installs that guard before it adds any row.
 */
#include "app/commands/ai_commands.h"

#include "ai/provider_models.h"
#include "base/ascii.h"
#include "platform/curl_transport.h"
#include "storage/file_io.h"

#include <cmath>

namespace folio::ai {

using app::ArgSpec;
using app::ArgType;
using app::CommandContext;
using app::CommandFailure;
using app::CommandRow;
using app::Json;

// The router is built in the body because it borrows settings_, *http_ and *timers_. Those members
// are declared before router_, so they are destroyed after it; keep that order when adding
// members.
AIServices::AIServices(storage::SettingsStore& settings,
                       std::unique_ptr<platform::CredentialStore> keyring,
                       std::unique_ptr<platform::HttpTransport> http,
                       std::unique_ptr<app::Timers> timers, LogSink log)
    : http_(std::move(http)), timers_(std::move(timers)), settings_(settings, std::move(keyring)) {
  router_ = std::make_unique<AIRequestRouter>(settings_, *http_, *timers_, std::move(log));
  settings_.migrateLegacyKeys();
}

AIServices::~AIServices() = default;

// Finds or creates the accounting under the mutex. The returned reference outlives the lock
// because entries are held by unique_ptr and are not removed before the services are destroyed.
// The key is the path as spelled, without resolving links, so callers should pass one spelling per
// project.
ProjectAccounting& AIServices::accounting(const std::filesystem::path& projectDir) {
  std::lock_guard lock(mutex_);
  auto& slot = projects_[projectDir];
  if (!slot) {
    // The clock callback captures the raw timers pointer. It stays valid because timers_ is
    // declared before projects_ and is therefore destroyed later.
    app::Timers* timers = timers_.get();
    slot = std::make_unique<ProjectAccounting>(projectDir, [timers] { return timers->wallNow(); });
    // Uses the guard known at this moment. A guard installed later reaches this ledger through
    // setWriteGuard, so either order works.
    slot->ledger().setWriteGuard(guard_);
    // Overrides are read once, when the entry is made; a later change to the setting does not
    // reach an existing entry from here.
    if (auto overrides = settings_.store().get("aiModelInfo"))
      slot->setPriceOverrides(Json::parse(overrides->dump()));
    // The project's own caps, where its settings.ai names any; the defaults otherwise.
    if (auto text = storage::readTextFile(projectDir / "project.json", "project.json")) {
      // Parsing with exceptions off gives a discarded value for malformed text. That value is not
      // an object, so the default limits stay.
      const Json manifest = Json::parse(text.value(), nullptr, false);
      if (manifest.is_object() && manifest.contains("settings") &&
          manifest["settings"].is_object() && manifest["settings"].contains("ai"))
        slot->setLimits(BudgetLimits::fromProjectSettings(manifest["settings"]["ai"]));
    }
  }
  return *slot;
}

// Starts the polling thread in the body, when the token, mutex, condition and flag it uses are
// already built. A command cancelled beforehand is noticed on the first pass.
CommandCancel::CommandCancel(app::CancelToken command) {
  // The command's token can only be polled; the router's wakes the transfer when cancelled.
  watcher_ = std::thread([this, command] {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (command.cancelled()) {
        token_.cancel();
        return;
      }
      // The wait releases the mutex, which lets the destructor set done_. An early or spurious
      // wake is harmless, since the loop tests both conditions again.
      wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
  });
}

// Sets the flag under the mutex, so it cannot slip in between the watcher's test and its wait,
// then wakes the thread and joins it. The join must come before the members go away, and it also
// works when the watcher has already returned after a cancel.
CommandCancel::~CommandCancel() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

// Stores the guard for ledgers made later and hands it to those that already exist, all under one
// lock so that no project is missed between the two.
void AIServices::setWriteGuard(UsageLedger::WriteGuard guard) {
  std::lock_guard lock(mutex_);
  guard_ = std::move(guard);
  for (auto& [dir, project] : projects_)
    project->ledger().setWriteGuard(guard_);
}

// Takes the request by value and overwrites its key and base address, so whatever the caller put
// in those fields is ignored. A missing key comes back as an error in the result, not as an
// exception.
ImageResult AIServices::generateImages(ImageRequest request) {
  std::optional<std::string> key = settings_.getAIApiKeyForProvider("openai");
  if (!key) {
    ImageResult none;
    none.error = ImageError{ai_errors::kNoApiKey,
                            "No OpenAI key configured. Set your key in Settings → AI."};
    return none;
  }
  request.apiKey = *key;
  request.baseUrl = settings_.getBaseUrl("openai");
  return executeImageGeneration(request, *http_);
}

std::unique_ptr<AIServices> makeAIServices(storage::SettingsStore& settings, LogSink log) {
  return std::make_unique<AIServices>(settings, platform::makeSecretServiceStore(),
                                      std::make_unique<platform::CurlTransport>(),
                                      std::make_unique<app::ThreadTimers>(), std::move(log));
}

Json aiSettingsState(AIServices& services) {
  AISettings& s = services.settings();
  Json topP = Json::object();
  Json keys = Json::object();
  Json bases = Json::object();
  std::vector<std::string> ids = providerIds();
  ids.push_back("custom");
  for (const std::string& id : ids) {
    auto value = s.getAITopPForProvider(id);
    // An unset top_p becomes null, so the page finds an entry for every listed id.
    topP[id] = value ? Json(*value) : Json();
    keys[id] = s.keyStored(id);
    bases[id] = s.getBaseUrl(id);
  }
  return {{"provider", s.getAIProvider()},
          {"model", s.getAIModel()},
          {"currentModelKey", s.getCurrentModelKey()},
          {"topP", topP},
          {"keysStored", keys},
          {"baseUrls", bases},
          {"keyringAvailable", s.keyringAvailable()},
          {"catalogue", catalogueJson()}};
}

namespace {

constexpr const char* kStateType = "AISettingsState";

std::string providerArg(const Json& args) {
  const std::string provider = app::stringArg(args, "provider");
  if (!isKnownProvider(provider))
    throw CommandFailure("unsupported_provider",
                         "Provider \"" + provider + "\" is not yet supported.");
  return provider;
}

// Turns a failed Status into the exception that ends the command, so the statements after a failed
// save do not run.
void check(const Status& status) {
  if (!status)
    throw CommandFailure(status.error());
}

// The type is Any because null has to pass as well as a number; the handler must therefore check
// the value itself.
ArgSpec number(std::string name, std::string tsType = {}) {
  return {std::move(name), ArgType::Any, true, app::PathClass::None, std::move(tsType), {}};
}

std::filesystem::path openProject(app::Session& session) {
  const std::string dir = session.projectPath();
  if (dir.empty())
    throw CommandFailure("no_project", "Open a project first.");
  return dir;
}

} // namespace

// The handlers and the write guard keep references to the session and the services, so both must
// outlive the dispatcher's use of them. The row helper's own reference to the dispatcher is used
// only during registration.
void registerAICommands(app::Dispatcher& d, app::Session& session, AIServices& services) {
  // Usage records are project files: they are written on the session's save queue.
  services.setWriteGuard([&session](const std::function<Status()>& write) {
    return session.exclusive([&] { return write(); });
  });
  const auto row = [&d](std::string name, app::Affinity affinity, std::vector<ArgSpec> args,
                        std::string result, app::Handler handler) {
    d.add(CommandRow{std::move(name), affinity, std::move(args), std::move(result),
                     std::move(handler)});
  };
  // Keyring calls may wait on the desktop's keyring service (an unlock prompt): they run as
  // jobs. The other saves run in arrival order on the session's thread, so a provider chosen
  // and then a model typed are saved in that order; by then the state's "stored?" answers
  // come from what aiSettings.get already asked the keyring.
  const auto job = app::Affinity::Job;
  const auto serial = app::Affinity::Session;

  row("aiSettings.get", job, {}, kStateType,
      [&services](const Json&, CommandContext&) -> Json { return aiSettingsState(services); });

  row("aiSettings.saveProvider", serial, {app::text("provider")}, kStateType,
      [&services](const Json& args, CommandContext&) -> Json {
        const std::string provider = providerArg(args);
        AISettings& s = services.settings();
        check(s.saveAIProvider(provider));
        // A provider starts on its default model; a free-text one keeps none to offer.
        if (auto model = getDefaultModel(provider))
          check(s.saveAIModel(*model));
        return aiSettingsState(services);
      });

  row("aiSettings.saveModel", serial, {app::text("model")}, kStateType,
      [&services](const Json& args, CommandContext&) -> Json {
        AISettings& s = services.settings();
        const std::string model(ascii::trim(app::stringArg(args, "model")));
        // Checked against the provider stored at this moment, after trimming, so surrounding
        // spaces do not make a listed model fail.
        if (!isValidModelForProvider(s.getAIProvider(), model))
          throw CommandFailure("invalid_model", "That model is not offered for this provider.");
        check(s.saveAIModel(model));
        return aiSettingsState(services);
      });

  row("aiSettings.saveTopP", serial, {app::text("provider"), number("value", "number | null")},
      kStateType, [&services](const Json& args, CommandContext&) -> Json {
        const std::string provider = providerArg(args);
        const Json& value = args.at("value");
        std::optional<double> topP;
        if (!value.is_null()) {
          // is_number comes first, because get<double> throws on a string or an object. With these
          // limits 0 and 1.01 are refused, while 0.01 and 1 pass. A null skips the test and is
          // saved as no value.
          if (!value.is_number() || !std::isfinite(value.get<double>()) ||
              value.get<double>() <= 0 || value.get<double>() > 1)
            throw CommandFailure("invalid_top_p", "top_p must be a number above 0 and at most 1.");
          topP = value.get<double>();
        }
        check(services.settings().saveAITopPForProvider(provider, topP));
        return aiSettingsState(services);
      });

  row("aiSettings.saveBaseUrl", serial, {app::text("provider"), app::text("url")}, kStateType,
      [&services](const Json& args, CommandContext&) -> Json {
        check(services.settings().saveBaseUrl(providerArg(args), app::stringArg(args, "url")));
        return aiSettingsState(services);
      });

  // The key goes in and never comes back out: the answer says only whether one is stored.
  row("aiSettings.saveApiKey", job, {app::text("provider"), app::text("key")}, "AIKeySaveResult",
      [&services](const Json& args, CommandContext&) -> Json {
        auto saved = services.settings().saveAIApiKeyForProvider(providerArg(args),
                                                                 app::stringArg(args, "key"));
        if (!saved)
          throw CommandFailure("key_not_stored", saved.error());
        return {{"stored", saved.value().stored},
                {"notice", saved.value().notice ? Json(*saved.value().notice) : Json()}};
      });

  // "Confirm before running AI analysis" is this project's flag, kept in its project.json.
  row("editorStore.setSkipAnalysisCostConfirm", serial, {app::flag("skip")}, "null",
      [&session](const Json& args, CommandContext&) -> Json {
        // Called only for its exception when no project is open; the path it returns is not
        // needed.
        openProject(session);
        const bool skip = app::boolArg(args, "skip");
        auto edit = session.edit(
            [skip](editing::EditorState& state) { return state.setSkipAnalysisCostConfirm(skip); });
        if (!edit.ok())
          throw CommandFailure(*edit.error);
        return nullptr;
      });

  row("ai.estimate", job,
      {app::whole("promptCharacters"), app::optional(app::whole("maxTokens")),
       app::optional(app::text("feature"))},
      "AIEstimate", [&services, &session](const Json& args, CommandContext&) -> Json {
        const long long characters = app::intArg(args, "promptCharacters");
        if (characters < 0)
          throw CommandFailure("invalid_argument", "The prompt size cannot be negative.");
        RequestOptions options;
        // The contains test must come first: operator[] on a const object has no defined result
        // for a missing key.
        if (args.contains("maxTokens") && !args["maxTokens"].is_null())
          options.maxTokens = app::intArg(args, "maxTokens");
        if (auto feature = app::optionalStringArg(args, "feature"))
          options.feature = *feature;
        // There is no prompt text here, only its size, so the input estimate made by resolve is
        // replaced below.
        Result<ResolvedRequest> request = services.router().resolve("", "", nullptr, options);
        if (!request)
          throw CommandFailure(request.error());
        // The estimate needs only the prompt's length, counted as the router counts it.
        ResolvedRequest resolved = std::move(request).value();
        // Rounds up to one token per four characters: 0 gives 0, 1 gives 1, 4 gives 1 and 5 gives
        // 2. Negative sizes were refused above.
        resolved.inputEstimate = (characters + 3) / 4;
        // An open project is required only at this point, so a request that cannot be resolved
        // reports its own error first.
        return services.accounting(openProject(session)).estimate(resolved);
      });

  row("ai.usage", job, {}, "AIUsageRecord",
      [&services, &session](const Json&, CommandContext&) -> Json {
        return services.accounting(openProject(session)).ledger().snapshot();
      });

  row("ai.cancel", job, {app::text("feature")}, "void",
      [&services](const Json& args, CommandContext&) -> Json {
        services.router().cancelFeature(app::stringArg(args, "feature"));
        return nullptr;
      });
}

} // namespace folio::ai
