/*
 * Joins the page's channel object to the bridge as one client: post() carries text in and the
 * message signal carries text out. The client stays registered for the object's lifetime and no
 * longer, because its callback holds this.
 */
#include "webchannel_transport.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace folio::host {

void postToQtThread(std::function<void()> task) {
  // Without an application object the task is dropped; otherwise it is queued even when the caller
  // is already on that thread.
  if (auto* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  }
}

WebChannelTransport::WebChannelTransport(app::Bridge& bridge, QObject* parent)
    : QObject(parent), bridge_(bridge) {
  client_ = bridge_.connect(
      [this](const std::string& text) { emit message(QString::fromStdString(text)); });
}

WebChannelTransport::~WebChannelTransport() { bridge_.disconnect(client_); }

void WebChannelTransport::post(const QString& text) {
  // Set before receive(), so code run by this very message already sees the page as connected.
  pageConnected_ = true;
  const QByteArray utf8 = text.toUtf8();
  bridge_.receive(client_, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

} // namespace folio::host
