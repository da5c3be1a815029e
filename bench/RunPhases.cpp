// The change-run phases of datovane-bench: Go with both dates and a one-day date offset, Go with
// the modification date only, and the Special command that sets folders to their newest item,
// each over the listed tree and compared with touch(1) over the same files. Both dates are also
// compared with the shell's way of doing the same job (touch, then setfattr for the creation
// date), and both Go phases with the floor: a loop making only the system calls a run needs.
// Each Go phase runs twice, one more day on, and its better run is compared: each peer and the
// floor are timed as the better of two runs as well, and on a shared machine one run of anything
// can come out a third slower than the next.
#include "BenchContext.h"

#include "engine/FileListModel.h"
#include "mainwindow/winMain.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// find TREE -type f -print0 | xargs -0 COMMAND..., piped without a shell.
double XargsSeconds(const QString& tree, const QStringList& command) {
  QElapsedTimer clock;
  clock.start();
  QProcess find;
  QProcess xargs;
  find.setStandardOutputProcess(&xargs);
  xargs.setStandardOutputFile(QProcess::nullDevice());
  find.start("find", {tree, "-type", "f", "-print0"});
  xargs.start("xargs", QStringList{"-0"} + command);
  const bool ok = find.waitForFinished(600000) && xargs.waitForFinished(600000) &&
                  find.exitStatus() == QProcess::NormalExit && find.exitCode() == 0 &&
                  xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
  return ok ? double(clock.nsecsElapsed()) / 1e9 : -1.0;
}

double TouchSeconds(const QString& tree, const QString& date) {
  return XargsSeconds(tree, {"touch", "-h", "-m", "-d", date});
}

// Both dates the shell's way: the modification date by touch, then the creation date by
// setfattr into the attribute the program keeps it in.
double TouchSetfattrSeconds(const QString& tree, const QString& date, qint64 created) {
  const double touch = TouchSeconds(tree, date);
  if (touch <= 0) return -1.0;
  const double attr = XargsSeconds(tree, {"setfattr", "-h", "-n", "user.datovane.creationdate",
                                          "-v", QString::number(created)});
  return attr <= 0 ? -1.0 : touch + attr;
}

// The better of two runs: the first one may still find cold caches.
double BestOfTwo(const std::function<double()>& run) {
  const double first = run();
  const double second = run();
  return first <= 0 || second <= 0 ? -1.0 : std::min(first, second);
}

void PrintRatio(const char* what, double seconds, double peer) {
  std::printf("ratio %s: %.2f\n", what, seconds > 0 && peer > 0 ? seconds / peer : 0.0);
}

// touch moves the files' modification dates under the program's feet. The dates given to it lie
// after every creation date the runs write, so the files stay as a user's files are (created no
// later than modified) and the next phase measures its own writes only: a date earlier than the
// creation date would make "modification only" lower every creation date as well.
void Compare(const char* phase, double seconds, const QString& tree, const QString& date) {
  const double touch = BestOfTwo([&] { return TouchSeconds(tree, date); });
  if (touch <= 0) {
    std::printf("touch: could not run\n");
  } else {
    std::printf("touch: %.3f s\n", touch);
    PrintRatio(QByteArray(phase).append("/touch").constData(), seconds, touch);
  }
  std::fflush(stdout);
}

// The creation date setfattr writes lies before every date touch is given below, so the files
// stay created no later than modified.
void CompareTouchSetfattr(const char* phase, double seconds, const QString& tree,
                          const QString& date) {
  const qint64 created =
      QDateTime::fromString("2101-01-01 00:00:00", "yyyy-MM-dd HH:mm:ss").toSecsSinceEpoch();
  const double peer = BestOfTwo([&] { return TouchSetfattrSeconds(tree, date, created); });
  if (peer <= 0) {
    std::printf("touch+setfattr: could not run\n");
  } else {
    std::printf("touch+setfattr: %.3f s\n", peer);
    PrintRatio(QByteArray(phase).append("/touch+setfattr").constData(), seconds, peer);
  }
  std::fflush(stdout);
}

// Each floor run moves the dates on by one day, after the ones the program and the peers wrote.
void CompareFloor(const char* phase, double seconds, const QString& tree, bool both) {
  int items = 0;
  const double floor = BestOfTwo([&] { return FloorSeconds(tree, both, &items); });
  if (floor <= 0) {
    std::printf("floor %s: could not run\n", both ? "both dates" : "modification only");
  } else {
    std::printf("floor %s: items %d, %.3f s\n", both ? "both dates" : "modification only",
                items, floor);
    PrintRatio(QByteArray(phase).append("/floor").constData(), seconds, floor);
  }
  std::fflush(stdout);
}

void ReportFailures(BenchContext& c, qsizetype shownBefore) {
  QCoreApplication::processEvents();   // the end-of-run message is posted to the event loop
  for (qsizetype i = shownBefore; i < c.script->msgBoxes.size(); ++i)
    std::printf("note: %s\n", qPrintable(c.script->msgBoxes[i].text.section('\n', 0, 0)));
}

// A Go phase, run twice; the better time of the two (negative when either did not finish).
double RunGoTwice(BenchContext& c, const char* phase, const std::function<bool()>& done) {
  winMain* w = c.window;
  const int rows = w->fileModel()->ListCount();
  double best = 0;
  for (const QString& name : {QString(phase), QString(phase) + ", second run"}) {
    const qsizetype shown = c.script->msgBoxes.size();
    const double seconds = c.RunPhase(name, rows, [w] { w->Run(RunKind::Apply); }, done);
    ReportFailures(c, shown + 1);   // the first box is the confirmation
    if (seconds <= 0) return seconds;
    best = best > 0 ? std::min(best, seconds) : seconds;
  }
  std::printf("%s: better run %.3f s\n", phase, best);
  return best;
}

}  // namespace

void RunChangePhases(BenchContext& c) {
  winMain* w = c.window;
  FileListModel* model = w->fileModel();
  const int rows = model->ListCount();
  if (rows == 0) return;
  int folders = 0;
  for (int r = 0; r < rows; ++r)
    if (model->RowTag(r).Directory()) ++folders;

  // A one-day date offset; the time part stays.
  w->chkDate->setChecked(true);
  w->ChkTime->setChecked(false);
  w->rbtnDateMode(DateTimeMode::Offset)->setChecked(true);
  w->dDay = 1;
  w->dMonth = 0;
  w->dYear = 0;
  w->UpdateDateOffset();
  auto running = [w] { return !w->threadChangeDate.IsRunning(); };

  w->chkCreationDate->setChecked(true);
  w->chkModificationDate->setChecked(true);
  const double both = RunGoTwice(c, "go both dates +1 day", running);
  Compare("go-both", both, c.treePath, "2101-02-03 04:05:06");
  CompareTouchSetfattr("go-both", both, c.treePath, "2101-02-03 04:05:06");
  CompareFloor("go-both", both, c.treePath, true);

  w->chkCreationDate->setChecked(false);
  const double modOnly = RunGoTwice(c, "go modification only +1 day", running);
  Compare("go-modification", modOnly, c.treePath, "2101-02-04 04:05:06");
  CompareFloor("go-modification", modOnly, c.treePath, false);

  const qsizetype shown = c.script->msgBoxes.size();
  const double newest = c.RunPhase("folders to newest", folders,
                                   [w] { w->Run(RunKind::FoldersToNewest); }, running);
  ReportFailures(c, shown + 1);
  Compare("folders-to-newest", newest, c.treePath, "2101-02-05 04:05:06");
}
