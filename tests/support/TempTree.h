#pragma once
// A temporary folder tree for tests: files, folders, dot-files, symbolic links and FIFOs, removed
// when the tree goes. Paths given to its methods are relative to the tree's root.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class TempTree {
public:
  TempTree();
  bool IsValid() const { return mDir.isValid(); }
  QString Root() const { return mDir.path(); }
  QString Path(const QString& rel) const;

  // Each makes the missing parent folders and returns the absolute path.
  QString File(const QString& rel, const QByteArray& contents = {});
  QString Folder(const QString& rel);
  QString Link(const QString& rel, const QString& target);  // target taken as written
  QString Fifo(const QString& rel);

  // Sets the modification time (Unix seconds) without following a link; false on failure.
  bool SetModified(const QString& rel, qint64 unixSeconds);

private:
  void makeParent(const QString& abs);
  QTemporaryDir mDir;
};
