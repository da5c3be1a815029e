#include "engine/ChangeEngine.h"

#include <QVarLengthArray>

#include <limits>
#include <optional>

namespace ChangeEngine {
namespace {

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
    case DateTimeMode::Absolute:
      // One exact calendar day: setting year, month and day one by one would let a day that
      // the intermediate month lacks move the date (31 January set to 15 February would end in
      // March).
      x.SetYMD(snap.d.Year(), snap.d.Month(), snap.d.Day());
      break;
    case DateTimeMode::Offset:
      AddSeconds(x, snap.dayOffset);
      // A month or year offset of 0 changes nothing; skipping it saves taking the date apart.
      if (snap.dMonth != 0) x.SetMonth(Saturate32(qint64(x.Month()) + snap.dMonth));
      if (snap.dYear != 0) x.SetYear(Saturate32(qint64(x.Year()) + snap.dYear));
      break;
    case DateTimeMode::CurrentSystem:
      x.SetYMD(snap.dNow.Year(), snap.dNow.Month(), snap.dNow.Day());
      break;
  }
}

void ApplyTimePart(Date& x, const Snapshot& snap) {
  switch (snap.timeMode) {
    case DateTimeMode::Absolute:
      x.SetGMTOffset(snap.d.GMTOffset());
      x.SetHMS(snap.d.Hour(), snap.d.Minute(), snap.d.Second());
      break;
    case DateTimeMode::Offset:
      AddSeconds(x, snap.timeOffset);
      break;
    case DateTimeMode::CurrentSystem:
      x.SetGMTOffset(snap.dNow.GMTOffset());
      x.SetHMS(snap.dNow.Hour(), snap.dNow.Minute(), snap.dNow.Second());
      break;
  }
}

bool SameInstant(const Date& a, const Date& b) { return a.ToUnixTime() == b.ToUnixTime(); }

// The date writes of one item, each through the item's folder descriptor. A write is never
// assumed to succeed: the file item checks each one by reading it back. When one is refused,
// the item is put back as it was: the failed field if the file system changed it anyway (a date
// it cannot hold comes back as another one), then the item's earlier writes in reverse order.
// Whether that worked is read back too: an item that could not be put back says what it was
// left with.
class ItemWriter {
public:
  ItemWriter(FolderItem& item, FolderAccess& access, const WriteObserver& observer)
      : mItem(item), mAccess(access), mObserver(observer) {
    // Kept as the file system gave them: needed only should a write fail, and turning them into
    // local dates would cost every item.
    item.UnixDates(&mOldModification, &mOldCreation);
  }

  bool Set(bool creation, const Date& value, QString* error) {
    // The date the field holds now, as the file system gave it: a local date is made of it only
    // should it have to be put back.
    qint64 modified = 0;
    qint64 created = 0;
    mItem.UnixDates(&modified, creation ? &created : nullptr);
    const qint64 old = creation ? created : modified;
    QString why;
    const bool ok = Write(creation, value, &why);
    if (ok) {
      mUndo.append({creation, old});
      (creation ? mNewCreation : mNewModification) = value;
      return true;
    }
    if (why.isEmpty()) why = QStringLiteral("The date could not be written.");
    const bool wroteBefore = !mUndo.isEmpty();
    QString readWhy;
    if (mItem.Reread(mAccess, &readWhy)) {
      const Date before = Date::FromUnixTime(old);
      if (!SameInstant(Get(creation), before)) Write(creation, before, nullptr);
    }
    while (!mUndo.isEmpty()) {
      const auto [field, seconds] = mUndo.last();
      mUndo.removeLast();
      Write(field, Date::FromUnixTime(seconds), nullptr);
    }
    // Each write above says how it went; what counts is what the item holds now.
    if (mItem.Reread(mAccess, &readWhy)) {
      qint64 modified = 0;
      qint64 created = 0;
      mItem.UnixDates(&modified, &created);
      mPutBack = modified == mOldModification && created == mOldCreation;
      if (!mPutBack)
        why += QStringLiteral("; it could not be put back and was left with ") +
               Describe(false) + QStringLiteral(" and ") + Describe(true);
    } else {
      mPutBack = !wroteBefore;
      if (!mPutBack)
        why += QStringLiteral("; it could not be put back, and its dates cannot be read (") +
               readWhy + QLatin1Char(')');
    }
    if (error) *error = why;
    return false;
  }

  // After a refused write: whether the item holds its old dates again.
  bool PutBack() const { return mPutBack; }

private:
  Date Get(bool creation) const {
    return creation ? mItem.CreationDate() : mItem.ModificationDate();
  }
  bool Write(bool creation, const Date& value, QString* why) {
    const bool ok = creation ? mItem.SetCreationDate(value, why, &mAccess)
                             : mItem.SetModificationDate(value, why, &mAccess);
    if (mObserver) mObserver(mItem);
    return ok;
  }
  QString Describe(bool creation) const {
    const Date now = Get(creation);
    qint64 modified = 0;
    qint64 created = 0;
    mItem.UnixDates(&modified, &created);
    const QString field = creation ? QStringLiteral("creation date ") : QStringLiteral("modification date ");
    const std::optional<Date>& wanted = creation ? mNewCreation : mNewModification;
    if ((creation ? created : modified) == (creation ? mOldCreation : mOldModification))
      return QStringLiteral("its old ") + field + now.SQLDateTime();
    if (wanted && SameInstant(now, *wanted)) return QStringLiteral("the new ") + field + now.SQLDateTime();
    return QStringLiteral("the ") + field + now.SQLDateTime();
  }

  FolderItem& mItem;
  FolderAccess& mAccess;
  const WriteObserver& mObserver;
  qint64 mOldCreation = 0;       // Unix seconds
  qint64 mOldModification = 0;
  std::optional<Date> mNewCreation;
  std::optional<Date> mNewModification;
  // An item takes at most three writes: kept in place, not on the heap, once per item. Each
  // holds the field written and its date before, in Unix seconds.
  QVarLengthArray<std::pair<bool, qint64>, 4> mUndo;
  bool mPutBack = true;
};

// Writes the chosen dates in an order that never puts the creation date after the
// modification date after any single write (unless it already was before the first one).
bool WriteInOrder(ItemWriter& w, FolderItem& item, bool creation, bool modification,
                  Date newCreation, const Date& newModification, QString* error) {
  auto setC = [&](const Date& v) { return w.Set(true, v, error); };
  auto setM = [&](const Date& v) { return w.Set(false, v, error); };
  if (creation && modification) {
    if (newModification < newCreation) newCreation = newModification;
    if (item.ModificationDate() < item.CreationDate()) {
      if (!setC(item.ModificationDate())) return false;
    }
    if (item.ModificationDate() < newCreation) return setM(newModification) && setC(newCreation);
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

// Runs the given writes of the item through one writer. True when they were all written, or when
// one was refused because, as the file system tells only when asked to keep one, the item keeps
// no creation date and was put back as it was: *cannot then says why, and the caller writes what
// the item can take. False when the item failed; the writes' error says why.
template <typename Writes>
bool TryWrites(FolderItem& item, FolderAccess& access, const WriteObserver& observer,
               QString* cannot, Writes writes) {
  ItemWriter w(item, access, observer);
  if (writes(w)) return true;
  *cannot = item.CannotKeepCreationDate();
  return !cannot->isEmpty() && w.PutBack();
}

void Note(QList<ItemFailure>& list, const FolderItem& item, const QString& reason) {
  if (list.size() < Result::MaxListedFailures) list.append({item.AbsolutePath(), reason});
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

Outcome WriteDates(FolderItem& item, FolderAccess& access, bool creation, bool modification,
                   const Date& newCreation, const Date& newModification, QString* error,
                   const WriteObserver& observer) {
  QString cannot = item.CannotKeepCreationDate();
  if (cannot.isEmpty()) {
    QString why;
    if (!TryWrites(item, access, observer, &cannot, [&](ItemWriter& w) {
          return WriteInOrder(w, item, creation, modification, newCreation, newModification, &why);
        })) {
      if (error) *error = why;
      return Outcome::Failed;
    }
    if (cannot.isEmpty()) return Outcome::Changed;
  }
  // No creation date to keep in order: the modification date asked for is written all the same.
  if (modification) {
    ItemWriter w(item, access, observer);
    if (!w.Set(false, newModification, error)) return Outcome::Failed;
  }
  if (!creation) return Outcome::Changed;
  if (error) *error = cannot;
  return modification ? Outcome::CreationNotKept : Outcome::Failed;
}

namespace {

// What the steps of one run share.
struct Run {
  const Snapshot& snap;
  FolderAccess& access;
  const WriteObserver& observer;
  // The one date UpDateAll and BackDateAll write to every item.
  std::optional<Date> reference;
};

// How one row's turn went.
struct Turn {
  bool handled = true;    // the row is re-read and counted
  bool readable = true;   // the item could be read; false makes it a failure
  Outcome outcome = Outcome::Changed;
  QString reason;
  void Wrote(bool ok) {
    if (!ok) outcome = Outcome::Failed;
  }
  bool Unreadable(QString why) {
    readable = false;
    reason = why.isEmpty() ? QStringLiteral("The item no longer exists.") : why;
    return false;
  }
};

// Reads the item for its turn: afresh, or for the kinds with a reference date as the reference
// pass read it (an item that could not be read then takes no part and fails now). Either way
// each write checks, through the folder it writes in, that the item is the one read: a folder's
// write looks at it there, anything else is written as its status was read last, so that
// status is read again now, the whole pass having gone by since.
bool ReadForTurn(FolderItem& item, RunKind kind, Run& run, Turn& turn) {
  if (kind == RunKind::UpDateAll || kind == RunKind::BackDateAll) {
    if (run.reference && item.Exists() && (item.Directory() || item.ReadStatus(run.access)))
      return true;
    return turn.Unreadable(item.LastError());
  }
  if (item.Reread(run.access, &turn.reason)) return true;
  turn.readable = false;
  return false;
}

// ---- One function per run kind: the writes of one item, read a moment ago ----

void ApplyTurn(FolderItem& item, Run& run, Turn& turn) {
  Date newCreation = item.CreationDate();
  Date newModification = item.ModificationDate();
  ComputeNewDates(newCreation, newModification, run.snap);
  turn.outcome = WriteDates(item, run.access, run.snap.creation, run.snap.modification,
                            newCreation, newModification, &turn.reason, run.observer);
}

// The folder takes the modification date of its newest direct child that is visible and no
// alias. Yields after each child; a Cancel seen during the scan leaves the folder unwritten.
Task FoldersToNewestTurn(FolderItem& item, Run& run, Host& host, Turn& turn, bool& cancelled) {
  // A fresh listing, so a subfolder written a moment ago is seen with its new date. Each
  // child's status is read in the scan, which yields after each one: a folder of ten thousand
  // items does not hold up the window while it is listed. Listing a folder of thousands of
  // subfolders takes a while of its own: it starts on a fresh slice when this one is used up.
  co_await Worker::YieldAfterLongStep();
  item.ReadListing(run.access, nullptr, false);
  FolderItem best;
  Date bestDate = item.ModificationDate();
  for (int k = 1; k <= item.Count(); ++k) {
    FolderItem child = item.TrueItem(k);
    if (child && child.ReadStatus(run.access) && !child.Alias() && child.Visible()) {
      const Date m = child.ModificationDate();
      // Compared as instants: in the repeated autumn hour the later wall-clock time need not
      // be the newer one.
      if (m.TotalSecondsExact() > 0 && (!best || m > bestDate)) {
        best = child;
        bestDate = m;
      }
      if (host.Cancelled()) break;
    }
    co_await Worker::Yield();
  }
  if (host.Cancelled()) {
    cancelled = true;
    co_return;
  }
  if (!item.LastError().isEmpty()) {
    turn.Unreadable(item.LastError());
    co_return;
  }
  if (best) {
    // The scan yielded after that child: take its date as it is now.
    if (best.Reread(run.access)) bestDate = best.ModificationDate();
    turn.Wrote(ItemWriter(item, run.access, run.observer).Set(false, bestDate, &turn.reason));
  }
}

void UpDateAllTurn(FolderItem& item, Run& run, Turn& turn) {
  turn.Wrote(ItemWriter(item, run.access, run.observer).Set(false, *run.reference, &turn.reason));
}

void BackDateAllTurn(FolderItem& item, Run& run, Turn& turn) {
  // A later creation date is lowered where the item keeps one; the command is about the
  // modification date, so an item that keeps none still takes that, and is named at the end
  // when its creation date stays later.
  const Date& reference = *run.reference;
  const bool lower = item.CreationDate() > reference;
  QString cannot = item.CannotKeepCreationDate();
  if (lower && cannot.isEmpty() &&
      !TryWrites(item, run.access, run.observer, &cannot,
                 [&](ItemWriter& w) { return w.Set(true, reference, &turn.reason); })) {
    turn.outcome = Outcome::Failed;
    return;
  }
  if (!ItemWriter(item, run.access, run.observer).Set(false, reference, &turn.reason)) {
    turn.outcome = Outcome::Failed;
    return;
  }
  // Where the creation date is read from the modification date, it followed that down.
  qint64 modified = 0;
  qint64 created = 0;
  if (!cannot.isEmpty() && item.UnixDates(&modified, &created) && created > modified) {
    turn.outcome = Outcome::CreationNotKept;
    turn.reason = cannot;
  }
}

void SetModificationToCreationTurn(FolderItem& item, Run& run, Turn& turn) {
  // What stands in for a creation date that could not be read is not one to copy.
  turn.reason = item.CreationDateUnread();
  if (!turn.reason.isEmpty()) {
    turn.outcome = Outcome::Failed;
    return;
  }
  turn.Wrote(
      ItemWriter(item, run.access, run.observer).Set(false, item.CreationDate(), &turn.reason));
}

void SetCreationToModificationTurn(FolderItem& item, Run& run, Turn& turn) {
  turn.outcome = WriteDates(item, run.access, true, false, item.ModificationDate(),
                            item.ModificationDate(), &turn.reason, run.observer);
}

// Shows and counts how the row's turn went.
void Record(int row, const FolderItem& item, const Turn& turn, Host& host, Result& result) {
  if (!turn.handled) return;
  // The item's status holds what the file system gave back after the writes.
  if (turn.readable) host.SetRowDates(row, item);
  if (turn.readable && turn.outcome != Outcome::Failed) {
    host.SelectRow(row);
    ++result.handled;
    if (turn.outcome == Outcome::CreationNotKept) {
      ++result.creationNotKeptCount;
      Note(result.creationNotKept, item, turn.reason);
    }
  } else {
    ++result.failedCount;
    Note(result.failures, item, turn.reason);
  }
}

}  // namespace

Task RunChange(RunKind kind, Snapshot snap, Host& host, Result& result, WriteObserver observer) {
  // Every read and write of the run goes through the folders as they were listed; consecutive
  // items share their folder's descriptor.
  FolderAccess access;
  Run run{snap, access, observer, std::nullopt};

  // The work list: folders bottom-up for FoldersToNewest (a subfolder listed below its parent
  // gets its new date first), every row in order otherwise.
  QList<int> work;
  const int count = host.RowCount();
  if (kind == RunKind::FoldersToNewest) {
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

  // The reference date: the newest (UpDateAll) or oldest (BackDateAll) modification date of
  // the listed items; the first one found wins ties. An item that cannot be read takes no part.
  if (kind == RunKind::UpDateAll || kind == RunKind::BackDateAll) {
    std::optional<Date>& reference = run.reference;
    for (int i = 0; i < work.size(); ++i) {
      FolderItem item = host.RowItem(work[i]);
      if (item.Reread(access)) {
        const Date m = item.ModificationDate();
        if (!reference || (kind == RunKind::UpDateAll ? m > *reference : m < *reference))
          reference = m;
      }
      co_await Worker::Yield();
    }
  }

  // Creation dates the list has not read yet, of items that other rows may list as well, are
  // read now, before the first write. A folder's write changes no other item, so for folders
  // to newest only folder rows need it.
  const bool writes = kind != RunKind::Apply ||
                      ((snap.date || snap.time) && (snap.creation || snap.modification));
  const qsizetype toRead = !writes ? 0 : kind == RunKind::FoldersToNewest ? work.size() : count;
  for (qsizetype i = 0; i < toRead; ++i) {
    const int row = kind == RunKind::FoldersToNewest ? work[i] : int(i);
    qint64 created = 0;
    if (host.CreationUnreadShared(row) && host.RowItem(row).UnixCreationDate(access, &created))
      host.KeepRowCreationDate(row, created);
    co_await Worker::Yield();   // a pass over a million rows is a stall of its own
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
    if (kind == RunKind::Apply && !snap.date && !snap.time) break;  // nothing to change at all

    FolderItem item = host.RowItem(row);
    Turn turn;
    if (kind == RunKind::FoldersToNewest && !item.Directory()) {
      turn.handled = false;
    } else if (ReadForTurn(item, kind, run, turn)) {
      switch (kind) {
        case RunKind::Apply: ApplyTurn(item, run, turn); break;
        case RunKind::FoldersToNewest: {
          bool cancelled = false;
          co_await FoldersToNewestTurn(item, run, host, turn, cancelled);
          if (cancelled) {
            result.cancelled = true;
            co_return;
          }
          break;
        }
        case RunKind::UpDateAll: UpDateAllTurn(item, run, turn); break;
        case RunKind::BackDateAll: BackDateAllTurn(item, run, turn); break;
        case RunKind::SetModificationToCreation:
          SetModificationToCreationTurn(item, run, turn);
          break;
        case RunKind::SetCreationToModification:
          SetCreationToModificationTurn(item, run, turn);
          break;
        default: turn.handled = false; break;
      }
    }
    Record(row, item, turn, host, result);
    // The folder's fresh listing is not needed any more; over a large tree it would keep a
    // second copy of every child.
    if (kind == RunKind::FoldersToNewest && turn.handled) item.Refresh();
    host.ScrollToRow(row);
    if (host.Cancelled()) {
      result.cancelled = true;
      break;
    }
    // A folder's turn lists it: the clock is worth a look after each one.
    if (kind == RunKind::FoldersToNewest)
      co_await Worker::YieldAfterLongStep();
    else
      co_await Worker::Yield();
  }
}

QString CautionText(RunKind mode, bool creation, bool modification, int rowCount,
                    const QString& firstName) {
  QString which;
  if (mode == RunKind::Apply) {
    if (creation) which += QStringLiteral("creation");
    if (creation && modification) which += QStringLiteral(" and ");
    if (modification) which += QStringLiteral("modification");
  } else if (mode == RunKind::SetCreationToModification) {
    which = QStringLiteral("creation");
  } else {
    which = QStringLiteral("modification");
  }

  QString what;
  if (rowCount == 1)
    what = QLatin1Char('"') + firstName + QLatin1Char('"');
  else if (mode == RunKind::FoldersToNewest)
    what = QStringLiteral("all the folders in the file list");
  else
    what = QString::number(rowCount) + QStringLiteral(" items");

  return QStringLiteral("This operation can not be undone!") + kEL + kEL +
         QStringLiteral("You are about to change the ") + which + QStringLiteral(" date of ") +
         what + QStringLiteral(". ") + kEL + kEL +
         QStringLiteral("Are you sure you want to proceed?");
}

QString FailureText(const Result& result) {
  QString text = ItemListText(result.failedCount, QStringLiteral("could not be changed"),
                              result.failures);
  const QString partly =
      ItemListText(result.creationNotKeptCount,
                   QStringLiteral("took the modification date but not the creation date"),
                   result.creationNotKept);
  if (!text.isEmpty() && !partly.isEmpty()) text += kEL + kEL;
  return text + partly;
}

}  // namespace ChangeEngine
