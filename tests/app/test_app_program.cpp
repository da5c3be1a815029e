// The program itself, started as the desktop starts it but under a file-size limit of 0 (as
// `ulimit -f 0` leaves it): its writes fail and are reported like any failed save, leaving no
// temporary file behind, and it goes on to open the document named on its command line.
#include "info/Version.h"
#include "prefs/PrefsValues.h"
#include "support/TempTree.h"
#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

class TestAppProgram : public QObject {
  Q_OBJECT
private slots:
  void fileSizeLimit();
};

void TestAppProgram::fileSizeLimit() {
  TempTree home;
  // Preferences of another installation: the start registers the file type anew, so its
  // first write comes before the main window, and nothing else asks the user.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.Folder("config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.Folder("data")));
  PrefsValues prefs;
  prefs.ExecutableFile = home.Path("elsewhere/datovane");
  prefs.Version = AboutModule::ShortVersionString();
  PrefsEnvironment env;
  env.executablePath = prefs.ExecutableFile;
  env.version = prefs.Version;
  env.message = [](const QString& text) { QFAIL(qPrintable(text)); };
  WritePrefsValues(prefs, env);
  const QString doc = home.File("doc.dvs", "Folders=false\n");

  // Its document is read only once the main window has opened.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  QVERIFY(watch >= 0);
  QVERIFY(::inotify_add_watch(watch, QFile::encodeName(doc).constData(), IN_ACCESS) >= 0);

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.setChildProcessModifier([] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  program.start(QStringLiteral(DATOVANE_PROGRAM), {doc});
  QVERIFY(program.waitForStarted(30000));
  bool read = false;
  for (QDeadlineTimer deadline(60000); !read && program.state() != QProcess::NotRunning && !deadline.hasExpired();) {
    program.waitForFinished(50);
    char events[4096];
    read = ::read(watch, events, sizeof events) > 0;
  }
  ::close(watch);
  const bool running = program.state() == QProcess::Running;
  program.kill();
  program.waitForFinished(30000);
  QVERIFY2(running, qPrintable(QString("ended before it read its document: %1, code %2")
                                   .arg(program.exitStatus() == QProcess::CrashExit ? "killed" : "exited")
                                   .arg(program.exitCode())));
  QVERIFY(read);
  for (QDirIterator it(home.Root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    QVERIFY2(!path.contains(".datovane-tmp-"), qPrintable(path));
  }
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TestAppProgram test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_program.moc"
