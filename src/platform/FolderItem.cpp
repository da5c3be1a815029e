#include "platform/FolderItem.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// What is known of one path. Status, the creation-date attribute and the listing are each read
// at most once until Refresh, so listing and showing a large tree costs one statx and one
// getxattr per item.
struct FolderItem::Impl {
  QByteArray native;  // absolute path as the file system spells it (names need not be UTF-8)
  QString path;
  QString name;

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

  explicit Impl(QByteArray n)
      : native(std::move(n)), path(QFile::decodeName(native)), name(QFile::decodeName(nameBytes())) {}

  void ensureStat();
  void ensureXattr();
  void ensureListing();
  QByteArray nameBytes() const;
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

}  // namespace

void FolderItem::Impl::ensureStat() {
  if (statDone) return;
  statDone = true;
  exists = false;
  hasBirth = false;
  statError.clear();
  struct statx stx {};
  int rc = statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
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
    if (::lstat(native.constData(), &st) == 0) {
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

FolderItem::Impl& FolderItem::impl() const {
  if (!d) throw NilObjectException(QStringLiteral("FolderItem is nil"));
  return *d;
}

QString FolderItem::Name() const { return impl().name; }
QString FolderItem::DisplayName() const { return Name(); }
QString FolderItem::AbsolutePath() const { return impl().path; }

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
bool FolderItem::Visible() const { return !impl().nameBytes().startsWith('.'); }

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
