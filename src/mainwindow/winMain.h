#pragma once
// winMain: the program's one document window and the state shared by the date entry, the
// change engine, the file list, the settings files and the date sheet.
//
// Several helpers of the window live in their own source files (winMain_*.cpp). Each section
// below names the file that implements it.
#include "engine/Intake.h"
#include "engine/RunValues.h"
#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/WindowBuilder.h"
#include "platform/Worker.h"
#include <QList>
#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <optional>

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
class QMimeData;
class QCloseEvent;
class QEvent;
namespace ChangeEngine {
struct Snapshot;
}

class winMain : public QMainWindow {
  Q_OBJECT
public:
  // The one main window; created (hidden, not yet opened) on first use.
  static winMain* instance();
  // The window if it exists, without creating it.
  static winMain* existing();
  ~winMain() override;
  // Runs the open event, then shows the window. Called once, after App read the preferences.
  void Open();

  // ---- State (winMain.cpp) ----
  Date d;
  bool Cancel = false;
  Date dd;
  int ddSign = 1;
  int dDay = 0;
  QList<FolderItem> DroppedObject;   // empty = nil
  FolderItem LastFile;
  int mMinWidth = 0;
  RunKind RunMode = RunKind::Apply;
  int dMonth = 0;
  int dYear = 0;
  Date FirstDate;
  Date dNow;

  // Window events (winMain.cpp).
  void Event_Open();
  void Event_Activate();
  void Event_Deactivate();
  void Event_Close();
  // Where "default.dvs" and the proposed "Datovane Settings.dvs" live; empty when unavailable.
  static QString SettingsFolderPath();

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
  // The layout: one row per control in creation order (a parent before its children); the
  // two worker threads are rows without a widget.
  struct LayoutRow {
    ControlSpec controlSpec{};
    bool thread = false;
  };
  static QList<LayoutRow> LayoutTable();
  static constexpr int LayoutWidth = 758;
  static constexpr int LayoutHeight = 661;
  // The window's content (the area below the menu bar) that the layout's coordinates refer to.
  QWidget* content() const;
  // Radio-button control arrays, addressed by DateTimeMode index.
  QRadioButton* rbtnDateMode(int index) const { return mDateMode.at(index); }
  QRadioButton* rbtnTimeMode(int index) const { return mTimeMode.at(index); }
  QRadioButton* rbtnDateMode(DateTimeMode mode) const { return rbtnDateMode(int(mode)); }
  QRadioButton* rbtnTimeMode(DateTimeMode mode) const { return rbtnTimeMode(int(mode)); }
  // The mode of the first chosen button of the date or time group, whenNone when none is.
  DateTimeMode ChosenMode(bool date, DateTimeMode whenNone) const;

  // Worker threads.
  Worker threadReadFolderItems;
  Worker threadChangeDate;
  bool AnyWorkerRunning() const;
  // The start and end steps both workers share: the four input groups are locked, Go becomes
  // the Cancel button (Escape presses it) and the progress bar shows while a worker runs; at
  // the end the enable rules are applied again.
  void ShowWorkerRunning(bool running);

  // ---- Date display, validation, enable rules (winMain_entry.cpp) ----
  void UpdateDate();
  void UpdateTime();
  void UpdateDateOffset();
  void UpdateTimeOffset();
  bool ParseDateField(bool showErrors);
  void UpdateGUI();

  // ---- Date and time entry handlers (winMain_entry.cpp) ----
  void chkCreationDate_Action();
  void chkModificationDate_Action();
  void GroupNewDate_Open();
  void GroupNewDate_DropObject(const QMimeData* data);
  void chkDate_Action();
  void ChkTime_Action();
  void stDate_LostFocus();
  void btnDate_Action();
  void udDay_Down();
  void udDay_Up();
  void stDay_TextChange();
  void stDay_KeyUp(const QString& key);
  void stDay_LostFocus();
  void udMonth_Down();
  void udMonth_Up();
  void stMonth_TextChange();
  void stMonth_KeyUp(const QString& key);
  void stMonth_LostFocus();
  void udYear_Down();
  void udYear_Up();
  void stYear_TextChange();
  void stYear_KeyUp(const QString& key);
  void stYear_LostFocus();
  void rbtnDateMode_Action(int index);
  void rbtnTimeMode_Action(int index);
  void udPosNeg1_Up();
  void udPosNeg1_Down();
  void udSecond1_Up();
  void udSecond1_Down();
  void stHour1_LostFocus();
  void stHour1_KeyUp(const QString& key);
  void udHour1_Up();
  void udHour1_Down();
  void stMinute1_LostFocus();
  void stMinute1_KeyUp(const QString& key);
  void udMinute1_Up();
  void udMinute1_Down();
  void stSecond1_LostFocus();
  void stSecond1_KeyUp(const QString& key);
  void stHour_LostFocus();
  void stHour_KeyUp(const QString& key);
  void udHour_Up();
  void udHour_Down();
  void stMinute_KeyUp(const QString& key);
  void stMinute_LostFocus();
  void udMinute_Up();
  void udMinute_Down();
  void stSecond_KeyUp(const QString& key);
  void stSecond_LostFocus();
  void udSecond_Up();
  void udSecond_Down();
  void pbGo_Action();

  // ---- File list (winMain_list.cpp) ----
  void InitializeList();
  void UpdateFileCount();
  // Reads one dropped item (and with contents a folder's children) into the list through the
  // filters: Intake::ReadItem over the list's model, stopped by Cancel.
  Task ReadFolderItem(FolderItem item, bool files, bool folders, bool aliases, bool hidden,
                      bool contents, int depth);
  void DeleteItem(bool reselect);
  FileListModel* fileModel() const { return mFileModel; }
  // The drop on "Drop files and folders here:". Open declares the drops the group takes and
  // binds its handlers; DragEnter returns true to refuse the drag.
  void GroupFiles_Open();
  bool GroupFiles_DragEnter();
  void GroupFiles_DropObject(const QList<FolderItem>& items);
  // lFiles' handlers (FileListBox calls them); true means handled.
  bool lFiles_KeyDown(const QString& key);
  bool lFiles_HeaderPressed(int column);
  bool lFiles_DragRow(int row, class QMimeData* data);
  void btnDelete_Action();
  // The three item-kind filters only re-apply the enable rules.
  void chkFiles_Action();
  void chkFolders_Action();
  void chkAliases_Action();

  // ---- Settings files (winMain_settings.cpp) ----
  QString RetrieveSettings();
  void ApplySettings(const QString& text);
  void SaveSettings(bool asDefault);
  // nil: ask the user. Returns whether a file was read and applied (false after a cancelled
  // dialog or a read error, whose message has been shown).
  bool LoadSettings(FolderItem file);
  static bool c_str2bool(const QString& s);
  static QString c_bool2str(bool b);
  // "default.dvs" and the first suggestion of Save Settings ("Datovane Settings.dvs") in the
  // per-user settings folder; nil when there is none. The folder is created only when a file
  // is written there.
  static FolderItem DefaultSettingsFile();
  static FolderItem InitialLastFile();

  // ---- Run start and change engine (winMain_run.cpp) ----
  void Run(RunKind mode);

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
  // Binds the handlers above to their menu items by name.
  void AddMenuHandlers();
  // Enables Remove and the five Special commands while the list has rows and no worker runs.
  void Event_EnableMenuItems();
  // Remove and the Special commands: the list has rows and no worker runs.
  bool ListCommandsAllowed() const;

protected:
  winMain();
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // ---- Layout (winMain_layout.cpp) ----
  void Layout();
  // Builds the table, then fetches, configures and connects the controls.
  void CreateControls();
  void FetchControls();
  void ConfigureControls();
  void ConnectControls();

private:
  std::unique_ptr<WindowBuilder> mUi;
  std::array<QRadioButton*, 3> mDateMode{};
  std::array<QRadioButton*, 3> mTimeMode{};
  FileListModel* mFileModel = nullptr;
  // When Go/Cancel was last pressed (monotonic microseconds), whether the press was taken or not,
  // and when the run a press on Go started began; none once that run has ended.
  std::optional<qint64> mLastGoPress;
  std::optional<qint64> mRunPress;

  // ---- list section private members (winMain_list.cpp) ----
  Task threadReadFolderItems_Run();
  Intake::Unreadable mUnreadable;

  // ---- run section private members (winMain_run.cpp) ----
  // The run's kind and values come from the confirmed start, never from the window.
  Task threadChangeDate_Run(RunKind kind, ChangeEngine::Snapshot snap);
  friend class RunWindowHost;
};
