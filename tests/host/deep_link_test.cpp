/*
 * Feeds callback URLs and an optional pending sign-in state to decideDeepLink and checks the kind
 * of decision that comes back. A table covers the outcomes, and separate calls check how tokens
 * are decoded and what describeDeepLink writes for the log.
 */
#include "deep_link.h"

#include <gtest/gtest.h>

using folio::host::decideDeepLink;
using folio::host::describeDeepLink;
using Kind = folio::host::DeepLinkDecision::Kind;

TEST(DeepLink, Decisions) {
  const std::optional<QString> none;
  const std::optional<QString> pending = QString("s3cret-state");
  struct Case {
    const char* url;
    std::optional<QString> state;
    Kind kind;
  };
  // Missing tokens are reported ahead of any state problem: a URL with just access_token and a
  // pending state gives MissingTokens. With both tokens there, a null state gives NoPendingSignIn,
  // and an absent or different state gives StateMismatch.
  const Case cases[] = {
      {"folioforge://auth/callback?access_token=a&refresh_token=r&state=s3cret-state", pending,
       Kind::SignIn},
      {"folioforge://auth/callback?access_token=a&refresh_token=r", none, Kind::NoPendingSignIn},
      {"folioforge://auth/callback?access_token=a&refresh_token=r&state=other", pending,
       Kind::StateMismatch},
      {"folioforge://auth/callback?access_token=a&refresh_token=r", pending, Kind::StateMismatch},
      {"folioforge://auth/callback?access_token=a", pending, Kind::MissingTokens},
      {"folioforge://auth/callback?refresh_token=r", none, Kind::MissingTokens},
      {"folioforge://auth/callback", none, Kind::MissingTokens},
      {"folioforge://open/project?path=/tmp", none, Kind::NotForUs},
      {"folioforge://auth/other?access_token=a&refresh_token=r", pending, Kind::NotForUs},
      {"https://auth/callback?access_token=a&refresh_token=r", pending, Kind::NotForUs},
      {"folioforge://auth/call back%zz", none, Kind::Unparseable},
      {"", none, Kind::Unparseable},
  };
  for (const auto& c : cases) {
    auto d = decideDeepLink(c.url, c.state);
    EXPECT_EQ(d.kind, c.kind) << c.url;
    // A refused link must not carry its tokens along in the decision.
    if (d.kind != Kind::SignIn) {
      EXPECT_TRUE(d.accessToken.isEmpty());
      EXPECT_TRUE(d.refreshToken.isEmpty());
    }
  }
  // The encoded a%2Bb must come back as a+b, with the plus neither left encoded nor turned into a
  // space.
  auto ok = decideDeepLink(
      "folioforge://auth/callback?access_token=a%2Bb&refresh_token=r&state=s3cret-state", pending);
  EXPECT_EQ(ok.accessToken, "a+b");
  EXPECT_EQ(ok.refreshToken, "r");
}

TEST(DeepLink, LogLinesNeverCarryTokens) {
  auto d = decideDeepLink(
      "folioforge://auth/callback?access_token=TOPSECRET&refresh_token=ALSOSECRET&state=x",
      QString("x"));
  // Without this assertion a refused link, whose tokens are empty, would pass the next check
  // without testing it.
  ASSERT_EQ(d.kind, Kind::SignIn);
  EXPECT_FALSE(describeDeepLink(d).contains("TOPSECRET"));
  EXPECT_EQ(describeDeepLink(decideDeepLink("folioforge://auth/callback", std::nullopt)),
            "[DeepLink] Auth callback missing tokens");
}
