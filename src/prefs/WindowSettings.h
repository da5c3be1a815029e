#pragma once
// A window's geometry as stored in the preferences; -1 in a field means "not stored".
#include <QtGlobal>

struct WindowSettings {
  qint32 Top = -1;
  qint32 Left = -1;
  qint32 Width = -1;
  qint32 Height = -1;
};
