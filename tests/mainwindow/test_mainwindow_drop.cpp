// Drops on the main window as a file manager sends them: names that are not UTF-8 reach the file
// system byte for byte, and the dropped URLs are copied while the drop event is delivered, so a
// drag source that goes away right after the drop loses nothing.
#include "MainWindowFixture.h"
#include "app/App.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "support/RepeatedHour.h"
#include "support/TempTree.h"
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MainWindowFixture;

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The data of a drag source that can be told to answer only a number of transfers more, as
// one does that closes right after the drop is accepted.
class SourceData : public QMimeData {
public:
  explicit SourceData(QByteArray uris) : mUris(std::move(uris)) {}
  int transfersLeft = -1;   // -1: no limit
  mutable int transfers = 0;
  QStringList formats() const override { return {kUriList}; }
  bool hasFormat(const QString& type) const override { return type == kUriList; }

protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type != kUriList || transfersLeft == 0) return {};
    ++transfers;
    if (transfersLeft > 0) --const_cast<SourceData*>(this)->transfersLeft;
    return mUris;
  }

private:
  QByteArray mUris;
};

// The drag enters the group; true when the group takes it.
bool Enter(QWidget* group, QMimeData* data) {
  QDragEnterEvent enter(QPoint(group->width() / 2, 12), Qt::CopyAction, data, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(group, &enter);
  return enter.isAccepted();
}

// Moves the drag over the group once; true when the group would take it there.
bool MoveOver(QWidget* group, QMimeData* data, int y) {
  QDragMoveEvent move(QPoint(group->width() / 2, y), Qt::CopyAction, data, Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(group, &move);
  return move.isAccepted();
}

// Drags the data over the group and drops it there; true when the drop was taken.
bool DropOn(QWidget* group, QMimeData* data, int transfersAtDrop = -1) {
  const QPoint at(group->width() / 2, 12);
  if (!Enter(group, data)) return false;
  if (auto* source = dynamic_cast<SourceData*>(data)) {
    source->transfersLeft = transfersAtDrop;
    source->transfers = 0;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(group, &drop);
  return drop.isAccepted();
}

}  // namespace

class TestMainwindowDrop : public QObject {
  Q_OBJECT

  Seams::Script mScript;
  std::unique_ptr<Seams::ScriptGuard> mGuard;
  winMain* w = nullptr;
  TempTree* mTree = nullptr;
  QByteArray mRoot;   // the tree's root as the file system spells it

  QList<QByteArray> mMade;   // removed by hand: QDir cannot spell these names

  // Makes an item named with raw bytes below the root; a trailing "/" makes a folder.
  bool Make(const QByteArray& rel, qint64 modified) {
    const bool folder = rel.endsWith('/');
    const QByteArray path = mRoot + '/' + (folder ? rel.chopped(1) : rel);
    if (folder ? ::mkdir(path.constData(), 0755) != 0 : !MakeFile(path)) return false;
    mMade.prepend(path);
    return Touch(rel, modified);
  }
  bool Touch(const QByteArray& rel, qint64 modified) {
    const QByteArray path = mRoot + '/' + (rel.endsWith('/') ? rel.chopped(1) : rel);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(modified), 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
  }
  static bool MakeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
  }
  QByteArray Url(const QByteArray& prefix, const QByteArray& encodedName) const {
    return prefix + mRoot.toPercentEncoding("/") + '/' + encodedName;
  }
  bool WaitForReader() {
    return QTest::qWaitFor([this] { return !w->threadReadFolderItems.IsRunning(); }, 20000);
  }
  QStringList MessagesShown() {
    QTest::qWait(1);   // the reader's message comes from the event loop once it has ended
    QStringList texts;
    for (const auto& box : mScript.msgBoxes) texts << box.text;
    return texts;
  }

private slots:
  void init() {
    mScript = Seams::Script();
    mGuard = std::make_unique<Seams::ScriptGuard>(mScript);
    mTree = new TempTree;
    QVERIFY(mTree->IsValid());
    mRoot = QFile::encodeName(mTree->Root());
    w = Opened();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->chkFiles->setChecked(true);
    w->chkFolders->setChecked(true);
    w->chkHidden->setChecked(true);
    w->chkContents->setChecked(true);
  }
  void cleanup() {
    Clock::SetNowUnixSource({});
    delete w;
    w = nullptr;
    for (const QByteArray& path : mMade)
      if (::unlink(path.constData()) != 0) ::rmdir(path.constData());
    mMade.clear();
    delete mTree;
    mTree = nullptr;
    mGuard.reset();
  }

  // A file named with the bytes FF FE and a folder named with a Latin-1 byte, dropped as a file
  // manager spells them; the folder's contents are listed as well.
  void namesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("file:///") << QByteArray("file://");
    QTest::newRow("file://localhost/") << QByteArray("file://localhost");
    QTest::newRow("file:/") << QByteArray("file:");
  }
  void namesThatAreNotUtf8() {
    QFETCH(QByteArray, prefix);
    QVERIFY(Make("bad\xFF\xFEname.txt", 1000000000));
    QVERIFY(Make("caf\xE9/", 1100000000));
    QVERIFY(Make("caf\xE9/inner\xFF.txt", 1200000000));
    QVERIFY(Touch("caf\xE9/", 1100000000));

    SourceData data(Url(prefix, "bad%FF%FEname.txt") + "\r\n# a comment line\r\n" +
                    Url(prefix, "caf%E9") + "\r\n");
    QVERIFY(DropOn(w->GroupFiles, &data));
    QVERIFY(WaitForReader());
    QCOMPARE(MessagesShown(), QStringList());

    FileListModel* model = w->fileModel();
    model->Flush();
    QCOMPARE(model->ListCount(), 3);
    const qint64 stamps[] = {1000000000, 1100000000, 1200000000};
    for (int row = 0; row < 3; ++row) {
      QVERIFY(model->RowTag(row).Exists());
      QCOMPARE(model->Depth(row), row == 2 ? 1 : 0);
      QCOMPARE(model->Cell(row, 1), Date::FromUnixTime(stamps[row]).SQLDateTime());
    }
  }

  // A file on another machine is not a file here: the drag is refused.
  void anotherMachinesFileIsRefused() {
    QVERIFY(Make("plain.txt", 1000000000));
    SourceData data(Url("file://elsewhere.example", "plain.txt") + "\r\n");
    QVERIFY(!DropOn(w->GroupFiles, &data));
    QCOMPARE(w->fileModel()->ListCount(), 0);
  }

  // A drag is judged when it enters, from its first local file (here after a comment and a
  // file on another machine); while it moves over the group the URLs are neither fetched from
  // the source nor decoded again, and the drop then takes the whole list. A refused drag stays
  // refused while it moves, and a group disabled under a drag stops taking it.
  void dragMovesReuseTheAnswerOfTheEnter() {
    QVERIFY(Make("one.txt", 1000000000));
    QVERIFY(Make("two.txt", 1000000000));
    SourceData data("# from a file manager\r\n" + Url("file://elsewhere.example", "x.txt") +
                    "\r\n" + Url("file://", "one.txt") + "\r\n" + Url("file://", "two.txt") +
                    "\r\n");
    QVERIFY(Enter(w->GroupFiles, &data));
    QVERIFY(data.transfers >= 1);
    data.transfers = 0;
    for (int y = 12; y < 200; y += 20) QVERIFY(MoveOver(w->GroupFiles, &data, y));
    QCOMPARE(data.transfers, 0);
    QDropEvent drop(QPointF(w->GroupFiles->width() / 2, 200), Qt::CopyAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(data.transfers, 1);
    QVERIFY(WaitForReader());
    w->fileModel()->Flush();
    QCOMPARE(w->fileModel()->ListCount(), 2);

    SourceData remote(Url("file://elsewhere.example", "one.txt") + "\r\n");
    QVERIFY(!Enter(w->GroupFiles, &remote));
    remote.transfers = 0;
    QVERIFY(!MoveOver(w->GroupFiles, &remote, 40));
    QCOMPARE(remote.transfers, 0);

    QVERIFY(Enter(w->GroupFiles, &data));
    w->GroupFiles->setEnabled(false);
    QVERIFY(!MoveOver(w->GroupFiles, &data, 40));
    w->GroupFiles->setEnabled(true);
  }

  // The source answers one transfer at the drop and is gone once the event has returned: the
  // list is filled from the copy made during the event.
  void urlsAreCopiedDuringTheDrop() {
    QVERIFY(Make("one.txt", 1000000000));
    QVERIFY(Make("two\xFF.txt", 1000000000));
    auto* data = new SourceData(Url("file://", "one.txt") + "\r\n" + Url("file://", "two%FF.txt") + "\r\n");
    QVERIFY(DropOn(w->GroupFiles, data, 1));
    QCOMPARE(data->transfers, 1);
    delete data;
    QVERIFY(WaitForReader());
    QCOMPARE(MessagesShown(), QStringList());
    w->fileModel()->Flush();
    QCOMPARE(w->fileModel()->ListCount(), 2);
    QVERIFY(w->fileModel()->RowTag(1).Exists());
  }

  // On "New date:" such an item's modification date becomes the new date.
  void newDateFromANameThatIsNotUtf8() {
    QVERIFY(Make("d\xE9j\xE0.txt", 1000000000));
    SourceData data(Url("file://", "d%E9j%E0.txt") + "\r\n");
    QVERIFY(DropOn(w->GroupNewDate, &data, 1));
    QCOMPARE(w->d.ToUnixTime(), qint64(1000000000));
  }

  // In the second pass of the repeated autumn hour, the date dropped on "New date:" and the
  // current system time are the instants Go writes, not the hour before them.
  void repeatedHourThroughTheWindow() {
    const RepeatedHour r = FindRepeatedHour();
    if (!r.found) QSKIP("this zone has no repeated hour");
    QVERIFY(Make("source.txt", r.second));
    QVERIFY(Make("target.txt", r.second + 5 * 3600));
    const QByteArray target = mRoot + "/target.txt";
    w->fileModel()->AddItem(FolderItem::FromNativePath(target), 0);
    w->UpdateFileCount();
    w->chkCreationDate->setChecked(false);
    w->chkModificationDate->setChecked(true);
    auto go = [&] {
      QTest::mouseClick(w->pbGo, Qt::LeftButton);
      QVERIFY(QTest::qWaitFor([this] { return !w->threadChangeDate.IsRunning(); }, 20000));
      for (const auto& box : mScript.msgBoxes) QCOMPARE(box.title, QString("Caution"));
    };
    auto written = [&] { return FolderItem::FromNativePath(target).ModificationDate().ToUnixTime(); };

    SourceData source(Url("file://", "source.txt") + "\r\n");
    QVERIFY(DropOn(w->GroupNewDate, &source));
    QCOMPARE(w->d.ToUnixTime(), r.second);
    go();
    QCOMPARE(written(), r.second);

    QVERIFY(Touch("target.txt", r.second + 5 * 3600));
    w->rbtnDateMode(2)->setChecked(true);
    w->rbtnTimeMode(2)->setChecked(true);
    Clock::SetNowUnixSource([&r] { return r.second; });
    go();
    Clock::SetNowUnixSource({});
    QCOMPARE(written(), r.second);
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainwindowDrop t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow_drop.moc"
