// winMain: the window's layout (one table, built by the window engine) and the binding of
// every control event to its handler.
#include "mainwindow/winMain.h"
#include "controls/ButtonCanvas.h"
#include "controls/NumberField.h"
#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/UpDownArrows.h"
#include "platform/Menus.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr unsigned L = Lock::Left, T = Lock::Top, R = Lock::Right, B = Lock::Bottom;

const QString CR = QStringLiteral("\r");

QWidget* MakeGroup(QWidget* p) { return new DropGroupBox(p); }
QWidget* MakeNumber(QWidget* p) { return new NumberField(p); }
QWidget* MakeArrows(QWidget* p) { return new UpDownArrows(p); }
QWidget* MakePicture(QWidget* p) { return new ButtonCanvas(p); }
QWidget* MakeList(QWidget* p) { return new FileListBox(p); }

winMain::LayoutRow Row(const char* name, ControlKind kind, const char* parent, int left, int top,
                       int width, int height, unsigned locks, int tab, bool enabled,
                       const QString& caption = {}, const QString& help = {}) {
  winMain::LayoutRow r;
  r.controlSpec.name = QString::fromLatin1(name);
  r.controlSpec.kind = kind;
  r.controlSpec.parent = QString::fromLatin1(parent);
  r.controlSpec.left = left;
  r.controlSpec.top = top;
  r.controlSpec.width = width;
  r.controlSpec.height = height;
  r.controlSpec.locks = locks;
  r.controlSpec.tabIndex = tab;
  r.controlSpec.enabled = enabled;
  r.controlSpec.caption = caption;
  r.controlSpec.helpTag = help;
  return r;
}

winMain::LayoutRow Custom(winMain::LayoutRow r, QWidget* (*factory)(QWidget*)) {
  r.controlSpec.kind = ControlKind::Custom;
  r.controlSpec.factory = factory;
  return r;
}

winMain::LayoutRow Ticked(winMain::LayoutRow r) {
  r.controlSpec.value = 1;
  return r;
}

winMain::LayoutRow Element(winMain::LayoutRow r, int index, bool chosen) {
  r.controlSpec.index = index;
  r.controlSpec.value = chosen ? 1 : 0;
  return r;
}

winMain::LayoutRow Thread(const char* name) {
  winMain::LayoutRow r;
  r.controlSpec.name = QString::fromLatin1(name);
  r.thread = true;
  return r;
}

}  // namespace

QList<winMain::LayoutRow> winMain::LayoutTable() {
  using K = ControlKind;
  QList<LayoutRow> t;
  // Right-hand column: "Date(s) to change:".
  t << Custom(Row("GroupDateType", K::GroupBox, "", 450, 179, 288, 76, T | R, 2, true,
                  "Date(s) to change:"), MakeGroup);
  t << Ticked(Row("chkCreationDate", K::CheckBox, "GroupDateType", 460, 199, 175, 20, L | T, 0,
                  true, "Creation Date",
                  "Creation Date" + CR + CR + "Changes will be applied to the creation date."));
  t << Ticked(Row("chkModificationDate", K::CheckBox, "GroupDateType", 460, 225, 175, 20, L | T, 1,
                  true, "Modification Date",
                  "Modification Date" + CR + CR +
                      "Changes will be applied to the modification date."));
  // "New date:".
  t << Custom(Row("GroupNewDate", K::GroupBox, "", 450, 267, 288, 310, T | R, 3, true,
                  "New date:"), MakeGroup);
  t << Ticked(Row("chkDate", K::CheckBox, "GroupNewDate", 460, 288, 57, 20, L | T, 0, true,
                  "Date:",
                  "Date" + CR + CR +
                      "Changes will apply to the date. Select whether to use the current system "
                      "date, an absolute date, or an offset (in days, months, and years)."));
  t << Ticked(Row("ChkTime", K::CheckBox, "GroupNewDate", 459, 461, 57, 20, L | B, 4, true,
                  "Time:",
                  "Time" + CR + CR +
                      "Changes will apply to the time. Select whether to use the current system "
                      "time, an absolute time, or an offset (in hours, minutes, and seconds)."));
  t << Row("cvsDate", K::Canvas, "GroupNewDate", 453, 306, 273, 146, L | T | B, 1, true, {},
           "Date" + CR + CR +
               "Changes will apply to the date. Select whether to use an absolute date or an "
               "offset (in days) instead.");
  t << Row("stDate", K::TextField, "cvsDate", 578, 341, 91, 23, L | T, 1, true, "00-00-0000",
           "Enter date." + CR + "Press Shift+Enter to validate your entry.");
  t << Custom(Row("btnDate", K::Canvas, "cvsDate", 673, 344, 16, 16, L | T, 2, true, {},
                  "Select Date"), MakePicture);
  t << Custom(Row("udDay", K::UpDownArrows, "cvsDate", 645, 369, 13, 23, L | T, 4, false),
              MakeArrows);
  t << Custom(Row("stDay", K::TextField, "cvsDate", 578, 369, 62, 23, L | T, 3, false, "0"),
              MakeNumber);
  t << Row("lDay", K::Label, "cvsDate", 661, 369, 51, 23, L | T, 5, false, "Days");
  t << Row("lMonth", K::Label, "cvsDate", 661, 395, 51, 23, L | T, 8, false, "Months");
  t << Custom(Row("udMonth", K::UpDownArrows, "cvsDate", 645, 395, 13, 23, L | T, 7, false),
              MakeArrows);
  t << Custom(Row("stMonth", K::TextField, "cvsDate", 578, 395, 62, 23, L | T, 6, false, "0"),
              MakeNumber);
  t << Row("lYear", K::Label, "cvsDate", 661, 421, 51, 23, L | T, 11, false, "Years");
  t << Custom(Row("udYear", K::UpDownArrows, "cvsDate", 645, 421, 13, 23, L | T, 10, false),
              MakeArrows);
  t << Custom(Row("stYear", K::TextField, "cvsDate", 578, 421, 62, 23, L | T, 9, false, "0"),
              MakeNumber);
  t << Element(Row("rbtnDateMode", K::RadioButton, "cvsDate", 473, 313, 162, 20, L | T, 0, true,
                   "Current System Date"), 2, true);
  t << Element(Row("rbtnDateMode", K::RadioButton, "cvsDate", 473, 370, 66, 20, L | T, 12, true,
                   "Offset:"), 1, false);
  t << Element(Row("rbtnDateMode", K::RadioButton, "cvsDate", 473, 342, 85, 20, L | T, 13, true,
                   "Absolute:"), 0, false);
  t << Row("cvsTime", K::Canvas, "GroupNewDate", 453, 479, 273, 92, L | B, 5, true, {},
           "Time" + CR + CR +
               "Changes will apply to the time. Select whether to use an absolute time or an "
               "offset (in hours, minutes, and seconds) instead.");
  t << Element(Row("rbtnTimeMode", K::RadioButton, "cvsTime", 473, 487, 162, 20, L | B, 0, true,
                   "Current System Time"), 2, true);
  t << Element(Row("rbtnTimeMode", K::RadioButton, "cvsTime", 473, 543, 66, 20, L | B, 1, true,
                   "Offset:"), 1, false);
  t << Element(Row("rbtnTimeMode", K::RadioButton, "cvsTime", 473, 515, 85, 20, L | B, 2, true,
                   "Absolute:"), 0, false);
  t << Row("stPosNeg1", K::TextField, "GroupNewDate", 541, 542, 18, 23, L | B, 14, false, "+");
  t << Custom(Row("udPosNeg1", K::UpDownArrows, "GroupNewDate", 564, 542, 13, 23, L | B, 15, false),
              MakeArrows);
  t << Custom(Row("udSecond1", K::UpDownArrows, "GroupNewDate", 709, 542, 13, 23, L | B, 21, false),
              MakeArrows);
  t << Custom(Row("stHour1", K::TextField, "GroupNewDate", 585, 542, 23, 23, L | B, 16, false,
                  "00"), MakeNumber);
  t << Custom(Row("udHour1", K::UpDownArrows, "GroupNewDate", 613, 542, 13, 23, L | B, 17, false),
              MakeArrows);
  t << Custom(Row("stMinute1", K::TextField, "GroupNewDate", 633, 542, 23, 23, L | B, 18, false,
                  "00"), MakeNumber);
  t << Custom(Row("udMinute1", K::UpDownArrows, "GroupNewDate", 661, 542, 13, 23, L | B, 19, false),
              MakeArrows);
  t << Custom(Row("stSecond1", K::TextField, "GroupNewDate", 681, 542, 23, 23, L | B, 20, false,
                  "00"), MakeNumber);
  t << Custom(Row("stHour", K::TextField, "GroupNewDate", 585, 514, 23, 23, L | B, 7, true, "00"),
              MakeNumber);
  t << Custom(Row("udHour", K::UpDownArrows, "GroupNewDate", 613, 514, 13, 23, L | B, 8, true),
              MakeArrows);
  t << Custom(Row("stMinute", K::TextField, "GroupNewDate", 633, 514, 23, 23, L | B, 9, true,
                  "00"), MakeNumber);
  t << Custom(Row("udMinute", K::UpDownArrows, "GroupNewDate", 661, 514, 13, 23, L | B, 10, true),
              MakeArrows);
  t << Custom(Row("stSecond", K::TextField, "GroupNewDate", 681, 514, 23, 23, L | B, 11, true,
                  "00"), MakeNumber);
  t << Custom(Row("udSecond", K::UpDownArrows, "GroupNewDate", 709, 514, 13, 23, L | B, 12, true),
              MakeArrows);
  {
    LayoutRow go = Row("pbGo", K::PushButton, "", 658, 621, 80, 20, R | B, 4, false, "Go",
                       "Go" + CR + CR +
                           "Press this button to apply the date changes to the item(s) in the "
                           "file list.");
    go.controlSpec.role = PushRole::Default;
    t << go;
  }
  // Left-hand column: the file list.
  t << Custom(Row("GroupFiles", K::GroupBox, "", 20, 14, 418, 627, L | T | R | B, 0, true,
                  "Drop files and folders here:"), MakeGroup);
  {
    LayoutRow list = Custom(Row("lFiles", K::ListBox, "GroupFiles", 30, 34, 398, 577,
                                L | T | R | B, 0, true, {},
                                "File List" + CR + CR +
                                    "Files and folders are added to this list via drag and drop."),
                            MakeList);
    list.controlSpec.font.name = QStringLiteral("SmallSystem");
    t << list;
  }
  t << Custom(Row("btnDelete", K::Canvas, "GroupFiles", 30, 616, 16, 16, L | B, 1, false, {},
                  "Remove Selected Item(s)"), MakePicture);
  {
    LayoutRow prog = Row("prProg", K::ProgressBar, "", 450, 589, 288, 20, R | B, -1, true);
    prog.controlSpec.visible = false;
    prog.controlSpec.value = 0;
    prog.controlSpec.maximum = 100;
    t << prog;
  }
  // Right-hand column, top: "List Filter:".
  t << Custom(Row("GroupListFilter", K::GroupBox, "", 450, 14, 288, 153, T | R, 1, true,
                  "List Filter:"), MakeGroup);
  t << Ticked(Row("chkFiles", K::CheckBox, "GroupListFilter", 460, 34, 100, 20, L | T, 0, true,
                  "Files",
                  "Files" + CR + CR + "If checked, files will be added to the list."));
  t << Ticked(Row("chkFolders", K::CheckBox, "GroupListFilter", 460, 60, 178, 20, L | T, 1, true,
                  "Folders / Containers",
                  "Folders / Containers" + CR + CR +
                      "If checked, folders and containers will be added to the list."));
  t << Ticked(Row("chkHidden", K::CheckBox, "GroupListFilter", 460, 112, 178, 20, L | T, 3, true,
                  "Hidden Items",
                  "Hidden Items" + CR + CR + "If checked, hidden items will be added to the list."));
  t << Ticked(Row("chkContents", K::CheckBox, "GroupListFilter", 460, 138, 178, 20, L | T, 4,
                  true, "Folder Contents",
                  "Folder Contents" + CR + CR +
                      "If checked, the contents of folders and containers will be added to the "
                      "list recursively."));
  t << Ticked(Row("chkAliases", K::CheckBox, "GroupListFilter", 460, 86, 178, 20, L | T, 2, true,
                  "Aliases / Shortcuts",
                  "Aliases / Shortcuts" + CR + CR +
                      "If checked, aliases and shortcuts will be added to the list."));
  t << Thread("threadChangeDate");
  t << Thread("threadReadFolderItems");
  return t;
}

QWidget* winMain::content() const { return mUi ? mUi->content() : nullptr; }

void winMain::Layout() {
  InstallMenuBar(this);
  // A normal document window: title bar, close and minimise buttons, no zoom button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Datovane"));
  mUi = std::make_unique<WindowBuilder>(this, LayoutWidth, LayoutHeight);
}

void winMain::CreateControls() {
  QList<ControlSpec> specs;
  for (const LayoutRow& row : LayoutTable())
    if (!row.thread)
      specs << row.controlSpec;
  mFileModel = new FileListModel(this);
  mUi->Build(specs);

  // Minimum and maximum size of the layout, until the open event makes the current size the
  // minimum. The menu bar sits above the content.
  const int menuHeight = height() - mUi->content()->height();
  setMinimumSize(750, 433 + menuHeight);
  setMaximumSize(32000, 32000);

  auto get = [this](const char* name) { return mUi->control(QString::fromLatin1(name)); };
  GroupListFilter = qobject_cast<DropGroupBox*>(get("GroupListFilter"));
  chkFiles = qobject_cast<QCheckBox*>(get("chkFiles"));
  chkFolders = qobject_cast<QCheckBox*>(get("chkFolders"));
  chkAliases = qobject_cast<QCheckBox*>(get("chkAliases"));
  chkHidden = qobject_cast<QCheckBox*>(get("chkHidden"));
  chkContents = qobject_cast<QCheckBox*>(get("chkContents"));
  GroupDateType = qobject_cast<DropGroupBox*>(get("GroupDateType"));
  chkCreationDate = qobject_cast<QCheckBox*>(get("chkCreationDate"));
  chkModificationDate = qobject_cast<QCheckBox*>(get("chkModificationDate"));
  GroupNewDate = qobject_cast<DropGroupBox*>(get("GroupNewDate"));
  chkDate = qobject_cast<QCheckBox*>(get("chkDate"));
  ChkTime = qobject_cast<QCheckBox*>(get("ChkTime"));
  cvsDate = get("cvsDate");
  cvsTime = get("cvsTime");
  stDate = qobject_cast<QLineEdit*>(get("stDate"));
  btnDate = qobject_cast<ButtonCanvas*>(get("btnDate"));
  stDay = qobject_cast<NumberField*>(get("stDay"));
  stMonth = qobject_cast<NumberField*>(get("stMonth"));
  stYear = qobject_cast<NumberField*>(get("stYear"));
  udDay = qobject_cast<UpDownArrows*>(get("udDay"));
  udMonth = qobject_cast<UpDownArrows*>(get("udMonth"));
  udYear = qobject_cast<UpDownArrows*>(get("udYear"));
  lDay = qobject_cast<QLabel*>(get("lDay"));
  lMonth = qobject_cast<QLabel*>(get("lMonth"));
  lYear = qobject_cast<QLabel*>(get("lYear"));
  stHour = qobject_cast<NumberField*>(get("stHour"));
  stMinute = qobject_cast<NumberField*>(get("stMinute"));
  stSecond = qobject_cast<NumberField*>(get("stSecond"));
  udHour = qobject_cast<UpDownArrows*>(get("udHour"));
  udMinute = qobject_cast<UpDownArrows*>(get("udMinute"));
  udSecond = qobject_cast<UpDownArrows*>(get("udSecond"));
  stHour1 = qobject_cast<NumberField*>(get("stHour1"));
  stMinute1 = qobject_cast<NumberField*>(get("stMinute1"));
  stSecond1 = qobject_cast<NumberField*>(get("stSecond1"));
  udHour1 = qobject_cast<UpDownArrows*>(get("udHour1"));
  udMinute1 = qobject_cast<UpDownArrows*>(get("udMinute1"));
  udSecond1 = qobject_cast<UpDownArrows*>(get("udSecond1"));
  stPosNeg1 = qobject_cast<QLineEdit*>(get("stPosNeg1"));
  udPosNeg1 = qobject_cast<UpDownArrows*>(get("udPosNeg1"));
  GroupFiles = qobject_cast<DropGroupBox*>(get("GroupFiles"));
  lFiles = qobject_cast<FileListBox*>(get("lFiles"));
  btnDelete = qobject_cast<ButtonCanvas*>(get("btnDelete"));
  pbGo = qobject_cast<QPushButton*>(get("pbGo"));
  prProg = qobject_cast<QProgressBar*>(get("prProg"));
  for (int i = 0; i < 3; ++i) {
    mDateMode[i] = qobject_cast<QRadioButton*>(mUi->element(QStringLiteral("rbtnDateMode"), i));
    mTimeMode[i] = qobject_cast<QRadioButton*>(mUi->element(QStringLiteral("rbtnTimeMode"), i));
  }

  // Settings the table does not carry.
  // Our own controls (group boxes that take drops, number fields) get their captions and
  // initial texts here.
  for (const LayoutRow& row : LayoutTable()) {
    if (row.controlSpec.kind != ControlKind::Custom)
      continue;
    QWidget* c = mUi->control(row.controlSpec.name);
    if (auto* g = qobject_cast<DropGroupBox*>(c))
      g->setTitle(row.controlSpec.caption);
    else if (auto* f = qobject_cast<QLineEdit*>(c))
      f->setText(row.controlSpec.caption);
  }

  // The date field takes no drops itself: a file or row dropped on it is meant for the group.
  stDate->setAcceptDrops(false);
  stDate->installEventFilter(this);
  stPosNeg1->setReadOnly(true);
  stPosNeg1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // Date offsets: digits and one leading "-", no bounds.
  for (NumberField* f : {stDay, stMonth, stYear}) {
    f->AllowDecimals = false;
    f->LimitRange = false;
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Time fields: digits only, within 0 to 23 or 0 to 59.
  for (NumberField* f : {stHour, stHour1, stMinute, stSecond, stMinute1, stSecond1}) {
    f->AllowDecimals = false;
    f->LimitRange = true;
    f->MinVal = 0;
    f->MaxVal = (f == stHour || f == stHour1) ? 23 : 59;
    f->setAlignment(Qt::AlignCenter);
  }

  // Picture buttons: push buttons with the washed-out disabled look.
  btnDate->ButtonType = 0;
  btnDate->DisabledStyle = 1;
  btnDate->SetBackdrop(calendar_edit().toImage());
  btnDelete->ButtonType = 0;
  btnDelete->DisabledStyle = 1;
  btnDelete->SetBackdrop(cross().toImage());

  lFiles->setModel(mFileModel);

  // Event bindings. Check boxes and radio buttons raise their Action on every change of their
  // value, also one made from code.
  connect(chkCreationDate, &QCheckBox::toggled, this, [this] { chkCreationDate_Action(); });
  connect(chkModificationDate, &QCheckBox::toggled, this, [this] { chkModificationDate_Action(); });
  connect(GroupNewDate, &DropGroupBox::DropObject, this,
          [this](const QMimeData* data) { GroupNewDate_DropObject(data); });
  connect(chkDate, &QCheckBox::toggled, this, [this] { chkDate_Action(); });
  connect(ChkTime, &QCheckBox::toggled, this, [this] { ChkTime_Action(); });
  connect(btnDate, &ButtonCanvas::Action, this, [this] { btnDate_Action(); });
  connect(udDay, &UpDownArrows::Down, this, [this] { udDay_Down(); });
  connect(udDay, &UpDownArrows::Up, this, [this] { udDay_Up(); });
  connect(stDay, &NumberField::TextChange, this, [this] { stDay_TextChange(); });
  connect(stDay, &NumberField::KeyUp, this, [this](const QString& k) { stDay_KeyUp(k); });
  connect(stDay, &NumberField::LostFocus, this, [this] { stDay_LostFocus(); });
  connect(udMonth, &UpDownArrows::Down, this, [this] { udMonth_Down(); });
  connect(udMonth, &UpDownArrows::Up, this, [this] { udMonth_Up(); });
  connect(stMonth, &NumberField::TextChange, this, [this] { stMonth_TextChange(); });
  connect(stMonth, &NumberField::KeyUp, this, [this](const QString& k) { stMonth_KeyUp(k); });
  connect(stMonth, &NumberField::LostFocus, this, [this] { stMonth_LostFocus(); });
  connect(udYear, &UpDownArrows::Down, this, [this] { udYear_Down(); });
  connect(udYear, &UpDownArrows::Up, this, [this] { udYear_Up(); });
  connect(stYear, &NumberField::TextChange, this, [this] { stYear_TextChange(); });
  connect(stYear, &NumberField::KeyUp, this, [this](const QString& k) { stYear_KeyUp(k); });
  connect(stYear, &NumberField::LostFocus, this, [this] { stYear_LostFocus(); });
  for (int i = 0; i < 3; ++i) {
    connect(mDateMode[i], &QRadioButton::toggled, this, [this, i] { rbtnDateMode_Action(i); });
    connect(mTimeMode[i], &QRadioButton::toggled, this, [this, i] { rbtnTimeMode_Action(i); });
  }
  connect(udPosNeg1, &UpDownArrows::Up, this, [this] { udPosNeg1_Up(); });
  connect(udPosNeg1, &UpDownArrows::Down, this, [this] { udPosNeg1_Down(); });
  connect(udSecond1, &UpDownArrows::Up, this, [this] { udSecond1_Up(); });
  connect(udSecond1, &UpDownArrows::Down, this, [this] { udSecond1_Down(); });
  connect(stHour1, &NumberField::LostFocus, this, [this] { stHour1_LostFocus(); });
  connect(stHour1, &NumberField::KeyUp, this, [this](const QString& k) { stHour1_KeyUp(k); });
  connect(udHour1, &UpDownArrows::Up, this, [this] { udHour1_Up(); });
  connect(udHour1, &UpDownArrows::Down, this, [this] { udHour1_Down(); });
  connect(stMinute1, &NumberField::LostFocus, this, [this] { stMinute1_LostFocus(); });
  connect(stMinute1, &NumberField::KeyUp, this, [this](const QString& k) { stMinute1_KeyUp(k); });
  connect(udMinute1, &UpDownArrows::Up, this, [this] { udMinute1_Up(); });
  connect(udMinute1, &UpDownArrows::Down, this, [this] { udMinute1_Down(); });
  connect(stSecond1, &NumberField::LostFocus, this, [this] { stSecond1_LostFocus(); });
  connect(stSecond1, &NumberField::KeyUp, this, [this](const QString& k) { stSecond1_KeyUp(k); });
  connect(stHour, &NumberField::LostFocus, this, [this] { stHour_LostFocus(); });
  connect(stHour, &NumberField::KeyUp, this, [this](const QString& k) { stHour_KeyUp(k); });
  connect(udHour, &UpDownArrows::Up, this, [this] { udHour_Up(); });
  connect(udHour, &UpDownArrows::Down, this, [this] { udHour_Down(); });
  connect(stMinute, &NumberField::KeyUp, this, [this](const QString& k) { stMinute_KeyUp(k); });
  connect(stMinute, &NumberField::LostFocus, this, [this] { stMinute_LostFocus(); });
  connect(udMinute, &UpDownArrows::Up, this, [this] { udMinute_Up(); });
  connect(udMinute, &UpDownArrows::Down, this, [this] { udMinute_Down(); });
  connect(stSecond, &NumberField::KeyUp, this, [this](const QString& k) { stSecond_KeyUp(k); });
  connect(stSecond, &NumberField::LostFocus, this, [this] { stSecond_LostFocus(); });
  connect(udSecond, &UpDownArrows::Up, this, [this] { udSecond_Up(); });
  connect(udSecond, &UpDownArrows::Down, this, [this] { udSecond_Down(); });
  connect(pbGo, &QPushButton::clicked, this, [this] { pbGo_Action(); });
  // GroupFiles binds its own handlers when it opens; the list binds its key, header and drag
  // handlers itself.
  connect(btnDelete, &ButtonCanvas::Action, this, [this] { btnDelete_Action(); });
  connect(chkFiles, &QCheckBox::toggled, this, [this] { chkFiles_Action(); });
  connect(chkFolders, &QCheckBox::toggled, this, [this] { chkFolders_Action(); });
  connect(chkAliases, &QCheckBox::toggled, this, [this] { chkAliases_Action(); });
}

bool winMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stDate && event->type() == QEvent::FocusOut) {
    // Switching to another application or opening a menu does not leave the field.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      stDate_LostFocus();
  }
  return QMainWindow::eventFilter(watched, event);
}
