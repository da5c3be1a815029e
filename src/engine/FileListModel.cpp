#include "engine/FileListModel.h"

#include "platform/Exceptions.h"
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace {
// Above this many separate blocks a removal is announced as a reset: one signal per block
// would make the views walk the list once per block.
constexpr int MaxRemovalBlocks = 16;
// The same for a change of many rows' dates.
constexpr int MaxChangeBlocks = 16;
// How long one turn of the event loop may spend freeing removed rows.
constexpr int SweepSliceMs = 5;
// New rows reach the views at most this often while a read goes on: each announcement costs
// the views a relayout and a repaint, and at 100 per second that is most of a large read.
constexpr int FlushIntervalMs = 100;

void PutDigits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = char('0' + value % 10);
    value /= 10;
  }
}
}

QString FileListModel::DateText(const Date& date) {
  const int year = date.Year();
  if (year < 1 || year > 9999) return date.SQLDateTime();
  // The SQL date-time text, without a format string: every painted date cell comes here.
  char text[19];
  PutDigits(text, year, 4);
  text[4] = '-';
  PutDigits(text + 5, date.Month(), 2);
  text[7] = '-';
  PutDigits(text + 8, date.Day(), 2);
  text[10] = ' ';
  PutDigits(text + 11, date.Hour(), 2);
  text[13] = ':';
  PutDigits(text + 14, date.Minute(), 2);
  text[16] = ':';
  PutDigits(text + 17, date.Second(), 2);
  return QString::fromLatin1(text, 19);
}

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {
  mHeadings[NameColumn] = "0 Items";
  mHeadings[ModifiedColumn] = "Modified";
  mHeadings[CreatedColumn] = "Created";
}

FileListModel::~FileListModel() = default;

const FileListModel::StoredRow& FileListModel::At(int row) const {
  if (row < 0 || row >= ListCount())
    throw OutOfBoundsException(QString("File list row %1 of %2").arg(row).arg(ListCount()));
  return mRows[mHidden + size_t(row)];
}

QString FileListModel::DateCell(const StoredRow& r, int column) {
  const bool modified = column == ModifiedColumn;
  if (r.texts) {
    const QString& text = modified ? r.texts->modified : r.texts->created;
    if (!text.isNull()) return text;
  }
  if (!modified && !r.createdKnown) {
    qint64 ignored = 0;
    r.item.UnixDates(&ignored, &r.created);
    r.createdKnown = true;
  }
  return DateText(Date::FromUnixTime(modified ? r.modified : r.created));
}

QString FileListModel::NameCell(const StoredRow& r) {
  if (r.texts && !r.texts->name.isNull()) return r.texts->name;
  return r.item ? r.item.DisplayName() : QString();
}

FileListModel::CellTexts& FileListModel::Texts(StoredRow& r) {
  if (!r.texts) r.texts = std::make_unique<CellTexts>();
  return *r.texts;
}

FileListRow FileListModel::Row(int row) const {
  const StoredRow& r = At(row);
  FileListRow out;
  out.item = r.item;
  out.name = NameCell(r);
  out.modified = DateCell(r, ModifiedColumn);
  out.created = DateCell(r, CreatedColumn);
  out.depth = r.depth;
  return out;
}

QString FileListModel::Cell(int row, int column) const {
  const StoredRow& r = At(row);
  switch (column) {
  case NameColumn: return NameCell(r);
  case ModifiedColumn:
  case CreatedColumn: return DateCell(r, column);
  default: throw OutOfBoundsException(QString("File list column %1").arg(column));
  }
}

void FileListModel::SetCell(int row, int column, const QString& text) {
  StoredRow& r = At(row);
  // A null text would read as "format the stored date".
  const QString value = text.isNull() ? QString("") : text;
  switch (column) {
  case NameColumn: Texts(r).name = value; break;
  case ModifiedColumn: Texts(r).modified = value; break;
  case CreatedColumn: Texts(r).created = value; break;
  default: throw OutOfBoundsException(QString("File list column %1").arg(column));
  }
  if (row < mAnnounced) {
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
}

void FileListModel::SetDates(int row, const QString& modified, const QString& created) {
  CellTexts& t = Texts(At(row));
  t.modified = modified.isNull() ? QString("") : modified;
  t.created = created.isNull() ? QString("") : created;
  if (row < mAnnounced)
    emit dataChanged(index(row, ModifiedColumn), index(row, CreatedColumn), {Qt::DisplayRole});
}

void FileListModel::SetDates(const std::vector<RowDates>& rows) {
  std::vector<std::pair<int, int>> blocks;
  blocks.reserve(rows.size());
  for (const RowDates& d : rows) {
    StoredRow& r = At(d.row);
    r.modified = d.modified;
    r.created = d.created;
    r.createdKnown = true;
    r.texts.reset();
    if (d.row < mAnnounced) blocks.emplace_back(d.row, d.row);
  }
  if (blocks.empty()) return;
  // Blocks of neighbouring rows; past a few of them one signal over the whole span is cheaper
  // for the views than one per block.
  JoinBlocks(blocks);
  if (blocks.size() > size_t(MaxChangeBlocks))
    blocks = {{blocks.front().first, blocks.back().second}};
  for (const auto& [first, last] : blocks)
    emit dataChanged(index(first, ModifiedColumn), index(last, CreatedColumn), {Qt::DisplayRole});
}

bool FileListModel::CreationUnreadShared(int row) const {
  const StoredRow& r = At(row);
  return !r.createdKnown && (r.created == 0 || mSharedListings.contains(r.created));
}

qint64 FileListModel::ListingKey(const FolderItem& item) {
  const quint32 serial = item.ListingSerial();
  if (serial == 0 || item.HasOtherNames()) return 0;
  return qint64(serial);
}

void FileListModel::NoteListing(const FolderItem& item, qint64 key) {
  // The rows of one listing mostly come one after another.
  if (key == 0 || key == mLastListing) return;
  mLastListing = key;
  const FolderId& folder = *item.Listing();
  auto first = mFirstListingOf.constFind(folder);
  if (first == mFirstListingOf.cend()) {
    mFirstListingOf.insert(folder, key);
  } else if (*first != key) {
    // Listed before by another read: any of its items may be in both.
    mSharedListings.insert(*first);
    mSharedListings.insert(key);
  }
}

void FileListModel::KeepCreationDate(int row, qint64 created) {
  const StoredRow& r = At(row);
  r.created = created;
  r.createdKnown = true;
}

void FileListModel::AddRow(FileListRow row) {
  StoredRow& r = mRows.emplace_back();
  r.item = std::move(row.item);
  CellTexts& t = Texts(r);
  t.name = row.name.isNull() ? QString("") : std::move(row.name);
  t.modified = row.modified.isNull() ? QString("") : std::move(row.modified);
  t.created = row.created.isNull() ? QString("") : std::move(row.created);
  r.depth = row.depth;
  ScheduleFlush();
}

void FileListModel::AddItem(const FolderItem& item, int depth) {
  StoredRow& r = mRows.emplace_back();
  r.item = item;
  item.UnixDates(&r.modified, nullptr);
  r.created = ListingKey(item);
  r.createdKnown = false;
  NoteListing(item, r.created);
  r.depth = depth;
  ScheduleFlush();
}

void FileListModel::ScheduleFlush() {
  if (mFlushPending) return;
  mFlushPending = true;
  // Runs when the reader hands control back to the event loop: the first rows of a read show
  // at once, later ones in batches.
  const qint64 since = mSinceFlush.isValid() ? mSinceFlush.elapsed() : FlushIntervalMs;
  const int delay = since >= FlushIntervalMs ? 0 : int(FlushIntervalMs - since);
  QTimer::singleShot(delay, this, &FileListModel::Flush);
}

void FileListModel::Flush() {
  mFlushPending = false;
  mSinceFlush.start();
  const int total = ListCount();
  if (total <= mAnnounced) return;
  beginInsertRows(QModelIndex(), mAnnounced, total - 1);
  mAnnounced = total;
  endInsertRows();
}

void FileListModel::RemoveRows(QList<int> rows) {
  std::vector<std::pair<int, int>> blocks;
  blocks.reserve(size_t(rows.size()));
  for (int r : rows) blocks.emplace_back(r, r);
  RemoveBlocks(std::move(blocks));
}

void FileListModel::RemoveBlocks(std::vector<std::pair<int, int>> wanted) {
  Flush();
  // Within the list, in order, with overlapping and neighbouring blocks joined.
  std::vector<std::pair<int, int>> blocks;
  for (auto [first, last] : wanted) {
    first = std::max(first, 0);
    last = std::min(last, ListCount() - 1);
    if (first <= last) blocks.emplace_back(first, last);
  }
  JoinBlocks(blocks);
  if (blocks.empty()) return;

  if (blocks.size() <= size_t(MaxRemovalBlocks)) {
    // Bottom up, so the indices of the blocks still to go stay valid.
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
      beginRemoveRows(QModelIndex(), it->first, it->second);
      Bury(size_t(it->first), size_t(it->second) + 1);
      mAnnounced = ListCount();
      endRemoveRows();
    }
    ScheduleSweep();
    return;
  }

  beginResetModel();
  std::vector<FolderItem>& removed = mRemovedItems.emplace_back();
  size_t out = 0;
  size_t next = 0;  // index into blocks
  const size_t count = size_t(ListCount());
  for (size_t in = 0; in < count; ++in) {
    while (next < blocks.size() && size_t(blocks[next].second) < in) ++next;
    if (next < blocks.size() && size_t(blocks[next].first) <= in) {
      removed.push_back(std::move(mRows[mHidden + in].item));
      continue;
    }
    if (out != in) mRows[mHidden + out] = std::move(mRows[mHidden + in]);
    ++out;
  }
  mRows.resize(mHidden + out);
  mAnnounced = ListCount();
  endResetModel();
  ScheduleSweep();
}

void FileListModel::JoinBlocks(std::vector<std::pair<int, int>>& blocks) {
  std::sort(blocks.begin(), blocks.end());
  size_t joined = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (joined > 0 && blocks[i].first <= blocks[joined - 1].second + 1)
      blocks[joined - 1].second = std::max(blocks[joined - 1].second, blocks[i].second);
    else
      blocks[joined++] = blocks[i];
  }
  blocks.resize(joined);
}

void FileListModel::Bury(size_t first, size_t last) {
  if (first == 0 && last == size_t(ListCount())) {
    mRemovedLists.push_back(std::move(mRows));
    mRows.clear();   // a moved-from deque is valid but unspecified
    mHidden = 0;
    return;
  }
  if (first == 0) {
    // The top of the list: the rows stay where they are, out of sight, until swept.
    mHidden += last;
    return;
  }
  // Only the items own much; the rest of a row goes at once.
  std::vector<FolderItem>& removed = mRemovedItems.emplace_back();
  removed.reserve(last - first);
  for (size_t r = first; r < last; ++r) removed.push_back(std::move(mRows[mHidden + r].item));
  mRows.erase(mRows.begin() + qsizetype(mHidden + first), mRows.begin() + qsizetype(mHidden + last));
}

void FileListModel::ScheduleSweep() {
  if (mSweepPending || (mHidden == 0 && mRemovedLists.empty() && mRemovedItems.empty())) return;
  mSweepPending = true;
  QTimer::singleShot(0, this, &FileListModel::Sweep);
}

void FileListModel::Sweep() {
  mSweepPending = false;
  QElapsedTimer slice;
  slice.start();
  while (mHidden > 0 && slice.elapsed() < SweepSliceMs) {
    for (int i = 0; i < 512 && mHidden > 0; ++i, --mHidden) mRows.pop_front();
  }
  while (!mRemovedLists.empty() && slice.elapsed() < SweepSliceMs) {
    std::deque<StoredRow>& rows = mRemovedLists.front();
    for (int i = 0; i < 512 && !rows.empty(); ++i) rows.pop_front();
    if (rows.empty()) mRemovedLists.pop_front();
  }
  while (!mRemovedItems.empty() && slice.elapsed() < SweepSliceMs) {
    std::vector<FolderItem>& items = mRemovedItems.front();
    for (int i = 0; i < 512 && !items.empty(); ++i) items.pop_back();
    if (items.empty()) mRemovedItems.pop_front();
  }
  ScheduleSweep();
}

void FileListModel::Clear() {
  beginResetModel();
  Bury(0, size_t(ListCount()));
  mFirstListingOf.clear();
  mSharedListings.clear();
  mLastListing = 0;
  mAnnounced = 0;
  endResetModel();
  ScheduleSweep();
}

QString FileListModel::Heading(int column) const {
  if (column < 0 || column >= ColumnCount) return {};
  return mHeadings[column];
}

void FileListModel::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= ColumnCount || mHeadings[column] == text) return;
  mHeadings[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QMimeData* FileListModel::RowMimeData(int row) {
  auto* data = new QMimeData;
  data->setData(RowMimeType, QByteArray::number(row));
  return data;
}

int FileListModel::RowFromMimeData(const QMimeData* data) {
  if (!data || !data->hasFormat(RowMimeType)) return -1;
  const QByteArray bytes = data->data(RowMimeType).trimmed();
  // Decimal digits only: no sign, no blanks inside, no more than fits an int.
  if (bytes.isEmpty() || bytes.size() > 9) return -1;
  for (char c : bytes)
    if (c < '0' || c > '9') return -1;
  return bytes.toInt();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : mAnnounced;
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= mAnnounced) return {};
  if (role != Qt::DisplayRole) return {};
  const StoredRow& r = mRows[mHidden + size_t(index.row())];
  switch (index.column()) {
  case NameColumn: return NameCell(r);
  case ModifiedColumn:
  case CreatedColumn: return DateCell(r, index.column());
  default: return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Heading(section);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList FileListModel::mimeTypes() const { return {RowMimeType}; }

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  return RowMimeData(indexes.first().row());
}

Qt::DropActions FileListModel::supportedDragActions() const { return Qt::CopyAction; }
