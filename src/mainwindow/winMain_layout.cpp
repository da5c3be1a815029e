// winMain: the window's layout (one table, built by the window engine) and the binding of
// every control event to its handler.
#include "mainwindow/winMain.h"
#include "controls/ButtonCanvas.h"
#include "controls/FitTextToField.h"
#include "controls/NumberField.h"
#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/UpDownArrows.h"
#include "platform/Menus.h"
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Short names for the Lock flags, so each row's locks mask can be written as, for example, T | R,
// or L | T | R | B for the file list group.
constexpr unsigned L = Lock::Left, T = Lock::Top, R = Lock::Right, B = Lock::Bottom;

// Carriage return used as the line break inside help tags; Help puts two of them between the title
// and the text.
const QString CR = QStringLiteral("\r");

QWidget* MakeGroup(QWidget* p) { return new DropGroupBox(p); }
QWidget* MakeNumber(QWidget* p) { return new NumberField(p); }
QWidget* MakeArrows(QWidget* p) { return new UpDownArrows(p); }
QWidget* MakePicture(QWidget* p) { return new ButtonCanvas(p); }
QWidget* MakeList(QWidget* p) { return new FileListBox(p); }

// A help tag with a title line, a blank line and the text.
QString Help(const char* title, const char* text) {
  // Example: Help("Go", "Press this button...") yields "Go\r\rPress this button...", so the tag
  // shows the title, one empty line, then the text.
  return QString::fromUtf8(title) + CR + CR + QString::fromUtf8(text);
}

}  // namespace

// Each call builds a fresh list, and both CreateControls and ConfigureControls call it.
// Coordinates are in window content space, not relative to the parent. For example,
// chkCreationDate sits at left 460 inside GroupDateType, which starts at 450 and is only 288 wide.
// Tab indices restart at 0 within each parent. The three rbtnDateMode rows share one name and
// differ only by .index, and so do the three rbtnTimeMode rows. In each trio only the index 2 row
// has .value = 1, so the current system date and time start selected.
QList<winMain::LayoutRow> winMain::LayoutTable() {
  using K = ControlKind;
  // Rows are grouped by column rather than by tab order, so their order here does not decide focus
  // order; each row's tabIndex carries that. The two .thread rows at the end carry only a name and
  // build no widget.
  return {
      // Right-hand column: "Date(s) to change:".
      {{.name = "GroupDateType", .kind = K::Custom, .left = 450, .top = 179, .width = 288,
        .height = 76, .locks = T | R, .tabIndex = 2, .caption = "Date(s) to change:",
        .factory = MakeGroup}},
      {{.name = "chkCreationDate", .kind = K::CheckBox, .parent = "GroupDateType", .left = 460,
        .top = 199, .width = 175, .height = 20, .locks = L | T, .tabIndex = 0, .value = 1,
        .caption = "Creation Date",
        .helpTag = Help("Creation Date", "Changes will be applied to the creation date.")}},
      {{.name = "chkModificationDate", .kind = K::CheckBox, .parent = "GroupDateType",
        .left = 460, .top = 225, .width = 175, .height = 20, .locks = L | T, .tabIndex = 1,
        .value = 1, .caption = "Modification Date",
        .helpTag = Help("Modification Date", "Changes will be applied to the modification date.")}},
      // "New date:".
      {{.name = "GroupNewDate", .kind = K::Custom, .left = 450, .top = 267, .width = 288,
        .height = 310, .locks = T | R, .tabIndex = 3, .caption = "New date:",
        .factory = MakeGroup}},
      {{.name = "chkDate", .kind = K::CheckBox, .parent = "GroupNewDate", .left = 460,
        .top = 288, .width = 57, .height = 20, .locks = L | T, .tabIndex = 0, .value = 1,
        .caption = "Date:",
        .helpTag = Help("Date", "Changes will apply to the date. Select whether to use the "
            "current system date, an absolute date, or an offset (in days, months, and years).")}},
      {{.name = "ChkTime", .kind = K::CheckBox, .parent = "GroupNewDate", .left = 459,
        .top = 461, .width = 57, .height = 20, .locks = L | B, .tabIndex = 4, .value = 1,
        .caption = "Time:",
        .helpTag = Help("Time", "Changes will apply to the time. Select whether to use the "
            "current system time, an absolute time, or an offset (in hours, minutes, and "
            "seconds).")}},
      {{.name = "cvsDate", .kind = K::Canvas, .parent = "GroupNewDate", .left = 453, .top = 306,
        .width = 273, .height = 146, .locks = L | T | B, .tabIndex = 1,
        .helpTag = Help("Date", "Changes will apply to the date. Select whether to use an "
            "absolute date or an offset (in days) instead.")}},
      {{.name = "stDate", .kind = K::TextField, .parent = "cvsDate", .left = 578, .top = 341,
        .width = 91, .height = 23, .locks = L | T, .tabIndex = 1, .caption = "00-00-0000",
        .helpTag = "Enter date." + CR + "Press Shift+Enter to validate your entry."}},
      {{.name = "btnDate", .kind = K::Custom, .parent = "cvsDate", .left = 673, .top = 344,
        .width = 16, .height = 16, .locks = L | T, .tabIndex = 2, .helpTag = "Select Date",
        .factory = MakePicture}},
      {{.name = "udDay", .kind = K::Custom, .parent = "cvsDate", .left = 645, .top = 369,
        .width = 13, .height = 23, .locks = L | T, .tabIndex = 4, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stDay", .kind = K::Custom, .parent = "cvsDate", .left = 578, .top = 369,
        .width = 62, .height = 23, .locks = L | T, .tabIndex = 3, .enabled = false,
        .caption = "0", .factory = MakeNumber}},
      {{.name = "lDay", .kind = K::Label, .parent = "cvsDate", .left = 661, .top = 369,
        .width = 51, .height = 23, .locks = L | T, .tabIndex = 5, .enabled = false,
        .caption = "Days"}},
      {{.name = "lMonth", .kind = K::Label, .parent = "cvsDate", .left = 661, .top = 395,
        .width = 51, .height = 23, .locks = L | T, .tabIndex = 8, .enabled = false,
        .caption = "Months"}},
      {{.name = "udMonth", .kind = K::Custom, .parent = "cvsDate", .left = 645, .top = 395,
        .width = 13, .height = 23, .locks = L | T, .tabIndex = 7, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stMonth", .kind = K::Custom, .parent = "cvsDate", .left = 578, .top = 395,
        .width = 62, .height = 23, .locks = L | T, .tabIndex = 6, .enabled = false,
        .caption = "0", .factory = MakeNumber}},
      {{.name = "lYear", .kind = K::Label, .parent = "cvsDate", .left = 661, .top = 421,
        .width = 51, .height = 23, .locks = L | T, .tabIndex = 11, .enabled = false,
        .caption = "Years"}},
      {{.name = "udYear", .kind = K::Custom, .parent = "cvsDate", .left = 645, .top = 421,
        .width = 13, .height = 23, .locks = L | T, .tabIndex = 10, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stYear", .kind = K::Custom, .parent = "cvsDate", .left = 578, .top = 421,
        .width = 62, .height = 23, .locks = L | T, .tabIndex = 9, .enabled = false,
        .caption = "0", .factory = MakeNumber}},
      {{.name = "rbtnDateMode", .kind = K::RadioButton, .parent = "cvsDate", .left = 473,
        .top = 313, .width = 162, .height = 20, .locks = L | T, .tabIndex = 0, .value = 1,
        .caption = "Current System Date", .index = 2}},
      {{.name = "rbtnDateMode", .kind = K::RadioButton, .parent = "cvsDate", .left = 473,
        .top = 370, .width = 66, .height = 20, .locks = L | T, .tabIndex = 12, .value = 0,
        .caption = "Offset:", .index = 1}},
      {{.name = "rbtnDateMode", .kind = K::RadioButton, .parent = "cvsDate", .left = 473,
        .top = 342, .width = 85, .height = 20, .locks = L | T, .tabIndex = 13, .value = 0,
        .caption = "Absolute:", .index = 0}},
      {{.name = "cvsTime", .kind = K::Canvas, .parent = "GroupNewDate", .left = 453, .top = 479,
        .width = 273, .height = 92, .locks = L | B, .tabIndex = 5,
        .helpTag = Help("Time", "Changes will apply to the time. Select whether to use an "
            "absolute time or an offset (in hours, minutes, and seconds) instead.")}},
      {{.name = "rbtnTimeMode", .kind = K::RadioButton, .parent = "cvsTime", .left = 473,
        .top = 487, .width = 162, .height = 20, .locks = L | B, .tabIndex = 0, .value = 1,
        .caption = "Current System Time", .index = 2}},
      {{.name = "rbtnTimeMode", .kind = K::RadioButton, .parent = "cvsTime", .left = 473,
        .top = 543, .width = 66, .height = 20, .locks = L | B, .tabIndex = 1, .value = 0,
        .caption = "Offset:", .index = 1}},
      {{.name = "rbtnTimeMode", .kind = K::RadioButton, .parent = "cvsTime", .left = 473,
        .top = 515, .width = 85, .height = 20, .locks = L | B, .tabIndex = 2, .value = 0,
        .caption = "Absolute:", .index = 0}},
      {{.name = "stPosNeg1", .kind = K::TextField, .parent = "GroupNewDate", .left = 541,
        .top = 542, .width = 18, .height = 23, .locks = L | B, .tabIndex = 14, .enabled = false,
        .caption = "+"}},
      {{.name = "udPosNeg1", .kind = K::Custom, .parent = "GroupNewDate", .left = 564,
        .top = 542, .width = 13, .height = 23, .locks = L | B, .tabIndex = 15, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "udSecond1", .kind = K::Custom, .parent = "GroupNewDate", .left = 709,
        .top = 542, .width = 13, .height = 23, .locks = L | B, .tabIndex = 21, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stHour1", .kind = K::Custom, .parent = "GroupNewDate", .left = 585, .top = 542,
        .width = 23, .height = 23, .locks = L | B, .tabIndex = 16, .enabled = false,
        .caption = "00", .factory = MakeNumber}},
      {{.name = "udHour1", .kind = K::Custom, .parent = "GroupNewDate", .left = 613, .top = 542,
        .width = 13, .height = 23, .locks = L | B, .tabIndex = 17, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stMinute1", .kind = K::Custom, .parent = "GroupNewDate", .left = 633,
        .top = 542, .width = 23, .height = 23, .locks = L | B, .tabIndex = 18, .enabled = false,
        .caption = "00", .factory = MakeNumber}},
      {{.name = "udMinute1", .kind = K::Custom, .parent = "GroupNewDate", .left = 661,
        .top = 542, .width = 13, .height = 23, .locks = L | B, .tabIndex = 19, .enabled = false,
        .factory = MakeArrows}},
      {{.name = "stSecond1", .kind = K::Custom, .parent = "GroupNewDate", .left = 681,
        .top = 542, .width = 23, .height = 23, .locks = L | B, .tabIndex = 20, .enabled = false,
        .caption = "00", .factory = MakeNumber}},
      {{.name = "stHour", .kind = K::Custom, .parent = "GroupNewDate", .left = 585, .top = 514,
        .width = 23, .height = 23, .locks = L | B, .tabIndex = 7, .caption = "00",
        .factory = MakeNumber}},
      {{.name = "udHour", .kind = K::Custom, .parent = "GroupNewDate", .left = 613, .top = 514,
        .width = 13, .height = 23, .locks = L | B, .tabIndex = 8, .factory = MakeArrows}},
      {{.name = "stMinute", .kind = K::Custom, .parent = "GroupNewDate", .left = 633,
        .top = 514, .width = 23, .height = 23, .locks = L | B, .tabIndex = 9, .caption = "00",
        .factory = MakeNumber}},
      {{.name = "udMinute", .kind = K::Custom, .parent = "GroupNewDate", .left = 661,
        .top = 514, .width = 13, .height = 23, .locks = L | B, .tabIndex = 10,
        .factory = MakeArrows}},
      {{.name = "stSecond", .kind = K::Custom, .parent = "GroupNewDate", .left = 681,
        .top = 514, .width = 23, .height = 23, .locks = L | B, .tabIndex = 11, .caption = "00",
        .factory = MakeNumber}},
      {{.name = "udSecond", .kind = K::Custom, .parent = "GroupNewDate", .left = 709,
        .top = 514, .width = 13, .height = 23, .locks = L | B, .tabIndex = 12,
        .factory = MakeArrows}},
      {{.name = "pbGo", .kind = K::PushButton, .left = 658, .top = 621, .width = 80,
        .height = 20, .locks = R | B, .tabIndex = 4, .enabled = false, .caption = "Go",
        .helpTag = Help("Go", "Press this button to apply the date changes to the item(s) in "
            "the file list."),
        .role = PushRole::Default}},
      // Left-hand column: the file list.
      {{.name = "GroupFiles", .kind = K::Custom, .left = 20, .top = 14, .width = 418,
        .height = 627, .locks = L | T | R | B, .tabIndex = 0,
        .caption = "Drop files and folders here:", .factory = MakeGroup}},
      {{.name = "lFiles", .kind = K::Custom, .parent = "GroupFiles", .left = 30, .top = 34,
        .width = 398, .height = 577, .locks = L | T | R | B, .tabIndex = 0,
        .helpTag = Help("File List", "Files and folders are added to this list via drag and drop."),
        .font = {.name = "SmallSystem"}, .factory = MakeList}},
      {{.name = "btnDelete", .kind = K::Custom, .parent = "GroupFiles", .left = 30, .top = 616,
        .width = 16, .height = 16, .locks = L | B, .tabIndex = 1, .enabled = false,
        .helpTag = "Remove Selected Item(s)", .factory = MakePicture}},
      {{.name = "prProg", .kind = K::ProgressBar, .left = 450, .top = 589, .width = 288,
        .height = 20, .locks = R | B, .visible = false}},
      // Right-hand column, top: "List Filter:".
      {{.name = "GroupListFilter", .kind = K::Custom, .left = 450, .top = 14, .width = 288,
        .height = 153, .locks = T | R, .tabIndex = 1, .caption = "List Filter:",
        .factory = MakeGroup}},
      {{.name = "chkFiles", .kind = K::CheckBox, .parent = "GroupListFilter", .left = 460,
        .top = 34, .width = 100, .height = 20, .locks = L | T, .tabIndex = 0, .value = 1,
        .caption = "Files",
        .helpTag = Help("Files", "If checked, files will be added to the list.")}},
      {{.name = "chkFolders", .kind = K::CheckBox, .parent = "GroupListFilter", .left = 460,
        .top = 60, .width = 178, .height = 20, .locks = L | T, .tabIndex = 1, .value = 1,
        .caption = "Folders / Containers",
        .helpTag = Help("Folders / Containers", "If checked, folders and containers will be "
            "added to the list.")}},
      {{.name = "chkHidden", .kind = K::CheckBox, .parent = "GroupListFilter", .left = 460,
        .top = 112, .width = 178, .height = 20, .locks = L | T, .tabIndex = 3, .value = 1,
        .caption = "Hidden Items",
        .helpTag = Help("Hidden Items", "If checked, hidden items will be added to the list.")}},
      {{.name = "chkContents", .kind = K::CheckBox, .parent = "GroupListFilter", .left = 460,
        .top = 138, .width = 178, .height = 20, .locks = L | T, .tabIndex = 4, .value = 1,
        .caption = "Folder Contents",
        .helpTag = Help("Folder Contents", "If checked, the contents of folders and containers "
            "will be added to the list recursively.")}},
      {{.name = "chkAliases", .kind = K::CheckBox, .parent = "GroupListFilter", .left = 460,
        .top = 86, .width = 178, .height = 20, .locks = L | T, .tabIndex = 2, .value = 1,
        .caption = "Aliases / Shortcuts",
        .helpTag = Help("Aliases / Shortcuts", "If checked, aliases and shortcuts will be added "
            "to the list.")}},
      {.controlSpec = {.name = "threadChangeDate"}, .thread = true},
      {.controlSpec = {.name = "threadReadFolderItems"}, .thread = true},
  };
}

// Null until Layout has created the builder, so a caller that runs earlier gets nullptr instead of
// a dereference.
QWidget* winMain::content() const { return mUi ? mUi->content() : nullptr; }

void winMain::Layout() {
  // The menu bar is added before any content exists. CreateControls later measures its height as
  // the window height minus the content height.
  InstallMenuBar(this);
  // A normal document window: title bar, close and minimise buttons, no zoom button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Datovane"));
  // mUi must exist before CreateControls runs, because that method and FetchControls dereference
  // it without a check. LayoutWidth and LayoutHeight are the size the builder is created with.
  mUi = std::make_unique<WindowBuilder>(this, LayoutWidth, LayoutHeight);
}

void winMain::CreateControls() {
  // Rows flagged as threads have no widget to build, so only the remaining ControlSpecs are handed
  // to Build. Their table order is kept.
  QList<ControlSpec> specs;
  for (const LayoutRow& row : LayoutTable())
    if (!row.thread)
      specs << row.controlSpec;
  // Created with the window as its parent before the controls are built. ConfigureControls later
  // hands it to lFiles, so it must exist by then.
  mFileModel = new FileListModel(this);
  mUi->Build(specs);

  // Minimum and maximum size of the layout, until the open event makes the current size the
  // minimum. The menu bar sits above the content.
  const int menuHeight = height() - mUi->content()->height();
  // Example: if the window is 470 high and its content 450, menuHeight is 20, and the minimum
  // becomes 750 by 453. The content area alone can then never be smaller than 750 by 433.
  setMinimumSize(750, 433 + menuHeight);
  // Caps growth at 32000 pixels in each direction.
  setMaximumSize(32000, 32000);

  // Order matters. ConfigureControls and ConnectControls both use the member pointers that
  // FetchControls fills in. Configuring before connecting means any change made during
  // configuration happens before a handler is bound.
  FetchControls();
  ConfigureControls();
  ConnectControls();
}

void winMain::FetchControls() {
  // Each name must match its table row exactly, including the capital C of ChkTime. Each type must
  // be what that row's factory or kind creates, for example DropGroupBox for the MakeGroup rows;
  // the Canvas rows are fetched only as QWidget.
  const WindowBuilder& ui = *mUi;
  GroupListFilter = ui.get<DropGroupBox>("GroupListFilter");
  chkFiles = ui.get<QCheckBox>("chkFiles");
  chkFolders = ui.get<QCheckBox>("chkFolders");
  chkAliases = ui.get<QCheckBox>("chkAliases");
  chkHidden = ui.get<QCheckBox>("chkHidden");
  chkContents = ui.get<QCheckBox>("chkContents");
  GroupDateType = ui.get<DropGroupBox>("GroupDateType");
  chkCreationDate = ui.get<QCheckBox>("chkCreationDate");
  chkModificationDate = ui.get<QCheckBox>("chkModificationDate");
  GroupNewDate = ui.get<DropGroupBox>("GroupNewDate");
  chkDate = ui.get<QCheckBox>("chkDate");
  ChkTime = ui.get<QCheckBox>("ChkTime");
  cvsDate = ui.get<QWidget>("cvsDate");
  cvsTime = ui.get<QWidget>("cvsTime");
  stDate = ui.get<QLineEdit>("stDate");
  btnDate = ui.get<ButtonCanvas>("btnDate");
  stDay = ui.get<NumberField>("stDay");
  stMonth = ui.get<NumberField>("stMonth");
  stYear = ui.get<NumberField>("stYear");
  udDay = ui.get<UpDownArrows>("udDay");
  udMonth = ui.get<UpDownArrows>("udMonth");
  udYear = ui.get<UpDownArrows>("udYear");
  lDay = ui.get<QLabel>("lDay");
  lMonth = ui.get<QLabel>("lMonth");
  lYear = ui.get<QLabel>("lYear");
  stHour = ui.get<NumberField>("stHour");
  stMinute = ui.get<NumberField>("stMinute");
  stSecond = ui.get<NumberField>("stSecond");
  udHour = ui.get<UpDownArrows>("udHour");
  udMinute = ui.get<UpDownArrows>("udMinute");
  udSecond = ui.get<UpDownArrows>("udSecond");
  stHour1 = ui.get<NumberField>("stHour1");
  stMinute1 = ui.get<NumberField>("stMinute1");
  stSecond1 = ui.get<NumberField>("stSecond1");
  udHour1 = ui.get<UpDownArrows>("udHour1");
  udMinute1 = ui.get<UpDownArrows>("udMinute1");
  udSecond1 = ui.get<UpDownArrows>("udSecond1");
  stPosNeg1 = ui.get<QLineEdit>("stPosNeg1");
  udPosNeg1 = ui.get<UpDownArrows>("udPosNeg1");
  GroupFiles = ui.get<DropGroupBox>("GroupFiles");
  lFiles = ui.get<FileListBox>("lFiles");
  btnDelete = ui.get<ButtonCanvas>("btnDelete");
  pbGo = ui.get<QPushButton>("pbGo");
  prProg = ui.get<QProgressBar>("prProg");
  // Three elements per array, one for each row sharing the name, picked by the row's .index.
  // Element 0 is the Absolute button, 1 is Offset and 2 is the current system date or time,
  // whatever their order in the table.
  for (int i = 0; i < 3; ++i) {
    mDateMode[i] = ui.get<QRadioButton>("rbtnDateMode", i);
    mTimeMode[i] = ui.get<QRadioButton>("rbtnTimeMode", i);
  }
}

// Settings the table does not carry.
void winMain::ConfigureControls() {
  // Our own controls (group boxes that take drops, number fields) get their captions and
  // initial texts here.
  for (const LayoutRow& row : LayoutTable()) {
    // Built-in kinds are skipped here, including the TextField rows stDate and stPosNeg1, so
    // whatever caption they show is not set by this loop.
    if (row.controlSpec.kind != ControlKind::Custom)
      continue;
    // Every Custom row in the table has its own name, so this lookup is unambiguous.
    QWidget* c = mUi->control(row.controlSpec.name);
    // A group box takes the caption as its title, for example "New date:". A custom control that
    // is a line edit takes it as its starting text, such as "0" or "00". Controls that are
    // neither, like the arrows and picture buttons, get nothing from the caption.
    if (auto* g = qobject_cast<DropGroupBox*>(c))
      g->setTitle(row.controlSpec.caption);
    else if (auto* f = qobject_cast<QLineEdit*>(c))
      f->setText(row.controlSpec.caption);
  }

  // The date field takes no drops itself: a file or row dropped on it is meant for the group.
  stDate->setAcceptDrops(false);
  // Sends stDate's events through eventFilter below. There, leaving the field calls
  // stDate_LostFocus; ConnectControls binds no signal for stDate.
  stDate->installEventFilter(this);
  // Constructed on stDate and not stored here.
  new FitTextToField(stDate);
  // The sign field starts at the table's "+" and cannot be typed into. In this file, only
  // udPosNeg1's Up and Down handlers are bound as its inputs.
  stPosNeg1->setReadOnly(true);
  stPosNeg1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // Date offsets: digits and one leading "-", no bounds.
  for (NumberField* f : {stDay, stMonth, stYear}) {
    f->AllowDecimals = false;
    // Unlike the time fields below, these get no MinVal or MaxVal.
    f->LimitRange = false;
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Time fields: digits only, within 0 to 23 or 0 to 59.
  for (NumberField* f : {stHour, stHour1, stMinute, stSecond, stMinute1, stSecond1}) {
    f->AllowDecimals = false;
    f->LimitRange = true;
    f->MinVal = 0;
    // Hours get 0 to 23, and minutes and seconds get 0 to 59. This holds for both the absolute row
    // (stHour at top 514, beside the Absolute time button) and the offset row ending in 1 (top
    // 542, beside Offset and the sign field). For example, stMinute1 ends up limited to 0 to 59.
    f->MaxVal = (f == stHour || f == stHour1) ? 23 : 59;
    f->setAlignment(Qt::AlignCenter);
  }

  // Picture buttons: push buttons with the washed-out disabled look.
  btnDate->ButtonType = 0;
  btnDate->DisabledStyle = 1;
  // SetBackdrop takes an image, so each resource picture is converted with toImage first.
  btnDate->SetBackdrop(calendar_edit().toImage());
  btnDelete->ButtonType = 0;
  btnDelete->DisabledStyle = 1;
  btnDelete->SetBackdrop(cross().toImage());

  // mFileModel was created in CreateControls before Build, so it is ready by the time this runs.
  lFiles->setModel(mFileModel);
  // The bar's busy animation repaints it many times a second while a worker runs; filled with
  // the window's own colour it is opaque, so the window and the controls behind it are not
  // painted again each time.
  prProg->setAutoFillBackground(true);
}

// Check boxes and radio buttons raise their Action on every change of their value, also one
// made from code. GroupFiles binds its own handlers when it opens; the list binds its key,
// header and drag handlers itself.
void winMain::ConnectControls() {
  connect(chkCreationDate, &QCheckBox::toggled, this, &winMain::chkCreationDate_Action);
  connect(chkModificationDate, &QCheckBox::toggled, this, &winMain::chkModificationDate_Action);
  // Only GroupNewDate gets a drop handler here; GroupListFilter and GroupDateType have no
  // DropObject connection in this method.
  connect(GroupNewDate, &DropGroupBox::DropObject, this, &winMain::GroupNewDate_DropObject);
  connect(chkDate, &QCheckBox::toggled, this, &winMain::chkDate_Action);
  connect(ChkTime, &QCheckBox::toggled, this, &winMain::ChkTime_Action);
  // Picture buttons report presses through their own Action signal rather than clicked. btnDate's
  // handler is the only way this file opens the date selection.
  connect(btnDate, &ButtonCanvas::Action, this, &winMain::btnDate_Action);
  connect(udDay, &UpDownArrows::Down, this, &winMain::udDay_Down);
  connect(udDay, &UpDownArrows::Up, this, &winMain::udDay_Up);
  // Only the three date offset fields report TextChange. The time fields further down are bound
  // only through KeyUp and LostFocus, plus their arrows.
  connect(stDay, &NumberField::TextChange, this, &winMain::stDay_TextChange);
  connect(stDay, &NumberField::KeyUp, this, &winMain::stDay_KeyUp);
  connect(stDay, &NumberField::LostFocus, this, &winMain::stDay_LostFocus);
  connect(udMonth, &UpDownArrows::Down, this, &winMain::udMonth_Down);
  connect(udMonth, &UpDownArrows::Up, this, &winMain::udMonth_Up);
  connect(stMonth, &NumberField::TextChange, this, &winMain::stMonth_TextChange);
  connect(stMonth, &NumberField::KeyUp, this, &winMain::stMonth_KeyUp);
  connect(stMonth, &NumberField::LostFocus, this, &winMain::stMonth_LostFocus);
  connect(udYear, &UpDownArrows::Down, this, &winMain::udYear_Down);
  connect(udYear, &UpDownArrows::Up, this, &winMain::udYear_Up);
  connect(stYear, &NumberField::TextChange, this, &winMain::stYear_TextChange);
  connect(stYear, &NumberField::KeyUp, this, &winMain::stYear_KeyUp);
  connect(stYear, &NumberField::LostFocus, this, &winMain::stYear_LostFocus);
  // The two radio arrays tell their handler which element changed.
  for (int i = 0; i < 3; ++i) {
    // The lambda drops toggled's checked argument, so the handler must read the buttons' state
    // itself. Each connection captures its own i by value. In Qt, radio buttons sharing a parent
    // are exclusive by default, so one click emits toggled for the button turning off and for the
    // one turning on. That calls the handler once for each element.
    connect(mDateMode[i], &QRadioButton::toggled, this, [this, i] { rbtnDateMode_Action(i); });
    connect(mTimeMode[i], &QRadioButton::toggled, this, [this, i] { rbtnTimeMode_Action(i); });
  }
  // The offset time row comes first, with its sign arrows and its hour, minute and second fields
  // and arrows. The absolute row is bound from stHour onward.
  connect(udPosNeg1, &UpDownArrows::Up, this, &winMain::udPosNeg1_Up);
  connect(udPosNeg1, &UpDownArrows::Down, this, &winMain::udPosNeg1_Down);
  connect(udSecond1, &UpDownArrows::Up, this, &winMain::udSecond1_Up);
  connect(udSecond1, &UpDownArrows::Down, this, &winMain::udSecond1_Down);
  connect(stHour1, &NumberField::LostFocus, this, &winMain::stHour1_LostFocus);
  connect(stHour1, &NumberField::KeyUp, this, &winMain::stHour1_KeyUp);
  connect(udHour1, &UpDownArrows::Up, this, &winMain::udHour1_Up);
  connect(udHour1, &UpDownArrows::Down, this, &winMain::udHour1_Down);
  connect(stMinute1, &NumberField::LostFocus, this, &winMain::stMinute1_LostFocus);
  connect(stMinute1, &NumberField::KeyUp, this, &winMain::stMinute1_KeyUp);
  connect(udMinute1, &UpDownArrows::Up, this, &winMain::udMinute1_Up);
  connect(udMinute1, &UpDownArrows::Down, this, &winMain::udMinute1_Down);
  connect(stSecond1, &NumberField::LostFocus, this, &winMain::stSecond1_LostFocus);
  connect(stSecond1, &NumberField::KeyUp, this, &winMain::stSecond1_KeyUp);
  connect(stHour, &NumberField::LostFocus, this, &winMain::stHour_LostFocus);
  connect(stHour, &NumberField::KeyUp, this, &winMain::stHour_KeyUp);
  connect(udHour, &UpDownArrows::Up, this, &winMain::udHour_Up);
  connect(udHour, &UpDownArrows::Down, this, &winMain::udHour_Down);
  connect(stMinute, &NumberField::KeyUp, this, &winMain::stMinute_KeyUp);
  connect(stMinute, &NumberField::LostFocus, this, &winMain::stMinute_LostFocus);
  connect(udMinute, &UpDownArrows::Up, this, &winMain::udMinute_Up);
  connect(udMinute, &UpDownArrows::Down, this, &winMain::udMinute_Down);
  connect(stSecond, &NumberField::KeyUp, this, &winMain::stSecond_KeyUp);
  connect(stSecond, &NumberField::LostFocus, this, &winMain::stSecond_LostFocus);
  connect(udSecond, &UpDownArrows::Up, this, &winMain::udSecond_Up);
  connect(udSecond, &UpDownArrows::Down, this, &winMain::udSecond_Down);
  // pbGo starts disabled in the table, so this only fires once other code enables it.
  connect(pbGo, &QPushButton::clicked, this, &winMain::pbGo_Action);
  // btnDelete also starts disabled in the table.
  connect(btnDelete, &ButtonCanvas::Action, this, &winMain::btnDelete_Action);
  connect(chkFiles, &QCheckBox::toggled, this, &winMain::chkFiles_Action);
  connect(chkFolders, &QCheckBox::toggled, this, &winMain::chkFolders_Action);
  connect(chkAliases, &QCheckBox::toggled, this, &winMain::chkAliases_Action);
}

bool winMain::eventFilter(QObject* watched, QEvent* event) {
  // Only focus-out events on stDate are examined; every other object and event type goes straight
  // to the base class. The static_cast is valid because the type has just been checked as
  // FocusOut.
  if (watched == stDate && event->type() == QEvent::FocusOut) {
    // Switching to another application or opening a menu does not leave the field.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Any other reason, such as Tab or a click on another control, counts as leaving the field and
    // runs stDate_LostFocus.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      stDate_LostFocus();
  }
  // Nothing here returns true, so even a handled focus-out still goes on to the base filter and
  // reaches stDate.
  return QMainWindow::eventFilter(watched, event);
}
