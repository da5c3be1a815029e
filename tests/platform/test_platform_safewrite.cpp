// The checked safe-write on real files: what it refuses, what it keeps and what it cleans up.
// Run as root, the test sets the files up as root and saves in a child process that has dropped
// to an unprivileged user, so that modes and owners mean something; otherwise it saves as its
// own user and skips what only root can set up (files of other users).
#include "platform/SafeWrite.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The unprivileged user the saves run as, and an owner and a group that user is not.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4343;

bool IsRoot() { return ::geteuid() == 0; }

QByteArray N(const QString& path) { return QFile::encodeName(path); }

QByteArray Content(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The first bytes of a file that may be too large to read whole.
QByteArray Head(const QString& path, qint64 count) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(count) : QByteArray("<unreadable>");
}

// A file far larger than the disk, all hole past its first bytes: a save that reads, copies or
// writes back the whole old file cannot finish on it.
constexpr qint64 kSparseLength = 200LL << 30;
// What such a file may take on disk before and after a save: its first bytes and some room.
constexpr qint64 kSmallOnDisk = 1 << 20;

void Hollow(const QString& path, qint64 length) {
  QVERIFY(::truncate(N(path).constData(), off_t(length)) == 0);
}

// Hands what root made to the user the saves run as (or to whom the case says).
void Give(const QString& path, uid_t uid = kUser, gid_t gid = kGroup) {
  if (IsRoot()) QVERIFY(::lchown(N(path).constData(), uid, gid) == 0);
}

void Put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  Give(path);
  QVERIFY(::chmod(N(path).constData(), mode) == 0);
}

void MakeDir(const QString& path) {
  QVERIFY(QDir().mkpath(path));
  Give(path);
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  if (::lstat(N(path).constData(), &st) != 0) st.st_ino = 0;
  return st;
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(N(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

void MakeOld(const QString& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  QVERIFY(::utimensat(AT_FDCWD, N(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Saved {
  bool ok = false;
  QString error;
  bool unfiltered = false;  // the kernel took no filter of calls
};

#if defined(__x86_64__)
constexpr quint32 kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr quint32 kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr quint32 kAuditArch = 0;
#endif

// Makes kernel calls fail in this process as a file system would: "fallocate" as where no
// room can be reserved, "ftruncate" and "fsync" with an I/O error.
bool Refuse(const QStringList& calls) {
  if (kAuditArch == 0) return false;
  struct Failure {
    const char* call;
    quint32 nr;
    quint32 err;
  };
  static const Failure kFailures[] = {{"fallocate", SYS_fallocate, EOPNOTSUPP},
                                      {"ftruncate", SYS_ftruncate, EIO},
                                      {"fsync", SYS_fsync, EIO}};
  std::vector<sock_filter> filter{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const Failure& failure : kFailures) {
    if (!calls.contains(QLatin1String(failure.call))) continue;
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, failure.nr, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | failure.err));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

struct SaveOptions {
  bool asRoot = false;                   // keep root's rights (only when the test runs as root)
  rlim_t sizeLimit = RLIM_INFINITY;      // the largest file the saver may write
  QStringList refused;                   // kernel calls that fail (see Refuse)
};

// Saves in a child process: as the unprivileged user when the test runs as root, else as the
// test's own user. The result comes back through a pipe.
Saved Save(const QString& path, const QByteArray& bytes, SaveOptions options = {}) {
  Saved saved;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {false, QStringLiteral("<no pipe>")};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (IsRoot() && !options.asRoot &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
         ::setresuid(kUser, kUser, kUser) != 0))
      ::_exit(2);
    if (options.sizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails with EFBIG
      const rlimit limit{options.sizeLimit, options.sizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    }
    QString error;
    QByteArray out;
    if (!options.refused.isEmpty() && !Refuse(options.refused)) {
      out = "-";
    } else {
      // A throw must end the child here, not go on running the tests in it.
      bool ok = false;
      try {
        ok = WriteFileSafely(path, bytes, &error);
      } catch (...) {
        ::_exit(5);
      }
      out = (ok ? QByteArray("1") : QByteArray("0")) + error.toUtf8();
    }
    for (qsizetype at = 0; at < out.size();) {
      const ssize_t n = ::write(fds[1], out.constData() + at, size_t(out.size() - at));
      if (n <= 0) ::_exit(4);
      at += n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return {false, QStringLiteral("<no child>")};
  }
  QByteArray in;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    in.append(buffer, n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || in.isEmpty())
    return {false, QStringLiteral("<child ended with status %1>").arg(status)};
  saved.ok = in.startsWith('1');
  saved.unfiltered = in.startsWith('-');
  saved.error = QString::fromUtf8(in.mid(1));
  return saved;
}

// An access list granting one more user: user rw, user 4242 rw, group r, mask rw, other r.
QByteArray AccessAcl() {
  QByteArray acl;
  auto u16 = [&](quint16 v) { acl.append(char(v & 0xff)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
  u32(2);  // format version
  const quint32 none = 0xffffffffu;
  const quint32 entries[][3] = {{0x01, 6, none}, {0x02, 6, kOtherUser}, {0x04, 4, none},
                                {0x10, 6, none}, {0x20, 4, none}};
  for (const auto& e : entries) {
    u16(quint16(e[0]));
    u16(quint16(e[1]));
    u32(e[2]);
  }
  return acl;
}

QByteArray XattrOf(const QString& path, const char* name) {
  char buffer[256] = {};
  const ssize_t got = ::getxattr(N(path).constData(), name, buffer, sizeof buffer);
  return got < 0 ? QByteArray() : QByteArray(buffer, int(got));
}
}  // namespace

class TestPlatformSafeWrite : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> mTmp;
  QString mDir;

  QString at(const QString& name) const { return QDir(mDir).filePath(name); }

private slots:
  void initTestCase() {
    mTmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/dvsafe.XXXXXX");
    QVERIFY(mTmp->isValid());
    QVERIFY(::chmod(N(mTmp->path()).constData(), 0755) == 0);  // the saving user passes through
  }
  void cleanupTestCase() { mTmp.reset(); }
  void init() {
    static int n = 0;
    mDir = QDir(mTmp->path()).filePath(QString("case%1").arg(++n));
    MakeDir(mDir);
  }
  void cleanup() { ::chmod(N(mDir).constData(), 0755); }  // so that the folder can go

  // What a direct write would refuse, the safe write refuses too, and nothing changes.
  void refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("link to a read-only file") << "link-readonly";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("link to a folder") << "link-folder";
    QTest::newRow("link to a device") << "link-device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("read-only file in a read-only folder") << "readonly-in-readonly";
  }
  void refusals() {
    QFETCH(QString, kind);
    const QString target = at("prefs.plist");
    const QString elsewhere = at("outside");
    MakeDir(elsewhere);
    const QString pointee = QDir(elsewhere).filePath("file");
    if (kind.startsWith("readonly")) Put(target, "old", 0444);
    if (kind == "link-readonly") Put(pointee, "old", 0444);
    if (kind.startsWith("link") || kind == "dangling") {
      const QString to = kind == "link-folder" ? elsewhere
                         : kind == "link-device" ? QStringLiteral("/dev/null")
                                                 : pointee;
      QVERIFY(::symlink(N(to).constData(), N(target).constData()) == 0);
    }
    if (kind == "folder") MakeDir(target);
    if (kind == "readonly-in-readonly") QVERIFY(::chmod(N(mDir).constData(), 0555) == 0);

    const Saved saved = Save(target, "new");
    QVERIFY(!saved.ok);
    QVERIFY(!saved.error.isEmpty());
    if (kind.contains("readonly")) {
      QCOMPARE(saved.error, QString::fromLocal8Bit(std::strerror(EACCES)));
      QCOMPARE(Content(kind == "link-readonly" ? pointee : target), QByteArray("old"));
    }
    // No file was made where a dangling link points, and no temporary stays behind.
    QCOMPARE(QFileInfo::exists(pointee), kind == "link-readonly");
    QCOMPARE(Entries(mDir), QStringList({"outside", "prefs.plist"}));
  }

  // A link to a regular file the user may write (as dotfile managers keep them) stays a link;
  // the file it leads to is replaced, keeping its mode.
  void linkToWritableFileIsFollowed() {
    const QString elsewhere = at("dotfiles");
    MakeDir(elsewhere);
    const QString real = QDir(elsewhere).filePath("default.dvs");
    Put(real, "old", 0640);
    const QString link = at("default.dvs");
    QVERIFY(::symlink("dotfiles/default.dvs", N(link).constData()) == 0);
    const Saved saved = Save(link, "new");
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(Content(real), QByteArray("new"));
    QCOMPARE(ModeOf(real), mode_t(0640));
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"default.dvs"});
  }

  void newFilesFollowTheUmask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("002") << 002 << 0664;
  }
  void newFilesFollowTheUmask() {
    QFETCH(int, mask);
    QFETCH(int, mode);
    const mode_t old = ::umask(mode_t(mask));
    const Saved saved = Save(at("new.dvs"), "x");
    ::umask(old);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(int(ModeOf(at("new.dvs"))), mode);
  }

  void replacedFileKeepsModeAndUserXattrs() {
    const QString path = at("kept.dvs");
    Put(path, "old", 0604);
    const QByteArray date = "1700000000";
    if (::setxattr(N(path).constData(), "user.datovane.creationdate", date.constData(),
                   size_t(date.size()), 0) != 0)
      QSKIP("this file system keeps no user extended attributes");
    const mode_t old = ::umask(077);
    const Saved saved = Save(path, "new");
    ::umask(old);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(Content(path), QByteArray("new"));
    QCOMPARE(ModeOf(path), mode_t(0604));
    QCOMPARE(XattrOf(path, "user.datovane.creationdate"), date);
  }

  // Where a new file in the old one's place would look different to the user (other links,
  // another owner or group, an access list) or the folder takes no new file, the file is
  // written in place and stays the same file; everywhere else it is replaced through a
  // temporary file, keeping owner, group and mode.
  void savesKeepTheFileTheUserSees_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("own file in an own folder") << "plain" << false;
    QTest::newRow("root saves a user's file") << "root" << false;
    QTest::newRow("file with another hard link") << "links" << true;
    QTest::newRow("large sparse file with another hard link") << "sparse-links" << true;
    QTest::newRow("group-writable file of another user") << "other-user" << true;
    QTest::newRow("own file of a group the user is not in") << "other-group" << true;
    QTest::newRow("file with an access list") << "acl" << true;
    QTest::newRow("folder the user cannot write") << "folder-readonly" << true;
    QTest::newRow("folder the user can neither write nor list") << "folder-enter-only" << true;
  }
  void savesKeepTheFileTheUserSees() {
    QFETCH(QString, kind);
    QFETCH(bool, inPlace);
    if ((kind == "root" || kind.startsWith("other")) && !IsRoot())
      QSKIP("only root can give files to other users");
    const QString path = at("Datovane Settings.dvs");
    const QString link = at("linked.dvs");
    const QByteArray older = "Files=true\nFolders=false\nAliases=true\nHidden=false\n";
    const QByteArray newer = "Files=false\n";
    Put(path, older, kind == "other-user" ? 0664 : 0640);
    if (kind == "other-user") Give(path, kOtherUser, kGroup);
    if (kind == "other-group") Give(path, kUser, kOtherGroup);
    if (kind == "sparse-links") Hollow(path, kSparseLength);
    if (kind.endsWith("links")) QVERIFY(::link(N(path).constData(), N(link).constData()) == 0);
    if (kind == "acl") {
      const QByteArray acl = AccessAcl();
      if (::setxattr(N(path).constData(), "system.posix_acl_access", acl.constData(),
                     size_t(acl.size()), 0) != 0)
        QSKIP("this file system keeps no access lists");
    }
    if (kind == "folder-readonly") QVERIFY(::chmod(N(mDir).constData(), 0555) == 0);
    if (kind == "folder-enter-only") QVERIFY(::chmod(N(mDir).constData(), 0111) == 0);
    const struct stat before = StatOf(path);
    const QByteArray aclBefore = XattrOf(path, "system.posix_acl_access");

    SaveOptions options;
    options.asRoot = kind == "root";
    const Saved saved = Save(path, newer, options);
    QVERIFY(::chmod(N(mDir).constData(), 0755) == 0);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QVERIFY(saved.error.isEmpty());

    QCOMPARE(Content(path), newer);
    const struct stat after = StatOf(path);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(XattrOf(path, "system.posix_acl_access"), aclBefore);
    if (kind.endsWith("links")) QCOMPARE(Content(link), newer);
    QVERIFY(qint64(after.st_blocks) * 512 <= kSmallOnDisk);
    QCOMPARE(Entries(mDir), kind.endsWith("links")
                                ? QStringList({"Datovane Settings.dvs", "linked.dvs"})
                                : QStringList({"Datovane Settings.dvs"}));
  }

  // A save that cannot be finished (here: the file would pass the saver's size limit, or a cut
  // or a sync fails) says why and leaves the file as it was, whichever way it writes: in place,
  // room for the new contents is asked for before the old ones are touched, where the file
  // system cannot reserve room the write fails part way over them and they are put back, and
  // the old file past the new contents stays whole until the cut. Only when putting back fails
  // too, or the sync after a cut, does the file change, and the message says so.
  void failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<qint64>("sparseLength");  // a hole after the old bytes up to this length
    QTest::addColumn<int>("reason");           // the error the message starts with
    QTest::addColumn<QString>("damage");       // what it adds: "", "put back" or "cut"
    QTest::addColumn<QString>("left");         // the file afterwards: "old", "new" or unknown
    QTest::newRow("through a temporary file")
        << false << QStringList() << 1000 << 64 * 1024 << qint64(0) << EFBIG << "" << "old";
    QTest::newRow("in place")
        << true << QStringList() << 1000 << 64 * 1024 << qint64(0) << EFBIG << "" << "old";
    QTest::newRow("in place, no room reserved")
        << true << QStringList{"fallocate"} << 1000 << 64 * 1024 << qint64(0) << EFBIG << ""
        << "old";
    // As on a copy-on-write file system, room runs out though the file does not grow.
    QTest::newRow("in place, shorter than the old file")
        << true << QStringList() << 8000 << 6000 << qint64(0) << EFBIG << "" << "old";
    QTest::newRow("in place, a large sparse file")
        << true << QStringList() << 8000 << 64 * 1024 << kSparseLength << EFBIG << "" << "old";
    QTest::newRow("in place, no room reserved, the old length not restored")
        << true << QStringList{"fallocate", "ftruncate"} << 1000 << 64 * 1024 << qint64(0)
        << EFBIG << "put back" << "";
    // The new bytes are written over the old ones; the old tail is still there to keep.
    QTest::newRow("in place, the cut refused")
        << true << QStringList{"ftruncate"} << 8000 << 2000 << qint64(0) << EIO << "" << "old";
    // Every sync is refused, the put-back's too, so nothing is known to be on disk, though the
    // file reads as it was.
    QTest::newRow("in place, the sync fails on a growing file")
        << true << QStringList{"fsync"} << 1000 << 3000 << qint64(0) << EIO << "put back"
        << "old";
    // Cut already: the old tail is gone and is not kept anywhere.
    QTest::newRow("in place, the sync fails after the cut")
        << true << QStringList{"fsync"} << 8000 << 2000 << qint64(0) << EIO << "cut" << "new";
  }
  void failedSaveKeepsTheOldFile() {
    QFETCH(bool, inPlace);
    QFETCH(QStringList, refused);
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    QFETCH(qint64, sparseLength);
    QFETCH(int, reason);
    QFETCH(QString, damage);
    QFETCH(QString, left);
    const QString path = at("default.dvs");
    const QString link = at("linked.dvs");
    const QByteArray older(oldSize, 'o');
    const QByteArray newer(newSize, 'n');
    Put(path, older);
    if (sparseLength > 0) Hollow(path, sparseLength);
    if (inPlace) QVERIFY(::link(N(path).constData(), N(link).constData()) == 0);

    SaveOptions options;
    options.sizeLimit = 4096;
    options.refused = refused;
    const Saved saved = Save(path, newer, options);
    if (saved.unfiltered) QSKIP("the kernel takes no filter of calls here");
    QVERIFY(!saved.ok);
    if (left == "old") {
      const struct stat after = StatOf(path);
      QCOMPARE(qint64(after.st_size), sparseLength > 0 ? sparseLength : qint64(oldSize));
      QCOMPARE(Head(path, oldSize), older);
      if (sparseLength > 0) QVERIFY(qint64(after.st_blocks) * 512 <= kSmallOnDisk);
    } else if (left == "new") {
      QCOMPARE(Content(path), newer);
    }
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    QString message = QString::fromLocal8Bit(std::strerror(reason));
    if (damage == "put back")
      message += ". The old contents could not be put back (" + ioError + "): the file may be damaged.";
    else if (damage == "cut")
      message += ". The file may be damaged.";
    QCOMPARE(saved.error, message);
    QCOMPARE(Entries(mDir), inPlace ? QStringList({"default.dvs", "linked.dvs"})
                                    : QStringList({"default.dvs"}));
  }

  // Temporaries of a save that died are recognisable and the next save in the folder removes
  // them; a fresh one, one still locked by its writer and anything not ours stay.
  void staleTemporariesAreRemoved() {
    const QString marker = QString::fromLatin1(kSafeWriteTempMarker);
    const QString stale1 = at(".default.dvs" + marker + "abc123");
    const QString stale2 = at(".Datovane_Prefs.plist" + marker + "Zz9Zz9");
    const QString fresh = at(".default.dvs" + marker + "fresh1");
    const QString locked = at(".default.dvs" + marker + "locked");
    const QString notOurs = at("default.dvs.Ab12Cd");
    const QString wrongSuffix = at(".default.dvs" + marker + "toolong7");
    for (const QString& p : {stale1, stale2, fresh, locked, notOurs, wrongSuffix}) Put(p, "junk");
    for (const QString& p : {stale1, stale2, locked, notOurs, wrongSuffix}) MakeOld(p);
    const int lockFd = ::open(N(locked).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(lockFd >= 0);
    QVERIFY(::flock(lockFd, LOCK_EX) == 0);

    const Saved saved = Save(at("default.dvs"), "saved");
    ::close(lockFd);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(Content(at("default.dvs")), QByteArray("saved"));
    QVERIFY(!QFileInfo::exists(stale1));
    QVERIFY(!QFileInfo::exists(stale2));
    for (const QString& p : {fresh, locked, notOurs, wrongSuffix}) QVERIFY2(QFileInfo::exists(p), qPrintable(p));
  }
};

QTEST_GUILESS_MAIN(TestPlatformSafeWrite)
#include "test_platform_safewrite.moc"
