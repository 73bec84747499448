/*
 * Judges path arguments against the picker grants, the recent projects, the browse roots or the
 * open project's folder. makePathGuard bundles these checks into one closure, which picks a check
 * by the argument's path class and answers with an error or nothing. The *Arg functions repeat
 * three of the checks inside a handler, throw on refusal and hand back the normalised path, which
 * the guard itself discards.
 */
#include "app/granted_paths.h"

#include "app/commands/asset_commands.h"
#include "app/commands/storage_commands.h"
#include "app/dispatcher.h"
#include "app/session.h"
#include "storage/path_grants.h"
#include "storage/paths.h"

#include <filesystem>
#include <system_error>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

// A session without storage gets the same refusal as an ungranted path, so the *Arg functions need
// no null test of their own.
storage::StorageServices& servicesFor(Session& session) {
  storage::StorageServices* services = session.services();
  if (!services)
    throw CommandFailure(storage::kNotGrantedCode, storage::kNotGrantedMessage);
  return *services;
}

const CommandError& notGranted() {
  static const CommandError error{storage::kNotGrantedCode, storage::kNotGrantedMessage};
  return error;
}

storage::Result<fs::path> grantedPlace(storage::StorageServices& services,
                                       const std::string& path) {
  auto checked = services.grants().check(path);
  if (checked)
    return checked;
  return checked.error();
}

storage::Result<fs::path> newProjectPlace(storage::StorageServices& services,
                                          const std::string& path) {
  auto checked = services.grants().check(path);
  // Only a missing grant leads to the fallback below; an error of another kind is returned at
  // once, as the path itself was refused.
  if (checked || checked.error().code != storage::kNotGrantedCode)
    return checked;
  auto clean = storage::checkAbsolutePath(path);
  const auto last = services.recentProjects().getLastProjectDirectory();
  if (clean && last && storage::PathGrants::insideFolder(*last, clean.value()))
    return clean;
  // The answer is the error from the grant check, even when it was the fallback that failed, so
  // the page sees one refusal for both.
  return checked.error();
}

storage::Result<fs::path> recentPlace(storage::StorageServices& services, const std::string& path) {
  auto clean = storage::checkAbsolutePath(path);
  if (!clean)
    return clean.error();
  const std::string wanted = clean.value().string();
  for (const auto& recent : services.recentProjects().getRecentProjects()) {
    // Whole normalised strings must be equal, so a folder inside a recent project does not pass as
    // that project.
    if (storage::normalizePath(recent.path) == wanted)
      return clean;
  }
  return storage::Error{storage::kNotGrantedCode,
                        "That project is not in the recent projects list.", "not recent"};
}

/// A place the page's own folder browser shows: inside a browse root once every link in its
/// existing part is resolved.
std::optional<CommandError> browsedPlace(storage::StorageServices& services,
                                         const std::string& path) {
  auto clean = storage::checkAbsolutePath(path);
  if (!clean)
    return clean.error();
  std::error_code ec;
  // weakly_canonical accepts a tail that does not exist yet. If resolving fails, the roots are
  // skipped and the place is refused.
  const fs::path real = fs::weakly_canonical(clean.value(), ec);
  if (!ec) {
    for (const std::string& root :
         storage::browseRoots(storage::userHomeDirectory(), &services.settings())) {
      if (storage::isWithin(fs::path(root), real))
        return std::nullopt;
    }
  }
  return CommandError{storage::codes::kPermissionDenied,
                      "Choose a place inside the folders this window can browse."};
}

std::optional<CommandError> projectPlace(const std::string& projectDir, const std::string& path) {
  if (projectDir.empty())
    return CommandError{"no_project", "No project is open."};
  std::error_code ec;
  // canonical fails on a folder that no longer exists, which is then reported as no open project.
  const fs::path root = fs::canonical(projectDir, ec);
  if (ec)
    return CommandError{"no_project", "No project is open."};
  // With the root /a/book, an existing folder ch and the path "ch/../../x", this resolves to /a/x
  // and is refused. An absolute path replaces the root in the join and is then judged by where it
  // points.
  const fs::path real = fs::weakly_canonical(root / path, ec);
  if (ec || !storage::isWithin(root, real))
    return CommandError{storage::codes::kPermissionDenied, "That place is outside the project."};
  return std::nullopt;
}

} // namespace

PathGuard makePathGuard(storage::StorageServices* services,
                        std::function<std::string()> projectDir) {
  // The closure keeps the raw services pointer, so the services must outlive it. It calls
  // projectDir at each InProject check and thus follows projects being opened and closed.
  return [services, projectDir = std::move(projectDir)](
             PathClass where, const std::string& path) -> std::optional<CommandError> {
    if (where == PathClass::None)
      return std::nullopt;
    if (where == PathClass::InProject)
      return projectPlace(projectDir ? projectDir() : std::string(), path);
    if (!services)
      return notGranted();
    // Starts as an error, so a class that sets no place in the switch ends in refusal.
    storage::Result<fs::path> place = storage::Error{};
    switch (where) {
    case PathClass::Granted:
      place = grantedPlace(*services, path);
      break;
    case PathClass::NewProject:
      place = newProjectPlace(*services, path);
      break;
    case PathClass::Recent:
      place = recentPlace(*services, path);
      break;
    case PathClass::Browsed:
      return browsedPlace(*services, path);
    case PathClass::None:
    case PathClass::InProject:
      break;
    }
    if (!place)
      return place.error();
    return std::nullopt;
  };
}

// The services pointer is read once, here, while the project path is asked for at each check. The
// session is captured by reference and must outlive the guard.
void installPathGuard(Dispatcher& dispatcher, Session& session) {
  dispatcher.setPathGuard(
      makePathGuard(session.services(), [&session] { return session.projectPath(); }));
}

std::string grantedPathArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  auto checked = grantedPlace(servicesFor(session), path);
  if (!checked)
    throw CommandFailure(checked.error());
  return checked.value().string();
}

std::string newProjectPathArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  auto checked = newProjectPlace(servicesFor(session), path);
  if (!checked)
    throw CommandFailure(checked.error());
  return checked.value().string();
}

std::string recentProjectArg(Session& session, const Json& args, const char* name) {
  const std::string path = stringArg(args, name);
  auto checked = recentPlace(servicesFor(session), path);
  if (!checked)
    throw CommandFailure(checked.error());
  return checked.value().string();
}

} // namespace folio::app
