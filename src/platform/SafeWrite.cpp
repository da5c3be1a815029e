#include "platform/SafeWrite.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A temporary file untouched this long whose writer holds no lock on it is a leftover.
constexpr time_t kStaleSeconds = 60;

bool IsOurTempName(const char* name) {
  if (name[0] != '.') return false;
  const char* marker = std::strstr(name + 1, kSafeWriteTempMarker);
  if (!marker || marker == name + 1) return false;
  const char* suffix = marker + sizeof(kSafeWriteTempMarker) - 1;
  return std::strlen(suffix) == 6;
}

// Removes temporary files of earlier saves in this folder whose writer is gone: each writer
// holds a lock on its file until it is renamed, and the lock dies with the process.
void RemoveStaleTemps(int dirFd) {
  UniqueFd listFd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listFd) return;
  UniqueDir dir(::fdopendir(listFd.get()));
  if (!dir) return;
  listFd.release();  // the stream owns it now
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!IsOurTempName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < kStaleSeconds) continue;
    UniqueFd fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer is still at work
    ::unlinkat(dirFd, entry->d_name, 0);
  }
}

// Copies the user namespace extended attributes of a file to the new one; a file system
// without them has nothing to copy.
void CopyUserXattrs(const QByteArray& from, int toFd) {
  const ssize_t size = ::listxattr(from.constData(), nullptr, 0);
  if (size <= 0) return;
  QByteArray names(size, '\0');
  const ssize_t got = ::listxattr(from.constData(), names.data(), size_t(names.size()));
  if (got <= 0) return;
  for (qsizetype at = 0; at < got;) {
    const char* name = names.constData() + at;
    const size_t length = std::strlen(name);
    at += qsizetype(length) + 1;
    if (std::strncmp(name, "user.", 5) != 0) continue;
    const ssize_t valueSize = ::getxattr(from.constData(), name, nullptr, 0);
    if (valueSize < 0) continue;
    QByteArray value(valueSize, '\0');
    const ssize_t valueGot = ::getxattr(from.constData(), name, value.data(), size_t(value.size()));
    if (valueGot < 0) continue;
    ::fsetxattr(toFd, name, value.constData(), size_t(valueGot), 0);
  }
}

QByteArray RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray s(6, '\0');
  for (char& c : s) c = kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))];
  return s;
}

}  // namespace

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
  auto failText = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  auto fail = [&](int err) { return failText(QString::fromLocal8Bit(std::strerror(err))); };

  QByteArray target = QFile::encodeName(path);
  if (target.isEmpty()) return fail(ENOENT);
  struct stat st {};
  bool exists = false;
  if (::lstat(target.constData(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      // Dotfile managers keep such links: replace the file it leads to, never create one.
      char* real = ::realpath(target.constData(), nullptr);
      if (!real) return fail(errno);
      target = real;
      std::free(real);
      if (::stat(target.constData(), &st) != 0) return fail(errno);
    }
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return failText(QStringLiteral("Not a regular file"));
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) return fail(errno);
  } else if (errno != ENOENT) {
    return fail(errno);
  }

  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : target.left(slash));
  const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
  UniqueFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return fail(errno);
  RemoveStaleTemps(dirFd.get());

  // Created with 0666 so that the kernel applies the umask (and a default ACL) as for any new
  // file; a replaced file's own mode is set below.
  QByteArray temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = '.' + name + kSafeWriteTempMarker + RandomSuffix();
    fd.reset(::openat(dirFd.get(), temp.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno != EEXIST) return fail(errno);
  }
  if (!fd) return fail(EEXIST);
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  auto discard = [&](int err) {
    fd.reset();
    ::unlinkat(dirFd.get(), temp.constData(), 0);
    return fail(err);
  };

  if (exists) {
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return discard(errno);
    CopyUserXattrs(target, fd.get());
  }

  // A buffered writer that reports success before its data reached the file is exactly what
  // must not happen here (QSaveFile in Qt 6.4 does, for a file over the size limit).
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return discard(errno);
    }
    done += n;
  }
  if (::fsync(fd.get()) != 0) return discard(errno);
  if (fd.close() != 0) return discard(errno);
  if (::renameat(dirFd.get(), temp.constData(), dirFd.get(), name.constData()) != 0)
    return discard(errno);
  ::fsync(dirFd.get());  // the rename itself survives a crash; no error of its own to report
  if (error) error->clear();
  return true;
}
