// The file list's drawing and keys, on a real list offscreen over real items in a temp tree.
#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/FileListBox.h"
#include "platform/Contrast.h"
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
  // Shown without the focus: the current row's focus frame has a test of its own.
  bool Show() {
    model.Flush();
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) return false;
    list.clearFocus();
    return true;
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

// The colour in the text area of a cell that stands out most from the background: the text's
// own colour, or as near to it as antialiasing comes.
QColor Ink(const QImage& img, const QRect& cell, int from, const QColor& background) {
  QColor ink = background;
  double best = 1;
  for (int x = cell.left() + from; x < cell.right() - 1; ++x)
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
      const QColor c = img.pixelColor(x, y);
      const double ratio = Contrast::Ratio(c, background);
      if (ratio > best) {
        best = ratio;
        ink = c;
      }
    }
  return ink;
}

QPalette MakePalette(const QColor& base, const QColor& text, const QColor& window) {
  QPalette p;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, base);
    p.setColor(g, QPalette::AlternateBase, base);
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::WindowText, text);
  }
  return p;
}

// How many pixels of the line from x0 to x1 at y have exactly this colour.
int CountOnLine(const QImage& img, int x0, int x1, int y, const QColor& colour) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += img.pixelColor(x, y) == colour;
  return n;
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

  // Under a dark palette (as a desktop's dark colour scheme gives it) every name reads clearly
  // on its row, tinted or not, and the tint still tells the rows apart; a hidden item's name is
  // dimmer than the others yet readable on every row, whatever the base. A light palette keeps
  // the fixed #ECF3FE tint and #D9D9D9 separators, and on white the fixed grey of hidden names;
  // a palette whose text is as dark as its base still gets readable names.
  void readableInEveryPalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("light");
    QTest::addColumn<bool>("grey");   // hidden names in the fixed grey on both rows
    QTest::newRow("light") << MakePalette(Qt::white, Qt::black, QColor(0xEF, 0xEF, 0xEF)) << true
                           << true;
    QTest::newRow("dark scheme") << MakePalette(QColor(0x2A, 0x2A, 0x2A), QColor(0xF0, 0xF0, 0xF0),
                                                QColor(0x42, 0x42, 0x42))
                                 << false << false;
    QTest::newRow("black base") << MakePalette(Qt::black, Qt::white, QColor(0x20, 0x20, 0x20))
                                << false << false;
    QTest::newRow("dark base, dark text")
        << MakePalette(QColor(0x23, 0x26, 0x29), QColor(0x31, 0x36, 0x3B), QColor(0x31, 0x36, 0x3B))
        << false << false;
    QTest::newRow("mid-grey base, the hidden names' own grey")
        << MakePalette(Rgb(FileListBox::HiddenTextColour), Qt::black, Rgb(FileListBox::HiddenTextColour))
        << true << false;
    QTest::newRow("light grey base")
        << MakePalette(QColor(0xC8, 0xC8, 0xC8), Qt::black, QColor(0xD0, 0xD0, 0xD0)) << true << false;
    QTest::newRow("dark base, softer text")
        << MakePalette(QColor(0x2A, 0x2A, 0x2A), QColor(0xA0, 0xA0, 0xA0), QColor(0x42, 0x42, 0x42))
        << false << false;
  }
  void readableInEveryPalette() {
    QFETCH(QPalette, palette);
    QFETCH(bool, light);
    QFETCH(bool, grey);
    Fixture f;
    f.list.setPalette(palette);
    for (int i = 0; i < 4; ++i) f.Add("Mfile.txt", 0);
    f.Add(".Mhidden", 0);
    f.Add(".Mhidden", 0);
    QVERIFY(f.Show());
    const QImage img = f.Grab();
    const int textStart = FileListBox::IconStep + FileListBox::TextGap;
    QColor backgrounds[2];
    for (int row = 0; row < 6; ++row) {
      const QRect name = f.Cell(row, 0);
      const QColor background = img.pixelColor(name.right() - 3, name.center().y());
      if (row < 2) backgrounds[row] = background;
      QCOMPARE(background, backgrounds[row % 2]);
      const QString where = QString("row %1").arg(row);
      // The name, and the date beside it.
      const double nameContrast = Contrast::Ratio(Ink(img, name, textStart, background), background);
      const double dateContrast = Contrast::Ratio(Ink(img, f.Cell(row, 1), 0, background), background);
      if (row < 4) {
        QVERIFY2(nameContrast >= Contrast::ForText, qPrintable(where + QString(": %1").arg(nameContrast)));
      } else {
        // Hidden: dimmer than the dates of its own row, still clearly there.
        QVERIFY2(nameContrast >= Contrast::ForDimText && nameContrast < dateContrast,
                 qPrintable(where + QString(": %1 beside %2").arg(nameContrast).arg(dateContrast)));
        if (grey) QCOMPARE(Ink(img, name, textStart, background), Rgb(FileListBox::HiddenTextColour));
      }
      QVERIFY2(dateContrast >= Contrast::ForText,
               qPrintable(where + QString(": %1").arg(dateContrast)));
      const QColor separator = img.pixelColor(name.right(), name.center().y());
      QVERIFY2(Contrast::Ratio(separator, background) > 1.1, qPrintable(where));
      if (light) {
        QCOMPARE(separator, Rgb(FileListBox::SeparatorColour));
      }
    }
    QVERIFY(Contrast::Ratio(backgrounds[0], backgrounds[1]) > 1.05);
    if (light) {
      QCOMPARE(backgrounds[0], Rgb(FileListBox::ZebraColour));
      QCOMPARE(backgrounds[1], palette.color(QPalette::Base));
    } else {
      QVERIFY(Contrast::IsDark(backgrounds[0]));
      QCOMPARE(backgrounds[1], palette.color(QPalette::Base));
    }
    // The empty rows below keep the same two colours.
    const QRect last = f.Cell(5, 0);
    const int below = last.bottom() + 1 + FileListBox::RowHeight / 2;
    QCOMPARE(img.pixelColor(last.center().x(), below), backgrounds[0]);
    QCOMPARE(img.pixelColor(last.center().x(), below + FileListBox::RowHeight), backgrounds[1]);
  }

  // The current row shows a focus frame while the list has the focus, in the colour of the
  // row's text (of the selection's text when the row is selected), and none without the focus;
  // so Ctrl+Space selects a row the user can see.
  void currentRowHasAFocusFrame() {
    Fixture f;
    for (int i = 0; i < 5; ++i) f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    f.list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.list));
    f.list.setFocus();
    QVERIFY(f.list.hasFocus());
    const QColor text = f.list.palette().color(QPalette::Active, QPalette::Text);
    const QColor selectedText = f.list.palette().color(QPalette::Active, QPalette::HighlightedText);
    // Frame pixels along the top edge of a row, across the date columns (no text there).
    const auto frameOn = [&f](int row, const QColor& colour) {
      const QImage img = f.Grab();
      const QRect cell = f.Cell(row, 1);
      return CountOnLine(img, cell.left() + 2, f.Cell(row, 2).right() - 2, cell.top(), colour);
    };
    f.list.selectionModel()->setCurrentIndex(f.model.index(3, 0), QItemSelectionModel::NoUpdate);
    QCOMPARE(f.list.SelCount(), 0);
    QVERIFY(frameOn(3, text) > 20);
    QCOMPARE(frameOn(2, text), 0);

    // Moved by the keyboard without selecting: the frame follows, nothing is left behind.
    QTest::keyClick(&f.list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(f.list.currentIndex().row(), 2);
    QCOMPARE(frameOn(3, text), 0);
    QVERIFY(frameOn(2, text) > 20);
    QTest::keyClick(&f.list, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(f.list.Selected(2));
    QVERIFY(frameOn(2, selectedText) > 20);

    f.list.clearFocus();
    QVERIFY(!f.list.hasFocus());
    QCOMPARE(frameOn(2, selectedText), 0);
  }

  // Home and End go to the first and last row; with Shift they extend the selection from the
  // row where it began.
  void homeAndEnd_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 0 << QList<int>{0};
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 9 << QList<int>{9};
    QTest::newRow("Shift+Home") << int(Qt::Key_Home) << int(Qt::ShiftModifier) << 0
                                << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << 9
                               << QList<int>{4, 5, 6, 7, 8, 9};
    // Ctrl moves without selecting, as with the arrows.
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 9
                              << QList<int>{4};
  }
  void homeAndEnd() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, current);
    QFETCH(QList<int>, selected);
    Fixture f;
    f.list.resize(520, 100);   // fewer rows shown than there are
    for (int i = 0; i < 10; ++i) f.Add("Mfile.txt", 0);
    QVERIFY(f.Show());
    f.list.setFocus();
    f.list.SetListIndex(4);
    QTest::keyClick(&f.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.list.currentIndex().row(), current);
    QCOMPARE(f.list.SelectedRows(), selected);
    // The row reached is in view.
    QVERIFY(f.list.viewport()->rect().contains(f.Cell(current, 0).center()));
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
