#include "app/application.h"
#include "app/dispatcher.h"

#include <gtest/gtest.h>

using namespace folio::app;

namespace {

void fill(Dispatcher& d) {
  d.add("echo", Affinity::Session, [](const Json& args, CommandContext&) { return args; });
  d.add("flag", Affinity::Gui,
        [](const Json& args, CommandContext&) { return Json(boolArg(args, "enabled")); });
  d.add("throws", Affinity::Session,
        [](const Json&, CommandContext&) -> Json { throw std::runtime_error("disk on fire"); });
  d.add("bad_json_access", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json { return args.at("missing").get<int>(); });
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
      {"flag", Json::object(), "invalid_argument", "The argument \"enabled\" is missing."},
      {"flag", Json{{"enabled", "yes"}}, "invalid_argument",
       "The argument \"enabled\" must be true or false."},
      {"flag", Json{{"enabled", 1}}, "invalid_argument",
       "The argument \"enabled\" must be true or false."},
      {"bad_json_access", Json::object(), "invalid_argument",
       "The arguments do not have the expected form."},
      {"throws", Json::object(), "internal", "The command \"throws\" failed: disk on fire"},
  };
  for (const auto& c : cases) {
    auto r = d.dispatch(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command;
    EXPECT_EQ(r.error().code, c.code) << c.command;
    EXPECT_EQ(r.error().message, c.message) << c.command;
  }
}

TEST(Dispatcher, AffinityAndNames) {
  Dispatcher d;
  fill(d);
  EXPECT_EQ(d.affinity("flag"), Affinity::Gui);
  EXPECT_EQ(d.affinity("echo"), Affinity::Session);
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
  d.add("tagged", Affinity::Session, [](const Json&, CommandContext&) -> Json {
    throw CommandFailure("dir_not_found", "Chapter directory not found",
                         Json{{"kind", "dir_not_found"}, {"path", "content/body/x"}});
  });
  auto r = d.dispatch("tagged", Json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().toJson(),
            (Json{{"code", "dir_not_found"},
                  {"message", "Chapter directory not found"},
                  {"data", {{"kind", "dir_not_found"}, {"path", "content/body/x"}}}}));
  // Errors without data keep the two-key form.
  EXPECT_EQ(CommandError({"a", "b"}).toJson(), (Json{{"code", "a"}, {"message", "b"}}));
}

TEST(Dispatcher, DuplicateNameFailsAtRegistration) {
  Dispatcher d;
  fill(d);
  try {
    d.add("echo", Affinity::Gui, [](const Json&, CommandContext&) { return Json("second"); });
    FAIL() << "a repeated name was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "The command \"echo\" is registered twice.");
  }
  // The first row still answers.
  EXPECT_EQ(d.dispatch("echo", Json{{"a", 1}}).value(), (Json{{"a", 1}}));
  EXPECT_EQ(d.affinity("echo"), Affinity::Session);
}
