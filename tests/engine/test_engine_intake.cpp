// The intake's walk over real folders into a recording sink: the filters, the order and depth
// of the rows, the unreadable items and their message, and a stop after the child under way.
#include "engine/Intake.h"
#include "support/TempTree.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Records "depth:path relative to root" of every row; cancels once it holds cancelAt rows.
class RecordingSink : public Intake::Sink {
public:
  explicit RecordingSink(QString root) : mRoot(std::move(root)) {}
  QStringList rows;
  int cancelAt = -1;
  void AddItem(const FolderItem& item, int depth) override {
    const QString path = item.AbsolutePath();
    rows << QString("%1:%2").arg(depth).arg(path == mRoot ? QString(".") : path.mid(mRoot.size() + 1));
  }
  bool Cancelled() const override { return cancelAt >= 0 && rows.size() >= cancelAt; }

private:
  QString mRoot;
};

// Reads the items one after the other, as the reader worker does. A coroutine of its own, not a
// lambda: its parameters live in its frame, a lambda's captures would not outlive Run.
Task ReadEach(QStringList paths, Intake::Filters filters, Intake::Sink& sink,
              Intake::Unreadable& unreadable) {
  for (const QString& p : paths) co_await Intake::ReadItem(FolderItem(p), filters, 0, sink, unreadable);
}

void ReadAll(const QStringList& paths, const Intake::Filters& filters, Intake::Sink& sink,
             Intake::Unreadable& unreadable) {
  Worker worker;
  QSignalSpy finished(&worker, &Worker::Finished);
  worker.Run([&] { return ReadEach(paths, filters, sink, unreadable); });
  if (worker.IsRunning() && finished.isEmpty()) finished.wait(20000);
}

}  // namespace

Q_DECLARE_METATYPE(Intake::Filters)

class TestEngineIntake : public QObject {
  Q_OBJECT
private slots:
  void filters_data() {
    QTest::addColumn<Intake::Filters>("filters");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("everything, in pre-order")
        << Intake::Filters{}
        << QStringList{"0:.", "1:.hiddendir", "2:.hiddendir/seen.txt", "1:file.txt",
                       "1:linkdir", "1:sub", "2:sub/inner.txt"};
    QTest::newRow("a hidden folder without a row still gives its visible contents")
        << Intake::Filters{.aliases = false, .hidden = false}
        << QStringList{"0:.", "2:.hiddendir/seen.txt", "1:file.txt", "1:sub",
                       "2:sub/inner.txt"};
    QTest::newRow("aliases only: a link to a folder is never entered")
        << Intake::Filters{.files = false, .folders = false} << QStringList{"1:linkdir"};
    QTest::newRow("no contents") << Intake::Filters{.contents = false} << QStringList{"0:."};
  }
  void filters() {
    QFETCH(Intake::Filters, filters);
    QFETCH(QStringList, rows);
    TempTree tree;
    tree.File("file.txt");
    tree.File(".hiddendir/seen.txt");
    tree.File("sub/inner.txt");
    tree.Link("linkdir", "sub");
    RecordingSink sink(tree.Root());
    Intake::Unreadable unreadable;
    ReadAll({tree.Root()}, filters, sink, unreadable);
    QCOMPARE(sink.rows, rows);
    QCOMPARE(unreadable.Count(), 0);
    QCOMPARE(unreadable.Text(), QString());
  }

  // Every item that is gone is counted; the message names the first five.
  void unreadableItems() {
    TempTree tree;
    QStringList paths{tree.File("here")};
    for (int i = 1; i <= 7; ++i) paths << tree.Path(QString("gone-%1").arg(i));
    RecordingSink sink(tree.Root());
    Intake::Unreadable unreadable;
    ReadAll(paths, {}, sink, unreadable);
    QCOMPARE(sink.rows, QStringList{"0:here"});
    QCOMPARE(unreadable.Count(), 7);
    const QStringList lines = unreadable.Text().split('\n');
    QCOMPARE(lines.first(), QString("7 items could not be read:"));
    for (int i = 1; i <= 7; ++i)
      QCOMPARE(lines.contains(tree.Path(QString("gone-%1").arg(i)) + ": not found"), i <= 5);
    QCOMPARE(lines.last(), QString("... and 2 more items."));

    unreadable.Clear();
    QCOMPARE(unreadable.Count(), 0);
    QCOMPARE(unreadable.Text(), QString());
  }

  // The walk looks at the sink after each child: the child under way is finished, no other.
  void stopsAfterTheChildUnderWay() {
    TempTree tree;
    for (const char* name : {"a", "b", "c", "d"}) tree.File(QString("f/") + name);
    tree.File("f/b2/x");
    RecordingSink sink(tree.Root());
    sink.cancelAt = 3;
    Intake::Unreadable unreadable;
    ReadAll({tree.Path("f")}, {}, sink, unreadable);
    QCOMPARE(sink.rows, (QStringList{"0:f", "1:f/a", "1:f/b"}));
  }
};

QTEST_GUILESS_MAIN(TestEngineIntake)
#include "test_engine_intake.moc"
