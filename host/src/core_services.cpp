/*
 * Builds the core in dependency order: storage, the transport and timers, the telemetry that uses
 * them, then the session that is handed storage and telemetry. The constructor body registers the
 * commands on the application's dispatcher, creates the AI services and lastly applies the
 * telemetry opt-in. Several parts hold pointers or references to each other, so the order of the
 * members in the header is part of the design. At shutdown, finish() writes what is unsaved, and
 * the destructor stops the telemetry timers before any member goes away.
 */
#include "core_services.h"

#include "app/commands/asset_commands.h"
#include "app/commands/comment_commands.h"
#include "app/commands/design_commands.h"
#include "app/commands/docx_commands.h"
#include "app/commands/epub_commands.h"
#include "app/commands/export_commands.h"
#include "app/commands/find_commands.h"
#include "app/commands/goals_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/notebook_commands.h"
#include "app/commands/onboarding_commands.h"
#include "app/commands/people_commands.h"
#include "app/commands/proofread_commands.h"
#include "app/commands/rewrite_commands.h"
#include "app/commands/series_commands.h"
#include "app/commands/session_commands.h"
#include "app/commands/spell_commands.h"
#include "app/commands/style_commands.h"
#include "app/commands/telemetry_commands.h"
#include "app/granted_paths.h"
#include "platform/data_directory.h"

#include <iostream>

namespace folio::host {

namespace {

// The options carry plain addresses and own nothing, so the storage, application and telemetry
// have to outlive the session built from them.
app::Session::Options sessionOptions(storage::StorageServices& storage,
                                     app::Application& application,
                                     platform::TelemetrySink& telemetry) {
  app::Session::Options options;
  options.services = &storage;
  options.events = &application.events();
  options.telemetry = &telemetry;
  return options;
}

// A missing setting and one that isn't a string both give an empty string, so callers need no
// error path.
std::string settingText(storage::SettingsStore& settings, const char* key) {
  const auto value = settings.get(key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Runs while CoreServices is still being constructed. Storage, transport and telemetryTimers exist
// by then, but session does not: it may be captured by reference here, not used.
telemetry::Telemetry::Options telemetryOptions(CoreServices& core, app::Application& application) {
  telemetry::Telemetry::Options options;
  options.transport = &core.transport;
  options.timers = &core.telemetryTimers;
  options.settings = &core.storage.settings();
  options.nativeSwitch = [&application](bool enabled) {
    application.setNativeTelemetryEnabled(enabled);
  };
  options.analyticsAddress = settingText(core.storage.settings(), telemetry::kAnalyticsAddressKey);
  options.os = "linux";
  // The account's values are worked out once, now, and kept in the lambda. The project's are
  // fetched at every call, because the open project can change. The callback must not run before
  // session is built or after it is destroyed.
  options.personalValues = [&core, account = app::accountPersonalValues()] {
    std::vector<telemetry::PersonalValue> values = account;
    for (auto& value : app::projectPersonalValues(core.session))
      values.push_back(std::move(value));
    return values;
  };
  return options;
}

} // namespace

// Members are initialised in the order the header declares them, whatever the order written here.
// Moving storage, transport or telemetryTimers below telemetry would hand telemetryOptions objects
// that don't exist yet.
CoreServices::CoreServices(app::Application& application,
                           const std::filesystem::path& dataDirectory)
    : storage(dataDirectory.empty() ? storage::applicationDataDirectory() : dataDirectory),
      telemetry(telemetryOptions(*this, application)),
      session(sessionOptions(storage, application, telemetry)) {
  // Worked out a second time because the design commands need the folder itself, with the same
  // fallback as storage.
  const std::filesystem::path data =
      dataDirectory.empty() ? storage::applicationDataDirectory() : dataDirectory;
  storage::registerStorageCommands(application.dispatcher(), storage);
  app::registerSessionCommands(application.dispatcher(), session);
  // The find commands return the sink that the people commands are given, so they have to be
  // registered first.
  const app::ReplaceUndoSink replaceUndo =
      app::registerFindCommands(application.dispatcher(), session, application.events());
  app::registerPeopleCommands(application.dispatcher(), session, replaceUndo);
  app::registerCommentCommands(application.dispatcher(), session);
  app::registerSeriesCommands(application.dispatcher(), session);
  app::registerNotebookCommands(application.dispatcher(), session);
  app::registerGoalsCommands(application.dispatcher(), session);
  app::registerOnboardingCommands(application.dispatcher(), session, &application.events());
  app::registerProofreadCommands(application.dispatcher(), session, application.events());
  app::registerSpellCommands(application.dispatcher(), session);
  app::registerDesignCommands(application.dispatcher(), session, data);
  storage::registerAssetCommands(application.dispatcher(), session);
  app::registerImportCommands(application.dispatcher(), session);
  exporting::registerExportCommands(application.dispatcher(), session);
  exporting::registerDocxCommands(application.dispatcher(), session);
  exporting::registerEpubCommands(application.dispatcher(), session);
  app::registerTelemetryCommands(application.dispatcher(), telemetry);
  // The router's request entries go to the open project's analysis log.
  ai = ai::makeAIServices(storage.settings(), [this](const ai::LogEntry& entry) {
    // The callback uses session through this. That holds because CoreServices can't be copied, and
    // because ai is declared after session and so is destroyed before it. The details are turned
    // into ordered JSON by way of their text.
    session.analysisLog().logAnalysisEvent(entry.level, entry.source, entry.message,
                                           nlohmann::ordered_json::parse(entry.details.dump()));
  });
  // Both AI registrations take *ai, so they can't move above makeAIServices.
  ai::registerAICommands(application.dispatcher(), session, *ai);
  ai::registerRewriteCommands(application.dispatcher(), session, *ai, &application.events());
  app::installPathGuard(application.dispatcher(), session);
  // Before any page exists: reports are off until the stored opt-in says otherwise.
  telemetry.initTelemetry(
      {settingText(storage.settings(), telemetry::kCrashEndpointKey), app::kVersion, "production"});
  // Applies the stored choice once initTelemetry has been given its endpoint, version and
  // environment.
  telemetry.setTelemetryEnabled(telemetry.loadOptIn());
}

// Members are destroyed in reverse order, so session goes before telemetry, whose personalValues
// callback reads it. Stopping the timers in the body comes before all of that. After finish() this
// is a second stop.
CoreServices::~CoreServices() { telemetryTimers.stop(); }

// A failed step is reported on std::cerr and the next one still runs, so an unsaved project
// doesn't cost the user the settings.
void CoreServices::finish() {
  // closeProject() is called only when there are unsaved changes; a clean project is left open
  // here.
  if (session.hasUnsavedChanges() && !session.closeProject()) {
    std::cerr << "[closeProject] Unsaved changes could not be written at exit: "
              << session.persistenceState().saveError.value_or("unknown error") << '\n';
  }
  if (auto flushed = storage.flush(); !flushed) {
    std::cerr << "[settings] " << flushed.error().message << '\n';
  }
  telemetryTimers.stop();
}

} // namespace folio::host
