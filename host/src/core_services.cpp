#include "core_services.h"

#include "app/commands/asset_commands.h"
#include "app/commands/comment_commands.h"
#include "app/commands/design_commands.h"
#include "app/commands/docx_commands.h"
#include "app/commands/epub_commands.h"
#include "app/commands/export_commands.h"
#include "app/commands/find_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/notebook_commands.h"
#include "app/commands/people_commands.h"
#include "app/commands/series_commands.h"
#include "app/commands/session_commands.h"
#include "app/commands/spell_commands.h"
#include "app/commands/style_commands.h"
#include "app/granted_paths.h"
#include "platform/data_directory.h"

#include <iostream>

namespace folio::host {

namespace {

app::Session::Options sessionOptions(storage::StorageServices& storage,
                                     app::Application& application) {
  app::Session::Options options;
  options.services = &storage;
  options.events = &application.events();
  return options;
}

} // namespace

CoreServices::CoreServices(app::Application& application,
                           const std::filesystem::path& dataDirectory)
    : storage(dataDirectory.empty() ? storage::applicationDataDirectory() : dataDirectory),
      session(sessionOptions(storage, application)) {
  const std::filesystem::path data =
      dataDirectory.empty() ? storage::applicationDataDirectory() : dataDirectory;
  storage::registerStorageCommands(application.dispatcher(), storage);
  app::registerSessionCommands(application.dispatcher(), session);
  const app::ReplaceUndoSink replaceUndo =
      app::registerFindCommands(application.dispatcher(), session, application.events());
  app::registerPeopleCommands(application.dispatcher(), session, replaceUndo);
  app::registerCommentCommands(application.dispatcher(), session);
  app::registerSeriesCommands(application.dispatcher(), session);
  app::registerNotebookCommands(application.dispatcher(), session);
  app::registerSpellCommands(application.dispatcher(), session);
  app::registerDesignCommands(application.dispatcher(), session, data);
  storage::registerAssetCommands(application.dispatcher(), session);
  app::registerImportCommands(application.dispatcher(), session);
  exporting::registerExportCommands(application.dispatcher(), session);
  exporting::registerDocxCommands(application.dispatcher(), session);
  exporting::registerEpubCommands(application.dispatcher(), session);
  app::installPathGuard(application.dispatcher(), session);
}

void CoreServices::finish() {
  if (session.hasUnsavedChanges() && !session.closeProject()) {
    std::cerr << "[closeProject] Unsaved changes could not be written at exit: "
              << session.persistenceState().saveError.value_or("unknown error") << '\n';
  }
  if (auto flushed = storage.flush(); !flushed) {
    std::cerr << "[settings] " << flushed.error().message << '\n';
  }
}

} // namespace folio::host
