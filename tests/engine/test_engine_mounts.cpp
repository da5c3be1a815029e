// The change engine on file systems of their own, mounted in a private mount namespace: one that
// keeps no user extended attributes (ramfs), and one made read-only between an item's two
// writes. Skipped, with the reason, where the test may not mount.
#include "engine/ChangeEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

using namespace ChangeEngine;

namespace {

QString gNoMounts;   // why this process may not mount, empty when it may

// Taken before any thread starts: a process with threads cannot leave its mount namespace.
void EnterPrivateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    gNoMounts = QStringLiteral("no private mount namespace here: ") + std::strerror(errno);
    return;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    gNoMounts = QStringLiteral("mounts cannot be made private here: ") + std::strerror(errno);
}

Date At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::FromFields(y, mo, d, h, mi, s);
}
QString Sql(const Date& d) { return d.SQLDateTime(); }

class ListHost : public Host {
public:
  QList<FolderItem> rows;
  QList<int> selected;
  int RowCount() const override { return int(rows.size()); }
  FolderItem RowItem(int row) const override { return rows.at(row); }
  void SetRowDates(int, const FolderItem&) override {}
  void SelectRow(int row) override { selected.append(row); }
  void ScrollToRow(int) override {}
  void SetProgress(int, int) override {}
  bool Cancelled() const override { return false; }
};

Result RunOn(RunKind kind, const Snapshot& snap, ListHost& host, WriteObserver observer = {}) {
  Result result;
  Worker worker;
  QSignalSpy finished(&worker, &Worker::Finished);
  worker.Run([&] { return RunChange(kind, snap, host, result, observer); });
  if (worker.IsRunning() && finished.isEmpty()) finished.wait(20000);
  return result;
}

// Go with both dates chosen and a time offset of +01:00:00.
Snapshot OneHourLater() {
  return {.creation = true, .modification = true, .time = true,
          .timeMode = DateTimeMode::Offset, .timeOffset = 3600};
}

// A file system of the given type mounted on a temporary folder for one test.
class Mount {
public:
  explicit Mount(const char* type) : mPath(QFile::encodeName(mDir.path())) {
    if (::mount("datovane-test", mPath.constData(), type, 0, nullptr) != 0)
      mError = QStringLiteral("%1 cannot be mounted here: %2").arg(type, std::strerror(errno));
  }
  ~Mount() {
    if (mError.isEmpty()) ::umount2(mPath.constData(), MNT_DETACH);
  }
  QString Error() const { return mError; }
  QString Path(const QString& name) const { return mDir.filePath(name); }
  bool ReadOnly() const {
    return ::mount(nullptr, mPath.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  FolderItem File(const QString& name, const Date& modified) const {
    QFile f(Path(name));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
    f.close();
    FolderItem item(Path(name));
    item.SetModificationDate(modified);
    return item;
  }

private:
  QTemporaryDir mDir;
  QByteArray mPath;
  QString mError;
};

}  // namespace

Q_DECLARE_METATYPE(RunKind)

class TestEngineMounts : public QObject {
  Q_OBJECT
private slots:
  void init() {
    if (!gNoMounts.isEmpty()) QSKIP(qPrintable(gNoMounts));
  }

  // Without user extended attributes a file keeps no creation date of ours: the modification
  // date asked for is still written, and only a creation date asked for is reported.
  void fileSystemWithoutAttributes_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<bool>("modification");
    QTest::addColumn<int>("year");          // of the absolute date
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("heading");   // of the end message, "" for none
    const QString notChanged = "1 item could not be changed:";
    const QString partly = "1 item took the modification date but not the creation date:";
    QTest::newRow("modification only, earlier") << RunKind::Apply << false << true << 2005 << true << QString();
    QTest::newRow("modification only, later") << RunKind::Apply << false << true << 2020 << true << QString();
    QTest::newRow("both") << RunKind::Apply << true << true << 2005 << true << partly;
    QTest::newRow("creation only") << RunKind::Apply << true << false << 2005 << false << notChanged;
    QTest::newRow("BackDateAll") << RunKind::BackDateAll << true << true << 0 << true << QString();
    QTest::newRow("SetCreationToModification") << RunKind::SetCreationToModification << true << true << 0 << false << notChanged;
  }
  void fileSystemWithoutAttributes() {
    QFETCH(RunKind, kind);
    QFETCH(bool, creation);
    QFETCH(bool, modification);
    QFETCH(int, year);
    QFETCH(bool, modified);
    QFETCH(QString, heading);
    Mount ramfs("ramfs");
    if (!ramfs.Error().isEmpty()) QSKIP(qPrintable(ramfs.Error()));
    // An older file on disk, so BackDateAll has a date to take.
    QTemporaryDir disk;
    ListHost host;
    const FolderItem old(disk.filePath("old"));
    QFile(old.AbsolutePath()).open(QIODevice::WriteOnly);
    QVERIFY(FolderItem(old.AbsolutePath()).SetModificationDate(At(2001, 1, 1)));
    host.rows << FolderItem(old.AbsolutePath()) << ramfs.File("f", At(2010, 1, 1, 12, 0, 0));
    const QString path = ramfs.Path("f");

    const Snapshot snap{.creation = creation, .modification = modification, .date = true,
                        .d = At(year ? year : 2000, 5, 5)};
    const Result result = RunOn(kind, snap, host);
    const Date m = FolderItem(path).ModificationDate();
    QCOMPARE(Sql(m) != Sql(At(2010, 1, 1, 12, 0, 0)), modified);
    if (kind == RunKind::Apply && modified) QCOMPARE(Sql(m), Sql(At(year, 5, 5, 12, 0, 0)));
    if (kind == RunKind::BackDateAll) QCOMPARE(Sql(m), Sql(At(2001, 1, 1)));
    QCOMPARE(host.selected.contains(1), modified);
    QCOMPARE(FailureText(result), heading.isEmpty() ? QString()
             : heading + "\n\n" + path + ": this file system cannot keep a creation date");
  }

  // A file system made read-only between an item's two writes: nothing can be put back, and
  // the message says what the item was left with.
  void readOnlyBetweenTwoWrites() {
    Mount tmpfs("tmpfs");
    if (!tmpfs.Error().isEmpty()) QSKIP(qPrintable(tmpfs.Error()));
    FolderItem item = tmpfs.File("f", At(2011, 1, 1));
    if (!item.SetCreationDate(At(2010, 1, 1))) QSKIP("this tmpfs keeps no user extended attributes");
    ListHost host;
    host.rows << FolderItem(tmpfs.Path("f"));
    int writes = 0;
    bool readOnly = false;
    // Both dates, one hour later: the creation date is written first.
    const Result result = RunOn(RunKind::Apply, OneHourLater(), host,
                                [&](const FolderItem&) {
                                  if (++writes == 1) readOnly = tmpfs.ReadOnly();
                                });
    QVERIFY(readOnly);
    QCOMPARE(result.failedCount, 1);
    QVERIFY(host.selected.isEmpty());
    QCOMPARE(result.failures.value(0).reason,
             qt_error_string(EROFS) +
                 "; it could not be put back and was left with its old modification date "
                 "2011-01-01 00:00:00 and the new creation date 2010-01-01 01:00:00");
    QCOMPARE(Sql(FolderItem(tmpfs.Path("f")).CreationDate()), Sql(At(2010, 1, 1, 1, 0, 0)));
  }
};

int main(int argc, char** argv) {
  EnterPrivateMounts();
  QCoreApplication app(argc, argv);
  TestEngineMounts test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_engine_mounts.moc"
