#pragma once
// winPrefs: the Preferences window with the program's three options. It shows App's values
// when it opens; OK stores the boxes in App, rebuilds the file list's columns and writes the
// preferences; Cancel and the close box change nothing. Shown on its own (show()) or as a
// window-modal sheet on the main window (ShowWithin).
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class WindowBuilder;

class winPrefs : public QDialog {
  Q_OBJECT
public:
  // The open Preferences window, or a new one when none is open.
  static winPrefs* instance();
  static winPrefs* existing();
  ~winPrefs() override;

  // Attached to the given window as a sheet; returns at once.
  void ShowWithin(QWidget* window);

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QGroupBox* GroupMisc = nullptr;
  QCheckBox* chkShowDateColumns = nullptr;
  QCheckBox* chkShowWarning = nullptr;
  QCheckBox* chkUpdateCheck = nullptr;

  void btnOK_Action();
  void btnCancel_Action();
  void chkShowWarning_Action();
  void Event_Open();
  void SetGUI();
  void GetGUI();

private:
  winPrefs();
  bool GUISet = false;
  WindowBuilder* mUi = nullptr;
};
