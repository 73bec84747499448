// Starts the real desktop window with the built UI, checks the menu bar and that a chosen
// menu item reaches the page as "shell-menu", closes through the UI, and keeps a screenshot.

#include "app/application.h"
#include "app/bridge.h"
#include "host_paths.h"
#include "main_window.h"
#include "scheme_handler.h"
#include "webchannel_transport.h"

#include "core_services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace folio;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

/// Runs a script in the page and waits for its answer.
QVariant evaluate(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  spinUntil([&] { return done; }, 10000);
  return result;
}

bool imageHasContent(const QImage& image) {
  if (image.isNull() || image.width() < 100)
    return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      if (image.pixel(x, y) != first)
        return true;
  return false;
}

} // namespace

TEST(DesktopSmoke, WindowMenuBarAndShellMenuEvents) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::cout << "[desktop smoke] no display: drawing offscreen\n";
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QTemporaryDir data;
  qputenv("FOLIOFORGE_DATA_DIR", data.path().toUtf8());

  host::registerAppScheme();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "folioforge";
  static char* argv[] = {name, nullptr};
  QApplication qtApp(argc, argv);
  ASSERT_TRUE(QDir(host::uiDirectory()).exists("index.html"))
      << "the built UI is missing from " << host::uiDirectory().toStdString();

  app::Application application;
  QTemporaryDir dataDir; // settings of this run stay out of the user's own
  host::CoreServices core(application, dataDir.path().toStdString());
  app::Bridge bridge(application.dispatcher(), application.events(), host::postToQtThread);
  auto* profile = new QWebEngineProfile(QStringLiteral("folioforge-smoke"));
  profile->setPersistentStoragePath(QDir(data.path()).filePath("webengine"));
  profile->installUrlSchemeHandler(host::kSchemeName,
                                   new host::SchemeHandler(host::uiDirectory(), profile));
  {
    host::MainWindow window(application, bridge, profile);
    host::registerHostCommands(application, window);
    window.applyInitialSize();
    EXPECT_FALSE(window.isVisible()); // hidden until the UI has painted
    window.loadUi();

    ASSERT_TRUE(spinUntil([&] { return window.uiReady() && window.isVisible(); }, 60000))
        << "the UI never reported its first frame";

    QStringList titles;
    for (QAction* a : window.menuBar()->actions())
      titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Folioforge", "File", "Edit", "View", "Window", "Help"}));
    EXPECT_FALSE(window.nativeMenu().action("find")->isEnabled());
    EXPECT_FALSE(window.nativeMenu().action("duplicate_project")->isEnabled());

    QWebEnginePage* page = window.view()->page();
    // The version on the welcome pane came over the bridge from app_info.
    ASSERT_TRUE(spinUntil(
        [&] { return evaluate(page, "document.body.innerText").toString().contains("0.3.15"); },
        15000));

    evaluate(page, "window.addEventListener('shell-menu', e => {"
                   " (window.__smokeMenu = window.__smokeMenu || []).push(e.detail); }); true");
    window.nativeMenu().action("help_about")->trigger();
    ASSERT_TRUE(spinUntil(
        [&] {
          return evaluate(page, "JSON.stringify(window.__smokeMenu || [])").toString() ==
                 "[\"help_about\"]";
        },
        10000));
    // The page acted on it: the About dialog is open.
    ASSERT_TRUE(spinUntil(
        [&] {
          return evaluate(
                     page,
                     "!!document.querySelector('[role=dialog]') && "
                     "document.querySelector('[role=dialog]').innerText.includes('Folioforge')")
              .toBool();
        },
        10000));

    // Menu state set through the bridge reaches the native menu.
    ASSERT_TRUE(
        application.dispatcher().dispatch("set_find_enabled", app::Json{{"enabled", true}}).ok());
    EXPECT_TRUE(window.nativeMenu().action("find")->isEnabled());
    EXPECT_TRUE(window.nativeMenu().action("find_and_replace")->isEnabled());

    QCoreApplication::processEvents();
    const QString shots = QStringLiteral(FOLIO_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    QImage shot = window.grab().toImage();
    if (!imageHasContent(shot) && window.screen()) {
      shot = window.screen()->grabWindow(window.winId()).toImage();
    }
    EXPECT_TRUE(imageHasContent(shot)) << "the window's screenshot is blank";
    EXPECT_TRUE(shot.save(shots + "/desktop-smoke.png"));

    // A close request goes to the UI, which finds nothing unsaved and closes the window.
    window.close();
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible(); }, 10000));
  }
  bridge.shutdown();
  delete profile;
}
