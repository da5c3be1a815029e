#include "engine/Intake.h"

namespace Intake {

void Unreadable::Clear() {
  mCount = 0;
  mListed.clear();
}

void Unreadable::Note(const FolderItem& item, const QString& reason) {
  ++mCount;
  if (mListed.size() < MaxListed) mListed.append({item ? item.AbsolutePath() : QString(), reason});
}

QString Unreadable::Text() const {
  return ItemListText(mCount, QStringLiteral("could not be read"), mListed);
}

Task ReadItem(FolderItem item, Filters filters, int depth, Sink& sink, Unreadable& unreadable) {
  if (item.IsNull()) co_return;
  // Gone since it was listed or dropped, or its status cannot be read: skip it, say so later.
  if (!item.Exists()) {
    const QString error = item.LastError();
    unreadable.Note(item, error.isEmpty() ? QStringLiteral("not found") : error);
    co_return;
  }

  // Every test is on the item as found: a link to a folder is an alias, never a folder.
  const bool isFolder = item.Directory();
  const bool isAlias = item.Alias();
  if (item.Visible() || filters.hidden) {
    if ((isFolder && filters.folders) || (!isFolder && !isAlias && filters.files) ||
        (isAlias && filters.aliases))
      sink.AddItem(item, depth);
  }

  if (!isFolder || !filters.contents) co_return;
  // The folder is listed once; its listing is sorted, so the order is stable.
  const int count = item.Count();
  if (!item.LastError().isEmpty()) unreadable.Note(item, item.LastError());
  for (int k = 1; k <= count; ++k) {
    co_await ReadItem(item.TrueItem(k), filters, depth + 1, sink, unreadable);
    if (sink.Cancelled()) break;
    co_await Worker::Yield();
  }
  // The rows hold the children now; a second list of them in the folder would only cost memory.
  item.DropListing();
}

}  // namespace Intake
