#pragma once
// ChangeEngine: the date arithmetic and the per-item writes of a change run, without widgets.
//
// The main window takes the snapshot and hands the run a Host that gives it the list's rows and
// shows the results; the run itself (work list, reference date, each kind's writes, the order
// that never puts a creation date after its modification date, cancelling) lives here so it
// can be driven over real files without a window.
#include "engine/ItemFailures.h"
#include "engine/RunValues.h"
#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/Worker.h"
#include <QList>
#include <QString>
#include <functional>

namespace ChangeEngine {

// Everything a run uses of the window, taken once when the run is confirmed. What the user
// changes while it runs (a loaded settings file, a typed value, an arrow, a dropped date) is
// for the next run.
struct Snapshot {
  bool creation = false;
  bool modification = false;
  bool date = false;
  bool time = false;
  DateTimeMode timeMode = DateTimeMode::Absolute;
  DateTimeMode dateMode = DateTimeMode::Absolute;
  qint32 timeOffset = 0;   // signed seconds
  qint64 dayOffset = 0;    // signed seconds (days x 86,400)
  Date d{};                // absolute date and time
  qint32 dMonth = 0;
  qint32 dYear = 0;
  Date dNow{};             // the moment the run was started
  Date FirstDate = Date::FromTotalSeconds(0);
};

// Sign of ddSign times the clock fields of dd, in seconds.
qint32 TimeOffsetSeconds(const Date& dd, int ddSign);
// Exact over the whole 32-bit range of dDay.
qint64 DayOffsetSeconds(int dDay);

// Applies the date part, then the time part (creation first, then modification), then raises
// either date to FirstDate when it is earlier.
void ComputeNewDates(Date& creation, Date& modification, const Snapshot& snap);

// Called after every single date write (successful or not), with the item written.
using WriteObserver = std::function<void(const FolderItem&)>;

enum class Outcome {
  Changed,           // every date asked for was written (or none was asked for)
  CreationNotKept,   // the modification date was written; the item keeps no creation date
  Failed,            // nothing was changed, or what was could not be put back
};

// Writes the chosen dates through access so that the item's creation date is never later than
// its modification date after any single write (unless it already was before the first one).
// Stops at the first refused write and puts the item's dates back as they were (a value the
// file system changed anyway included), so a failed item keeps its old dates; when that does
// not work either, *error says what the item was left with. An item that cannot keep a creation
// date, or whose creation date could not be read, gets none written and still takes the
// modification date asked for; only a creation date asked for is reported. The item's current
// dates are taken from its status, which the caller has read fresh.
Outcome WriteDates(FolderItem& item, FolderAccess& access, bool creation, bool modification,
                   const Date& newCreation, const Date& newModification, QString* error = nullptr,
                   const WriteObserver& observer = {});

// What the run needs of the window.
class Host {
public:
  virtual ~Host() = default;
  virtual int RowCount() const = 0;
  virtual FolderItem RowItem(int row) const = 0;
  // Shows the item's dates, as its status holds them after the writes, in the row's cells.
  virtual void SetRowDates(int row, const FolderItem& item) = 0;
  virtual void SelectRow(int row) = 0;
  virtual void ScrollToRow(int row) = 0;
  // maximum 0 shows an indeterminate bar.
  virtual void SetProgress(int maximum, int value) = 0;
  virtual bool Cancelled() const = 0;
  // A row may leave its creation date to be read when it is first shown. Where its item may be
  // listed in another row as well (listed twice, or a hard link), the run reads it before its
  // first write, so that the row never shows a creation date from after a write through the
  // other row beside a modification date from before it. Whether the row is one of those; a
  // host without such rows keeps the default.
  virtual bool CreationUnreadShared(int row) const {
    Q_UNUSED(row);
    return false;
  }
  // Keeps the creation date read for the row (Unix seconds), as its cell is to show it.
  virtual void KeepRowCreationDate(int row, qint64 created) {
    Q_UNUSED(row);
    Q_UNUSED(created);
  }
};

// How often a window shows what a run did: the re-read rows, the selection, the scroll position
// and the progress bar are brought up to date together, at most this often.
inline constexpr int ShowIntervalMs = 200;

struct Result {
  int handled = 0;           // rows re-read and selected
  int failedCount = 0;       // items that could not be changed
  QList<ItemFailure> failures;   // the first MaxListedFailures of them
  int creationNotKeptCount = 0;     // changed, but for a creation date they cannot keep
  QList<ItemFailure> creationNotKept;   // the first MaxListedFailures of them
  bool cancelled = false;
  static constexpr int MaxListedFailures = 20;
};

// One change run of the given kind over the host's rows. Yields after every row (and every
// child looked at by FoldersToNewest); polls Cancelled after each row. host and result must
// outlive the task.
Task RunChange(RunKind kind, Snapshot snap, Host& host, Result& result, WriteObserver observer = {});

// The "Caution" confirmation text of winMain.Run.
QString CautionText(RunKind mode, bool creation, bool modification, int rowCount,
                    const QString& firstName);

// The one message after a run in which some items could not be changed ("" when none).
QString FailureText(const Result& result);

}  // namespace ChangeEngine
