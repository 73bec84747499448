#pragma once
// The bridge in the desktop window: one object published on the page's QWebChannel.

#include "app/bridge.h"

#include <QObject>
#include <QString>

namespace folio::host {

class WebChannelTransport : public QObject {
  Q_OBJECT
public:
  explicit WebChannelTransport(app::Bridge& bridge, QObject* parent = nullptr);
  ~WebChannelTransport() override;

  /// Called by the page with one protocol message.
  Q_INVOKABLE void post(const QString& text);

  /// True once the page has spoken: before that nobody can answer a close request.
  bool pageConnected() const { return pageConnected_; }

signals:
  void message(const QString& text);

private:
  app::Bridge& bridge_;
  app::Bridge::ClientId client_;
  bool pageConnected_ = false;
};

/// Runs a function later on the Qt event loop's thread.
void postToQtThread(std::function<void()> task);

} // namespace folio::host
