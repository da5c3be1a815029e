#pragma once
// Reads a dropped item through the intake as the window does (default filters, depth 0), on a
// worker that runs to its end, handing every listed item to the callback.
#include "engine/Intake.h"

#include <functional>

void ReadThroughIntake(const QString& path, const std::function<void(const FolderItem&, int depth)>& add);
