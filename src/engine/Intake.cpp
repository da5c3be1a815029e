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

namespace {

// Gives the item its row when the filters take it; true when it is a folder whose contents are
// to be read.
bool ListOne(const FolderItem& item, const Filters& filters, int depth, Sink& sink,
             Unreadable& unreadable) {
  if (item.IsNull()) return false;
  // Gone since it was listed or dropped, or its status cannot be read: skip it, say so later.
  if (!item.Exists()) {
    const QString error = item.LastError();
    unreadable.Note(item, error.isEmpty() ? QStringLiteral("not found") : error);
    return false;
  }

  // Every test is on the item as found: a link to a folder is an alias, never a folder.
  const bool isFolder = item.Directory();
  const bool isAlias = item.Alias();
  if (item.Visible() || filters.hidden) {
    if ((isFolder && filters.folders) || (!isFolder && !isAlias && filters.files) ||
        (isAlias && filters.aliases))
      sink.AddItem(item, depth);
  }
  return isFolder && filters.contents;
}

// The children of a folder whose own row is done. The folder is opened through the folders
// above it, as a run reaches them, and each child's status is read by name inside it, one
// child at a time with a yield after each: a folder of ten thousand items does not hold up
// the window while it is listed.
Task ReadContents(FolderItem folder, Filters filters, int depth, Sink& sink,
                  Unreadable& unreadable, FolderAccess& access) {
  // The folder is listed once; its listing is sorted, so the order is stable.
  folder.ReadListing(access, nullptr, false);
  const int count = folder.Count();
  if (!folder.LastError().isEmpty()) unreadable.Note(folder, folder.LastError());
  for (int k = 1; k <= count; ++k) {
    FolderItem child = folder.TrueItem(k);
    if (child) child.ReadStatus(access);
    // Only a folder to go into takes a walk of its own: a coroutine per file would cost more
    // than listing the file.
    if (ListOne(child, filters, depth + 1, sink, unreadable))
      co_await ReadContents(std::move(child), filters, depth + 1, sink, unreadable, access);
    if (sink.Cancelled()) break;
    co_await Worker::Yield();
  }
  // The rows hold the children now; a second list of them in the folder would only cost memory.
  folder.DropListing();
}

}  // namespace

Task ReadItem(FolderItem item, Filters filters, int depth, Sink& sink, Unreadable& unreadable) {
  FolderAccess access;
  // Read through its folder, as a run will reach it: which folder that is, is recorded now.
  if (item) item.ReadStatus(access);
  if (ListOne(item, filters, depth, sink, unreadable))
    co_await ReadContents(std::move(item), filters, depth, sink, unreadable, access);
}

}  // namespace Intake
