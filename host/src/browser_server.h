#pragma once
// Browser mode: the built UI over HTTP and the bridge over a WebSocket, on 127.0.0.1 only.
// A random token per start, carried in the printed URL, admits the page; Host and Origin are
// checked so no other web page can reach the bridge; one client at a time.

#include "app/bridge.h"
#include "host_face.h"
#include "project_folder_watch.h"

#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>

class QTcpSocket;
class QWebSocket;

namespace folio::host {

/// One parsed HTTP request head.
struct HttpRequest {
  QByteArray method;
  QByteArray path;                      // percent-decoded, without the query
  QByteArray rawPath;                   // as sent, still percent-encoded, without the query
  QByteArray query;                     // raw query string
  QMap<QByteArray, QByteArray> headers; // names in lower case
};

/// Parses the head of an HTTP/1.x request; false when it is malformed.
bool parseHttpRequestHead(const QByteArray& head, HttpRequest& out);
/// Value of one query parameter (percent-decoded).
QString queryParameter(const QByteArray& query, const QString& name);
/// Value of one cookie from a Cookie header ("a=1; b=2").
QByteArray cookieValue(const QByteArray& header, const QByteArray& name);

class BrowserServer : public QObject, public HostFace {
  Q_OBJECT
public:
  BrowserServer(app::Application& application, app::Bridge& bridge, QString uiRoot,
                QString resourceRoot, QObject* parent = nullptr);
  ~BrowserServer() override;

  /// Binds 127.0.0.1:port (0 picks a free port).
  bool listen(quint16 port, QString* error);
  quint16 port() const { return tcp_.serverPort(); }
  QString token() const { return token_; }
  QString url() const;
  /// The cookie that admits the page's image and resource requests; the port is part of the
  /// name because cookies are shared by every port of a host.
  QByteArray cookieName() const;

  // HostFace
  QString faceName() const override { return "browser"; }
  QString systemColorScheme() const override { return "light"; }
  void windowReady() override {}
  void closeWindow() override;
  void exitApp() override;
  bool openExternally(const QString& urlOrPath) override;

private:
  void onNewConnection();
  void onReadable(QTcpSocket* socket);
  void handle(QTcpSocket* socket, const HttpRequest& request);
  void respond(QTcpSocket* socket, int status, const QByteArray& contentType,
               const QByteArray& body, bool headOnly = false, const QByteArray& extraHeaders = {});
  bool hostAllowed(const HttpRequest& request) const;
  bool originAllowed(const HttpRequest& request) const;
  bool tokenValid(const HttpRequest& request) const;
  /// The query token or the session cookie.
  bool assetAccessAllowed(const HttpRequest& request) const;
  /// The file /project/… or /resources/… names; empty when there is none to serve.
  QString assetFile(const HttpRequest& request) const;
  void acceptWebSocket();

  app::Application& application_;
  app::Bridge& bridge_;
  QString uiRoot_;
  QString resourceRoot_;
  QString token_;
  QTcpServer tcp_;
  QWebSocketServer ws_;
  QWebSocket* client_ = nullptr;
  app::Bridge::ClientId clientId_ = 0;
  ProjectFolderWatch project_;
};

} // namespace folio::host
