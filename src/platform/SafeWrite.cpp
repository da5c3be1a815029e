#include "platform/SafeWrite.h"
#include "platform/UniqueFd.h"

#include <QByteArrayView>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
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

QString SystemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString NotRegularText() { return QStringLiteral("Not a regular file"); }

// A new file would get the folder's default access list instead of this one.
bool HasAccessAcl(const QByteArray& path) {
  return ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Writes all the bytes from the start of the file; 0, or the system's error. A buffered writer
// that reports success before its data reached the file is exactly what must not happen here
// (QSaveFile in Qt 6.4 does, for a file over the size limit). *written counts what reached it.
int WriteAll(int fd, QByteArrayView bytes, qint64* written = nullptr) {
  qint64 done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += n;
  }
  if (written) *written = done;
  return err;
}

// Reads up to size bytes from the start of the file; 0, or the system's error.
int ReadAll(int fd, qint64 size, QByteArray* out) {
  out->resize(qsizetype(size));
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out->data() + done, size_t(size - done), off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // shorter than it was a moment ago
    done += n;
  }
  out->truncate(qsizetype(done));
  return 0;
}

// Puts the kept old bytes back over the part of the file a failed save reached, cuts away what
// it added past the old end, and syncs; the reason when that fails. Nothing past the new
// contents was touched. Without a copy (a file the user may write but not read) only a save
// that reached no old byte can be undone.
std::optional<QString> PutBack(int fd, const std::optional<QByteArray>& kept, off_t oldSize,
                               off_t newSize, qint64 reached) {
  const qint64 changed = qMin<qint64>(reached, oldSize);
  if (changed > 0) {
    if (!kept) return QStringLiteral("no copy of them could be read");
    const qsizetype count = qsizetype(qMin<qint64>(changed, kept->size()));
    if (const int err = WriteAll(fd, QByteArrayView(*kept).first(count))) return SystemText(err);
  }
  if (newSize > oldSize && ::ftruncate(fd, oldSize) != 0) return SystemText(errno);
  if (::fsync(fd) != 0) return SystemText(errno);
  return std::nullopt;
}

// Writes the bytes over the file itself: its inode, links, owner, mode and attributes stay.
// Returns the reason on failure.
std::optional<QString> WriteInPlace(int dirFd, const QByteArray& name, const QByteArray& bytes) {
  // Non-blocking and not following a link: a FIFO or a link swapped in since the check is
  // refused instead of waited on or followed. Opened for reading too, to keep the old bytes.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(::openat(dirFd, name.constData(), O_RDWR | flags));
  const bool readable = bool(fd);
  if (!fd && errno == EACCES) fd.reset(::openat(dirFd, name.constData(), O_WRONLY | flags));
  if (!fd) return SystemText(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SystemText(errno);
  if (!S_ISREG(st.st_mode)) return NotRegularText();

  // Only the old bytes the new contents will cover are kept, to be put back should the save
  // fail before the cut: the old file may be any size, the copy is never larger than the save.
  off_t oldSize = st.st_size;
  const off_t newSize = off_t(bytes.size());
  std::optional<QByteArray> kept;
  if (readable) {
    kept.emplace();
    const qint64 wanted = qMin<qint64>(oldSize, newSize);
    if (const int err = ReadAll(fd.get(), wanted, &*kept)) return SystemText(err);
    if (kept->size() < wanted) oldSize = off_t(kept->size());
  }

  // Room for the new contents is taken before any old byte changes, so a full disk, a quota or
  // a size limit ends the save with the file as it was. A file system that cannot reserve
  // space is written without.
  if (newSize > oldSize) {
    int r;
    do r = ::fallocate(fd.get(), 0, 0, newSize); while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int err = errno;
      ::ftruncate(fd.get(), oldSize);  // gives back a part that was taken
      return SystemText(err);
    }
  }

  // Where the room could not be reserved, a copy-on-write file system runs out anyway, the cut
  // or the sync fails, the kept bytes are put back, and the first reason reported.
  qint64 reached = 0;
  auto undo = [&](const QString& why) -> QString {
    const std::optional<QString> lost = PutBack(fd.get(), kept, oldSize, newSize, reached);
    if (!lost) return why;
    return why + QStringLiteral(". The old contents could not be put back (%1): the file may be "
                                "damaged.").arg(*lost);
  };
  if (const int err = WriteAll(fd.get(), bytes, &reached)) return undo(SystemText(err));
  // A shrinking file is cut at once: a sync in between would hold the new bytes in front of the
  // old tail for as long as it takes, and a process killed then leaves that mix behind. Until
  // the cut the old tail is whole, so a refused cut is undone like a refused write.
  const bool cut = newSize < oldSize;
  if (cut && ::ftruncate(fd.get(), newSize) != 0) return undo(SystemText(errno));
  if (::fsync(fd.get()) != 0) {
    // Past the cut the old tail is gone: no copy of it is kept, whatever its size.
    if (cut) return SystemText(errno) + QStringLiteral(". The file may be damaged.");
    return undo(SystemText(errno));
  }
  if (::fstat(fd.get(), &st) != 0) return SystemText(errno);
  if (st.st_size != newSize) return QStringLiteral("The file does not have the length written");
  if (fd.close() != 0) return SystemText(errno);
  return std::nullopt;
}

}  // namespace

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
  auto failText = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  auto fail = [&](int err) { return failText(SystemText(err)); };
  auto succeed = [&] {
    if (error) error->clear();
    return true;
  };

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
    if (!S_ISREG(st.st_mode)) return failText(NotRegularText());
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) return fail(errno);
  } else if (errno != ENOENT) {
    return fail(errno);
  }

  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : target.left(slash));
  const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
  UniqueFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool listable = bool(dirFd);
  // A folder the user may enter but not list still holds files to write.
  if (!dirFd && errno == EACCES)
    dirFd.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return fail(errno);
  if (listable) RemoveStaleTemps(dirFd.get());

  auto writeInPlace = [&] {
    if (const std::optional<QString> why = WriteInPlace(dirFd.get(), name, bytes))
      return failText(*why);
    return succeed();
  };
  // A new file in its place would split the links or lose the access list.
  if (exists && (st.st_nlink > 1 || HasAccessAcl(target))) return writeInPlace();

  // Created with 0666 so that the kernel applies the umask (and a default ACL) as for any new
  // file; a replaced file's own mode is set below.
  QByteArray temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = '.' + name + kSafeWriteTempMarker + RandomSuffix();
    fd.reset(::openat(dirFd.get(), temp.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno != EEXIST) {
      // The folder takes no new file, while the file itself may still be written.
      if (exists && (errno == EACCES || errno == EPERM)) return writeInPlace();
      return fail(errno);
    }
  }
  if (!fd) return fail(EEXIST);
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  auto dropTemp = [&] {
    fd.reset();
    ::unlinkat(dirFd.get(), temp.constData(), 0);
  };
  auto discard = [&](int err) {
    dropTemp();
    return fail(err);
  };

  if (exists) {
    // The new file must have the old one's owner and group; only root may give a file away,
    // and only a member may give it a group, so otherwise the old file is written in place.
    struct stat own {};
    if (::fstat(fd.get(), &own) != 0) return discard(errno);
    if (own.st_uid != st.st_uid || own.st_gid != st.st_gid) {
      if (::fchown(fd.get(), own.st_uid != st.st_uid ? st.st_uid : uid_t(-1),
                   own.st_gid != st.st_gid ? st.st_gid : gid_t(-1)) != 0) {
        dropTemp();
        return writeInPlace();
      }
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return discard(errno);
    CopyUserXattrs(target, fd.get());
  }

  if (const int err = WriteAll(fd.get(), bytes)) return discard(err);
  if (::fsync(fd.get()) != 0) return discard(errno);
  if (fd.close() != 0) return discard(errno);
  if (::renameat(dirFd.get(), temp.constData(), dirFd.get(), name.constData()) != 0) {
    const int err = errno;
    dropTemp();
    // A file mounted in its place cannot be renamed over, only written.
    if (exists && err == EBUSY) return writeInPlace();
    return fail(err);
  }
  ::fsync(dirFd.get());  // the rename itself survives a crash; no error of its own to report
  return succeed();
}
