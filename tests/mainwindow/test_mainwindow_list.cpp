// The file list in the real main window: drops read through the filters on the reader worker,
// cancelling, unreadable items, removal with reselection, the count heading, the date columns.
#include "app/App.h"
#include "controls/ButtonCanvas.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"
#include "support/TempTree.h"
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {
QMimeData* FileDrag(const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data->setUrls(urls);
  return data;
}

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

class TestMainwindowList : public QObject {
  Q_OBJECT

  Seams::Script mScript;
  std::unique_ptr<Seams::ScriptGuard> mGuard;
  winMain* w = nullptr;
  FileListModel* model = nullptr;

  void SetFilters(bool files, bool folders, bool aliases, bool hidden, bool contents) {
    w->chkFiles->setChecked(files);
    w->chkFolders->setChecked(folders);
    w->chkAliases->setChecked(aliases);
    w->chkHidden->setChecked(hidden);
    w->chkContents->setChecked(contents);
  }

  // Drops the paths on "Drop files and folders here:" as the desktop does; true when taken.
  bool Drop(const QStringList& paths) {
    std::unique_ptr<QMimeData> data(FileDrag(paths));
    const QPointF at(w->GroupFiles->width() / 2.0, 12);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &drop);
    return drop.isAccepted();
  }

  bool WaitForReader() {
    return QTest::qWaitFor([this] { return !w->threadReadFolderItems.IsRunning(); }, 20000);
  }

  // "depth:path relative to the root" of every row.
  QStringList Rows(const QString& root) const {
    QStringList rows;
    for (int r = 0; r < model->ListCount(); ++r) {
      QString path = model->RowTag(r).AbsolutePath();
      path = path == root ? QString(".") : path.mid(root.size() + 1);
      rows << QString("%1:%2").arg(model->Depth(r)).arg(path);
    }
    return rows;
  }

  void AddPlainRows(const TempTree& tree, int n) {
    const FolderItem item(tree.Path("plain"));
    for (int i = 0; i < n; ++i) {
      FileListRow row;
      row.item = item;
      row.name = QString("r%1").arg(i);
      model->AddRow(row);
    }
    model->Flush();
    w->UpdateFileCount();
  }

private slots:
  void init() {
    mScript = Seams::Script();
    mGuard = std::make_unique<Seams::ScriptGuard>(mScript);
    w = winMain::instance();
    w->Open();
    model = w->fileModel();
    QVERIFY(model);
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }

  void cleanup() {
    delete w;
    w = nullptr;
    mGuard.reset();
    Worker::SetSliceMilliseconds(10);
    App::instance()->Pref_ShowDateColumns = true;
  }

  // One tree against the filter combinations. Tests are on the item itself: links (to a file,
  // a folder or an ancestor) are aliases and never entered; a folder that is not listed is
  // still read; a FIFO counts as a file.
  void filters_data() {
    QTest::addColumn<QList<bool>>("flags");   // files, folders, aliases, hidden, contents
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("everything")
        << QList<bool>{true, true, true, true, true}
        << QStringList{"0:.", "1:.hidden", "1:.hiddendir", "2:.hiddendir/seen.txt", "1:fifo",
                       "1:file.txt", "1:linkdir", "1:linkfile", "1:linkup", "1:sub",
                       "2:sub/inner.txt"};
    QTest::newRow("no aliases, no hidden")
        << QList<bool>{true, true, false, false, true}
        << QStringList{"0:.", "2:.hiddendir/seen.txt", "1:fifo", "1:file.txt", "1:sub",
                       "2:sub/inner.txt"};
    QTest::newRow("no folders")
        << QList<bool>{true, false, true, true, true}
        << QStringList{"1:.hidden", "2:.hiddendir/seen.txt", "1:fifo", "1:file.txt",
                       "1:linkdir", "1:linkfile", "1:linkup", "2:sub/inner.txt"};
    QTest::newRow("aliases only")
        << QList<bool>{false, false, true, false, true}
        << QStringList{"1:linkdir", "1:linkfile", "1:linkup"};
    QTest::newRow("no contents") << QList<bool>{true, true, true, true, false}
                                 << QStringList{"0:."};
    QTest::newRow("no contents, no folders") << QList<bool>{true, false, true, true, false}
                                             << QStringList{};
  }

  void filters() {
    QFETCH(QList<bool>, flags);
    QFETCH(QStringList, rows);
    TempTree tree;
    tree.File("file.txt", "x");
    tree.File(".hidden");
    tree.File(".hiddendir/seen.txt");
    tree.File("sub/inner.txt");
    tree.Link("linkfile", "file.txt");
    tree.Link("linkdir", "sub");
    tree.Link("linkup", "..");
    tree.Fifo("fifo");
    QVERIFY(tree.SetModified("file.txt", 1000000000));
    SetFilters(flags[0], flags[1], flags[2], flags[3], flags[4]);

    QVERIFY(Drop({tree.Root()}));
    QVERIFY(WaitForReader());
    QStringList got = Rows(tree.Root());
    // Pre-order: a folder's row comes directly before its contents.
    const qsizetype sub = got.indexOf("1:sub");
    if (sub >= 0) QCOMPARE(got.value(sub + 1), QString("2:sub/inner.txt"));
    if (got.contains("0:.")) QCOMPARE(got.first(), QString("0:."));
    got.sort();
    rows.sort();
    QCOMPARE(got, rows);

    // Each row holds the item's name and its dates as read.
    for (int r = 0; r < model->ListCount(); ++r) {
      const FolderItem item(model->RowTag(r).AbsolutePath());
      QCOMPARE(model->Cell(r, 0), item.DisplayName());
      QCOMPARE(model->Cell(r, 1), item.ModificationDate().SQLDateTime());
      QCOMPARE(model->Cell(r, 2), item.CreationDate().SQLDateTime());
    }
    const int file = Rows(tree.Root()).indexOf("1:file.txt");
    if (file >= 0) QCOMPARE(model->Cell(file, 1), Date::FromUnixTime(1000000000).SQLDateTime());

    const int n = model->ListCount();
    QCOMPARE(model->Heading(0), n == 1 ? QString("1 Item") : QString("%1 Items").arg(n));
    QCOMPARE(w->pbGo->text(), QString("Go"));
    // The enable rules decide "Go" again after the read: an empty list leaves it disabled.
    QCOMPARE(w->pbGo->isEnabled(), n > 0);
    QCoreApplication::processEvents();
    QVERIFY(mScript.msgBoxes.isEmpty());   // links, the FIFO and hidden items read cleanly
  }

  // With Files, Folders and Aliases all off the group refuses the drag, whatever the rest.
  void dropRefusedWithoutAnyKind_data() {
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<bool>("taken");
    QTest::newRow("none, hidden and contents on") << QList<bool>{false, false, false, true, true} << false;
    QTest::newRow("none at all") << QList<bool>{false, false, false, false, false} << false;
    QTest::newRow("aliases only") << QList<bool>{false, false, true, false, false} << true;
  }

  void dropRefusedWithoutAnyKind() {
    QFETCH(QList<bool>, flags);
    QFETCH(bool, taken);
    TempTree tree;
    const QString file = tree.File("a.txt");
    SetFilters(flags[0], flags[1], flags[2], flags[3], flags[4]);
    QCOMPARE(Drop({file}), taken);
    // A drop that arrives all the same is ignored.
    w->GroupFiles_DropObject({FolderItem(file)});
    QVERIFY(WaitForReader());
    QCOMPARE(model->ListCount(), 0);
  }

  // Cancel while the first of three folders is read: the read stops after the child under
  // way, the other folders are not read, the rows so far stay and are counted.
  void cancelInTheMiddle() {
    TempTree tree;
    for (int f = 1; f <= 3; ++f)
      for (int i = 0; i < 150; ++i) tree.File(QString("f%1/%2.txt").arg(f).arg(i, 3, 10, QChar('0')));
    SetFilters(true, true, true, true, true);
    Worker::SetSliceMilliseconds(0);   // hand back to the event loop after every item

    // Between two items, once five rows are there, note the window's state and press Cancel.
    bool groupsDisabled = false, goIsCancel = false, barBusy = false, pressed = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (pressed || model->ListCount() < 5) return;
      pressed = true;
      groupsDisabled = !w->GroupListFilter->isEnabled() && !w->GroupDateType->isEnabled() &&
                       !w->GroupFiles->isEnabled() && !w->GroupNewDate->isEnabled();
      goIsCancel = w->pbGo->text() == "Cancel" && w->pbGo->isEnabled();
      barBusy = w->prProg->isVisible() && w->prProg->maximum() == 0;
      w->pbGo->click();
    });
    watch.start();
    QVERIFY(Drop({tree.Path("f1"), tree.Path("f2"), tree.Path("f3")}));
    QVERIFY(WaitForReader());
    watch.stop();
    QVERIFY(pressed);
    QVERIFY(groupsDisabled);
    QVERIFY(goIsCancel);
    QVERIFY(barBusy);

    const int n = model->ListCount();
    QVERIFY2(n >= 5 && n <= 7, qPrintable(QString::number(n)));
    for (const QString& row : Rows(tree.Root())) QVERIFY2(row.contains(":f1"), qPrintable(row));
    QCOMPARE(model->Heading(0), QString("%1 Items").arg(n));
    QCOMPARE(w->pbGo->text(), QString("Go"));
    QVERIFY(w->pbGo->isEnabled());   // rows and every date choice ticked
    QVERIFY(!w->prProg->isVisible());
    QVERIFY(w->GroupFiles->isEnabled() && w->GroupListFilter->isEnabled());
    // The focus is in the list, scrolled to the row added last.
    QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->lFiles));
    const QRect last = w->lFiles->visualRect(model->index(n - 1, 0));
    QVERIFY(w->lFiles->viewport()->rect().intersects(last));
  }

  // After a long read, finished or cancelled, the list shows its last row.
  void longReadEndsAtTheLastRow_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("finished") << false;
    QTest::newRow("cancelled") << true;
  }
  void longReadEndsAtTheLastRow() {
    QFETCH(bool, cancel);
    TempTree tree;
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < 2500; ++i) tree.File(QString("d%1/f%2").arg(f).arg(i, 4, 10, QChar('0')));
    SetFilters(true, true, true, true, true);
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (model->ListCount() < 2000) return;
      watch.stop();
      w->pbGo->click();
    });
    if (cancel) {
      Worker::SetSliceMilliseconds(0);
      watch.start();
    }
    QVERIFY(Drop({tree.Path("d0"), tree.Path("d1")}));
    QTRY_VERIFY_WITH_TIMEOUT(!w->threadReadFolderItems.IsRunning(), 20000);
    const int n = model->ListCount();
    QVERIFY2(cancel ? n < 5002 : n == 5002, qPrintable(QString::number(n)));
    // At once, and still once the view has laid itself out: its layout waits for a timer
    // started before the one below, and it has painted since.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        auto* counter = new PaintCounter(w->lFiles->viewport());
        bool laidOut = false;
        QTimer::singleShot(0, this, [&] {
          laidOut = true;
          counter->paints = 0;
          w->lFiles->viewport()->update();
        });
        QTRY_VERIFY(laidOut && counter->paints > 0);
        delete counter;
      }
      const QRect last = w->lFiles->visualRect(model->index(n - 1, 0));
      QVERIFY2(w->lFiles->viewport()->rect().contains(last),
               qPrintable(QString("row at %1..%2, view %3 high")
                              .arg(last.top()).arg(last.bottom())
                              .arg(w->lFiles->viewport()->height())));
    }
  }

  // Dropping the same file twice lists it twice; items that are gone are left out and named
  // in one message at the end.
  void duplicatesAndUnreadableItems() {
    TempTree tree;
    const QString file = tree.File("a.txt");
    SetFilters(true, true, true, true, true);
    QVERIFY(Drop({file, tree.Path("gone-1"), file, tree.Path("gone-2")}));
    QVERIFY(WaitForReader());
    QCOMPARE(Rows(tree.Root()), (QStringList{"0:a.txt", "0:a.txt"}));
    QTRY_COMPARE(mScript.msgBoxes.size(), 1);
    const Seams::MsgBoxCall box = mScript.msgBoxes.first();
    QCOMPARE(box.code, -1);
    QVERIFY2(box.text.startsWith("2 items could not be read:"), qPrintable(box.text));
    QVERIFY(box.text.contains(tree.Path("gone-1")));
    QVERIFY(box.text.contains(tree.Path("gone-2")));
    QCOMPARE(model->Heading(0), QString("2 Items"));
  }

  // Removal: the selected rows go in one pass, then the row that took the topmost removed
  // one's place (or the new last row) is selected.
  void deleteRows_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("how");   // 0 Delete key, 1 Backspace key, 2 delete button
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("heading");

    QTest::newRow("rows 1, 2, 4 of five")
        << 5 << QList<int>{1, 2, 4} << 0 << QStringList{"r0", "r3"} << 1 << "2 Items";
    QTest::newRow("rows 2, 5, 7 of ten")
        << 10 << QList<int>{2, 5, 7} << 1
        << QStringList{"r0", "r1", "r3", "r4", "r6", "r8", "r9"} << 2 << "7 Items";
    QTest::newRow("the last row")
        << 4 << QList<int>{3} << 2 << QStringList{"r0", "r1", "r2"} << 2 << "3 Items";
    QTest::newRow("one of two") << 2 << QList<int>{0} << 0 << QStringList{"r1"} << 0 << "1 Item";
    QTest::newRow("all") << 3 << QList<int>{0, 1, 2} << 1 << QStringList{} << -1 << "0 Items";
    QStringList odd;
    QList<int> even;
    for (int i = 0; i < 40; ++i) {
      if (i % 2 == 0) even << i;
      else odd << QString("r%1").arg(i);
    }
    QTest::newRow("every other of forty") << 40 << even << 0 << odd << 0 << "20 Items";
  }

  void deleteRows() {
    QFETCH(int, count);
    QFETCH(QList<int>, selected);
    QFETCH(int, how);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);
    QFETCH(QString, heading);
    TempTree tree;
    tree.File("plain");
    AddPlainRows(tree, count);
    for (int r : selected) w->lFiles->SetSelected(r, true);
    QCOMPARE(w->lFiles->SelCount(), selected.size());

    if (how == 0) QTest::keyClick(w->lFiles, Qt::Key_Delete);
    else if (how == 1) QTest::keyClick(w->lFiles, Qt::Key_Backspace);
    else w->btnDelete_Action();

    QStringList names;
    for (int r = 0; r < model->ListCount(); ++r) names << model->Cell(r, 0);
    QCOMPARE(names, remaining);
    QCOMPARE(model->rowCount(), remaining.size());
    QCOMPARE(w->lFiles->SelectedRows(), selectedAfter < 0 ? QList<int>{} : QList<int>{selectedAfter});
    QCOMPARE(model->Heading(0), heading);
    QCOMPARE(w->btnDelete->isEnabled(), !remaining.isEmpty());
    if (remaining.isEmpty()) QVERIFY(!w->pbGo->isEnabled());
    QVERIFY(mScript.msgBoxes.isEmpty());
  }

  // Nothing selected: only the message, and the key is swallowed.
  void deleteWithNothingSelected_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace in an empty list") << 0 << int(Qt::Key_Backspace);
    QTest::newRow("Delete with rows, none selected") << 3 << int(Qt::Key_Delete);
  }

  void deleteWithNothingSelected() {
    QFETCH(int, count);
    QFETCH(int, key);
    TempTree tree;
    tree.File("plain");
    AddPlainRows(tree, count);
    QTest::keyClick(w->lFiles, Qt::Key(key));
    QCOMPARE(model->ListCount(), count);
    QCOMPARE(mScript.msgBoxes.size(), 1);
    QCOMPARE(mScript.msgBoxes.first().text, QString("Please select item(s) first"));
    QCOMPARE(mScript.msgBoxes.first().code, -1);
  }

  // The date columns shown or hidden, with the window's minimum width to match.
  void dateColumns_data() {
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("narrowBy");    // how much narrower than the opening width first
    QTest::addColumn<int>("minDelta");    // minimum width - opening width
    QTest::addColumn<int>("widthDelta");  // width afterwards - opening width
    QTest::newRow("hidden at the opening width") << false << 0 << -240 << 0;
    QTest::newRow("shown again while narrower") << true << 100 << 0 << 0;
  }

  void dateColumns() {
    QFETCH(bool, show);
    QFETCH(int, narrowBy);
    QFETCH(int, minDelta);
    QFETCH(int, widthDelta);
    const int opening = w->mMinWidth;
    QVERIFY(opening > 240);
    if (narrowBy > 0) {
      App::instance()->Pref_ShowDateColumns = false;
      w->InitializeList();
      w->resize(opening - narrowBy, w->height());
      QCOMPARE(w->width(), opening - narrowBy);
    }
    App::instance()->Pref_ShowDateColumns = show;
    w->InitializeList();
    QCOMPARE(w->minimumWidth(), opening + minDelta);
    QCOMPARE(w->width(), opening + widthDelta);
    QCOMPARE(w->lFiles->isColumnHidden(1), !show);
    QCOMPARE(w->lFiles->isColumnHidden(2), !show);
    if (show) {
      QCOMPARE(w->lFiles->columnWidth(1), 120);
      QCOMPARE(w->lFiles->columnWidth(2), 120);
      // The user cannot drag the date columns to another width.
      QCOMPARE(w->lFiles->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
      QCOMPARE(w->lFiles->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
    }
  }

  // A dragged row carries its number under the program's own type only; a heading click
  // changes nothing.
  void rowDragAndHeading() {
    TempTree tree;
    tree.File("plain");
    AddPlainRows(tree, 3);
    QMimeData data;
    QVERIFY(w->lFiles_DragRow(12, &data));
    QCOMPARE(data.formats(), QStringList{FileListModel::RowMimeType});
    QCOMPARE(data.data(FileListModel::RowMimeType), QByteArray("12"));

    QHeaderView* header = w->lFiles->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    QCOMPARE(w->lFiles->SelCount(), 0);
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(model->Cell(0, 0), QString("r0"));
    QCOMPARE(model->Cell(2, 0), QString("r2"));
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainwindowList test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow_list.moc"
