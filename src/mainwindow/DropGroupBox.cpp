#include "mainwindow/DropGroupBox.h"
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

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

QList<FolderItem> DropGroupBox::FolderItems(const QMimeData* data) {
  QList<FolderItem> items;
  if (!data || !data->hasUrls())
    return items;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile())
      continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty())
      items.append(FolderItem(path));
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
  if (!Accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit DropObject(event->mimeData());
}
