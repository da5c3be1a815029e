#include "engine/ChangeEngine.h"

#include <limits>
#include <optional>

namespace ChangeEngine {
namespace {

// The RunKind values (winMain.h holds the names; this library has no widgets).
constexpr int kApply = 0;
constexpr int kFoldersToNewest = 1;
constexpr int kUpDateAll = 2;
constexpr int kBackDateAll = 3;
constexpr int kSetModificationToCreation = 4;
constexpr int kSetCreationToModification = 5;

constexpr int kAbsolute = 0;
constexpr int kOffset = 1;
constexpr int kCurrentSystem = 2;

const QString kEL = QStringLiteral("\n");

int Saturate32(qint64 v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(v);
}

void AddSeconds(Date& date, qint64 seconds) {
  // Both terms stay far below 2^62, so the sum cannot overflow; Date saturates into its range.
  date.SetTotalSecondsExact(date.TotalSecondsExact() + seconds);
}

void ApplyDatePart(Date& x, const Snapshot& snap) {
  switch (snap.dateMode) {
    case kAbsolute:
      // One exact calendar day: setting year, month and day one by one would let a day that
      // the intermediate month lacks move the date (31 January set to 15 February would end in
      // March).
      x.SetYMD(snap.d.Year(), snap.d.Month(), snap.d.Day());
      break;
    case kOffset:
      AddSeconds(x, snap.dayOffset);
      x.SetMonth(Saturate32(qint64(x.Month()) + snap.dMonth));
      x.SetYear(Saturate32(qint64(x.Year()) + snap.dYear));
      break;
    case kCurrentSystem:
      x.SetYMD(snap.dNow.Year(), snap.dNow.Month(), snap.dNow.Day());
      break;
    default:
      break;
  }
}

void ApplyTimePart(Date& x, const Snapshot& snap) {
  switch (snap.timeMode) {
    case kAbsolute:
      x.SetGMTOffset(snap.d.GMTOffset());
      x.SetHMS(snap.d.Hour(), snap.d.Minute(), snap.d.Second());
      break;
    case kOffset:
      AddSeconds(x, snap.timeOffset);
      break;
    case kCurrentSystem:
      x.SetGMTOffset(snap.dNow.GMTOffset());
      x.SetHMS(snap.dNow.Hour(), snap.dNow.Minute(), snap.dNow.Second());
      break;
    default:
      break;
  }
}

// The date writes of one item. A write is never assumed to succeed: the file item checks each
// one by reading it back. When one is refused, the item is put back as it was: the failed
// field if the file system changed it anyway (a date it cannot hold comes back as another one),
// then the item's earlier writes in reverse order, so a failed item keeps its old dates.
class ItemWriter {
public:
  ItemWriter(FolderItem& item, QString* error, const WriteObserver& observer)
      : mItem(item), mError(error), mObserver(observer) {}

  bool Set(bool creation, const Date& value) {
    const Date old = Get(creation);
    QString why;
    const bool ok = Write(creation, value, &why);
    if (ok) {
      mUndo.append({creation, old});
      return true;
    }
    mItem.Refresh();
    if (mItem.Exists() && Get(creation) != old) Write(creation, old, nullptr);
    while (!mUndo.isEmpty()) {
      const auto [field, date] = mUndo.takeLast();
      Write(field, date, nullptr);
    }
    if (why.isEmpty()) why = QStringLiteral("The date could not be written.");
    if (mError) *mError = why;
    return false;
  }

private:
  Date Get(bool creation) const {
    return creation ? mItem.CreationDate() : mItem.ModificationDate();
  }
  bool Write(bool creation, const Date& value, QString* why) {
    const bool ok = creation ? mItem.SetCreationDate(value, why)
                             : mItem.SetModificationDate(value, why);
    if (mObserver) mObserver(mItem);
    return ok;
  }

  FolderItem& mItem;
  QString* mError;
  const WriteObserver& mObserver;
  QList<std::pair<bool, Date>> mUndo;
};

// Re-reads the item's status; an item that is gone or cannot be read gives its reason.
bool ReadFresh(FolderItem& item, QString* reason) {
  item.Refresh();
  if (item.Exists()) return true;
  *reason = item.LastError();
  if (reason->isEmpty()) *reason = QStringLiteral("The item no longer exists.");
  return false;
}

}  // namespace

qint32 TimeOffsetSeconds(const Date& dd, int ddSign) {
  const int sign = ddSign > 0 ? 1 : (ddSign < 0 ? -1 : 0);
  const qint64 secs = qint64(dd.Hour()) * 3600 + qint64(dd.Minute()) * 60 + dd.Second();
  return Saturate32(sign * secs);
}

qint64 DayOffsetSeconds(int dDay) { return qint64(dDay) * 86400; }

void ComputeNewDates(Date& creation, Date& modification, const Snapshot& snap) {
  if (snap.date) {
    ApplyDatePart(creation, snap);
    ApplyDatePart(modification, snap);
  }
  if (snap.time) {
    ApplyTimePart(creation, snap);
    ApplyTimePart(modification, snap);
  }
  if (creation < snap.FirstDate) creation = snap.FirstDate;
  if (modification < snap.FirstDate) modification = snap.FirstDate;
}

bool WriteDates(FolderItem& item, bool creation, bool modification, Date newCreation,
                Date newModification, QString* error, const WriteObserver& observer) {
  ItemWriter w(item, error, observer);
  auto setC = [&](const Date& v) { return w.Set(true, v); };
  auto setM = [&](const Date& v) { return w.Set(false, v); };

  if (creation && modification) {
    if (newModification < newCreation) newCreation = newModification;
    if (item.ModificationDate() < item.CreationDate()) {
      if (!setC(item.ModificationDate())) return false;
    }
    if (item.ModificationDate() < newCreation)
      return setM(newModification) && setC(newCreation);
    return setC(newCreation) && setM(newModification);
  }
  if (creation) {
    if (item.ModificationDate() < newCreation && !setM(newCreation)) return false;
    return setC(newCreation);
  }
  if (modification) {
    if (item.CreationDate() > newModification && !setC(newModification)) return false;
    return setM(newModification);
  }
  return true;
}

Task RunChange(int kind, Snapshot snap, Host& host, Result& result, WriteObserver observer) {
  // The work list: folders bottom-up for FoldersToNewest (a subfolder listed below its parent
  // gets its new date first), every row in order otherwise.
  QList<int> work;
  const int count = host.RowCount();
  if (kind == kFoldersToNewest) {
    for (int row = count - 1; row >= 0; --row) {
      if (host.RowItem(row).Directory()) work.append(row);
      co_await Worker::Yield();
    }
  } else {
    work.reserve(count);
    for (int row = 0; row < count; ++row) {
      work.append(row);
      co_await Worker::Yield();
    }
  }

  // The one date UpDateAll and BackDateAll write to every item; the first one found wins ties.
  // An item that cannot be read takes no part (it fails when its turn comes).
  std::optional<Date> reference;
  if (kind == kUpDateAll || kind == kBackDateAll) {
    for (int i = 0; i < work.size(); ++i) {
      FolderItem item = host.RowItem(work[i]);
      QString reason;
      if (ReadFresh(item, &reason)) {
        const Date m = item.ModificationDate();
        if (!reference || (kind == kUpDateAll ? m > *reference : m < *reference)) reference = m;
      }
      co_await Worker::Yield();
    }
  }

  const int last = int(work.size()) - 1;
  host.SetProgress(last > 0 ? last : 0, 0);

  for (int i = 0; i < work.size(); ++i) {
    // A Cancel that came while the run was yielding stops it before the next write: after a
    // click on Cancel, a closed window or a crash no further date is changed.
    if (host.Cancelled()) {
      result.cancelled = true;
      break;
    }
    const int row = work[i];
    host.SetProgress(last > 0 ? last : 0, i);
    if (kind == kApply && !snap.date && !snap.time) break;  // nothing to change at all

    FolderItem item = host.RowItem(row);
    bool handled = true;
    bool ok = true;
    bool readable = true;
    QString reason;

    switch (kind) {
      case kApply: {
        if (!(readable = ReadFresh(item, &reason))) break;
        Date newCreation = item.CreationDate();
        Date newModification = item.ModificationDate();
        ComputeNewDates(newCreation, newModification, snap);
        ok = WriteDates(item, snap.creation, snap.modification, newCreation, newModification,
                        &reason, observer);
        break;
      }
      case kFoldersToNewest: {
        if (!item.Directory()) {
          handled = false;
          break;
        }
        // Drops the folder's old listing too, so a subfolder written a moment ago is seen
        // with its new date.
        if (!(readable = ReadFresh(item, &reason))) break;
        FolderItem best;
        Date bestDate = item.ModificationDate();
        for (int k = 1; k <= item.Count(); ++k) {
          FolderItem child = item.TrueItem(k);
          if (child && !child.Alias() && child.Visible() && child.Exists()) {
            const Date m = child.ModificationDate();
            // Compared as instants: in the repeated autumn hour the later wall-clock time
            // need not be the newer one.
            if (m.TotalSecondsExact() > 0 && (!best || m > bestDate)) {
              best = child;
              bestDate = m;
            }
            if (host.Cancelled()) break;
          }
          co_await Worker::Yield();
        }
        if (host.Cancelled()) {
          result.cancelled = true;
          co_return;
        }
        if (!item.LastError().isEmpty()) {
          readable = false;
          reason = item.LastError();
          break;
        }
        if (best) {
          // The scan yielded after that child: take its date as it is now.
          best.Refresh();
          if (best.Exists()) bestDate = best.ModificationDate();
          ok = ItemWriter(item, &reason, observer).Set(false, bestDate);
        }
        break;
      }
      case kUpDateAll:
        // Read a moment ago for the reference date.
        if (!reference || !item.Exists()) {
          readable = false;
          reason = item.LastError();
          if (reason.isEmpty()) reason = QStringLiteral("The item no longer exists.");
          break;
        }
        ok = ItemWriter(item, &reason, observer).Set(false, *reference);
        break;
      case kBackDateAll:
        if (!reference || !item.Exists()) {
          readable = false;
          reason = item.LastError();
          if (reason.isEmpty()) reason = QStringLiteral("The item no longer exists.");
          break;
        }
        {
          ItemWriter w(item, &reason, observer);
          if (item.CreationDate() > *reference) ok = w.Set(true, *reference);
          if (ok) ok = w.Set(false, *reference);
        }
        break;
      case kSetModificationToCreation:
        if (!(readable = ReadFresh(item, &reason))) break;
        ok = ItemWriter(item, &reason, observer).Set(false, item.CreationDate());
        break;
      case kSetCreationToModification:
        if (!(readable = ReadFresh(item, &reason))) break;
        ok = ItemWriter(item, &reason, observer).Set(true, item.ModificationDate());
        break;
      default:
        handled = false;
        break;
    }

    if (handled) {
      if (readable) {
        // The item's status holds what the file system gave back after the writes.
        host.SetRowDates(row, item);
      }
      // The folder's fresh listing is not needed any more; over a large tree it would keep a
      // second copy of every child.
      if (kind == kFoldersToNewest) item.Refresh();
      if (readable && ok) {
        host.SelectRow(row);
        ++result.handled;
      } else {
        ++result.failedCount;
        if (result.failures.size() < Result::MaxListedFailures)
          result.failures.append({item.AbsolutePath(), reason});
      }
    }
    host.ScrollToRow(row);
    if (host.Cancelled()) {
      result.cancelled = true;
      break;
    }
    co_await Worker::Yield();
  }
}

QString CautionText(int mode, bool creation, bool modification, int rowCount,
                    const QString& firstName) {
  QString which;
  if (mode == kApply) {
    if (creation) which += QStringLiteral("creation");
    if (creation && modification) which += QStringLiteral(" and ");
    if (modification) which += QStringLiteral("modification");
  } else if (mode == kSetCreationToModification) {
    which = QStringLiteral("creation");
  } else {
    which = QStringLiteral("modification");
  }

  QString what;
  if (rowCount == 1)
    what = QLatin1Char('"') + firstName + QLatin1Char('"');
  else if (mode == kFoldersToNewest)
    what = QStringLiteral("all the folders in the file list");
  else
    what = QString::number(rowCount) + QStringLiteral(" items");

  return QStringLiteral("This operation can not be undone!") + kEL + kEL +
         QStringLiteral("You are about to change the ") + which + QStringLiteral(" date of ") +
         what + QStringLiteral(". ") + kEL + kEL +
         QStringLiteral("Are you sure you want to proceed?");
}

QString FailureText(const Result& result) {
  if (result.failedCount <= 0) return {};
  QString text = result.failedCount == 1
                     ? QStringLiteral("1 item could not be changed:")
                     : QString::number(result.failedCount) +
                           QStringLiteral(" items could not be changed:");
  text += kEL;
  for (const Failure& f : result.failures) text += kEL + f.path + QStringLiteral(": ") + f.reason;
  const int more = result.failedCount - int(result.failures.size());
  if (more > 0)
    text += kEL + kEL + QStringLiteral("... and ") + QString::number(more) +
            (more == 1 ? QStringLiteral(" more item.") : QStringLiteral(" more items."));
  return text;
}

}  // namespace ChangeEngine
