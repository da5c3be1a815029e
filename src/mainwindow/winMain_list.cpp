// winMain: the file list. Drops on "Drop files and folders here:", the reader worker that
// hands them to the intake's walk (engine/Intake) through the list filters, and the list's
// count, columns, keys and removal.
#include "mainwindow/winMain.h"

#include "app/App.h"
#include "controls/ButtonCanvas.h"
#include "engine/FileListModel.h"
#include "engine/Intake.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "platform/KeyText.h"
#include "platform/Seams.h"
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

bool IsKey(const QString& key, QChar c) { return key.size() == 1 && key.at(0) == c; }

}  // namespace

// ---- Columns, count ----

void winMain::InitializeList() {
  const App* app = App::instance();
  const bool showDates = app ? app->Pref_ShowDateColumns : true;
  if (showDates) {
    lFiles->SetColumnWidths("*,120,120");
    setMinimumWidth(qMax(0, mMinWidth));
  } else {
    lFiles->SetColumnWidths("*,0,0");
    setMinimumWidth(qMax(0, mMinWidth - 240));
  }
  if (width() < minimumWidth()) resize(minimumWidth(), height());
}

void winMain::UpdateFileCount() {
  const int n = mFileModel->ListCount();
  lFiles->SetHeading(0, n == 1 ? QStringLiteral("1 Item") : QString::number(n) + " Items");
  btnDelete->setEnabled(n > 0);
  UpdateGUI();
}

// ---- Reading dropped items ----

namespace {

// The list's side of the intake: rows go to the model, the window's Cancel stops the walk.
class ListSink : public Intake::Sink {
public:
  ListSink(FileListModel* model, const bool& cancel) : mModel(model), mCancel(cancel) {}
  void AddItem(const FolderItem& item, int depth) override { mModel->AddItem(item, depth); }
  bool Cancelled() const override { return mCancel; }

private:
  FileListModel* mModel;
  const bool& mCancel;
};

}  // namespace

Task winMain::ReadFolderItem(FolderItem item, bool files, bool folders, bool aliases,
                             bool hidden, bool contents, int depth) {
  ListSink sink(mFileModel, Cancel);
  co_await Intake::ReadItem(std::move(item), {files, folders, aliases, hidden, contents}, depth,
                            sink, mUnreadable);
}

bool winMain::GroupFiles_DragEnter() {
  return !chkFiles->isChecked() && !chkFolders->isChecked() && !chkAliases->isChecked();
}

void winMain::GroupFiles_Open() {
  // Runs once, when the window is built.
  GroupFiles->AcceptFileDrop();
  GroupFiles->onDragEnter = [this](const QMimeData*) { return GroupFiles_DragEnter(); };
  connect(GroupFiles, &DropGroupBox::DropObject, this,
          [this](const QMimeData* data) { GroupFiles_DropObject(DropGroupBox::FolderItems(data)); });
}

void winMain::GroupFiles_DropObject(const QList<FolderItem>& items) {
  if (GroupFiles_DragEnter()) return;   // no kind of item is to be listed
  // The group is disabled while a worker runs; a drop that slips through must not start a
  // second walk over the same list.
  if (AnyWorkerRunning()) return;
  DroppedObject = items;
  Cancel = false;
  threadReadFolderItems.Run([this] { return threadReadFolderItems_Run(); });
}

Task winMain::threadReadFolderItems_Run() {
  Cancel = false;
  ShowWorkerRunning(true);
  update();

  const bool files = chkFiles->isChecked();
  const bool folders = chkFolders->isChecked();
  const bool aliases = chkAliases->isChecked();
  const bool hidden = chkHidden->isChecked();
  const bool contents = chkContents->isChecked();
  mUnreadable.Clear();

  const QList<FolderItem> items = DroppedObject;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (!items[i].IsNull())
      co_await ReadFolderItem(items[i], files, folders, aliases, hidden, contents, 0);
    if (i + 1 >= items.size()) break;
    co_await Worker::Yield();
    if (Cancel) break;
  }

  DroppedObject.clear();
  ShowWorkerRunning(false);  // ends with the enable rules
  lFiles->setFocus();
  mFileModel->Flush();
  lFiles->SetScrollPosition(mFileModel->LastIndex());
  UpdateFileCount();

  if (mUnreadable.Count() > 0) {
    const QString text = mUnreadable.Text();
    // Shown from the event loop once the worker has ended: a worker never runs a modal loop.
    QTimer::singleShot(0, this, [text] { MsgBox(text); });
  }
}

// ---- Removal ----

void winMain::DeleteItem(bool reselect) {
  mFileModel->Flush();
  const std::vector<std::pair<int, int>> selected = lFiles->SelectedBlocks();
  if (selected.empty()) {
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
    MsgBox(QStringLiteral("Please select item(s) first"));
    return;
  }
  // The row that takes the place of the topmost removed one gets the selection.
  int index = selected.front().first;
  // All selected rows go in one pass, so no index goes stale between removals.
  mFileModel->RemoveBlocks(selected);
  const int count = mFileModel->ListCount();
  if (reselect) {
    if (count > 0) {
      index = qMin(index, count - 1);
      lFiles->SetListIndex(index);
      lFiles->scrollTo(mFileModel->index(index, 0));
    } else {
      lFiles->SetListIndex(-1);
    }
  }
  lFiles->viewport()->update();
  update();
  UpdateFileCount();
}

void winMain::btnDelete_Action() { DeleteItem(true); }

// ---- lFiles' handlers ----

bool winMain::lFiles_KeyDown(const QString& key) {
  if (IsKey(key, KeyText::Backspace) || IsKey(key, KeyText::Delete)) {
    DeleteItem(true);
    UpdateFileCount();
    return true;
  }
  return false;
}

bool winMain::lFiles_HeaderPressed(int) {
  // The rows keep the order they were read in: no sort column, no indicator.
  lFiles->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  lFiles->horizontalHeader()->setSortIndicatorShown(false);
  return true;
}

bool winMain::lFiles_DragRow(int row, QMimeData* data) {
  data->setData(QString::fromLatin1(FileListModel::RowMimeType), QByteArray::number(row));
  return true;
}

// ---- Filters ----

void winMain::chkFiles_Action() { UpdateGUI(); }
void winMain::chkFolders_Action() { UpdateGUI(); }
void winMain::chkAliases_Action() { UpdateGUI(); }
