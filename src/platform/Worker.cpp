#include "platform/Worker.h"

#include <chrono>

using SteadyClock = std::chrono::steady_clock;

struct Worker::State {
  Worker* owner = nullptr;
  Task task;
  std::coroutine_handle<> resumePoint;  // the innermost coroutine, suspended at a yield
  bool running = false;
  bool draining = false;                // Wait: yields cost nothing until the body ends
  quint64 generation = 0;               // a queued slice of an older generation does nothing
  SteadyClock::time_point sliceStart;
  unsigned pointsUnlooked = 0;          // yield points passed since the clock was read
};

namespace {
// The worker whose body is running right now on this thread (nullptr outside any body).
thread_local Worker::State* gCurrent = nullptr;
int gSliceMs = 10;

struct CurrentScope {
  Worker::State* previous;
  explicit CurrentScope(Worker::State* s) : previous(gCurrent) { gCurrent = s; }
  ~CurrentScope() { gCurrent = previous; }
};
}  // namespace

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (mH) mH.destroy();
    mH = std::exchange(o.mH, {});
  }
  return *this;
}

Task::~Task() {
  if (mH) mH.destroy();
}

std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<> awaiting) noexcept {
  mH.promise().continuation = awaiting;
  return mH;  // start the nested body now, on the same stack of resumptions
}

void Task::await_resume() {
  if (mH && mH.promise().error) std::rethrow_exception(std::exchange(mH.promise().error, {}));
}

void Task::RunToCompletion() {
  if (Done()) { await_resume(); return; }
  CurrentScope scope(nullptr);
  mH.resume();
  await_resume();
}

Worker::Worker(QObject* parent) : QObject(parent), mState(new State) { mState->owner = this; }

Worker::~Worker() {
  mState->generation++;
  delete mState;  // destroys a suspended body with all its nested frames
}

bool Worker::IsRunning() const { return mState->running; }

void Worker::SetSliceMilliseconds(int ms) { gSliceMs = ms < 0 ? 0 : ms; }

namespace {
void scheduleSlice(Worker::State* s);

// Ends a body that has run to its end; what it threw goes on up to whoever resumed it (the
// event loop's notify, or Wait's caller).
void finish(Worker::State* s) {
  s->running = false;
  s->draining = false;
  s->resumePoint = {};
  std::exception_ptr error;
  if (auto h = s->task.handle()) error = std::exchange(h.promise().error, {});
  s->task = Task();
  emit s->owner->Finished();
  if (error) std::rethrow_exception(error);
}

void runSlice(Worker::State* s) {
  if (!s->running || !s->resumePoint) return;
  {
    CurrentScope scope(s);
    s->sliceStart = SteadyClock::now();
    std::exchange(s->resumePoint, {}).resume();
  }
  if (s->task.Done()) finish(s);
}

void scheduleSlice(Worker::State* s) {
  const quint64 gen = s->generation;
  QMetaObject::invokeMethod(
      s->owner, [s, gen] { if (s->generation == gen) runSlice(s); }, Qt::QueuedConnection);
}
}  // namespace

void Worker::Run(Body body) {
  if (mState->running || !body) return;  // one body at a time
  mState->task = body();
  if (!mState->task.handle()) return;
  mState->running = true;
  mState->draining = false;
  mState->generation++;
  mState->resumePoint = mState->task.handle();
  scheduleSlice(mState);
}

void Worker::Wait() {
  State* s = mState;
  if (!s->running || gCurrent == s) return;  // a body cannot wait for itself
  s->generation++;                           // the queued slice is not needed any more
  s->draining = true;
  {
    CurrentScope scope(s);
    while (!s->task.Done() && s->resumePoint) std::exchange(s->resumePoint, {}).resume();
  }
  finish(s);
}

bool Worker::YieldAwaiter::await_ready() const noexcept {
  State* s = gCurrent;
  if (!s || s->draining) return true;
  if (gSliceMs == 0) return false;
  // A yield point comes after every item, and reading the clock costs about as much as a cheap
  // item: it is looked at every few points.
  constexpr unsigned PointsPerLook = 8;
  if (!lookNow && ++s->pointsUnlooked < PointsPerLook) return true;
  s->pointsUnlooked = 0;
  return SteadyClock::now() - s->sliceStart < std::chrono::milliseconds(gSliceMs);
}

void Worker::YieldAwaiter::await_suspend(std::coroutine_handle<> h) noexcept {
  State* s = gCurrent;
  s->resumePoint = h;
  scheduleSlice(s);
}
