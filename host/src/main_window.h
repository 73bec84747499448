#pragma once
// The one application window: the web view with the UI, the native menu bar, and the close
// request that the UI decides on.

#include "app/application.h"
#include "app/bridge.h"
#include "host_face.h"
#include "native_menu.h"

#include <QMainWindow>
#include <QTimer>

class QWebEngineProfile;
class QWebEngineView;
class QWebChannel;

namespace folio::host {

class WebChannelTransport;

class MainWindow : public QMainWindow, public HostFace {
  Q_OBJECT
public:
  MainWindow(app::Application& application, app::Bridge& bridge, QWebEngineProfile* profile);
  ~MainWindow() override;

  void loadUi();
  /// Sizes the hidden window for the screen it is on and centres it.
  void applyInitialSize();
  /// Restores a minimised window and brings it to the front (second launch, deep link).
  void bringToFront();

  NativeMenu& nativeMenu() { return *menu_; }
  QWebEngineView* view() const { return view_; }
  bool uiReady() const { return uiReady_; }

  // HostFace
  QString faceName() const override { return "desktop"; }
  QString systemColorScheme() const override;
  void windowReady() override;
  void closeWindow() override;
  void exitApp() override;
  bool openExternally(const QString& urlOrPath) override;

signals:
  /// The UI painted its first frame.
  void uiBecameReady();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void onCustomMenu(const QString& id);
  void onRoleMenu(const QString& role);

  app::Application& application_;
  app::Bridge& bridge_;
  QWebEngineView* view_ = nullptr;
  QWebChannel* channel_ = nullptr;
  WebChannelTransport* transport_ = nullptr;
  NativeMenu* menu_ = nullptr;
  app::EventBus::Subscription menuStateSubscription_ = 0;
  QTimer showFallback_;
  bool uiReady_ = false;
  bool closeAllowed_ = false;
  QString lastScheme_;
};

} // namespace folio::host
