#pragma once
// One running copy per user session. The running copy holds a lock in the user's runtime folder
// for its whole life and listens on a local socket beside it; a later start hands its
// documents to it and ends. Whether a copy runs is told by the lock alone: a copy that is slow
// to answer is never taken over, while a socket left by a copy that died (and so freed the
// lock) is. Where no lock can be had at all (something else stands at its place), the copy
// that runs still listens, so that later starts hand over to it; once running, such a copy
// never takes the socket's name from another.
//
// Nothing that arrives on the socket is trusted: peers of another user are refused, and what
// peers may hold is bounded (how many at once, bytes per peer and in all, how long one may stay
// silent or connected). A request carries absolute file paths only, and each path is opened like
// any other document. Whatever goes wrong with the listening socket, the copy listens anew.
//
// The exchange: the sender writes "DATOVANE-OPEN 1\0", then each absolute path (bytes, never
// containing a NUL) followed by "\0", then one more "\0"; the running copy answers "OK\n" at
// once and opens the documents afterwards.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

class SingleInstance : public QObject {
  Q_OBJECT
public:
  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // The socket's path in the user's runtime folder; empty when there is no such folder.
  static QString SocketPath();
  // The lock file beside it; empty when there is no such folder.
  static QString LockPath();

  // What this start is to do after Begin.
  enum class Role {
    Running,      // it is the running copy (listening when the socket could be made)
    HandedOver,   // the running copy took the documents: this start ends
    NoAnswer,     // a copy runs but did not take them within the limit: this start ends
  };
  // Becomes the running copy when no other holds the lock; otherwise hands the documents
  // (absolute paths) to the copy that does, waiting for its answer up to AnswerLimitMs.
  Role Begin(const QStringList& paths);
  static int AnswerLimitMs();
  // A shorter wait, so a test need not sit through the real one; 0 restores it.
  static void SetAnswerLimitForTesting(int ms);

  // One attempt to hand the documents to a listening copy. True when it took them; false when
  // none listens, it turned the request away or did not answer within timeoutMs.
  static bool HandOver(const QStringList& paths, int timeoutMs = 3000);

  // Becomes the running copy: takes the lock and listens on the socket, replacing one that a
  // copy without the lock left. Where no lock can be had, it listens only while the name is
  // free, never taking it from another copy. False when another copy holds the lock or the
  // socket cannot be made.
  bool Listen();
  bool IsListening() const;
  // Stops listening and drops every peer, but keeps the lock: while the program quits, a later
  // start waits for it to end, and Listen takes up again when the quit is called off.
  void Suspend();
  // Stops listening, drops every peer and frees the lock, so the next start runs on its own.
  void Close();

  // The paths split into requests within the bounds below (at least one, possibly empty);
  // a path longer than any file's is left out.
  static QList<QStringList> Requests(const QStringList& paths);
  // The request's bytes for these paths, and the paths a request's bytes carry (nullopt-like:
  // ok is false for a malformed or incomplete request).
  static QByteArray Encode(const QStringList& paths);
  static QStringList Decode(const QByteArray& bytes, bool* complete, bool* ok);

  // Bounds on a request from the socket.
  static constexpr qsizetype kMaxRequestBytes = 1024 * 1024;
  static constexpr int kMaxPaths = 1000;
  static constexpr qsizetype kMaxPathBytes = 4096;
  // Bounds on the peers: how many at once, their unfinished requests together, how long one may
  // send nothing, and how long one may stay at all.
  static constexpr int kMaxPeers = 8;
  static constexpr qsizetype kMaxBufferedBytes = 4 * 1024 * 1024;
  static constexpr int kPeerSilenceMs = 3000;
  static constexpr int kPeerLimitMs = 10000;

signals:
  // A request arrived: the documents to open (possibly none) and a wish to come to the front.
  void documentsHandedOver(const QStringList& paths);

private:
  enum class Lock { Held, Busy, Unavailable };
  struct Peer;
  Lock TakeLock();
  void ReleaseLock();
  // Whether making the socket may take its name from whatever has it now (a dead or hung
  // copy's socket), or only use the name while it is free.
  enum class TakeName { Always, IfFree };
  bool Bind(TakeName take);
  void StopListening();
  void Accept();
  void Read(Peer* peer);
  void Drop(Peer* peer);
  void Sweep();
  void RearmSweep();
  bool NameIsOurs() const;
  void CheckName();

  int mLockFd = -1;
  int mListenFd = -1;
  int mSpareFd = -1;   // given up to take a peer when descriptors run out
  dev_t mSocketDev = 0;
  ino_t mSocketIno = 0;
  QSocketNotifier* mListenNotifier = nullptr;
  QTimer* mSweep = nullptr;   // runs only while there are peers, or the socket is to be made
  QFileSystemWatcher* mFolderWatch = nullptr;
  bool mSuspended = false;
  QList<Peer*> mPeers;
  qsizetype mBuffered = 0;
};
