/*
 * Hosts the UI page in a native window and carries events between the two. The constructor wires
 * page, web channel, menu and event subscription; loadUi then starts the page, and the window is
 * shown when the UI calls windowReady or a timer runs out. Closing is a conversation: closeEvent
 * refuses and publishes a request, and the UI answers through closeWindow, which sets the flag
 * that lets the next close pass. Menu choices become events for the UI, actions on the page or
 * changes to the window.
 */
#include "main_window.h"

#include "scheme_handler.h"
#include "webchannel_transport.h"
#include "window_size.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <iostream>

namespace folio::host {

namespace {
// If the UI never reports its first frame (a broken build, a crashed renderer), show the
// window anyway instead of leaving an invisible process behind.
constexpr int kShowFallbackMs = 8000;
} // namespace

MainWindow::MainWindow(app::Application& application, app::Bridge& bridge,
                       QWebEngineProfile* profile)
    : application_(application), bridge_(bridge) {
  setWindowTitle(app::kProductName);
  setObjectName("main");
  resize(800, 450);
  setMinimumSize(800, 450);

  view_ = new QWebEngineView(this);
  auto* page = new QWebEnginePage(profile, view_);
  view_->setPage(page);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  setCentralWidget(view_);

  // The page never navigates away from the UI: links open in the system browser instead.
  connect(page, &QWebEnginePage::navigationRequested, this,
          [](QWebEngineNavigationRequest& request) {
            // Anything outside the UI's own scheme is rejected first, then passed on only if it is
            // an allowed external link; other requests simply go nowhere.
            if (request.url().scheme() == kSchemeName)
              return;
            request.reject();
            const std::string url = request.url().toString().toStdString();
            if (app::isExternalUrlAllowed(url))
              QDesktopServices::openUrl(request.url());
          });
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            if (status == QWebEnginePage::NormalTerminationStatus)
              return;
            std::cerr << "[window] the page's renderer ended (" << code << "); reloading\n";
            view_->reload();
          });

  transport_ = new WebChannelTransport(bridge_, this);
  channel_ = new QWebChannel(this);
  channel_->registerObject("bridge", transport_);
  page->setWebChannel(channel_);

  menu_ = new NativeMenu(this);
  menu_->build(menuBar(), app::menuTable(app::currentMenuPlatform()));
  menu_->applyState(application_.menuState().snapshot());
  connect(menu_, &NativeMenu::customTriggered, this, &MainWindow::onCustomMenu);
  connect(menu_, &NativeMenu::roleTriggered, this, &MainWindow::onRoleMenu);

  // An event may be published from another thread, so the state is copied and applied through
  // invokeMethod: directly when already on this window's thread, queued otherwise. The
  // subscription is kept for the destructor, because the callback holds this.
  menuStateSubscription_ =
      application_.events().subscribe([this](const std::string& event, const app::Json& payload) {
        if (event != app::events::kMenuState.name)
          return;
        std::map<std::string, bool> state;
        for (const auto& [id, on] : payload.items())
          state[id] = on.get<bool>();
        QMetaObject::invokeMethod(
            this, [this, state] { menu_->applyState(state); }, Qt::AutoConnection);
      });

  showFallback_.setSingleShot(true);
  connect(&showFallback_, &QTimer::timeout, this, [this] {
    if (!isVisible()) {
      std::cerr << "[window] the interface did not report its first frame; showing the window\n";
      show();
    }
  });
  lastScheme_ = systemColorScheme();
}

MainWindow::~MainWindow() {
  // Ends the subscription whose callback uses this window before its parts are taken down.
  application_.events().unsubscribe(menuStateSubscription_);
  // The page must go before its profile, which the caller deletes after the window.
  delete view_->page();
}

void MainWindow::loadUi() {
  view_->load(QUrl(QStringLiteral("%1://app/index.html").arg(kSchemeName)));
  showFallback_.start(kShowFallbackMs);
}

void MainWindow::applyInitialSize() {
  QScreen* screen = this->screen();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  // QScreen reports device-independent (logical) pixels already.
  const QSize logical = screen->geometry().size();
  auto size = initialWindowSize({logical.width(), logical.height()});
  // Without a computed size the window keeps the 800 by 450 set in the constructor.
  if (!size)
    return;
  resize(size->width, size->height);
  const QRect area = screen->geometry();
  // Adding the screen's origin keeps the window on its own monitor: with an origin of 1920, a
  // width of 1920 and a window 1200 wide, x is 1920 + 360 = 2280.
  move(area.x() + (area.width() - size->width) / 2, area.y() + (area.height() - size->height) / 2);
}

void MainWindow::bringToFront() {
  // Only the minimised bit is cleared, so a maximised window comes back maximised.
  if (isMinimized())
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (!isVisible())
    show();
  raise();
  activateWindow();
}

QString MainWindow::systemColorScheme() const {
  // Lightness runs from 0 to 255, so a window colour of 127 counts as dark and 128 as light.
  const QColor window = QApplication::palette().color(QPalette::Window);
  return window.lightness() < 128 ? "dark" : "light";
}

void MainWindow::windowReady() {
  // A page loaded again, for example after its renderer died, may report ready again;
  // uiBecameReady still fires only once.
  if (!uiReady_) {
    uiReady_ = true;
    showFallback_.stop();
    emit uiBecameReady();
  }
  bringToFront();
}

void MainWindow::closeWindow() {
  closeAllowed_ = true;
  close();
}

void MainWindow::exitApp() {
  closeAllowed_ = true;
  QCoreApplication::exit(0);
}

bool MainWindow::openExternally(const QString& urlOrPath) {
  // An existing path is tried first, since fromLocalFile treats a character such as # as part of
  // the name, while QUrl would start a fragment there.
  QUrl url = QFileInfo::exists(urlOrPath) ? QUrl::fromLocalFile(urlOrPath) : QUrl(urlOrPath);
  return QDesktopServices::openUrl(url);
}

void MainWindow::onCustomMenu(const QString& id) {
  // "exit" goes through the UI like every other item, so it can flush the editor and save
  // first. Without a live UI there is nothing that could be unsaved there.
  if (id == "exit" && !transport_->pageConnected()) {
    exitApp();
    return;
  }
  application_.events().publish(app::events::kShellMenu, id.toStdString());
}

// Edit roles act on the page, window roles on this window. closeWindow goes through closeEvent, so
// a connected UI is still asked, and an unknown role does nothing.
void MainWindow::onRoleMenu(const QString& role) {
  QWebEnginePage* page = view_->page();
  if (role == "undo")
    page->triggerAction(QWebEnginePage::Undo);
  else if (role == "redo")
    page->triggerAction(QWebEnginePage::Redo);
  else if (role == "cut")
    page->triggerAction(QWebEnginePage::Cut);
  else if (role == "copy")
    page->triggerAction(QWebEnginePage::Copy);
  else if (role == "paste")
    page->triggerAction(QWebEnginePage::Paste);
  else if (role == "selectAll")
    page->triggerAction(QWebEnginePage::SelectAll);
  else if (role == "minimize")
    showMinimized();
  else if (role == "maximize")
    isMaximized() ? showNormal() : showMaximized();
  else if (role == "fullscreen")
    isFullScreen() ? showNormal() : showFullScreen();
  else if (role == "closeWindow")
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // With no page connected nobody could answer the request, and the window would stay open.
  if (closeAllowed_ || !transport_->pageConnected()) {
    event->accept();
    return;
  }
  // The UI decides: it saves or asks about unsaved work, then calls window_close.
  event->ignore();
  application_.events().publish(app::events::kWindowCloseRequested);
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
    const QString scheme = systemColorScheme();
    // A palette can change without crossing between dark and light, and one change can bring more
    // than one event; only a real switch is published.
    if (scheme != lastScheme_) {
      lastScheme_ = scheme;
      application_.events().publish(app::events::kColorScheme, scheme.toStdString());
    }
  }
  QMainWindow::changeEvent(event);
}

} // namespace folio::host
