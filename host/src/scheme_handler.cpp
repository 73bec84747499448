#include "scheme_handler.h"

#include "storage/asset_url.h"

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
  // SecureScheme makes the pages count as a secure context. CorsEnabled allows cross-origin
  // requests to the scheme; app, project and resources are different hosts and so different
  // origins.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray mimeTypeFor(const QString& fileName) {
  // Only the part after the last dot counts, without regard to case: "Photo.JPG" gives image/jpeg.
  // The type matters because browsers refuse module scripts that are not served as JavaScript.
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == "html")
    return "text/html";
  if (ext == "js" || ext == "mjs")
    return "text/javascript";
  if (ext == "css")
    return "text/css";
  if (ext == "json")
    return "application/json";
  if (ext == "svg")
    return "image/svg+xml";
  if (ext == "png")
    return "image/png";
  if (ext == "jpg" || ext == "jpeg")
    return "image/jpeg";
  if (ext == "gif")
    return "image/gif";
  if (ext == "webp")
    return "image/webp";
  if (ext == "woff2")
    return "font/woff2";
  if (ext == "woff")
    return "font/woff";
  if (ext == "ttf")
    return "font/ttf";
  if (ext == "otf")
    return "font/otf";
  if (ext == "pdf")
    return "application/pdf";
  if (ext == "ico")
    return "image/x-icon";
  return "application/octet-stream";
}

QString resolveInside(const QString& root, const QString& urlPath) {
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  if (canonicalRoot.isEmpty())
    return {};
  QString relative = urlPath;
  // QDir::filePath() returns an absolute argument unchanged and ignores the root, so leading
  // slashes must go first.
  while (relative.startsWith('/'))
    relative.remove(0, 1);
  if (relative.isEmpty())
    relative = "index.html";
  // Turns away "a//b", "a/" and "../x" before the path is looked up; a backslash would act as a
  // separator on Windows.
  for (const QString& segment : relative.split('/')) {
    if (segment.isEmpty() || segment == "." || segment == ".." || segment.contains('\\'))
      return {};
  }
  // The canonical form resolves links and is empty for a missing file, so the prefix test sees
  // where the file really lies. The added slash keeps "/srv/ui-old/a.js" from matching the root
  // "/srv/ui".
  const QString candidate = QFileInfo(QDir(canonicalRoot).filePath(relative)).canonicalFilePath();
  if (candidate.isEmpty() || !candidate.startsWith(canonicalRoot + '/'))
    return {};
  if (!QFileInfo(candidate).isFile())
    return {};
  return candidate;
}

QString resolveProjectFile(const std::string& projectDir, const QByteArray& encodedPath) {
  if (projectDir.empty())
    return {};
  auto resolved = storage::resolveAssetUrlPath(
      projectDir,
      std::string_view(encodedPath.constData(), static_cast<size_t>(encodedPath.size())));
  if (!resolved)
    return {};
  const QString file = QString::fromStdString(resolved.value().path.string());
  // Never a folder listing, a device or a pipe.
  if (!QFileInfo(file).isFile())
    return {};
  // Pictures and PDF only: a project's HTML, script or styles would run as the page's own.
  if (!storage::projectAssetContentType(resolved.value().path.string()))
    return {};
  return file;
}

// With no watch and an empty resourceRoot_, the project and resources hosts name nothing.
SchemeHandler::SchemeHandler(QString uiRoot, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), uiRoot_(std::move(uiRoot)) {}

// The watch starts empty and learns a folder only from later events, so the handler must exist
// before a project is opened.
SchemeHandler::SchemeHandler(QString uiRoot, QString resourceRoot, app::EventBus& events,
                             QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), uiRoot_(std::move(uiRoot)),
      resourceRoot_(std::move(resourceRoot)),
      project_(std::make_unique<ProjectFolderWatch>(events)) {}

SchemeHandler::~SchemeHandler() = default;

QString SchemeHandler::fileFor(const QUrl& url) const {
  const QString host = url.host();
  if (host == "app") {
    // Decoded before the check, so "%2e%2e" reaches the segment test as "..".
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == "/qwebchannel.js")
      return ":/qtwebchannel/qwebchannel.js";
    return resolveInside(uiRoot_, path);
  }
  if (host == "project") {
    if (!project_)
      return {};
    return resolveProjectFile(project_->current(), url.path(QUrl::FullyEncoded).toUtf8());
  }
  if (host == "resources") {
    if (resourceRoot_.isEmpty())
      return {};
    const QString path = url.path(QUrl::FullyDecoded);
    // The root itself would otherwise answer its index.html.
    if (path.isEmpty() || path == "/")
      return {};
    return resolveInside(resourceRoot_, path);
  }
  return {};
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString file = fileFor(job->requestUrl());
  if (file.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The job reads the buffer after this method returns, so the buffer is the job's child and is
  // freed with it. setData() comes before open() because an open QBuffer ignores it.
  auto* buffer = new QBuffer(job);
  buffer->setData(source.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeTypeFor(file), buffer);
}

} // namespace folio::host
