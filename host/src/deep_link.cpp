/*
 * Sorts a link into one outcome by passing it through a fixed row of checks, where the first
 * failure sets the kind and returns. Tokens are copied into the result only after the last check,
 * so a refused decision leaves both token fields empty. A separate function turns the kind, and
 * nothing else, into a log line.
 */
#include "deep_link.h"

#include <QUrlQuery>

namespace folio::host {

DeepLinkDecision decideDeepLink(const QString& text, const std::optional<QString>& pendingState) {
  DeepLinkDecision out;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    out.kind = DeepLinkDecision::Kind::Unparseable;
    return out;
  }
  // The path is compared exactly, so `/callback/` with a trailing slash ends as NotForUs.
  if (url.scheme().compare("folioforge", Qt::CaseInsensitive) != 0 || url.host() != "auth" ||
      url.path() != "/callback") {
    out.kind = DeepLinkDecision::Kind::NotForUs;
    return out;
  }
  const QUrlQuery query(url);
  const QString access = query.queryItemValue("access_token", QUrl::FullyDecoded);
  const QString refresh = query.queryItemValue("refresh_token", QUrl::FullyDecoded);
  if (access.isEmpty() || refresh.isEmpty()) {
    out.kind = DeepLinkDecision::Kind::MissingTokens;
    return out;
  }
  if (!pendingState) {
    out.kind = DeepLinkDecision::Kind::NoPendingSignIn;
    return out;
  }
  // An empty pending state is refused outright: a link without a state parameter also reads as
  // empty, and the two would otherwise compare equal.
  if (query.queryItemValue("state", QUrl::FullyDecoded) != *pendingState ||
      pendingState->isEmpty()) {
    out.kind = DeepLinkDecision::Kind::StateMismatch;
    return out;
  }
  out.kind = DeepLinkDecision::Kind::SignIn;
  out.accessToken = access;
  out.refreshToken = refresh;
  return out;
}

QString describeDeepLink(const DeepLinkDecision& decision) {
  switch (decision.kind) {
  case DeepLinkDecision::Kind::Unparseable:
    return "[DeepLink] Could not parse the link; dropped";
  case DeepLinkDecision::Kind::NotForUs:
    return "[DeepLink] Ignoring a link this version does not handle";
  case DeepLinkDecision::Kind::MissingTokens:
    return "[DeepLink] Auth callback missing tokens";
  case DeepLinkDecision::Kind::NoPendingSignIn:
    return "[DeepLink] Auth callback ignored: no sign-in is pending";
  case DeepLinkDecision::Kind::StateMismatch:
    return "[DeepLink] Auth callback ignored: it does not match the pending sign-in";
  case DeepLinkDecision::Kind::SignIn:
    return "[DeepLink] Auth callback accepted";
  }
  return {};
}

} // namespace folio::host
