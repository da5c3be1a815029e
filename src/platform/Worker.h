#pragma once
// Cooperative worker threads: a worker runs a C++20 coroutine on the GUI thread. A yield point
// (co_await Worker::Yield()) hands control back to the event loop once the current time slice
// (about 10 ms) is used up, and costs almost nothing otherwise. Nested coroutines are Tasks
// that are co_awaited, so a recursive walk can yield at every item.
// No worker calls processEvents, and no nested event loop is started.
#include <QObject>
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

class Task {
public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;
  Task() = default;
  explicit Task(Handle h) : mH(h) {}
  Task(Task&& o) noexcept : mH(std::exchange(o.mH, {})) {}
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  ~Task();
  // Awaiting a Task runs it as a nested call of the awaiting coroutine.
  bool await_ready() const noexcept { return !mH || mH.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept;
  void await_resume();
  Handle handle() const { return mH; }
  bool Done() const { return !mH || mH.done(); }
  // Runs the task right here to its end, its yields costing nothing (for code outside a
  // worker, and for tests). Rethrows what the task threw.
  void RunToCompletion();

private:
  Handle mH;
};

struct Task::promise_type {
  std::coroutine_handle<> continuation;  // the awaiting coroutine, resumed when this one ends
  std::exception_ptr error;

  Task get_return_object() { return Task(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto c = h.promise().continuation;
      return c ? c : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

class Worker : public QObject {
  Q_OBJECT
public:
  explicit Worker(QObject* parent = nullptr);
  ~Worker() override;

  using Body = std::function<Task()>;
  // Starts the body; the first slice runs from the event loop and Run returns at once.
  // Ignored while a body is running. An exception the body does not catch ends it (Finished is
  // emitted) and goes on out of the event-loop callback, to the application's notify().
  void Run(Body body);
  bool IsRunning() const;

  // Runs the suspended body to its end right here, without yielding to the event loop.
  // Callers first set the flag that makes the body stop at its next item.
  void Wait();

  // The awaitable yield point. Suspends only when the slice is used up.
  struct YieldAwaiter {
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h) noexcept;
    void await_resume() const noexcept {}
    bool lookNow = false;
  };
  static YieldAwaiter Yield() { return {}; }
  // The same, looking at the clock at once: for a point after a step that may be long.
  static YieldAwaiter YieldAfterLongStep() { return {true}; }

  static void SetSliceMilliseconds(int ms);

  struct State;  // the running body and its slice; internal

signals:
  void Finished();

private:
  State* mState;
};
