// The About window offscreen: one instance, its texts, the credits' styles and the badge.
#include "app/MenuBar1.h"
#include "info/AboutWindow.h"
#include "info/Version.h"
#include "platform/Contrast.h"
#include "platform/Seams.h"
#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

namespace {
struct LineStyle {
  QString text;
  bool bold;
  int size;
};
// Each line of the credits with the style of its first character.
QList<LineStyle> Lines(QTextEdit* field) {
  QList<LineStyle> lines;
  for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
    QTextCharFormat f = b.charFormat();
    if (b.begin() != b.end()) f = b.begin().fragment().charFormat();
    lines.append({b.text(), f.fontWeight() >= QFont::Bold,
                  f.property(QTextFormat::FontPixelSize).toInt()});
  }
  return lines;
}
}  // namespace

class TestInfoAbout : public QObject {
  Q_OBJECT
private slots:
  // The program's menu bar, as start-up makes it; it outlives the window.
  void initTestCase() { MenuBar1::instance(); }
  void cleanupTestCase() { MenuBar1::release(); }
  void cleanup() {
    if (AboutWindow* w = AboutWindow::existing()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!AboutWindow::existing());
  }

  void texts() {
    AboutWindow* w = AboutWindow::instance();
    w->Show(true);
    QCOMPARE(w->windowTitle(), QString("About Datovane"));
    QCOMPARE(w->StatAppName->text(), QString("Datovane"));
    QCOMPARE(w->StatAppVersion->text(),
             "Version " + AboutModule::VersionString(AboutModule::CurrentVersion()));
    QCOMPARE(w->StatAppNotice->text(), AboutModule::NoticeString());
    QCOMPARE(w->StatAppName->textFormat(), Qt::PlainText);
    QCOMPARE(w->centralWidget()->size(), QSize(284, 366));
    QCOMPARE(w->EditAppCredits->geometry(), QRect(0, 132, 284, 140));
    QCOMPARE(w->CvIconCanvas->geometry(), QRect(42, 324, 200, 32));
    QCOMPARE(w->minimumSize(), w->maximumSize());
  }

  // Headings bold at the area's 12, section lines plain at 10, empty lines at 12.
  void credits() {
    AboutWindow* w = AboutWindow::instance();
    const QList<LineStyle> lines = Lines(w->EditAppCredits);
    QStringList headings;
    for (const LineStyle& l : lines) {
      if (l.text.isEmpty()) {
        QCOMPARE(l.size, 12);
      } else if (l.bold) {
        QCOMPARE(l.size, 12);
        headings << l.text;
      } else {
        QCOMPARE(l.size, 10);
      }
    }
    QCOMPARE(headings, QStringList({"Author:", "Tool Icons:", "Disclaimer:"}));
    const QString text = w->EditAppCredits->toPlainText();
    QVERIFY(!text.contains('<'));
    QVERIFY(text.contains("Fennick Vasslow"));
    QVERIFY(text.contains("\nfamfamfam Silk icon set by Mark James\n"));
    QVERIFY(text.contains("\n   http://www.famfamfam.com/lab/icons/silk/"));
    QVERIFY(!w->EditAppCredits->textCursor().hasSelection());
    // Read-only: the mouse selects, but no text caret is shown (keyboard navigation off).
    QCOMPARE(w->EditAppCredits->textInteractionFlags(), Qt::TextSelectableByMouse);
    QVERIFY(w->EditAppCredits->isReadOnly());
  }

  // A further About command while open: the same window, the credits rendered again from
  // their text (not doubled), scrolled to the top.
  void secondCommand() {
    AboutWindow* w = AboutWindow::instance();
    w->Show(true);
    const QString first = w->EditAppCredits->toPlainText();
    QCOMPARE(first.count("Author:"), 1);
    w->EditAppCredits->setPlainText("scribbled over");
    QCOMPARE(AboutWindow::instance(), w);
    AboutWindow::instance()->show();
    QCOMPARE(w->EditAppCredits->toPlainText(), first);
    w->EditAppCredits->setPlainText("scribbled over");
    w->Show(true);
    QCOMPARE(w->EditAppCredits->toPlainText(), first);
    QCOMPARE(w->EditAppCredits->verticalScrollBar()->value(), 0);
  }

  // The labels stand on the window's background: black in a light palette, as laid out; in a
  // dark one (a desktop's dark scheme, switched while the window is open) they read clearly,
  // and back to black when the scheme is light again. The credits stay black on white.
  void readableInADarkPalette() {
    AboutWindow* w = AboutWindow::instance();
    w->Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QPalette before = QApplication::palette();
    const auto checkReadable = [w](bool dark) {
      const QImage img = w->grab().toImage();
      for (QLabel* label : {w->StatAppName, w->StatAppVersion, w->StatAppNotice}) {
        const QRect r(label->mapTo(w, QPoint(0, 0)), label->size());
        const QColor background = img.pixelColor(r.topLeft());
        QCOMPARE(Contrast::IsDark(background), dark);
        double best = 1;
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, Contrast::Ratio(img.pixelColor(x, y), background));
        QVERIFY2(best >= Contrast::ForText, qPrintable(label->objectName()));
      }
      QCOMPARE(w->EditAppCredits->palette().color(QPalette::Text), QColor(Qt::black));
      QCOMPARE(w->EditAppCredits->palette().color(QPalette::Base), QColor(Qt::white));
    };
    QCOMPARE(w->StatAppName->palette().color(QPalette::WindowText), QColor(Qt::black));
    checkReadable(false);
    if (QTest::currentTestFailed()) return;

    QPalette dark = before;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      dark.setColor(g, QPalette::Window, QColor(0x42, 0x42, 0x42));
      dark.setColor(g, QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
      dark.setColor(g, QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
      dark.setColor(g, QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    }
    // The widgets learn of a new application palette through posted events.
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    checkReadable(true);
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(w->StatAppName->palette().color(QPalette::WindowText), QColor(Qt::black));
    checkReadable(false);
  }

  // Pressed on the badge and released anywhere: the Qt project's page opens.
  void badge_data() {
    QTest::addColumn<QPoint>("release");
    QTest::newRow("inside") << QPoint(100, 16);
    QTest::newRow("outside") << QPoint(400, -50);
  }
  void badge() {
    QFETCH(QPoint, release);
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    AboutWindow* w = AboutWindow::instance();
    w->Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mousePress(w->CvIconCanvas, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(script.openedUrls.isEmpty());
    QTest::mouseRelease(w->CvIconCanvas, Qt::LeftButton, {}, release);
    QCOMPARE(script.openedUrls, QList<QUrl>{QUrl("https://www.qt.io/")});
  }

  void closeWindowCommand() {
    AboutWindow* w = AboutWindow::instance();
    w->Show(true);
    QVERIFY(w->HandleMenu("FileCloseWindow"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!AboutWindow::existing());
  }
};

QTEST_MAIN(TestInfoAbout)
#include "test_info_about.moc"
