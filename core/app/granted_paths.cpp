#include "app/granted_paths.h"

#include "app/commands/storage_commands.h"
#include "app/session.h"
#include "storage/path_grants.h"
#include "storage/paths.h"

namespace folio::app {

namespace {

storage::StorageServices& servicesFor(Session& session) {
  storage::StorageServices* services = session.services();
  if (!services)
    throw CommandFailure(storage::kNotGrantedCode, storage::kNotGrantedMessage);
  return *services;
}

[[noreturn]] void refuse(const storage::Error& error) {
  throw CommandFailure(error.code, error.message);
}

} // namespace

std::string grantedPathArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  auto checked = servicesFor(session).grants().check(path);
  if (!checked)
    refuse(checked.error());
  return checked.value().string();
}

std::string newProjectPathArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  storage::StorageServices& services = servicesFor(session);
  auto checked = services.grants().check(path);
  if (checked)
    return checked.value().string();
  if (checked.error().code == storage::kNotGrantedCode) {
    auto clean = storage::checkAbsolutePath(path);
    const auto last = services.recentProjects().getLastProjectDirectory();
    if (clean && last && storage::PathGrants::insideFolder(*last, clean.value()))
      return clean.value().string();
  }
  refuse(checked.error());
}

std::string recentProjectArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  auto clean = storage::checkAbsolutePath(path);
  if (!clean)
    refuse(clean.error());
  const std::string wanted = clean.value().string();
  for (const auto& recent : servicesFor(session).recentProjects().getRecentProjects()) {
    if (storage::normalizePath(recent.path) == wanted)
      return wanted;
  }
  throw CommandFailure(storage::kNotGrantedCode,
                       "That project is not in the recent projects list.");
}

} // namespace folio::app
