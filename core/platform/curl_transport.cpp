/*
 * Runs HTTP requests over libcurl. send and stream both end in perform, which checks the address,
 * borrows a multi handle from the transport's pool, lets performOnce make one attempt, and then
 * returns the answer, fails, or goes round again for a permitted redirect. Within an attempt,
 * libcurl calls onHeader and onBody on the calling thread, and they fill one Transfer, whose flags
 * later tell a size overrun or a stop by the sink from a real network failure. The lookup and TLS
 * session caches, as well as the pool, are shared by concurrent calls and guarded by mutexes.
 */
#include "platform/curl_transport.h"

#include "base/ascii.h"

#include <curl/curl.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace folio::platform {

namespace {

using Clock = std::chrono::steady_clock;
namespace codes = http_errors;

Error httpError(const char* code, std::string message, std::string detail) {
  return Error{code, std::move(message), std::move(detail)};
}

// Must run before any other libcurl call, which is why the constructor calls it ahead of building
// Shared; call_once lets several transports be constructed at the same time.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Transfers run with CURLOPT_NOSIGNAL (they live on worker threads), so libcurl does not
    // shield its TLS writes from SIGPIPE: a server closing early would otherwise end the whole
    // process. Nothing in Folioforge relies on dying from SIGPIPE.
    struct sigaction current {};
    // Only the default action is replaced, so a SIGPIPE handler the host installed earlier stays
    // in force.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      ::signal(SIGPIPE, SIG_IGN);
  });
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
};

// With flags 0 libcurl refuses text that has no scheme instead of guessing one. Scheme and host
// are lowered so that later comparisons can be exact, and a missing port becomes the scheme's
// default: an https address without a port yields 443 and so equals one that spells :443 out.
std::optional<UrlParts> parseUrl(const std::string& url) {
  CURLU* handle = curl_url();
  if (!handle)
    return std::nullopt;
  std::optional<UrlParts> parts;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    // libcurl allocates each part, so it is copied and freed here; a part that is absent comes
    // back as an empty string.
    auto part = [&](CURLUPart which, unsigned flags = 0) -> std::string {
      char* text = nullptr;
      std::string out;
      if (curl_url_get(handle, which, &text, flags) == CURLUE_OK && text)
        out = text;
      curl_free(text);
      return out;
    };
    parts = UrlParts{ascii::lower(part(CURLUPART_SCHEME)), ascii::lower(part(CURLUPART_HOST)),
                     part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  }
  curl_url_cleanup(handle);
  return parts;
}

// Expects a host already lowered by parseUrl, with an IPv6 address still in its brackets. The
// digit check is what keeps out a name such as 127.example.com, which merely begins like a
// loopback address.
bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]")
    return true;
  // 127.0.0.0/8, written as a dotted quad.
  if (!host.starts_with("127."))
    return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (!ascii::isDigit(c))
      return false;
  }
  return dots == 3;
}

// Returns the error, or nothing when the address may be used; *out is written only in that second
// case. perform applies it to the first address and to every redirect target, so both obey the
// same rule.
std::optional<Error> checkUrl(const std::string& url, UrlParts* out) {
  std::optional<UrlParts> parts = parseUrl(url);
  if (!parts || parts->host.empty())
    return httpError(codes::kInvalidUrl, "The service address is not valid.", urlForLog(url));
  if (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host))) {
    *out = *parts;
    return std::nullopt;
  }
  if (parts->scheme == "http") {
    return httpError(codes::kInsecureUrl,
                     "The service address must begin with https:// (plain http:// is allowed "
                     "only on this computer).",
                     urlForLog(url));
  }
  return httpError(codes::kInvalidUrl, "The service address is not valid.",
                   "unsupported scheme in " + urlForLog(url));
}

/// Removes every credential value the request carries from text bound for a log or an error.
std::string scrubSecrets(std::string text, const HttpHeaders& headers) {
  // Empty values are skipped because find would match them at every position and the loop would
  // never end.
  for (const HttpHeader& h : headers) {
    if (!isSecretHeader(h.name) || h.value.empty())
      continue;
    for (std::size_t at = text.find(h.value); at != std::string::npos;
         at = text.find(h.value, at)) {
      text.replace(at, h.value.size(), "[redacted]");
      // Continuing behind the inserted text guarantees progress: a value of "red" occurs inside
      // "[redacted]" and would otherwise be found again forever.
      at += std::strlen("[redacted]");
    }
  }
  return text;
}

/// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  // Valid only while performOnce runs, which owns the handle; the Transfer itself lives on in the
  // returned Attempt.
  CURL* easy = nullptr;
  // Null for send; for stream it points at the caller's sink, which outlives the call because
  // perform blocks.
  const HttpChunkSink* onChunk = nullptr;
  std::size_t maxBytes = 0;
  // Never exceeds maxBytes, so the subtraction in onBody cannot wrap around.
  std::size_t received = 0;
  HttpResponse response;
  bool statusKnown = false;
  // Decided once, at the first piece of body, from the status and the presence of a sink.
  bool streaming = false;
  bool tooLarge = false;
  // The sink returned false. libcurl reports this as a write error, which performOnce turns back
  // into a success.
  bool stopped = false;
  // Time of the last header line or body piece; the wait loop measures the idle timeout from it.
  Clock::time_point lastActivity = Clock::now();
};

// Called by libcurl once per header line, with text that is not null-terminated. Returning
// anything but n would abort the transfer, so lines that hold no header are passed over by
// returning n as well.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = Clock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  // A new status line starts a new answer (after "100 Continue", or a proxy's CONNECT).
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  // Covers the blank line that ends the headers and a line that begins with a colon.
  if (colon == std::string_view::npos || colon == 0)
    return n;
  t->response.headers.push_back({std::string(ascii::trim(line.substr(0, colon))),
                                 std::string(ascii::trim(line.substr(colon + 1)))});
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = Clock::now();
  // The headers are complete when the first piece arrives, so the status is final here. Deciding
  // now keeps the bodies of errors and redirects away from the sink; they are collected instead.
  if (!t->statusKnown) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    t->response.status = static_cast<int>(status);
    t->statusKnown = true;
    t->streaming = t->onChunk && t->response.success();
  }
  // Compares with what is left, not with a sum that could overflow: with a limit of 10 and 8
  // received, a piece of 3 exceeds the remaining 2 and is refused whole. Returning 0 makes libcurl
  // end the transfer with CURLE_WRITE_ERROR.
  if (n > t->maxBytes - t->received) {
    t->tooLarge = true;
    return 0;
  }
  t->received += n;
  if (t->streaming) {
    if (!(*t->onChunk)(std::string_view(data, n))) {
      t->stopped = true;
      return 0;
    }
    return n;
  }
  t->response.body.append(data, n);
  return n;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Maps a libcurl result to one of the transport's error codes. Needs t.easy still alive for the
// timeout case, and the headers actually sent so that their credential values can be removed from
// libcurl's own text.
Error curlFailure(CURLcode code, const Transfer& t, const std::string& url, const char* buffer,
                  const HttpHeaders& headers) {
  std::string detail = urlForLog(url) + ": " + curl_easy_strerror(code);
  if (buffer[0] != '\0')
    detail += " (" + std::string(buffer) + ")";
  detail = scrubSecrets(std::move(detail), headers);
  switch (code) {
  case CURLE_URL_MALFORMAT:
  case CURLE_UNSUPPORTED_PROTOCOL:
    return httpError(codes::kInvalidUrl, "The service address is not valid.", detail);
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return httpError(codes::kHostNotFound,
                     "The service's server name could not be found; check the address and the "
                     "network connection.",
                     detail);
  case CURLE_COULDNT_CONNECT:
    return httpError(codes::kConnectFailed,
                     "The service could not be reached; check the address and the network "
                     "connection.",
                     detail);
  case CURLE_OPERATION_TIMEDOUT: {
    curl_off_t connected = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
    // A connect time of 0 is read as no connection having been made, which separates an
    // unreachable service from one that is slow to answer.
    if (connected == 0)
      return httpError(codes::kTimeout, "The service could not be reached in time.", detail);
    return httpError(codes::kTimeout, "The service took too long to answer.", detail);
  }
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_ENGINE_INITFAILED:
    return httpError(codes::kTlsFailed,
                     "The secure connection to the service failed; its certificate could not be "
                     "verified.",
                     detail);
  // libcurl's own size limit was hit; onBody's count reports the same code through tooLarge.
  case CURLE_FILESIZE_EXCEEDED:
    return httpError(codes::kTooLarge, "The service's answer was larger than allowed.", detail);
  default:
    return httpError(codes::kNetwork, "The connection to the service failed.", detail);
  }
}

// Relies on parseUrl's lowered names and filled-in ports.
bool sameOrigin(const UrlParts& a, const UrlParts& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

} // namespace

// Name lookups and TLS sessions go into a share object, which libcurl makes safe across
// threads. Connections are not shared that way (libcurl does not support it between threads):
// they live in the multi handle of a call, and idle multi handles are kept for the next call.
struct CurlTransport::Shared {
  CURLSH* share = nullptr;
  // One mutex per kind of shared data; libcurl passes the kind, which serves as the index.
  std::mutex locks[CURL_LOCK_DATA_LAST];
  std::mutex poolMutex;
  // Owned by the pool while listed here and guarded by poolMutex. A handle that has been taken
  // belongs to one call until giveBack, so no two threads drive the same one.
  std::vector<CURLM*> idle;
  static constexpr std::size_t kMaxIdle = 4;

  Shared() {
    // Without a share object, transfers still run: performOnce skips the option when it is null.
    share = curl_share_init();
    if (!share)
      return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock);
    // The lock callbacks get this address back, so the object must stay where it was built; the
    // transport holds it through a unique_ptr.
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Shared() {
    // Connections are closed before the share they were set up with is released.
    for (CURLM* multi : idle)
      curl_multi_cleanup(multi);
    if (share)
      curl_share_cleanup(share);
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }

  // Hands out the handle returned last, or a new one when none is idle. The result may be null,
  // which performOnce reports as an error and giveBack ignores.
  CURLM* takeMulti() {
    {
      std::lock_guard guard(poolMutex);
      if (!idle.empty()) {
        CURLM* multi = idle.back();
        idle.pop_back();
        return multi;
      }
    }
    return curl_multi_init();
  }
  void giveBack(CURLM* multi) {
    if (!multi)
      return;
    {
      std::lock_guard guard(poolMutex);
      if (idle.size() < kMaxIdle) {
        idle.push_back(multi);
        return;
      }
    }
    // Reached when four handles are already idle; closing happens after the lock is released so
    // that other calls are not held up.
    curl_multi_cleanup(multi);
  }
};

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {
  initCurlOnce();
  shared_ = std::make_unique<Shared>();
}

CurlTransport::~CurlTransport() = default;

Result<HttpResponse> CurlTransport::send(const HttpRequest& request, const CancelToken& cancel) {
  return perform(request, nullptr, cancel);
}

Result<HttpResponse> CurlTransport::stream(const HttpRequest& request, const HttpChunkSink& onChunk,
                                           const CancelToken& cancel) {
  return perform(request, &onChunk, cancel);
}

namespace {

struct Attempt {
  // Set when the attempt failed; the other two members then carry no result.
  std::optional<Error> error;
  Transfer transfer;
  // Empty when the response is the final answer; otherwise the absolute address perform must
  // decide on.
  std::string redirectUrl;
};

// Makes one request and follows nothing. The caller must own m exclusively and pass in url the
// parsed form of request.url. libcurl reads the URL, body and header list during the transfer, so
// the call blocks until the easy handle has been taken out of m again, which also leaves m ready
// for the pool.
Attempt performOnce(const HttpRequest& request, const HttpHeaders& headers, const UrlParts& url,
                    const HttpChunkSink* onChunk, const CancelToken& cancel,
                    const CurlTransportOptions& options, CURLSH* share, CURLM* m) {
  Attempt a;
  Transfer& t = a.transfer;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy || !m) {
    a.error = httpError(codes::kNetwork, "The connection to the service failed.",
                        "libcurl could not start a transfer");
    return a;
  }
  t.easy = easy.get();
  t.onChunk = onChunk;
  t.maxBytes = request.maxResponseBytes;

  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  if (share)
    curl_easy_setopt(e, CURLOPT_SHARE, share);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // perform follows redirects itself, since it must check each target and drop credentials first.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (!options.caBundlePath.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, options.caBundlePath.c_str());
    // Clears the default certificate directory too, so that only the given bundle is trusted.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  // A request to this computer must not leave it through a proxy.
  if (isLoopbackHost(url.host))
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Folioforge/" FOLIO_VERSION);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  // Zero means different things on these two lines: libcurl falls back to its default connect
  // timeout, but takes a zero total as no limit.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  // Ends a transfer early when the server announces too large a length; onBody still counts, since
  // a length need not be announced.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    // HEAD needs this option rather than a custom method name, or libcurl would wait for a body
    // that never comes.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (request.method != "POST")
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "POST" || !request.body.empty()) {
      // The explicit size lets the body contain zero bytes. POSTFIELDS stores only the pointer, so
      // request.body must stay unchanged until the transfer ends. For a PUT with a body, this
      // supplies the data while CUSTOMREQUEST supplies the name.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  std::unique_ptr<curl_slist, SlistDeleter> headerList;
  auto append = [&](const std::string& line) {
    // Returns the head of the list, which is the same node as before once the list is not empty.
    // The old pointer is therefore released before reset; otherwise reset would free the list it
    // is about to keep.
    curl_slist* next = curl_slist_append(headerList.get(), line.c_str());
    if (next) {
      (void)headerList.release();
      headerList.reset(next);
    }
  };
  for (const HttpHeader& h : headers) {
    // A line break would start a header of the caller's choosing; a name with a space or a
    // colon is no header name.
    if (h.name.empty() || h.name.find_first_of("\r\n: ") != std::string::npos ||
        h.value.find_first_of("\r\n") != std::string::npos) {
      a.error = httpError(codes::kInvalidRequest, "The request is not valid.",
                          "a header name or value holds a line break, or the name is not one");
      return a;
    }
    // libcurl sends a header without a value only when it is written "Name;"; "Name:" would remove
    // the header instead.
    append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  // No pause waiting for "100 Continue" before a large body.
  append("Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

  if (curl_multi_add_handle(m, e) != CURLM_OK) {
    a.error = httpError(codes::kNetwork, "The connection to the service failed.",
                        "libcurl could not add the transfer");
    return a;
  }
  bool cancelled = false;
  bool idleExpired = false;
  {
    // Lets cancel() on another thread interrupt the poll below. The subscription ends with this
    // block, and its destructor waits for a cancel in progress, so no wakeup can touch m after it
    // has gone back to the pool or been closed.
    auto subscription = cancel.onCancel([m] { curl_multi_wakeup(m); });
    // Restarts the clock so that the setup above does not count as silence.
    t.lastActivity = Clock::now();
    int running = 1;
    while (true) {
      if (curl_multi_perform(m, &running) != CURLM_OK)
        break;
      // Tested before the token, so a transfer that has already finished keeps its own result even
      // if a cancel arrives at that moment.
      if (running == 0)
        break;
      if (cancel.cancelled()) {
        cancelled = true;
        break;
      }
      int waitMs = 1000;
      if (request.idleTimeout.count() > 0) {
        const auto silent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.lastActivity);
        if (silent >= request.idleTimeout) {
          idleExpired = true;
          break;
        }
        // Sleeps no longer than the silence still allowed: with a timeout of 5000 ms and 4600 ms
        // silent, it waits 401 ms. The extra millisecond makes up for the rounding down of silent,
        // so the next check does not come just too early.
        waitMs = static_cast<int>(
            std::min<std::int64_t>(waitMs, (request.idleTimeout - silent).count() + 1));
      }
      curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    }
  }
  // A transfer left without its end (the multi handle itself failed) has no answer either.
  CURLcode result = CURLE_RECV_ERROR;
  int left = 0;
  // Must come before the handle is removed, because removal discards its pending message. Only one
  // transfer is ever in m, so at most one result is found.
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg == CURLMSG_DONE)
      result = msg->data.result;
  }
  curl_multi_remove_handle(m, e);

  // A sink that returns false because of the cancelled token counts as cancelled, not as stopped
  // early. This and the next two checks come before the libcurl result, which would only show a
  // generic failure.
  if (cancelled || (result == CURLE_WRITE_ERROR && cancel.cancelled())) {
    a.error = httpError(codes::kCancelled, "The request was cancelled.", urlForLog(request.url));
    return a;
  }
  if (idleExpired) {
    a.error =
        httpError(codes::kTimeout, "The service stopped sending before the answer was complete.",
                  urlForLog(request.url) + ": nothing received for " +
                      std::to_string(request.idleTimeout.count()) + " ms");
    return a;
  }
  if (t.tooLarge) {
    a.error = httpError(codes::kTooLarge, "The service's answer was larger than allowed.",
                        urlForLog(request.url) + ": more than " +
                            std::to_string(request.maxResponseBytes) + " bytes");
    return a;
  }
  if (result == CURLE_WRITE_ERROR && t.stopped) {
    // Falls through to the code below, so a stopped stream still reports its status and headers.
    result = CURLE_OK;
    t.response.stoppedEarly = true;
  }
  if (result != CURLE_OK) {
    a.error = curlFailure(result, t, request.url, errorBuffer, headers);
    return a;
  }
  long status = 0;
  // Read again because an answer without a body, such as one to HEAD, never reaches onBody.
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = static_cast<int>(status);
  char* location = nullptr;
  // libcurl resolves a relative Location against the request's address, so /b becomes absolute
  // here. A 3xx without a Location, such as 304, stays an ordinary answer.
  if (status >= 300 && status < 400 &&
      curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    a.redirectUrl = location;
  return a;
}

} // namespace

// Runs attempts until one gives an answer, an error or a redirect that is refused. Address and
// token are checked before anything is sent.
Result<HttpResponse> CurlTransport::perform(const HttpRequest& request,
                                            const HttpChunkSink* onChunk,
                                            const CancelToken& cancel) {
  UrlParts origin;
  if (auto bad = checkUrl(request.url, &origin))
    return *bad;
  if (cancel.cancelled())
    return httpError(codes::kCancelled, "The request was cancelled.", urlForLog(request.url));

  // A copy, because following a redirect changes the address and may remove headers.
  HttpRequest current = request;
  UrlParts currentUrl = origin;
  // hop counts the redirects already followed: with maxRedirects at 1, the first is followed at
  // hop 0 and a second is refused at hop 1.
  for (int hop = 0;; ++hop) {
    CURLM* multi = shared_->takeMulti();
    Attempt attempt = performOnce(current, current.headers, currentUrl, onChunk, cancel, options_,
                                  shared_->share, multi);
    // Returned before the result is examined, so every exit gives it back and the next hop can
    // reuse its open connection.
    shared_->giveBack(multi);
    if (attempt.error)
      return *attempt.error;
    if (attempt.redirectUrl.empty())
      return std::move(attempt.transfer.response);

    const std::string from = urlForLog(current.url);
    const std::string to = urlForLog(attempt.redirectUrl);
    auto refuse = [&](const std::string& why) {
      return httpError(codes::kRedirected,
                       "The service sent the request to another address, which is not followed.",
                       from + " -> " + to + ": " + why);
    };
    if (hop >= request.maxRedirects)
      return refuse(request.maxRedirects == 0 ? "redirects are not followed"
                                              : "too many redirects");
    if (current.method != "GET" && current.method != "HEAD")
      return refuse("a " + current.method + " request is not sent again");
    UrlParts next;
    if (auto bad = checkUrl(attempt.redirectUrl, &next))
      return refuse(bad->detail);
    // checkUrl has already refused plain http to other machines; this also stops https from
    // leading to http on this computer.
    if (currentUrl.scheme == "https" && next.scheme != "https")
      return refuse("from https to http");
    // Compares with the previous hop, not the first address. The headers are erased from the
    // working copy, so a later redirect back to the first origin does not restore them.
    if (!sameOrigin(currentUrl, next)) {
      std::erase_if(current.headers, [](const HttpHeader& h) { return isSecretHeader(h.name); });
    }
    current.url = attempt.redirectUrl;
    currentUrl = next;
  }
}

} // namespace folio::platform
