#pragma once
// FileListModel: the rows of the main window's file list.
//
// A row is the item exactly as it was found (an alias stays the alias), its display name, the
// modification and creation dates as SQL date-time text and its depth below the dropped item.
// Rows are only ever appended at the end. The reader appends many rows per time slice, so new
// rows are announced to views in batches when control returns to the event loop, at most about
// ten times a second (or at once by Flush()); the row accessors below see every appended row
// at once.
#include "platform/FolderItem.h"
#include "platform/Date.h"
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class QMimeData;

struct FileListRow {
  FolderItem item;    // the row tag
  QString name;       // cell 0
  QString modified;   // cell 1
  QString created;    // cell 2
  int depth = 0;      // the tag of cell 0
};

class FileListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { NameColumn = 0, ModifiedColumn = 1, CreatedColumn = 2, ColumnCount = 3 };
  // Private drag type of a row dragged out of the list: the row number, decimal ASCII.
  static constexpr const char* RowMimeType = "application/x-datovane-row";

  explicit FileListModel(QObject* parent = nullptr);
  ~FileListModel() override;

  // ---- Row access (every appended row, announced or not) ----
  int ListCount() const { return int(mRows.size() - mHidden); }
  int LastIndex() const { return ListCount() - 1; }
  // All of a row's fields; each accessor throws OutOfBoundsException for a row not there.
  FileListRow Row(int row) const;
  FolderItem RowTag(int row) const { return At(row).item; }
  int Depth(int row) const { return At(row).depth; }
  QString Cell(int row, int column) const;
  // Sets a cell's text (the change engine re-reads the dates after a write).
  void SetCell(int row, int column, const QString& text);
  void SetDates(int row, const QString& modified, const QString& created);
  // The dates of many rows as re-read from their items (Unix seconds, FolderItem::UnixDates),
  // shown in the rows' date cells; one change signal per block of neighbouring rows.
  struct RowDates {
    int row;
    qint64 modified;
    qint64 created;
  };
  void SetDates(const std::vector<RowDates>& rows);
  // Whether the row's creation date is still to be read (AddItem leaves it to the first time the
  // row is shown) while its item may be listed in another row as well: a folder read twice, an
  // item dropped again or with its folder, a file with other names. Keeping one read for it:
  // the cell shows what it would have read itself, so the views are not told.
  bool CreationUnreadShared(int row) const;
  void KeepCreationDate(int row, qint64 created);

  // ---- Building and pruning ----
  void AddRow(FileListRow row);
  // Appends the item's row: display name, modification date as read, depth; the creation date
  // is read when the row is first shown or asked for.
  void AddItem(const FolderItem& item, int depth);
  // Announces the rows appended since the last batch to the views now.
  void Flush();
  // Removes the given rows (any order, duplicates ignored) in one pass.
  void RemoveRows(QList<int> rows);
  // The same for blocks of rows, each [first, last] (any order, overlaps allowed).
  void RemoveBlocks(std::vector<std::pair<int, int>> blocks);
  // Sorts blocks of rows and joins those that overlap or touch: ascending, with gaps between.
  static void JoinBlocks(std::vector<std::pair<int, int>>& blocks);
  void Clear();

  // The SQL date-time text of a date ("YYYY-MM-DD HH:MM:SS"), as the date cells show it.
  static QString DateText(const Date& date);

  // ---- Heading ----
  QString Heading(int column) const;
  void SetHeading(int column, const QString& text);

  // ---- Drag data ----
  static QMimeData* RowMimeData(int row);
  // The row number carried by a drag, or -1 when it carries none.
  static int RowFromMimeData(const QMimeData* data);

  // ---- QAbstractTableModel ----
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

private:
  // A row as kept. The name comes from the item and the dates are kept as the file system gave
  // them, both turned into text only when a cell is shown or asked for, which keeps a large
  // read fast and small; text set later replaces them and lives apart, as few rows have any.
  struct CellTexts {
    QString name;       // null: the item's name
    QString modified;   // null: the date below
    QString created;
  };
  struct StoredRow {
    FolderItem item;
    std::unique_ptr<CellTexts> texts;
    qint64 modified = 0;           // Unix seconds
    mutable qint64 created = 0;
    int depth = 0;
    // The creation date may take a read of its own (an attribute): a read of a large tree
    // leaves it to the first time the row is shown or asked for. Until then `created` holds
    // ListingKey of its item.
    mutable bool createdKnown = true;
  };
  // Which listing found an item, as the number the read gave it (never given to another read,
  // even once the rows of this one are removed and freed), or 0 for an item that other rows may
  // list whatever the reads were: one no listing found, or a file with other names. A folder
  // listed by more than one read (or an item dropped again, or with its folder) makes its
  // listings shared.
  static qint64 ListingKey(const FolderItem& item);
  void NoteListing(const FolderItem& item, qint64 key);
  // The first listing of each folder.
  QHash<FolderId, qint64> mFirstListingOf;
  QSet<qint64> mSharedListings;
  qint64 mLastListing = 0;
  const StoredRow& At(int row) const;
  StoredRow& At(int row) { return const_cast<StoredRow&>(std::as_const(*this).At(row)); }
  // Removed rows are freed a slice at a time from the event loop: freeing several hundred
  // thousand items at once would hold up the window for a noticeable moment.
  void Bury(size_t first, size_t last);   // [first, last)
  void ScheduleSweep();
  void Sweep();
  static QString NameCell(const StoredRow& r);
  static QString DateCell(const StoredRow& r, int column);
  static CellTexts& Texts(StoredRow& r);
  void ScheduleFlush();

  // A deque: appending never moves the rows already read.
  std::deque<StoredRow> mRows;
  size_t mHidden = 0;   // removed rows at the front of mRows, not yet freed
  // Waiting to be freed: whole lists, and the items of rows removed from a list that stays.
  std::list<std::deque<StoredRow>> mRemovedLists;
  std::list<std::vector<FolderItem>> mRemovedItems;
  bool mSweepPending = false;
  int mAnnounced = 0;          // rows the views know of
  bool mFlushPending = false;
  QElapsedTimer mSinceFlush;
  QString mHeadings[ColumnCount];
};
