#pragma once
// Resize locks: a control keeps its distance to the edges of its parent that it is locked to.
// Locked to two opposite edges it stretches; locked only to the right (or bottom) edge it
// moves; otherwise it stays where it is.
#include <QWidget>

namespace Anchor {
// Attaches the locks (Lock:: flags of WindowBuilder.h) to a child widget; calling it again
// replaces them. Lock::Left | Lock::Top (the default of a layout) needs no attaching.
void Attach(QWidget* child, unsigned locks);
}
