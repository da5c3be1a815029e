// winMain: the start of a change run and the change thread that performs it.
#include "mainwindow/winMain.h"
#include "app/App.h"
#include "engine/ChangeEngine.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "platform/Seams.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

// The run's view of the window. The re-read cells, selections, the scroll position and the
// progress value are gathered and shown five times a second: the list follows the run without a
// repaint or a selection merge per row, which would not scale to 100,000 rows.
class RunWindowHost : public ChangeEngine::Host {
public:
  explicit RunWindowHost(winMain* w) : mW(w), mList(w->lFiles) {
    mBase = mW->lFiles->SelectedBlocks();
    mW->lFiles->SetRunSelection(&mSelected);
  }
  ~RunWindowHost() override {
    if (mList) mList->SetRunSelection(nullptr);
  }

  int RowCount() const override { return mW->fileModel()->ListCount(); }
  FolderItem RowItem(int row) const override { return mW->fileModel()->RowTag(row); }
  void SetRowDates(int row, const FolderItem& item) override {
    FileListModel::RowDates& d = mCells.emplace_back();
    d.row = row;
    item.UnixDates(&d.modified, &d.created);
    Schedule();
  }
  void SelectRow(int row) override {
    // Joined with the block just above or below, so a run over neighbouring rows keeps one.
    auto next = mSelected.upper_bound(row);
    if (next != mSelected.begin()) {
      auto before = std::prev(next);
      if (before->second >= row) return;
      if (before->second + 1 == row) {
        before->second = row;
        if (next != mSelected.end() && next->first == row + 1) {
          before->second = next->second;
          mSelected.erase(next);
        }
        mSelectionChanged = true;
        Schedule();
        return;
      }
    }
    int last = row;
    if (next != mSelected.end() && next->first == row + 1) {
      last = next->second;
      mSelected.erase(next);
    }
    mSelected.emplace(row, last);
    mSelectionChanged = true;
    Schedule();
  }
  void ScrollToRow(int row) override {
    mScrollRow = row;
    Schedule();
  }
  void SetProgress(int maximum, int value) override {
    mMaximum = maximum;
    mValue = value;
    Schedule();
  }
  bool Cancelled() const override { return mW->Cancel; }
  bool CreationUnreadShared(int row) const override {
    return mW->fileModel()->CreationUnreadShared(row);
  }
  void KeepRowCreationDate(int row, qint64 created) override {
    mW->fileModel()->KeepCreationDate(row, created);
  }

  // Shows what the run did since the last flush.
  void Flush() {
    mScheduled = false;
    if (!mCells.empty()) {
      mW->fileModel()->SetDates(mCells);
      mCells.clear();
    }
    if (mSelectionChanged) {
      // The list draws the run's rows as selected from the blocks themselves; the rows are
      // handed to the selection model once, at the end. Handing them over at every update
      // rebuilt every block, and scattered rows (folders to newest) make thousands of blocks.
      mSelectionChanged = false;
      mW->lFiles->viewport()->update();
    }
    if (mScrollRow >= 0) {
      mW->lFiles->SetScrollPosition(mScrollRow);
      mScrollRow = -1;
    }
    if (mMaximum >= 0) {
      if (mW->prProg->maximum() != mMaximum) mW->prProg->setMaximum(mMaximum);
      // One paint with the list's, at the next repaint: setValue alone would repaint the bar at
      // once, on top of the update that follows.
      mW->prProg->setUpdatesEnabled(false);
      mW->prProg->setValue(mValue);
      mW->prProg->setUpdatesEnabled(true);
      mMaximum = -1;
    }
  }

  // The rows the run selected join the selection it began with, in one step, as few ranges as
  // there are separate blocks: a run over a selected list adds none. The ranges already span
  // every column; asking the model to widen them to rows would compare each with all others.
  void SelectRunRows() {
    if (!mSelected.empty())
      if (QItemSelectionModel* sel = mW->lFiles->selectionModel()) {
        std::vector<std::pair<int, int>> blocks = mBase;
        blocks.insert(blocks.end(), mSelected.begin(), mSelected.end());
        FileListModel::JoinBlocks(blocks);
        FileListModel* m = mW->fileModel();
        QItemSelection all;
        for (const auto& [first, last] : blocks)
          all.append(QItemSelectionRange(m->index(first, 0),
                                         m->index(last, FileListModel::ColumnCount - 1)));
        sel->select(all, QItemSelectionModel::ClearAndSelect);
      }
    mW->lFiles->SetRunSelection(nullptr);
  }

private:
  void Schedule() {
    if (mScheduled) return;
    mScheduled = true;
    // Runs when the worker hands control back to the event loop, five times a second: each
    // update repaints the list, its scroll bar and the progress bar, which costs the run as much
    // as a few hundred items and, on a busy machine, slows the file system calls that follow.
    // Dropped with the host.
    QTimer::singleShot(ChangeEngine::ShowIntervalMs, &mContext, [this] { Flush(); });
  }

  std::vector<FileListModel::RowDates> mCells;

  winMain* mW;
  QPointer<FileListBox> mList;
  QObject mContext;
  bool mScheduled = false;
  std::vector<std::pair<int, int>> mBase;       // the selected blocks when the run began
  std::map<int, int> mSelected;                 // blocks of rows the run selected, first -> last
  bool mSelectionChanged = false;
  int mScrollRow = -1;
  int mMaximum = -1;
  int mValue = 0;
};

namespace {

// Everything the run will use, read at the one moment the user confirmed it.
ChangeEngine::Snapshot RunSnapshot(const winMain& w) {
  ChangeEngine::Snapshot snap;
  snap.creation = w.chkCreationDate->isChecked();
  snap.modification = w.chkModificationDate->isChecked();
  snap.date = w.chkDate->isChecked();
  snap.time = w.ChkTime->isChecked();
  snap.timeMode = w.ChosenMode(false, DateTimeMode::Absolute);
  snap.timeOffset = ChangeEngine::TimeOffsetSeconds(w.dd, w.ddSign);
  snap.dateMode = w.ChosenMode(true, DateTimeMode::Absolute);
  snap.dayOffset = ChangeEngine::DayOffsetSeconds(w.dDay);
  snap.d = w.d;
  snap.dMonth = w.dMonth;
  snap.dYear = w.dYear;
  snap.dNow = w.dNow;
  snap.FirstDate = w.FirstDate;
  return snap;
}

}  // namespace

void winMain::Run(RunKind mode) {
  dNow = Date();

  if (mode == RunKind::Apply && chkDate->isChecked() &&
      rbtnDateMode(DateTimeMode::Absolute)->isChecked()) {
    if (!ParseDateField(true)) return;
  }

  const App* app = App::instance();
  if (!app || app->Pref_ShowWarning) {
    FileListModel* m = fileModel();
    m->Flush();
    const int rows = m->ListCount();
    const QString first = rows > 0 ? m->Cell(0, FileListModel::NameColumn) : QString();
    const QString text = ChangeEngine::CautionText(mode, chkCreationDate->isChecked(),
                                                   chkModificationDate->isChecked(), rows, first);
    if (MsgBox(text, 305, QStringLiteral("Caution")) == MsgCancel) return;
  }

  // The run does what was confirmed: the settings commands stay usable while it works, and
  // what they change applies to the next run only.
  const ChangeEngine::Snapshot snap = RunSnapshot(*this);
  Cancel = false;
  RunMode = mode;
  threadChangeDate.Run([this, mode, snap] { return threadChangeDate_Run(mode, snap); });
}

Task winMain::threadChangeDate_Run(RunKind kind, ChangeEngine::Snapshot snap) {
  Cancel = false;
  ShowWorkerRunning(true);
  mFileModel->Flush();
  lFiles->SetListIndex(0);

  ChangeEngine::Result result;
  {
    RunWindowHost host(this);
    co_await ChangeEngine::RunChange(kind, snap, host, result);
    // The last item may have used up the slice (a folder of thousands of items); the last
    // update of the list and handing over thousands of scattered rows each take one of their
    // own: the end is shown in steps.
    co_await Worker::YieldAfterLongStep();
    host.Flush();
    co_await Worker::YieldAfterLongStep();
    host.SelectRunRows();
    co_await Worker::YieldAfterLongStep();
  }

  ShowWorkerRunning(false);
  lFiles->setFocus();

  const QString failures = ChangeEngine::FailureText(result);
  if (!failures.isEmpty()) {
    // Shown from the event loop once the worker has ended: a worker never runs a modal loop.
    QTimer::singleShot(0, this, [failures] { MsgBox(failures); });
  }
}
