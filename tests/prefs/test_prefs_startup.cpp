// Reading the preferences at start-up and writing them back, on real files, with the Shift key,
// the message box, the program's place and version and the file-type registration scripted.
#include "prefs/Preferences.h"
#include "prefs/PrefsValues.h"
#include "support/PrefsFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Scripted environment for the start-up code: it records every question, message and file-type
// registration the preference code makes, and it answers questions from a queue.
struct Desk {
  bool shift = false;
  // The answers are taken front to back, and once the queue is empty msgBox returns 2, the same
  // answer the "reset Cancel" row uses. For example, answers {1} gives 1 to the first question and
  // 2 to any later one.
  QList<int> answers;
  // Each entry reads "code|title|text", so a test can compare a whole question with one string.
  QStringList questions;
  QStringList messages;
  int associations = 0;
  // The running program's own place and version; laterStarts compares these against what a writer
  // left in the file.
  QString path = "/opt/datovane/bin/datovane";
  QString version = "1.0.0.3.4.1";

  // The lambdas capture this, so the Desk must outlive every use of the returned environment.
  // Repeated calls share the same recorded state.
  PrefsEnvironment env() {
    PrefsEnvironment e;
    e.executablePath = path;
    e.version = version;
    e.shiftKeyDown = [this] { return shift; };
    e.msgBox = [this](const QString& text, int code, const QString& title) {
      // arg(title, text) fills the lowest remaining markers in order, so after the code takes %1
      // the title lands in %2 and the text in %3.
      questions << QString("%1|%2|%3").arg(code).arg(title, text);
      return answers.isEmpty() ? 2 : answers.takeFirst();
    };
    e.message = [this](const QString& text) { messages << text; };
    e.associateFileType = [this] { ++associations; };
    return e;
  }
};

// The thirteen keys a full write produces, spelled exactly as the file holds them, "Heigth"
// included.
const QStringList kAllKeys{"ExecutableFile",      "Pref_Version",         "Pref_WinMain_Left",
                           "Pref_WinMain_Top",    "Pref_WinMain_Width",   "Pref_WinMain_Heigth",
                           "Pref_WinHelp_Left",   "Pref_WinHelp_Top",     "Pref_WinHelp_Width",
                           "Pref_WinHelp_Heigth", "Pref_UpdateCheck",     "Pref_ShowDateColumns",
                           "Pref_ShowWarning"};
}  // namespace

class TestPrefsStartup : public QObject {
  Q_OBJECT
  QTemporaryDir mTmp;
  // A new config folder for each test and data row, under mTmp; it does not exist until something
  // creates it.
  QString mConfig;

  QString prefsPath() const { return QDir(mConfig).filePath("Datovane_Prefs.plist"); }
  // Every checked field differs from its default (Left 50 against -1, ShowDateColumns false
  // against true, UpdateCheck true against false), so a read shows whether each value came from
  // the file or from the defaults.
  static PrefsValues sample(const Desk& desk) {
    PrefsValues v;
    v.ExecutableFile = desk.path;
    v.Version = desk.version;
    // Designated initialisers must follow declaration order, so WindowSettings declares Top, Left,
    // Width, Height in that order.
    v.WinMain = {.Top = 40, .Left = 50, .Width = 700, .Height = 500};
    v.WinHelp = {.Top = 60, .Left = 70, .Width = 300, .Height = 350};
    v.ShowDateColumns = false;
    v.ShowWarning = false;
    v.UpdateCheck = true;
    return v;
  }

private slots:
  // QtTest calls init before every function and every data row. The counter gives each a fresh
  // folder, and XDG_CONFIG_HOME is set before the code under test looks up its preferences folder.
  void init() {
    static int n = 0;
    mConfig = QDir(mTmp.path()).filePath(QString("cfg%1").arg(++n));
    qputenv("XDG_CONFIG_HOME", mConfig.toLocal8Bit());
  }

  // First start: no question even with Shift held, one registration, the defaults written at once.
  void firstStart() {
    Desk desk;
    desk.shift = true;
    // ShowWarning is set to false here so the check below proves that the read replaces it with
    // the default true.
    PrefsValues v;
    v.ShowWarning = false;
    ReadPrefsValues(v, desk.env());
    QVERIFY(desk.questions.isEmpty());
    QCOMPARE(desk.associations, 1);
    QCOMPARE(v.ExecutableFile, desk.path);
    QCOMPARE(v.Version, desk.version);
    QCOMPARE(v.WinMain.Left, -1);
    QCOMPARE(v.WinHelp.Height, -1);
    QVERIFY(v.ShowDateColumns);
    QVERIFY(v.ShowWarning);
    QVERIFY(!v.UpdateCheck);

    const auto file = FileEntries();
    QCOMPARE(QStringList(file.keys()).size(), kAllKeys.size());
    for (const QString& k : kAllKeys) QVERIFY2(file.contains(k), qPrintable(k));
    // The file written on a first start holds an empty path and version, while v holds the running
    // program's.
    QCOMPARE(file["ExecutableFile"], QString());
    QCOMPARE(file["Pref_Version"], QString());
    QCOMPARE(file["Pref_WinMain_Heigth"], QString("-1"));
    QCOMPARE(file["Pref_UpdateCheck"], QString("false"));
    QCOMPARE(file["Pref_ShowWarning"], QString("true"));
  }

  // The start-up table: what a second start does after a write by the given program.
  void laterStarts_data() {
    QTest::addColumn<QString>("writtenPath");
    QTest::addColumn<QString>("writtenVersion");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("associations");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("fileKept");
    const QString here = "/opt/datovane/bin/datovane";
    const QString ver = "1.0.0.3.4.1";
    // The columns are: writer's path and version, Shift held, the queued answer, expected question
    // count, expected registrations, whether values come from the file, and whether the file
    // survives.
    QTest::newRow("same place") << here << ver << false << 0 << 0 << 0 << true << true;
    QTest::newRow("moved") << "/home/u/old/datovane" << ver << false << 0 << 0 << 1 << true << true;
    // The path comparison is case-sensitive, so an upper-case copy of the path registers the file
    // type again.
    QTest::newRow("other case counts as moved")
        << "/OPT/datovane/bin/datovane" << ver << false << 0 << 0 << 1 << true << true;
    QTest::newRow("new version") << here << "0.9.0.3.4.7" << false << 0 << 0 << 1 << true << true;
    // Shift with answer 1 removes the file and falls back to the defaults, with one registration.
    QTest::newRow("reset OK") << here << ver << true << 1 << 1 << 1 << false << false;
    // Answer 2 keeps the file and reads it as if Shift were not held.
    QTest::newRow("reset Cancel") << here << ver << true << 2 << 1 << 0 << true << true;
  }
  void laterStarts() {
    QFETCH(QString, writtenPath);
    QFETCH(QString, writtenVersion);
    QFETCH(bool, shift);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, associations);
    QFETCH(bool, fromFile);
    QFETCH(bool, fileKept);

    // The writer uses its own Desk, so registrations during the write are not counted against
    // desk.
    Desk writer;
    writer.path = writtenPath;
    writer.version = writtenVersion;
    WritePrefsValues(sample(writer), writer.env());
    QVERIFY(writer.messages.isEmpty());

    Desk desk;
    desk.shift = shift;
    // Rows without Shift never consume this answer.
    desk.answers = {answer};
    PrefsValues v;
    ReadPrefsValues(v, desk.env());
    QCOMPARE(desk.questions.size(), questions);
    if (questions) {
      QCOMPARE(desk.questions[0],
               QString("33|Datovane - Reset Settings?|Do you want to revert to the application "
                       "default settings?\n\nThe current application preferences will be "
                       "overwritten."));
    }
    QCOMPARE(desk.associations, associations);
    QCOMPARE(v.ExecutableFile, desk.path);
    QCOMPARE(v.Version, desk.version);
    // A reset row compares against a default-built PrefsValues, and the window fields are compared
    // against the literals 50/350 or -1.
    const PrefsValues expected = fromFile ? sample(writer) : PrefsValues{};
    QCOMPARE(v.WinMain.Left, fromFile ? 50 : -1);
    QCOMPARE(v.WinHelp.Height, fromFile ? 350 : -1);
    QCOMPARE(v.ShowDateColumns, expected.ShowDateColumns);
    QCOMPARE(v.ShowWarning, expected.ShowWarning);
    QCOMPARE(v.UpdateCheck, expected.UpdateCheck);
    QCOMPARE(QFileInfo::exists(prefsPath()), fileKept);
    // Reading never rewrites the file. In the moved row, for example, the file still names
    // "/home/u/old/datovane" after the read.
    if (fileKept) QCOMPARE(FileEntries()["ExecutableFile"], writtenPath);  // not rewritten
  }

  // A moved program that quits without writing registers again at the next start.
  void registersUntilWritten() {
    Desk old;
    old.path = "/old/datovane";
    // The file names "/old/datovane" while desk reports "/opt/datovane/bin/datovane", so each read
    // sees a moved program.
    WritePrefsValues(sample(old), old.env());
    Desk desk;
    PrefsValues v;
    ReadPrefsValues(v, desk.env());
    ReadPrefsValues(v, desk.env());
    QCOMPARE(desk.associations, 2);
    // The write records desk.path, so the next read matches and the count stays at 2.
    WritePrefsValues(v, desk.env());
    ReadPrefsValues(v, desk.env());
    QCOMPARE(desk.associations, 2);
  }

  // Missing keys take their defaults and nothing is written; damaged Booleans keep the default
  // (a damaged file must not switch the warning off); foreign keys are dropped by the next write.
  void partialAndDamagedFile() {
    // init only names the folder, so it is created here before the file is placed.
    QDir().mkpath(mConfig);
    QFile f(prefsPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file has no plist header. "no" and "yes" are not accepted Boolean text, the width
    // overflows int32, and "Foreign" is not a known key.
    f.write("<dict><key>Pref_ShowWarning</key><string>no</string>"
            "<key>Pref_UpdateCheck</key><string>yes</string>"
            "<key>Pref_WinMain_Width</key><string>99999999999</string>"
            "<key>Foreign</key><string>x</string></dict>");
    f.close();
    // This snapshot proves that reading with missing keys leaves the bytes unchanged.
    const QByteArray before = [&] {
      QFile r(prefsPath());
      r.open(QIODevice::ReadOnly);
      return r.readAll();
    }();

    Desk desk;
    PrefsValues v;
    ReadPrefsValues(v, desk.env());
    QVERIFY(v.ShowWarning);
    QVERIFY(!v.UpdateCheck);
    QVERIFY(v.ShowDateColumns);
    // The oversized width is clamped to the int32 maximum.
    QCOMPARE(v.WinMain.Width, 2147483647);
    QCOMPARE(v.WinMain.Left, -1);
    QFile r(prefsPath());
    QVERIFY(r.open(QIODevice::ReadOnly));
    QCOMPARE(r.readAll(), before);
    r.close();

    // The write emits only the known keys, so "Foreign" disappears and the path becomes the
    // running program's.
    WritePrefsValues(v, desk.env());
    const auto file = FileEntries();
    QCOMPARE(QStringList(file.keys()).size(), kAllKeys.size());
    QVERIFY(!file.contains("Foreign"));
    QCOMPARE(file["ExecutableFile"], desk.path);
  }

  void writeAndReadBack() {
    Desk desk;
    const PrefsValues out = sample(desk);
    WritePrefsValues(out, desk.env());
    PrefsValues in;
    ReadPrefsValues(in, desk.env());
    // The path and version match what was written, so no registration happens.
    QCOMPARE(desk.associations, 0);
    QCOMPARE(in.WinMain.Top, 40);
    QCOMPARE(in.WinMain.Left, 50);
    QCOMPARE(in.WinMain.Width, 700);
    QCOMPARE(in.WinMain.Height, 500);
    QCOMPARE(in.WinHelp.Top, 60);
    QCOMPARE(in.WinHelp.Width, 300);
    QCOMPARE(in.ShowDateColumns, false);
    QCOMPARE(in.ShowWarning, false);
    QCOMPARE(in.UpdateCheck, true);
  }
};

// QtTest runs this class under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestPrefsStartup)
#include "test_prefs_startup.moc"
