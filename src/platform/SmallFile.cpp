/*
 * Opens the file without blocking, uses fstat to reject anything that is not a regular file or is
 * over the bound, then reads into a growing buffer up to one byte past the bound and trims it to
 * what was read. Each outcome is a SmallFile status. SystemError keeps errno for systemMessage.
 */
#include "platform/SmallFile.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString SmallFile::systemMessage() const {
  return status == Status::SystemError ? QString::fromLocal8Bit(std::strerror(err)) : QString();
}

SmallFile ReadSmallFile(const QString& path, qint64 maxBytes, bool cutAtMax) {
  SmallFile out;
  // Clears any partial content, so a failed read never returns bytes.
  auto systemError = [&](int err) {
    out.status = SmallFile::Status::SystemError;
    out.err = err;
    out.bytes.clear();
    return out;
  };
  // An empty path is reported as ENOENT without calling open.
  if (path.isEmpty()) return systemError(ENOENT);
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before fstat rejects it.
  UniqueFd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return systemError(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return systemError(errno);
  if (!S_ISREG(st.st_mode)) {
    out.status = SmallFile::Status::NotRegularFile;
    return out;
  }
  // A negative bound counts as zero.
  maxBytes = qMax<qint64>(0, maxBytes);
  if (st.st_size > maxBytes && !cutAtMax) {
    out.status = SmallFile::Status::TooLarge;
    return out;
  }
  // Reading up to one byte past the bound tells a file that grew since fstat.
  const qint64 limit = maxBytes + 1;
  // A file of 100 bytes with a bound of 1000 starts with 101 bytes of room: one read fills 100 and
  // a second returns 0. A file whose fstat shows 0 starts with 1 byte of room and grows.
  out.bytes.resize(qMin<qint64>(qint64(st.st_size) + 1, limit));
  qint64 total = 0;
  for (;;) {
    if (total == out.bytes.size()) {
      if (total >= limit) break;
      // Doubles the buffer, to at least 4096 bytes and at most the limit.
      out.bytes.resize(qMin<qint64>(qMax<qint64>(total * 2, 4096), limit));
    }
    const ssize_t got = ::read(fd.get(), out.bytes.data() + total, size_t(out.bytes.size() - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemError(errno);
    }
    if (got == 0) break;
    total += got;
  }
  // More than maxBytes means the file grew past the bound after fstat.
  if (total > maxBytes) {
    if (!cutAtMax) {
      out.bytes.clear();
      out.status = SmallFile::Status::TooLarge;
      return out;
    }
    total = maxBytes;
  }
  out.bytes.truncate(total);
  out.bytes.squeeze();
  return out;
}
