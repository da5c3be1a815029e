// The program's own registration of its settings-file type.
#include "app/App.h"
#include "info/Resources.h"
#include "reporting/Registry.h"
#include <QtTest>

class TestReportingAssociate : public QObject {
  Q_OBJECT
private slots:
  // Resets the current registry after each test, so the next test never keeps a pointer to a
  // MemoryRegistry that lived on the previous test's stack.
  void cleanup() { Registry::SetCurrent(nullptr); }
  void registersTheSettingsType();
  void desktopFormForTheRunningProgram();
};

void TestReportingAssociate::registersTheSettingsType() {
  MemoryRegistry reg;
  Registry::SetCurrent(&reg);
  // AssociateFileType writes through whichever registry was made current just before, here the
  // in-memory one.
  App::instance()->AssociateFileType();
  const QString root = "HKEY_CLASSES_ROOT\\";
  const QString prog = root + "Fennworks.Datovane.1";
  const QString exe = App::instance()->ExecutableFile().AbsolutePath();
  QCOMPARE(reg.keys.value(prog).value(""), QString("Datovane Settings"));
  QCOMPARE(reg.keys.value(prog + "\\CurVer").value(""), QString("Fennworks.Datovane.1"));
  // Both the executable path and the %1 placeholder are quoted, so a path with blanks stays one
  // argument.
  QCOMPARE(reg.keys.value(prog + "\\shell\\open\\command").value(""), "\"" + exe + "\" \"%1\"");
  QCOMPARE(reg.keys.value(root + ".dvs"), (QMap<QString, QString>{{"", "Fennworks.Datovane.1"}}));
  // Our own document icon from the Resources folder.
  const QString icon = reg.keys.value(prog + "\\DefaultIcon").value("");
  QCOMPARE(QFileInfo(icon).fileName(), QString("DocIcon0.svg"));
  QVERIFY(QFileInfo(icon).isFile());
  QCOMPARE(QFileInfo(icon).absolutePath(), QFileInfo(Resources::FolderPath()).absoluteFilePath());
  // The extension key is added twice because the registration writes the extension group twice, as
  // writesInOrder in the registry tests also shows.
  QCOMPARE(reg.log.count("add " + root + ".dvs"), 2);
}

void TestReportingAssociate::desktopFormForTheRunningProgram() {
  // The default backend writes into the throwaway $XDG_DATA_HOME of this test.
  App::instance()->AssociateFileType();
  const QString home = qEnvironmentVariable("XDG_DATA_HOME");
  QFile desktop(home + "/applications/fennworks-datovane-1.desktop");
  QVERIFY(desktop.open(QIODevice::ReadOnly));
  const QString exe = App::instance()->ExecutableFile().AbsolutePath();
  QVERIFY(QString::fromUtf8(desktop.readAll()).contains("\nExec=\"" + exe + "\" %f\n"));
  QVERIFY(QFile::exists(home + "/mime/packages/fennworks-datovane-1.xml"));
  QVERIFY(QFile::exists(home + "/icons/hicolor/scalable/mimetypes/application-x-fennworks-datovane-1.svg"));
}

int main(int argc, char** argv) {
  // The App must exist before the tests run, since both call App::instance().
  App app(argc, argv);
  TestReportingAssociate test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_reporting_associate.moc"
