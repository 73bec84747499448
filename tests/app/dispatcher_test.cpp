#include "app/application.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

using namespace folio::app;

namespace {

CommandRow row(std::string name, std::vector<ArgSpec> args, Handler handler,
               Affinity affinity = Affinity::Session) {
  return {std::move(name), affinity, std::move(args), "unknown", std::move(handler)};
}

void fill(Dispatcher& d) {
  d.add(row("echo", {optional(anyValue("a"))},
            [](const Json& args, CommandContext&) { return args; }));
  d.add(row(
      "flag", {flag("enabled")},
      [](const Json& args, CommandContext&) { return Json(boolArg(args, "enabled")); },
      Affinity::Gui));
  d.add(row("throws", {}, [](const Json&, CommandContext&) -> Json {
    throw std::runtime_error("disk on fire at /home/author/.secret");
  }));
  d.add(row("bad_json_access", {}, [](const Json& args, CommandContext&) -> Json {
    return args.at("missing").get<int>();
  }));
}

/// A row of every argument kind; it answers what it was given, and counts its runs so a test can
/// see that a refusal came before the handler.
struct Probe {
  Dispatcher d;
  int runs = 0;
  std::vector<std::pair<PathClass, std::string>> guarded;

  Probe() {
    d.add(row("probe",
              {text("title"), optional(whole("count")), optional(flag("on")),
               optional(textList("tags")),
               optional(object("options", "",
                               {
                                   optional(path("folder", PathClass::Granted)),
                               })),
               optional(anyValue("value"))},
              [this](const Json& args, CommandContext&) {
                ++runs;
                return args;
              }));
    d.add(row("places",
              {optional(path("inside", PathClass::InProject)),
               optional(path("chosen", PathClass::Granted)),
               optional(pathList("files", PathClass::Granted)),
               optional(path("recent", PathClass::Recent))},
              [this](const Json& args, CommandContext&) {
                ++runs;
                return args;
              }));
    d.add(row("nullable", {anyValue("value")}, [this](const Json& args, CommandContext&) {
      ++runs;
      return args;
    }));
    d.setPathGuard([this](PathClass where, const std::string& path) -> std::optional<CommandError> {
      guarded.emplace_back(where, path);
      if (path.ends_with("refused"))
        return CommandError{"not_granted", "Choose that location with the file picker first."};
      return std::nullopt;
    });
  }
};

std::filesystem::path scratchFolder() {
  std::random_device random;
  auto folder = std::filesystem::temp_directory_path() /
                ("folio-dispatcher-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

} // namespace

TEST(Dispatcher, RunsRegisteredCommand) {
  Dispatcher d;
  fill(d);
  auto r = d.dispatch("echo", Json{{"a", 1}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), (Json{{"a", 1}}));
  // Absent arguments are an empty object, not an error.
  EXPECT_EQ(d.dispatch("echo", nullptr).value(), Json::object());
}

TEST(Dispatcher, BadInputBecomesErrorValues) {
  Dispatcher d;
  fill(d);
  struct Case {
    const char* command;
    Json args;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"nope", Json::object(), "unknown_command", "Unknown command \"nope\"."},
      {"echo", Json::array({1, 2}), "invalid_argument", "The arguments must be an object."},
      {"echo", Json("text"), "invalid_argument", "The arguments must be an object."},
      {"flag", Json::object(), "invalid_argument", "\"enabled\" is missing."},
      {"flag", Json{{"enabled", "yes"}}, "invalid_argument", "\"enabled\" must be true or false."},
      {"flag", Json{{"enabled", 1}}, "invalid_argument", "\"enabled\" must be true or false."},
      {"bad_json_access", Json::object(), "invalid_argument",
       "The arguments do not have the expected form."},
      // What went wrong inside goes to the log; the author gets a sentence without internals.
      {"throws", Json::object(), "internal", "Something went wrong while running this command."},
  };
  for (const auto& c : cases) {
    auto r = d.dispatch(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command;
    EXPECT_EQ(r.error().code, c.code) << c.command;
    EXPECT_EQ(r.error().message, c.message) << c.command;
  }
}

TEST(Dispatcher, ArgumentsAreCheckedAgainstTheSchemaBeforeTheHandler) {
  struct Case {
    const char* command;
    Json args;
    /// Empty when the arguments are accepted.
    std::string message;
  };
  const std::string nul("/books/a\0b", 10);
  const Case cases[] = {
      // Presence and types, one sentence form for every kind.
      {"probe", {{"title", "A"}}, ""},
      {"probe", Json::object(), "\"title\" is missing."},
      {"probe", {{"title", nullptr}}, "\"title\" is missing."},
      {"probe", {{"title", 3}}, "\"title\" must be text."},
      {"probe", {{"title", "A"}, {"count", "3"}}, "\"count\" must be a whole number."},
      {"probe", {{"title", "A"}, {"count", 2.5}}, "\"count\" must be a whole number."},
      {"probe", {{"title", "A"}, {"count", 3}}, ""},
      {"probe", {{"title", "A"}, {"on", "true"}}, "\"on\" must be true or false."},
      {"probe", {{"title", "A"}, {"tags", {"a", 1}}}, "\"tags\" must be a list of text."},
      {"probe", {{"title", "A"}, {"tags", "a"}}, "\"tags\" must be a list of text."},
      {"probe", {{"title", "A"}, {"options", {1}}}, "\"options\" must be an object."},
      // Null stands for an optional argument left out.
      {"probe", {{"title", "A"}, {"count", nullptr}, {"on", nullptr}, {"options", nullptr}}, ""},
      {"probe", {{"title", "A"}, {"value", {{"any", "shape"}}}}, ""},
      {"probe", {{"title", "A"}, {"titel", "B"}}, "\"titel\" is not an argument of this command."},
      // A required value of any shape may be null, never absent.
      {"nullable", {{"value", nullptr}}, ""},
      {"nullable", Json::object(), "\"value\" is missing."},
      // Places: what no class allows, then what each class allows.
      {"places", {{"chosen", nul}}, "\"chosen\" must not contain a NUL character."},
      {"places", {{"chosen", "/books/../etc/passwd"}}, "\"chosen\" must not contain \"..\"."},
      {"places", {{"inside", "../x"}}, "\"inside\" must not contain \"..\"."},
      {"places", {{"inside", "a/../../x"}}, "\"inside\" must not contain \"..\"."},
      {"places", {{"inside", "..\\x"}}, "\"inside\" must not contain \"..\"."},
      {"places", {{"inside", "/etc/passwd"}}, "\"inside\" must be a place inside the project."},
      {"places",
       {{"inside", "\\\\server\\share"}},
       "\"inside\" must be a place inside the project."},
      {"places", {{"inside", "C:/Windows"}}, "\"inside\" must be a place inside the project."},
      {"places", {{"inside", "notes/a..b.md"}}, ""},
      {"places", {{"chosen", "books/a.pdf"}}, "\"chosen\" must be a full path."},
      {"places", {{"chosen", "/books/a.pdf"}}, ""},
      {"places",
       {{"chosen", "/books/refused"}},
       "Choose that location with the file picker first."},
      {"places",
       {{"files", {"/books/a.md", "/books/refused"}}},
       "Choose that location with the file picker first."},
      {"places", {{"files", {"/books/a.md", "../b.md"}}}, "\"files\" must not contain \"..\"."},
      // An optional place left empty names none.
      {"places", {{"chosen", ""}, {"inside", ""}}, ""},
      // Fields of an object argument are places too.
      {"probe",
       {{"title", "A"}, {"options", {{"folder", "../x"}, {"other", 1}}}},
       "\"options.folder\" must not contain \"..\"."},
      {"probe", {{"title", "A"}, {"options", {{"folder", 7}}}}, "\"options.folder\" must be text."},
      {"probe",
       {{"title", "A"}, {"options", {{"folder", "/books/refused"}}}},
       "Choose that location with the file picker first."},
  };
  for (const Case& c : cases) {
    Probe probe;
    const CommandResult r = probe.d.dispatch(c.command, c.args);
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().message;
      EXPECT_EQ(probe.runs, 1) << c.args.dump();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.error().message, c.message) << c.args.dump();
    EXPECT_EQ(probe.runs, 0) << "the handler ran for " << c.args.dump();
  }
}

TEST(Dispatcher, TheGuardJudgesEachPlaceWithItsClass) {
  Probe probe;
  ASSERT_TRUE(probe.d
                  .dispatch("places", {{"inside", "notes/a.md"},
                                       {"chosen", "/books/a.pdf"},
                                       {"files", {"/books/1.md", "/books/2.md"}},
                                       {"recent", "/books/old"}})
                  .ok());
  const std::vector<std::pair<PathClass, std::string>> expected{
      {PathClass::Granted, "/books/a.pdf"}, {PathClass::Granted, "/books/1.md"},
      {PathClass::Granted, "/books/2.md"},  {PathClass::InProject, "notes/a.md"},
      {PathClass::Recent, "/books/old"},
  };
  auto seen = probe.guarded;
  std::sort(seen.begin(), seen.end());
  auto wanted = expected;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(seen, wanted);

  // Without a guard nothing outside the arguments can be judged, so every place is refused.
  Dispatcher bare;
  bare.add(row("open", {path("path", PathClass::Granted)},
               [](const Json&, CommandContext&) { return Json(true); }));
  const CommandResult refused = bare.dispatch("open", {{"path", "/books/a"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "\"path\" names a place that cannot be checked here.");
}

TEST(Dispatcher, PlacesInTheProjectStayInsideItThroughLinks) {
  namespace fs = std::filesystem;
  const fs::path scratch = scratchFolder();
  const fs::path project = scratch / "book";
  fs::create_directories(project / "notes");
  fs::create_directories(scratch / "outside");
  fs::create_directory_symlink(scratch / "outside", project / "away");
  std::string open = project.string();
  const PathGuard guard = makePathGuard(nullptr, [&open] { return open; });

  EXPECT_EQ(guard(PathClass::InProject, "notes/a.md"), std::nullopt);
  EXPECT_EQ(guard(PathClass::InProject, "new/folder/b.md"), std::nullopt);
  auto away = guard(PathClass::InProject, "away/secret.txt");
  ASSERT_TRUE(away.has_value());
  EXPECT_EQ(away->message, "That place is outside the project.");
  // Places outside the project need the grants, which this guard was not given.
  auto outside = guard(PathClass::Granted, (scratch / "outside").string());
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->code, "not_granted");
  open.clear();
  auto closed = guard(PathClass::InProject, "notes/a.md");
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->message, "No project is open.");
  fs::remove_all(scratch);
}

TEST(Dispatcher, AffinityAndNames) {
  Dispatcher d;
  fill(d);
  EXPECT_EQ(d.affinity("flag"), Affinity::Gui);
  EXPECT_EQ(d.affinity("echo"), Affinity::Session);
  // An unknown name yields an empty optional and not some default affinity.
  EXPECT_FALSE(d.affinity("nope").has_value());
  EXPECT_TRUE(d.has("throws"));
}

TEST(ExternalUrls, OnlyWebAndMail) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://folioforge.app/docs", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:support@folioforge.app?subject=Hi", true},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"folio://app/index.html", false},
      {"https:example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com\n--arg", false},
      {"", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isExternalUrlAllowed(c.url), c.allowed) << c.url;
}

TEST(Dispatcher, StructuredErrorsKeepTheirData) {
  Dispatcher d;
  d.add(row("tagged", {}, [](const Json&, CommandContext&) -> Json {
    throw CommandFailure("dir_not_found", "Chapter directory not found",
                         Json{{"kind", "dir_not_found"}, {"path", "content/body/x"}});
  }));
  auto r = d.dispatch("tagged", Json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().toJson(),
            (Json{{"code", "dir_not_found"},
                  {"message", "Chapter directory not found"},
                  {"data", {{"kind", "dir_not_found"}, {"path", "content/body/x"}}}}));
  // Errors without data keep the two-key form.
  EXPECT_EQ(CommandError("a", "b").toJson(), (Json{{"code", "a"}, {"message", "b"}}));
}

/// Everything written to std::cerr while alive.
class CapturedLog {
public:
  CapturedLog() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedLog() { std::cerr.rdbuf(previous_); }
  std::string text() const { return text_.str(); }

private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(Dispatcher, AModuleErrorPassesOnWithItsDetailLoggedOnceAndNeverAnswered) {
  const folio::Error io{"io_error", "The scene could not be saved.", "EACCES on /home/a/x.md"};
  struct Case {
    const char* name;
    CommandFailure failure;
    Json wire;
  };
  const std::vector<Case> cases = {
      {"plain", CommandFailure(io), Json{{"code", "io_error"}, {"message", io.message}}},
      {"tagged", CommandFailure(io, Json{{"kind", "io"}}),
       Json{{"code", "io_error"}, {"message", io.message}, {"data", {{"kind", "io"}}}}},
      {"recoded", CommandFailure("save_failed", io),
       Json{{"code", "save_failed"}, {"message", io.message}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dispatcher d;
    d.add(row("fails", {}, [&](const Json&, CommandContext&) -> Json { throw c.failure; }));
    CapturedLog log;
    const CommandResult r = d.dispatch("fails", Json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().toJson(), c.wire);
    EXPECT_TRUE(r.error().detail.empty()) << "what the page receives holds no detail";
    EXPECT_EQ(occurrences(log.text(), io.detail), 1u) << log.text();
    EXPECT_NE(log.text().find("[dispatch] fails"), std::string::npos) << log.text();
  }

  // A failure without detail is an ordinary answer: nothing for the log.
  Dispatcher d;
  d.add(row("refuses", {}, [](const Json&, CommandContext&) -> Json {
    throw CommandFailure("not_found", "That scene is gone.");
  }));
  CapturedLog log;
  EXPECT_EQ(d.dispatch("refuses", Json::object()).error().toJson(),
            (Json{{"code", "not_found"}, {"message", "That scene is gone."}}));
  EXPECT_EQ(log.text(), "");
}

TEST(Dispatcher, ARefusedPlaceLogsTheGuardsDetailButAnswersOnlyTheSentence) {
  Dispatcher d;
  d.setPathGuard([](PathClass, const std::string&) -> std::optional<CommandError> {
    return folio::Error{"not_granted", "Choose that location with the file picker first.",
                        "not in the grant list"};
  });
  d.add(row("places", {path("chosen", PathClass::Granted)},
            [](const Json&, CommandContext&) -> Json { return nullptr; }));
  CapturedLog log;
  const CommandResult r = d.dispatch("places", Json{{"chosen", "/elsewhere/book.pdf"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().toJson(),
            (Json{{"code", "not_granted"},
                  {"message", "Choose that location with the file picker first."}}));
  EXPECT_EQ(occurrences(log.text(), "not in the grant list"), 1u) << log.text();
}

TEST(Dispatcher, DuplicateNameFailsAtRegistration) {
  Dispatcher d;
  fill(d);
  try {
    d.add(row(
        "echo", {}, [](const Json&, CommandContext&) { return Json("second"); }, Affinity::Gui));
    FAIL() << "a repeated name was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "The command \"echo\" is registered twice.");
  }
  // The first row still answers.
  EXPECT_EQ(d.dispatch("echo", Json{{"a", 1}}).value(), (Json{{"a", 1}}));
  EXPECT_EQ(d.affinity("echo"), Affinity::Session);
}

TEST(Dispatcher, ASchemaItCouldNotEnforceFailsAtRegistration) {
  const auto handler = [](const Json&, CommandContext&) { return Json(); };
  ArgSpec objectPath = object("where");
  objectPath.path = PathClass::Granted;
  ArgSpec textFields = text("where");
  textFields.fields = {path("folder", PathClass::Granted)};
  ArgSpec deepFields = object("outer", "", {object("inner", "", {text("x")})});
  for (const ArgSpec& declared : {objectPath, textFields, deepFields}) {
    Dispatcher d;
    EXPECT_THROW(d.add(row("bad", {declared}, handler)), std::logic_error) << declared.name;
    EXPECT_FALSE(d.has("bad")) << declared.name;
  }
}
