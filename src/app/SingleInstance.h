#pragma once
// One running copy per user session. The first copy listens on a local socket in the user's
// runtime folder; a later start hands its documents to it and ends. Nothing that arrives on
// the socket is trusted: it carries absolute file paths only, within fixed bounds, and each
// path is opened like any other document.
//
// The exchange: the sender writes "DATOVANE-OPEN 1\0", then each absolute path (bytes, never
// containing a NUL) followed by "\0", then one more "\0"; the running copy answers "OK\n" at
// once and opens the documents afterwards.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
  Q_OBJECT
public:
  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // The socket's path in the user's runtime folder; empty when there is no such folder.
  static QString SocketPath();

  // Hands the documents (absolute paths) to a running copy. True when it took them; false
  // when none runs or it did not answer within timeoutMs, and this copy should start.
  static bool HandOver(const QStringList& paths, int timeoutMs = 3000);

  // Becomes the running copy: listens on the socket, taking over one left by a copy that no
  // longer runs (or does not answer). False when the socket cannot be made.
  bool Listen();
  bool IsListening() const;
  void Close();

  // The request's bytes for these paths, and the paths a request's bytes carry (nullopt-like:
  // ok is false for a malformed or incomplete request).
  static QByteArray Encode(const QStringList& paths);
  static QStringList Decode(const QByteArray& bytes, bool* complete, bool* ok);

  // Bounds on a request from the socket.
  static constexpr qsizetype kMaxRequestBytes = 1024 * 1024;
  static constexpr int kMaxPaths = 1000;
  static constexpr qsizetype kMaxPathBytes = 4096;

signals:
  // A request arrived: the documents to open (possibly none) and a wish to come to the front.
  void documentsHandedOver(const QStringList& paths);

private:
  void Accept();
  void Read(QLocalSocket* socket);
  QLocalServer* mServer = nullptr;
};
