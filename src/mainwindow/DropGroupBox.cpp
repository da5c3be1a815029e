#include "mainwindow/DropGroupBox.h"
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>

DropGroupBox::DropGroupBox(QWidget* parent) : QGroupBox(parent) {}

void DropGroupBox::AcceptFileDrop() {
  mFiles = true;
  setAcceptDrops(true);
}

void DropGroupBox::AcceptRawDataDrop(const QString& mimeType) {
  if (!mRawTypes.contains(mimeType))
    mRawTypes.append(mimeType);
  setAcceptDrops(true);
}

bool DropGroupBox::Accepts(const QMimeData* data) const {
  if (!data || !isEnabled())
    return false;
  if (mFiles && HasFolderItem(data))
    return true;
  for (const QString& type : mRawTypes)
    if (data->hasFormat(type))
      return true;
  return false;
}

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The path of a "file:" URL as the file system spells it: the percent-encoded bytes are taken
// as they are, so a name that is not UTF-8 reaches the file system unchanged. Empty for
// anything that is not a file on this machine.
QByteArray LocalPathBytes(QByteArrayView line) {
  line = line.trimmed();
  if (line.size() < 6 || qstrnicmp(line.data(), "file:", 5) != 0) return {};
  QByteArrayView rest = line.sliced(5);
  const qsizetype end = rest.indexOf('#');
  if (end >= 0) rest.truncate(end);
  const qsizetype query = rest.indexOf('?');
  if (query >= 0) rest.truncate(query);
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    if (slash < 0) return {};
    const QByteArray host =
        QByteArray::fromPercentEncoding(rest.sliced(2, slash - 2).toByteArray()).toLower();
    if (!host.isEmpty() && host != "localhost" &&
        host != QSysInfo::machineHostName().toUtf8().toLower())
      return {};   // a file on another machine
    rest = rest.sliced(slash);
  }
  if (!rest.startsWith('/')) return {};
  return QByteArray::fromPercentEncoding(rest.toByteArray());
}

// Calls take(path) for each local path of the URL list in order, until it returns false.
// Lines of the list end in CR LF; "#" begins a comment line.
template <typename Take>
void ForEachLocalPath(const QByteArray& list, Take take) {
  qsizetype from = 0;
  while (from < list.size()) {
    qsizetype end = list.indexOf('\n', from);
    if (end < 0) end = list.size();
    const QByteArrayView line(list.constData() + from, end - from);
    from = end + 1;
    if (line.startsWith('#'))
      continue;
    const QByteArray path = LocalPathBytes(line);
    // A NUL cannot be part of a name (FolderItem refuses such a path).
    if (path.isEmpty() || path.contains('\0'))
      continue;
    if (!take(path))
      return;
  }
}

}  // namespace

QList<FolderItem> DropGroupBox::FolderItems(const QMimeData* data) {
  QList<FolderItem> items;
  if (!data || !data->hasFormat(kUriList))
    return items;
  ForEachLocalPath(data->data(kUriList), [&items](const QByteArray& path) {
    const FolderItem item = FolderItem::InRealFolder(FolderItem::FromNativePath(path));
    if (!item.IsNull())
      items.append(item);
    return true;
  });
  return items;
}

bool DropGroupBox::HasFolderItem(const QMimeData* data) {
  if (!data || !data->hasFormat(kUriList))
    return false;
  bool found = false;
  ForEachLocalPath(data->data(kUriList), [&found](const QByteArray&) {
    found = true;
    return false;
  });
  return found;
}

void DropGroupBox::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  mDragData = data;
  mDragTaken = Accepts(data) && !(onDragEnter && onDragEnter(data));
  if (!mDragTaken) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void DropGroupBox::dragMoveEvent(QDragMoveEvent* event) {
  // The enter decided; the data is not read again while the drag moves over the children.
  const QMimeData* data = event->mimeData();
  if (!data || data != mDragData) {
    // A move without its enter: judge this drag once, as the enter would have.
    mDragData = data;
    mDragTaken = Accepts(data);
  }
  if (mDragTaken && isEnabled())
    event->acceptProposedAction();
  else
    event->ignore();
}

void DropGroupBox::dragLeaveEvent(QDragLeaveEvent* event) {
  mDragData = nullptr;
  mDragTaken = false;
  QGroupBox::dragLeaveEvent(event);
}

void DropGroupBox::dropEvent(QDropEvent* event) {
  mDragData = nullptr;
  mDragTaken = false;
  // The data belongs to the drag source, which may close as soon as the drop is accepted: what
  // the group takes is read once, now, and the drop is handled from that copy. The owner
  // decodes the list from it, once.
  QMimeData copy;
  const QMimeData* data = event->mimeData();
  if (data && isEnabled()) {
    QStringList types = mRawTypes;
    if (mFiles)
      types.prepend(kUriList);
    for (const QString& type : types)
      if (data->hasFormat(type))
        copy.setData(type, data->data(type));
  }
  if (!Accepts(&copy)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit DropObject(&copy);
}
