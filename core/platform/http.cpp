/*
 * Provides the helpers that keep credentials out of log text, and the cancel token that transfers
 * wait on. Copies of a token share one State, whose mutex orders cancelling, subscribing and
 * unsubscribing against each other.
 */
#include "platform/http.h"

#include "base/ascii.h"

#include <algorithm>
#include <map>

namespace folio::platform {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const HttpHeader& h : headers) {
    if (ascii::iequals(h.name, name))
      return h.value;
  }
  return std::nullopt;
}

bool isSecretHeader(std::string_view name) {
  const std::string n = ascii::lower(ascii::trim(name));
  if (n == "authorization" || n == "proxy-authorization" || n == "cookie" || n == "set-cookie")
    return true;
  // x-api-key, api-key, x-goog-api-key, and the token headers some services use.
  auto endsWith = [&](std::string_view suffix) {
    return n.size() >= suffix.size() &&
           n.compare(n.size() - suffix.size(), suffix.size(), suffix.data(), suffix.size()) == 0;
  };
  // Suffixes are matched at the end only: x-auth-token is secret, x-token-count is not.
  return endsWith("api-key") || endsWith("apikey") || endsWith("-token") ||
         n.find("secret") != std::string::npos;
}

std::string urlForLog(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  std::string out(url.substr(0, cut));
  // user:password@ in the authority is a credential as well.
  const std::size_t scheme = out.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  // Only the part before the first slash is searched, so an @ in the path is left alone. For
  // u:p@h/x?q=1, end is 5 and at is 3, giving [redacted]@h/x and then the mark for the cut query.
  const std::size_t end = std::min(out.find('/', start), out.size());
  const std::size_t at = out.substr(start, end - start).rfind('@');
  if (at != std::string::npos)
    out.replace(start, at + 1, "[redacted]@");
  if (cut != std::string_view::npos)
    out += url[cut] == '?' ? "?…" : "#…";
  return out;
}

std::string describeForLog(const HttpRequest& request) {
  std::string out = request.method + " " + urlForLog(request.url);
  for (const HttpHeader& h : request.headers) {
    out += "; " + h.name + ": ";
    out += isSecretHeader(h.name) ? "[redacted]" : h.value;
  }
  if (!request.body.empty())
    out += "; body of " + std::to_string(request.body.size()) + " bytes";
  return out;
}

// ---- Cancellation.

struct CancelToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> wakers;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

// Wakers run with the mutex held, so a waker must not cancel, subscribe or drop a subscription on
// the same token.
void CancelToken::cancel() const {
  std::lock_guard lock(state_->mutex);
  state_->cancelled = true;
  for (auto& [id, wake] : state_->wakers)
    wake();
}

bool CancelToken::cancelled() const { return state_->cancelled.load(); }

// The flag is checked and the waker stored under one lock, so a concurrent cancel is either seen
// here or finds the waker in the map.
std::shared_ptr<CancelToken::Subscription> CancelToken::onCancel(std::function<void()> wake) const {
  std::shared_ptr<Subscription> subscription(new Subscription());
  std::lock_guard lock(state_->mutex);
  if (state_->cancelled)
    wake();
  subscription->state_ = state_;
  subscription->id_ = state_->nextId++;
  state_->wakers.emplace(subscription->id_, std::move(wake));
  return subscription;
}

// The weak pointer lets a subscription outlive its token. Taking the mutex waits for a running
// cancel, so the waker cannot run once this returns.
CancelToken::Subscription::~Subscription() {
  if (auto state = state_.lock()) {
    std::lock_guard lock(state->mutex);
    state->wakers.erase(id_);
  }
}

} // namespace folio::platform
