/*
 * Lets a second launch pass its arguments to the first over a local socket named after the user
 * and the key. claim() first acts as a client and listens only if the hand-over does not succeed.
 * The message has no length field: the sender closes the connection, and onConnection() decodes
 * what it has collected once the socket disconnects.
 */
#include "single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QTimer>

#include <iostream>

namespace folio::host {

namespace {
// Applies to each wait separately, so claim() can block for about 3 seconds: one wait to connect
// and one to write.
constexpr int kTimeoutMs = 1500;
constexpr qint64 kMaxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  const QByteArray user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")).toUtf8();
  // The zero byte keeps user and key apart: "ab" with "c" and "a" with "bc" give different names.
  // Sixteen hex digits keep the socket name short.
  const QByteArray digest =
      QCryptographicHash::hash(user + '\0' + key.toUtf8(), QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  name_ = QStringLiteral("folioforge-%1").arg(QString::fromLatin1(digest));
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments) {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(kTimeoutMs)) {
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << arguments;
    probe.write(payload);
    const bool sent = probe.waitForBytesWritten(kTimeoutMs);
    probe.disconnectFromServer();
    if (sent)
      return Outcome::NotifiedRunningInstance;
    std::cerr << "single_instance failed to notify - launching normally\n";
  }
  // No live instance: a stale socket file from a crash must not block us.
  QLocalServer::removeServer(name_);
  // The access option takes effect only if it is set before listen().
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name_)) {
    std::cerr << "[single_instance] cannot listen: " << server_.errorString().toStdString() << '\n';
  }
  return Outcome::Primary;
}

void SingleInstance::onConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // deleteLater waits for the event loop, so the socket outlives the other slots on this signal.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* buffer = new QByteArray();
    auto finish = [this, socket, buffer] {
      QStringList arguments;
      QDataStream stream(*buffer);
      stream >> arguments;
      delete buffer;
      // A client that sends nothing leaves ReadPastEnd here, and the empty list still asks for
      // activation.
      if (stream.status() == QDataStream::Ok)
        emit activated(arguments);
      else
        emit activated({});
    };
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      // Exactly 65536 bytes pass; one more ends the connection. abort() leads to the disconnected
      // signal and so to finish, which frees the buffer, so nothing may touch it afterwards.
      if (buffer->size() > kMaxMessageBytes)
        socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish);
  }
}

} // namespace folio::host
