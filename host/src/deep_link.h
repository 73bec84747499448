#pragma once
// Deep links of the folioforge URL scheme. Only one kind exists: the sign-in callback
// folioforge://auth/callback?access_token=…&refresh_token=…&state=…

#include <QString>
#include <QUrl>

#include <optional>

namespace folio::host {

struct DeepLinkDecision {
  enum class Kind {
    Unparseable,     // logged as an error and dropped
    NotForUs,        // any other URL: ignored with a debug line
    MissingTokens,   // "[DeepLink] Auth callback missing tokens"
    NoPendingSignIn, // nobody asked for a sign-in: a forged or stale link
    StateMismatch,   // a sign-in is pending but this link was not issued for it
    SignIn,          // hand the tokens to the sign-in hook
  };
  Kind kind = Kind::NotForUs;
  QString accessToken;
  QString refreshToken;
};

/// Decides what a deep link does. Tokens are accepted only while a sign-in started by this
/// application is pending and the link carries that sign-in's state value.
DeepLinkDecision decideDeepLink(const QString& text, const std::optional<QString>& pendingState);

/// The log line for a decision; never contains a token.
QString describeDeepLink(const DeepLinkDecision& decision);

} // namespace folio::host
