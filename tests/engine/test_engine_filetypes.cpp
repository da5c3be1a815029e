// The program's two file types: their fields, their filter text, what they accept, and that the
// accessors always hand out the same objects.
#include "engine/FileTypes.h"
#include "platform/FolderItem.h"
#include "support/TempTree.h"

#include <QtTest>

class TestFileTypes : public QObject {
  Q_OBJECT
private slots:
  void fields() {
    // Initialize must run before the accessors; it is called again below to show that a second
    // call keeps the same objects.
    FileTypes1::Initialize();
    const FileType& any = FileTypes1::Any();
    const FileType& dvs = FileTypes1::DatovaneSettings();
    QCOMPARE(QStringList({any.Name, any.Extensions, any.MacType, any.MacCreator}),
             QStringList({"special/any", "", "????", "????"}));
    QCOMPARE(QStringList({dvs.Name, dvs.Extensions, dvs.MacType, dvs.MacCreator}),
             QStringList({"Datovane Settings", ".dvs", "TEXT", "kxDv"}));
    QCOMPARE(dvs.toString(), QString("Datovane Settings"));
    // The filter text is the name, then the extension after a star, in parentheses: "Datovane
    // Settings" and ".dvs" give "Datovane Settings (*.dvs)".
    QCOMPARE(dvs.Filter(), QString("Datovane Settings (*.dvs)"));
    // The same objects on every call, and known to the platform under their names.
    FileTypes1::Initialize();
    QCOMPARE(&FileTypes1::Any(), &any);
    QCOMPARE(&FileTypes1::DatovaneSettings(), &dvs);
    QCOMPARE(FileType::Find("special/any"), &any);
    QCOMPARE(FileType::Find("Datovane Settings"), &dvs);
    // A name never registered yields a null pointer.
    QCOMPARE(FileType::Find("Unknown"), nullptr);
  }

  void accepts_data() {
    QTest::addColumn<QString>("rel");
    QTest::addColumn<bool>("any");
    QTest::addColumn<bool>("settings");
    // Any accepts every row here. The settings type accepts only a.dvs and B.DVS, so the extension
    // is matched in either case. A bare .dvs, a folder named dir.dvs, a link and a fifo are
    // refused.
    QTest::newRow("settings file") << "a.dvs" << true << true;
    QTest::newRow("upper-case extension") << "B.DVS" << true << true;
    QTest::newRow("no extension") << "plain" << true << false;
    QTest::newRow("other extension") << "c.txt" << true << false;
    QTest::newRow("bare extension") << ".dvs" << true << false;
    QTest::newRow("folder") << "dir.dvs" << true << false;
    QTest::newRow("link") << "link" << true << false;
    QTest::newRow("fifo") << "fifo" << true << false;
  }
  void accepts() {
    QFETCH(QString, rel);
    QFETCH(bool, any);
    QFETCH(bool, settings);
    // A fresh tree with all eight items is built for each data row, so every row sees the same
    // layout.
    TempTree t;
    t.File("a.dvs");
    t.File("B.DVS");
    t.File("plain");
    t.File("c.txt");
    t.File(".dvs");
    t.Folder("dir.dvs");
    t.Link("link", t.Path("dir.dvs"));
    t.Fifo("fifo");
    const FolderItem item(t.Path(rel));
    QCOMPARE(FileTypes1::Any().Accepts(item), any);
    QCOMPARE(FileTypes1::DatovaneSettings().Accepts(item), settings);
    // An empty FolderItem is refused even by Any.
    QVERIFY(!FileTypes1::Any().Accepts(FolderItem()));
  }
};

QTEST_GUILESS_MAIN(TestFileTypes)
#include "test_engine_filetypes.moc"
