#pragma once
// Path arguments of commands that reach outside the open project. A page names such a place
// only after a picker answered it (see storage/path_grants.h); the command-line interface calls
// the module functions directly and needs no grant.

#include "app/command.h"

#include <string>

namespace folio::app {

class Session;

/// The argument `name`: an absolute path a picker answered in this run, normalised. Throws a
/// CommandFailure with one sentence otherwise.
std::string grantedPathArg(Session& session, const Json& args, const char* name);

/// The same for a new project's folder, which may also lie in the folder the new-project dialog
/// offers by itself: the last folder a picker used for projects.
std::string newProjectPathArg(Session& session, const Json& args, const char* name);

/// The argument `name`: a project from the recent-projects list (the start screen's entries).
std::string recentProjectArg(Session& session, const Json& args, const char* name);

} // namespace folio::app
