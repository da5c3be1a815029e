#pragma once
// A group box that takes drops: files and folders from the desktop and, where asked, the
// program's own private data types (a row dragged out of the file list). A disabled group
// takes no drop. The owner decides through onDragEnter (true refuses the drag, as the
// framework's DragEnter does) and gets the drop through the DropObject signal.
//
// A drag of a hundred thousand files is judged once, when it enters, from its first local
// file; the moves that follow reuse that answer, and the whole list is decoded once, by the
// owner, at the drop.
#include "platform/FolderItem.h"
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

#include <QMimeData>

class DropGroupBox : public QGroupBox {
  Q_OBJECT
public:
  explicit DropGroupBox(QWidget* parent = nullptr);

  // Files and folders of every type (local file URLs).
  void AcceptFileDrop();
  // Data of exactly this MIME type.
  void AcceptRawDataDrop(const QString& mimeType);

  // Whether the group would take this data at all (before onDragEnter is asked). Reads no
  // further than the first local file of a URL list.
  bool Accepts(const QMimeData* data) const;

  // Asked when a drag that the group takes enters it; true refuses the drag.
  std::function<bool(const QMimeData*)> onDragEnter;

  // The dropped local files and folders, in the drag's order (links are kept as links), with
  // their names in the file system's own bytes.
  static QList<FolderItem> FolderItems(const QMimeData* data);
  // Whether the data names at least one local file or folder (what FolderItems would find).
  static bool HasFolderItem(const QMimeData* data);

signals:
  // A copy of what the group takes of the drop, made during the drop event; it lives only
  // while the signal is delivered (connect directly).
  void DropObject(const QMimeData* data);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool mFiles = false;
  QStringList mRawTypes;
  // The drag under way over the group and the answer given when it entered.
  QPointer<const QMimeData> mDragData;
  bool mDragTaken = false;
};
