// Dates in the zone's repeated autumn hour go through every run that copies or re-computes a
// date and come out as the same instants: read back unchanged, the reference date of "Update
// all" and "Backdate all", the newest child of "Set folders to newest", both copy commands, a
// dropped item's date taken as the new date, the clock, a day or an hour across the change,
// and the roll-back of an item whose write is refused. Registered for zones with such an hour.
#include "engine/ChangeEngine.h"
#include "platform/Clock.h"
#include "support/RepeatedHour.h"
#include "support/TempTree.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/xattr.h>

using namespace ChangeEngine;

namespace {

constexpr qint64 kHour = 3600, kDay = 86400;

// One item of a row's tree: "name" a file, "name/" a folder, "folder/name" inside one. Only
// items at the top are listed. Dates are Unix seconds.
struct Item {
  QString path;
  qint64 created = 0;
  qint64 modified = 0;
};

class FakeHost : public Host {
public:
  QList<FolderItem> rows;
  int RowCount() const override { return int(rows.size()); }
  FolderItem RowItem(int row) const override { return rows.at(row); }
  void SetRowDates(int, const FolderItem&) override {}
  void SelectRow(int) override {}
  void ScrollToRow(int) override {}
  void SetProgress(int, int) override {}
  bool Cancelled() const override { return false; }
};

Result RunOn(RunKind kind, const Snapshot& snap, FakeHost& host) {
  Result result;
  Worker worker;
  QSignalSpy finished(&worker, &Worker::Finished);
  worker.Run([&] { return RunChange(kind, snap, host, result); });
  if (worker.IsRunning() && finished.isEmpty()) finished.wait(20000);
  return result;
}

}  // namespace

Q_DECLARE_METATYPE(Item)
Q_DECLARE_METATYPE(RunKind)
Q_DECLARE_METATYPE(Snapshot)

class TestEngineRepeatedHour : public QObject {
  Q_OBJECT

  RepeatedHour mHour;

  // Writes the items' dates with the file system's own calls, not through Date.
  static bool Make(TempTree& tree, const Item& it) {
    const bool folder = it.path.endsWith(u'/');
    const QString path = folder ? tree.Folder(it.path.chopped(1)) : tree.File(it.path);
    const QByteArray created = QByteArray::number(it.created);
    return tree.SetModified(folder ? it.path.chopped(1) : it.path, it.modified) &&
           ::setxattr(QFile::encodeName(path).constData(), FolderItem::CreationDateAttribute,
                      created.constData(), size_t(created.size()), 0) == 0;
  }
  static QString Stamp(qint64 created, qint64 modified) {
    return QStringLiteral("%1 / %2").arg(created).arg(modified);
  }

private slots:
  void initTestCase() {
    mHour = FindRepeatedHour();
    QVERIFY2(mHour.found, "registered for a zone without a repeated hour");
    QCOMPARE(mHour.shift, kHour);
  }
  void cleanup() { Clock::SetNowSource({}); }

  void copyThrough_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<Snapshot>("snap");
    QTest::addColumn<int>("dFrom");        // the item whose modification date is dropped as d, or -1
    QTest::addColumn<qint64>("now");       // the clock as an instant, or 0
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QList<qint64>>("expected");   // created, modified of each item after the run

    const qint64 A = mHour.first, B = mHour.second;
    const qint64 old = A - 40 * kDay;
    // A late wall-clock time of the first pass and an early one of the second, which is later.
    const qint64 lateA = mHour.change - 600, earlyB = mHour.change + 600;
    const Snapshot none;
    // Both dates chosen, with the date part, the time part or both.
    using enum DateTimeMode;
    auto datePart = [](DateTimeMode mode, qint64 dayOffset = 0) {
      return Snapshot{.creation = true, .modification = true, .date = true, .dateMode = mode,
                      .dayOffset = dayOffset};
    };
    auto timePart = [](DateTimeMode mode, qint32 timeOffset = 0) {
      return Snapshot{.creation = true, .modification = true, .time = true, .timeMode = mode,
                      .timeOffset = timeOffset};
    };
    auto bothParts = [](DateTimeMode mode) {
      return Snapshot{.creation = true, .modification = true, .date = true, .time = true,
                      .timeMode = mode, .dateMode = mode};
    };

    QTest::newRow("read back: Go with a time offset of 00:00:00")
        << RunKind::Apply << timePart(Offset) << -1 << qint64(0)
        << QList<Item>{{"f", A, B}} << QList<qint64>{A, B};
    QTest::newRow("Update all to the second pass")
        << RunKind::UpDateAll << none << -1 << qint64(0)
        << QList<Item>{{"a", old, old}, {"b", old, B}} << QList<qint64>{old, B, old, B};
    QTest::newRow("Update all takes the newest instant")
        << RunKind::UpDateAll << none << -1 << qint64(0)
        << QList<Item>{{"a", old, lateA}, {"b", old, earlyB}} << QList<qint64>{old, earlyB, old, earlyB};
    QTest::newRow("Backdate all to the second pass")
        << RunKind::BackDateAll << none << -1 << qint64(0)
        << QList<Item>{{"a", B + kHour, B + 2 * kHour}, {"b", old, B}}
        << QList<qint64>{B, B, old, B};
    QTest::newRow("Backdate all takes the oldest instant")
        << RunKind::BackDateAll << none << -1 << qint64(0)
        << QList<Item>{{"a", old, earlyB}, {"b", old, lateA}} << QList<qint64>{old, lateA, old, lateA};
    QTest::newRow("folders to newest: a child of the second pass")
        << RunKind::FoldersToNewest << none << -1 << qint64(0)
        << QList<Item>{{"d/", old, old}, {"d/x", old, A - kDay}, {"d/y", old, B}}
        << QList<qint64>{old, B, old, A - kDay, old, B};
    QTest::newRow("folders to newest takes the newest instant")
        << RunKind::FoldersToNewest << none << -1 << qint64(0)
        << QList<Item>{{"d/", old, old}, {"d/x", old, lateA}, {"d/y", old, earlyB}}
        << QList<qint64>{old, earlyB, old, lateA, old, earlyB};
    QTest::newRow("modification to creation")
        << RunKind::SetModificationToCreation << none << -1 << qint64(0)
        << QList<Item>{{"f", B, B + kDay}} << QList<qint64>{B, B};
    QTest::newRow("creation to modification")
        << RunKind::SetCreationToModification << none << -1 << qint64(0)
        << QList<Item>{{"f", old, B}} << QList<qint64>{B, B};
    QTest::newRow("a dropped item's date and time as the new date")
        << RunKind::Apply << bothParts(Absolute) << 0 << qint64(0)
        << QList<Item>{{"dropped", old, B}, {"other", old - kDay, old}}
        << QList<qint64>{B, B, B, B};
    QTest::newRow("a dropped item's time on items of its day")
        << RunKind::Apply << timePart(Absolute) << 0 << qint64(0)
        << QList<Item>{{"dropped", B, B}, {"other", B + 6 * kHour, B + 7 * kHour}}
        << QList<qint64>{B, B, B, B};
    QTest::newRow("current system date and time in the second pass")
        << RunKind::Apply << bothParts(CurrentSystem) << -1 << B
        << QList<Item>{{"f", old, old}} << QList<qint64>{B, B};
    QTest::newRow("current system time in the first pass")
        << RunKind::Apply << timePart(CurrentSystem) << -1 << A
        << QList<Item>{{"f", B + 5 * kHour, B + 6 * kHour}} << QList<qint64>{A, A};
    QTest::newRow("a day on into the first pass")
        << RunKind::Apply << datePart(Offset, kDay) << -1 << qint64(0)
        << QList<Item>{{"f", A - kDay, A - kDay}} << QList<qint64>{A, A};
    QTest::newRow("a day back into the second pass")
        << RunKind::Apply << datePart(Offset, -kDay) << -1 << qint64(0)
        << QList<Item>{{"f", B + kDay, B + kDay}} << QList<qint64>{B, B};
    QTest::newRow("an hour on into the first pass")
        << RunKind::Apply << timePart(Offset, kHour) << -1 << qint64(0)
        << QList<Item>{{"f", A - kHour, A - kHour}} << QList<qint64>{A, A};
    QTest::newRow("an hour back into the second pass")
        << RunKind::Apply << timePart(Offset, -kHour) << -1 << qint64(0)
        << QList<Item>{{"f", B + kHour, B + kHour}} << QList<qint64>{B, B};
    QTest::newRow("an hour on out of the first pass")
        << RunKind::Apply << timePart(Offset, kHour) << -1 << qint64(0)
        << QList<Item>{{"f", A, A}} << QList<qint64>{B + kHour, B + kHour};
    QTest::newRow("an hour back out of the second pass")
        << RunKind::Apply << timePart(Offset, -kHour) << -1 << qint64(0)
        << QList<Item>{{"f", B, B}} << QList<qint64>{A - kHour, A - kHour};
  }
  void copyThrough() {
    QFETCH(RunKind, kind);
    QFETCH(Snapshot, snap);
    QFETCH(int, dFrom);
    QFETCH(qint64, now);
    QFETCH(QList<Item>, items);
    QFETCH(QList<qint64>, expected);

    TempTree tree;
    FakeHost host;
    for (const Item& it : items) {
      QVERIFY(Make(tree, it));
      if (!it.path.chopped(1).contains(u'/'))
        host.rows << FolderItem(tree.Path(it.path.endsWith(u'/') ? it.path.chopped(1) : it.path));
    }
    if (now) Clock::SetNowUnixSource([now] { return now; });
    snap.dNow = Date();
    snap.d = dFrom >= 0 ? host.rows[dFrom].ModificationDate() : Date();

    const Result result = RunOn(kind, snap, host);
    QCOMPARE(result.failedCount, 0);
    for (int i = 0; i < items.size(); ++i) {
      const QString rel = items[i].path.endsWith(u'/') ? items[i].path.chopped(1) : items[i].path;
      const FolderItem item(tree.Path(rel));
      QCOMPARE(Stamp(item.CreationDate().ToUnixTime(), item.ModificationDate().ToUnixTime()),
               Stamp(expected[2 * i], expected[2 * i + 1]));
    }
  }

  // An item whose second write is refused is put back as it was, a creation date in the second
  // pass of the repeated hour included. The refusal is a date the file system cannot hold (ext4 ends in 2446).
  void rollBackOfAFailedItem() {
    TempTree tree;
    const qint64 y2500 = Date::FromFields(2500, 1, 1).ToUnixTime();
    QVERIFY(Make(tree, {"probe", 0, 0}));
    FolderItem probe(tree.Path("probe"));
    if (probe.SetModificationDate(Date::FromUnixTime(y2500)))
      QSKIP("this file system holds the year 2500, so nothing here refuses a write");

    // Creation goes first (the item's modification date is not before the new creation date),
    // then the modification date is refused.
    const qint64 created = mHour.second, modified = Date::FromFields(2400, 1, 1).ToUnixTime();
    QVERIFY(Make(tree, {"f", created, modified}));
    FakeHost host;
    host.rows << FolderItem(tree.Path("f"));
    const Snapshot snap{.creation = true, .modification = true, .date = true,
                        .dateMode = DateTimeMode::Offset, .dYear = 200};
    const Result result = RunOn(RunKind::Apply, snap, host);
    QCOMPARE(result.failedCount, 1);
    const FolderItem item(tree.Path("f"));
    QCOMPARE(Stamp(item.CreationDate().ToUnixTime(), item.ModificationDate().ToUnixTime()),
             Stamp(created, modified));
  }
};

QTEST_GUILESS_MAIN(TestEngineRepeatedHour)
#include "test_engine_repeated_hour.moc"
