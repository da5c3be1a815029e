// The settings-file format: writer, reader and the file functions, over real temporary files.
#include "engine/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The exact text the writer gives for ExampleValues: seventeen key lines in a fixed order. Its
// values follow from those fields, e.g. TimeOffset=-5400 is ddSign -1 times the 01:30:00 of dd,
// -(3600 + 1800), and TimeValue=09:05:00 is the time of day of d. DateMode=0 pairs with Absolute
// and TimeMode=1 with Offset.
const QStringList kExample = {
    "Files=true", "Folders=true", "Aliases=false", "Hidden=false", "Contents=true",
    "CreationDate=true", "ModificationDate=true", "Date=true", "DateMode=0",
    "DateValue=2011/03/05", "DateOffset=0", "MonthOffset=0", "YearOffset=0", "Time=true",
    "TimeMode=1", "TimeValue=09:05:00", "TimeOffset=-5400",
};

// Sets only some fields; the rest keep their member defaults, which the text shows as true for the
// flags and 0 for the day, month and year offsets.
SettingsValues ExampleValues() {
  return {
      .aliases = false,
      .hidden = false,
      .dateMode = DateTimeMode::Absolute,
      .d = Date::FromFields(2011, 3, 5, 9, 5, 0),
      .timeMode = DateTimeMode::Offset,
      .dd = Date::FromFields(2000, 1, 1, 1, 30, 0),
      .ddSign = -1,
  };
}

// The reader's starting point in the table: every value differs from what the rows set.
SettingsValues Base() {
  // dd here is -01:02:03, -3723 seconds, which the time-offset rows fall back to when a value is
  // ignored. The time 10:20:30 of d shows whether a read date keeps the time of day.
  return {
      .files = false,
      .folders = true,
      .aliases = true,
      .hidden = true,
      .contents = false,
      .creationDate = true,
      .modificationDate = false,
      .date = true,
      .dateMode = DateTimeMode::CurrentSystem,
      .d = Date::FromFields(2011, 1, 31, 10, 20, 30),
      .dDay = 5,
      .dMonth = -6,
      .dYear = 7,
      .time = false,
      .timeMode = DateTimeMode::Offset,
      .dd = Date::FromFields(2000, 1, 1, 1, 2, 3),
      .ddSign = -1,
  };
}

// The text before the first '='; a line with no '=' is its own key.
QString KeyOf(const QString& line) { return line.section('=', 0, 0); }

}  // namespace

class TestEngineSettings : public QObject {
  Q_OBJECT
  QTemporaryDir mDir;

private slots:
  void writerGivesTheExampleAndReadsBack() {
    const QString text = SettingsText::Write(ExampleValues());
    // The lines are joined by '\n', so the text must not end with one.
    QCOMPARE(text, kExample.join('\n'));  // no line ending after the last line

    SettingsValues other = Base();
    int applied = 0;
    // The callback runs once for each key that was taken; 17 means every line of the example was
    // applied.
    SettingsText::Read(text, other, [&](SettingsKey) { ++applied; });
    QCOMPARE(applied, 17);
    // Base differs from the example in every value, so equal text proves that each key was read
    // into its own field.
    QCOMPARE(SettingsText::Write(other), text);
  }

  void yearAlwaysFourDigits() {
    SettingsValues v = ExampleValues();
    // Year 987 checks zero padding; a negative day offset checks the sign.
    v.d = Date::FromFields(987, 6, 7, 1, 2, 3);
    v.dDay = -3;
    const QString text = SettingsText::Write(v);
    // The '\n' on both sides holds only because these keys are neither the first nor the last
    // line.
    QVERIFY(text.contains("\nDateValue=0987/06/07\n"));
    QVERIFY(text.contains("\nDateOffset=-3\n"));
    SettingsValues back = Base();
    SettingsText::Read(text, back);
    QCOMPARE(back.d.SQLDateTime(), v.d.SQLDateTime());
    QCOMPARE(back.dDay, -3);
  }

  void reader_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("changed");  // lines of the written text that differ from Base

    // "\r\n", a lone '\r' and a lone '\n' each end a line.
    QTest::newRow("mixed line endings")
        << "Files=true\r\nFolders=false\rAliases=false\nHidden=false\r\n"
        << QStringList{"Files=true", "Folders=false", "Aliases=false", "Hidden=false"};
    QTest::newRow("blanks around key and value") << "  Hidden   =   false  "
                                                 << QStringList{"Hidden=false"};
    QTest::newRow("letter case of keys and values ignored") << "FOLDERS=False\nfiles=TRUE"
        << QStringList{"Folders=false", "Files=true"};
    // Hidden is true in Base, so a bare key reading as false is visible.
    QTest::newRow("key without = clears") << "Hidden" << QStringList{"Hidden=false"};
    QTest::newRow("text after a second = dropped") << "Files=true=yes"
                                                   << QStringList{"Files=true"};
    QTest::newRow("unknown keys and empty lines skipped, last line wins")
        << "Bogus=1\n\nDateMode=1\n=\nDateMode=0" << QStringList{"DateMode=0"};
    QTest::newRow("only Date=false") << "Date=false" << QStringList{"Date=false"};
    // Both modes are outside the known range, so Base's modes stay and no line changes.
    QTest::newRow("mode 7 ignored") << "DateMode=7\nTimeMode=-1" << QStringList{};
    QTest::newRow("empty mode reads 0") << "DateMode=" << QStringList{"DateMode=0"};
    // Base's d is 2011-01-31 10:20:30; reading 2012/02/29 gives 2012-02-29 10:20:30. Only the date
    // changes, even though February has fewer days than the month d was in.
    QTest::newRow("29 February while d is 31 January keeps the time")
        << "DateValue=2012/02/29" << QStringList{"DateValue=2012/02/29"};
    QTest::newRow("impossible day ignored") << "DateValue=2011/02/30" << QStringList{};
    QTest::newRow("partial date ignored") << "DateValue=2011/02\nDateValue=2011//05"
                                          << QStringList{};
    QTest::newRow("year 0 ignored") << "DateValue=0/01/01" << QStringList{};
    QTest::newRow("time changes only the time of day") << "TimeValue=23:59:59"
                                                       << QStringList{"TimeValue=23:59:59"};
    QTest::newRow("time out of range or partial ignored")
        << "TimeValue=24:00:00\nTimeValue=12:60:00\nTimeValue=12:30" << QStringList{};
    // "+3" reads 3, text reads 0, and the lowest 32-bit value is still accepted.
    QTest::newRow("plus sign, text, 32-bit ends")
        << "DateOffset=+3\nMonthOffset=abc\nYearOffset=-2147483648"
        << QStringList{"DateOffset=3", "MonthOffset=0", "YearOffset=-2147483648"};
    QTest::newRow("numbers outside 32 bits ignored")
        << "DateOffset=2147483648\nMonthOffset=-2147483649\nYearOffset=99999999999999999999999"
        << QStringList{};
  }

  void reader() {
    QFETCH(QString, input);
    QFETCH(QStringList, changed);
    // Every key not listed in changed must still write as Base did, so a read that touches any
    // other field fails the row.
    QStringList expected = SettingsText::Write(Base()).split('\n');
    for (const QString& line : changed) {
      for (QString& e : expected)
        if (KeyOf(e) == KeyOf(line)) e = line;
    }
    SettingsValues v = Base();
    SettingsText::Read(input, v);
    QCOMPARE(SettingsText::Write(v).split('\n'), expected);
  }

  void timeOffset_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("sign");
    QTest::addColumn<QString>("hms");
    // Base is -01:02:03; an ignored value leaves it.
    QTest::newRow("0") << "0" << 1 << "00:00:00";
    QTest::newRow("-1") << "-1" << -1 << "00:00:01";
    QTest::newRow("86399") << "86399" << 1 << "23:59:59";
    QTest::newRow("-86399") << "-86399" << -1 << "23:59:59";
    // One day or more is outside -86399..86399, so sign and time stay at Base's -1 and 01:02:03.
    QTest::newRow("86400 ignored") << "86400" << -1 << "01:02:03";
    QTest::newRow("-2147483648 ignored") << "-2147483648" << -1 << "01:02:03";
    // An empty value reads as 0, which also resets the sign to +1.
    QTest::newRow("empty reads 0") << "" << 1 << "00:00:00";
  }

  void timeOffset() {
    QFETCH(QString, value);
    QFETCH(int, sign);
    QFETCH(QString, hms);
    SettingsValues v = Base();
    SettingsText::Read("TimeOffset=" + value, v);
    QCOMPARE(v.ddSign, sign);
    // The last eight characters of the SQL form are hh:mm:ss.
    QCOMPARE(v.dd.SQLDateTime().right(8), hms);
    QCOMPARE(v.dd.SQLDate(), Base().dd.SQLDate());  // the date part of dd stays
  }

  void fileWrittenAndReadBack() {
    const QString path = mDir.filePath("a.dvs");
    const QString text = SettingsText::Write(ExampleValues());
    QVERIFY(SettingsText::WriteFile(path, text));
    // value_or("?") turns a failed read into text that cannot match.
    QCOMPARE(SettingsText::ReadFile(path).value_or("?"), text);
    // Replaced in one piece, ASCII only.
    QVERIFY(SettingsText::WriteFile(path, QString::fromUtf8("Files=tr\u00fce")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Files=tr?e"));
  }

  void notASettingsFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("byte-order mark dropped") << "bom" << true;
    QTest::newRow("exactly 64 KiB") << "64k" << true;
    QTest::newRow("over 64 KiB") << "big" << false;
    QTest::newRow("binary") << "binary" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("FIFO, without blocking") << "fifo" << false;
    QTest::newRow("missing") << "missing" << false;
  }

  void notASettingsFile() {
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QString path = mDir.filePath("n-" + kind);
    // Closed when the lambda returns, so the data is on disk before ReadFile.
    auto write = [&](const QByteArray& data) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(data);
    };
    // The bytes EF BB BF are the UTF-8 byte-order mark, which the reader drops before the text.
    if (kind == "bom") write("\xEF\xBB\xBF" "Files=false");
    if (kind == "64k") write(QByteArray(64 * 1024, 'x'));
    if (kind == "big") write(QByteArray(64 * 1024 + 1, 'x'));
    // Length 14 takes in the NUL and the 0x01 after the 12 text bytes; QByteArray from a plain
    // literal would stop at the NUL.
    if (kind == "binary") write(QByteArray("Files=false\n\0\x01", 14));
    if (kind == "folder") QVERIFY(QDir().mkdir(path));
    // ReadFile must refuse a FIFO rather than wait for a writer.
    if (kind == "fifo") QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QString error;
    const std::optional<QString> text = SettingsText::ReadFile(path, &error);
    QCOMPARE(text.has_value(), readable);
    // The error text is filled exactly when the read fails.
    QCOMPARE(error.isEmpty(), readable);
    if (kind == "bom") QCOMPARE(*text, QStringLiteral("Files=false"));
  }

  void failedWriteLeavesTheOldFile() {
    const QString path = mDir.filePath("keep.dvs");
    QVERIFY(SettingsText::WriteFile(path, "Files=true"));
    // A file size limit makes the write itself fail, even for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 16 bytes is enough for "Files=true" but not for the example text.
    small.rlim_cur = 16;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    const bool ok = SettingsText::WriteFile(path, SettingsText::Write(ExampleValues()), &error);
    // Restored before any check, so a failing QVERIFY cannot leave the limit in force for later
    // tests.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(SettingsText::ReadFile(path).value_or("?"), QStringLiteral("Files=true"));
    // QDir::Hidden also lists dot-named files, so a leftover temporary copy named after keep.dvs
    // would show here.
    QCOMPARE(QDir(mDir.path()).entryList({"*keep.dvs*"}, QDir::Files | QDir::Hidden),
             QStringList{"keep.dvs"});

    // A folder that cannot exist.
    QVERIFY(!SettingsText::WriteFile(path + "/x.dvs", "Files=true", &error));
  }
};

QTEST_GUILESS_MAIN(TestEngineSettings)
#include "test_engine_settings.moc"
