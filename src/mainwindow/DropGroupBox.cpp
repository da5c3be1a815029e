#include "mainwindow/DropGroupBox.h"
#include <QDragEnterEvent>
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
  if (mFiles && !FolderItems(data).isEmpty())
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
QByteArray LocalPathBytes(QByteArray line) {
  line = line.trimmed();
  if (line.size() < 6 || qstrnicmp(line.constData(), "file:", 5) != 0) return {};
  QByteArray rest = line.mid(5);
  const qsizetype end = rest.indexOf('#');
  if (end >= 0) rest.truncate(end);
  const qsizetype query = rest.indexOf('?');
  if (query >= 0) rest.truncate(query);
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    if (slash < 0) return {};
    const QByteArray host = QByteArray::fromPercentEncoding(rest.mid(2, slash - 2)).toLower();
    if (!host.isEmpty() && host != "localhost" &&
        host != QSysInfo::machineHostName().toUtf8().toLower())
      return {};   // a file on another machine
    rest = rest.mid(slash);
  }
  if (!rest.startsWith('/')) return {};
  return QByteArray::fromPercentEncoding(rest);
}

}  // namespace

QList<FolderItem> DropGroupBox::FolderItems(const QMimeData* data) {
  QList<FolderItem> items;
  if (!data || !data->hasFormat(kUriList))
    return items;
  // Lines of the list end in CR LF; "#" begins a comment line.
  for (const QByteArray& line : data->data(kUriList).split('\n')) {
    if (line.startsWith('#'))
      continue;
    const QByteArray path = LocalPathBytes(line);
    if (path.isEmpty())
      continue;
    const FolderItem item = FolderItem::InRealFolder(FolderItem::FromNativePath(path));
    if (!item.IsNull())
      items.append(item);
  }
  return items;
}

void DropGroupBox::dragEnterEvent(QDragEnterEvent* event) {
  if (!Accepts(event->mimeData()) || (onDragEnter && onDragEnter(event->mimeData()))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void DropGroupBox::dragMoveEvent(QDragMoveEvent* event) {
  // The enter already decided; keep the answer while the drag moves over the children.
  if (Accepts(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void DropGroupBox::dropEvent(QDropEvent* event) {
  // The data belongs to the drag source, which may close as soon as the drop is accepted: what
  // the group takes is read once, now, and the drop is handled from that copy.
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
