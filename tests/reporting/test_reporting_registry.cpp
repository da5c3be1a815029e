// File-type registration: refusals, the order of the writes, failing steps, the desktop form
// written into a temporary data folder, a mimeapps.list that is no file, and cache programs that
// take their time while events go on.
#include "reporting/FileAssociation.h"
#include "reporting/Registry.h"
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {
// The open command as the program registers it: the quoted executable path followed by the quoted
// %1 placeholder.
const QString kCommand = "\"/opt/Datovane/bin/datovane\" \"%1\"";

// Filled in like the program's own registration.
void Fill(FileAssociation& a, const QString& icon = {}) {
  // The extension is given here with its leading point; extensionWithoutPointAndRewrite covers the
  // form without it.
  a.AddExtension(".dvs", ".dvs", "", "");
  a.AddVerb("open", kCommand);
  a.SetCompanyName("Fennworks");
  a.SetProductName("Datovane");
  a.SetFriendlyName("Datovane Settings");
  a.SetVersion(1);
  // An empty icon path leaves out the DefaultIcon key, as the second half of writesInOrder checks.
  a.SetIconPath(icon);
}

QString ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as a marker naming its path, so a failing comparison shows
  // which file was absent instead of an empty string.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing %1>").arg(path);
}

// Splits an Exec value the way a desktop reads it: string escapes, then quoting, then %%.
QStringList ReadExec(const QString& value) {
  // First pass undoes the string escapes: \s, \n and \t become blank, newline and tab, and any
  // other escaped character stands for itself, so a doubled backslash becomes one.
  QString s;
  for (qsizetype i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value.at(i) == '\\' && i + 1 < value.size()) {
      const QChar n = value.at(++i);
      s += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
    } else {
      s += value.at(i);
    }
  }
  QStringList args;
  QString cur;
  bool q = false, have = false;
  // Second pass splits on blanks outside double quotes.
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (q) {
      // Inside quotes only a backslash before ", `, $ or another backslash escapes it; any other
      // backslash stays literal. For example, \$HOME inside quotes gives $HOME.
      if (c == '\\' && i + 1 < s.size() && QString("\"`$\\").contains(s.at(i + 1))) cur += s.at(++i);
      else if (c == '"') q = false;
      else cur += c;
    } else if (c == ' ') {
      // The have flag marks a started argument, so a run of blanks adds no empty arguments.
      if (have) args << cur;
      cur.clear();
      have = false;
    } else if (c == '"') {
      // An opening quote starts an argument even if nothing follows, so "" yields one empty
      // argument.
      q = have = true;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) args << cur;
  // %% becomes % in every argument except the bare %f field code; for example,
  // /opt/100%%f/datovane gives /opt/100%f/datovane.
  for (QString& a : args)
    if (a != "%f") a.replace("%%", "%");
  return args;
}
}  // namespace

class TestReportingRegistry : public QObject {
  Q_OBJECT
private slots:
  void cleanup() { Registry::SetCurrent(nullptr); }
  void refusals_data();
  void refusals();
  void writesInOrder();
  void failingStep_data();
  void failingStep();
  void extensionWithoutPointAndRewrite();
  void execLine_data();
  void execLine();
  void execLineRefusals();
  void desktopForm();
  void desktopOpensWithUs();
  void defaultApplicationList_data();
  void defaultApplicationList();
  void listThatIsNoFile_data();
  void listThatIsNoFile();
  void slowCacheProgram_data();
  void slowCacheProgram();
};

void TestReportingRegistry::refusals_data() {
  QTest::addColumn<int>("missing");
  // Row i leaves out one required item, in this order: company, product, version, extension, verb,
  // friendly name. refusals maps each index to its setter.
  const char* names[] = {"company", "product", "version", "extension", "verb", "friendly name"};
  for (int i = 0; i < 6; ++i) QTest::newRow(names[i]) << i;
}

void TestReportingRegistry::refusals() {
  QFETCH(int, missing);
  MemoryRegistry reg;
  Registry::SetCurrent(&reg);
  FileAssociation a;
  // The extension is written without its point here, so the refusal rows do not depend on that
  // form.
  if (missing != 3) a.AddExtension("dvs", "dvs", "", "");
  if (missing != 4) a.AddVerb("open", kCommand);
  a.SetCompanyName(missing == 0 ? "" : "Fennworks");
  a.SetProductName(missing == 1 ? "" : "Datovane");
  // A version of 0 counts as missing.
  a.SetVersion(missing == 2 ? 0 : 1);
  a.SetFriendlyName(missing == 5 ? "" : "Datovane Settings");
  QVERIFY(!a.Register());
  // An empty log shows that every check comes before the first registry operation, so a refusal
  // leaves nothing half written.
  QVERIFY(reg.log.isEmpty());
}

void TestReportingRegistry::writesInOrder() {
  MemoryRegistry reg;
  Registry::SetCurrent(&reg);
  FileAssociation a;
  Fill(a, "/r/DocIcon0.svg");
  // A second extension that carries a perceived type and a content type, which are set as named
  // values beside the default value.
  a.AddExtension("dvx", "", "text", "text/x-dv");
  QVERIFY(a.Register());
  const QString r = "HKEY_CLASSES_ROOT";
  const QString p = r + "\\Fennworks.Datovane.1";
  // The root is opened again for each group, and every key is added before its values are set: the
  // program key with its CurVer, DefaultIcon and verb chain, then each extension.
  const QStringList expected{
      "open " + r,
      "add " + p, "set " + p + "|=Datovane Settings",
      "add " + p + "\\CurVer", "set " + p + "\\CurVer|=Fennworks.Datovane.1",
      "add " + p + "\\DefaultIcon", "set " + p + "\\DefaultIcon|=/r/DocIcon0.svg",
      "add " + p + "\\shell",
      "add " + p + "\\shell\\open", "add " + p + "\\shell\\open\\command",
      "set " + p + "\\shell\\open\\command|=" + kCommand,
      "open " + r,
      "add " + r + "\\.dvs", "set " + r + "\\.dvs|=Fennworks.Datovane.1",
      "add " + r + "\\.dvs", "set " + r + "\\.dvs|=Fennworks.Datovane.1",
      "open " + r,
      "add " + r + "\\.dvx", "set " + r + "\\.dvx|=Fennworks.Datovane.1",
      "set " + r + "\\.dvx|PerceivedType=text", "set " + r + "\\.dvx|ContentType=text/x-dv",
      "add " + r + "\\.", "set " + r + "\\.|=Fennworks.Datovane.1",
      "set " + r + "\\.|PerceivedType=text", "set " + r + "\\.|ContentType=text/x-dv",
  };
  QCOMPARE(reg.log, expected);

  // Without an icon no DefaultIcon key is written.
  MemoryRegistry plain;
  Registry::SetCurrent(&plain);
  FileAssociation b;
  Fill(b);
  QVERIFY(b.Register());
  QVERIFY(!plain.keys.contains(p + "\\DefaultIcon"));
  // The .dvs key holds only its default value, because its perceived type and content type were
  // empty.
  QCOMPARE(plain.keys.value(r + "\\.dvs"), (QMap<QString, QString>{{"", "Fennworks.Datovane.1"}}));
}

void TestReportingRegistry::failingStep_data() {
  // The failing operation is matched by the start of its log entry; for example, "open" fails the
  // first opening of the root.
  QTest::addColumn<QString>("failing");   // start of the operation that fails
  QTest::addColumn<QStringList>("written");
  QTest::addColumn<QStringList>("absent");
  const QString p = "HKEY_CLASSES_ROOT\\Fennworks.Datovane.1";
  // When the root cannot be opened, not even the program key is written.
  QTest::newRow("root") << "open" << QStringList{} << QStringList{p};
  // Keys added before the verb key stay, but the extension is never reached, so writing stops at
  // the first failure.
  QTest::newRow("verb key") << "add " + p + "\\shell\\open"
                            << QStringList{p, p + "\\CurVer", p + "\\DefaultIcon", p + "\\shell"}
                            << QStringList{"HKEY_CLASSES_ROOT\\.dvs"};
  // The command key was already added when setting its value fails, and the extension is still
  // never written.
  QTest::newRow("command value") << "set " + p + "\\shell\\open\\command"
                                 << QStringList{p + "\\shell\\open\\command"}
                                 << QStringList{"HKEY_CLASSES_ROOT\\.dvs"};
  QTest::newRow("extension") << "add HKEY_CLASSES_ROOT\\.dvs" << QStringList{p + "\\shell\\open\\command"}
                             << QStringList{"HKEY_CLASSES_ROOT\\.dvs"};
}

void TestReportingRegistry::failingStep() {
  QFETCH(QString, failing);
  QFETCH(QStringList, written);
  QFETCH(QStringList, absent);
  MemoryRegistry reg;
  // Every operation whose log text starts with the row's prefix fails, not only the first one.
  reg.failWhen = [&](const QString& op) { return op.startsWith(failing); };
  Registry::SetCurrent(&reg);
  FileAssociation a;
  Fill(a, "/r/DocIcon0.svg");
  QVERIFY(!a.Register());
  for (const QString& k : written) QVERIFY2(reg.keys.contains(k), qPrintable(k));
  for (const QString& k : absent) QVERIFY2(!reg.keys.contains(k), qPrintable(k));
}

void TestReportingRegistry::extensionWithoutPointAndRewrite() {
  MemoryRegistry reg;
  Registry::SetCurrent(&reg);
  FileAssociation a;
  a.AddExtension("dvs", "dvs", "", "");
  a.AddVerb("open", kCommand);
  a.SetCompanyName("Fennworks");
  a.SetProductName("Datovane");
  a.SetFriendlyName("Datovane Settings");
  a.SetVersion(1);
  QVERIFY(a.Register());
  QVERIFY(reg.keys.contains("HKEY_CLASSES_ROOT\\.dvs"));
  // An extension given as "dvs" is stored with a point added.
  QVERIFY(!reg.keys.contains("HKEY_CLASSES_ROOT\\dvs"));

  // The program moved: the next registration reuses the keys and replaces the command.
  FileAssociation moved;
  moved.AddExtension(".dvs", ".dvs", "", "");
  moved.AddVerb("open", "\"/elsewhere/datovane\" \"%1\"");
  moved.SetCompanyName("Fennworks");
  moved.SetProductName("Datovane");
  moved.SetFriendlyName("Datovane Settings");
  moved.SetVersion(1);
  const qsizetype keyCount = reg.keys.size();
  QVERIFY(moved.Register());
  // An unchanged key count shows the second registration overwrote the existing keys instead of
  // adding new ones.
  QCOMPARE(reg.keys.size(), keyCount);
  QCOMPARE(reg.keys.value("HKEY_CLASSES_ROOT\\Fennworks.Datovane.1\\shell\\open\\command").value(""),
           QString("\"/elsewhere/datovane\" \"%1\""));
}

void TestReportingRegistry::execLine_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("exec");
  // The path is put in double quotes and the quoted %1 placeholder becomes the bare %f field code.
  QTest::newRow("plain") << "/opt/Datovane/bin/datovane" << "\"/opt/Datovane/bin/datovane\" %f";
  QTest::newRow("blank") << "/opt/My Apps/datovane" << "\"/opt/My Apps/datovane\" %f";
  // Inside the quotes, $ gets a backslash, and that backslash is doubled again as a string escape.
  // So the line holds two backslashes before $, and ReadExec turns them back into $ in two steps.
  QTest::newRow("dollar") << "/opt/a$HOME/datovane" << "\"/opt/a\\\\$HOME/datovane\" %f";
  QTest::newRow("double quote") << "/opt/a\"b/datovane" << "\"/opt/a\\\\\"b/datovane\" %f";
  QTest::newRow("backquote") << "/opt/a`id`/datovane" << "\"/opt/a\\\\`id\\\\`/datovane\" %f";
  // A single backslash in the path becomes four in the line: doubled for the quoting, then doubled
  // again as a string escape.
  QTest::newRow("backslash") << "/opt/a\\b/datovane" << "\"/opt/a\\\\\\\\b/datovane\" %f";
  // % is doubled so the %f inside the path is not read as a field code.
  QTest::newRow("percent") << "/opt/100%f/datovane" << "\"/opt/100%%f/datovane\" %f";
  // A single quote and a semicolon are left alone, as the whole path sits inside double quotes.
  QTest::newRow("semicolon and quote") << "/opt/a'; rm x/d" << "\"/opt/a'; rm x/d\" %f";
}

void TestReportingRegistry::execLine() {
  QFETCH(QString, path);
  QFETCH(QString, exec);
  const QString command = FileAssociation::QuoteArgument(path) + " \"%1\"";
  const QString line = DesktopRegistry::ExecLine(command);
  QCOMPARE(line, exec);
  // ReadExec undoes every layer, so the round trip must give back exactly the path and %f as two
  // arguments.
  QCOMPARE(ReadExec(line), (QStringList{path, "%f"}));
}

void TestReportingRegistry::execLineRefusals() {
  // QuoteArgument returns an empty string for a path that holds a newline or a tab, instead of
  // quoting it.
  QVERIFY(FileAssociation::QuoteArgument("/opt/a\nb/datovane").isEmpty());
  QVERIFY(FileAssociation::QuoteArgument("/opt/a\tb").isEmpty());
  // ExecLine raises RegistryAccessErrorException for each of these malformed commands instead of
  // writing a line.
  for (const QString& bad : {QString("\"/opt/x \"%1\""), QString("\"/a\nb\" \"%1\""), QString("  ")}) {
    bool raised = false;
    try {
      DesktopRegistry::ExecLine(bad);
    } catch (const RegistryAccessErrorException&) {
      raised = true;
    }
    QVERIFY2(raised, qPrintable(bad));
  }
}

void TestReportingRegistry::desktopForm() {
  const QString home = qEnvironmentVariable("XDG_DATA_HOME");
  // DesktopRegistry writes under this folder, so the test insists that it is set.
  QVERIFY(!home.isEmpty());
  QTemporaryDir icons;
  const QString icon = icons.filePath("DocIcon0.svg");
  {
    QFile f(icon);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A minimal SVG that the registration installs as the type's icon, checked further down.
    f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\"/>");
  }
  DesktopRegistry reg;  // the throwaway $XDG_DATA_HOME of this test
  // A DesktopRegistry built without arguments takes its data home from XDG_DATA_HOME.
  QCOMPARE(reg.DataHome(), home);
  Registry::SetCurrent(&reg);
  FileAssociation a;
  Fill(a, icon);
  QVERIFY(a.Register());

  // The type name joins company, product and version in lower case with hyphens, after
  // "application/x-", and the extension becomes a glob pattern.
  QCOMPARE(ReadAll(home + "/mime/packages/fennworks-datovane-1.xml"),
           QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "  <mime-type type=\"application/x-fennworks-datovane-1\">\n"
                   "    <comment>Datovane Settings</comment>\n"
                   "    <sub-class-of type=\"text/plain\"/>\n"
                   "    <icon name=\"application-x-fennworks-datovane-1\"/>\n"
                   "    <glob pattern=\"*.dvs\"/>\n"
                   "  </mime-type>\n"
                   "</mime-info>\n"));
  // The Exec line comes from kCommand with its quoted %1 replaced by %f, and NoDisplay keeps the
  // entry out of menus.
  QCOMPARE(ReadAll(home + "/applications/fennworks-datovane-1.desktop"),
           QString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Datovane\n"
                   "Exec=\"/opt/Datovane/bin/datovane\" %f\n"
                   "MimeType=application/x-fennworks-datovane-1;\n"
                   "NoDisplay=true\n"
                   "Terminal=false\n"));
  QVERIFY(QFile::exists(home + "/icons/hicolor/scalable/mimetypes/application-x-fennworks-datovane-1.svg"));
  // mime.cache exists only if the update program ran on the packages folder.
  QVERIFY(QFile::exists(home + "/mime/mime.cache"));

  QMimeDatabase db;
  // MatchExtension decides by the name alone, so the file does not have to exist.
  const QMimeType type = db.mimeTypeForFile("/nowhere/My Settings.dvs", QMimeDatabase::MatchExtension);
  QCOMPARE(type.name(), QString("application/x-fennworks-datovane-1"));
  QVERIFY(type.inherits("text/plain"));
  QCOMPARE(type.comment(), QString("Datovane Settings"));

  // A failing cache update fails the registration, and nothing raises past it.
  reg.mimeUpdater = "/nonexistent/update-mime-database";
  QVERIFY(!a.Register());
  reg.mimeUpdater = "false";
  QVERIFY(!a.Register());
}

namespace {
QString Gio(const QStringList& args) {
  QProcess gio;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("GIO_USE_VFS", "local");   // no session services in a test
  gio.setProcessEnvironment(env);
  gio.start("gio", args);
  // Waits up to 30 s; a gio that hangs yields a marker text, so the check below fails with a
  // readable message.
  if (!gio.waitForFinished(30000)) return "<gio did not finish>";
  return QString::fromUtf8(gio.readAllStandardOutput());
}
}  // namespace

// What a file manager sees after a registration: gio names our entry as the default for the
// type, and gives a .dvs that type. The command names a program that exists, as a desktop
// ignores entries whose program is missing.
void TestReportingRegistry::desktopOpensWithUs() {
  QVERIFY2(!QStandardPaths::findExecutable("gio").isEmpty(), "gio is missing (scripts/deps.sh)");
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  QVERIFY(!config.isEmpty());
  {
    QFile list(config + "/mimeapps.list");
    QVERIFY(list.open(QIODevice::WriteOnly));
    // A default that already exists for another type must survive the registration, as the
    // comparison of the list shows.
    list.write("[Default Applications]\ntext/plain=vim.desktop;\n");
  }
  DesktopRegistry reg;
  Registry::SetCurrent(&reg);
  FileAssociation a;
  a.AddExtension(".dvs", ".dvs", "", "");
  // The command names this test binary, so the entry points at a program that exists.
  a.AddVerb("open", FileAssociation::QuoteArgument(QCoreApplication::applicationFilePath()) + " \"%1\"");
  a.SetCompanyName("Fennworks");
  a.SetProductName("Datovane");
  a.SetFriendlyName("Datovane Settings");
  a.SetVersion(1);
  QVERIFY(a.Register());

  const QString mime = Gio({"mime", "application/x-fennworks-datovane-1"});
  // The first line of "gio mime" names the default application for the type.
  QVERIFY2(mime.section('\n', 0, 0).endsWith(": fennworks-datovane-1.desktop"), qPrintable(mime));
  QVERIFY2(mime.contains("Registered applications:\n\tfennworks-datovane-1.desktop"), qPrintable(mime));
  // The line for our type is appended to the existing Default Applications group, and the
  // text/plain line is kept.
  QCOMPARE(ReadAll(config + "/mimeapps.list"),
           QString("[Default Applications]\ntext/plain=vim.desktop;\n"
                   "application/x-fennworks-datovane-1=fennworks-datovane-1.desktop;\n"));

  QTemporaryDir dir;
  const QString file = dir.filePath("My Settings.dvs");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The content is irrelevant: the type must come from the .dvs name.
    f.write("DateMode=0\n");
  }
  const QString info = Gio({"info", "-a", "standard::content-type", file});
  QVERIFY2(info.contains("standard::content-type: application/x-fennworks-datovane-1"), qPrintable(info));

  // A failing desktop-cache update fails the registration, but the other steps still run.
  QFile::remove(config + "/mimeapps.list");
  reg.desktopUpdater = "false";
  QVERIFY(!a.Register());
  QVERIFY(QFile::exists(config + "/mimeapps.list"));
  QVERIFY(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/fennworks-datovane-1.desktop"));
}

void TestReportingRegistry::defaultApplicationList_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("after");
  // The expected line is type=desktop-file with a trailing semicolon.
  const QByteArray ours = "application/x-t=t.desktop;";
  // Empty input gets a new Default Applications group.
  QTest::newRow("no file") << QByteArray() << "[Default Applications]\n" + ours + "\n";
  // A missing group is appended after a blank line that separates it from the last group.
  QTest::newRow("other group only")
      << QByteArray("[Added Associations]\ntext/plain=a.desktop;\n")
      << "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + ours + "\n";
  // Our line goes at the end of the existing group's entries, before the blank line that ends it;
  // comments and other groups stay untouched.
  QTest::newRow("added to the group, before the next one")
      << QByteArray("# mine\n[Default Applications]\ntext/plain=a.desktop;\n\n[Removed Associations]\nx/y=b.desktop;\n")
      << "# mine\n[Default Applications]\ntext/plain=a.desktop;\n" + ours +
             "\n\n[Removed Associations]\nx/y=b.desktop;\n";
  // Inside the group, each line for our type is removed, with or without blanks around =, and one
  // new line takes the place of the first. The same type in other groups stays.
  QTest::newRow("replaces ours, keeps the rest, drops a duplicate")
      << QByteArray("[Default Applications]\napplication/x-t = old.desktop;\nz/z=z.desktop;\napplication/x-t=x.desktop\n"
                    "[Added Associations]\napplication/x-t=keep.desktop;\n")
      << "[Default Applications]\n" + ours + "\nz/z=z.desktop;\n"
             "[Added Associations]\napplication/x-t=keep.desktop;\n";
  // A missing final line break is added before our line.
  QTest::newRow("no final line ending")
      << QByteArray("[Default Applications]\ntext/plain=a.desktop;")
      << "[Default Applications]\ntext/plain=a.desktop;\n" + ours + "\n";
  // A list that already holds exactly our line comes back byte for byte.
  QTest::newRow("already so") << "[Default Applications]\n" + ours + "\n" << "[Default Applications]\n" + ours + "\n";
  // The list is handled as bytes, so invalid UTF-8 in other groups passes through unchanged.
  QTest::newRow("bytes that are not UTF-8 kept")
      << QByteArray("[X]\nName=\xff\xfe\n") << "[X]\nName=\xff\xfe\n\n[Default Applications]\n" + ours + "\n";
}

void TestReportingRegistry::defaultApplicationList() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, after);
  QCOMPARE(DesktopRegistry::WithDefaultApplication(before, "application/x-t", "t.desktop"), after);
}

// A FIFO (which would block a plain open) or a folder where mimeapps.list belongs: that step
// fails at once, the others are done and the thing is left as it was.
void TestReportingRegistry::listThatIsNoFile_data() {
  QTest::addColumn<bool>("fifo");
  QTest::newRow("FIFO") << true;
  QTest::newRow("folder") << false;
}

void TestReportingRegistry::listThatIsNoFile() {
  QFETCH(bool, fifo);
  QTemporaryDir data, config;
  const QString list = config.filePath("mimeapps.list");
  // Either way, something that is not a regular file sits where the list belongs.
  QVERIFY(fifo ? ::mkfifo(QFile::encodeName(list).constData(), 0600) == 0 : QDir().mkdir(list));
  DesktopRegistry reg(data.path(), config.path());
  // With both update programs cleared, the list is the step expected to fail, while the other
  // files must still be written.
  reg.mimeUpdater.clear();
  reg.desktopUpdater.clear();
  Registry::SetCurrent(&reg);
  FileAssociation a;
  Fill(a);
  QVERIFY(!a.Register());
  QVERIFY(QFile::exists(data.filePath("applications/fennworks-datovane-1.desktop")));
  QVERIFY(QFile::exists(data.filePath("mime/packages/fennworks-datovane-1.xml")));
  const QFileInfo after(list);
  // The FIFO still exists and was not replaced by a regular file, and the folder is still a
  // folder.
  QVERIFY(fifo ? !after.isFile() && !after.isDir() && after.exists() : after.isDir());
}

// The cache program runs while the event loop goes on; one that never ends is stopped at its
// time-out and fails the registration.
void TestReportingRegistry::slowCacheProgram_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("timeoutMs");
  QTest::addColumn<bool>("ok");
  // One second of work ends well within the 15 s limit.
  QTest::newRow("slow") << "sleep 1" << 15000 << true;
  // exec replaces the shell with sleep, so stopping the started process ends the sleep itself
  // after the 1 s time-out.
  QTest::newRow("never ends") << "exec sleep 600" << 1000 << false;
}

void TestReportingRegistry::slowCacheProgram() {
  QFETCH(QString, script);
  QFETCH(int, timeoutMs);
  QFETCH(bool, ok);
  QTemporaryDir data, config;
  const QString tool = data.filePath("tool.sh");
  {
    QFile f(tool);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
  }
  // Owner-only read, write and execute permissions, so the script can be started directly as the
  // update program.
  QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  DesktopRegistry reg(data.path(), config.path());
  reg.mimeUpdater = tool;
  // Only the mime update program runs; the desktop cache step is left out.
  reg.desktopUpdater.clear();
  reg.mimeUpdaterTimeoutMs = timeoutMs;
  Registry::SetCurrent(&reg);
  FileAssociation a;
  Fill(a);
  int ticks = 0;
  QTimer tick;
  // The timer counts ticks during Register; more than zero shows events were handled while the
  // program was waited for.
  connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(a.Register(), ok);
  // The 60 s bound is far below the script's 600 s, so passing it shows the program was stopped at
  // its time-out.
  QVERIFY(clock.elapsed() < 60000);   // stopped, not waited for
  QVERIFY(ticks > 0);
  // The list is written after the cache step, whatever its outcome.
  QVERIFY(QFile::exists(config.filePath("mimeapps.list")));
}

QTEST_GUILESS_MAIN(TestReportingRegistry)
#include "test_reporting_registry.moc"
