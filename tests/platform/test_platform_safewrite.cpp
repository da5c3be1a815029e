// The checked safe-write on real files: what it refuses, what it keeps and what it cleans up.
// Run as root, the test first drops to an unprivileged user so that file modes mean something.
#include "platform/SafeWrite.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
QByteArray N(const QString& path) { return QFile::encodeName(path); }

QByteArray Content(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  QVERIFY(::chmod(N(path).constData(), mode) == 0);
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(N(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

void MakeOld(const QString& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  QVERIFY(::utimensat(AT_FDCWD, N(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}
}  // namespace

class TestPlatformSafeWrite : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> mTmp;
  QString mDir;

  QString at(const QString& name) const { return QDir(mDir).filePath(name); }

private slots:
  void initTestCase() {
    if (::geteuid() == 0) {
      QVERIFY(::setgroups(0, nullptr) == 0);
      QVERIFY(::setresgid(65534, 65534, 65534) == 0);
      QVERIFY(::setresuid(65534, 65534, 65534) == 0);
    }
    mTmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/dvsafe.XXXXXX");
    QVERIFY(mTmp->isValid());
  }
  void cleanupTestCase() { mTmp.reset(); }
  void init() {
    static int n = 0;
    mDir = QDir(mTmp->path()).filePath(QString("case%1").arg(++n));
    QVERIFY(QDir().mkpath(mDir));
  }

  // What a direct write would refuse, the safe write refuses too, and nothing changes.
  void refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("link to a read-only file") << "link-readonly";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("link to a folder") << "link-folder";
    QTest::newRow("link to a device") << "link-device";
    QTest::newRow("folder") << "folder";
  }
  void refusals() {
    QFETCH(QString, kind);
    const QString target = at("prefs.plist");
    const QString elsewhere = at("outside");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString pointee = QDir(elsewhere).filePath("file");
    if (kind == "readonly") Put(target, "old", 0444);
    if (kind == "link-readonly") Put(pointee, "old", 0444);
    if (kind.startsWith("link") || kind == "dangling") {
      const QString to = kind == "link-folder" ? elsewhere
                         : kind == "link-device" ? QStringLiteral("/dev/null")
                                                 : pointee;
      QVERIFY(::symlink(N(to).constData(), N(target).constData()) == 0);
    }
    if (kind == "folder") QVERIFY(QDir().mkdir(target));

    QString error;
    QVERIFY(!WriteFileSafely(target, "new", &error));
    QVERIFY(!error.isEmpty());
    if (kind.contains("readonly")) {
      QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EACCES)));
      QCOMPARE(Content(kind == "readonly" ? target : pointee), QByteArray("old"));
    }
    // No file was made where a dangling link points, and no temporary stays behind.
    QCOMPARE(QFileInfo::exists(pointee), kind == "link-readonly");
    QCOMPARE(QDir(mDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({"outside", "prefs.plist"}));
  }

  // A link to a regular file the user may write (as dotfile managers keep them) stays a link;
  // the file it leads to is replaced, keeping its mode.
  void linkToWritableFileIsFollowed() {
    const QString elsewhere = at("dotfiles");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString real = QDir(elsewhere).filePath("default.dvs");
    Put(real, "old", 0640);
    const QString link = at("default.dvs");
    QVERIFY(::symlink("dotfiles/default.dvs", N(link).constData()) == 0);
    QString error;
    QVERIFY2(WriteFileSafely(link, "new", &error), qPrintable(error));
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
    const bool ok = WriteFileSafely(at("new.dvs"), "x");
    ::umask(old);
    QVERIFY(ok);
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
    const bool ok = WriteFileSafely(path, "new");
    ::umask(old);
    QVERIFY(ok);
    QCOMPARE(Content(path), QByteArray("new"));
    QCOMPARE(ModeOf(path), mode_t(0604));
    char buffer[64] = {};
    const ssize_t got =
        ::getxattr(N(path).constData(), "user.datovane.creationdate", buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(got, 0))), date);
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

    QVERIFY(WriteFileSafely(at("default.dvs"), "saved"));
    ::close(lockFd);
    QCOMPARE(Content(at("default.dvs")), QByteArray("saved"));
    QVERIFY(!QFileInfo::exists(stale1));
    QVERIFY(!QFileInfo::exists(stale2));
    for (const QString& p : {fresh, locked, notOurs, wrongSuffix}) QVERIFY2(QFileInfo::exists(p), qPrintable(p));
  }
};

QTEST_GUILESS_MAIN(TestPlatformSafeWrite)
#include "test_platform_safewrite.moc"
