/*
 * Creates files, folders, links and FIFOs under a QTemporaryDir whose template comes from an
 * environment variable or the system temp folder. Each creator first makes the missing parent
 * folders and returns the absolute path.
 */
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tempTemplate() {
  const QString base = qEnvironmentVariable("DATOVANE_TEST_TMP", QDir::tempPath());
  // QTemporaryDir replaces the XXXXXX with random characters to name a new folder.
  return base + QStringLiteral("/tree-XXXXXX");
}
}  // namespace

TempTree::TempTree() : mDir(tempTemplate()) {}

// An empty rel stands for the root itself.
QString TempTree::Path(const QString& rel) const { return rel.isEmpty() ? Root() : Root() + u'/' + rel; }

void TempTree::makeParent(const QString& abs) { QDir().mkpath(QFileInfo(abs).absolutePath()); }

QString TempTree::File(const QString& rel, const QByteArray& contents) {
  const QString abs = Path(rel);
  makeParent(abs);
  QFile f(abs);
  // If the file cannot be opened, nothing is written, and the path is still returned.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(contents);
  return abs;
}

QString TempTree::Folder(const QString& rel) {
  const QString abs = Path(rel);
  QDir().mkpath(abs);
  return abs;
}

QString TempTree::Link(const QString& rel, const QString& target) {
  const QString abs = Path(rel);
  makeParent(abs);
  ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(abs).constData());
  return abs;
}

QString TempTree::Fifo(const QString& rel) {
  const QString abs = Path(rel);
  makeParent(abs);
  ::mkfifo(QFile::encodeName(abs).constData(), 0600);
  return abs;
}

bool TempTree::SetModified(const QString& rel, qint64 unixSeconds) {
  struct timespec ts[2];
  // UTIME_OMIT leaves the access time as it is. AT_SYMLINK_NOFOLLOW sets a link's own time rather
  // than its target's.
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = time_t(unixSeconds);
  ts[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, QFile::encodeName(Path(rel)).constData(), ts, AT_SYMLINK_NOFOLLOW) == 0;
}
