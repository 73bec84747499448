#pragma once
// Path arguments of commands that reach outside the open project. A page names such a place
// only after a picker answered it (see storage/path_grants.h); the command-line interface calls
// the module functions directly and needs no grant.

#include "app/command.h"

#include <functional>
#include <string>

namespace folio::storage {
class StorageServices;
}

namespace folio::app {

class Dispatcher;
class Session;

/// The dispatcher's judge of places (see PathGuard): Granted, NewProject and Recent against the
/// grants and lists of `services` (everything is refused without them), Browsed against the
/// browse roots, InProject against the folder `projectDir` answers ("" when none is open).
PathGuard makePathGuard(storage::StorageServices* services,
                        std::function<std::string()> projectDir);

/// Installs the guard over the session's services and its open project.
void installPathGuard(Dispatcher& dispatcher, Session& session);

/// The argument `name`: an absolute path a picker answered in this run, normalised. Throws a
/// CommandFailure with one sentence otherwise.
std::string grantedPathArg(Session& session, const Json& args, const char* name);

/// The same for a new project's folder, which may also lie in the folder the new-project dialog
/// offers by itself: the last folder a picker used for projects.
std::string newProjectPathArg(Session& session, const Json& args, const char* name);

/// The argument `name`: a project from the recent-projects list (the start screen's entries).
std::string recentProjectArg(Session& session, const Json& args, const char* name);

} // namespace folio::app
