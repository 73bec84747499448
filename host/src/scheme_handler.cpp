#include "scheme_handler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace folio::host {

void registerAppScheme() {
  QWebEngineUrlScheme scheme(kSchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray mimeTypeFor(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "woff2") return "font/woff2";
  if (ext == "woff") return "font/woff";
  if (ext == "ttf") return "font/ttf";
  if (ext == "otf") return "font/otf";
  if (ext == "pdf") return "application/pdf";
  if (ext == "ico") return "image/x-icon";
  return "application/octet-stream";
}

QString resolveInside(const QString& root, const QString& urlPath) {
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  if (canonicalRoot.isEmpty()) return {};
  QString relative = urlPath;
  while (relative.startsWith('/')) relative.remove(0, 1);
  if (relative.isEmpty()) relative = "index.html";
  for (const QString& segment : relative.split('/')) {
    if (segment.isEmpty() || segment == "." || segment == ".." || segment.contains('\\')) return {};
  }
  const QString candidate = QFileInfo(QDir(canonicalRoot).filePath(relative)).canonicalFilePath();
  if (candidate.isEmpty() || !candidate.startsWith(canonicalRoot + '/')) return {};
  if (!QFileInfo(candidate).isFile()) return {};
  return candidate;
}

SchemeHandler::SchemeHandler(QString uiRoot, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), uiRoot_(std::move(uiRoot)) {}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != "app") {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const QString path = url.path(QUrl::FullyDecoded);
  QString file;
  if (path == "/qwebchannel.js") {
    file = ":/qtwebchannel/qwebchannel.js";
  } else {
    file = resolveInside(uiRoot_, path);
  }
  if (file.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(source.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeTypeFor(file), buffer);
}

} // namespace folio::host
