// datovane-bench: how the real main window copes with a large drop.
//
//   datovane-bench [N]      N files in folders of 100 (default 100000)
//
// Creates a temporary tree, drives the main window offscreen, drops the tree on the file list
// and waits for the list; then lists the same tree with find(1) and prints the ratio of the two
// times. One line per phase: items, seconds, the longest event-loop stall, the peak resident
// memory. The change-run phases follow (RunPhases.cpp).
#include "BenchContext.h"

#include "app/App.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/winMain.h"
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int FilesPerFolder = 100;
constexpr int PhaseTimeoutSeconds = 600;
// Places the scroll phase jumps to, spread over the whole list.
constexpr int ScrollJumps = 200;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// Measures the longest gap between two turns of the event loop while a phase runs.
class StallMeter {
public:
  StallMeter() {
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(1);
    QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    mLongestNs = 0;
    mClock.start();
    mLast = 0;
    mTimer.start();
  }
  void Tick() {
    const qint64 now = mClock.nsecsElapsed();
    mLongestNs = qMax(mLongestNs, now - mLast);
    mLast = now;
  }
  double StopMs() {
    Tick();
    mTimer.stop();
    return double(mLongestNs) / 1e6;
  }

private:
  QTimer mTimer;
  QElapsedTimer mClock;
  qint64 mLast = 0;
  qint64 mLongestNs = 0;
};

StallMeter* gMeter = nullptr;

double RunPhase(const QString& name, int items, const std::function<void()>& start,
                const std::function<bool()>& done) {
  QElapsedTimer clock;
  gMeter->Start();
  clock.start();
  start();
  bool finished = done();
  if (!finished) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) {
        finished = true;
        loop.quit();
      } else if (clock.elapsed() > PhaseTimeoutSeconds * 1000LL) {
        loop.quit();
      }
    });
    poll.start();
    loop.exec();
  }
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  const double stall = gMeter->StopMs();
  std::printf("phase %s: items %d, %.3f s, longest stall %.1f ms, peak RSS %.1f MB%s\n",
              qPrintable(name), items, seconds, stall, PeakRssMb(),
              finished ? "" : " (timed out)");
  std::fflush(stdout);
  return finished ? seconds : -seconds;
}

// Folders of FilesPerFolder empty files; returns the number of items a full drop lists.
int MakeTree(const QString& root, int files) {
  QDir().mkpath(root);
  int made = 0;
  int folders = 0;
  while (made < files) {
    const QString folder = root + QString("/d%1").arg(folders++, 5, 10, QChar('0'));
    QDir().mkpath(folder);
    for (int i = 0; i < FilesPerFolder && made < files; ++i, ++made) {
      const QByteArray path = (folder + QString("/f%1.jpg").arg(i, 3, 10, QChar('0'))).toLocal8Bit();
      const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  return files + folders + 1;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 100000;
  if (argc > 1) {
    bool ok = false;
    files = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (!ok || files < 0) {
      std::fprintf(stderr, "usage: datovane-bench [number of files]\n");
      return 2;
    }
  }

  // Never touch the user's own settings or preferences; draw offscreen unless told otherwise.
  QTemporaryDir base;
  if (!base.isValid()) {
    std::fprintf(stderr, "cannot create a temporary folder\n");
    return 1;
  }
  const QString home = base.filePath("home");
  QDir().mkpath(home + "/.config");
  QDir().mkpath(home + "/.local/share");
  qputenv("HOME", home.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  App app(argc, argv);
  StallMeter meter;
  gMeter = &meter;
  Seams::Script script;
  Seams::ScriptGuard guard(script);

  BenchContext context;
  context.treePath = base.filePath("tree");
  context.fileCount = files;
  context.script = &script;
  context.RunPhase = RunPhase;

  QElapsedTimer makeClock;
  makeClock.start();
  context.itemCount = MakeTree(context.treePath, files);
  std::printf("tree %s: %d files, %d items, made in %.3f s\n", qPrintable(context.treePath),
              files, context.itemCount, double(makeClock.nsecsElapsed()) / 1e9);

  winMain* window = nullptr;
  RunPhase("open", 0, [&] {
    window = winMain::instance();
    window->Open();
  }, [] { return true; });
  context.window = window;
  FileListModel* model = window->fileModel();

  // The drop, as the desktop delivers it.
  const double readSeconds = RunPhase("read", context.itemCount, [&] {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(context.treePath)});
    const QPointF at(window->GroupFiles->width() / 2.0, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->GroupFiles, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->GroupFiles, &drop);
    if (!drop.isAccepted()) std::printf("note: the drop was refused\n");
  }, [&] { return !window->threadReadFolderItems.IsRunning(); });
  if (model->ListCount() != context.itemCount)
    std::printf("note: the list holds %d rows, expected %d\n", model->ListCount(),
                context.itemCount);

  QElapsedTimer findClock;
  findClock.start();
  QProcess find;
  find.setStandardOutputFile(QProcess::nullDevice());
  find.start("find", {context.treePath, "-printf", "%T@ %B@\\n"});
  const bool found = find.waitForFinished(PhaseTimeoutSeconds * 1000);
  const double findSeconds = double(findClock.nsecsElapsed()) / 1e9;
  if (found && find.exitStatus() == QProcess::NormalExit) {
    std::printf("find: items %d, %.3f s\n", context.itemCount, findSeconds);
    std::printf("ratio read/find: %.2f\n", findSeconds > 0 ? readSeconds / findSeconds : 0.0);
  } else {
    std::printf("find: could not run (%s)\n", qPrintable(find.errorString()));
  }
  std::fflush(stdout);

  FileListBox* list = window->lFiles;
  const int rows = model->ListCount();
  RunPhase("select all", rows, [&] { list->selectAll(); }, [] { return true; });
  // Paging through 100,000 rows would time the poll timer, not the list: instead jump to
  // ScrollJumps places spread evenly from top to bottom and step one page back from each, one
  // move per turn of the event loop, so every place is painted and a slow one shows as a stall.
  RunPhase("scroll", rows, [&] {
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->minimum());
  }, [&, move = 0]() mutable {
    QScrollBar* bar = list->verticalScrollBar();
    if (move >= 2 * ScrollJumps) return true;
    const int jump = move / 2 + 1;
    if (move % 2 == 0) {
      const qint64 span = qint64(bar->maximum()) - bar->minimum();
      bar->setValue(bar->minimum() + int(span * jump / ScrollJumps));
    } else {
      bar->setValue(qMax(bar->minimum(), bar->value() - bar->pageStep()));
    }
    ++move;
    return false;
  });

  RunChangePhases(context);

  RunPhase("remove half", rows / 2, [&] {
    list->clearSelection();
    if (model->ListCount() > 1) {
      list->selectionModel()->select(
          QItemSelection(model->index(0, 0), model->index(model->ListCount() / 2 - 1, 0)),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
      window->DeleteItem(true);
    }
  }, [] { return true; });
  const int left = model->ListCount();
  RunPhase("remove all", left, [&] {
    list->selectAll();
    if (left > 0) window->DeleteItem(true);
  }, [] { return true; });

  window->close();
  return 0;
}
