#pragma once
// FolderItem: a path plus what lstat said. A cheap handle: copies share one item, so a folder's
// listing and the item's status are read once per item object. A null handle is "nil";
// using it throws NilObjectException.
//
// Never follows a symbolic link (a link is an Alias, its own dates are read and written; a
// folder reached through a link is never entered) and never opens an item.
// The creation date set by the program lives in the extended attribute
// "user.datovane.creationdate" (decimal Unix seconds, UTC, ASCII); reading prefers it, then the
// birth time, then the modification date.
#include "platform/Date.h"
#include <QString>
#include <memory>

class FolderItem {
public:
  FolderItem() = default;                      // nil
  explicit FolderItem(const QString& path);    // absolute or relative to the current folder
  // An absolute path spelt in the file system's own bytes, which need not be UTF-8 (a dropped
  // URL's percent-encoded name). Nil for a relative path or one holding a NUL byte.
  static FolderItem FromNativePath(const QByteArray& absolutePath);
  bool IsNull() const { return !d; }
  explicit operator bool() const { return bool(d); }

  QString Name() const;          // last path component
  QString DisplayName() const;   // as the desktop shows it (the name, never markup)
  QString AbsolutePath() const;
  FolderItem Parent() const;     // nil at the root
  FolderItem Child(const QString& name) const;

  bool Exists() const;
  bool Directory() const;   // a real folder (never a link to one)
  bool Alias() const;       // a symbolic link
  bool Visible() const;     // false for names beginning with "."
  bool IsRegularFile() const;

  // Children, listed once per item object, sorted by name; TrueItem is 1-based and never
  // resolves links. Out of range gives a nil item.
  int Count() const;
  FolderItem TrueItem(int index) const;

  Date CreationDate() const;
  Date ModificationDate() const;
  // The same two dates as Unix seconds, without the turn into local time that a Date costs;
  // false, with both at FirstDate, when the item does not exist.
  bool UnixDates(qint64* modified, qint64* created) const;
  // Write, then verify by reading back. On failure returns false and sets *error to the
  // system's message (or a message that the value read back differs).
  bool SetCreationDate(const Date& date, QString* error = nullptr);
  bool SetModificationDate(const Date& date, QString* error = nullptr);

  // Re-reads the item's status (and drops a cached listing).
  void Refresh();
  // The last read error (status or listing), empty when none.
  QString LastError() const;

  bool Delete(QString* error = nullptr);
  // The Mac creator code has no Linux counterpart: accepted and ignored.
  void SetMacCreator(const QString&) {}

  // Same underlying item object.
  bool SameObject(const FolderItem& other) const { return d == other.d; }

  static constexpr const char* CreationDateAttribute = "user.datovane.creationdate";

  struct Impl;
private:
  explicit FolderItem(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
  Impl& impl() const;  // throws NilObjectException on nil
  std::shared_ptr<Impl> d;
};
