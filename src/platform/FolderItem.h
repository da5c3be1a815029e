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
//
// Dates are written, and a run reads them, through a descriptor of the item's folder opened
// without following a link on any component (FolderAccess), so a folder swapped for a link is a
// failure, never a write somewhere else. The read that lists an item records its folder's device
// and inode (and a folder's own): a folder swapped for another real folder is a failure too,
// whether it holds the item or is the item written. The first reading that finds an item fixes
// its kind: a folder where a file was found, or a file where a folder was, is not that item.
#include "platform/Date.h"
#include "platform/UniqueFd.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Which folder a path led to: its device and inode.
struct FolderId {
  quint64 dev = 0;
  quint64 ino = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};
inline size_t qHash(const FolderId& id, size_t seed = 0) { return qHashMulti(seed, id.dev, id.ino); }

// The folders one run works in. Each is opened once, without following a link on any
// component; the descriptors of the last folder's ancestors are kept, so the items of a tree,
// taken in list order, cost one lookup per folder instead of a walk down every item's path.
// A descriptor stays the folder that was opened even if its path is swapped afterwards.
class FolderAccess {
public:
  FolderAccess() = default;
  FolderAccess(const FolderAccess&) = delete;
  FolderAccess& operator=(const FolderAccess&) = delete;

  // A descriptor (O_PATH) of the folder at the absolute path, or -1 with *error set: "a folder
  // on its path was replaced by a link" when a component is a link now, else the system's
  // message. Valid until the next call.
  int Folder(QByteArrayView path, QString* error);

  static QString ReplacedByLinkText();
  static QString ReplacedByFolderText();

private:
  friend class FolderItem;
  // Folder, refused with ReplacedByFolderText when the folder is not the one expected; found,
  // when given, tells which folder it is.
  int Checked(QByteArrayView path, QString* error, const FolderId* expected, FolderId* found);
  // Pushed onto mOpen. A folder that cannot be opened below one found replaced says so, not
  // why the newcomer lacks it.
  bool OpenNew(QByteArrayView path, QString* error);
  // The path led to another folder than the one listed there.
  void NoteReplaced(QByteArrayView path);
  bool UnderReplaced(QByteArrayView path) const;

  struct Open {
    QByteArray path;
    UniqueFd fd;
    FolderId id;
  };
  std::vector<Open> mOpen;   // each one an ancestor of the next
  QSet<QByteArray> mReplaced;   // the highest such paths only
};

class FolderItem {
public:
  FolderItem() = default;                      // nil
  explicit FolderItem(const QString& path);    // absolute or relative to the current folder
  // An absolute path spelt in the file system's own bytes, which need not be UTF-8 (a dropped
  // URL's percent-encoded name). Nil for a relative path or one holding a NUL byte.
  static FolderItem FromNativePath(const QByteArray& absolutePath);
  // A dropped item: its folder's path is resolved now, once, so that it holds no link; the
  // item itself is taken as it is (a dropped link stays a link).
  static FolderItem InRealFolder(const FolderItem& item);
  static FolderItem InRealFolder(const QString& path) { return InRealFolder(FolderItem(path)); }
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
  // false, with both at FirstDate, when the item does not exist. The creation date, which may
  // need a read of its own, only when created is given.
  bool UnixDates(qint64* modified, qint64* created) const;
  // The creation date as UnixDates gives it, its attribute read now through access when it has
  // not been read yet; the status stays as last read. False when the item is gone or its folder
  // cannot be reached that way.
  bool UnixCreationDate(FolderAccess& access, qint64* created);
  // Write through the folder's descriptor (access's, or one opened for this call), then verify
  // by reading back. A folder is first looked at through that descriptor: when it is not the
  // folder recorded as this one's own, or a link or a file, nothing is written; any other item
  // is taken as its status was read last (Reread or ReadStatus just before refuses another
  // kind). On failure returns false and sets *error to the system's message, a plain reason (a
  // folder replaced by a link, by another folder or by a file, an item that cannot keep a
  // creation date) or a message that the value read back differs.
  bool SetCreationDate(const Date& date, QString* error = nullptr, FolderAccess* access = nullptr);
  bool SetModificationDate(const Date& date, QString* error = nullptr,
                           FolderAccess* access = nullptr);

  // What tells, without a look at the file system, whether two items may be one: the folder
  // that the read which found the item recorded (items found by one listing, which have
  // distinct names, share the same object; null when no read recorded one), and whether the
  // file has other names (hard links) as its last reading found.
  const FolderId* Listing() const;
  // Which read that was, by its number in the count of reads (0 when none): unlike an address,
  // never that of another read whose memory was freed and taken again.
  quint32 ListingSerial() const;
  bool HasOtherNames() const;

  // Why the item cannot keep a creation date, as far as its last reading tells: a link, an item
  // that is neither file nor folder, a file system without user extended attributes, or a
  // creation date whose read was refused (what it holds could not be kept in order, nor put
  // back). Empty when it can.
  QString CannotKeepCreationDate() const;
  // Why what CreationDate gives is not the item's own: the read of the date kept for it was
  // refused, and the birth time or the modification date stands in. Empty when it is its own or
  // the usual stand-in (an item that keeps none).
  QString CreationDateUnread() const;

  // Re-reads the item's status (and drops a cached listing).
  void Refresh();
  // Lets go of a cached listing, keeping the status: the next Count lists the folder again.
  void DropListing();
  // Re-reads the item's status and creation date through access; false with the reason when
  // the item is gone or cannot be reached through the folders it was listed in (a folder on its
  // path, or the listed folder itself, is a link or another folder now), or when its name holds
  // another kind of item now (a folder where a file was, or the reverse). Drops a cached listing.
  bool Reread(FolderAccess& access, QString* error = nullptr);
  // Lists a folder's children anew through access, their status read from the open folder;
  // without status, that is left to ReadStatus, so a caller going through a large folder can
  // yield between its children.
  bool ReadListing(FolderAccess& access, QString* error = nullptr, bool status = true);
  // Re-reads the item's status (not its creation date) by name inside its folder, through
  // access; false when it is gone, cannot be reached that way or is another kind of item now
  // (LastError says which). The first read of an item that was not found in a listing (a
  // dropped one) records which folder holds it.
  bool ReadStatus(FolderAccess& access);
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

// Tests take away what newer kernels offer, to run the older ways: openat2, the *xattrat calls,
// and /proc/self/fd (the last way is then the whole path, checked first). All on by default.
// A test may also fail a date write: the fault is asked before each one and answers the
// system error to fail it with, or 0 to let it go ahead.
namespace FolderItemSeams {
void SetKernelCalls(bool openat2, bool xattrAt, bool procFd);
using WriteFault = std::function<int(const QString& path, bool creation)>;
void SetWriteFault(WriteFault fault);
}
