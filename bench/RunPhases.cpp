// The change-run phases of datovane-bench: Go with both dates and a one-day date offset, Go with
// the modification date only, and the Special command that sets folders to their newest item,
// each over the listed tree and compared with touch(1) over the same files.
#include "BenchContext.h"

#include "engine/FileListModel.h"
#include "mainwindow/winMain.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

namespace {

// find TREE -type f -print0 | xargs -0 touch -h -m -d DATE, piped without a shell.
double TouchSeconds(const QString& tree, const QString& date) {
  QElapsedTimer clock;
  clock.start();
  QProcess find;
  QProcess xargs;
  find.setStandardOutputProcess(&xargs);
  xargs.setStandardOutputFile(QProcess::nullDevice());
  find.start("find", {tree, "-type", "f", "-print0"});
  xargs.start("xargs", {"-0", "touch", "-h", "-m", "-d", date});
  const bool ok = find.waitForFinished(600000) && xargs.waitForFinished(600000) &&
                  find.exitStatus() == QProcess::NormalExit && find.exitCode() == 0 &&
                  xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
  return ok ? double(clock.nsecsElapsed()) / 1e9 : -1.0;
}

// touch moves the files' modification dates under the program's feet. The dates given to it lie
// after every creation date the runs write, so the files stay as a user's files are (created no
// later than modified) and the next phase measures its own writes only: a date earlier than the
// creation date would make "modification only" lower every creation date as well.
void Compare(const char* phase, double seconds, const QString& tree, const QString& date) {
  // The better of two runs: the first one may still find cold caches.
  const double first = TouchSeconds(tree, date);
  const double second = TouchSeconds(tree, date);
  const double touch = first <= 0 || second <= 0 ? -1.0 : std::min(first, second);
  if (touch <= 0) {
    std::printf("touch: could not run\n");
  } else {
    std::printf("touch: %.3f s\n", touch);
    std::printf("ratio %s/touch: %.2f\n", phase, seconds > 0 ? seconds / touch : 0.0);
  }
  std::fflush(stdout);
}

void ReportFailures(BenchContext& c, qsizetype shownBefore) {
  QCoreApplication::processEvents();   // the end-of-run message is posted to the event loop
  for (qsizetype i = shownBefore; i < c.script->msgBoxes.size(); ++i)
    std::printf("note: %s\n", qPrintable(c.script->msgBoxes[i].text.section('\n', 0, 0)));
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
  w->rbtnDateMode(int(DateTimeMode::Offset))->setChecked(true);
  w->dDay = 1;
  w->dMonth = 0;
  w->dYear = 0;
  w->UpdateDateOffset();
  auto running = [w] { return !w->threadChangeDate.IsRunning(); };

  qsizetype shown = c.script->msgBoxes.size();
  w->chkCreationDate->setChecked(true);
  w->chkModificationDate->setChecked(true);
  const double both = c.RunPhase("go both dates +1 day", rows,
                                 [w] { w->Run(RunKind::Apply); }, running);
  ReportFailures(c, shown + 1);   // the first box is the confirmation
  Compare("go-both", both, c.treePath, "2101-02-03 04:05:06");

  shown = c.script->msgBoxes.size();
  w->chkCreationDate->setChecked(false);
  const double modOnly = c.RunPhase("go modification only +1 day", rows,
                                    [w] { w->Run(RunKind::Apply); }, running);
  ReportFailures(c, shown + 1);
  Compare("go-modification", modOnly, c.treePath, "2101-02-04 04:05:06");

  shown = c.script->msgBoxes.size();
  const double newest = c.RunPhase("folders to newest", folders,
                                   [w] { w->Run(RunKind::FoldersToNewest); }, running);
  ReportFailures(c, shown + 1);
  Compare("folders-to-newest", newest, c.treePath, "2101-02-05 04:05:06");
}
