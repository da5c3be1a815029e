#include "platform/FolderItem.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// What is known of one path. Status, the creation-date attribute and the listing are each read
// at most once until Refresh, so listing and showing a large tree costs one statx and one
// getxattr per item. A folder's listing reads its children's status by name from the open
// folder: one short lookup each instead of a walk down the whole path.
struct FolderItem::Impl {
  QByteArray native;  // absolute path as the file system spells it (names need not be UTF-8)
  QString name;
  QString path;       // decoded on first use: most listed items are never asked for it
  bool pathDone = false;

  bool statDone = false;
  bool exists = false;
  mode_t mode = 0;
  qint64 mtime = 0;
  bool hasBirth = false;
  qint64 btime = 0;
  QString statError;

  bool xattrDone = false;
  bool hasXattr = false;
  qint64 xattrTime = 0;

  bool listed = false;
  std::vector<std::shared_ptr<Impl>> children;
  QString listError;

  explicit Impl(QByteArray n) : native(std::move(n)), name(QFile::decodeName(nameBytes())) {}

  void ensureStat();
  void readStat(int dirFd, const char* at);
  void ensureXattr();
  void readXattr(int dirFd, const char* at);
  void ensureListing();
  QByteArray nameBytes() const;
  const QString& absolutePath() {
    if (!pathDone) {
      path = QFile::decodeName(native);
      pathDone = true;
    }
    return path;
  }
};

namespace {

QString systemError(int err) { return qt_error_string(err); }

// Decimal Unix seconds in ASCII, as written by SetCreationDate; anything else is ignored.
bool parseUnixSeconds(const char* buf, ssize_t len, qint64* out) {
  if (len <= 0 || len > 20) return false;
  ssize_t i = 0;
  bool neg = false;
  if (buf[0] == '-') { neg = true; i = 1; }
  if (i >= len) return false;
  qint64 v = 0;
  for (; i < len; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return false;
    if (v > (qint64(1) << 58)) return false;  // far past any date the program can hold
    v = v * 10 + (buf[i] - '0');
  }
  *out = neg ? -v : v;
  return true;
}

// getxattrat (Linux 6.13) reads an attribute by name inside an open folder; older kernels and C
// libraries lack it, and the attribute is then read by the whole path.
#if defined(__x86_64__) || defined(__aarch64__)
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#endif
#ifdef SYS_getxattrat
struct XattrArgs {
  quint64 value;
  quint32 size;
  quint32 flags;
};
std::atomic<bool> gNoXattrAt{false};
#else
std::atomic<bool> gNoXattrAt{true};
#endif

ssize_t getXattrAt(int dirFd, const char* at, char* buf, size_t size) {
#ifdef SYS_getxattrat
  XattrArgs args{quint64(quintptr(buf)), quint32(size), 0};
  const long n = ::syscall(SYS_getxattrat, dirFd, at, AT_SYMLINK_NOFOLLOW,
                           FolderItem::CreationDateAttribute, &args, sizeof args);
  // Not there, or refused by a sandbox's filter: stop asking.
  if (n < 0 && (errno == ENOSYS || errno == EPERM)) gNoXattrAt = true;
  return ssize_t(n);
#else
  Q_UNUSED(dirFd); Q_UNUSED(at); Q_UNUSED(buf); Q_UNUSED(size);
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

void FolderItem::Impl::ensureStat() {
  if (statDone) return;
  readStat(AT_FDCWD, native.constData());
}

// The item's status, found as `at` (a name inside the open folder dirFd, or the whole path).
void FolderItem::Impl::readStat(int dirFd, const char* at) {
  statDone = true;
  exists = false;
  hasBirth = false;
  statError.clear();
  struct statx stx {};
  int rc = statx(dirFd, at, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                 STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_BTIME, &stx);
  if (rc == 0) {
    exists = true;
    mode = stx.stx_mode;
    mtime = stx.stx_mtime.tv_sec;
    if (stx.stx_mask & STATX_BTIME) {
      hasBirth = true;
      btime = stx.stx_btime.tv_sec;
    }
    return;
  }
  int err = errno;
  if (err == ENOSYS) {
    struct stat st {};
    if (::fstatat(dirFd, at, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      exists = true;
      mode = st.st_mode;
      mtime = st.st_mtim.tv_sec;
      return;
    }
    err = errno;
  }
  if (err != ENOENT && err != ENOTDIR) statError = systemError(err);
}

void FolderItem::Impl::ensureXattr() {
  if (xattrDone) return;
  xattrDone = true;
  hasXattr = false;
  char buf[32];
  const ssize_t n = ::lgetxattr(native.constData(), CreationDateAttribute, buf, sizeof buf);
  hasXattr = parseUnixSeconds(buf, n, &xattrTime);
}

// The attribute read by name inside the open folder. Only an answer that says what the item holds
// (a value, or no such attribute) is kept; on any other failure ensureXattr asks by path later.
void FolderItem::Impl::readXattr(int dirFd, const char* at) {
  char buf[32];
  const ssize_t n = getXattrAt(dirFd, at, buf, sizeof buf);
  if (n < 0 && errno != ENODATA && errno != ENOTSUP && errno != ERANGE) return;
  xattrDone = true;
  hasXattr = parseUnixSeconds(buf, n, &xattrTime);
}

void FolderItem::Impl::ensureListing() {
  if (listed) return;
  listed = true;
  children.clear();
  listError.clear();
  ensureStat();
  if (!exists || !S_ISDIR(mode)) return;
  // O_NOFOLLOW: should the folder have been swapped for a link since lstat, it is not entered.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) { listError = systemError(errno); return; }
  DIR* dir = ::fdopendir(fd);
  if (!dir) { listError = systemError(errno); ::close(fd); return; }
  const QByteArray prefix = native == "/" ? native : native + '/';
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0)) continue;
    children.push_back(std::make_shared<Impl>(prefix + QByteArray(n)));
  }
  if (errno != 0) listError = systemError(errno);
  // Whoever lists a folder reads its children next: their status is read now, by name from
  // the folder just opened, never following a link.
  const int at = ::dirfd(dir);
  const qsizetype skip = prefix.size();
  for (const auto& child : children) {
    child->readStat(at, child->native.constData() + skip);
    if (child->exists && !gNoXattrAt) child->readXattr(at, child->native.constData() + skip);
  }
  ::closedir(dir);
  std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    const int c = a->name.compare(b->name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a->native < b->native;
  });
}

QByteArray FolderItem::Impl::nameBytes() const {
  if (native == "/") return native;
  return native.mid(native.lastIndexOf('/') + 1);
}

FolderItem::FolderItem(const QString& path) {
  const QString abs = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
  d = std::make_shared<Impl>(QFile::encodeName(QDir::cleanPath(abs)));
}

FolderItem FolderItem::FromNativePath(const QByteArray& absolutePath) {
  if (!absolutePath.startsWith('/') || absolutePath.contains('\0')) return {};
  // Cleaned as QDir::cleanPath does, but on the bytes themselves.
  QList<QByteArray> parts;
  for (const QByteArray& part : absolutePath.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(part);
  }
  return FolderItem(std::make_shared<Impl>('/' + parts.join('/')));
}

FolderItem::Impl& FolderItem::impl() const {
  if (!d) throw NilObjectException(QStringLiteral("FolderItem is nil"));
  return *d;
}

QString FolderItem::Name() const { return impl().name; }
QString FolderItem::DisplayName() const { return Name(); }
QString FolderItem::AbsolutePath() const { return impl().absolutePath(); }

FolderItem FolderItem::Parent() const {
  const QByteArray& n = impl().native;
  if (n == "/" || n.isEmpty()) return {};
  const qsizetype slash = n.lastIndexOf('/');
  return FolderItem(std::make_shared<Impl>(slash <= 0 ? QByteArray("/") : n.left(slash)));
}

FolderItem FolderItem::Child(const QString& name) const {
  Impl& i = impl();
  // A child is one name inside this folder, never a path that leads elsewhere.
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
    return {};
  const QByteArray prefix = i.native == "/" ? i.native : i.native + '/';
  return FolderItem(std::make_shared<Impl>(prefix + QFile::encodeName(name)));
}

bool FolderItem::Exists() const { Impl& i = impl(); i.ensureStat(); return i.exists; }
bool FolderItem::Directory() const { Impl& i = impl(); i.ensureStat(); return i.exists && S_ISDIR(i.mode); }
bool FolderItem::Alias() const { Impl& i = impl(); i.ensureStat(); return i.exists && S_ISLNK(i.mode); }
bool FolderItem::IsRegularFile() const { Impl& i = impl(); i.ensureStat(); return i.exists && S_ISREG(i.mode); }
bool FolderItem::Visible() const {
  const QByteArray& n = impl().native;
  const qsizetype slash = n.lastIndexOf('/');
  return !(slash + 1 < n.size() && n.at(slash + 1) == '.');
}

int FolderItem::Count() const {
  Impl& i = impl();
  i.ensureListing();
  return int(std::min<size_t>(i.children.size(), size_t(INT_MAX)));
}

FolderItem FolderItem::TrueItem(int index) const {
  Impl& i = impl();
  i.ensureListing();
  if (index < 1 || size_t(index) > i.children.size()) return {};
  return FolderItem(i.children[size_t(index) - 1]);
}

Date FolderItem::ModificationDate() const {
  Impl& i = impl();
  i.ensureStat();
  if (!i.exists) return Date::FromTotalSeconds(0);
  return Date::FromUnixTime(i.mtime);
}

Date FolderItem::CreationDate() const {
  Impl& i = impl();
  i.ensureStat();
  if (!i.exists) return Date::FromTotalSeconds(0);
  i.ensureXattr();
  if (i.hasXattr) return Date::FromUnixTime(i.xattrTime);
  if (i.hasBirth) return Date::FromUnixTime(i.btime);
  return Date::FromUnixTime(i.mtime);
}

bool FolderItem::UnixDates(qint64* modified, qint64* created) const {
  Impl& i = impl();
  i.ensureStat();
  if (!i.exists) {
    *modified = *created = Date::FromTotalSeconds(0).ToUnixTime();
    return false;
  }
  i.ensureXattr();
  *modified = i.mtime;
  *created = i.hasXattr ? i.xattrTime : (i.hasBirth ? i.btime : i.mtime);
  return true;
}

namespace {
void setError(QString* error, const QString& text) {
  if (error) *error = text;
}
QString keptOtherText(qint64 readBack, const Date& wanted) {
  return QStringLiteral("The file system kept %1 instead of %2.")
      .arg(Date::FromUnixTime(readBack).SQLDateTime(), wanted.SQLDateTime());
}
}  // namespace

bool FolderItem::SetModificationDate(const Date& date, QString* error) {
  Impl& i = impl();
  const qint64 t = date.ToUnixTime();
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
  ts[1].tv_sec = time_t(t);
  ts[1].tv_nsec = 0;
  const int rc = ::utimensat(AT_FDCWD, i.native.constData(), ts, AT_SYMLINK_NOFOLLOW);
  const int err = errno;
  i.statDone = false;
  i.ensureStat();
  if (rc != 0) { setError(error, systemError(err)); return false; }
  // Some file systems take a date they cannot hold and store another one (ext4 keeps 9999 as 2446).
  if (!i.exists) { setError(error, systemError(ENOENT)); return false; }
  if (i.mtime != t) { setError(error, keptOtherText(i.mtime, date)); return false; }
  setError(error, {});
  return true;
}

bool FolderItem::SetCreationDate(const Date& date, QString* error) {
  Impl& i = impl();
  const qint64 t = date.ToUnixTime();
  const QByteArray value = QByteArray::number(t);
  const int rc = ::lsetxattr(i.native.constData(), CreationDateAttribute, value.constData(),
                             size_t(value.size()), 0);
  const int err = errno;
  i.xattrDone = false;
  i.ensureXattr();
  if (rc != 0) {
    // Links, FIFOs and devices take no user attributes (nor do some file systems).
    i.ensureStat();
    const bool special = err == EPERM && i.exists && !S_ISREG(i.mode) && !S_ISDIR(i.mode);
    setError(error, special ? QStringLiteral("This kind of item cannot keep a creation date (%1).").arg(systemError(err))
                            : systemError(err));
    return false;
  }
  if (!i.hasXattr || i.xattrTime != t) {
    setError(error, i.hasXattr ? keptOtherText(i.xattrTime, date)
                               : QStringLiteral("The creation date could not be read back."));
    return false;
  }
  setError(error, {});
  return true;
}

void FolderItem::Refresh() {
  Impl& i = impl();
  i.statDone = false;
  i.xattrDone = false;
  i.listed = false;
  i.children.clear();
  i.listError.clear();
}

QString FolderItem::LastError() const {
  Impl& i = impl();
  return i.statError.isEmpty() ? i.listError : i.statError;
}

bool FolderItem::Delete(QString* error) {
  Impl& i = impl();
  i.ensureStat();
  const bool dir = i.exists && S_ISDIR(i.mode);
  const int rc = dir ? ::rmdir(i.native.constData()) : ::unlink(i.native.constData());
  const int err = errno;
  Refresh();
  if (rc != 0) { setError(error, systemError(err)); return false; }
  setError(error, {});
  return true;
}
