#pragma once
// A window's geometry as stored in the preferences; -1 in a field means "not stored".
#include <QtGlobal>

struct WindowSettings {
  qint32 Top = -1;
  qint32 Left = -1;
  qint32 Width = -1;
  qint32 Height = -1;
};

class QWidget;
// Capture and restore a window's geometry (the same as Preferences::CreateWindowSettings and
// Preferences::ApplyWindowSettings).
WindowSettings CreateWindowSettings(const QWidget* window);
void ApplyWindowSettings(const WindowSettings& settings, QWidget* window);
