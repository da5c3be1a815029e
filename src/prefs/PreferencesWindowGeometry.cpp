// The window side of the geometry record: frame position and size of a top-level window.
#include "platform/Seams.h"
#include "prefs/Preferences.h"
#include <QWidget>

// Reads a window's frame position and size into a WindowSettings, or applies one back as
// PlanWindowSettings decides for the current screens' available areas and the window's size
// limits. A null window gives an all -1 record or is left alone.
WindowSettings Preferences::CreateWindowSettings(const QWidget* window) {
  WindowSettings s;
  if (!window) return s;
  const QPoint pos = window->pos();
  s.Top = pos.y();
  s.Left = pos.x();
  s.Width = window->width();
  s.Height = window->height();
  return s;
}

void Preferences::ApplyWindowSettings(const WindowSettings& settings, QWidget* window) {
  if (!window) return;
  const WindowPlan plan = PlanWindowSettings(settings, ScreenAvailableAreas(),
                                             window->minimumWidth(), window->maximumWidth(),
                                             window->minimumHeight(), window->maximumHeight());
  if (plan.move) window->move(plan.left, plan.top);
  if (plan.setWidth || plan.setHeight) {
    // A dimension the plan does not set keeps the window's current value, so one resize covers
    // both cases.
    window->resize(plan.setWidth ? plan.width : window->width(),
                   plan.setHeight ? plan.height : window->height());
  }
}
