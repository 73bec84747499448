#pragma once
// Serves the built UI to the web view from the custom scheme folio://app/, never from disk
// paths or the network.

#include <QWebEngineUrlSchemeHandler>

namespace folio::host {

inline constexpr const char* kSchemeName = "folio";

/// Must run before the QApplication exists.
void registerAppScheme();

class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  explicit SchemeHandler(QString uiRoot, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
  QString uiRoot_;
};

/// Resolves a URL path inside `root`; empty when it would leave it or does not exist.
QString resolveInside(const QString& root, const QString& urlPath);
QByteArray mimeTypeFor(const QString& fileName);

} // namespace folio::host
