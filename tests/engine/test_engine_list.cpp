// The file-list model: batched announcements, one-pass removal, the private row drag type.
#include "engine/FileListModel.h"
#include "platform/Exceptions.h"
#include "support/IntakeRead.h"
#include "support/TempTree.h"
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

namespace {
// Every model here runs under Qt's model checker: it holds each announcement (the batched
// appends, the removals by block or by one reset) against what the model answers before and
// after, and fails the test on the first mismatch.
class CheckedModel : public FileListModel {
public:
  QAbstractItemModelTester tester{this, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

FileListRow NamedRow(const QString& name, int depth = 0) {
  FileListRow row;
  row.name = name;
  row.modified = "2001-02-03 04:05:06";
  row.created = "2000-01-01 00:00:00";
  row.depth = depth;
  return row;
}

QStringList Names(const FileListModel& model) {
  QStringList names;
  for (int r = 0; r < model.rowCount(); ++r) names << model.data(model.index(r, 0)).toString();
  return names;
}

// Reads a dropped item into the model as the window does.
void ReadDrop(FileListModel& model, const QString& path) {
  ReadThroughIntake(path, [&](const FolderItem& item, int depth) { model.AddItem(item, depth); });
}

QStringList RowNames(int n) {
  QStringList names;
  for (int i = 0; i < n; ++i) names << QString("r%1").arg(i);
  return names;
}
}  // namespace

class TestEngineList : public QObject {
  Q_OBJECT
private slots:
  // Many appends within one turn of the event loop reach the views as one insertion, while
  // the row accessors see every row at once.
  void appendsAreAnnouncedOncePerTurn() {
    CheckedModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 500; ++i) model.AddRow(NamedRow(QString("r%1").arg(i), i % 3));
    QCOMPARE(model.ListCount(), 500);
    QCOMPARE(model.Cell(499, 0), QString("r499"));
    QCOMPARE(model.Depth(499), 499 % 3);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);

    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 499);

    // The next batch starts where the first ended; Flush announces it at once.
    model.AddRow(NamedRow("tail"));
    model.Flush();
    QCOMPARE(model.rowCount(), 501);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 500);
    QCoreApplication::processEvents();
    QCOMPARE(inserted.count(), 2);
  }

  void removeRows_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("remove");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("one in the middle") << 5 << QList<int>{2} << QStringList{"r0", "r1", "r3", "r4"};
    QTest::newRow("unsorted with duplicates")
        << 5 << QList<int>{4, 1, 2, 1} << QStringList{"r0", "r3"};
    QTest::newRow("out of range ignored") << 3 << QList<int>{-1, 3, 99, 0} << QStringList{"r1", "r2"};
    QTest::newRow("last row") << 4 << QList<int>{3} << QStringList{"r0", "r1", "r2"};
    QTest::newRow("all") << 4 << QList<int>{0, 1, 2, 3} << QStringList{};
    QTest::newRow("nothing") << 2 << QList<int>{} << QStringList{"r0", "r1"};
    // Many separate blocks take the single-reset path.
    QList<int> even;
    QStringList odd;
    for (int i = 0; i < 60; ++i) {
      if (i % 2 == 0)
        even << i;
      else
        odd << QString("r%1").arg(i);
    }
    QTest::newRow("every other of sixty") << 60 << even << odd;
  }

  void removeRows() {
    QFETCH(int, count);
    QFETCH(QList<int>, remove);
    QFETCH(QStringList, remaining);
    CheckedModel model;
    for (const QString& name : RowNames(count)) model.AddRow(NamedRow(name));
    model.Flush();
    model.RemoveRows(remove);
    QCOMPARE(model.ListCount(), remaining.size());
    QCOMPARE(model.rowCount(), remaining.size());
    QCOMPARE(Names(model), remaining);
  }

  // Blocks of rows as the list's selection gives them: in any order, overlapping, touching,
  // reaching past either end.
  void removeBlocks_data() {
    QTest::addColumn<QList<int>>("bounds");   // first, last, first, last, ...
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("one block") << QList<int>{2, 4} << QStringList{"r0", "r1", "r5", "r6", "r7"};
    QTest::newRow("overlapping and touching, unsorted")
        << QList<int>{5, 6, 1, 2, 2, 3, 4, 4} << QStringList{"r0", "r7"};
    QTest::newRow("past both ends") << QList<int>{-5, 0, 7, 20} << QStringList{"r1", "r2", "r3", "r4", "r5", "r6"};
    QTest::newRow("the whole list") << QList<int>{0, 7} << QStringList{};
    QTest::newRow("empty and reversed blocks") << QList<int>{3, 2, 9, 12} << RowNames(8);
  }

  void removeBlocks() {
    QFETCH(QList<int>, bounds);
    QFETCH(QStringList, remaining);
    CheckedModel model;
    for (const QString& name : RowNames(8)) model.AddRow(NamedRow(name));
    model.Flush();
    std::vector<std::pair<int, int>> blocks;
    for (qsizetype i = 0; i + 1 < bounds.size(); i += 2) blocks.emplace_back(bounds[i], bounds[i + 1]);
    model.RemoveBlocks(blocks);
    QCOMPARE(Names(model), remaining);
    QCOMPARE(model.ListCount(), remaining.size());
    // The removed rows are let go of later; the list goes on as usual meanwhile.
    model.AddRow(NamedRow("new"));
    model.Flush();
    QCOMPARE(model.Cell(model.LastIndex(), 0), QString("new"));
    QCoreApplication::processEvents();
    QCOMPARE(model.ListCount(), remaining.size() + 1);
  }

  // Rows removed from the top one after the other, with rows added in between, before and
  // after the removed ones are let go of.
  void removeFromTheTopRepeatedly() {
    CheckedModel model;
    for (const QString& name : RowNames(10)) model.AddRow(NamedRow(name));
    model.Flush();
    model.RemoveBlocks({{0, 2}});
    model.RemoveBlocks({{0, 0}, {5, 5}});
    model.AddRow(NamedRow("new"));
    model.Flush();
    QCOMPARE(Names(model), (QStringList{"r4", "r5", "r6", "r7", "r9", "new"}));
    QCoreApplication::processEvents();
    model.RemoveBlocks({{0, 1}});
    QCOMPARE(Names(model), (QStringList{"r6", "r7", "r9", "new"}));
    QCOMPARE(model.Cell(3, 0), QString("new"));
    QCoreApplication::processEvents();
    QCOMPARE(model.ListCount(), 4);
    model.Clear();
    QCOMPARE(model.ListCount(), 0);
  }

  // Rows still waiting for their batch are removed as well, and the views stay consistent.
  void removeIncludesUnannouncedRows() {
    CheckedModel model;
    for (const QString& name : RowNames(3)) model.AddRow(NamedRow(name));
    model.RemoveRows({0, 2});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(Names(model), QStringList{"r1"});
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 1);

    // Clearing drops announced and waiting rows alike.
    model.AddRow(NamedRow("waiting"));
    model.Clear();
    QCOMPARE(model.ListCount(), 0);
    QCOMPARE(model.rowCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 0);
  }

  void datesAndHeading() {
    CheckedModel model;
    model.AddRow(NamedRow("a"));
    model.Flush();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetDates(0, "2010-01-02 03:04:05", "2009-01-02 03:04:05");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("2010-01-02 03:04:05"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString("2009-01-02 03:04:05"));

    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("0 Items"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Modified"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Created"));
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    model.SetHeading(0, "1 Item");
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("1 Item"));

    QVERIFY_THROWS_EXCEPTION(OutOfBoundsException, model.Row(1));
    QVERIFY_THROWS_EXCEPTION(OutOfBoundsException, model.SetCell(0, 3, "x"));
  }

  // Dates re-read after a run replace any text of the cells; neighbouring rows share one
  // change signal, and rows not yet announced send none.
  void datesOfManyRows() {
    FileListModel model;
    for (const QString& name : RowNames(8)) model.AddRow(NamedRow(name));
    model.Flush();
    model.AddRow(NamedRow("late"));
    const Date m = Date::FromFields(2012, 3, 4, 5, 6, 7);
    const Date c = Date::FromFields(2011, 2, 3, 4, 5, 6);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<FileListModel::RowDates> rows;
    for (int r : {2, 1, 3, 6, 8}) rows.push_back({r, m.ToUnixTime(), c.ToUnixTime()});
    model.SetDates(rows);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 3);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 6);
    QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 6);
    for (int r : {1, 2, 3, 6, 8}) {
      QCOMPARE(model.Cell(r, FileListModel::ModifiedColumn), m.SQLDateTime());
      QCOMPARE(model.Cell(r, FileListModel::CreatedColumn), c.SQLDateTime());
    }
    QCOMPARE(model.Cell(0, FileListModel::ModifiedColumn), QString("2001-02-03 04:05:06"));
    QCOMPARE(model.Row(8).created, c.SQLDateTime());
    QVERIFY_THROWS_EXCEPTION(OutOfBoundsException, model.SetDates({{9, 0, 0}}));
  }

  // The rows whose unread creation date a run reads before its first write: those whose item
  // another row may list as well, found from the reads alone.
  void creationUnreadShared_data() {
    QTest::addColumn<QStringList>("removed");  // read, then every row removed and let go of
    QTest::addColumn<QStringList>("drops");
    QTest::addColumn<QStringList>("shared");   // "path of the row's item" for each shared row
    const QStringList twice = {"d", "d/f", "d/g", "d/sub", "d/sub/h", "d", "d/f", "d/g", "d/sub", "d/sub/h"};
    QTest::newRow("one read") << QStringList{} << QStringList{"d"} << QStringList{};
    // Dropped from one folder: either might be the other.
    QTest::newRow("two folders side by side")
        << QStringList{} << QStringList{"d", "e"} << QStringList{"d", "e", "e/linked", "e/x"};
    QTest::newRow("a folder read twice") << QStringList{} << QStringList{"d", "d"} << twice;
    QTest::newRow("a file dropped with its folder")
        << QStringList{} << QStringList{"d", "d/sub/h"} << QStringList{"d/sub/h", "d/sub/h"};
    QTest::newRow("a file with another name")
        << QStringList{} << QStringList{"e"} << QStringList{"e/linked", "e/x"};
    // What the removed read kept of its folder is freed, and its memory may be taken by the
    // new reads: a read is told from another all the same.
    QTest::newRow("a folder read twice after every row was removed")
        << QStringList{"d/f"} << QStringList{"d", "d"} << twice;
  }
  void creationUnreadShared() {
    QFETCH(QStringList, removed);
    QFETCH(QStringList, drops);
    QFETCH(QStringList, shared);
    TempTree t;
    for (const char* rel : {"d/f", "d/g", "d/sub/h", "e/x"}) t.File(rel, "x");
    QVERIFY(::link(QFile::encodeName(t.Path("e/x")).constData(),
                   QFile::encodeName(t.Path("e/linked")).constData()) == 0);
    CheckedModel model;
    // Whether freed memory is taken again is up to the allocator: a few rounds.
    for (int round = 0; round < (removed.isEmpty() ? 1 : 3); ++round) {
      for (const QString& drop : removed) ReadDrop(model, t.Path(drop));
      model.RemoveBlocks({{0, model.LastIndex()}});
      QCoreApplication::processEvents();   // the removed rows are let go of
      for (const QString& drop : drops) ReadDrop(model, t.Path(drop));
      QStringList found;
      for (int r = 0; r < model.ListCount(); ++r)
        if (model.CreationUnreadShared(r)) found << model.RowTag(r).AbsolutePath().mid(t.Root().size() + 1);
      QCOMPARE(found, shared);
      // Read once, a row's creation date is no longer unread.
      if (model.ListCount() > 0) {
        model.Cell(model.LastIndex(), FileListModel::CreatedColumn);
        QVERIFY(!model.CreationUnreadShared(model.LastIndex()));
      }
    }
  }

  // The date cells' text is the SQL date-time text at the ends of the range too.
  void dateText_data() {
    QTest::addColumn<QList<int>>("fields");
    QTest::newRow("epoch") << QList<int>{1904, 1, 1, 0, 0, 0};
    QTest::newRow("year 1") << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("ordinary") << QList<int>{2026, 12, 14, 15, 27, 6};
    QTest::newRow("last second") << QList<int>{9999, 12, 31, 23, 59, 59};
  }

  void dateText() {
    QFETCH(QList<int>, fields);
    const Date date = Date::FromFields(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    QCOMPARE(FileListModel::DateText(date), date.SQLDateTime());
  }

  // The row number travels only under the program's own type; text from elsewhere is no row.
  void rowDragData_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("row");
    QTest::newRow("own type") << FileListModel::RowMimeType << QByteArray("12") << 12;
    QTest::newRow("row zero") << FileListModel::RowMimeType << QByteArray("0") << 0;
    QTest::newRow("plain text") << "text/plain" << QByteArray("12") << -1;
    QTest::newRow("negative") << FileListModel::RowMimeType << QByteArray("-1") << -1;
    QTest::newRow("trailing junk") << FileListModel::RowMimeType << QByteArray("12a") << -1;
    QTest::newRow("empty") << FileListModel::RowMimeType << QByteArray() << -1;
    QTest::newRow("too large") << FileListModel::RowMimeType << QByteArray("99999999999") << -1;
  }

  void rowDragData() {
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(int, row);
    QMimeData data;
    data.setData(type, bytes);
    QCOMPARE(FileListModel::RowFromMimeData(&data), row);
  }

  void modelDragCarriesFirstRow() {
    CheckedModel model;
    for (const QString& name : RowNames(20)) model.AddRow(NamedRow(name));
    model.Flush();
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(12, 0), model.index(12, 1)}));
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList{FileListModel::RowMimeType});
    QCOMPARE(data->data(FileListModel::RowMimeType), QByteArray("12"));
    QVERIFY(!data->hasText());
  }
};

QTEST_GUILESS_MAIN(TestEngineList)
#include "test_engine_list.moc"
