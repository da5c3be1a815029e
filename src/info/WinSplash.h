#pragma once
// The splash window that stands on the screen while the program starts: picture, name,
// version line, notice and, in its progress form, the current start-up step above a bar.
// Made anew at every start; Close destroys it.
#include <QFont>
#include <QWidget>
#include <functional>

#include "platform/WindowBuilder.h"

class QLabel;
class QProgressBar;

class WinSplash : public QWidget {
  Q_OBJECT
public:
  WinSplash();

  // Hides the activity line and the bar, places the texts (progress form: true) and shows it.
  void Show(bool progressForm);
  // Shows the step's text and the bar; a negative value makes the bar indeterminate.
  void UpdateProgress(const QString& activity, int value);

  // The largest size from start down to 13 at which text is narrower than width, or 12.
  // measure gives the text's width for a font; the default measures with the window's font.
  static int FitTextSize(const QString& text, qreal width, const QFont& start,
                         const std::function<qreal(const QFont&)>& measure = {});

  QWidget* cvSplashIcon = nullptr;
  QLabel* StatAppName = nullptr;
  QLabel* StatAppNotice = nullptr;
  QLabel* StatAppVersion = nullptr;
  QProgressBar* pProgress = nullptr;
  QLabel* StatActivity = nullptr;

private:
  void Event_Open();
  WindowBuilder mUi;
};
