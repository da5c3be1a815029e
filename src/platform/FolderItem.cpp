#include "platform/FolderItem.h"
#include "platform/Exceptions.h"
#include "platform/XattrAt.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Which folder a read found, shared by the items listed in it and by the folder's own item: a
// run can tell whether a path still leads there. Counted by hand, as a shared_ptr would make
// every item of a large list a size class larger.
struct FolderMark {
  FolderId id;
  std::atomic<quint32> refs{1};
  // Which read it was, never 0: a freed mark's memory may be taken by the next one, its number
  // is not. It fills what would be padding; four billion reads are more than a session makes.
  quint32 serial = 0;
};

static_assert(sizeof(FolderMark) == 24, "the number must not make every mark larger");

std::atomic<quint32> gLastSerial{0};

quint32 NextSerial() {
  quint32 serial = gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  while (serial == 0) serial = gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  return serial;
}

class MarkRef {
public:
  MarkRef() = default;
  explicit MarkRef(const FolderId& id) : p(new FolderMark{id, {1}, NextSerial()}) {}
  MarkRef(const MarkRef& o) noexcept : p(o.p) {
    if (p) p->refs.fetch_add(1, std::memory_order_relaxed);
  }
  MarkRef& operator=(MarkRef o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~MarkRef() {
    if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
  }
  const FolderId* get() const { return p ? &p->id : nullptr; }
  quint32 serial() const { return p ? p->serial : 0; }
  explicit operator bool() const { return p != nullptr; }

private:
  FolderMark* p = nullptr;
};

}  // namespace

// What is known of one path. Status, the creation-date attribute and the listing are each read
// at most once until Refresh, so listing a large tree costs one statx per item, and showing it
// a getxattr per row shown. A folder's listing reads its children's status by name from the
// open folder: one short lookup each instead of a walk down the whole path.
// A list may hold a million of these: what only some items need (a folder's listing, an error,
// the path as text) lives apart, and the name is decoded from the path when asked for.
struct FolderItem::Impl {
  struct Extra {
    QString path;       // decoded on first use (pathDone)
    QString statError;
    QString listError;
    std::vector<std::shared_ptr<Impl>> children;
    MarkRef self;       // a folder: which one it was when first read, or listed (selfListed)
  };

  QByteArray native;  // absolute path as the file system spells it (names need not be UTF-8)
  qint64 mtime = 0;
  qint64 btime = 0;
  qint64 xattrTime = 0;
  std::unique_ptr<Extra> extra;
  MarkRef folder;          // the folder it was listed in, as the read found it
  qint32 nameStart = 0;    // where the last component begins in native
  quint16 mode = 0;        // statx's stx_mode: the type and permission bits
  bool statDone : 1 = false;
  bool exists : 1 = false;
  // The first reading that found the item fixes its kind: a real folder, or anything else. A
  // name that holds another kind of item later is another item, never this one.
  bool seenDir : 1 = false;
  bool seenOther : 1 = false;
  bool noXattrFs : 1 = false;  // its file system keeps no user extended attributes
  bool hasBirth : 1 = false;
  bool xattrDone : 1 = false;
  bool hasXattr : 1 = false;
  bool xattrRefused : 1 = false;   // its last read was refused: what it holds is unknown
  bool listed : 1 = false;
  bool otherNames : 1 = false;   // a file with more than one name (hard links)
  bool pathDone : 1 = false;
  bool selfListed : 1 = false;

  explicit Impl(QByteArray n) : native(std::move(n)) {
    nameStart = native == "/" ? 0 : qint32(native.lastIndexOf('/') + 1);
  }

  Extra& more() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
  QString statError() const { return extra ? extra->statError : QString(); }
  QString listError() const { return extra ? extra->listError : QString(); }
  void setStatError(const QString& text) {
    if (extra || !text.isEmpty()) more().statError = text;
  }
  void setListError(const QString& text) {
    if (extra || !text.isEmpty()) more().listError = text;
  }
  // Its folder could not be reached: the item reads as gone, for that reason.
  void unreachable(const QString& why) {
    statDone = true;
    exists = false;
    setStatError(why);
  }
  size_t childCount() const { return extra ? extra->children.size() : 0; }
  // Drops a cached listing (and its children, where nothing else holds them).
  void dropListing() {
    listed = false;
    if (extra) {
      std::vector<std::shared_ptr<Impl>>().swap(extra->children);
      extra->listError.clear();
    }
  }

  void ensureStat();
  // Which folder it is, as this reading found it, when found is given.
  void readStat(int dirFd, const char* at, FolderId* found = nullptr);
  const FolderId* selfId() const { return extra ? extra->self.get() : nullptr; }
  // Whether a reading found the folder recorded as this one's own; the first reading records
  // it. The folder a listing opens is the one that counts: it replaces what a status alone
  // found (a folder that mounts something when opened is another folder before).
  bool sameSelf(const FolderId& id, bool listing) {
    const FolderId* known = selfId();
    if (known && *known == id) {
      selfListed = selfListed || listing;
      return true;
    }
    if (known && (!listing || selfListed)) return false;
    more().self = MarkRef(id);
    selfListed = listing;
    return true;
  }
  // Before a write through dirFd, its folder's descriptor: whether the item is still the folder
  // recorded as this one's own; else *why says what is there now. Any other item is taken as
  // its status was read last: a run reads that through the same folder right before the writes
  // (Reread, ReadStatus), which refuse another kind of item, so a file costs no look of its own.
  bool stillSelf(FolderAccess& folders, int dirFd, QString* why) const;
  // Why the item the last reading found is not of the kind first found under its name (a link
  // or a file where a folder was, a folder where anything else was); empty when it is.
  QString otherKind() const;
  void ensureXattr();
  void readXattrIn(int dirFd, QByteArrayView dirPath, const char* at);
  // What a read of the attribute gave: n bytes in buf, or -1 with err.
  void tookXattr(const char* buf, ssize_t n, int err);
  // Nothing to read: an item gone, or one that takes no user attributes.
  void noXattr() {
    xattrDone = true;
    hasXattr = false;
    xattrRefused = false;
  }
  void ensureListing();
  void listFrom(int dirFd, bool status = true);
  QString name() const { return QFile::decodeName(native.constData() + nameStart); }
  // The folder holding the item and the item's name inside it ("/" is "." inside "/").
  QByteArrayView parentPath() const {
    return nameStart <= 1 ? QByteArrayView("/") : QByteArrayView(native).first(nameStart - 1);
  }
  const char* nameAt() const {
    if (native == "/") return ".";
    return native.constData() + nameStart;
  }
  const QString& absolutePath() {
    Extra& e = more();
    if (!pathDone) {
      e.path = QFile::decodeName(native);
      pathDone = true;
    }
    return e.path;
  }
};

// A list may hold a million items: what would make each one larger needs room found first.
static_assert(sizeof(void*) != 8 || sizeof(FolderItem::Impl) <= 72, "every item would grow");

namespace {

QString systemError(int err) { return qt_error_string(err); }

// What one status reading tells.
struct Status {
  quint32 mode = 0;
  qint64 mtime = 0;
  bool hasBirth = false;
  qint64 btime = 0;
  quint64 links = 0;
  FolderId id;
};

// The status of `at` (a name inside the open folder dirFd, or a whole path), never following a
// link: statx, or fstatat where the kernel has none. 0, or the error.
int StatAt(int dirFd, const char* at, unsigned mask, Status* out) {
  struct statx stx {};
  if (statx(dirFd, at, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &stx) == 0) {
    out->mode = stx.stx_mode;
    out->mtime = stx.stx_mtime.tv_sec;
    out->hasBirth = stx.stx_mask & STATX_BTIME;
    out->btime = stx.stx_btime.tv_sec;
    out->links = stx.stx_nlink;
    out->id = {quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor)), stx.stx_ino};
    return 0;
  }
  if (errno != ENOSYS) return errno;
  struct stat st {};
  if (::fstatat(dirFd, at, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  out->mode = st.st_mode;
  out->mtime = st.st_mtim.tv_sec;
  out->hasBirth = false;
  out->links = st.st_nlink;
  out->id = {quint64(st.st_dev), quint64(st.st_ino)};
  return 0;
}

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

// Where the kernel has no getxattrat, the folder is reached through /proc/self/fd, and without
// /proc by its whole path once that path is checked to lead to the same folder.
std::atomic<bool> gNoXattrAt{!kHaveXattrAt};
std::atomic<bool> gNoOpenat2{false};
std::atomic<int> gProcFd{-1};   // -1 not looked at yet, 0 missing, 1 there
// Taken away by tests only.
std::atomic<bool> gSeamNoOpenat2{false};
std::atomic<bool> gSeamNoXattrAt{false};
std::atomic<bool> gSeamNoProcFd{false};

FolderItemSeams::WriteFault gWriteFault;

// The error a test asks a write to fail with, or 0.
int InjectedFault(const QByteArray& native, bool creation) {
  return gWriteFault ? gWriteFault(QFile::decodeName(native), creation) : 0;
}

bool XattrAtAvailable() { return !gNoXattrAt && !gSeamNoXattrAt; }

ssize_t XattrAtCall(bool set, int dirFd, const char* at, char* buf, size_t size) {
  return XattrAt(set, dirFd, at, FolderItem::CreationDateAttribute, buf, size);
}

bool ProcFdAvailable() {
  if (gSeamNoProcFd) return false;
  int known = gProcFd;
  if (known < 0) {
    known = ::access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
    gProcFd = known;
  }
  return known == 1;
}

// Opens the folder at `rest` (relative to base, or absolute with AT_FDCWD) as an O_PATH
// descriptor without following a link on any component; a link gives ELOOP.
int OpenFolderAt(int base, const char* rest) {
  if (!gNoOpenat2 && !gSeamNoOpenat2) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = int(::syscall(SYS_openat2, base, rest, &how, sizeof how));
    if (fd >= 0) return fd;
    if (errno == ENOSYS || errno == EPERM) gNoOpenat2 = true;   // old kernel, or a sandbox
    else if (errno != ENAMETOOLONG) return -1;
  }
  // One component at a time; each one must be a real folder.
  UniqueFd cur;
  if (rest[0] == '/') {
    cur.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!cur) return -1;
  }
  const char* p = rest;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != '/') ++end;
    const QByteArray name(p, end - p);
    p = end;
    const int from = cur ? cur.get() : base;
    UniqueFd next(::openat(from, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -1;
    struct stat st {};
    if (::fstat(next.get(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) { errno = ELOOP; return -1; }
    if (!S_ISDIR(st.st_mode)) { errno = ENOTDIR; return -1; }
    cur = std::move(next);
  }
  if (!cur) return ::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return cur.release();
}

// The creation-date attribute of `at` inside the open folder dirFd (whose path is dirPath),
// never following a link at `at`. Set when value is given, else read into buf. A folder whose
// path no longer leads to dirFd gives ELOOP.
ssize_t CreationXattr(bool set, int dirFd, QByteArrayView dirPath, const char* at, char* buf,
                      size_t size) {
  if (XattrAtAvailable()) {
    const ssize_t n = XattrAtCall(set, dirFd, at, buf, size);
    if (n >= 0) return n;
    const int err = errno;
    if (err == ENOSYS || (!set && err == EPERM)) {
      gNoXattrAt = true;   // not in this kernel, or refused by a sandbox's filter
    } else if (!(set && err == EPERM)) {
      errno = err;
      return n;
    }
    // A refused set is asked again the other way: a filter may refuse only the new call.
  }
  char path[PATH_MAX];
  if (ProcFdAvailable()) {
    if (std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirFd, at) >= int(sizeof path)) {
      errno = ENAMETOOLONG;
      return -1;
    }
  } else {
    // By path: only while that path still leads, without a link, to the folder we hold.
    UniqueFd again(OpenFolderAt(AT_FDCWD, dirPath.toByteArray().constData()));
    struct stat held {}, now {};
    if (!again || ::fstat(dirFd, &held) != 0 || ::fstat(again.get(), &now) != 0 ||
        held.st_dev != now.st_dev || held.st_ino != now.st_ino) {
      errno = ELOOP;
      return -1;
    }
    const int n = dirPath == "/" ? std::snprintf(path, sizeof path, "/%s", at)
                                 : std::snprintf(path, sizeof path, "%.*s/%s",
                                                 int(dirPath.size()), dirPath.data(), at);
    if (n >= int(sizeof path)) {
      errno = ENAMETOOLONG;
      return -1;
    }
  }
  if (set) return ::lsetxattr(path, FolderItem::CreationDateAttribute, buf, size, 0);
  return ::lgetxattr(path, FolderItem::CreationDateAttribute, buf, size);
}

bool IsSameOrAncestor(QByteArrayView folder, QByteArrayView path) {
  if (folder == "/") return path.startsWith('/');
  return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == '/');
}

QString LinkText() { return QStringLiteral("a link cannot keep a creation date"); }
QString KindText() { return QStringLiteral("this kind of item cannot keep a creation date"); }
QString FileSystemText() { return QStringLiteral("this file system cannot keep a creation date"); }
QString UnreadableText() { return QStringLiteral("its creation date could not be read"); }

// What stands under a listed item's name now, of another kind than the item.
QString OtherKindText(mode_t now) {
  if (S_ISDIR(now)) return QStringLiteral("the item was replaced by a folder");
  if (S_ISREG(now)) return QStringLiteral("the folder was replaced by a file");
  return QStringLiteral("the folder was replaced by another kind of item");
}

// Whether a failed read of the attribute leaves its value unknown: not so where there is none,
// where the file system keeps none, where it is too long to be one of ours, or where the item or
// its folder is gone (the writes say so).
bool XattrReadRefused(ssize_t n, int err) {
  if (n >= 0) return false;
  switch (err) {
    case ENODATA:
    case ENOTSUP:
    case ERANGE:
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return false;
    default: return true;
  }
}

}  // namespace

void FolderItem::Impl::ensureStat() {
  if (statDone) return;
  readStat(AT_FDCWD, native.constData());
}

// The item's status, found as `at` (a name inside the open folder dirFd, or the whole path).
// The first reading that finds a folder records which one it is.
void FolderItem::Impl::readStat(int dirFd, const char* at, FolderId* found) {
  statDone = true;
  exists = false;
  hasBirth = false;
  setStatError({});
  Status st;
  const int err = StatAt(dirFd, at,
                         STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_BTIME | STATX_INO | STATX_NLINK,
                         &st);
  if (err == 0) {
    exists = true;
    mode = quint16(st.mode);
    mtime = st.mtime;
    otherNames = !S_ISDIR(mode) && st.links > 1;
    if (st.hasBirth) {
      hasBirth = true;
      btime = st.btime;
    }
    if (S_ISDIR(mode)) {
      if (!seenOther) {
        seenDir = true;
        if (!selfId()) more().self = MarkRef(st.id);
      }
      if (found) *found = st.id;
    } else if (!seenDir) {
      seenOther = true;
    }
    return;
  }
  if (err != ENOENT && err != ENOTDIR) setStatError(systemError(err));
}

bool FolderItem::Impl::stillSelf(FolderAccess& folders, int dirFd, QString* why) const {
  const FolderId* known = selfId();
  if (!known) return true;
  Status now;
  if (StatAt(dirFd, nameAt(), STATX_TYPE | STATX_INO, &now) != 0) return true;  // gone: the write says so
  if (S_ISLNK(now.mode)) {
    *why = FolderAccess::ReplacedByLinkText();
    return false;
  }
  if (!S_ISDIR(now.mode)) {
    *why = OtherKindText(now.mode);
    return false;
  }
  if (now.id == *known) return true;
  *why = FolderAccess::ReplacedByFolderText();
  folders.NoteReplaced(native);
  return false;
}

QString FolderItem::Impl::otherKind() const {
  if (!exists) return {};
  if (seenDir && S_ISLNK(mode)) return FolderAccess::ReplacedByLinkText();
  if (seenDir ? !S_ISDIR(mode) : seenOther && S_ISDIR(mode)) return OtherKindText(mode);
  return {};
}

void FolderItem::Impl::ensureXattr() {
  if (xattrDone) return;
  char buf[32];
  const ssize_t n = ::lgetxattr(native.constData(), CreationDateAttribute, buf, sizeof buf);
  tookXattr(buf, n, errno);
}

// The attribute read through the item's folder.
void FolderItem::Impl::readXattrIn(int dirFd, QByteArrayView dirPath, const char* at) {
  char buf[32];
  const ssize_t n = CreationXattr(false, dirFd, dirPath, at, buf, sizeof buf);
  tookXattr(buf, n, errno);
}

// Whatever goes wrong reads as no attribute: the birth time or the modification date stands in.
// A refused read is noted (CannotKeepCreationDate names it), so that a run writes nothing over a
// value nobody could see.
void FolderItem::Impl::tookXattr(const char* buf, ssize_t n, int err) {
  xattrDone = true;
  if (n < 0 && err == ENOTSUP) noXattrFs = true;
  xattrRefused = XattrReadRefused(n, err);
  hasXattr = parseUnixSeconds(buf, n, &xattrTime);
}

void FolderItem::Impl::ensureListing() {
  if (listed) return;
  dropListing();
  listed = true;
  ensureStat();
  if (!exists || !S_ISDIR(mode)) return;
  // O_NOFOLLOW: should the folder have been swapped for a link since lstat, it is not entered.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) { setListError(systemError(errno)); return; }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !sameSelf({quint64(st.st_dev), quint64(st.st_ino)}, true)) {
    setListError(FolderAccess::ReplacedByFolderText());
    ::close(fd);
    return;
  }
  listFrom(fd);
}

// Reads the children of the folder open as fd (taken over and closed; the folder recorded as
// this one's own), with their status unless told otherwise. Their creation-date attribute is
// left until someone asks for it: a list shows a screenful of them at a time.
void FolderItem::Impl::listFrom(int fd, bool status) {
  UniqueDir dir(::fdopendir(fd));
  if (!dir) { setListError(systemError(errno)); ::close(fd); return; }
  // The names come first and are sorted; the children are then made in the order they are
  // shown, so a pass over a large list walks memory front to back instead of in the folder's
  // hash order, one cache miss per item.
  struct Name {
    qsizetype at;      // in names, NUL-terminated
    qsizetype size;
    QString decoded;   // null for a plain ASCII name
  };
  QByteArray names;
  std::vector<Name> entries;
  errno = 0;
  while (struct dirent* e = ::readdir(dir.get())) {
    const char* n = e->d_name;
    if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0)) continue;
    const qsizetype len = qsizetype(std::strlen(n));
    entries.push_back({names.size(), len, {}});
    names.append(n, len).append('\0');
  }
  if (errno != 0) setListError(systemError(errno));
  const char* base = names.constData();
  for (Name& e : entries)
    for (const char* c = base + e.at; *c; ++c)
      if (static_cast<unsigned char>(*c) >= 0x80) {
        e.decoded = QFile::decodeName(base + e.at);
        break;
      }
  // Sorted by the names as shown, ignoring case. Plain ASCII names, by far the most common,
  // compare as they are; any other name was decoded once above.
  std::sort(entries.begin(), entries.end(), [base](const Name& a, const Name& b) {
    int c = 0;
    if (a.decoded.isNull() && b.decoded.isNull()) {
      // What QString's case-insensitive comparison gives for ASCII: letters folded to lower case.
      const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch; };
      const char* x = base + a.at;
      const char* y = base + b.at;
      while (*x && fold(*x) == fold(*y)) ++x, ++y;
      c = int(static_cast<unsigned char>(fold(*x))) - int(static_cast<unsigned char>(fold(*y)));
    } else {
      const auto text = [base](const Name& n) {
        return n.decoded.isNull() ? QString::fromLatin1(base + n.at) : n.decoded;
      };
      c = text(a).compare(text(b), Qt::CaseInsensitive);
    }
    return c != 0 ? c < 0
                  : QByteArrayView(base + a.at, a.size) < QByteArrayView(base + b.at, b.size);
  });

  std::vector<std::shared_ptr<Impl>>& children = more().children;
  children.reserve(entries.size());
  const qsizetype skip = native == "/" ? 1 : native.size() + 1;
  for (const Name& e : entries) {
    // Exactly as long as needed: a large tree keeps one of these per item.
    QByteArray path(skip + e.size, Qt::Uninitialized);
    std::memcpy(path.data(), native.constData(), size_t(skip - 1));
    path[skip - 1] = '/';
    std::memcpy(path.data() + skip, base + e.at, size_t(e.size));
    children.push_back(std::make_shared<Impl>(std::move(path)));
    children.back()->folder = extra->self;
  }
  // Whoever lists a folder reads its children next: their status is read now, by name from
  // the folder just opened, never following a link.
  if (status) {
    const int at = ::dirfd(dir.get());
    for (const auto& child : children) child->readStat(at, child->native.constData() + skip);
  }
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

QString FolderItem::Name() const { return impl().name(); }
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
  const Impl& i = impl();
  return !(i.nameStart < i.native.size() && i.native.at(i.nameStart) == '.');
}

int FolderItem::Count() const {
  Impl& i = impl();
  i.ensureListing();
  return int(std::min<size_t>(i.childCount(), size_t(INT_MAX)));
}

FolderItem FolderItem::TrueItem(int index) const {
  Impl& i = impl();
  i.ensureListing();
  if (index < 1 || size_t(index) > i.childCount()) return {};
  return FolderItem(i.extra->children[size_t(index) - 1]);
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
    *modified = Date::FromTotalSeconds(0).ToUnixTime();
    if (created) *created = *modified;
    return false;
  }
  *modified = i.mtime;
  if (!created) return true;
  i.ensureXattr();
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

bool FolderItem::SetModificationDate(const Date& date, QString* error, FolderAccess* access) {
  Impl& i = impl();
  FolderAccess own;
  FolderAccess& folders = access ? *access : own;
  QString why;
  const int dir = folders.Checked(i.parentPath(), &why, i.folder.get(), nullptr);
  if (dir < 0 || !i.stillSelf(folders, dir, &why)) {
    setError(error, why);
    return false;
  }
  const qint64 t = date.ToUnixTime();
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
  ts[1].tv_sec = time_t(t);
  ts[1].tv_nsec = 0;
  const int fault = InjectedFault(i.native, false);
  const int rc = fault ? -1 : ::utimensat(dir, i.nameAt(), ts, AT_SYMLINK_NOFOLLOW);
  const int err = fault ? fault : errno;
  i.readStat(dir, i.nameAt());
  if (rc != 0) { setError(error, systemError(err)); return false; }
  // Some file systems take a date they cannot hold and store another one (ext4 keeps 9999 as 2446).
  if (!i.exists) { setError(error, systemError(ENOENT)); return false; }
  if (i.mtime != t) { setError(error, keptOtherText(i.mtime, date)); return false; }
  setError(error, {});
  return true;
}

bool FolderItem::SetCreationDate(const Date& date, QString* error, FolderAccess* access) {
  Impl& i = impl();
  FolderAccess own;
  FolderAccess& folders = access ? *access : own;
  QString why;
  const QByteArrayView parent = i.parentPath();
  const int dir = folders.Checked(parent, &why, i.folder.get(), nullptr);
  if (dir < 0 || !i.stillSelf(folders, dir, &why)) {
    setError(error, why);
    return false;
  }
  const qint64 t = date.ToUnixTime();
  char value[24];   // decimal, no terminating NUL
  const size_t length = size_t(std::to_chars(value, value + sizeof value, t).ptr - value);
  const int fault = InjectedFault(i.native, true);
  const ssize_t rc = fault ? -1 : CreationXattr(true, dir, parent, i.nameAt(), value, length);
  const int err = fault ? fault : errno;
  if (rc != 0) {
    i.readStat(dir, i.nameAt());
    if (err == ENOTSUP) i.noXattrFs = true;
    // Links, FIFOs and devices take no user attributes, nor do some file systems.
    const QString plain = err == EPERM || err == ENOTSUP ? CannotKeepCreationDate() : QString();
    if (err == ELOOP) why = FolderAccess::ReplacedByLinkText();
    else if (!plain.isEmpty()) why = plain;
    else why = systemError(err);
    i.readXattrIn(dir, parent, i.nameAt());
    setError(error, why);
    return false;
  }
  i.readXattrIn(dir, parent, i.nameAt());
  if (!i.hasXattr || i.xattrTime != t) {
    setError(error, i.hasXattr ? keptOtherText(i.xattrTime, date)
                               : QStringLiteral("The creation date could not be read back."));
    return false;
  }
  setError(error, {});
  return true;
}

QString FolderItem::CannotKeepCreationDate() const {
  Impl& i = impl();
  i.ensureStat();
  if (!i.exists) return {};
  if (S_ISLNK(i.mode)) return LinkText();
  if (!S_ISREG(i.mode) && !S_ISDIR(i.mode)) return KindText();
  if (i.noXattrFs) return FileSystemText();
  return CreationDateUnread();
}

QString FolderItem::CreationDateUnread() const {
  const Impl& i = impl();
  return i.xattrDone && i.xattrRefused ? UnreadableText() : QString();
}

bool FolderItem::Reread(FolderAccess& access, QString* error) {
  Impl& i = impl();
  i.dropListing();
  QString why;
  const QByteArrayView parent = i.parentPath();
  const int dir = access.Checked(parent, &why, i.folder.get(), nullptr);
  const bool wasFolder = i.seenDir;
  if (dir >= 0) {
    FolderId now;
    i.readStat(dir, i.nameAt(), &now);
    if (const QString other = i.otherKind(); !other.isEmpty()) {
      // A link where the listed folder was (whatever it leads to was never listed), a file
      // where it was, or a folder where a file was: not the item listed.
      i.exists = false;
      i.setStatError(other);
    } else if (i.exists && wasFolder && S_ISDIR(i.mode) && !i.sameSelf(now, false)) {
      // Another folder was moved in under its name; the one listed is elsewhere now.
      i.exists = false;
      i.setStatError(FolderAccess::ReplacedByFolderText());
      access.NoteReplaced(i.native);
    }
    if (!i.exists)
      why = i.statError().isEmpty() ? QStringLiteral("The item no longer exists.") : i.statError();
  } else {
    i.unreachable(why);
  }
  if (!i.exists) {
    i.noXattr();
    setError(error, why);
    return false;
  }
  if (S_ISREG(i.mode) || S_ISDIR(i.mode)) {
    i.readXattrIn(dir, parent, i.nameAt());
  } else {
    i.noXattr();   // only files and folders take user attributes
  }
  setError(error, {});
  return true;
}

bool FolderItem::ReadStatus(FolderAccess& access) {
  Impl& i = impl();
  QString why;
  FolderId found;
  const int dir = access.Checked(i.parentPath(), &why, i.folder.get(), &found);
  if (dir < 0) {
    i.unreachable(why);
    return false;
  }
  if (!i.folder) i.folder = MarkRef(found);
  i.readStat(dir, i.nameAt());
  if (const QString other = i.otherKind(); !other.isEmpty()) {
    i.exists = false;
    i.setStatError(other);
  }
  return i.exists;
}

const FolderId* FolderItem::Listing() const { return impl().folder.get(); }
quint32 FolderItem::ListingSerial() const { return impl().folder.serial(); }

bool FolderItem::HasOtherNames() const {
  Impl& i = impl();
  i.ensureStat();
  return i.exists && i.otherNames;
}

bool FolderItem::UnixCreationDate(FolderAccess& access, qint64* created) {
  Impl& i = impl();
  i.ensureStat();
  if (!i.exists) return false;
  if (!i.xattrDone) {
    if (S_ISREG(i.mode) || S_ISDIR(i.mode)) {
      const QByteArrayView parent = i.parentPath();
      const int dir = access.Checked(parent, nullptr, i.folder.get(), nullptr);
      if (dir < 0) return false;
      i.readXattrIn(dir, parent, i.nameAt());
    } else {
      i.noXattr();   // only files and folders take user attributes
    }
  }
  *created = i.hasXattr ? i.xattrTime : (i.hasBirth ? i.btime : i.mtime);
  return true;
}

bool FolderItem::ReadListing(FolderAccess& access, QString* error, bool status) {
  Impl& i = impl();
  i.dropListing();
  i.listed = true;
  QString why;
  FolderId found;
  const int self = access.Checked(i.native, &why, nullptr, &found);
  if (self < 0) {
    i.setListError(why);
  } else if (!i.sameSelf(found, true)) {
    i.setListError(FolderAccess::ReplacedByFolderText());
    access.NoteReplaced(i.native);
  } else {
    const int fd = ::openat(self, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) i.setListError(systemError(errno));
    else i.listFrom(fd, status);
  }
  const QString listError = i.listError();
  setError(error, listError);
  return listError.isEmpty();
}

QString FolderAccess::ReplacedByLinkText() {
  return QStringLiteral("a folder on its path was replaced by a link");
}

QString FolderAccess::ReplacedByFolderText() {
  return QStringLiteral("a folder on its path was replaced by another folder");
}

int FolderAccess::Folder(QByteArrayView path, QString* error) {
  return Checked(path, error, nullptr, nullptr);
}

int FolderAccess::Checked(QByteArrayView path, QString* error, const FolderId* expected,
                          FolderId* found) {
  // Most often the folder of the item before.
  if (mOpen.empty() || mOpen.back().path != path) {
    // Keep only the ancestors of the folder asked for; the deepest one is where the walk starts.
    while (!mOpen.empty() && !IsSameOrAncestor(mOpen.back().path, path)) mOpen.pop_back();
    if ((mOpen.empty() || mOpen.back().path != path) && !OpenNew(path, error)) return -1;
  }
  const Open& open = mOpen.back();
  if (expected && *expected != open.id) {
    if (error) *error = ReplacedByFolderText();
    NoteReplaced(path);
    return -1;
  }
  if (found) *found = open.id;
  return open.fd.get();
}

bool FolderAccess::OpenNew(QByteArrayView path, QString* error) {
  int base = AT_FDCWD;
  QByteArrayView rest = path;
  if (!mOpen.empty()) {
    const Open& from = mOpen.back();
    base = from.fd.get();
    rest = path.sliced(from.path == "/" ? 1 : from.path.size() + 1);
  }
  UniqueFd fd(OpenFolderAt(base, rest.toByteArray().constData()));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    const int err = errno;
    // Several levels are opened in one step: a folder the newcomer lacks is no reason of its own.
    if (error)
      *error = UnderReplaced(path) ? ReplacedByFolderText()
               : err == ELOOP      ? ReplacedByLinkText()
                                   : systemError(err);
    return false;
  }
  // A deep tree keeps only its deepest folders open, far from the descriptor limit.
  constexpr size_t MaxOpen = 32;
  if (mOpen.size() >= MaxOpen) mOpen.erase(mOpen.begin());
  mOpen.push_back({path.toByteArray(), std::move(fd), {quint64(st.st_dev), quint64(st.st_ino)}});
  return true;
}

void FolderAccess::NoteReplaced(QByteArrayView path) {
  if (!UnderReplaced(path)) mReplaced.insert(path.toByteArray());
}

bool FolderAccess::UnderReplaced(QByteArrayView path) const {
  if (mReplaced.isEmpty()) return false;
  // The path and each folder above it.
  for (qsizetype end = path.size(); end > 0; end = path.first(end).lastIndexOf('/'))
    if (mReplaced.contains(QByteArray::fromRawData(path.data(), end))) return true;
  return false;
}

FolderItem FolderItem::InRealFolder(const FolderItem& item) {
  if (item.IsNull()) return item;
  const Impl& i = item.impl();
  if (i.native == "/") return item;
  const QByteArray parent = i.parentPath().toByteArray();
  char* real = ::realpath(parent.constData(), nullptr);
  if (!real) return item;   // gone: the reader says so
  const QByteArray folder(real);
  std::free(real);
  if (folder == parent) return item;
  return FolderItem(std::make_shared<Impl>((folder == "/" ? folder : folder + '/') + i.nameAt()));
}

void FolderItemSeams::SetWriteFault(WriteFault fault) { gWriteFault = std::move(fault); }

void FolderItemSeams::SetKernelCalls(bool openat2, bool xattrAt, bool procFd) {
  gSeamNoOpenat2 = !openat2;
  gSeamNoXattrAt = !xattrAt;
  gSeamNoProcFd = !procFd;
}

void FolderItem::Refresh() {
  Impl& i = impl();
  i.statDone = false;
  i.xattrDone = false;
  i.dropListing();
}

void FolderItem::DropListing() { impl().dropListing(); }

QString FolderItem::LastError() const {
  Impl& i = impl();
  const QString stat = i.statError();
  return stat.isEmpty() ? i.listError() : stat;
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
