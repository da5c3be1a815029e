#pragma once
// winMain: the program's one document window and the state shared by the date entry, the
// change engine, the file list, the settings files and the date sheet.
//
// Several helpers of the window live in their own source files (winMain_*.cpp). Each section
// below names the file that implements it; add members only to your own section.
#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/Worker.h"
#include <QList>
#include <QMainWindow>
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;
class NumberField;
class ButtonCanvas;
class UpDownArrows;
class FileListBox;
class FileListModel;
class DropGroupBox;

enum class DateTimeMode : int { Absolute = 0, Offset = 1, CurrentSystem = 2 };
namespace RunKind {
enum : int {
  Apply = 0,
  FoldersToNewest = 1,
  UpDateAll = 2,
  BackDateAll = 3,
  SetModificationToCreation = 4,
  SetCreationToModification = 5,
};
}

class winMain : public QMainWindow {
  Q_OBJECT
public:
  // The one main window; created (and opened) on first use.
  static winMain* instance();
  // The window if it exists, without creating it.
  static winMain* existing();
  ~winMain() override;

  // ---- State (winMain.cpp) ----
  Date d;
  bool Cancel = false;
  Date dd;
  int ddSign = 1;
  int dDay = 0;
  QList<FolderItem> DroppedObject;   // empty = nil
  FolderItem LastFile;
  int mMinWidth = 0;
  int RunMode = 0;
  int dMonth = 0;
  int dYear = 0;
  Date FirstDate;
  Date dNow;

  // ---- Controls (winMain_layout.cpp), named exactly as the layout names them ----
  DropGroupBox* GroupListFilter = nullptr;
  QCheckBox* chkFiles = nullptr;
  QCheckBox* chkFolders = nullptr;
  QCheckBox* chkAliases = nullptr;
  QCheckBox* chkHidden = nullptr;
  QCheckBox* chkContents = nullptr;
  DropGroupBox* GroupDateType = nullptr;
  QCheckBox* chkCreationDate = nullptr;
  QCheckBox* chkModificationDate = nullptr;
  DropGroupBox* GroupNewDate = nullptr;
  QCheckBox* chkDate = nullptr;
  QCheckBox* ChkTime = nullptr;
  QWidget* cvsDate = nullptr;
  QWidget* cvsTime = nullptr;
  QLineEdit* stDate = nullptr;
  ButtonCanvas* btnDate = nullptr;
  NumberField* stDay = nullptr;
  NumberField* stMonth = nullptr;
  NumberField* stYear = nullptr;
  UpDownArrows* udDay = nullptr;
  UpDownArrows* udMonth = nullptr;
  UpDownArrows* udYear = nullptr;
  QLabel* lDay = nullptr;
  QLabel* lMonth = nullptr;
  QLabel* lYear = nullptr;
  NumberField* stHour = nullptr;
  NumberField* stMinute = nullptr;
  NumberField* stSecond = nullptr;
  UpDownArrows* udHour = nullptr;
  UpDownArrows* udMinute = nullptr;
  UpDownArrows* udSecond = nullptr;
  NumberField* stHour1 = nullptr;
  NumberField* stMinute1 = nullptr;
  NumberField* stSecond1 = nullptr;
  UpDownArrows* udHour1 = nullptr;
  UpDownArrows* udMinute1 = nullptr;
  UpDownArrows* udSecond1 = nullptr;
  QLineEdit* stPosNeg1 = nullptr;
  UpDownArrows* udPosNeg1 = nullptr;
  DropGroupBox* GroupFiles = nullptr;
  FileListBox* lFiles = nullptr;
  ButtonCanvas* btnDelete = nullptr;
  QPushButton* pbGo = nullptr;
  QProgressBar* prProg = nullptr;
  // Radio-button control arrays, addressed by DateTimeMode index.
  QRadioButton* rbtnDateMode(int index) const { return mDateMode.at(index); }
  QRadioButton* rbtnTimeMode(int index) const { return mTimeMode.at(index); }

  // Worker threads.
  Worker threadReadFolderItems;
  Worker threadChangeDate;
  bool AnyWorkerRunning() const;

  // ---- Date display, validation, enable rules (winMain_entry.cpp) ----
  void UpdateDate();
  void UpdateTime();
  void UpdateDateOffset();
  void UpdateTimeOffset();
  bool ParseDateField(bool showErrors);
  void UpdateGUI();

  // ---- File list (winMain_list.cpp) ----
  void InitializeList();
  void UpdateFileCount();
  Task ReadFolderItem(FolderItem item, bool files, bool folders, bool aliases, bool hidden,
                      bool contents, int depth);
  void DeleteItem(bool reselect);
  FileListModel* fileModel() const { return mFileModel; }

  // ---- Settings files (winMain_settings.cpp) ----
  QString RetrieveSettings();
  void ApplySettings(const QString& text);
  void SaveSettings(bool asDefault);
  void LoadSettings(FolderItem file);   // nil: ask the user
  static bool c_str2bool(const QString& s);
  static QString c_bool2str(bool b);

  // ---- Run start and change engine (winMain_run.cpp) ----
  void Run(int mode);

  // ---- Menu commands (winMain_menus.cpp) ----
  bool FilePreferences_Action();
  bool EditClear_Action();
  bool FileCloseWindow_Action();
  bool FileLoadSettings_Action();
  bool FileSaveSettings_Action();
  bool FileSaveAsDefault_Action();
  bool SpecialFoldersToNewest_Action();
  bool SpecialUpDateAll_Action();
  bool SpecialBackDateAll_Action();
  bool SpecialSetModificationToCreation_Action();
  bool SpecialSetCreationToModification_Action();

protected:
  winMain();

private:
  std::array<QRadioButton*, 3> mDateMode{};
  std::array<QRadioButton*, 3> mTimeMode{};
  FileListModel* mFileModel = nullptr;

  // ---- list section private members (winMain_list.cpp) ----
  Task threadReadFolderItems_Run();

  // ---- run section private members (winMain_run.cpp) ----
  Task threadChangeDate_Run();
};
