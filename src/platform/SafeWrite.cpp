#include "platform/SafeWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
  auto fail = [&](int err) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(err));
    return false;
  };

  QString targetPath = path;
  const QFileInfo info(path);
  if (info.isSymLink() && !info.symLinkTarget().isEmpty()) targetPath = info.symLinkTarget();
  const QByteArray target = QFile::encodeName(targetPath);

  // A buffered writer that reports success before its data reached the file is exactly what
  // must not happen here (QSaveFile in Qt 6.4 does, for a file over the size limit).
  QByteArray temp = target + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat st {};
  const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);

  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temp.constData());
      return fail(err);
    }
    done += n;
  }
  const bool synced = ::fsync(fd) == 0;
  int err = synced ? 0 : errno;
  if (::close(fd) != 0 && synced) err = errno;
  if (err != 0) {
    ::unlink(temp.constData());
    return fail(err);
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    err = errno;
    ::unlink(temp.constData());
    return fail(err);
  }
  if (error) error->clear();
  return true;
}
