// Pictures and help text from the Resources folder: the shipped files, loading once, looking
// again after a failure, and the help text read at most once.
#include "info/Resources.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

class TestResources : public QObject {
  Q_OBJECT
  void useFolder(const QString& path) {
    Resources::SetFolderForTests(path);
    Resources::ResetForTests();
  }

private slots:
  // The test program sits in the build's bin folder, beside the copied Resources folder.
  void cleanup() { useFolder(QString()); }

  void shippedPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const char* n : {"cross", "folder", "page_white", "calendar_edit", "folder_alias", "page_white_alias"})
      QTest::newRow(n) << n << QSize(16, 16);
    QTest::newRow("MwCv") << "MwCv" << QSize(200, 32);
    QTest::newRow("SplashIcon") << "SplashIcon" << QSize(128, 128);
    QTest::newRow("AboutIcon") << "AboutIcon" << QSize(64, 64);
  }
  void shippedPictures() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QMap<QString, QPixmap (*)()> functions{
        {"cross", &cross}, {"folder", &folder}, {"page_white", &page_white},
        {"calendar_edit", &calendar_edit}, {"folder_alias", &folder_alias},
        {"page_white_alias", &page_white_alias}, {"MwCv", &MwCv}, {"SplashIcon", &SplashIcon},
        {"AboutIcon", &AboutIcon}};
    QPixmap (*load)() = functions.value(name);
    const QPixmap pic = load();
    QVERIFY(!pic.isNull());
    QCOMPARE(pic.size(), size);
    QCOMPARE(load().cacheKey(), pic.cacheKey());  // the same picture every time
  }

  // Our own help text uses only the tags the renderer styles, and every "<" closes.
  void shippedHelpText() {
    const QString text = HelpText();
    QVERIFY(text.contains("Datovane"));
    static const QRegularExpression tag("<([^<>]*)>");
    const QStringList allowed{"b", "/b", "i", "/i", "font", "/font"};
    int tags = 0;
    for (auto it = tag.globalMatch(text); it.hasNext(); ++tags) {
      const QString content = it.next().captured(1);
      QVERIFY2(allowed.contains(content.section(' ', 0, 0)), qPrintable(content));
    }
    QVERIFY(tags > 0);
    QCOMPARE(text.count('<'), tags);
    QCOMPARE(text.count('>'), tags);
  }

  void pictureKeptAfterFirstSuccess() {
    TempTree t;
    useFolder(t.Root());
    QVERIFY(SplashIcon().isNull());
    QVERIFY(SplashIcon().isNull());  // looked for again, still missing
    QPixmap source(8, 8);
    source.fill(Qt::red);
    QVERIFY(source.save(t.Path("SplashIcon.png")));
    const QPixmap loaded = SplashIcon();
    QCOMPARE(loaded.size(), QSize(8, 8));
    QVERIFY(QFile::remove(t.Path("SplashIcon.png")));
    QCOMPARE(SplashIcon().cacheKey(), loaded.cacheKey());  // kept, the disk is not read again
    QVERIFY(AboutIcon().isNull());                         // each picture on its own
  }

  void unreadablePictureGivesNothing() {
    TempTree t;
    t.File("cross.png", "not a picture");
    useFolder(t.Root());
    QVERIFY(cross().isNull());
  }

  void helpTextReadOnce_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << false << QByteArray() << "";
    QTest::newRow("empty") << true << QByteArray() << "";
    QTest::newRow("utf-8") << true << QByteArray("<b>Gr\xc3\xb6\xc3\x9f" "e</b>\n&lt;x&gt;") << "<b>Gr\u00f6\u00dfe</b>\n&lt;x&gt;";
  }
  void helpTextReadOnce() {
    QFETCH(bool, present);
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    TempTree t;
    if (present) t.File("Help Text.txt", contents);
    useFolder(t.Root());
    QCOMPARE(HelpText(), expected);
    // Later changes to the file, or a file put in place later, are not seen in this run.
    t.File("Help Text.txt", "changed");
    QCOMPARE(HelpText(), expected);
  }

  // Only the folder beside the program is searched, whatever the environment says.
  void folderBesideTheProgram() {
    qputenv("DATOVANE_RESOURCES", "/nonexistent");
    const QString bin = QCoreApplication::applicationDirPath();
    QCOMPARE(Resources::FolderPath(), QFileInfo(bin).absolutePath() + "/Resources");
  }
};

QTEST_MAIN(TestResources)
#include "test_info_resources.moc"
