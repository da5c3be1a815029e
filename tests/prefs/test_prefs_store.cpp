// The preferences store on real files in a throwaway config folder.
#include "prefs/Preferences.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>

// Exercises Preferences directly: raw file bytes, escaping, refusals and failure messages, damaged
// input, number and Boolean text, and window placement plans.
class TestPrefsStore : public QObject {
  Q_OBJECT

  QTemporaryDir mTmp;
  QString mConfig;

  QString prefsPath() const { return QDir(mConfig).filePath("Datovane_Prefs.plist"); }
  // Truncate ensures a shorter content does not leave the tail of an earlier file behind.
  void writeRaw(const QByteArray& bytes) {
    QFile f(prefsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A file that cannot be opened reads as an empty array, so a missing file compares equal to {}.
  QByteArray readRaw() {
    QFile f(prefsPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }
  // Only the filename is set, so every store in this class reads and writes the file at prefsPath.
  static Preferences store() {
    Preferences p;
    p.Filename = "Datovane_Prefs.plist";
    return p;
  }

private slots:
  // A fresh, not yet existing config folder for each function and data row; XDG_CONFIG_HOME points
  // the store at it.
  void init() {
    QVERIFY(mTmp.isValid());
    static int n = 0;
    mConfig = QDir(mTmp.path()).filePath(QString("cfg%1").arg(++n));
    qputenv("XDG_CONFIG_HOME", mConfig.toLocal8Bit());
  }

  // Keys and values with markup characters, entity-like text, surrounding blanks, an empty value
  // and non-ASCII text must all come back unchanged.
  void roundTrip_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "Pref_ShowWarning" << "true";
    QTest::newRow("ampersand") << "a&b" << "Tom & Jerry";
    QTest::newRow("brackets") << "<key>" << "</string><string>x";
    QTest::newRow("entity text") << "&lt;" << "&lt;&gt;&amp;";
    QTest::newRow("quotes") << "it's" << "say \"hi\" 'there'";
    QTest::newRow("blanks kept") << "  spaced key " << "  leading and trailing  ";
    QTest::newRow("empty value") << "empty" << "";
    QTest::newRow("non-ascii path") << "ExecutableFile" << "/opt/Dätovane ✓/bin/datovane";
  }
  void roundTrip() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    Preferences out = store();
    out.Put(key, value);
    // A second entry shows that the unusual first entry neither swallows the next one nor disturbs
    // insertion order.
    out.Put("second", "2");
    out.WriteFile();
    QVERIFY(out.Messages().isEmpty());

    const QString text = QString::fromUtf8(readRaw());
    QVERIFY(text.contains("<key>" + Preferences::ToXML(key) + "</key>"));
    // Escaped text has no '<', so it cannot open or close an element. For example,
    // "</string><string>x" becomes "&lt;/string&gt;&lt;string&gt;x".
    QVERIFY(!Preferences::ToXML(value).contains('<'));

    Preferences in = store();
    QVERIFY(in.ReadFile());
    QCOMPARE(in.Keys(), QStringList({key, "second"}));
    QCOMPARE(in.Get(key, "missing").toString(), value);
  }

  // Only &, < and > are escaped, and existing entity text is escaped again rather than left alone.
  // FromXML undoes exactly one level, so "&amp;lt;" returns "&lt;".
  void escapingIsExact() {
    QCOMPARE(Preferences::ToXML("&lt;"), QString("&amp;lt;"));
    QCOMPARE(Preferences::ToXML("a<b>c&\"'"), QString("a&lt;b&gt;c&amp;\"'"));
    QCOMPARE(Preferences::FromXML("&amp;lt;"), QString("&lt;"));
  }

  // Byte-exact output: the plist header, a newline and tab layout around each entry, a trailing
  // blank line, and numbers and Booleans stored as <string> text ("-1", "true").
  void goldenFile() {
    Preferences p = store();
    p.Put("Pref_WinMain_Left", qint32(-1));
    p.Put("Pref_ShowWarning", true);
    p.Put("a&b<c>", "\"q\" 'x' &lt;");
    p.WriteFile();
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>"
        "\n\t<key>Pref_WinMain_Left</key>\n\t\n\t<string>-1</string>\n\t"
        "\n\t<key>Pref_ShowWarning</key>\n\t\n\t<string>true</string>\n\t"
        "\n\t<key>a&amp;b&lt;c&gt;</key>\n\t\n\t<string>\"q\" 'x' &amp;lt;</string>\n\t"
        "</dict>\n</plist>\n\n";
    QCOMPARE(readRaw(), expected);
  }

  // Get on an absent key stores the default, so a write after a mere lookup includes it, and it
  // reads back as the text "5".
  void getStoresDefault() {
    Preferences p = store();
    QCOMPARE(p.Get("answer", 5).toInt(), 5);
    p.WriteFile();
    Preferences in = store();
    QVERIFY(in.ReadFile());
    QCOMPARE(in.Keys(), QStringList{"answer"});
    QCOMPARE(in.Get("answer", 0).toString(), QString("5"));
  }

  void writeRefusals_data() {
    QTest::addColumn<QString>("filename");
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty store") << "Datovane_Prefs.plist" << false
                                 << "can't write preferences because none have been set";
    // The filename is checked before emptiness, so an empty store with no name gets the filename
    // message.
    QTest::newRow("no name, empty") << "" << false
                                    << "can't write preferences because no filename has been set";
    QTest::newRow("no name, filled") << "" << true
                                     << "can't write preferences because no filename has been set";
  }
  void writeRefusals() {
    QFETCH(QString, filename);
    QFETCH(bool, withEntry);
    QFETCH(QString, message);
    QDir().mkpath(mConfig);
    // Old contents are written first so the check can show that a refused write leaves the file
    // untouched.
    writeRaw("old contents");
    Preferences p;
    p.Filename = filename;
    if (withEntry) p.Put("k", "v");
    QStringList shown;
    // The hook collects what the store shows; only this list is compared.
    p.ShowMessage = [&](const QString& m) { shown << m; };
    p.WriteFile();
    QCOMPARE(shown, QStringList{message});
    QCOMPARE(readRaw(), QByteArray("old contents"));
  }

  // A failed read leaves entries already in memory. Note that this message starts with a capital,
  // unlike the write messages.
  void readWithoutFilename() {
    Preferences p;
    p.Put("kept", 1);
    QVERIFY(!p.ReadFile());
    QCOMPARE(p.Messages(), QStringList{"Can't read preferences because no filename has been set"});
    QCOMPARE(p.Keys(), QStringList{"kept"});
  }

  // The folder cannot be made (its parent is a file): reading is quietly false, writing says so.
  void unusableFolder() {
    // A regular file named "blocker" becomes the parent of the config folder, so the folder can
    // never be created.
    QFile blocker(QDir(mTmp.path()).filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", QDir(blocker.fileName()).filePath("config").toLocal8Bit());
    Preferences p = store();
    QVERIFY(!p.ReadFile());
    QVERIFY(p.Messages().isEmpty());
    p.Put("k", "v");
    p.WriteFile();
    QCOMPARE(p.Messages(), QStringList{"couldn't write preferences File"});
  }

  // The new file cannot take the old one's place: the message is shown and the old one stays.
  void failedWriteKeepsOld() {
    // A non-empty folder sits at the file's path, so the new file cannot take its place.
    QDir().mkpath(prefsPath());
    QFile inside(QDir(prefsPath()).filePath("keep"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("x");
    inside.close();
    Preferences p = store();
    p.Put("k", "v");
    p.WriteFile();
    // The message is the fixed text, a blank line, then a non-empty reason from the system.
    const QString said = "couldn't write preferences File\n\n";  // then the system's reason
    QCOMPARE(p.Messages().size(), 1);
    QVERIFY2(p.Messages()[0].startsWith(said) && p.Messages()[0].size() > said.size(),
             qPrintable(p.Messages()[0]));
    QVERIFY(QFile::exists(inside.fileName()));
    // The plist path is a folder, so it is not listed under Files. An empty list means no other
    // file, hidden ones included, was left in the config folder.
    QCOMPARE(QDir(mConfig).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  void writeCreatesFolder() {
    // init only names the folder, so the write itself must create it.
    QVERIFY(!QFileInfo::exists(mConfig));
    Preferences p = store();
    p.Put("k", "v");
    p.WriteFile();
    QVERIFY(p.Messages().isEmpty());
    QVERIFY(QFileInfo::exists(prefsPath()));
  }

  void deleteFile() {
    Preferences p = store();
    p.Put("k", "v");
    p.WriteFile();
    p.DeleteFile();
    QVERIFY(!QFileInfo::exists(prefsPath()));
    // Deleting removes the file only; entries in memory remain.
    QCOMPARE(p.Keys(), QStringList{"k"});
    p.DeleteFile();  // nothing there: no complaint
    QVERIFY(p.Messages().isEmpty());
  }

  // Damaged and foreign files: reading ends, takes what is whole, and says whether a key exists.
  void damagedFiles_data() {
    // A read is false when no complete key is found. Reading stops at the first incomplete pair
    // and keeps the pairs before it.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("no key") << QByteArray("<?xml version=\"1.0\"?>\n<dict>\n</dict>") << false
                            << QStringList() << QStringList();
    QTest::newRow("key never closed") << QByteArray("<dict><key>a") << false << QStringList()
                                      << QStringList();
    QTest::newRow("last key without value")
        << QByteArray("<key>a</key><string>1</string><key>b</key>") << true << QStringList{"a"}
        << QStringList{"1"};
    QTest::newRow("second key never closed")
        << QByteArray("<key>a</key><string>1</string><key>b") << true << QStringList{"a"}
        << QStringList{"1"};
    QTest::newRow("value never closed")
        << QByteArray("<key>a</key><string>1</string><key>b</key><string>2") << true
        << QStringList{"a"} << QStringList{"1"};
    // Elements other than <string> are skipped: "n" takes " x " with its blanks, after
    // "<integer>7</integer>", and "b" ignores <true/> and takes "false". CR and CRLF line ends are
    // accepted.
    QTest::newRow("foreign elements and CRLF")
        << QByteArray("<plist>\r\n<dict>\r\n<key>n</key>\r<integer>7</integer>\r\n"
                      "<string> x </string><foo/><key>b</key>\n<true/>\n<string>false</string>")
        << true << QStringList{"n", "b"} << QStringList{" x ", "false"};
    // A repeated key keeps one entry, and the later value wins.
    QTest::newRow("duplicate key takes the later value")
        << QByteArray("<key>a</key><string>1</string><key>a</key><string>2</string>") << true
        << QStringList{"a"} << QStringList{"2"};
    // Keys match without regard to case. The first spelling stays as the key, and the later value
    // replaces the earlier one.
    QTest::newRow("key in another case is the same key")
        << QByteArray("<key>Pref_A</key><string>1</string><key>PREF_a</key><string>2</string>")
        << true << QStringList{"Pref_A"} << QStringList{"2"};
  }
  void damagedFiles() {
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QDir().mkpath(mConfig);
    writeRaw(content);
    Preferences p = store();
    QCOMPARE(p.ReadFile(), readable);
    QCOMPARE(p.Keys(), keys);
    for (int i = 0; i < keys.size(); ++i) QCOMPARE(p.Get(keys[i], "?").toString(), values[i]);
  }

  // Only a regular file is read: a FIFO must not hold start-up, a folder is no file.
  void notAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
  }
  void notAFile() {
    QFETCH(QString, kind);
    QDir().mkpath(mConfig);
    // Opening a FIFO for reading blocks until a writer appears, so the read must refuse it before
    // opening.
    if (kind == "fifo") QVERIFY(::mkfifo(QFile::encodeName(prefsPath()).constData(), 0600) == 0);
    else QVERIFY(QDir().mkdir(prefsPath()));
    Preferences p = store();
    QVERIFY(!p.ReadFile());
    // Count 0 confirms that nothing was taken from the node.
    QCOMPARE(p.Count(), 0);
  }

  // Reading merges rather than replaces: file values overwrite the same keys, and other keys keep
  // their memory values.
  void readKeepsEntriesNotInFile() {
    QDir().mkpath(mConfig);
    writeRaw("<key>a</key><string>file</string>");
    Preferences p = store();
    p.Put("a", "memory");
    p.Put("b", "memory");
    QVERIFY(p.ReadFile());
    QCOMPARE(p.Get("a", "").toString(), QString("file"));
    QCOMPARE(p.Get("b", "").toString(), QString("memory"));
  }

  // A hostile file many megabytes long of openers without closers: read quickly and bounded.
  void hugeFileEnds() {
    QDir().mkpath(mConfig);
    QByteArray big = "<key>a</key><string>1</string>";
    // Two million five-byte openers add about ten megabytes after one whole pair; only that pair
    // is read.
    big += QByteArray("<key>").repeated(2'000'000);
    writeRaw(big);
    Preferences p = store();
    QVERIFY(p.ReadFile());
    QCOMPARE(p.Keys(), QStringList{"a"});
  }

  // Values that never close until the very end: each key used to rescan and copy the rest of
  // the file (half a minute and gigabytes here). The reader moves strictly forward, so the
  // first value takes the rest of the file and no later key is read inside it; reading, and a
  // write of what was read, stay linear in memory.
  void unterminatedValuesStayLinear_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("keys");
    // Just under the 1 MiB the reader takes.
    const QByteArray sameKey = QByteArray("<key>x</key><string>").repeated(50000) + "</string>";
    QByteArray distinct;
    // Growth stops once the size reaches 256 KiB, so the last pattern may take it slightly past
    // that.
    for (int i = 0; distinct.size() < 256 * 1024; ++i)
      distinct += "<key>k" + QByteArray::number(i) + "</key><string>";
    distinct += "</string>";
    QTest::newRow("same key, 1 MiB") << sameKey << QStringList{"x"};
    QTest::newRow("distinct keys, 256 KiB") << distinct << QStringList{"k0"};
  }
  void unterminatedValuesStayLinear() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, keys);
    QDir().mkpath(mConfig);
    writeRaw(content);
    // ru_maxrss is the peak resident size in kilobytes on Linux, so the difference bounds the
    // memory used by the read and the write.
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    Preferences p = store();
    QVERIFY(p.ReadFile());
    p.WriteFile();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    QCOMPARE(p.Keys(), keys);
    // The one value read holds the rest of the file.
    const qsizetype valueStart = content.indexOf("<string>") + 8;
    const QByteArray rest = content.mid(valueStart, content.lastIndexOf("</string>") - valueStart);
    QCOMPARE(p.Get(keys.first(), "").toString(), QString::fromUtf8(rest));
    const qint64 grownKiB = after.ru_maxrss - before.ru_maxrss;
    // The limit is 200 MiB, expressed in KiB.
    QVERIFY2(grownKiB < 200 * 1024, qPrintable(QString::number(grownKiB) + " KiB"));
    // Escaping turns each < or > into four bytes, so the rewritten file stays well under eight
    // times the input.
    QVERIFY(readRaw().size() < 8 * content.size());
  }

  // The leading number is taken: fractions are cut toward zero (-12.9 gives -12), trailing text is
  // ignored, no digits gives 0, and results are clamped to the int32 range.
  void numberText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "640" << 640;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("fraction dropped") << "12.9" << 12;
    QTest::newRow("negative fraction") << "-12.9" << -12;
    QTest::newRow("trailing text") << "77px" << 77;
    QTest::newRow("no number") << "wide" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("too large") << "99999999999" << 2147483647;
    QTest::newRow("too small") << "-99999999999999999999999" << -2147483647 - 1;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    QTest::newRow("int min") << "-2147483648" << -2147483647 - 1;
  }
  void numberText() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(Preferences::NumberTextToInt32(text), value);
    // The same text wrapped in a QVariant must give the same result.
    QCOMPARE(Preferences::ToInt32(QVariant(text)), value);
  }

  // Only the exact lower-case text "true" or "false" is read; "False", "1", "fals" and empty text
  // give the default. A stored bool is used as it is.
  void booleans_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("result");
    QTest::newRow("true text") << QVariant("true") << false << true;
    QTest::newRow("false text") << QVariant("false") << true << false;
    QTest::newRow("damaged, default on") << QVariant("fals") << true << true;
    QTest::newRow("damaged, default off") << QVariant("1") << false << false;
    QTest::newRow("empty") << QVariant("") << true << true;
    QTest::newRow("capitalised") << QVariant("False") << true << true;
    QTest::newRow("stored Boolean") << QVariant(false) << true << false;
  }
  void booleans() {
    QFETCH(QVariant, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, result);
    QCOMPARE(Preferences::ToBoolean(value, defaultValue), result);
  }

  void windowKeysThroughFile() {
    Preferences out = store();
    WindowSettings w{.Top = 30, .Left = -200, .Width = 640, .Height = 480};
    // PutWin adds four keys in the order Left, Top, Width, Height, with the "Heigth" spelling.
    out.PutWin("Pref_WinMain", w);
    QCOMPARE(out.Keys(), QStringList({"Pref_WinMain_Left", "Pref_WinMain_Top", "Pref_WinMain_Width",
                                      "Pref_WinMain_Heigth"}));
    out.Put("Pref_WinHelp_Left", 5);
    out.Put("Pref_WinHelp_Heigth", 99);
    out.WriteFile();

    Preferences in = store();
    QVERIFY(in.ReadFile());
    const WindowSettings main = in.GetWin("Pref_WinMain");
    QCOMPARE(main.Top, 30);
    QCOMPARE(main.Left, -200);
    QCOMPARE(main.Width, 640);
    QCOMPARE(main.Height, 480);
    // Help has only Left and Heigth in the file; the other fields read as -1.
    const WindowSettings help = in.GetWin("Pref_WinHelp");
    QCOMPARE(help.Left, 5);
    QCOMPARE(help.Top, -1);
    QCOMPARE(help.Width, -1);
    QCOMPARE(help.Height, 99);
    QCOMPARE(in.Get("Pref_WinHelp_Top", 0).toInt(), -1);  // the absent key now holds -1
  }

  // The window is moved only when its saved top-left corner lies inside one of the screens. A size
  // is applied only when it falls within 64..32000 inclusive.
  void windowPlan_data() {
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QList<int>>("saved");   // left, top, width, height
    QTest::addColumn<QList<int>>("plan");    // move, left, top, setWidth, width, setHeight, height
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QList<QRect> leftAbove{QRect(-1280, -1024, 1280, 1024), QRect(0, 0, 1920, 1080)};
    QTest::newRow("all -1") << one << QList<int>{-1, -1, -1, -1} << QList<int>{0, 0, 0, 0, 0, 0, 0};
    // The left-above screen covers -1280..-1, so even all -1 gives a move to (-1,-1); sizes of -1
    // are not applied.
    QTest::newRow("all -1, screen holds (-1,-1)")
        << leftAbove << QList<int>{-1, -1, -1, -1} << QList<int>{1, -1, -1, 0, 0, 0, 0};
    QTest::newRow("corner on the origin") << one << QList<int>{0, 0, 400, 300}
                                          << QList<int>{1, 0, 0, 1, 400, 1, 300};
    // QRect(0, 0, 1920, 1080) ends at x 1919, so a corner at 1920 lies on no screen and is not
    // moved.
    QTest::newRow("corner on the right edge") << one << QList<int>{1920, 10, 400, 300}
                                              << QList<int>{0, 0, 0, 1, 400, 1, 300};
    QTest::newRow("corner on the bottom edge") << one << QList<int>{10, 1080, 400, 300}
                                               << QList<int>{0, 0, 0, 1, 400, 1, 300};
    QTest::newRow("second screen") << two << QList<int>{1920, 1023, 400, 300}
                                   << QList<int>{1, 1920, 1023, 1, 400, 1, 300};
    QTest::newRow("screen gone") << one << QList<int>{2000, 100, 400, 300}
                                 << QList<int>{0, 0, 0, 1, 400, 1, 300};
    QTest::newRow("width too small") << one << QList<int>{10, 10, 63, 300}
                                     << QList<int>{1, 10, 10, 0, 0, 1, 300};
    QTest::newRow("height too large") << one << QList<int>{10, 10, 400, 32001}
                                      << QList<int>{1, 10, 10, 1, 400, 0, 0};
    QTest::newRow("limits inclusive") << one << QList<int>{10, 10, 64, 32000}
                                      << QList<int>{1, 10, 10, 1, 64, 1, 32000};
    // The screen's right edge is the int32 maximum itself. A corner there is moved, while width
    // int max and height int min are both outside the limits.
    QTest::newRow("screen at the far edge") << QList<QRect>{QRect(QPoint(2147482648, 0), QPoint(2147483647, 99))}
                                    << QList<int>{2147483647, 5, 2147483647, -2147483647 - 1}
                                    << QList<int>{1, 2147483647, 5, 0, 0, 0, 0};
  }
  // Fields the plan does not set are compared as 0, so only the values it would apply are checked.
  void windowPlan() {
    QFETCH(QList<QRect>, screens);
    QFETCH(QList<int>, saved);
    QFETCH(QList<int>, plan);
    const WindowSettings s{.Top = saved[1], .Left = saved[0], .Width = saved[2], .Height = saved[3]};
    // The bounds are 64 and 32000 for both width and height.
    const auto p = Preferences::PlanWindowSettings(s, screens, 64, 32000, 64, 32000);
    const QList<int> got{int(p.move),     p.move ? p.left : 0,       p.move ? p.top : 0,
                         int(p.setWidth), p.setWidth ? p.width : 0,  int(p.setHeight),
                         p.setHeight ? p.height : 0};
    QCOMPARE(got, plan);
  }
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestPrefsStore)
#include "test_prefs_store.moc"
