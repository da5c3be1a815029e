#pragma once
// AboutWindow: the program's icon, name, version, notice and credits, with the framework's
// badge at the bottom; a click on the badge opens the Qt project's page. One instance, created
// on first use; closing it ends the instance.
#include "platform/Menus.h"
#include <QMainWindow>
#include <QPixmap>

class QLabel;
class QTextEdit;
class WindowBuilder;

// A canvas that shows a backdrop picture at its top-left corner and reports mouse presses.
class BackdropCanvas : public QWidget {
  Q_OBJECT
public:
  explicit BackdropCanvas(QWidget* parent = nullptr);
  void SetBackdrop(const QPixmap& picture);
  // Returning true takes the press, so the release comes here wherever it happens.
  std::function<bool(int x, int y)> onMouseDown;
  std::function<void(int x, int y)> onMouseUp;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  QPixmap mBackdrop;
  bool mPressed = false;
};

class AboutWindow : public QMainWindow, public MenuHandler {
  Q_OBJECT
public:
  // The open About window, or a new one, set up with its credits.
  static AboutWindow* instance();
  static AboutWindow* existing();
  ~AboutWindow() override;

  // Sets the window up (again) and shows it in front.
  void Show(bool credits = true);

  BackdropCanvas* AppIconCanvas = nullptr;
  QLabel* StatAppName = nullptr;
  QLabel* StatAppVersion = nullptr;
  QTextEdit* EditAppCredits = nullptr;
  QLabel* StatAppNotice = nullptr;
  BackdropCanvas* CvIconCanvas = nullptr;

  bool CvIconCanvas_MouseDown(int x, int y);
  void CvIconCanvas_MouseUp(int x, int y);
  bool FileCloseWindow_Action();
  bool HandleMenu(const QString& item) override;
  // Showing the open window again (a further About command) sets it up again.
  void setVisible(bool visible) override;

  // The credits in the tag notation, lines separated by carriage returns.
  static QString CreditsText();
  // The page the badge opens.
  static QString VendorUrl();

protected:
  void changeEvent(QEvent* event) override;
  void SetCreditsFieldText(const QString& text, bool styled);
  void SetupWindow();
  bool UseCredits = true;

private:
  AboutWindow();
  // The labels stand on the window's own background: black where it is light, a light text
  // where the palette makes it dark.
  void ApplyLabelColours();
  WindowBuilder* mUi = nullptr;
};
