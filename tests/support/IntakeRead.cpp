/*
 * Runs Intake::ReadItem on a path inside a Worker, with default filters at depth 0. A local Sink
 * passes each listed item and its depth to the callback and never cancels. The call then blocks
 * for up to 20 seconds until the worker reports Finished.
 */
#include "support/IntakeRead.h"
#include "platform/Worker.h"

#include <QSignalSpy>

void ReadThroughIntake(const QString& path, const std::function<void(const FolderItem&, int)>& add) {
  class Rows : public Intake::Sink {
  public:
    explicit Rows(const std::function<void(const FolderItem&, int)>& a) : add(a) {}
    const std::function<void(const FolderItem&, int)>& add;
    void AddItem(const FolderItem& item, int depth) override { add(item, depth); }
    bool Cancelled() const override { return false; }
  } rows(add);
  Intake::Unreadable unreadable;
  Worker worker;
  // The spy is made before Run, so a Finished signal emitted during Run is not missed. When it has
  // already been seen, or the worker is no longer running, no wait happens.
  QSignalSpy finished(&worker, &Worker::Finished);
  worker.Run([&] {
    return Intake::ReadItem(FolderItem::InRealFolder(path), Intake::Filters{}, 0, rows, unreadable);
  });
  if (worker.IsRunning() && finished.isEmpty()) finished.wait(20000);
}
