/*
 * Checks which files the page can load from a project and a resources folder, through the local
 * HTTP server and through the `folio` URL scheme, and how calls from worker threads reach the GUI
 * thread. One fixture lays out wanted files next to a file outside both folders, with links
 * leading to it; a second puts a running server on top and sends raw requests. Both hosts learn of
 * the project from a published event, so its files resolve only between the announcing and the
 * closing event. The Qt application must exist first, and the event loop has to be spun while an
 * answer is awaited.
 */
#include "app/application.h"
#include "browser_server.h"
#include "gui_thread_call.h"
#include "qt_app.h"
#include "qt_dialog_host.h"
#include "scheme_handler.h"
#include "webchannel_transport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace folio;

namespace {

// Creates missing parent folders first. `ASSERT_TRUE` needs a void function and returns only from
// this one, so the caller carries on after a failed open, with the failure recorded. The data
// reaches the disk when `f` is destroyed.
void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The length is given because only the signature is wanted from the literal. The rest is plain
// text, which is enough where the 14 bytes are just compared.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + "pixels";

/// A project, a resources folder and a file outside both, with links that try to leave.
struct Folders {
  // Must stay the first member: the two paths below are computed from it in declaration order. The
  // folder and everything in it are removed with the object.
  QTemporaryDir root;
  QString project = root.filePath("project");
  QString resources = root.filePath("resources");

  Folders() {
    writeFile(project + "/assets/images/map.png", kPng);
    // A space and a percent sign in the name mean the address must be decoded exactly once:
    // "a%20b%25.png" becomes "a b%.png".
    writeFile(project + "/assets/images/a b%.png", kPng);
    writeFile(project + "/assets/images/été.jpg", "\xFF\xD8\xFF");
    writeFile(project + "/content/body/one/001--a.md", "text");
    writeFile(resources + "/ornaments/quill.svg", "<svg/>");
    writeFile(resources + "/index.html", "not for the page");
    writeFile(root.filePath("outside/secret.png"), "secret");
    // The target comes first, the link second. All three links lie inside an allowed folder by
    // name and lead out of it, so they can be told apart only by following them. The second is a
    // link to a folder, which puts the step outside in the middle of a path.
    QFile::link(root.filePath("outside/secret.png"), project + "/assets/images/link.png");
    QFile::link(root.filePath("outside"), project + "/assets/elsewhere");
    QFile::link(root.filePath("outside/secret.png"), resources + "/ornaments/link.svg");
  }

  // The folder path itself serves as the project handle. Publishing the same event with a null
  // handle closes the project.
  void announceOpen(app::EventBus& events, const QString& folder) {
    events.publish(app::events::kPersistenceChanged, {{"projectHandle", folder.toStdString()}});
  }
};

// Takes the second word of the first line: "HTTP/1.1 404 Not Found" gives 404. An empty answer
// gives 0, which equals no expected status, so a lost connection fails the test.
int status(const QByteArray& answer) {
  const QList<QByteArray> parts = answer.left(answer.indexOf("\r\n")).split(' ');
  return parts.size() > 1 ? parts[1].toInt() : 0;
}

// Names are compared without regard to case, and the colon is part of the match so that a longer
// name does not count. Only the first header of that name is returned. A missing header and an
// empty one look the same, both empty.
QByteArray header(const QByteArray& answer, const QByteArray& name) {
  for (const QByteArray& line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
    if (line.toLower().startsWith(name.toLower() + ":"))
      return line.mid(name.size() + 1).trimmed();
  }
  return {};
}

// The 4 skips the blank line that ends the headers. The answer must contain that line.
QByteArray body(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

} // namespace

TEST(ProjectFiles, ResolvedOnlyInsideTheOpenProject) {
  Folders f;
  const std::string project = f.project.toStdString();
  // The resolver is expected to return paths with links followed. The temporary folder may itself
  // lie behind a link, so the expected paths are built from its canonical form.
  const QString canonical = QFileInfo(f.project).canonicalFilePath();
  struct Case {
    QByteArray path;
    QString expected; // relative to the project; empty when refused
  };
  // A leading slash is optional. In the refused paths "%2F" and "%2E" turn into a slash and a dot
  // on decoding, so confinement has to be judged on the decoded path. "%252e" decodes once to the
  // literal text "%2e", a name that does not exist here. The last row encodes a whole absolute
  // path, slashes included.
  const Case cases[] = {
      {"/assets/images/map.png", "assets/images/map.png"},
      {"assets/images/map.png", "assets/images/map.png"},
      {"/assets/images/a%20b%25.png", "assets/images/a b%.png"},
      {"/assets/images/%C3%A9t%C3%A9.jpg", "assets/images/été.jpg"},
      // Inside the project but neither a picture nor a PDF: the page never loads it.
      {"/content/body/one/001--a.md", ""},
      {"/assets/images/../../../outside/secret.png", ""},
      {"/assets/images/%2E%2E/%2E%2E/%2E%2E/outside/secret.png", ""},
      {"/assets/images%2F..%2F..%2F..%2Foutside%2Fsecret.png", ""},
      {"/assets/images/link.png", ""},
      {"/assets/elsewhere/secret.png", ""},
      {"/assets/images", ""},
      {"/assets/images/", ""},
      {"/", ""},
      {"/assets/images/missing.png", ""},
      {"/assets/images/bad%zz.png", ""},
      {"/assets/images/nul%00.png", ""},
      // Encoded traversals, decoded once: each tries to reach the file beside the project.
      {"/%2e%2e/outside/secret.png", ""},
      {"/%2E%2E%2Foutside%2Fsecret.png", ""},
      {"/..%2foutside%2fsecret.png", ""},
      {"/assets/images/..%2F..%2F..%2Foutside%2Fsecret.png", ""},
      {"/%252e%252e/outside/secret.png", ""},
      {"/%252E%252E%252Foutside%252Fsecret.png", ""},
      {"/..%5Coutside%5Csecret.png", ""},
      {"/%2F%2E%2E/outside/secret.png", ""},
      {"/" + QUrl::toPercentEncoding(f.root.filePath("outside/secret.png")), ""},
  };
  for (const Case& c : cases) {
    const QString file = host::resolveProjectFile(project, c.path);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(file.isEmpty()) << c.path.constData() << " gave " << file.toStdString();
    } else {
      EXPECT_EQ(file, canonical + "/" + c.expected) << c.path.constData();
    }
  }
  // An empty project folder stands for no open project: even the path that resolves above is
  // refused.
  EXPECT_TRUE(host::resolveProjectFile("", "/assets/images/map.png").isEmpty());
}

TEST(SchemeHandler, ServesTheAnnouncedProjectAndTheResources) {
  qtApp();
  Folders f;
  app::EventBus events;
  host::SchemeHandler handler(f.root.filePath("ui"), f.resources, events);
  const QUrl image("folio://project/assets/images/a%20b%25.png");

  EXPECT_TRUE(handler.fileFor(image).isEmpty()) << "no project is open yet";
  f.announceOpen(events, f.project);
  EXPECT_TRUE(handler.fileFor(image).endsWith("/assets/images/a b%.png"));
  EXPECT_TRUE(handler.fileFor(QUrl("folio://project/assets/images/link.png")).isEmpty());
  EXPECT_TRUE(
      handler.fileFor(QUrl("folio://project/assets/images/%2E%2E/%2E%2E/%2E%2E/outside/secret.png"))
          .isEmpty());
  // The picture exists in the project, but the host part of the address selects the folder, and
  // "other" selects none.
  EXPECT_TRUE(handler.fileFor(QUrl("folio://other/assets/images/map.png")).isEmpty());
  // The same climbs are tried from each host name used here, since each has a root folder of its
  // own to stay within.
  for (const char* hostile :
       {"folio://project/%2e%2e/outside/secret.png",
        "folio://project/%2E%2E%2Foutside%2Fsecret.png",
        "folio://project/..%2foutside%2fsecret.png",
        "folio://project/%252e%252e/outside/secret.png",
        "folio://resources/%2e%2e/outside/secret.png",
        "folio://resources/..%2Foutside%2Fsecret.png",
        "folio://resources/%252e%252e/outside/secret.png", "folio://app/%2e%2e/outside/secret.png",
        "folio://app/..%2foutside%2fsecret.png"}) {
    EXPECT_TRUE(handler.fileFor(QUrl(hostile)).isEmpty()) << hostile;
  }

  EXPECT_TRUE(handler.fileFor(QUrl("folio://resources/ornaments/quill.svg"))
                  .endsWith("/ornaments/quill.svg"));
  EXPECT_TRUE(handler.fileFor(QUrl("folio://resources/ornaments/link.svg")).isEmpty());
  EXPECT_TRUE(handler.fileFor(QUrl("folio://resources/")).isEmpty());
  EXPECT_TRUE(
      handler.fileFor(QUrl("folio://resources/ornaments/../../outside/secret.png")).isEmpty());
  EXPECT_EQ(host::mimeTypeFor("quill.svg"), "image/svg+xml");

  // Closing the project closes its files to the page.
  events.publish(app::events::kPersistenceChanged, {{"projectHandle", nullptr}});
  // The same address resolved before the closing event, so the handler must drop the folder and
  // not go on using a remembered one.
  EXPECT_TRUE(handler.fileFor(image).isEmpty());

  // Built with the interface folder alone, it has neither a resources folder nor an event bus, so
  // both other hosts stay empty.
  host::SchemeHandler uiOnly(f.root.filePath("ui"));
  EXPECT_TRUE(uiOnly.fileFor(QUrl("folio://resources/ornaments/quill.svg")).isEmpty());
  EXPECT_TRUE(uiOnly.fileFor(image).isEmpty());
}

namespace {

// Member order matters: the bridge is built from the application's dispatcher and events, and
// destruction runs backwards, so the server goes before the bridge and the bridge before the
// application.
struct Server {
  Folders folders;
  app::Application application;
  app::Bridge bridge{application.dispatcher(), application.events(), host::postToQtThread};
  // A pointer, because the server can be built only after the Qt application and the index page
  // have been made in the constructor body.
  std::unique_ptr<host::BrowserServer> server;

  Server() {
    qtApp();
    writeFile(folders.root.filePath("ui/index.html"), "<!doctype html><title>Folioforge</title>");
    server = std::make_unique<host::BrowserServer>(application, bridge, folders.root.filePath("ui"),
                                                   folders.resources);
    QString error;
    // Port 0 lets the system pick a free port, so tests do not collide; the real number is read
    // back through `port()`.
    EXPECT_TRUE(server->listen(0, &error)) << error.toStdString();
    // Comes after the server is built, so that the server is there to receive the event.
    folders.announceOpen(application.events(), folders.project);
  }
  // Runs while all members are still alive, so the bridge is shut down before the server and
  // application it works with are destroyed.
  ~Server() { bridge.shutdown(); }

  // Each call opens its own connection and sends the target unchanged, so dots and escapes reach
  // the server as written, with no client tidying them. `extra` must be whole header lines, each
  // with its line end.
  QByteArray get(const QByteArray& target, const QByteArray& extra = {}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    // The server was created on this thread, so the event loop has to run here for the connection
    // to be accepted; a blocking wait would hold up both sides.
    EXPECT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                 QByteArray::number(server->port()) + "\r\n" + extra + "\r\n");
    QByteArray answer;
    // The end of the answer is known by the server closing the connection, not by a length. The
    // last read after the loop picks up bytes that arrived together with the close.
    spinUntil([&] {
      answer += socket.readAll();
      return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer + socket.readAll();
  }
  QByteArray token() const { return server->token().toUtf8(); }
  // A complete header line, line end included, ready to pass as `extra`. To join it with another
  // cookie, first cut off the eight characters of "Cookie: ".
  QByteArray cookie() const { return "Cookie: " + server->cookieName() + "=" + token() + "\r\n"; }
};

} // namespace

TEST(BrowserServerAssets, ThePageCookieIsSetOnlyWithTheToken) {
  Server s;
  const QByteArray withToken = s.get("/?token=" + s.token());
  EXPECT_EQ(status(withToken), 200);
  EXPECT_EQ(header(withToken, "Set-Cookie"),
            s.server->cookieName() + "=" + s.token() + "; Path=/; HttpOnly; SameSite=Strict");
  // Browsers do not keep cookies apart by port, so the port is in the name; otherwise two servers
  // on one machine would overwrite each other's token.
  EXPECT_EQ(s.server->cookieName(), "folio_token_" + QByteArray::number(s.server->port()));

  EXPECT_TRUE(header(s.get("/"), "Set-Cookie").isEmpty());
  EXPECT_TRUE(header(s.get("/?token=wrong"), "Set-Cookie").isEmpty());
  // The right token is not enough: an answer for a missing file sets no cookie either.
  EXPECT_TRUE(header(s.get("/missing.js?token=" + s.token()), "Set-Cookie").isEmpty());
}

TEST(BrowserServerAssets, ProjectAndResourceFilesNeedTheTokenAndStayConfined) {
  Server s;
  const QByteArray image = "/project/assets/images/a%20b%25.png";
  EXPECT_EQ(status(s.get(image)), 403);
  EXPECT_EQ(status(s.get(image + "?token=wrong")), 403);
  EXPECT_EQ(status(s.get(image, "Cookie: " + s.server->cookieName() + "=wrong\r\n")), 403);
  // The correct token under the name belonging to another port is refused, so the name counts as
  // well as the value.
  EXPECT_EQ(status(s.get(image, "Cookie: folio_token_1=" + s.token() + "\r\n")), 403);
  EXPECT_EQ(status(s.get("/resources/ornaments/quill.svg")), 403);

  // `mid(8)` drops "Cookie: " so that both cookies share one header, with the token second. It
  // must be found behind an unrelated cookie.
  const QByteArray byCookie = s.get(image, "Cookie: theme=dark; " + s.cookie().mid(8));
  EXPECT_EQ(status(byCookie), 200);
  EXPECT_EQ(header(byCookie, "Content-Type"), "image/png");
  EXPECT_EQ(header(byCookie, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(body(byCookie), kPng);
  const QByteArray byQuery = s.get(image + "?token=" + s.token());
  EXPECT_EQ(status(byQuery), 200);

  struct Case {
    QByteArray target;
    int status;
    QByteArray type;
  };
  // These requests carry the token, so a refusal is now 404 and no longer 403. Links leading out,
  // folders and missing files all get that same answer, which tells the page nothing about what
  // exists.
  const Case cases[] = {
      {"/project/assets/images/%C3%A9t%C3%A9.jpg", 200, "image/jpeg"},
      {"/resources/ornaments/quill.svg", 200, "image/svg+xml"},
      {"/project/assets/images/link.png", 404, {}},
      {"/project/assets/elsewhere/secret.png", 404, {}},
      {"/project/assets/images/../../../outside/secret.png", 404, {}},
      {"/project/assets/images/%2e%2e/%2e%2e/%2e%2e/outside/secret.png", 404, {}},
      {"/project/assets/images", 404, {}},
      {"/project/assets/images/missing.png", 404, {}},
      {"/resources/ornaments/link.svg", 404, {}},
      {"/resources/", 404, {}},
      {"/resources/../outside/secret.png", 404, {}},
  };
  for (const Case& c : cases) {
    const QByteArray answer = s.get(c.target, s.cookie());
    EXPECT_EQ(status(answer), c.status) << c.target.constData();
    if (!c.type.isEmpty()) {
      EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.target.constData();
    }
  }

  // Encoded traversals on every route; the file beside the project is never served.
  const QByteArray hostile[] = {
      "/project/%2e%2e/outside/secret.png",
      "/project/%2E%2E%2Foutside%2Fsecret.png",
      "/project/..%2foutside%2fsecret.png",
      "/project/assets/images/..%2F..%2F..%2Foutside%2Fsecret.png",
      "/project/%252e%252e/outside/secret.png",
      "/project/%252E%252E%252Foutside%252Fsecret.png",
      "/project/..%5Coutside%5Csecret.png",
      "/resources/%2e%2e/outside/secret.png",
      "/resources/%2E%2E%2Foutside%2Fsecret.png",
      "/resources/..%2foutside%2fsecret.png",
      "/resources/%252e%252e/outside/secret.png",
      "/%2e%2e/outside/secret.png",
      "/%2E%2E%2Foutside%2Fsecret.png",
      "/..%2foutside%2fsecret.png",
      "/%252e%252e/outside/secret.png",
  };
  for (const QByteArray& target : hostile) {
    // Each target goes out twice, with the token in both query and cookie and then in the cookie
    // alone, so either way in leads to the same refusal.
    for (const QByteArray& access : {QByteArray("?token=") + s.token(), QByteArray()}) {
      const QByteArray answer = s.get(target + access, s.cookie());
      EXPECT_EQ(status(answer), 404) << target.constData() << access.constData();
      // The word is the content of the outside file and also part of its name, so an error page
      // that repeats the requested path would fail here too.
      EXPECT_FALSE(body(answer).contains("secret")) << target.constData();
    }
  }
  // Confirms that the file was there with that text all along; without it the checks above would
  // pass for lack of a file.
  QFile sentinel(s.folders.root.filePath("outside/secret.png"));
  ASSERT_TRUE(sentinel.open(QIODevice::ReadOnly));
  EXPECT_EQ(sentinel.readAll(), "secret");

  // Once the project closes its files are gone from the page.
  s.application.events().publish(app::events::kPersistenceChanged, {{"projectHandle", nullptr}});
  // The cookie is still accepted, hence 404 and not 403: access stays, the files are gone.
  EXPECT_EQ(status(s.get(image, s.cookie())), 404);
}

TEST(BrowserServerAssets, CookieHeaderParsing) {
  EXPECT_EQ(host::cookieValue("a=1; folio_token_80=xyz; b=2", "folio_token_80"), "xyz");
  // The whole name must match: "folio_token_80" is only the beginning of the name in this header.
  EXPECT_EQ(host::cookieValue("folio_token_800=xyz", "folio_token_80"), "");
  EXPECT_EQ(host::cookieValue("", "folio_token_80"), "");
  // A pair without a name and a name without "=" both yield nothing, and the first does not
  // disturb the reading of the second.
  EXPECT_EQ(host::cookieValue("=x; folio_token_80", "folio_token_80"), "");
}

// ---- Dialogs asked for from another thread.

TEST(GuiThreadCall, RunsOnTheGuiThreadAndCarriesAnswersAndFailures) {
  qtApp();
  QThread* gui = QThread::currentThread();
  // Only this flag is shared while both threads run. The plain variables are read after `join`,
  // which makes the worker's writes visible.
  std::atomic<bool> done{false};
  std::optional<int> answer;
  bool ranOnGui = false;
  std::string failure;
  std::thread worker([&] {
    answer = host::callOnGuiThread<int>(nullptr, [&] {
      ranOnGui = QThread::currentThread() == gui;
      return 42;
    });
    try {
      // The exception is thrown on the GUI thread but must surface in the worker that made the
      // call, where it can be caught as usual.
      host::callOnGuiThread<int>(nullptr, []() -> int { throw std::runtime_error("no dialog"); });
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  // Spinning must come before joining: the worker waits for this loop to run its call, so joining
  // first would leave both threads waiting.
  EXPECT_TRUE(spinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_TRUE(ranOnGui);
  EXPECT_EQ(failure, "no dialog");
}

TEST(GuiThreadCall, AWaitingCallerIsReleasedWhenTheLoopWillNotRunAgain) {
  qtApp();
  std::atomic<bool> done{false};
  std::atomic<bool> ran{false};
  // Starts with a value, so an empty result at the end proves that the call returned without an
  // answer.
  std::optional<int> answer = 7;
  std::thread worker([&] {
    answer = host::callOnGuiThread<int>(nullptr, [&] {
      ran = true;
      return 1;
    });
    done = true;
  });
  // The GUI thread does not spin its loop here, as after the application has quit.
  for (int i = 0; i < 500 && !done.load(); ++i) {
    // Repeated because the worker may not have placed its call yet in the first rounds. With 500
    // rounds of 10 ms the wait is at most about five seconds. `msleep` does not process events, so
    // the call cannot run in the meantime.
    host::abandonPendingGuiCalls();
    QThread::msleep(10);
  }
  worker.join();
  EXPECT_TRUE(done.load());
  EXPECT_FALSE(answer.has_value());
  // Lets anything still queued run now. The released call must find itself abandoned and leave
  // `ran` untouched.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load()) << "an abandoned call must not show its dialog later";
}

TEST(QtDialogHost, ADialogAskedForFromTheSessionThreadIsShownOnTheGuiThread) {
  qtApp();
  QWidget window;
  host::QtDialogHost dialogs(&window);
  std::atomic<bool> done{false};
  // Starts out filled, so that the empty result of a cancelled dialog can be told from no result
  // at all.
  std::optional<std::string> chosen = "unset";
  QThread* shownOn = nullptr;
  QString shownTitle;
  // The dialog runs its own loop, so it is closed from a timer inside that loop.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // The timer keeps firing every 20 ms, and until the dialog is up there is no modal widget and
    // nothing happens. Once it is found, its thread and title are noted before it is rejected,
    // which ends its loop and frees the session thread.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      shownOn = dialog->thread();
      shownTitle = dialog->windowTitle();
      dialog->reject();
    }
  });
  closer.start(20);
  std::thread session([&] {
    chosen = dialogs.openDirectory({"Select Project Directory", std::nullopt, {}});
    done = true;
  });
  EXPECT_TRUE(spinUntil([&] { return done.load(); }, 15000));
  session.join();
  EXPECT_EQ(shownOn, QThread::currentThread());
  EXPECT_EQ(shownTitle, "Select Project Directory");
  EXPECT_FALSE(chosen.has_value());
}

TEST(BrowserServerAssets, ProjectFilesArePicturesAndPdfOnlyAndSvgIsSandboxed) {
  Server s;
  // The project was already announced by the `Server` constructor, so files added after opening
  // must be found as well.
  writeFile(s.folders.project + "/assets/research/1-page.html",
            "<script>parent.stolen = 1</script>");
  writeFile(s.folders.project + "/assets/research/1-code.js", "alert(1)");
  writeFile(s.folders.project + "/assets/research/1-look.css", "body{}");
  writeFile(s.folders.project + "/assets/research/1-chart.pdf", "%PDF-1.7");
  writeFile(s.folders.project + "/assets/research/1-map.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>");
  writeFile(s.folders.project + "/project.json", "{}");
  struct Case {
    QByteArray target;
    int status;
    QByteArray type;
  };
  // The refused files all exist inside the project and the cookie is valid, so it is their kind
  // alone that leads to 404.
  const Case cases[] = {
      {"/project/assets/research/1-chart.pdf", 200, "application/pdf"},
      {"/project/assets/research/1-map.svg", 200, "image/svg+xml"},
      {"/project/assets/images/map.png", 200, "image/png"},
      {"/project/assets/research/1-page.html", 404, {}},
      {"/project/assets/research/1-code.js", 404, {}},
      {"/project/assets/research/1-look.css", 404, {}},
      {"/project/project.json", 404, {}},
      {"/project/content/body/one/001--a.md", 404, {}},
  };
  for (const Case& c : cases) {
    const QByteArray answer = s.get(c.target, s.cookie());
    EXPECT_EQ(status(answer), c.status) << c.target.constData();
    if (!c.type.isEmpty()) {
      EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.target.constData();
    }
  }
  // Collects every policy header, as there may be several and `header` returns only the first. The
  // 24 is the length of the name with its colon. `contains` on the list needs an entry that is
  // exactly "sandbox", not one that merely includes the word.
  auto policies = [](const QByteArray& answer) {
    QList<QByteArray> found;
    for (const QByteArray& line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
      if (line.toLower().startsWith("content-security-policy:"))
        found.push_back(line.mid(24).trimmed());
    }
    return found;
  };
  // An SVG can carry script, as this one does, so it is served under a sandbox policy; the PDF is
  // served without one.
  EXPECT_TRUE(
      policies(s.get("/project/assets/research/1-map.svg", s.cookie())).contains("sandbox"));
  EXPECT_FALSE(
      policies(s.get("/project/assets/research/1-chart.pdf", s.cookie())).contains("sandbox"));

  // The desktop scheme answers the same files.
  app::EventBus events;
  // This handler listens to a bus of its own, not the application's, so the project has to be
  // announced once more before it resolves anything.
  host::SchemeHandler handler(s.folders.root.filePath("ui"), s.folders.resources, events);
  s.folders.announceOpen(events, s.folders.project);
  EXPECT_FALSE(handler.fileFor(QUrl("folio://project/assets/research/1-chart.pdf")).isEmpty());
  EXPECT_TRUE(handler.fileFor(QUrl("folio://project/assets/research/1-page.html")).isEmpty());
  EXPECT_TRUE(handler.fileFor(QUrl("folio://project/project.json")).isEmpty());
}
