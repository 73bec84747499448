#pragma once
// One running desktop instance per user and data folder. A second launch hands its arguments
// (deep links) to the first over a user-only local socket and ends.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace folio::host {

class SingleInstance : public QObject {
  Q_OBJECT
public:
  /// `key` separates instances that use different data folders (tests, scripted runs).
  explicit SingleInstance(const QString& key, QObject* parent = nullptr);

  enum class Outcome { Primary, NotifiedRunningInstance };
  /// Tries to hand `arguments` to a running instance; if none answers, becomes the primary
  /// instance and listens. If a running instance exists but the hand-over fails, logs
  /// "single_instance failed to notify - launching normally" and becomes primary as well.
  Outcome claim(const QStringList& arguments);

  QString serverName() const { return name_; }

signals:
  /// A later launch asked this instance to come forward, with its arguments.
  void activated(const QStringList& arguments);

private:
  void onConnection();

  QString name_;
  QLocalServer server_;
};

} // namespace folio::host
