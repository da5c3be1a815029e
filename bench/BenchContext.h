#pragma once
// What a phase of datovane-bench gets: the tree on disk, the real main window and a way to run
// and report one timed phase.
#include "platform/Seams.h"
#include <QString>
#include <functional>

class winMain;

struct BenchContext {
  QString treePath;        // the temporary tree (folders of 100 files)
  int fileCount = 0;       // files in the tree
  int itemCount = 0;       // files, folders and the tree's own folder
  winMain* window = nullptr;
  Seams::Script* script = nullptr;   // answers for message boxes shown during a phase

  // Runs one phase: start() begins it, then the event loop runs until done() is true. Prints
  // "phase <name>: items <items>, <s> s, longest stall <ms> ms, peak RSS <MB> MB" and returns
  // the seconds taken (negative when the phase did not finish within timeoutSeconds).
  std::function<double(const QString& name, int items, const std::function<void()>& start,
                       const std::function<bool()>& done)>
      RunPhase;
};

// The change-run phases (Go and the Special commands over the listed tree).
void RunChangePhases(BenchContext& context);

// The floor: exactly the system calls a run needs for each item of the tree (every folder opened
// once, each item reached by name inside it), for both dates or the modification date only.
// Returns the seconds taken, negative when a call failed; *items gets the items done.
double FloorSeconds(const QString& tree, bool both, int* items = nullptr);
