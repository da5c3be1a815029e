// The file list's drawing and keys, on a real list offscreen over real items in a temp tree.
#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/FileListBox.h"
#include "support/TempTree.h"
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTest>

namespace {
QColor Rgb(unsigned rgb) { return QColor::fromRgb(QRgb(rgb)); }

struct Fixture {
  TempTree tree;
  FileListModel model;
  FileListBox list;
  Fixture() {
    tree.Folder("Mfolder");
    tree.File("Mfile.txt");
    tree.Link("Mlinkdir", "Mfolder");
    tree.Link("Mlinkfile", "Mfile.txt");
    tree.Link("Mbroken", "not-there");
    tree.File(".Mhidden");
    list.setModel(&model);
    list.resize(520, 260);
  }
  void Add(const QString& rel, int depth) { model.AddItem(FolderItem(tree.Path(rel)), depth); }
  bool Show() {
    model.Flush();
    list.show();
    return QTest::qWaitForWindowExposed(&list);
  }
  QImage Grab() { return list.viewport()->grab().toImage(); }
  QRect Cell(int row, int column) const { return list.visualRect(model.index(row, column)); }
  QColor Background(int row) const {
    return row % 2 == 0 ? Rgb(FileListBox::ZebraColour) : list.palette().color(QPalette::Base);
  }
};

// Leftmost x (relative to the cell) from `from` on whose column differs from the background.
int FirstInk(const QImage& img, const QRect& cell, int from, const QColor& background) {
  for (int x = cell.left() + from; x < cell.right() - 1; ++x)
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
      if (img.pixelColor(x, y) != background) return x - cell.left();
  return -1;
}

// The darkest channel value of the text area of a cell.
int Darkest(const QImage& img, const QRect& cell, int from) {
  int darkest = 255;
  for (int x = cell.left() + from; x < cell.right() - 1; ++x)
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
      const QColor c = img.pixelColor(x, y);
      darkest = qMin(darkest, qMin(c.red(), qMin(c.green(), c.blue())));
    }
  return darkest;
}
}  // namespace

class TestMainwindowListBox : public QObject {
  Q_OBJECT
private slots:
  // Even rows tinted, odd rows not, the empty area below keeps the pattern, and every cell
  // has its separator at the right edge.
  void zebraAndSeparators() {
    Fixture f;
    f.Add("Mfile.txt", 0);
    f.Add("Mfile.txt", 0);
    f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    const QImage img = f.Grab();
    QCOMPARE(f.Cell(1, 0).height(), FileListBox::RowHeight);
    for (int row = 0; row < 3; ++row) {
      const QRect name = f.Cell(row, 0);
      QCOMPARE(img.pixelColor(name.right() - 3, name.center().y()), f.Background(row));
      for (int column = 0; column < 3; ++column) {
        const QRect cell = f.Cell(row, column);
        QCOMPARE(img.pixelColor(cell.right(), cell.center().y()), Rgb(FileListBox::SeparatorColour));
      }
    }
    // Rows 3 and 4 do not exist: 3 plain, 4 tinted, separators all the same.
    const QRect last = f.Cell(2, 0);
    const int y3 = last.bottom() + 1 + FileListBox::RowHeight / 2;
    const int y4 = y3 + FileListBox::RowHeight;
    QVERIFY(y4 < img.height());
    QCOMPARE(img.pixelColor(last.center().x(), y3), f.list.palette().color(QPalette::Base));
    QCOMPARE(img.pixelColor(last.center().x(), y4), Rgb(FileListBox::ZebraColour));
    QCOMPARE(img.pixelColor(last.right(), y4), Rgb(FileListBox::SeparatorColour));
    QCOMPARE(img.pixelColor(f.Cell(2, 1).right(), y3), Rgb(FileListBox::SeparatorColour));
  }

  // The icon by kind of item, at depth x 16, one pixel down; the name after it.
  void iconsAndIndentation_data() {
    QTest::addColumn<QString>("rel");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("icon");
    QTest::newRow("file at depth 2") << "Mfile.txt" << 2 << "page_white";
    QTest::newRow("folder at depth 0") << "Mfolder" << 0 << "folder";
    QTest::newRow("alias to a folder") << "Mlinkdir" << 1 << "folder_alias";
    QTest::newRow("alias to a file") << "Mlinkfile" << 1 << "page_white_alias";
    QTest::newRow("broken alias") << "Mbroken" << 3 << "page_white_alias";
  }

  void iconsAndIndentation() {
    QFETCH(QString, rel);
    QFETCH(int, depth);
    QFETCH(QString, icon);
    const QPixmap expectedIcon = icon == "folder"             ? folder()
                                 : icon == "page_white"       ? page_white()
                                 : icon == "folder_alias"     ? folder_alias()
                                                              : page_white_alias();
    QVERIFY2(!expectedIcon.isNull(), "the list icons are in the Resources folder");

    Fixture f;
    f.Add(rel, depth);
    QVERIFY(f.Show());
    const QImage img = f.Grab();
    const QRect cell = f.Cell(0, 0);

    // What the icon looks like drawn on the row's background.
    QImage expected(expectedIcon.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(f.Background(0));
    {
      QPainter p(&expected);
      p.drawPixmap(0, 0, expectedIcon);
    }
    const QPoint origin = cell.topLeft() + QPoint(depth * FileListBox::IconStep, 1);
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        QCOMPARE(img.pixelColor(origin + QPoint(x, y)).rgb(), expected.pixelColor(x, y).rgb());

    // Nothing left of the icon; the name begins after icon and gap.
    QVERIFY(FirstInk(img, cell, 0, f.Background(0)) >= depth * FileListBox::IconStep);
    const int textStart = FileListBox::IconStep + FileListBox::TextGap + depth * FileListBox::IconStep;
    const int ink = FirstInk(img, cell, depth * FileListBox::IconStep + expectedIcon.width(),
                             f.Background(0));
    // An italic (alias) name may lean a pixel left of where it starts.
    QVERIFY2(ink >= textStart - 2 && ink <= textStart + 3, qPrintable(QString::number(ink)));
    // Date cells start 5 pixels in.
    const QRect date = f.Cell(0, 1);
    const int dateInk = FirstInk(img, date, 0, f.Background(0));
    QVERIFY2(dateInk >= FileListBox::TextGap && dateInk <= FileListBox::TextGap + 3,
             qPrintable(QString::number(dateInk)));
  }

  // Each cell is drawn selected exactly when the selection holds it: whole rows, a single cell,
  // rows a run has selected so far; after a row above is removed the highlight moves with the
  // rows it belongs to.
  void selectionDrawnPerCell() {
    Fixture f;
    for (int i = 0; i < 8; ++i) f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    QItemSelectionModel* sel = f.list.selectionModel();
    sel->select(f.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(f.model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(f.model.index(4, 2), QItemSelectionModel::Select);
    const std::map<int, int> run{{6, 7}};
    f.list.SetRunSelection(&run);

    const auto check = [&f](const QSet<QPair<int, int>>& selected, int rows) {
      const QImage img = f.Grab();
      const QList<QColor> highlight = {
          f.list.palette().color(QPalette::Active, QPalette::Highlight),
          f.list.palette().color(QPalette::Inactive, QPalette::Highlight)};
      for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 3; ++column) {
          const QRect cell = f.Cell(row, column);
          const QColor c = img.pixelColor(cell.right() - 2, cell.top() + 1);
          const bool want = selected.contains({row, column});
          QVERIFY2(want ? highlight.contains(c) : c == f.Background(row),
                   qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        }
    };
    QSet<QPair<int, int>> expected;
    for (int column = 0; column < 3; ++column) expected << qMakePair(1, column) << qMakePair(3, column)
                                                          << qMakePair(6, column) << qMakePair(7, column);
    expected << qMakePair(4, 2);
    check(expected, 8);
    if (QTest::currentTestFailed()) return;

    f.list.SetRunSelection(nullptr);
    f.model.RemoveRows({0});
    f.model.Flush();
    expected.clear();
    for (int column = 0; column < 3; ++column) expected << qMakePair(0, column) << qMakePair(2, column);
    expected << qMakePair(3, 2);
    check(expected, 7);
  }

  // A hidden item's name is grey unless its row is selected; a visible one is dark.
  void hiddenNamesGreyUnlessSelected() {
    Fixture f;
    f.Add(".Mhidden", 0);
    f.Add(".Mhidden", 0);
    f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    f.list.SetListIndex(1);
    const QImage img = f.Grab();
    const int textStart = FileListBox::IconStep + FileListBox::TextGap;
    const int greyRow = Darkest(img, f.Cell(0, 0), textStart);
    QVERIFY2(greyRow >= 0x70 && greyRow < 0xE0, qPrintable(QString::number(greyRow)));
    QVERIFY(Darkest(img, f.Cell(2, 0), textStart) < 0x50);
    // Selected: the selection's own text colour, not the grey.
    const QColor selectedText = f.list.palette().color(QPalette::Active, QPalette::HighlightedText);
    const QRect selected = f.Cell(1, 0);
    // Antialiased glyphs: some pixel of the name comes close to the selection's text colour.
    int nearest = 1000;
    for (int x = selected.left() + textStart; x < selected.right(); ++x)
      for (int y = selected.top(); y <= selected.bottom(); ++y) {
        const QColor c = img.pixelColor(x, y);
        nearest = qMin(nearest, qAbs(c.red() - selectedText.red()) +
                                    qAbs(c.green() - selectedText.green()) +
                                    qAbs(c.blue() - selectedText.blue()));
      }
    QVERIFY2(nearest <= 60, qPrintable(QString::number(nearest)));
  }

  // Backspace and Delete reach the handler as control characters; other keys go on to the list.
  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("handled");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QString(QChar(8)) << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString(QChar(127)) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << QString(QChar(31)) << false;
  }

  void keys() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, handled);
    Fixture f;
    f.Add("Mfile.txt", 0);
    f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    f.list.SetListIndex(0);
    QStringList seen;
    f.list.KeyDown = [&](const QString& k) {
      seen << k;
      return k == QString(QChar(8)) || k == QString(QChar(127));
    };
    QTest::keyClick(&f.list, Qt::Key(key));
    QCOMPARE(seen, QStringList{text});
    // A handled key is swallowed; Down moves the selection as usual.
    QCOMPARE(f.list.ListIndex(), handled ? 0 : 1);
  }

  // A click on a heading neither sorts nor selects a column.
  void headerClickNeverSorts() {
    Fixture f;
    f.Add("Mfolder", 0);
    f.Add("Mfile.txt", 1);
    f.Add(".Mhidden", 0);
    QVERIFY(f.Show());
    int pressed = -1;
    f.list.HeaderPressed = [&](int column) {
      pressed = column;
      return true;
    };
    QHeaderView* header = f.list.horizontalHeader();
    for (int column : {1, 2, 0}) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
      QCOMPARE(pressed, column);
      QCOMPARE(f.list.SelCount(), 0);
      QCOMPARE(f.model.Cell(0, 0), QString("Mfolder"));
      QCOMPARE(f.model.Cell(1, 0), QString("Mfile.txt"));
      QCOMPARE(f.model.Cell(2, 0), QString(".Mhidden"));
      QVERIFY(!header->isSortIndicatorShown());
    }
  }

  // Painting the headings costs the same however the rows are selected: they never ask the
  // list's selection about whole columns, which with a block per selected row means a look at
  // every block, on every paint.
  void headingsNeverWalkTheSelection() {
    struct CountingModel : FileListModel {
      mutable int flagsAsked = 0;
      Qt::ItemFlags flags(const QModelIndex& index) const override {
        ++flagsAsked;
        return FileListModel::flags(index);
      }
    } model;
    FileListBox list;
    list.setModel(&model);
    constexpr int Rows = 300;
    for (int r = 0; r < Rows; ++r) {
      FileListRow row;
      row.name = QString("r%1").arg(r);
      model.AddRow(row);
    }
    model.Flush();
    list.resize(400, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (int r = 0; r < Rows; ++r) list.SetSelected(r, true);
    QCOMPARE(list.SelCount(), Rows);
    model.flagsAsked = 0;
    list.horizontalHeader()->viewport()->grab();
    QCOMPARE(model.flagsAsked, 0);
  }
};

QTEST_MAIN(TestMainwindowListBox)
#include "test_mainwindow_list_box.moc"
