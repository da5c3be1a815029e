// The tag-notation renderer on a real text area: every character's text, bold, italic and size.
#include "info/TagText.h"
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

namespace {
// The field's content as runs "[b][i]<size>|text", one run per change of style.
QStringList Runs(QTextEdit* field) {
  QStringList runs;
  QString lastKey;
  auto add = [&](const QString& text, const QTextCharFormat& f) {
    const QString key = QString(f.fontWeight() >= QFont::Bold ? "b" : "") +
                        (f.fontItalic() ? "i" : "") +
                        QString::number(f.property(QTextFormat::FontPixelSize).toInt());
    if (!runs.isEmpty() && key == lastKey) runs.last() += text;
    else runs << key + "|" + text;
    lastKey = key;
  };
  const QTextDocument* doc = field->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) add("\n", block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) add(it.fragment().text(), it.fragment().charFormat());
  }
  return runs;
}

QTextEdit* NewField() {
  auto* field = new QTextEdit;
  QFont f = field->font();
  f.setPixelSize(12);
  field->setFont(f);
  field->setReadOnly(true);
  field->resize(200, 60);
  return field;
}
}  // namespace

class TestInfoTag : public QObject {
  Q_OBJECT
private slots:
  void render_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("entities");
    QTest::addColumn<QStringList>("runs");
    const QString q = "\"";
    QTest::newRow("plain") << "plain & simple" << true << QStringList{"12|plain & simple"};
    QTest::newRow("bold title") << "<b>Title:</b> more" << false
                                << QStringList{"b12|Title:", "12| more"};
    QTest::newRow("bold to the end") << "a<b>rest" << false << QStringList{"12|a", "b12|rest"};
    QTest::newRow("lone close") << "a</b>b" << false << QStringList{"12|ab"};
    QTest::newRow("italic") << "<i>a</i>b" << false << QStringList{"i12|a", "12|b"};
    QTest::newRow("bold italic") << "<b><i>x</b>y" << false << QStringList{"bi12|x", "i12|y"};
    QTest::newRow("unknown tag") << "a<br>b<p/>c" << false << QStringList{"12|abc"};
    QTest::newRow("names ignore letter case")
        << "<B>x</b><I>y</I><FONT size=" + q + "10" + q + ">z</Font>w" << false
        << QStringList{"b12|x", "i12|y", "10|z", "12|w"};
    QTest::newRow("tag with words") << "<b class=x>x</b>" << false << QStringList{"b12|x"};
    QTest::newRow("blank first: empty name") << "< b>x" << false << QStringList{"12|x"};
    QTest::newRow("empty tag") << "<>x" << false << QStringList{"12|x"};
    QTest::newRow("lt opens a tag") << "x < y<b>z" << false << QStringList{"12|x z"};
    QTest::newRow("unmatched lt") << "<i>a<b" << false << QStringList{"i12|a<b"};
    QTest::newRow("nested sizes")
        << "<font size=" + q + "10" + q + ">a<font size=" + q + "14" + q + ">b</font>c</font>d"
        << false << QStringList{"10|a", "14|b", "10|cd"};
    QTest::newRow("font restores field size")
        << "<font size=" + q + "10" + q + ">a</font>b" << false << QStringList{"10|a", "12|b"};
    QTest::newRow("close font first: own size") << "</font>x" << false << QStringList{"12|x"};
    QTest::newRow("font without quotes: own size")
        << "<font size=10>x" << false << QStringList{"12|x"};
    QTest::newRow("carriage returns")
        << "<b>A:</b>\r<font size=" + q + "10" + q + ">l1\r\nl2</font>\r\r<b>B</b>" << false
        << QStringList{"b12|A:", "12|\n", "10|l1\nl2", "12|\n\n", "b12|B"};
    QTest::newRow("entities after tags") << "&lt;b&gt;x" << true << QStringList{"12|<b>x"};
    QTest::newRow("entities off") << "&lt;b&gt;x" << false << QStringList{"12|&lt;b&gt;x"};
    QTest::newRow("other entity stays") << "&amp; &gt;" << true << QStringList{"12|&amp; >"};
    QTest::newRow("entity with words") << "&lt x;" << true << QStringList{"12|<"};
    QTest::newRow("entity names ignore letter case") << "&LT;&Gt;" << true << QStringList{"12|<>"};
    QTest::newRow("amp without semicolon") << "a & b &lt" << true << QStringList{"12|a & b &lt"};
    QTest::newRow("entity takes its own style")
        << "a<b>&lt;</b>b" << true << QStringList{"12|a", "b12|<", "12|b"};
    QTest::newRow("markup stays text") << "<b>&lt;img src=x&gt;</b><a href='y'>z"
                                       << true << QStringList{"b12|<img src=x>", "12|z"};
  }
  void render() {
    QFETCH(QString, text);
    QFETCH(bool, entities);
    QFETCH(QStringList, runs);
    std::unique_ptr<QTextEdit> field(NewField());
    RenderTagNotation(field.get(), text, entities);
    QCOMPARE(Runs(field.get()), runs);
    // Twice gives the same, from the text and not from what is shown.
    RenderTagNotation(field.get(), text, entities);
    QCOMPARE(Runs(field.get()), runs);
  }

  void shownFromTheTopUnselected() {
    std::unique_ptr<QTextEdit> field(NewField());
    field->show();
    QString text;
    for (int i = 0; i < 200; ++i) text += "<b>line</b> " + QString::number(i) + "\r";
    field->setPlainText("old");
    field->selectAll();
    RenderTagNotation(field.get(), text, true);
    QCOMPARE(field->verticalScrollBar()->value(), 0);
    QVERIFY(!field->textCursor().hasSelection());
    QCOMPARE(field->textCursor().position(), 0);
    QVERIFY(!field->toPlainText().contains("old"));
  }

  // A style change every few characters in one long paragraph, hidden (the help window
  // renders before it is shown) and shown. The document reports its changes, and is laid out,
  // once per render however many runs the text has: a renderer that changed it run by run was
  // quadratic and took hours on 1 MiB. (Shown, the words have blanks between them: wrapping a
  // single word a megabyte long is slow in any text area, tags or not.)
  void longTextIsLaidOutOnce_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("entities");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shownUnit");
    QTest::newRow("hidden, entities") << false << true << "<b>a</b>a&lt;" << "aa<";
    QTest::newRow("shown") << true << false << "<b>a</b>a <i>b</i>" << "aa b";
  }
  void longTextIsLaidOutOnce() {
    QFETCH(bool, visible);
    QFETCH(bool, entities);
    QFETCH(QString, unit);
    QFETCH(QString, shownUnit);
    // How often the document reports a change while a text is rendered into a new field.
    auto changesWhileRendering = [&](int units) {
      std::unique_ptr<QTextEdit> field(NewField());
      if (visible) field->show();
      int changes = 0;
      connect(field->document(), &QTextDocument::contentsChange, field.get(), [&] { ++changes; });
      RenderTagNotation(field.get(), unit.repeated(units), entities);
      if (visible) QCoreApplication::processEvents();  // the layout of what is shown
      const QTextDocument* doc = field->document();
      if (field->toPlainText() != shownUnit.repeated(units) || doc->blockCount() != 1) return -1;
      return changes;
    };
    const int few = changesWhileRendering(3);
    QVERIFY2(few > 0 && few <= 3, qPrintable(QString::number(few)));
    QCOMPARE(changesWhileRendering(1000), few);
    QCOMPARE(changesWhileRendering((1 << 20) / int(unit.size())), few);
  }
};

QTEST_MAIN(TestInfoTag)
#include "test_info_tag.moc"
