// The help window offscreen with the real application object: the rendered help text, one
// instance, and its place and size kept in App across openings.
#include "app/App.h"
#include "info/Resources.h"
#include "info/winHelp.h"
#include "platform/Seams.h"
#include <QTextEdit>
#include <QtTest>

class TestInfoHelp : public QObject {
  Q_OBJECT
  static void closeHelp() {
    if (winHelp* w = winHelp::existing()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!winHelp::existing());
  }

private slots:
  void init() { App::instance()->Pref_WinHelp = WindowSettings{}; }
  void cleanup() { closeHelp(); }

  void showsHelpText() {
    winHelp* w = winHelp::instance();
    QCOMPARE(w->windowTitle(), QString("Help"));
    QCOMPARE(w->HelpField->objectName(), QString("HelpField"));
    QCOMPARE(w->HelpField->geometry(), QRect(-1, -1, 402, 402));
    const QString shown = w->HelpField->toPlainText();
    QVERIFY(!HelpText().isEmpty());
    QVERIFY(!shown.isEmpty());
    QVERIFY(!w->HelpField->textCursor().hasSelection());
    // Read-only: the mouse selects, but no text caret is shown (keyboard navigation off).
    QCOMPARE(w->HelpField->textInteractionFlags(), Qt::TextSelectableByMouse);
    QVERIFY(w->HelpField->isReadOnly());
    QCOMPARE(winHelp::instance(), w);
    // The text area follows the window, one pixel beyond each edge.
    w->show();
    w->resize(w->width() + 100, w->height() + 50);
    QCOMPARE(w->HelpField->geometry(), QRect(-1, -1, 502, 452));
  }

  // Close, open again: same place and size; what cannot be applied keeps the layout's value.
  void geometry_data() {
    QTest::addColumn<QRect>("placed");     // left, top, width, height set before closing
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");   // after reopening (x/y -1: not moved)
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    QTest::newRow("round trip") << QRect(120, 80, 500, 450) << one << QRect(120, 80, 500, 450);
    QTest::newRow("screen gone") << QRect(3000, 80, 500, 450) << one << QRect(-1, -1, 500, 450);
    QTest::newRow("too narrow") << QRect(120, 80, 50, 450) << one << QRect(120, 80, -1, 450);
  }
  void geometry() {
    QFETCH(QRect, placed);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    Seams::Script script;
    script.screens = {QRect(0, 0, 8000, 8000)};
    Seams::ScriptGuard guard(script);

    winHelp* w = winHelp::instance();
    const QSize layout = w->size();
    w->show();
    w->move(placed.topLeft());
    w->resize(qMax(placed.width(), 64), placed.height());
    const QPoint placedPos = w->pos();
    closeHelp();
    App::instance()->Pref_WinHelp.Width = placed.width();   // as if saved from another run
    QCOMPARE(App::instance()->Pref_WinHelp.Left, placedPos.x());

    script.screens = screens;
    w = winHelp::instance();
    if (expected.x() >= 0) QCOMPARE(w->pos(), placedPos);
    else QVERIFY(w->pos() != placedPos);
    QCOMPARE(w->width(), expected.width() >= 0 ? expected.width() : layout.width());
    QCOMPARE(w->height(), expected.height());
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestInfoHelp test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_info_help.moc"
