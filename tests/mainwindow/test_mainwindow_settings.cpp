// Settings files in the real main window, offscreen: the default file at start-up, applying a
// text to the controls and fields, and the save and load commands with their dialogs and
// messages. Files live in the test's own $XDG_CONFIG_HOME.
#include "app/App.h"
#include "controls/NumberField.h"
#include "engine/FileListModel.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString ConfigFolder() { return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Datovane"); }
QString DefaultPath() { return QDir(ConfigFolder()).filePath("default.dvs"); }

void WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text);
}
QByteArray ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kSample =
    "Files=true\nFolders=false\nAliases=true\nHidden=false\nContents=true\nCreationDate=false\n"
    "ModificationDate=true\nDate=true\nDateMode=1\nDateValue=2012/02/29\nDateOffset=-3\n"
    "MonthOffset=4\nYearOffset=-5\nTime=true\nTimeMode=1\nTimeValue=23:59:58\nTimeOffset=-5400";

}  // namespace

class TestMainwindowSettings : public QObject {
  Q_OBJECT
  QTemporaryDir mDir;
  winMain* w = nullptr;

private slots:
  void defaultFileLoadedAtStartUp() {
    QVERIFY(QDir().mkpath(ConfigFolder()));
    WriteText(DefaultPath(), "DateMode=1\r\nDateOffset=12\r\nTime=false");
    w = winMain::instance();
    w->Open();
    QVERIFY(w->rbtnDateMode(1)->isChecked());
    QCOMPARE(w->dDay, 12);
    QCOMPARE(w->stDay->text(), QStringLiteral("12"));
    QVERIFY(!w->ChkTime->isChecked());
    QCOMPARE(w->LastFile.AbsolutePath(), QDir(ConfigFolder()).filePath("Datovane Settings.dvs"));
    QFile::remove(DefaultPath());
  }

  void appliedValuesShowInTheirFields() {
    w->d = Date::FromFields(2011, 1, 31, 10, 0, 0);
    w->ApplySettings(QString::fromLatin1(kSample));
    QVERIFY(!w->chkFolders->isChecked());
    QVERIFY(!w->chkCreationDate->isChecked());
    QVERIFY(w->rbtnDateMode(1)->isChecked() && w->rbtnTimeMode(1)->isChecked());
    QCOMPARE(w->d.SQLDateTime(), QStringLiteral("2012-02-29 23:59:58"));
    QCOMPARE(w->stHour->text(), QStringLiteral("23"));
    QCOMPARE(w->stMonth->text(), QStringLiteral("4"));
    QCOMPARE(w->stHour1->text(), QStringLiteral("01"));
    QCOMPARE(w->stMinute1->text(), QStringLiteral("30"));
    QCOMPARE(w->stPosNeg1->text(), QStringLiteral("-"));
    // The writer gives the same text back.
    QCOMPARE(w->RetrieveSettings(), QString::fromLatin1(kSample));
    // Enable rules re-applied: the offset fields are live, the absolute date is not.
    QVERIFY(!w->stDate->isEnabled());
  }

  void saveAsDefault() {
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    QFile::remove(DefaultPath());
    QDir(ConfigFolder()).removeRecursively();   // the folder is made when needed
    w->SaveSettings(true);
    w->SaveSettings(true);
    QCOMPARE(script.msgBoxes.size(), 2);
    QCOMPARE(script.msgBoxes[1].text, "Default settings saved.\n\n" + DefaultPath() +
                                          " has been written successfully.");
    QCOMPARE(QString::fromLatin1(ReadText(DefaultPath())), w->RetrieveSettings());

    // The folder cannot be made: a plain file stands in its place.
    QVERIFY(QDir(ConfigFolder()).removeRecursively());
    WriteText(ConfigFolder(), "in the way");
    w->SaveSettings(true);
    QCOMPARE(script.msgBoxes.last().text, "Error writing settings file.\n\n" + DefaultPath() +
                                              " could not be written.");
    QFile::remove(ConfigFolder());
  }

  void saveSettingsThroughTheDialog() {
    const FolderItem initial = w->LastFile;
    const QString other = mDir.filePath("Other.dvs");
    Seams::Script script;
    script.saveFileNames = {"", other, mDir.filePath("missing/x.dvs"), ""};
    Seams::ScriptGuard guard(script);

    w->SaveSettings(false);   // cancelled
    QVERIFY(w->LastFile.SameObject(initial));
    QCOMPARE(script.fileDialogs[0].prompt,
             QStringLiteral("Select a filename and destination for the current settings"));
    QCOMPARE(script.fileDialogs[0].suggestedName, QStringLiteral("Datovane Settings.dvs"));
    QCOMPARE(script.fileDialogs[0].filter, QStringLiteral("Datovane Settings (*.dvs)"));

    w->SaveSettings(false);   // written; no message
    QCOMPARE(QString::fromLatin1(ReadText(other)), w->RetrieveSettings());
    QCOMPARE(w->LastFile.AbsolutePath(), other);
    QVERIFY(script.msgBoxes.isEmpty());

    w->SaveSettings(false);   // cannot be written
    QCOMPARE(script.fileDialogs[2].suggestedName, QStringLiteral("Other.dvs"));
    QCOMPARE(QDir::cleanPath(script.fileDialogs[2].initialFolder), QDir::cleanPath(mDir.path()));
    QCOMPARE(script.msgBoxes.size(), 1);
    // The system's reason follows in a paragraph of its own.
    QVERIFY2(script.msgBoxes[0].text.startsWith(QStringLiteral("Error writing settings file\n\n")) &&
                 script.msgBoxes[0].text.contains(QStringLiteral("No such file or directory")),
             qPrintable(script.msgBoxes[0].text));
    QCOMPARE(w->LastFile.AbsolutePath(), other);
  }

  // Save Settings through the real dialog into a folder that cannot be written (it does not
  // exist): once the dialog has closed no window is active yet, and the error box still goes
  // over the main window instead of the middle of the screen.
  void errorAfterTheDialogGoesOverTheWindow() {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString chosen = mDir.filePath("missing/x.dvs");
    QPointer<QWidget> boxParent;
    QString boxText;
    bool dialogSeen = false, boxSeen = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !dialogSeen) {
        // The name typed, nothing picked in the list (the dialog picks the suggested file
        // once its folder is read), and the dialog closed as Save closes it.
        dialogSeen = true;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!name || !list) return dialog->reject();
        name->setText(chosen);
        list->selectionModel()->clear();
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && !boxSeen) {
        boxSeen = true;
        boxParent = box->parentWidget();
        boxText = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->close();
      }
    });
    driver.start(20);
    QTimer giveUp;  // never hang the test on a dialog left open
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    giveUp.start(20000);
    w->SaveSettings(false);
    driver.stop();
    QVERIFY(dialogSeen);
    QVERIFY(boxSeen);
    QVERIFY2(boxText.startsWith(QStringLiteral("Error writing settings file\n\n")), qPrintable(boxText));
    QCOMPARE(boxParent.data(), static_cast<QWidget*>(w));
    QVERIFY(!QFileInfo::exists(chosen));
  }

  void loadSettings() {
    const QString good = mDir.filePath("load.dvs");
    WriteText(good, "Hidden=true\nYearOffset=9");
    const QString folder = mDir.filePath("a folder.dvs");
    QDir().mkpath(folder);
    const QString big = mDir.filePath("big.dvs");
    WriteText(big, QByteArray(70000, 'x'));
    w->chkHidden->setChecked(false);
    const QString before = w->RetrieveSettings();

    Seams::Script script;
    script.openFileNames = {"", folder, big, good};
    Seams::ScriptGuard guard(script);
    QVERIFY(!w->LoadSettings(FolderItem()));   // cancelled
    QCOMPARE(script.fileDialogs[0].title, QStringLiteral("Load Settings"));
    QCOMPARE(script.fileDialogs[0].prompt, QStringLiteral("Select a settings file to be loaded"));
    QCOMPARE(script.fileDialogs[0].actionButton, QStringLiteral("Load"));
    QCOMPARE(script.fileDialogs[0].filter, QStringLiteral("Datovane Settings (*.dvs)"));
    QVERIFY(script.msgBoxes.isEmpty());

    QVERIFY(!w->LoadSettings(FolderItem()));   // a folder
    QVERIFY(!w->LoadSettings(FolderItem()));   // too large
    QCOMPARE(script.msgBoxes.size(), 2);
    QCOMPARE(script.msgBoxes[0].text, QStringLiteral("Error reading settings"));
    QCOMPARE(w->RetrieveSettings(), before);

    const FolderItem last = w->LastFile;
    QVERIFY(w->LoadSettings(FolderItem()));
    QVERIFY(w->chkHidden->isChecked());
    QCOMPARE(w->dYear, 9);
    QVERIFY(w->LastFile.SameObject(last));   // loading never changes it
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainwindowSettings test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow_settings.moc"
