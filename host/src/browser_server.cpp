/*
 * Serves the UI, project files and resources over HTTP, and turns one browser tab's connection
 * into the WebSocket that carries bridge messages. A new socket waits in onReadable until its
 * request head is complete; handle then checks host, method and the access rules of the route. It
 * either answers and closes the connection or passes the socket to ws_, whose signal leads to
 * acceptWebSocket. client_ and clientId_ belong together: while client_ is set, that tab is
 * registered with the bridge and further tabs are turned away.
 */
#include "browser_server.h"

#include "scheme_handler.h"

#include "storage/asset_url.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <iostream>

namespace folio::host {

namespace {

// Limit for the request head without its closing blank line; onReadable peeks four bytes more so
// that a head of exactly this size can still show its terminator.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
// Time a connection has to deliver its whole head, counted from when it is accepted.
constexpr int kRequestTimeoutMs = 10000;
constexpr qint64 kMaxMessageBytes = 256LL * 1024 * 1024;

const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; style-src-attr 'unsafe-inline'; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self' ws://127.0.0.1:* ws://localhost:*; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

// 24 bytes are a multiple of three, so they encode to exactly 32 characters. The URL-safe alphabet
// lets the token stand in the query and in the cookie without escaping.
QString randomToken() {
  // 192 bits from the system's random source, URL-safe.
  QByteArray bytes(24, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gathers the differences of all bytes before deciding, so the time taken does not show where the
// first mismatch is. The length test also keeps the index inside b.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Covers the codes sent from here; a new status needs its own case or it goes out as "Error".
QByteArray statusText(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 400:
    return "Bad Request";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 409:
    return "Conflict";
  case 431:
    return "Request Header Fields Too Large";
  default:
    return "Error";
  }
}

} // namespace

// Splits on line feeds and trims each line, which also drops the carriage returns. On false, `out`
// may already be partly filled and must not be used. "GET /a%20b?x=1 HTTP/1.1" gives rawPath
// "/a%20b", path "/a b" and query "x=1".
bool parseHttpRequestHead(const QByteArray& head, HttpRequest& out) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty())
    return false;
  const QList<QByteArray> first = lines.first().trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
    return false;
  out.method = first[0];
  const QByteArray target = first[1];
  if (!target.startsWith('/'))
    return false;
  const qsizetype q = target.indexOf('?');
  out.rawPath = q < 0 ? target : target.left(q);
  out.path = QByteArray::fromPercentEncoding(out.rawPath);
  // The query stays encoded so that an encoded '&' or '=' inside a value does not split it;
  // queryParameter decodes after splitting.
  out.query = q < 0 ? QByteArray() : target.mid(q + 1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty())
      break;
    const qsizetype colon = line.indexOf(':');
    // Rejects a line without a colon as well as one with an empty name.
    if (colon <= 0)
      return false;
    // Lookups must use lower-case names. When a header is repeated, the last value replaces the
    // earlier ones.
    out.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
  }
  return true;
}

// The first parameter with a matching name wins; a missing one and one without a value both come
// back empty.
QString queryParameter(const QByteArray& query, const QString& name) {
  for (const QByteArray& pair : query.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray key = QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
    if (QString::fromUtf8(key) == name) {
      QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
      // Plus signs turn into spaces before percent-decoding, so an encoded plus survives:
      // "a+b%2Bc" becomes "a b+c".
      value.replace('+', ' ');
      return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
  }
  return {};
}

// Names must match exactly and the first match wins. The value is returned as sent, without
// decoding, which suits the token's alphabet.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name) {
  for (const QByteArray& part : header.split(';')) {
    const QByteArray pair = part.trimmed();
    const qsizetype eq = pair.indexOf('=');
    if (eq > 0 && pair.left(eq) == name)
      return pair.mid(eq + 1);
  }
  return {};
}

// ws_ never listens on a port of its own; it receives its sockets from handle. The token is drawn
// here and stays the same for the life of the server.
BrowserServer::BrowserServer(app::Application& application, app::Bridge& bridge, QString uiRoot,
                             QString resourceRoot, QObject* parent)
    : QObject(parent), application_(application), bridge_(bridge), uiRoot_(std::move(uiRoot)),
      resourceRoot_(std::move(resourceRoot)), token_(randomToken()),
      ws_(QStringLiteral("Folioforge"), QWebSocketServer::NonSecureMode),
      project_(application.events()) {
  connect(&tcp_, &QTcpServer::newConnection, this, &BrowserServer::onNewConnection);
  connect(&ws_, &QWebSocketServer::newConnection, this, &BrowserServer::acceptWebSocket);
}

// The bridge holds a callback with the raw socket pointer, so the client is unregistered before
// the members go away.
BrowserServer::~BrowserServer() {
  if (client_)
    bridge_.disconnect(clientId_);
}

bool BrowserServer::listen(quint16 port, QString* error) {
  if (!tcp_.listen(QHostAddress::LocalHost, port)) {
    if (error)
      *error = tcp_.errorString();
    return false;
  }
  return true;
}

// Meaningful only after listen has succeeded, because the port is 0 until then.
QString BrowserServer::url() const {
  return QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(port()).arg(token_);
}

QByteArray BrowserServer::cookieName() const { return "folio_token_" + QByteArray::number(port()); }

void BrowserServer::onNewConnection() {
  // One signal can stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
    // As a child of the socket, the timer dies with it and can be found again in onReadable.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    timer->start(kRequestTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected may raise no further signal, so they are
    // looked at now.
    if (socket->bytesAvailable() > 0)
      onReadable(socket);
  }
}

void BrowserServer::onReadable(QTcpSocket* socket) {
  // Peek rather than read: a WebSocket upgrade is handed over with its head still unread.
  const QByteArray buffered = socket->peek(kMaxHeadBytes + 4);
  const qsizetype end = buffered.indexOf("\r\n\r\n");
  if (end < 0) {
    if (buffered.size() > kMaxHeadBytes)
      respond(socket, 431, "text/plain", "Request too large.\n");
    return;
  }
  // Later bytes, such as WebSocket frames, must not be parsed as another request head.
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  // Left running, the timer would abort an open WebSocket ten seconds after it connected.
  if (auto* timer = socket->findChild<QTimer*>())
    timer->stop();
  HttpRequest request;
  if (!parseHttpRequestHead(buffered.left(end), request)) {
    respond(socket, 400, "text/plain", "Malformed request.\n");
    return;
  }
  handle(socket, request);
}

bool BrowserServer::hostAllowed(const HttpRequest& request) const {
  // Checking Host defeats DNS rebinding: another site's name resolving to 127.0.0.1.
  const QByteArray host = request.headers.value("host");
  const QByteArray port = QByteArray::number(this->port());
  return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

// A request without an Origin header compares as empty and is refused.
bool BrowserServer::originAllowed(const HttpRequest& request) const {
  const QByteArray origin = request.headers.value("origin");
  const QByteArray port = QByteArray::number(this->port());
  return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

bool BrowserServer::tokenValid(const HttpRequest& request) const {
  return constantTimeEquals(queryParameter(request.query, "token").toUtf8(), token_.toUtf8());
}

// The cookie counts for project and resource files only; the bridge routes accept nothing but the
// query token.
bool BrowserServer::assetAccessAllowed(const HttpRequest& request) const {
  if (tokenValid(request))
    return true;
  const QByteArray cookie = cookieValue(request.headers.value("cookie"), cookieName());
  return !cookie.isEmpty() && constantTimeEquals(cookie, token_.toUtf8());
}

// Taking one off sizeof drops the string's terminator, so the slash after the prefix is kept:
// "/project/images/a.png" leaves "/images/a.png". Project paths are passed on still encoded,
// resource paths decoded.
QString BrowserServer::assetFile(const HttpRequest& request) const {
  if (request.rawPath.startsWith("/project/")) {
    return resolveProjectFile(project_.current(), request.rawPath.mid(int(sizeof("/project") - 1)));
  }
  const QByteArray path = request.path.mid(int(sizeof("/resources") - 1));
  if (path == "/")
    return {};
  return resolveInside(resourceRoot_, QString::fromUtf8(path));
}

void BrowserServer::handle(QTcpSocket* socket, const HttpRequest& request) {
  if (!hostAllowed(request)) {
    respond(socket, 403, "text/plain", "This address is not served here.\n");
    return;
  }
  const bool head = request.method == "HEAD";
  if (request.method != "GET" && !head) {
    respond(socket, 405, "text/plain", "Only GET is served here.\n");
    return;
  }

  // A page's script cannot read the HTTP answer to a failed WebSocket upgrade. The status route
  // gives the token and busy answers over plain HTTP, without needing an upgrade or an Origin.
  if (request.path == "/bridge" || request.path == "/bridge/status") {
    if (!tokenValid(request)) {
      respond(
          socket, 403, "application/json",
          R"({"error":"The access token is not valid. Open the address that folioforge serve printed."})");
      return;
    }
    const bool upgrade = request.path == "/bridge";
    if (upgrade && request.headers.value("upgrade").toLower() != "websocket") {
      respond(socket, 400, "text/plain", "This address expects a WebSocket.\n");
      return;
    }
    // Origin before "busy", so another site learns nothing about a running session.
    if (upgrade && !originAllowed(request)) {
      respond(socket, 403, "application/json",
              R"({"error":"Connections from other sites are refused."})");
      return;
    }
    if (client_) {
      respond(socket, 409, "application/json",
              R"({"error":"Folioforge is already open in another browser tab."})");
      return;
    }
    if (!upgrade) {
      respond(socket, 200, "application/json", R"({"ok":true})", head);
      return;
    }
    // ws_ takes ownership of the socket in handleConnection, so the deletion set up in
    // onNewConnection must be undone first.
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    ws_.handleConnection(socket);
    return;
  }

  QString file;
  QByteArray extraHeaders;
  // Has to come before the general resources branch, which would ask for a token or cookie.
  if (request.path == "/resources/keyboard-shortcuts.pdf") {
    // Opened in the system's browser, which has no session cookie.
    file = resolveInside(resourceRoot_, "Folioforge Keyboard Shortcuts.pdf");
  } else if (request.rawPath.startsWith("/project/") || request.rawPath.startsWith("/resources/")) {
    // The page's images carry no token of their own: the cookie set with the page admits them.
    if (!assetAccessAllowed(request)) {
      respond(socket, 403, "text/plain", "The access token is not valid.\n");
      return;
    }
    file = assetFile(request);
    // An SVG drawing's script must never run, even when the file is opened on its own.
    if (!file.isEmpty() && storage::needsSandboxedAsset(file.toStdString()))
      extraHeaders = "Content-Security-Policy: sandbox\r\n";
  } else {
    // UI files need no token. A valid one only adds the cookie that later admits the page's
    // images; HttpOnly hides it from scripts and SameSite=Strict keeps it off requests started by
    // other sites.
    file = resolveInside(uiRoot_, QString::fromUtf8(request.path));
    if (!file.isEmpty() && tokenValid(request)) {
      extraHeaders = "Set-Cookie: " + cookieName() + "=" + token_.toUtf8() +
                     "; Path=/; HttpOnly; SameSite=Strict\r\n";
    }
  }
  QFile source(file);
  // A path that resolves to nothing and a file that cannot be opened get the same answer.
  if (file.isEmpty() || !source.open(QIODevice::ReadOnly)) {
    respond(socket, 404, "text/plain", "Not found.\n");
    return;
  }
  respond(socket, 200, mimeTypeFor(file), source.readAll(), head, extraHeaders);
}

// Content-Length gives the full body size even when headOnly leaves the body out. Each line in
// extraHeaders must end with its own line break.
void BrowserServer::respond(QTcpSocket* socket, int status, const QByteArray& contentType,
                            const QByteArray& body, bool headOnly, const QByteArray& extraHeaders) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + statusText(status) + "\r\n";
  out += "Content-Type: " + contentType + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Cache-Control: no-cache\r\n";
  out += "X-Content-Type-Options: nosniff\r\n";
  out += "Referrer-Policy: no-referrer\r\n";
  out += "X-Frame-Options: DENY\r\n";
  out += QByteArray("Content-Security-Policy: ") + kContentSecurityPolicy + "\r\n";
  // A second Content-Security-Policy here does not replace the one above: browsers enforce both.
  out += extraHeaders;
  out += "Connection: close\r\n\r\n";
  if (!headOnly)
    out += body;
  socket->readAll(); // discard the request
  socket->write(out);
  // Closes only after the pending bytes are written; the disconnected signal then deletes the
  // socket.
  socket->disconnectFromHost();
}

void BrowserServer::acceptWebSocket() {
  while (QWebSocket* socket = ws_.nextPendingConnection()) {
    if (client_) {
      // Two upgrades raced past the check: keep the first.
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "Another window is connected.");
      socket->deleteLater();
      continue;
    }
    client_ = socket;
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    clientId_ = bridge_.connect([socket](const std::string& text) {
      socket->sendTextMessage(QString::fromStdString(text));
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
      // Drops messages from a socket that is no longer the current client.
      if (socket != client_)
        return;
      const QByteArray utf8 = text.toUtf8();
      // The view points into utf8, which lives only until this handler returns.
      bridge_.receive(clientId_,
                      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      if (socket == client_) {
        // Unregistering comes before the socket's deletion because the bridge's callback uses the
        // socket. Clearing client_ lets the next tab connect.
        bridge_.disconnect(clientId_);
        client_ = nullptr;
      }
      socket->deleteLater();
    });
  }
}

void BrowserServer::closeWindow() {
  throw app::CommandFailure("unsupported", "There is no window to close in browser mode.");
}

void BrowserServer::exitApp() {
  // Let the answer reach the page before the server stops.
  QTimer::singleShot(200, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

// True means that xdg-open was started, not that it opened anything. The argument is passed
// without a shell, so spaces and quotes need no escaping.
bool BrowserServer::openExternally(const QString& urlOrPath) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {urlOrPath});
}

} // namespace folio::host
