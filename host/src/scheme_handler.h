#pragma once
// The page's only way to load files: folio://app/ serves the built UI, folio://project/ the
// open project's files (images in scenes and notebook items) and folio://resources/ what ships
// with the application (ornaments). Each is confined to its own folder; never disk paths or
// the network.

#include "project_folder_watch.h"

#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace folio::app {
class EventBus;
}

namespace folio::host {

inline constexpr const char* kSchemeName = "folio";

/// Must run before the QApplication exists.
void registerAppScheme();

class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  /// Serves the UI only.
  explicit SchemeHandler(QString uiRoot, QObject* parent = nullptr);
  /// Serves the UI, the shipped resources and the project that `events` announces as open.
  SchemeHandler(QString uiRoot, QString resourceRoot, app::EventBus& events,
                QObject* parent = nullptr);
  ~SchemeHandler() override;

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  /// The file a folio:// URL names, or empty when it names nothing that may be served.
  QString fileFor(const QUrl& url) const;

private:
  QString uiRoot_;
  QString resourceRoot_;
  std::unique_ptr<ProjectFolderWatch> project_;
};

/// Resolves a URL path inside `root`; empty when it would leave it or does not exist.
QString resolveInside(const QString& root, const QString& urlPath);
/// The regular file a still percent-encoded URL path names inside the project folder
/// `projectDir`; empty when no project is open, the path leaves the project (also through a
/// link), names no regular file or is not a picture or PDF.
QString resolveProjectFile(const std::string& projectDir, const QByteArray& encodedPath);
QByteArray mimeTypeFor(const QString& fileName);

} // namespace folio::host
