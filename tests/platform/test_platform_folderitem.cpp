// FolderItem on real temporary trees: kinds of items, links never followed, listing once and
// sorted, dates written and verified, failures reported.
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "support/TempTree.h"

#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
qint64 lstatMtime(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return st.st_mtim.tv_sec;
}
}  // namespace

class TestFolderItem : public QObject {
  Q_OBJECT
private slots:
  // A failed check leaves no kernel call taken away for the next test.
  void cleanup() { FolderItemSeams::SetKernelCalls(true, true, true); }

  void kinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("alias");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("regular");
    QTest::newRow("file") << "file" << true << false << false << true << true;
    QTest::newRow("folder") << "folder" << true << true << false << true << false;
    QTest::newRow("dot-file") << ".dotfile" << true << false << false << false << true;
    QTest::newRow("link to folder") << "linkdir" << true << false << true << true << false;
    QTest::newRow("broken link") << "broken" << true << false << true << true << false;
    QTest::newRow("fifo") << "fifo" << true << false << false << true << false;
    QTest::newRow("missing") << "missing" << false << false << false << true << false;
  }
  void kinds() {
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QFETCH(bool, directory);
    QFETCH(bool, alias);
    QFETCH(bool, visible);
    QFETCH(bool, regular);
    TempTree t;
    t.File("file", "x");
    t.File("folder/inside", "y");
    t.File(".dotfile");
    t.Link("linkdir", t.Path("folder"));
    t.Link("broken", t.Path("nowhere"));
    t.Fifo("fifo");
    FolderItem item(t.Path(kind));
    QCOMPARE(item.Exists(), exists);
    QCOMPARE(item.Directory(), directory);
    QCOMPARE(item.Alias(), alias);
    QCOMPARE(item.Visible(), visible);
    QCOMPARE(item.IsRegularFile(), regular);
    QCOMPARE(item.Name(), kind);
    QCOMPARE(item.DisplayName(), kind);
    // Only a real folder is entered: a link to one lists nothing.
    QCOMPARE(item.Count(), directory ? 1 : 0);
    // Reading the dates of every kind works and never blocks (a FIFO is never opened).
    item.CreationDate();
    item.ModificationDate();
  }

  void listingSortedOnce() {
    TempTree t;
    t.File("dir/b");
    t.File("dir/A");
    t.File("dir/c");
    t.File("dir/.hidden");
    t.Folder("dir/Sub");
    t.Link("dir/link", t.Path("dir/Sub"));
    FolderItem dir(t.Path("dir"));
    QStringList names;
    for (int i = 1; i <= dir.Count(); ++i) names << dir.TrueItem(i).Name();
    QCOMPARE(names, QStringList({".hidden", "A", "b", "c", "link", "Sub"}));
    QVERIFY(dir.TrueItem(0).IsNull());
    QVERIFY(dir.TrueItem(dir.Count() + 1).IsNull());
    QVERIFY(dir.TrueItem(5).Alias());
    QCOMPARE(dir.TrueItem(5).AbsolutePath(), t.Path("dir/link"));

    // One listing per item object; a new object or Refresh sees the change.
    t.File("dir/d");
    QCOMPARE(dir.Count(), 6);
    QCOMPARE(FolderItem(t.Path("dir")).Count(), 7);
    FolderItem again = dir;
    again.Refresh();
    QCOMPARE(dir.Count(), 7);
  }

  // Names in the order the list shows them, case ignored as QString ignores it, whether the
  // names are plain ASCII or not: punctuation between the cases, digits, accents, names equal
  // but for case (then by their bytes).
  void listingOrderIgnoresCase() {
    TempTree t;
    const QStringList names = {"_x", "Ab", "ab", "aB", "Zeta", "[x", "\u00e9t\u00e9", "\u00c9mile",
                               "e", "f", "10", "9", "~", "a b", "a-b"};
    for (const QString& n : names) t.File("dir/" + n);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
      const int c = a.compare(b, Qt::CaseInsensitive);
      return c != 0 ? c < 0 : QFile::encodeName(a) < QFile::encodeName(b);
    });
    FolderItem dir(t.Path("dir"));
    QStringList listed;
    for (int i = 1; i <= dir.Count(); ++i) listed << dir.TrueItem(i).Name();
    QCOMPARE(listed, expected);
  }

  // A listed child's status is read by name inside its folder, its creation date when asked
  // for: they must match what a new item read by its whole path says, links and FIFOs included.
  void listedChildrenReadAsByPath() {
    TempTree t;
    t.File("dir/plain", "x");
    t.File("dir/stamped", "x");
    t.Folder("dir/sub");
    t.Fifo("dir/fifo");
    t.Link("dir/link", t.Path("dir/stamped"));
    QVERIFY(t.SetModified("dir/plain", 1000000000));
    const QByteArray stamped = QFile::encodeName(t.Path("dir/stamped"));
    QCOMPARE(::setxattr(stamped.constData(), FolderItem::CreationDateAttribute, "-86400", 6, 0), 0);
    FolderItem dir(t.Path("dir"));
    QCOMPARE(dir.Count(), 5);
    for (int i = 1; i <= dir.Count(); ++i) {
      const FolderItem listed = dir.TrueItem(i);
      const FolderItem byPath(listed.AbsolutePath());
      QVERIFY(listed.Exists());
      QCOMPARE(listed.Directory(), byPath.Directory());
      QCOMPARE(listed.Alias(), byPath.Alias());
      QCOMPARE(listed.IsRegularFile(), byPath.IsRegularFile());
      QCOMPARE(listed.ModificationDate().ToUnixTime(), byPath.ModificationDate().ToUnixTime());
      QCOMPARE(listed.CreationDate().ToUnixTime(), byPath.CreationDate().ToUnixTime());
    }
    QCOMPARE(dir.TrueItem(3).ModificationDate().ToUnixTime(), qint64(1000000000));
    QCOMPARE(dir.TrueItem(4).CreationDate().ToUnixTime(), qint64(-86400));
    // The link's own creation date, never its target's.
    QVERIFY(dir.TrueItem(2).Alias());
    QVERIFY(dir.TrueItem(2).CreationDate().ToUnixTime() != -86400);

    // Gone after the listing: the item reports it instead of the old status once refreshed.
    FolderItem sub = dir.TrueItem(5);
    QVERIFY(sub.Directory());
    QVERIFY(QDir(t.Path("dir")).rmdir("sub"));
    sub.Refresh();
    QVERIFY(!sub.Exists());
  }

  // A listing without status leaves each child's status to ReadStatus, read by name inside
  // the folder: the same answers, and a child gone since the listing says so.
  void listingWithoutStatus() {
    TempTree t;
    t.File("dir/plain", "x");
    t.Folder("dir/sub");
    t.Link("dir/link", t.Path("dir/plain"));
    t.File("dir/gone", "x");
    QVERIFY(t.SetModified("dir/plain", 1000000000));
    FolderItem dir(t.Path("dir"));
    FolderAccess access;
    QVERIFY(dir.ReadListing(access, nullptr, false));
    QCOMPARE(dir.Count(), 4);
    QVERIFY(QFile::remove(t.Path("dir/gone")));
    QStringList seen;
    for (int k = 1; k <= dir.Count(); ++k) {
      FolderItem child = dir.TrueItem(k);
      const bool there = child.ReadStatus(access);
      seen << QString("%1:%2%3%4").arg(child.Name()).arg(there).arg(child.Directory()).arg(child.Alias());
    }
    QCOMPARE(seen, (QStringList{"gone:000", "link:101", "plain:100", "sub:110"}));
    FolderItem plain = dir.TrueItem(3);
    QCOMPARE(plain.ModificationDate().ToUnixTime(), qint64(1000000000));
  }

  void oddNames() {
    TempTree t;
    t.Folder("dir");
    const QByteArray raw = QFile::encodeName(t.Path("dir")) + "/bad-\xff-name";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    FolderItem dir(t.Path("dir"));
    QCOMPARE(dir.Count(), 1);
    FolderItem odd = dir.TrueItem(1);
    QVERIFY(odd.Exists());
    QVERIFY(odd.SetModificationDate(Date::FromFields(2001, 2, 3, 4, 5, 6)));
    QCOMPARE(odd.ModificationDate().SQLDateTime(), QString("2001-02-03 04:05:06"));
  }

  void paths() {
    TempTree t;
    t.File("a/b");
    FolderItem a(t.Path("a"));
    QCOMPARE(a.Child("b").AbsolutePath(), t.Path("a/b"));
    QCOMPARE(a.Child("b").Parent().AbsolutePath(), a.AbsolutePath());
    for (const char* bad : {"", ".", "..", "../a", "b/c"}) QVERIFY2(a.Child(bad).IsNull(), bad);
    QVERIFY(FolderItem("/").Parent().IsNull());
    QCOMPARE(FolderItem(t.Path("a/./b/../b")).AbsolutePath(), t.Path("a/b"));
    FolderItem nil;
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Name());
  }

  // Writes report success only when the value read back is the one written.
  void writeDates_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sql");
    QTest::newRow("file") << "file" << "2001-02-03 04:05:06";
    QTest::newRow("folder") << "folder" << "1999-12-31 23:59:59";
    QTest::newRow("fifo") << "fifo" << "2020-02-29 12:00:00";
    QTest::newRow("before 1970") << "file" << "1904-01-01 00:00:00";
    QTest::newRow("year 9999") << "file" << "9999-12-31 23:59:59";
  }
  void writeDates() {
    QFETCH(QString, kind);
    QFETCH(QString, sql);
    TempTree t;
    t.File("file", "x");
    t.Folder("folder");
    t.Fifo("fifo");
    int y, mo, dd, h, mi, s;
    sscanf(sql.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &y, &mo, &dd, &h, &mi, &s);
    const Date d = Date::FromFields(y, mo, dd, h, mi, s);

    FolderItem item(t.Path(kind));
    QString error;
    const bool modOk = item.SetModificationDate(d, &error);
    // The reply matches what the file system really kept.
    const qint64 kept = lstatMtime(t.Path(kind));
    QCOMPARE(modOk, kept == d.ToUnixTime());
    QCOMPARE(error.isEmpty(), modOk);
    if (!modOk) QVERIFY2(error.contains("kept"), qPrintable(error));
    QCOMPARE(item.ModificationDate().ToUnixTime(), kept);

    const bool creOk = item.SetCreationDate(d, &error);
    if (kind == "fifo") {  // only files and folders take user attributes
      QVERIFY(!creOk);
      QVERIFY(error.contains("cannot keep a creation date"));
      return;
    }
    QVERIFY2(creOk, qPrintable(error));
    QCOMPARE(item.CreationDate().SQLDateTime(), sql);
    // A new object reads the attribute from disk.
    QCOMPARE(FolderItem(t.Path(kind)).CreationDate().SQLDateTime(), sql);
  }

  void creationDateFallsBack() {
    TempTree t;
    t.File("f", "x");
    QVERIFY(t.SetModified("f", 1000000000));
    FolderItem f(t.Path("f"));
    // Without the attribute: the birth time where there is one (now), else the modification date.
    const qint64 created = f.CreationDate().ToUnixTime();
    QVERIFY(created == 1000000000 || created > 1600000000);
    // A damaged attribute is ignored, not read as a date.
    const QByteArray path = QFile::encodeName(t.Path("f"));
    QCOMPARE(::setxattr(path.constData(), FolderItem::CreationDateAttribute, "12ab", 4, 0), 0);
    QCOMPARE(FolderItem(t.Path("f")).CreationDate().ToUnixTime(), created);
    QCOMPARE(::setxattr(path.constData(), FolderItem::CreationDateAttribute, "-86400", 6, 0), 0);
    QCOMPARE(FolderItem(t.Path("f")).CreationDate().ToUnixTime(), qint64(-86400));
  }

  void linkDatesAreTheLinksOwn() {
    TempTree t;
    t.File("target", "x");
    QVERIFY(t.SetModified("target", 1000000000));
    t.Link("link", t.Path("target"));
    FolderItem link(t.Path("link"));
    QString error;
    QVERIFY2(link.SetModificationDate(Date::FromFields(2005, 6, 7, 8, 9, 10), &error), qPrintable(error));
    QCOMPARE(lstatMtime(t.Path("target")), qint64(1000000000));
    QCOMPARE(link.ModificationDate().SQLDateTime(), QString("2005-06-07 08:09:10"));
    // A symbolic link takes no user attribute: the failure is reported, nothing is followed.
    QVERIFY(!link.SetCreationDate(Date::FromFields(2005, 6, 7), &error));
    QVERIFY(!error.isEmpty());
    char buf[32];
    QVERIFY(::getxattr(QFile::encodeName(t.Path("target")).constData(), FolderItem::CreationDateAttribute, buf, sizeof buf) < 0);
  }

  void failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("broken link") << "broken";
  }
  void failures() {
    QFETCH(QString, kind);
    TempTree t;
    t.Link("broken", t.Path("nowhere"));
    FolderItem item(t.Path(kind));
    QString error;
    QVERIFY(!item.SetCreationDate(Date::FromFields(2001, 1, 1), &error));
    QVERIFY(!error.isEmpty());
    if (kind == "missing") {
      error.clear();
      QVERIFY(!item.SetModificationDate(Date::FromFields(2001, 1, 1), &error));
      QVERIFY(!error.isEmpty());
    }
  }

  // A dropped item's folder is resolved once; the item itself stays as it is.
  void inRealFolder() {
    TempTree t;
    t.File("real/f", "x");
    t.Link("via", t.Path("real"));
    QCOMPARE(FolderItem::InRealFolder(t.Path("via/f")).AbsolutePath(),
             QFileInfo(t.Path("real/f")).canonicalFilePath());
    const FolderItem link = FolderItem::InRealFolder(t.Path("via"));
    QVERIFY(link.Alias());
    QCOMPARE(link.Name(), QStringLiteral("via"));
    QCOMPARE(FolderItem::InRealFolder("/").AbsolutePath(), QStringLiteral("/"));
  }

  // Reads and writes reach an item only through the folders it was listed in, whichever of
  // the kernel's calls are there. A listed folder swapped for a link, or moved away with another
  // real folder moved in under its name: the items listed in it are not reached through the
  // newcomer, by any call, and the folder's own item is not the newcomer either. A run that
  // holds the listed folder open keeps reaching it.
  void folderSwapped_data() {
    QTest::addColumn<bool>("link");   // the newcomer: a link, or another folder
    QTest::addColumn<bool>("openat2");
    QTest::addColumn<bool>("xattrAt");
    QTest::addColumn<bool>("procFd");
    QTest::newRow("link, every call") << true << true << true << true;
    QTest::newRow("link, no openat2") << true << false << true << true;
    QTest::newRow("link, no xattr calls by folder") << true << true << false << true;
    QTest::newRow("link, no /proc either") << true << true << false << false;
    QTest::newRow("link, none") << true << false << false << false;
    QTest::newRow("folder, openat2") << false << true << true << true;
    QTest::newRow("folder, component by component") << false << false << true << true;
  }
  void folderSwapped() {
    QFETCH(bool, link);
    QFETCH(bool, openat2);
    QFETCH(bool, xattrAt);
    QFETCH(bool, procFd);
    FolderItemSeams::SetKernelCalls(openat2, xattrAt, procFd);
    TempTree t;
    t.File("t/a/f", "x");
    t.File("outside/f", "x");
    QVERIFY(t.SetModified("outside/f", 1000000000));
    const Date when = Date::FromFields(2005, 5, 5, 5, 5, 5);
    const QString replaced = link ? FolderAccess::ReplacedByLinkText() : FolderAccess::ReplacedByFolderText();

    // Listed as the intake lists: the folder through its parent, then its contents.
    FolderAccess held;
    FolderItem top(t.Path("t"));
    QVERIFY(top.ReadListing(held) && top.Count() == 1);
    FolderItem a = top.TrueItem(1);
    QVERIFY(a.ReadListing(held) && a.Count() == 1);
    FolderItem f = a.TrueItem(1);
    QVERIFY(f.ReadStatus(held));
    QString error;
    QVERIFY2(f.SetCreationDate(when, &error, &held), qPrintable(error));
    QCOMPARE(FolderItem(t.Path("t/a/f")).CreationDate().SQLDateTime(), when.SQLDateTime());

    QVERIFY(QDir(t.Path("t")).rename("a", "a.real"));
    if (link)
      t.Link("t/a", t.Path("outside"));
    else
      QVERIFY(QDir().rename(t.Path("outside"), t.Path("t/a")));
    const QString outside = link ? t.Path("outside") : t.Path("t/a");
    const qint64 newcomerModified = lstatMtime(t.Path("t/a"));

    // A new run: the folder is not entered, by any call.
    FolderAccess fresh;
    QVERIFY(!f.Reread(fresh, &error));
    QCOMPARE(error, replaced);
    QVERIFY(!f.SetModificationDate(when, &error, &fresh));
    QCOMPARE(error, replaced);
    for (FolderAccess* access : {&fresh, static_cast<FolderAccess*>(nullptr)}) {
      QVERIFY(!f.SetCreationDate(when, &error, access));
      QCOMPARE(error, replaced);
    }
    QVERIFY(!f.ReadStatus(fresh));
    QCOMPARE(f.LastError(), replaced);
    // Nor is the listed folder's own item the newcomer: not read, listed or written.
    QVERIFY(!a.Reread(fresh, &error));
    QCOMPARE(error, replaced);
    QVERIFY(!a.ReadListing(fresh, &error));
    QCOMPARE(error, replaced);
    QVERIFY(!a.SetModificationDate(when, &error, &fresh));
    QCOMPARE(error, replaced);
    QVERIFY(!a.SetCreationDate(when, &error, &fresh));
    QCOMPARE(error, replaced);

    // A run that holds the folder already keeps reaching the folder it listed, or refuses.
    QVERIFY2(f.SetModificationDate(when, &error, &held), qPrintable(error));
    QCOMPARE(lstatMtime(t.Path("t/a.real/f")), when.ToUnixTime());
    const bool reached = f.SetCreationDate(Date::FromFields(2004, 4, 4), &error, &held);
    QCOMPARE(reached, xattrAt || procFd);
    if (!reached) QCOMPARE(error, replaced);
    // Its parent is held as listed, but the name in it leads to the newcomer.
    QVERIFY(!a.SetModificationDate(when, &error, &held));
    QCOMPARE(error, replaced);

    // Nothing outside changed.
    FolderItemSeams::SetKernelCalls(true, true, true);
    QCOMPARE(lstatMtime(outside + "/f"), qint64(1000000000));
    QCOMPARE(lstatMtime(t.Path("t/a")), newcomerModified);
    char buf[32];
    for (const QString& p : {outside, outside + "/f"})
      QVERIFY(::getxattr(QFile::encodeName(p).constData(), FolderItem::CreationDateAttribute, buf, sizeof buf) < 0);
  }

  // One descriptor per folder: a whole tree taken in list order reads and writes correctly.
  void manyFoldersThroughOneAccess() {
    TempTree t;
    QStringList paths;
    for (const char* rel : {"r/f", "r/a/f", "r/a/b/f", "r/a/g", "r/c/f", "r/g"}) paths << t.File(rel, "x");
    FolderAccess access;
    const Date when = Date::FromFields(2001, 2, 3, 4, 5, 6);
    for (const QString& p : paths) {
      FolderItem item(p);
      QString error;
      QVERIFY2(item.Reread(access, &error) && item.SetModificationDate(when, &error, &access), qPrintable(p + error));
      QCOMPARE(lstatMtime(p), when.ToUnixTime());
    }
  }

  void deleteItems() {
    TempTree t;
    t.File("file");
    t.Folder("empty");
    t.File("full/x");
    t.File("target");
    t.Link("link", t.Path("target"));
    QString error;
    for (const char* rel : {"file", "empty", "link"}) {
      FolderItem item(t.Path(rel));
      QVERIFY2(item.Delete(&error), qPrintable(error));
      QVERIFY(!item.Exists());
    }
    QVERIFY(QFileInfo::exists(t.Path("target")));
    QVERIFY(!FolderItem(t.Path("full")).Delete(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo::exists(t.Path("full/x")));
  }
};

QTEST_GUILESS_MAIN(TestFolderItem)
#include "test_platform_folderitem.moc"
