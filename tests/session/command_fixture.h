#pragma once
// A session test that drives the project through the dispatcher, as the page does: the session
// rows registered, the path guard installed, and everything below the scratch folder counting
// as chosen with a picker. Fixtures add their own tables in their constructors.

#include "session_fixture.h"

#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <string>

namespace folio::session_testing {

class CommandSessionTest : public SessionTest {
protected:
  CommandSessionTest() {
    app::registerSessionCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  /// The command's answer; a failure fails the test with its sentence.
  app::Json call(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : app::Json();
  }

  /// The command's error; an answer fails the test.
  app::CommandError failure(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_FALSE(result.ok()) << name;
    return result.ok() ? app::CommandError{} : result.error();
  }

  app::Dispatcher dispatcher;
};

} // namespace folio::session_testing
