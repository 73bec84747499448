/*
 * Drives a local HTTP and WebSocket server through real loopback sockets and checks what it
 * serves, what it refuses and what a connected page can reach. Most tests build a Server, which
 * lays out a throwaway folder, listens on a port and offers raw() and get() for plain HTTP and
 * open() for the bridge. Nothing here blocks on a socket: each wait hands a condition to
 * spinUntil, because Qt sockets only advance while events are processed. The bridge accepts one
 * client, so a test that reconnects must first wait for the server to notice the earlier close.
 */
#include "app/application.h"
#include "browser_server.h"
#include "core_services.h"
#include "qt_app.h"
#include "webchannel_transport.h"

#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace folio;

namespace {

// The parent folder must already exist, since QFile does not create it. ASSERT_TRUE leaves only
// this helper, so after a failed open the caller carries on with the failure recorded. The file is
// closed on return, so its bytes are ready for the next reader.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Member order matters: the bridge is built from the application and the server from both, so they
// are declared in that order and destroyed in reverse, with the temporary folder going last.
struct Server {
  QTemporaryDir root;
  app::Application application;
  app::Bridge bridge{application.dispatcher(), application.events(), host::postToQtThread};
  std::unique_ptr<host::BrowserServer> server;

  Server() {
    // Qt needs an application object to deliver events, so this runs before the server listens.
    qtApp();
    QDir(root.path()).mkpath("ui/assets");
    QDir(root.path()).mkpath("resources");
    writeFile(root.filePath("ui/index.html"), "<!doctype html><title>Folioforge</title>");
    writeFile(root.filePath("ui/assets/app.js"), "console.log(1)");
    // Sits beside ui, one level above the served folder, so `/../secret.txt` names a file that
    // really exists. A 404 for it therefore means refusal and not a missing file.
    writeFile(root.filePath("secret.txt"), "secret");
    server = std::make_unique<host::BrowserServer>(application, bridge, root.filePath("ui"),
                                                   root.filePath("resources"));
    host::registerHostCommands(application, *server);
    QString error;
    // Port 0 lets the system pick a free port, which is why addresses are always built from
    // server->port(). EXPECT is used because ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(server->listen(0, &error)) << error.toStdString();
  }
  // The destructor body runs before any member is destroyed, so the bridge shuts down while the
  // server and the application still exist.
  ~Server() { bridge.shutdown(); }

  QByteArray origin() const { return "http://127.0.0.1:" + QByteArray::number(server->port()); }

  /// Sends a raw request and returns the whole answer.
  QByteArray raw(const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    EXPECT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(request);
    QByteArray answer;
    // The answer counts as whole only when the server closes the connection, so bytes are gathered
    // on each check until then. The result is not tested: if the wait gives up, whatever arrived
    // is returned and the caller's status check decides.
    spinUntil([&] {
      answer += socket.readAll();
      return socket.state() == QAbstractSocket::UnconnectedState;
    });
    answer += socket.readAll();
    return answer;
  }
  QByteArray get(const QByteArray& target, const QByteArray& host = {}) {
    // An empty host means the correct address and port, so a request with an empty Host header has
    // to go through raw().
    QByteArray h = host.isEmpty() ? "127.0.0.1:" + QByteArray::number(server->port()) : host;
    return raw("GET " + target + " HTTP/1.1\r\nHost: " + h + "\r\n\r\n");
  }

  /// Opens a WebSocket; true when the handshake succeeded.
  std::unique_ptr<QWebSocket> open(const QString& token, const QByteArray& origin,
                                   bool* connected) {
    // The constructor argument is the Origin header sent with the handshake, which lets a test
    // pose as a page from another site.
    auto ws = std::make_unique<QWebSocket>(QString::fromLatin1(origin));
    bool done = false;
    *connected = false;
    // Disconnected before returning: a refused socket may still report its end later, when
    // `done` is gone.
    const QMetaObject::Connection links[] = {
        QObject::connect(ws.get(), &QWebSocket::connected,
                         [&] {
                           *connected = true;
                           done = true;
                         }),
        QObject::connect(ws.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                         [&] { done = true; }),
        QObject::connect(ws.get(), &QWebSocket::disconnected, [&] { done = true; })};
    // An empty token still sends `token=`, so that case covers an empty value and not an absent
    // parameter.
    ws->open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/bridge?token=%2").arg(server->port()).arg(token)));
    // Success, error and disconnection all end the wait. If none of them comes, *connected stays
    // false, so callers read silence as a refusal too.
    spinUntil([&] { return done; });
    for (const QMetaObject::Connection& link : links)
      QObject::disconnect(link);
    // The caller owns the socket and must keep it for as long as the connection should last,
    // because destroying a QWebSocket closes it.
    return ws;
  }
};

// Takes the second word of the first line: "HTTP/1.1 404 Not Found" splits into parts whose second
// is "404", giving 404. An empty answer has a single empty part and gives 0, which no test
// expects.
int status(const QByteArray& answer) {
  const QList<QByteArray> parts = answer.left(answer.indexOf("\r\n")).split(' ');
  return parts.size() > 1 ? parts[1].toInt() : 0;
}

} // namespace

TEST(BrowserServer, ServesTheUiOnlyFromItsFolder) {
  Server s;
  EXPECT_TRUE(s.server->url().startsWith(
      QStringLiteral("http://127.0.0.1:%1/?token=").arg(s.server->port())));
  EXPECT_GE(s.server->token().size(), 32);

  auto index = s.get("/?token=" + s.server->token().toUtf8());
  EXPECT_EQ(status(index), 200);
  EXPECT_TRUE(index.contains("Content-Type: text/html"));
  EXPECT_TRUE(index.contains("Content-Security-Policy: default-src 'self'"));
  EXPECT_TRUE(index.contains("Referrer-Policy: no-referrer"));
  EXPECT_TRUE(index.endsWith("<title>Folioforge</title>"));
  EXPECT_EQ(status(s.get("/assets/app.js")), 200);

  struct Case {
    QByteArray target;
    int status;
  };
  // The first four targets climb to secret.txt, two with plain dots and two with `%2e%2e`, which
  // decodes to `..`, so the check has to hold after decoding as well. `/assets` exists but is a
  // folder, and it gets the same 404 as a missing file.
  const Case cases[] = {
      {"/../secret.txt", 404},     {"/assets/../../secret.txt", 404},
      {"/%2e%2e/secret.txt", 404}, {"/assets/%2e%2e/%2e%2e/secret.txt", 404},
      {"/nothing-here.js", 404},   {"/assets", 404},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status(s.get(c.target)), c.status) << c.target.constData();
}

TEST(BrowserServer, RefusesForeignHostsMethodsAndGarbage) {
  Server s;
  // The connection itself comes from this machine; only the name in the Host header is foreign,
  // and that alone earns the 403.
  EXPECT_EQ(status(s.get("/", "evil.example:80")), 403);
  // The right address without its port is refused, while the next line shows that localhost with
  // the port is accepted: the port is part of the match.
  EXPECT_EQ(status(s.get("/", "127.0.0.1")), 403);
  EXPECT_EQ(status(s.get("/", "localhost:" + QByteArray::number(s.server->port()))), 200);
  // The Host header is correct here, so the method is the only thing left to refuse.
  EXPECT_EQ(status(s.raw("POST / HTTP/1.1\r\nHost: 127.0.0.1:" +
                         QByteArray::number(s.server->port()) + "\r\n\r\n")),
            405);
  EXPECT_EQ(status(s.raw("garbage\r\n\r\n")), 400);
  // This request has no Host header either, yet the answer is 431: the size of the head is judged
  // before the host.
  EXPECT_EQ(status(s.raw("GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n")), 431);
}

TEST(BrowserServer, BridgeNeedsTokenAndOrigin) {
  Server s;
  // Shared by all four attempts, which works because open() sets it to false before connecting.
  bool connected = false;
  auto wrongToken = s.open("not-the-token", s.origin(), &connected);
  EXPECT_FALSE(connected);
  auto noToken = s.open("", s.origin(), &connected);
  EXPECT_FALSE(connected);
  auto otherSite = s.open(s.server->token(), "http://evil.example", &connected);
  EXPECT_FALSE(connected);
  // Same address and a valid token but another port, which makes it a different origin.
  auto otherPort = s.open(s.server->token(), "http://127.0.0.1:1", &connected);
  EXPECT_FALSE(connected);

  EXPECT_EQ(status(s.get("/bridge/status?token=wrong")), 403);
  // 200 means the token is right and the place is free; with a client connected the same request
  // gives 409, as the next test shows.
  EXPECT_EQ(status(s.get("/bridge/status?token=" + s.server->token().toUtf8())), 200);
}

TEST(BrowserServer, RoundTripAndOneClientAtATime) {
  Server s;
  bool connected = false;
  auto ws = s.open(s.server->token(), s.origin(), &connected);
  ASSERT_TRUE(connected);

  QStringList messages;
  QObject::connect(ws.get(), &QWebSocket::textMessageReceived,
                   [&](const QString& m) { messages << m; });
  ws->sendTextMessage(R"({"type":"request","id":"1","command":"app_info","args":{}})");
  ASSERT_TRUE(spinUntil([&] { return !messages.isEmpty(); }));
  auto answer = app::Json::parse(messages.first().toStdString());
  EXPECT_EQ(answer["ok"], true);
  // Pinned to the application's version, so this line has to change together with it.
  EXPECT_EQ(answer["result"]["version"], "0.3.15");
  EXPECT_EQ(answer["result"]["face"], "browser");

  // Malformed input is answered, and the connection stays usable.
  messages.clear();
  ws->sendTextMessage("{oops");
  ASSERT_TRUE(spinUntil([&] { return !messages.isEmpty(); }));
  EXPECT_EQ(app::Json::parse(messages.first().toStdString())["error"]["code"], "bad_request");

  bool second = false;
  auto other = s.open(s.server->token(), s.origin(), &second);
  EXPECT_FALSE(second);
  // The token is valid, so the 409 speaks only of the place being taken.
  EXPECT_EQ(status(s.get("/bridge/status?token=" + s.server->token().toUtf8())), 409);

  // Menu-state changes reach the page as events.
  messages.clear();
  ws->sendTextMessage(
      R"({"type":"request","id":"2","command":"set_find_enabled","args":{"enabled":true}})");
  // The reply to the request and the event arrive on the same socket, so every message is searched
  // instead of relying on which comes first.
  ASSERT_TRUE(spinUntil([&] {
    for (const auto& m : messages)
      if (m.contains("\"menu-state\""))
        return true;
    return false;
  }));

  ws->close();
  // close() only starts the closing handshake. The place is free once the server has dropped the
  // client, and reconnecting earlier could be refused as a second client.
  ASSERT_TRUE(spinUntil([&] { return s.bridge.clientCount() == 0; }));
  bool third = false;
  auto again = s.open(s.server->token(), s.origin(), &third);
  EXPECT_TRUE(third);
}

TEST(BrowserServer, CommandsThatNeedAWindowSayWhy) {
  Server s;
  // Goes straight to the dispatcher, so the wording is checked without a socket or a connected
  // page.
  auto r = s.application.dispatcher().dispatch("window_close", app::Json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "There is no window to close in browser mode.");
  auto bad = s.application.dispatcher().dispatch("open_external",
                                                 app::Json{{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "Only web and e-mail links can be opened.");
}

TEST(HttpHead, Parsing) {
  host::HttpRequest r;
  // The head is passed without its closing blank line. The path is decoded, `/a%20b` to `/a b`,
  // and so is the query value, `x%2By` to `x+y`. A key without `=`, like `z`, reads as empty, and
  // header names are found by their lower-case form.
  ASSERT_TRUE(host::parseHttpRequestHead(
      "GET /a%20b?token=x%2By&z HTTP/1.1\r\nHost: h:1\r\nUpgrade: WebSocket", r));
  EXPECT_EQ(r.path, "/a b");
  EXPECT_EQ(host::queryParameter(r.query, "token"), "x+y");
  EXPECT_EQ(host::queryParameter(r.query, "z"), "");
  EXPECT_EQ(r.headers.value("upgrade"), "WebSocket");
  // Three heads that must fail: a full URL where a path belongs, an unknown protocol, and a header
  // line without a colon.
  EXPECT_FALSE(host::parseHttpRequestHead("GET http://x/ HTTP/1.1", r));
  EXPECT_FALSE(host::parseHttpRequestHead("GET / SPDY/3", r));
  EXPECT_FALSE(host::parseHttpRequestHead("GET / HTTP/1.1\r\nnocolon", r));
}

// The whole core behind the real socket: what the page may not do, it cannot do from there.
TEST(BrowserServer, HostilePathsOverTheSocketReachNothing) {
  Server s;
  QDir(s.root.path()).mkpath("data");
  QDir(s.root.path()).mkpath("outside");
  writeFile(s.root.filePath("outside/sentinel.txt"), "untouched");
  // Declared after `s`, so it is destroyed first, while the application it was given still exists.
  host::CoreServices core(s.application, s.root.filePath("data").toStdString());
  bool connected = false;
  auto ws = s.open(s.server->token(), s.origin(), &connected);
  ASSERT_TRUE(connected);
  QStringList messages;
  QObject::connect(ws.get(), &QWebSocket::textMessageReceived,
                   [&](const QString& m) { messages << m; });
  // Sends one command and takes the first message that follows as its answer, so it suits only
  // commands that send no event before their reply. Clearing the list first keeps an earlier
  // answer from being mistaken for this one.
  const auto ask = [&](const std::string& command, const app::Json& args) {
    messages.clear();
    const app::Json request{
        {"type", "request"}, {"id", command}, {"command", command}, {"args", args}};
    ws->sendTextMessage(QString::fromStdString(request.dump()));
    EXPECT_TRUE(spinUntil([&] { return !messages.isEmpty(); })) << command;
    return messages.isEmpty() ? app::Json() : app::Json::parse(messages.first().toStdString());
  };
  const std::string outside = s.root.filePath("outside").toStdString();
  const std::string sentinel = outside + "/sentinel.txt";

  const app::Json read = ask("fileSystem.readFile", {{"projectDir", s.root.path().toStdString()},
                                                     {"path", "outside/sentinel.txt"}});
  EXPECT_EQ(read["ok"], false);
  // The command is not known at all, so the refusal does not depend on any check of the path.
  EXPECT_EQ(read["error"]["code"], "unknown_command");
  const app::Json roots = ask("settings.set", {{"key", "browseRoots"}, {"value", {"/"}}});
  EXPECT_EQ(roots["error"]["message"], "The setting \"browseRoots\" cannot be changed here.");
  const app::Json open = ask("persistenceStore.openProject", {{"path", outside}});
  EXPECT_EQ(open["error"]["message"], "Choose that location with the file picker first.");
  const app::Json traversal =
      ask("persistenceStore.createProject", {{"title", "X"}, {"path", "../outside/x"}});
  // Only a failure with some message is required here; the wording is left open.
  EXPECT_EQ(traversal["ok"], false);
  EXPECT_FALSE(traversal["error"]["message"].get<std::string>().empty());
  const app::Json chosen =
      ask("fileSystem.pickerChosen", {{"picker", "openRestoreLocation"}, {"path", outside}});
  EXPECT_EQ(chosen["error"]["message"],
            "Choose a place inside the folders this window can browse.");
  // The target is the sentinel itself, so an export that went through would overwrite it and fail
  // the content check below.
  const app::Json exported = ask("export_docx", {{"outputPath", sentinel}});
  EXPECT_EQ(exported["error"]["message"], "Choose that location with the file picker first.");
  // Whether a name is taken in a folder is an answer about that folder too.
  const app::Json probed =
      ask("persistenceStore.checkNewProject", {{"title", "Sentinel"}, {"container", outside}});
  EXPECT_EQ(probed["error"]["message"], "Choose that location with the file picker first.");

  QFile file(QString::fromStdString(sentinel));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "untouched");
  // Reading the sentinel back shows it was not changed; this listing shows that nothing was
  // created next to it, such as the `x` project asked for above.
  EXPECT_EQ(QDir(s.root.filePath("outside")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"sentinel.txt"});
  ws->close();
  // Waits until the client is gone, so no request can still arrive while `core` and then the
  // server are taken down.
  ASSERT_TRUE(spinUntil([&] { return s.bridge.clientCount() == 0; }));
}
