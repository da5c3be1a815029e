#pragma once
// Intake: the walk that turns dropped items into file-list rows through the five list filters,
// without widgets. The main window hands it a Sink that appends the rows and says when to stop,
// so the walk can be driven over real folders without a window.
#include "engine/ItemFailures.h"
#include "platform/FolderItem.h"
#include "platform/Worker.h"
#include <QList>
#include <QString>

namespace Intake {

// The five list filters, taken once when a read starts.
struct Filters {
  bool files = true;
  bool folders = true;
  bool aliases = true;
  bool hidden = true;
  bool contents = true;
};

// What the walk needs of the list.
class Sink {
public:
  virtual ~Sink() = default;
  virtual void AddItem(const FolderItem& item, int depth) = 0;
  // Looked at after each child of a folder.
  virtual bool Cancelled() const = 0;
};

// The items a read could not look at: every one is counted, the first few are named in the
// message at the end of the read.
class Unreadable {
public:
  static constexpr int MaxListed = 5;
  void Clear();
  void Note(const FolderItem& item, const QString& reason);
  int Count() const { return mCount; }
  // "N items could not be read:" and the listed ones; "" when there were none.
  QString Text() const;

private:
  int mCount = 0;
  QList<ItemFailure> mListed;
};

// Gives the item a row when the filters take it: it is visible or hidden is on, and it is a
// folder with folders on, a file that is not an alias with files on, or an alias with aliases
// on. With contents on, a folder's children follow (in its listing's order, aliases never
// followed) at depth + 1, whether the folder got a row or not. Yields after each child and
// stops at the first one after which the sink is cancelled. An item that is gone or whose
// status or listing cannot be read is noted in unreadable.
Task ReadItem(FolderItem item, Filters filters, int depth, Sink& sink, Unreadable& unreadable);

}  // namespace Intake
