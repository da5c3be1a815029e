// The change engine over real files in a temporary folder: the date arithmetic of Go, the write
// order, the five Special kinds, cancelling and items that refuse a write.
#include "engine/ChangeEngine.h"
#include "platform/Clock.h"
#include "support/IntakeRead.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace ChangeEngine;

namespace {

// A date as a table cell: wall-clock seconds, read back as a Date.
struct Wall {
  qint64 secs = 0;
  Wall() = default;
  Wall(const Date& d) : secs(d.TotalSecondsExact()) {}
  operator Date() const { return Date::FromTotalSeconds(secs); }
};

Wall At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::FromFields(y, mo, d, h, mi, s);
}

// A host over a plain list of items, recording what the run shows.
class FakeHost : public Host {
public:
  QList<FolderItem> rows;
  QMap<int, QPair<QString, QString>> cells;
  QList<int> selected;
  QList<int> scrolled;
  int maxProgress = -1;
  bool cancel = false;
  int cancelAfterRow = -1;   // cancel during the yield that follows this row
  int cancelAtPoll = -1;     // the run sees Cancel from this look at it on (1 = the first)
  mutable int polls = 0;

  int RowCount() const override { return int(rows.size()); }
  FolderItem RowItem(int row) const override { return rows.at(row); }
  void SetRowDates(int row, const FolderItem& item) override {
    cells[row] = {item.ModificationDate().SQLDateTime(), item.CreationDate().SQLDateTime()};
  }
  void SelectRow(int row) override { selected.append(row); }
  void ScrollToRow(int row) override {
    scrolled.append(row);
    if (row == cancelAfterRow)  // handled by the event loop, as a click on Cancel would be
      QTimer::singleShot(0, [this] { cancel = true; });
  }
  void SetProgress(int maximum, int) override { maxProgress = std::max(maxProgress, maximum); }
  bool Cancelled() const override {
    ++polls;
    return cancel || (cancelAtPoll > 0 && polls >= cancelAtPoll);
  }
};

Result RunOn(RunKind kind, const Snapshot& snap, FakeHost& host, WriteObserver observer = {}) {
  Result result;
  Worker worker;
  QSignalSpy finished(&worker, &Worker::Finished);
  worker.Run([&] { return RunChange(kind, snap, host, result, observer); });
  if (worker.IsRunning()) {
    if (finished.isEmpty()) finished.wait(20000);
  }
  return result;
}

// The rows a drop of the folder at path gives, read as the window reads them.
QList<FolderItem> ReadDrop(const QString& path) {
  QList<FolderItem> items;
  ReadThroughIntake(path, [&](const FolderItem& item, int) { items << item; });
  return items;
}

QString Sql(const Date& d) { return d.SQLDateTime(); }

// Root passes over what an item's mode refuses; its owner does not. While it lives, this thread
// has only the rights of the items' owner: the rights that let it read and search past a mode
// are taken from it, and given back at the end. A test run as any other user has none to lose.
class OwnerRightsOnly {
public:
  OwnerRightsOnly() {
    if (::syscall(SYS_capget, &mHeader, mSaved) != 0) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, mSaved, sizeof lowered);
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    mLowered = ::syscall(SYS_capset, &mHeader, lowered) == 0;
  }
  ~OwnerRightsOnly() {
    if (mLowered) ::syscall(SYS_capset, &mHeader, mSaved);
  }
  OwnerRightsOnly(const OwnerRightsOnly&) = delete;
  OwnerRightsOnly& operator=(const OwnerRightsOnly&) = delete;

private:
  __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};   // 0: this thread
  __user_cap_data_struct mSaved[2]{};
  bool mLowered = false;
};

// Go with both dates chosen and a time offset of +01:00:00.
Snapshot OneHourLater() {
  return {.creation = true, .modification = true, .time = true,
          .timeMode = DateTimeMode::Offset, .timeOffset = 3600};
}

}  // namespace

// One row of the Go table: the window's choices, the item's dates before and after.
struct ApplyCase {
  bool creation = true;
  bool modification = true;
  bool date = false;
  bool time = false;
  DateTimeMode dateMode = DateTimeMode::Absolute;
  DateTimeMode timeMode = DateTimeMode::Absolute;
  Wall d = At(2015, 3, 10, 12, 0, 0);
  int dDay = 0;
  int dMonth = 0;
  int dYear = 0;
  int offsetSeconds = 0;   // hour/minute/second of dd
  int ddSign = 1;
  Wall oldC, oldM, newC, newM;
  bool selected = true;
};

Q_DECLARE_METATYPE(Wall)
Q_DECLARE_METATYPE(ApplyCase)
Q_DECLARE_METATYPE(RunKind)

class TestEngineChange : public QObject {
  Q_OBJECT

  QTemporaryDir mDir;
  int mSerial = 0;

  QString NewPath(const QString& name = {}) {
    return mDir.filePath(name.isEmpty() ? QStringLiteral("f%1").arg(++mSerial) : name);
  }
  FolderItem MakeFile(const QString& path, const Date& c, const Date& m) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot create %s", qPrintable(path));
    f.write("x");
    f.close();
    SetDates(path, c, m);
    return FolderItem(path);
  }
  FolderItem MakeFolder(const QString& path, const Date& c, const Date& m) {
    QDir().mkpath(path);
    SetDates(path, c, m);
    return FolderItem(path);
  }
  void SetDates(const QString& path, const Date& c, const Date& m) {
    FolderItem item(path);
    QVERIFY(item.SetModificationDate(m));
    if (!item.Alias()) QVERIFY(item.SetCreationDate(c));
  }
  static Date C(const QString& path) { return FolderItem(path).CreationDate(); }
  static Date M(const QString& path) { return FolderItem(path).ModificationDate(); }

private slots:
  void initTestCase() {
    QVERIFY(mDir.isValid());
    Clock::SetNowSource([] { return At(2019, 4, 5, 6, 7, 8).secs; });
  }
  void cleanupTestCase() { Clock::SetNowSource({}); }
  // A failed check leaves no write fault behind for the next test.
  void cleanup() { FolderItemSeams::SetWriteFault({}); }

  void apply_data() {
    QTest::addColumn<ApplyCase>("c");
    using enum DateTimeMode;
    const QDate back = QDate(2000, 1, 1).addDays(-30000);
    const QDate backM = QDate(2001, 6, 15).addDays(-30000);
    QTest::newRow("day offset -30000 (no wrap at 24855 days)") << ApplyCase{
        .date = true, .dateMode = Offset, .dDay = -30000,
        .oldC = At(2000, 1, 1, 10, 0, 0), .oldM = At(2001, 6, 15, 12, 0, 0),
        .newC = At(back.year(), back.month(), back.day(), 10, 0, 0),
        .newM = At(backM.year(), backM.month(), backM.day(), 12, 0, 0)};
    QTest::newRow("time offset -01:30:00") << ApplyCase{
        .time = true, .timeMode = Offset, .offsetSeconds = 5400, .ddSign = -1,
        .oldC = At(2010, 1, 1, 10, 0, 0), .oldM = At(2011, 1, 1, 0, 30, 0),
        .newC = At(2010, 1, 1, 8, 30, 0), .newM = At(2010, 12, 31, 23, 0, 0)};
    QTest::newRow("time offset with sign 0 does not move") << ApplyCase{
        .time = true, .timeMode = Offset, .offsetSeconds = 5400, .ddSign = 0,
        .oldC = At(2010, 1, 1, 10, 0, 0), .oldM = At(2011, 1, 1, 0, 30, 0),
        .newC = At(2010, 1, 1, 10, 0, 0), .newM = At(2011, 1, 1, 0, 30, 0)};
    QTest::newRow("raised to 1904-01-01 00:00:00") << ApplyCase{
        .date = true, .dateMode = Offset, .dYear = -200,
        .oldC = At(1990, 1, 1, 10, 0, 0), .oldM = At(2001, 6, 15, 12, 0, 0),
        .newC = At(1904, 1, 1), .newM = At(1904, 1, 1)};
    QTest::newRow("new creation after new modification: both take the modification") << ApplyCase{
        .date = true, .d = At(2015, 3, 10),
        .oldC = At(2010, 1, 1, 20, 0, 0), .oldM = At(2010, 5, 5, 8, 0, 0),
        .newC = At(2015, 3, 10, 8, 0, 0), .newM = At(2015, 3, 10, 8, 0, 0)};
    QTest::newRow("creation already after modification") << ApplyCase{
        .date = true, .d = At(2020, 7, 7),
        .oldC = At(2012, 3, 1, 5, 0, 0), .oldM = At(2011, 3, 1, 10, 0, 0),
        .newC = At(2020, 7, 7, 5, 0, 0), .newM = At(2020, 7, 7, 10, 0, 0)};
    QTest::newRow("creation only, after the modification: modification raised first") << ApplyCase{
        .modification = false, .date = true, .d = At(2020, 7, 7),
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2020, 7, 7, 5, 0, 0), .newM = At(2020, 7, 7, 5, 0, 0)};
    QTest::newRow("modification only, before the creation: creation lowered first") << ApplyCase{
        .creation = false, .date = true, .d = At(2000, 2, 2),
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2000, 2, 2, 6, 0, 0), .newM = At(2000, 2, 2, 6, 0, 0)};
    QTest::newRow("neither date chosen: nothing written, row still handled") << ApplyCase{
        .creation = false, .modification = false, .date = true, .time = true,
        .d = At(2000, 2, 2),
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2010, 1, 1, 5, 0, 0), .newM = At(2011, 1, 1, 6, 0, 0)};
    QTest::newRow("neither date part nor time part: nothing handled") << ApplyCase{
        .d = At(2000, 2, 2),
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2010, 1, 1, 5, 0, 0), .newM = At(2011, 1, 1, 6, 0, 0), .selected = false};
    QTest::newRow("absolute date is that exact day (31 January to 15 February)") << ApplyCase{
        .date = true, .d = At(2013, 2, 15),
        .oldC = At(2013, 1, 31, 9, 0, 0), .oldM = At(2013, 1, 31, 9, 30, 0),
        .newC = At(2013, 2, 15, 9, 0, 0), .newM = At(2013, 2, 15, 9, 30, 0)};
    QTest::newRow("month offset carries an overflowing day") << ApplyCase{
        .date = true, .dateMode = Offset, .dMonth = 1,
        .oldC = At(2011, 1, 31, 9, 0, 0), .oldM = At(2011, 1, 31, 9, 30, 0),
        .newC = At(2011, 3, 3, 9, 0, 0), .newM = At(2011, 3, 3, 9, 30, 0)};
    QTest::newRow("current system date and time") << ApplyCase{
        .date = true, .time = true, .dateMode = CurrentSystem, .timeMode = CurrentSystem,
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2019, 4, 5, 6, 7, 8), .newM = At(2019, 4, 5, 6, 7, 8)};
    QTest::newRow("absolute time keeps each date's day") << ApplyCase{
        .time = true, .d = At(2000, 1, 1, 23, 59, 59),
        .oldC = At(2010, 1, 1, 5, 0, 0), .oldM = At(2011, 1, 1, 6, 0, 0),
        .newC = At(2010, 1, 1, 23, 59, 59), .newM = At(2011, 1, 1, 23, 59, 59)};
  }

  void apply() {
    QFETCH(ApplyCase, c);

    const QString path = NewPath();
    FakeHost host;
    host.rows = {MakeFile(path, c.oldC, c.oldM)};

    Date dd = At(2000, 1, 1);
    dd.SetHMS(c.offsetSeconds / 3600, c.offsetSeconds % 3600 / 60, c.offsetSeconds % 60);
    const Snapshot snap{.creation = c.creation,
                        .modification = c.modification,
                        .date = c.date,
                        .time = c.time,
                        .timeMode = c.timeMode,
                        .dateMode = c.dateMode,
                        .timeOffset = TimeOffsetSeconds(dd, c.ddSign),
                        .dayOffset = DayOffsetSeconds(c.dDay),
                        .d = c.d,
                        .dMonth = c.dMonth,
                        .dYear = c.dYear,
                        .dNow = Date()};

    // No single write may leave the creation date after the modification date.
    QStringList order;
    auto observer = [&](const FolderItem& item) {
      const Date cr = C(item.AbsolutePath()), m = M(item.AbsolutePath());
      if (cr > m) order << Sql(cr) + " > " + Sql(m);
    };
    const Result result = RunOn(RunKind::Apply, snap, host, observer);

    QCOMPARE(order, QStringList());
    QCOMPARE(Sql(C(path)), Sql(c.newC));
    QCOMPARE(Sql(M(path)), Sql(c.newM));
    QCOMPARE(result.failedCount, 0);
    QCOMPARE(host.selected, c.selected ? QList<int>{0} : QList<int>{});
    if (c.selected) QCOMPARE(host.cells.value(0), qMakePair(Sql(c.newM), Sql(c.newC)));
    QCOMPARE(host.maxProgress, 0);  // one row: the bar stays indeterminate
  }

  void offsetsAtTheirLimits() {
    Date dd = At(2000, 1, 1, 23, 59, 59);
    QCOMPARE(TimeOffsetSeconds(dd, -1), -86399);
    QCOMPARE(TimeOffsetSeconds(dd, 7), 86399);
    QCOMPARE(DayOffsetSeconds(std::numeric_limits<int>::min()), qint64(-2147483648LL) * 86400);
    // Month and year offsets at the ends of the 32-bit range stay defined and inside Date.
    Date c = At(2000, 12, 31), m = At(2000, 12, 31);
    Snapshot snap{.creation = true,
                  .modification = true,
                  .date = true,
                  .dateMode = DateTimeMode::Offset,
                  .dayOffset = DayOffsetSeconds(std::numeric_limits<int>::max()),
                  .dMonth = std::numeric_limits<int>::max(),
                  .dYear = std::numeric_limits<int>::max()};
    ComputeNewDates(c, m, snap);
    QVERIFY(c.Year() <= Date::MaxYear);
    snap.dMonth = snap.dYear = std::numeric_limits<int>::min();
    ComputeNewDates(c, m, snap);
    QCOMPARE(Sql(c), Sql(At(1904, 1, 1)));
  }

  void foldersToNewest() {
    // A holds B (holding f1), f2, a hidden file and a link; E is empty; H holds only a hidden
    // file and a link. Rows are listed the way the intake lists them.
    const QString a = NewPath("A"), b = a + "/B", e = NewPath("E"), h = NewPath("H");
    MakeFolder(a, At(1999, 1, 1), At(2000, 1, 1));
    MakeFolder(b, At(1999, 1, 1), At(2001, 1, 1));
    MakeFile(b + "/f1", At(2019, 1, 1), At(2020, 5, 5, 5, 5, 5));
    MakeFile(a + "/f2", At(2014, 1, 1), At(2015, 1, 1));
    MakeFile(a + "/.hidden", At(2029, 1, 1), At(2030, 1, 1));
    QVERIFY(::symlink("f2", QFile::encodeName(a + "/link").constData()) == 0);
    MakeFolder(e, At(1990, 1, 1), At(1991, 1, 1));
    MakeFolder(h, At(1990, 1, 1), At(1991, 1, 1));
    MakeFile(h + "/.x", At(2029, 1, 1), At(2030, 1, 1));
    QVERIFY(::symlink(".x", QFile::encodeName(h + "/l").constData()) == 0);
    FolderItem(a).SetModificationDate(At(2000, 1, 1));
    FolderItem(h).SetModificationDate(At(1991, 1, 1));

    FakeHost host;
    host.rows = {FolderItem(a), FolderItem(b), FolderItem(b + "/f1"), FolderItem(a + "/f2"),
                 FolderItem(e), FolderItem(h)};
    const Result result = RunOn(RunKind::FoldersToNewest, Snapshot{}, host);

    QCOMPARE(Sql(M(b)), Sql(At(2020, 5, 5, 5, 5, 5)));
    QCOMPARE(Sql(M(a)), Sql(At(2020, 5, 5, 5, 5, 5)));  // B's new date, B handled first
    QCOMPARE(Sql(C(a)), Sql(At(1999, 1, 1)));           // creation never touched
    QCOMPARE(Sql(M(e)), Sql(At(1991, 1, 1)));
    QCOMPARE(Sql(M(h)), Sql(At(1991, 1, 1)));
    QCOMPARE(host.scrolled, (QList<int>{5, 4, 1, 0}));
    QCOMPARE(host.selected, (QList<int>{5, 4, 1, 0}));
    QCOMPARE(host.maxProgress, 3);
    QCOMPARE(result.failedCount, 0);

    // A list without folders: nothing written, nothing scrolled to.
    FakeHost files;
    files.rows = {FolderItem(a + "/f2")};
    RunOn(RunKind::FoldersToNewest, Snapshot{}, files);
    QVERIFY(files.scrolled.isEmpty());
    QCOMPARE(Sql(M(a + "/f2")), Sql(At(2015, 1, 1)));
  }

  void foldersToNewestCancelledDuringAScan() {
    // P holds Q (holding g) and f; both folders are listed, Q is handled first.
    const QString p = NewPath("P"), q = p + "/Q";
    MakeFolder(p, At(1999, 1, 1), At(2000, 1, 1));
    MakeFolder(q, At(1999, 1, 1), At(2001, 1, 1));
    MakeFile(q + "/g", At(2019, 1, 1), At(2020, 1, 1));
    MakeFile(p + "/f", At(2014, 1, 1), At(2015, 1, 1));
    FolderItem(p).SetModificationDate(At(2000, 1, 1));
    FolderItem(q).SetModificationDate(At(2001, 1, 1));

    FakeHost host;
    host.rows = {FolderItem(p), FolderItem(q), FolderItem(q + "/g"), FolderItem(p + "/f")};
    // Looks at Cancel: Q's turn (1), after Q's child g (2), after Q's scan (3), after Q's row
    // (4), P's turn (5), after P's first child Q (6): the stop comes inside P's scan.
    host.cancelAtPoll = 6;
    QStringList written;
    const Result result = RunOn(RunKind::FoldersToNewest, Snapshot{}, host,
                                [&](const FolderItem& item) { written << item.AbsolutePath(); });

    QVERIFY(result.cancelled);
    QCOMPARE(written, QStringList{q});
    QCOMPARE(Sql(M(q)), Sql(At(2020, 1, 1)));
    QCOMPARE(Sql(M(p)), Sql(At(2000, 1, 1)));   // neither written
    QCOMPARE(host.scrolled, QList<int>{1});     // nor scrolled to
    QCOMPARE(host.selected, QList<int>{1});
    QVERIFY(!host.cells.contains(0));           // nor re-read
  }

  void referenceKinds_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<QList<Wall>>("oldC");
    QTest::addColumn<QList<Wall>>("oldM");
    QTest::addColumn<QList<Wall>>("newC");
    QTest::addColumn<QList<Wall>>("newM");
    const Wall y2009 = At(2009, 6, 1), y2010 = At(2010, 6, 1), y2012 = At(2012, 6, 1),
               y2015 = At(2015, 6, 1), y2018 = At(2018, 6, 1);
    QTest::newRow("UpDateAll: newest twice, creation untouched even when later")
        << RunKind::UpDateAll << QList<Wall>{y2009, y2018, y2009} << QList<Wall>{y2010, y2015, y2015}
        << QList<Wall>{y2009, y2018, y2009} << QList<Wall>{y2015, y2015, y2015};
    QTest::newRow("BackDateAll: later creation dates lowered to the oldest")
        << RunKind::BackDateAll << QList<Wall>{y2012, y2009, y2015} << QList<Wall>{y2015, y2010, y2018}
        << QList<Wall>{y2010, y2009, y2010} << QList<Wall>{y2010, y2010, y2010};
    QTest::newRow("SetModificationToCreation")
        << RunKind::SetModificationToCreation << QList<Wall>{y2009, y2012} << QList<Wall>{y2010, y2015}
        << QList<Wall>{y2009, y2012} << QList<Wall>{y2009, y2012};
    QTest::newRow("SetCreationToModification")
        << RunKind::SetCreationToModification << QList<Wall>{y2009, y2012} << QList<Wall>{y2010, y2015}
        << QList<Wall>{y2010, y2015} << QList<Wall>{y2010, y2015};
  }

  void referenceKinds() {
    QFETCH(RunKind, kind);
    QFETCH(QList<Wall>, oldC);
    QFETCH(QList<Wall>, oldM);
    QFETCH(QList<Wall>, newC);
    QFETCH(QList<Wall>, newM);
    FakeHost host;
    QStringList paths;
    for (int i = 0; i < oldC.size(); ++i) {
      paths << NewPath();
      host.rows << MakeFile(paths.last(), oldC[i], oldM[i]);
    }
    const Result result = RunOn(kind, Snapshot{}, host);
    for (int i = 0; i < paths.size(); ++i) {
      QCOMPARE(Sql(C(paths[i])), Sql(newC[i]));
      QCOMPARE(Sql(M(paths[i])), Sql(newM[i]));
    }
    QCOMPARE(result.handled, int(paths.size()));
    QCOMPARE(host.selected.size(), paths.size());
  }

  void cancelAfterRowFive() {
    Worker::SetSliceMilliseconds(0);  // every yield goes back to the event loop
    FakeHost host;
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
      paths << NewPath();
      host.rows << MakeFile(paths.last(), At(2010, 1, 1), At(2011, 1, 1));
    }
    host.cancelAfterRow = 5;
    const Result result = RunOn(RunKind::Apply, OneHourLater(), host);
    Worker::SetSliceMilliseconds(10);

    QVERIFY(result.cancelled);
    // The cancel arrives in the yield after row 5: row 6 is never written.
    QCOMPARE(host.selected, (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(host.scrolled, (QList<int>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < 10; ++i)
      QCOMPARE(Sql(M(paths[i])), Sql(i <= 5 ? At(2011, 1, 1, 1, 0, 0) : At(2011, 1, 1)));
  }

  void refusedWriteAmongGoodOnes() {
    const QString good1 = NewPath(), bad = NewPath(), good2 = NewPath();
    FakeHost host;
    host.rows << MakeFile(good1, At(2010, 1, 1), At(2011, 1, 1));
    host.rows << MakeFile(bad, At(2010, 1, 1), At(2011, 1, 1));
    host.rows << MakeFile(good2, At(2010, 1, 1), At(2011, 1, 1));

    // The middle item takes its new creation date, then refuses the modification date: it is
    // put back as it was.
    FolderItemSeams::SetWriteFault([&](const QString& path, bool creation) {
      return path == bad && !creation ? EIO : 0;
    });
    QStringList written;
    const Result result = RunOn(RunKind::Apply, OneHourLater(), host,
                                [&](const FolderItem& item) { written << item.AbsolutePath(); });
    FolderItemSeams::SetWriteFault({});
    QCOMPARE(written.count(bad), 3);  // creation, refused modification, creation put back

    QCOMPARE(host.selected, (QList<int>{0, 2}));
    QCOMPARE(host.scrolled, (QList<int>{0, 1, 2}));
    QVERIFY(host.cells.contains(1));   // re-read, though not selected
    QCOMPARE(Sql(M(bad)), Sql(At(2011, 1, 1)));  // the refused item keeps its dates
    QCOMPARE(Sql(C(bad)), Sql(At(2010, 1, 1)));
    QCOMPARE(Sql(M(good2)), Sql(At(2011, 1, 1, 1, 0, 0)));
    QCOMPARE(result.failedCount, 1);
    QCOMPARE(result.failures.value(0).path, bad);
    const QString text = FailureText(result);
    QCOMPARE(text, "1 item could not be changed:\n\n" + bad + ": " + qt_error_string(EIO));
  }

  // A failure between an item's two writes that cannot be put back either: the message says
  // what the item was left with.
  void halfChangedItemSaysSo_data() {
    QTest::addColumn<QList<int>>("failing");   // which writes of the item fail (1 = the first)
    QTest::addColumn<QString>("left");
    QTest::newRow("put back") << QList<int>{2} << QString();
    QTest::newRow("creation not put back")
        << QList<int>{2, 3}
        << "; it could not be put back and was left with its old modification date 2011-01-01 "
           "00:00:00 and the new creation date 2010-01-01 01:00:00";
  }
  void halfChangedItemSaysSo() {
    QFETCH(QList<int>, failing);
    QFETCH(QString, left);
    const QString path = NewPath();
    FakeHost host;
    host.rows << MakeFile(path, At(2010, 1, 1), At(2011, 1, 1));
    int writes = 0;
    FolderItemSeams::SetWriteFault([&](const QString& p, bool) {
      return p == path && failing.contains(++writes) ? EROFS : 0;
    });
    const Result result = RunOn(RunKind::Apply, OneHourLater(), host);
    FolderItemSeams::SetWriteFault({});

    QCOMPARE(writes, 3);
    QCOMPARE(result.failedCount, 1);
    QVERIFY(host.selected.isEmpty());
    QCOMPARE(result.failures.value(0).reason, qt_error_string(EROFS) + left);
    QCOMPARE(Sql(M(path)), Sql(At(2011, 1, 1)));
    QCOMPARE(Sql(C(path)), Sql(left.isEmpty() ? At(2010, 1, 1) : At(2010, 1, 1, 1, 0, 0)));
    // The row shows what the item holds.
    QCOMPARE(host.cells.value(0), qMakePair(Sql(M(path)), Sql(C(path))));
  }

  // A link cannot keep a creation date: the modification date asked for is still written, and
  // only a creation date asked for is reported.
  void linkKeepsNoCreationDate_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<bool>("modification");
    QTest::addColumn<Wall>("d");
    QTest::addColumn<bool>("modified");    // the link's modification date changed
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("heading");  // of the end message, "" for none
    const QString notChanged = "1 item could not be changed:";
    const QString partly = "1 item took the modification date but not the creation date:";
    QTest::newRow("modification only, earlier than its birth")
        << RunKind::Apply << false << true << At(2005, 5, 5) << true << true << QString();
    QTest::newRow("modification only, later")
        << RunKind::Apply << false << true << At(2020, 5, 5) << true << true << QString();
    QTest::newRow("both") << RunKind::Apply << true << true << At(2005, 5, 5) << true << true << partly;
    QTest::newRow("creation only") << RunKind::Apply << true << false << At(2005, 5, 5) << false << false
                                   << notChanged;
    QTest::newRow("BackDateAll: its creation date stays later")
        << RunKind::BackDateAll << true << true << Wall() << true << true << partly;
    QTest::newRow("SetModificationToCreation")
        << RunKind::SetModificationToCreation << true << true << Wall() << true << true << QString();
    QTest::newRow("SetCreationToModification")
        << RunKind::SetCreationToModification << true << true << Wall() << false << false << notChanged;
  }
  void linkKeepsNoCreationDate() {
    QFETCH(RunKind, kind);
    QFETCH(bool, creation);
    QFETCH(bool, modification);
    QFETCH(Wall, d);
    QFETCH(bool, modified);
    QFETCH(bool, selected);
    QFETCH(QString, heading);
    // The listed file is oldest, so BackDateAll takes its date; the link's birth is today and
    // it points to a file that is not listed.
    const QString old = NewPath(), target = NewPath(), link = NewPath();
    FakeHost host;
    host.rows << MakeFile(old, At(2001, 1, 1), At(2002, 2, 2));
    QFile(target).open(QIODevice::WriteOnly);
    FolderItem(target).SetModificationDate(At(2003, 3, 3));
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
    FolderItem(link).SetModificationDate(At(2010, 1, 1, 12, 0, 0));
    host.rows << FolderItem(link);
    const Date linkM = M(link);

    const Snapshot snap{.creation = creation, .modification = modification, .date = true, .d = d};
    const Result result = RunOn(kind, snap, host);
    QCOMPARE(Sql(M(link)) != Sql(linkM), modified);
    if (kind == RunKind::Apply && modified) QCOMPARE(Sql(M(link)), Sql(At(Date(d).Year(), 5, 5, 12, 0, 0)));
    if (kind == RunKind::BackDateAll) QCOMPARE(Sql(M(link)), Sql(At(2002, 2, 2)));
    QCOMPARE(host.selected.contains(1), selected);
    const QString text = FailureText(result);
    QCOMPARE(text, heading.isEmpty() ? QString() : heading + "\n\n" + link + ": a link cannot keep a creation date");
    // Nothing reached the link's target.
    QCOMPARE(Sql(M(target)), Sql(At(2003, 3, 3)));
    char buf[32];
    QCOMPARE(::getxattr(QFile::encodeName(target).constData(), FolderItem::CreationDateAttribute, buf, sizeof buf), ssize_t(-1));
  }

  // A file system that reads no attribute as "none" and says only when asked to keep one that
  // it keeps none: the item is put back, then takes the modification date asked for; an item
  // that cannot be put back is a failure, never a partial success. An item whose creation date
  // may not be read (a file its owner may write but not read, an own folder without read
  // permission) gets no creation date written at all, not even on the way to the new dates:
  // its old one stays, the modification date asked for is written, and the item is named.
  void creationDateRefused_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<Wall>("d");
    QTest::addColumn<int>("failingWrite");   // of the item, besides every creation date; 0 none
    QTest::addColumn<Wall>("newM");
    QTest::addColumn<QString>("heading");    // of the end message, "" for none
    QTest::addColumn<QString>("reason");
    // 0: the file system refuses the attribute; else the item's type and mode, which refuse
    // the run a read of its attribute and nothing else
    QTest::addColumn<int>("mode");
    const QString partly = "1 item took the modification date but not the creation date:";
    const QString cannot = "this file system cannot keep a creation date";
    const QString unread = "its creation date could not be read";
    const int writeOnly = S_IFREG | 0200, noReading = S_IFDIR | 0311;
    QTest::newRow("modification only, creation to be lowered first")
        << RunKind::Apply << false << At(2005, 5, 5) << 0 << At(2005, 5, 5) << QString()
        << QString() << 0;
    QTest::newRow("both") << RunKind::Apply << true << At(2005, 5, 5) << 0 << At(2005, 5, 5)
                          << partly << cannot << 0;
    // The modification date is raised first; taking it back is refused too.
    QTest::newRow("both, the raised modification date not put back")
        << RunKind::Apply << true << At(2020, 5, 5) << 3 << At(2020, 5, 5)
        << "1 item could not be changed:"
        << cannot + "; it could not be put back and was left with the new modification date " +
               Sql(At(2020, 5, 5)) + " and its old creation date " + Sql(At(2010, 1, 1))
        << 0;
    // The oldest listed item's date, 2002-02-02, is later than the creation date.
    QTest::newRow("BackDateAll") << RunKind::BackDateAll << true << Wall() << 0 << At(2002, 2, 2)
                                 << partly << cannot << 0;
    // What stands in for the creation date that cannot be read (its birth, today, or else its
    // modification date) is later than the new modification date: it would be lowered first.
    QTest::newRow("both, a file that may be written but not read")
        << RunKind::Apply << true << At(2005, 5, 5) << 0 << At(2005, 5, 5) << partly << unread
        << writeOnly;
    QTest::newRow("both, an own folder without read permission")
        << RunKind::Apply << true << At(2005, 5, 5) << 0 << At(2005, 5, 5) << partly << unread
        << noReading;
    QTest::newRow("modification only, unreadable creation to be lowered first")
        << RunKind::Apply << false << At(2005, 5, 5) << 0 << At(2005, 5, 5) << QString()
        << QString() << writeOnly;
    QTest::newRow("BackDateAll, unreadable creation date")
        << RunKind::BackDateAll << true << Wall() << 0 << At(2002, 2, 2) << partly << unread
        << writeOnly;
    // Nothing to copy: what stands in for the creation date is not it.
    QTest::newRow("modification to an unreadable creation date")
        << RunKind::SetModificationToCreation << false << Wall() << 0 << At(2011, 1, 1)
        << "1 item could not be changed:" << unread << writeOnly;
  }
  void creationDateRefused() {
    QFETCH(RunKind, kind);
    QFETCH(bool, creation);
    QFETCH(Wall, d);
    QFETCH(int, failingWrite);
    QFETCH(Wall, newM);
    QFETCH(QString, heading);
    QFETCH(QString, reason);
    QFETCH(int, mode);
    const QString old = NewPath(), path = NewPath();
    FakeHost host;
    host.rows << MakeFile(old, At(2001, 1, 1), At(2002, 2, 2));
    host.rows << (S_ISDIR(mode) ? MakeFolder(path, At(2010, 1, 1), At(2011, 1, 1))
                                : MakeFile(path, At(2010, 1, 1), At(2011, 1, 1)));
    const QByteArray native = QFile::encodeName(path);
    if (mode) QVERIFY(::chmod(native.constData(), mode_t(mode & 07777)) == 0);
    const Snapshot snap{.creation = creation, .modification = true, .date = true, .d = d};
    int writes = 0;
    FolderItemSeams::SetWriteFault([&](const QString& p, bool c) {
      if (p != path || mode) return 0;
      return ++writes == failingWrite ? EIO : c ? ENOTSUP : 0;
    });
    Result result;
    {
      OwnerRightsOnly owner;
      result = RunOn(kind, snap, host);
    }
    FolderItemSeams::SetWriteFault({});
    if (mode) QVERIFY(::chmod(native.constData(), S_ISDIR(mode) ? 0755 : 0644) == 0);
    QCOMPARE(Sql(M(path)), Sql(newM));
    QCOMPARE(Sql(C(path)), Sql(At(2010, 1, 1)));
    QCOMPARE(host.selected.contains(1), !heading.contains("could not be changed"));
    QCOMPARE(FailureText(result), heading.isEmpty() ? QString() : heading + "\n\n" + path + ": " + reason);
  }

  // Every kind of run reaches the listed items only through the listed folders: a folder
  // swapped for a link after the listing fails with a plain reason, and what the link leads to
  // is never touched.
  void swappedFolderEveryKind_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<int>("failed");   // b and its file, or only b for the folders-only kind
    for (RunKind kind : {RunKind::Apply, RunKind::FoldersToNewest, RunKind::UpDateAll,
                         RunKind::BackDateAll, RunKind::SetModificationToCreation,
                         RunKind::SetCreationToModification})
      QTest::addRow("kind %d", int(kind)) << kind << (kind == RunKind::FoldersToNewest ? 1 : 2);
  }
  void swappedFolderEveryKind() {
    QFETCH(RunKind, kind);
    QFETCH(int, failed);
    const QString t = NewPath("swap" + QString::number(int(kind)));
    MakeFolder(t, At(2000, 1, 1), At(2000, 1, 1));
    MakeFolder(t + "/a", At(2000, 1, 1), At(2000, 1, 1));
    MakeFolder(t + "/b", At(2000, 1, 1), At(2000, 1, 1));
    MakeFolder(t + ".outside", At(2000, 1, 1), At(2000, 1, 1));
    for (const QString& f : {t + "/a/f", t + "/b/f", t + ".outside/f"})
      MakeFile(f, At(2003, 1, 1), At(2004, 1, 1));
    MakeFile(t + ".outside/new", At(2020, 1, 1), At(2020, 1, 1));
    for (const QString& p : {t + "/a", t + "/b", t + ".outside"}) SetDates(p, At(2000, 1, 1), At(2000, 1, 1));
    FakeHost host;
    for (const QString& p : {t, t + "/a", t + "/a/f", t + "/b", t + "/b/f"}) {
      host.rows << FolderItem(p);
      host.rows.last().Exists();   // read as the intake reads it
    }
    QVERIFY(QDir(t).rename("b", "b.real"));
    QVERIFY(::symlink(QFile::encodeName(t + ".outside").constData(), QFile::encodeName(t + "/b").constData()) == 0);

    const Result result = RunOn(kind, OneHourLater(), host);
    QCOMPARE(result.failedCount, failed);
    for (const ItemFailure& f : result.failures) QCOMPARE(f.reason, QStringLiteral("a folder on its path was replaced by a link"));
    QVERIFY(!host.selected.contains(3) && !host.selected.contains(4));
    for (const QString& p : {t + ".outside", t + ".outside/f", t + "/b.real", t + "/b.real/f"}) {
      const bool folder = !p.endsWith("/f");
      QCOMPARE(Sql(M(p)), Sql(folder ? At(2000, 1, 1) : At(2004, 1, 1)));
      QCOMPARE(Sql(C(p)), Sql(folder ? At(2000, 1, 1) : At(2003, 1, 1)));
    }
  }

  // A listed folder moved away and another real folder moved in under its name, before the run
  // or during it: neither the folder nor anything in it is written, each fails with a plain
  // reason, and the run goes on with the rest. The kinds that write one date to every item
  // write the folder itself without reading it again: the write must see the newcomer too.
  // The same for a listed folder whose name holds a file then, and a listed file whose name
  // holds a folder: another kind of item is never written in the listed one's place.
  void listedItemReplaced_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<int>("swapAfter");   // writes before the swap; 0 swaps before the run
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("in");      // where in the listed folder its files are
    QTest::addColumn<QString>("listed");  // what b is when listed: "folder" or "file"
    QTest::addColumn<QString>("newcomer");   // what is moved in under its name; or "fifo"
    const QString folder = "folder", file = "file";
    QTest::newRow("Go, between the read and Go")
        << RunKind::Apply << 0 << 31 << "" << folder << folder;
    QTest::newRow("Go, after 20 writes") << RunKind::Apply << 20 << 31 << "" << folder << folder;
    QTest::newRow("UpDateAll") << RunKind::UpDateAll << 0 << 31 << "" << folder << folder;
    QTest::newRow("UpDateAll, after the first write")
        << RunKind::UpDateAll << 1 << 31 << "" << folder << folder;
    QTest::newRow("BackDateAll, after the first write")
        << RunKind::BackDateAll << 1 << 31 << "" << folder << folder;
    QTest::newRow("folders to newest")
        << RunKind::FoldersToNewest << 0 << 1 << "" << folder << folder;
    // The newcomer has no such subfolder: its items are not "not found", their folder is gone.
    QTest::newRow("Go, in a subfolder the newcomer lacks")
        << RunKind::Apply << 0 << 32 << "/sub" << folder << folder;
    QTest::newRow("Go, a folder swapped for a file after 20 writes")
        << RunKind::Apply << 20 << 31 << "" << folder << file;
    QTest::newRow("UpDateAll, a folder swapped for a file after the first write")
        << RunKind::UpDateAll << 1 << 31 << "" << folder << file;
    QTest::newRow("folders to newest, a folder swapped for a file")
        << RunKind::FoldersToNewest << 0 << 1 << "" << folder << file;
    QTest::newRow("Go, a folder swapped for a FIFO after 20 writes")
        << RunKind::Apply << 20 << 31 << "" << folder << "fifo";
    QTest::newRow("folders to newest, a folder swapped for a FIFO")
        << RunKind::FoldersToNewest << 0 << 1 << "" << folder << "fifo";
    QTest::newRow("Go, a file swapped for a folder after 20 writes")
        << RunKind::Apply << 20 << 1 << "" << file << folder;
    QTest::newRow("UpDateAll, a file swapped for a folder after the first write")
        << RunKind::UpDateAll << 1 << 1 << "" << file << folder;
    QTest::newRow("BackDateAll, a file swapped for a folder after the first write")
        << RunKind::BackDateAll << 1 << 1 << "" << file << folder;
  }
  void listedItemReplaced() {
    QFETCH(RunKind, kind);
    QFETCH(int, swapAfter);
    QFETCH(int, failed);
    QFETCH(QString, in);
    QFETCH(QString, listed);
    QFETCH(QString, newcomer);
    const QString t = NewPath(), b = t + "/b", outside = t + ".outside";
    QStringList names;
    for (int i = 0; i < 30; ++i) names << QStringLiteral("f%1").arg(i, 2, 10, QChar('0'));
    QStringList full;   // the folders that hold files
    if (listed == "folder") full << b + in;
    if (newcomer == "folder") full << outside;
    for (const QString& folder : QStringList{t + "/a"} + full) QVERIFY(QDir().mkpath(folder));
    if (listed == "file") MakeFile(b, At(2001, 1, 1), At(2000, 1, 1));
    if (newcomer == "file") MakeFile(outside, At(1999, 9, 9), At(1999, 9, 9));
    if (newcomer == "fifo") QVERIFY(::mkfifo(QFile::encodeName(outside).constData(), 0600) == 0);
    for (int i = 0; i < 20; ++i) MakeFile(t + "/a/" + names[i], At(2003, 1, 1), At(2004, 1, 1));
    for (const QString& folder : full)
      for (const QString& name : names) MakeFile(folder + "/" + name, At(2003, 1, 1), At(2004, 1, 1));
    if (!in.isEmpty()) SetDates(b + in, At(2000, 1, 1), At(2000, 1, 1));
    // b's date is the oldest listed one, and its creation date is later: back-dating writes both.
    SetDates(b, At(2001, 1, 1), At(2000, 1, 1));
    // A FIFO keeps no creation date of its own: it shows its birth time.
    if (newcomer == "fifo") QVERIFY(FolderItem(outside).SetModificationDate(At(1999, 9, 9)));
    else SetDates(outside, At(1999, 9, 9), At(1999, 9, 9));
    const QString newcomerCreated = Sql(C(outside));
    FakeHost host;
    host.rows = ReadDrop(t);
    QCOMPARE(host.rows.size(), 22 + (listed == "file" ? 1 : in.isEmpty() ? 31 : 32));

    const auto swap = [&] {
      QVERIFY(QDir(t).rename("b", "b.real"));
      QVERIFY(QDir().rename(outside, b));
    };
    int writes = 0;
    if (swapAfter == 0) swap();
    const Result result = RunOn(kind, OneHourLater(), host, [&](const FolderItem&) {
      if (++writes == swapAfter) swap();
    });
    QVERIFY(writes > swapAfter);

    QCOMPARE(result.failedCount, failed);
    QCOMPARE(result.failures.size(), std::min(failed, int(Result::MaxListedFailures)));
    const QString replaced = QStringLiteral("a folder on its path was replaced by another folder");
    // The items below a folder whose name holds a file now: there is no folder to reach them in.
    const QString below = newcomer != "folder" ? qt_error_string(ENOTDIR) : replaced;
    QString reason = replaced;
    if (listed == "file") reason = QStringLiteral("the item was replaced by a folder");
    else if (newcomer == "file") reason = QStringLiteral("the folder was replaced by a file");
    else if (newcomer == "fifo") reason = QStringLiteral("the folder was replaced by another kind of item");
    for (const ItemFailure& f : result.failures) {
      QVERIFY2(f.path == b || f.path.startsWith(b + "/"), qPrintable(f.path));
      QCOMPARE(f.reason, f.path == b ? reason : below);
    }
    // Neither the newcomer nor the listed item, now elsewhere, took a date.
    QCOMPARE(Sql(M(b)), Sql(At(1999, 9, 9)));
    QCOMPARE(Sql(C(b)), newcomerCreated);
    QCOMPARE(Sql(M(t + "/b.real")), Sql(At(2000, 1, 1)));
    QCOMPARE(Sql(C(t + "/b.real")), Sql(At(2001, 1, 1)));
    if (!in.isEmpty()) {
      QCOMPARE(Sql(M(t + "/b.real" + in)), Sql(At(2000, 1, 1)));
      QCOMPARE(Sql(C(t + "/b.real" + in)), Sql(At(2000, 1, 1)));
    }
    for (const QString& folder : {b, t + "/b.real" + in}) {
      if (!QFileInfo(folder).isDir()) continue;   // a file on either side
      for (const QString& name : names) {
        QCOMPARE(Sql(M(folder + "/" + name)), Sql(At(2004, 1, 1)));
        QCOMPARE(Sql(C(folder + "/" + name)), Sql(At(2003, 1, 1)));
      }
    }
    if (kind == RunKind::Apply)
      for (int i = 0; i < 20; ++i) QCOMPARE(Sql(M(t + "/a/" + names[i])), Sql(At(2004, 1, 1, 1, 0, 0)));
  }

  void failureTextListsTwenty() {
    Result r;
    r.failedCount = 23;
    for (int i = 0; i < 20; ++i) r.failures.append({QStringLiteral("/p%1").arg(i), "gone"});
    const QStringList lines = FailureText(r).split('\n');
    QCOMPARE(lines.first(), QStringLiteral("23 items could not be changed:"));
    QCOMPARE(lines.filter(": gone").size(), 20);
    QCOMPARE(lines.last(), QStringLiteral("... and 3 more items."));
    QCOMPARE(FailureText(Result{}), QString());
  }

  // The end message of a run and of a read: one shape for both.
  void couldNotText_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("listed");   // "path|reason"
    QTest::addColumn<QString>("text");
    const QString longPath = "/" + QString(200, 'a') + "/end";
    QTest::newRow("one item read, no reason")
        << "could not be read" << 1 << QStringList{"/x|"} << "1 item could not be read:\n\n/x";
    QTest::newRow("one more item")
        << "could not be read" << 3 << QStringList{"/x|not found", "/y|not found"}
        << "3 items could not be read:\n\n/x: not found\n/y: not found\n\n... and 1 more item.";
    QTest::newRow("a long path keeps both ends")
        << "could not be changed" << 1 << QStringList{longPath + "|gone"}
        << "1 item could not be changed:\n\n" + longPath.left(80) + QChar(0x2026) +
               longPath.right(80) + ": gone";
    QTest::newRow("none") << "could not be read" << 0 << QStringList{} << "";
  }
  void couldNotText() {
    QFETCH(QString, what);
    QFETCH(int, count);
    QFETCH(QStringList, listed);
    QFETCH(QString, text);
    QList<ItemFailure> failures;
    for (const QString& l : listed) failures.append({l.section('|', 0, 0), l.section('|', 1)});
    QCOMPARE(ItemListText(count, what, failures), text);
  }

  void cautionText_data() {
    QTest::addColumn<RunKind>("mode");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<bool>("modification");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("middle");
    QTest::newRow("Go, both, twelve rows") << RunKind::Apply << true << true << 12
        << "You are about to change the creation and modification date of 12 items. ";
    QTest::newRow("Go, creation only") << RunKind::Apply << true << false << 2
        << "You are about to change the creation date of 2 items. ";
    QTest::newRow("Go, modification only, one row") << RunKind::Apply << false << true << 1
        << "You are about to change the modification date of \"<b>a&amp;b</b>\". ";
    QTest::newRow("FoldersToNewest, two rows") << RunKind::FoldersToNewest << true << true << 2
        << "You are about to change the modification date of all the folders in the file list. ";
    QTest::newRow("FoldersToNewest, one row") << RunKind::FoldersToNewest << true << true << 1
        << "You are about to change the modification date of \"<b>a&amp;b</b>\". ";
    QTest::newRow("UpDateAll") << RunKind::UpDateAll << false << false << 3
        << "You are about to change the modification date of 3 items. ";
    QTest::newRow("BackDateAll still says modification") << RunKind::BackDateAll << true << false << 3
        << "You are about to change the modification date of 3 items. ";
    QTest::newRow("SetModificationToCreation") << RunKind::SetModificationToCreation << true << true << 5
        << "You are about to change the modification date of 5 items. ";
    QTest::newRow("SetCreationToModification") << RunKind::SetCreationToModification << false << true << 5
        << "You are about to change the creation date of 5 items. ";
  }

  void cautionText() {
    QFETCH(RunKind, mode);
    QFETCH(bool, creation);
    QFETCH(bool, modification);
    QFETCH(int, rows);
    QFETCH(QString, middle);
    QCOMPARE(CautionText(mode, creation, modification, rows, "<b>a&amp;b</b>"),
             "This operation can not be undone!\n\n" + middle +
                 "\n\nAre you sure you want to proceed?");
  }
};

QTEST_GUILESS_MAIN(TestEngineChange)
#include "test_engine_change.moc"
