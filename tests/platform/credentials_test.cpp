#include "platform/credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace folio::platform;

TEST(MemoryCredentialStore, StoresReplacesAndForgetsByServiceAndAccount) {
  MemoryCredentialStore store;
  auto missing = store.get("folioforge.ai", "anthropic");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing.value().has_value());

  ASSERT_TRUE(store.set("folioforge.ai", "anthropic", "sk-one").ok());
  ASSERT_TRUE(store.set("folioforge.ai", "openai", "sk-two").ok());
  ASSERT_TRUE(store.set("folioforge.other", "anthropic", "sk-three").ok());
  EXPECT_EQ(store.get("folioforge.ai", "anthropic").value(), "sk-one");

  ASSERT_TRUE(store.set("folioforge.ai", "anthropic", "sk-replaced").ok());
  EXPECT_EQ(store.get("folioforge.ai", "anthropic").value(), "sk-replaced");
  EXPECT_EQ(store.get("folioforge.ai", "openai").value(), "sk-two");
  EXPECT_EQ(store.get("folioforge.other", "anthropic").value(), "sk-three");

  ASSERT_TRUE(store.remove("folioforge.ai", "anthropic").ok());
  EXPECT_FALSE(store.get("folioforge.ai", "anthropic").value().has_value());
  EXPECT_EQ(store.get("folioforge.ai", "openai").value(), "sk-two");
  EXPECT_TRUE(store.remove("folioforge.ai", "anthropic").ok()) << "forgetting twice is fine";
}

TEST(MemoryCredentialStore, RefusesNamesAndSecretsItCannotKeep) {
  MemoryCredentialStore store;
  using namespace std::string_view_literals;
  struct Case {
    std::string_view service, account, secret;
  };
  const Case cases[] = {
      {"", "anthropic", "sk"},
      {"folioforge.ai", "", "sk"},
      {"folioforge.ai", "anthropic", ""},
      {"folio\0forge"sv, "anthropic", "sk"},
      {"folioforge.ai", "anthropic", "sk\0tail"sv},
  };
  for (const Case& c : cases) {
    auto status = store.set(c.service, c.account, c.secret);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, credential_errors::kInvalid);
    EXPECT_FALSE(status.error().message.empty());
  }
  EXPECT_FALSE(store.get("", "x").ok());
  EXPECT_FALSE(store.remove("x", "").ok());
}

TEST(SecretServiceStore, WithoutASessionBusEveryCallSaysTheKeyringIsUnavailable) {
  // This process's first D-Bus use: no bus can be reached at this address, and no X display
  // lets D-Bus start one of its own.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/folioforge-test-bus", 1);
  ::unsetenv("DISPLAY");
  auto store = makeSecretServiceStore();
  auto got = store->get("folioforge.ai", "anthropic");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().code, credential_errors::kUnavailable) << got.error().detail;
  EXPECT_EQ(got.error().message, "No system keyring is available.");

  auto set = store->set("folioforge.ai", "anthropic", "sk-not-kept");
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().code, credential_errors::kUnavailable);
  EXPECT_EQ(set.error().detail.find("sk-not-kept"), std::string::npos);

  auto removed = store->remove("folioforge.ai", "anthropic");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().code, credential_errors::kUnavailable);

  EXPECT_EQ(store->set("", "anthropic", "x").error().code, credential_errors::kInvalid);
}
