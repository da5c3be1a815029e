// winMain: the date and time display, the typed-date check, the enable rules and the handlers
// of the "Date(s) to change:" and "New date:" groups and of the Go button.
#include "mainwindow/winMain.h"
#include "controls/ButtonCanvas.h"
#include "controls/NumberField.h"
#include "datesheet/WinSetDate.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/UpDownArrows.h"
#include "platform/Clock.h"
#include "platform/KeyText.h"
#include "platform/Seams.h"
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>
#include <limits>
#include <utility>

namespace {

// A field's number as a signed 32-bit value, converted the one way the program does it.
qint32 ToInt32(double v) { return NumberField::ToInt32(v); }

qint32 StepUp(qint32 x) { return x == std::numeric_limits<qint32>::max() ? x : x + 1; }
qint32 StepDown(qint32 x) { return x == std::numeric_limits<qint32>::min() ? x : x - 1; }

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// A typed time component is taken only inside its own range; outside it the stored value
// stays, so nothing is ever carried into the next field.
bool InRange(qint32 v, int max) { return v >= 0 && v <= max; }

// A key released in a time field stores the field's value as one part of a date, but only a
// value in range: nothing typed is ever carried into the next field.
void TakeTimePart(NumberField* field, int max, Date& target, void (Date::*set)(int)) {
  const qint32 v = ToInt32(field->Value());
  if (InRange(v, max)) (target.*set)(v);
}

const QString EL = QStringLiteral("\n");

}  // namespace

// ---- Display ----

void winMain::UpdateDate() { stDate->setText(d.ShortDate()); }

void winMain::UpdateTime() {
  stHour->setText(TwoDigits(d.Hour()));
  stMinute->setText(TwoDigits(d.Minute()));
  stSecond->setText(TwoDigits(d.Second()));
}

void winMain::UpdateDateOffset() {
  stDay->setText(QString::number(dDay));
  stMonth->setText(QString::number(dMonth));
  stYear->setText(QString::number(dYear));
}

void winMain::UpdateTimeOffset() {
  stHour1->setText(TwoDigits(dd.Hour()));
  stMinute1->setText(TwoDigits(dd.Minute()));
  stSecond1->setText(TwoDigits(dd.Second()));
  stPosNeg1->setText(ddSign < 1 ? QStringLiteral("-") : QStringLiteral("+"));
}

bool winMain::ParseDateField(bool showErrors) {
  const QString text = stDate->text();
  const std::optional<Date> parsed = Date::ParseShortDate(text);
  if (!parsed) {
    if (showErrors)
      MsgBox(QStringLiteral("Absolute Date: \"") + text + QStringLiteral("\" is not a valid date.") +
                 EL + EL +
                 QStringLiteral("Please enter the date in the format specified in the \"Date and "
                                "Time\" system settings of your computer."),
             16, QStringLiteral("Error"));
    return false;
  }
  if (parsed->Year() < 1904) {
    if (showErrors)
      MsgBox(QStringLiteral("Absolute Date: \"") + QString::number(parsed->Year()) +
                 QStringLiteral("\" is not a valid year.") + EL + EL +
                 QStringLiteral("The year can not be earlier than 1904."),
             16, QStringLiteral("Error"));
    return false;
  }
  d.SetYMD(parsed->Year(), parsed->Month(), parsed->Day());
  UpdateDate();
  return true;
}

// ---- Enable rules ----

void winMain::UpdateGUI() {
  const bool anyKind = chkFiles->isChecked() || chkFolders->isChecked() || chkAliases->isChecked();
  const bool hasRows = mFileModel && mFileModel->ListCount() > 0;

  // 1. Go.
  bool go = true;
  if (!hasRows)
    go = false;
  else if (!chkCreationDate->isChecked() && !chkModificationDate->isChecked())
    go = false;
  else if (!ChkTime->isChecked() && !chkDate->isChecked())
    go = false;
  else if (!anyKind)
    go = false;
  // While a worker runs, Go is its Cancel button: whatever changed the choices meanwhile (a
  // loaded settings file, a document opened from the desktop), the work must stay stoppable.
  if (pbGo->text() != QStringLiteral("Go")) go = true;
  pbGo->setEnabled(go);

  // 2. Filters that only matter while something is listed.
  chkHidden->setEnabled(anyKind);
  chkContents->setEnabled(anyKind);

  // 3.-5. The date part.
  const bool date = chkDate->isChecked();
  for (int i = 0; i < 3; ++i)
    rbtnDateMode(i)->setEnabled(date);
  const bool dateAbs = date && rbtnDateMode(DateTimeMode::Absolute)->isChecked();
  stDate->setEnabled(dateAbs);
  btnDate->setEnabled(dateAbs);
  const bool dateOff = date && rbtnDateMode(DateTimeMode::Offset)->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(stDay), static_cast<QWidget*>(udDay),
                     static_cast<QWidget*>(lDay), static_cast<QWidget*>(stMonth),
                     static_cast<QWidget*>(udMonth), static_cast<QWidget*>(lMonth),
                     static_cast<QWidget*>(stYear), static_cast<QWidget*>(udYear),
                     static_cast<QWidget*>(lYear)})
    w->setEnabled(dateOff);

  // 6.-8. The time part.
  const bool time = ChkTime->isChecked();
  for (int i = 0; i < 3; ++i)
    rbtnTimeMode(i)->setEnabled(time);
  const bool timeAbs = time && rbtnTimeMode(DateTimeMode::Absolute)->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(stHour), static_cast<QWidget*>(stMinute),
                     static_cast<QWidget*>(stSecond), static_cast<QWidget*>(udHour),
                     static_cast<QWidget*>(udMinute), static_cast<QWidget*>(udSecond)})
    w->setEnabled(timeAbs);
  const bool timeOff = time && rbtnTimeMode(DateTimeMode::Offset)->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(stHour1), static_cast<QWidget*>(stMinute1),
                     static_cast<QWidget*>(stSecond1), static_cast<QWidget*>(udHour1),
                     static_cast<QWidget*>(udMinute1), static_cast<QWidget*>(udSecond1),
                     static_cast<QWidget*>(stPosNeg1), static_cast<QWidget*>(udPosNeg1)})
    w->setEnabled(timeOff);
}

// ---- Check boxes and mode groups ----

void winMain::chkCreationDate_Action() { UpdateGUI(); }
void winMain::chkModificationDate_Action() { UpdateGUI(); }
void winMain::chkDate_Action() { UpdateGUI(); }
void winMain::ChkTime_Action() { UpdateGUI(); }
void winMain::rbtnDateMode_Action(int) { UpdateGUI(); }
void winMain::rbtnTimeMode_Action(int) { UpdateGUI(); }

DateTimeMode winMain::ChosenMode(bool date, DateTimeMode whenNone) const {
  for (const DateTimeMode mode :
       {DateTimeMode::Absolute, DateTimeMode::Offset, DateTimeMode::CurrentSystem}) {
    if ((date ? rbtnDateMode(mode) : rbtnTimeMode(mode))->isChecked()) return mode;
  }
  return whenNone;
}

// ---- Absolute date ----

void winMain::stDate_LostFocus() { ParseDateField(false); }

void winMain::btnDate_Action() {
  ParseDateField(false);
  WinSetDate::Show(this);
}

// ---- Date offsets ----

void winMain::udDay_Down() { dDay = StepDown(dDay); UpdateDateOffset(); }
void winMain::udDay_Up() { dDay = StepUp(dDay); UpdateDateOffset(); }
void winMain::stDay_TextChange() { dDay = ToInt32(stDay->Value()); }
void winMain::stDay_KeyUp(const QString& key) {
  if (KeyText::IsReturnOrEnter(key))
    UpdateDateOffset();
}
void winMain::stDay_LostFocus() { UpdateDateOffset(); }

void winMain::udMonth_Down() { dMonth = StepDown(dMonth); UpdateDateOffset(); }
void winMain::udMonth_Up() { dMonth = StepUp(dMonth); UpdateDateOffset(); }
void winMain::stMonth_TextChange() { dMonth = ToInt32(stMonth->Value()); }
void winMain::stMonth_KeyUp(const QString& key) {
  if (KeyText::IsReturnOrEnter(key))
    UpdateDateOffset();
}
void winMain::stMonth_LostFocus() { UpdateDateOffset(); }

void winMain::udYear_Down() { dYear = StepDown(dYear); UpdateDateOffset(); }
void winMain::udYear_Up() { dYear = StepUp(dYear); UpdateDateOffset(); }
void winMain::stYear_TextChange() { dYear = ToInt32(stYear->Value()); }
void winMain::stYear_KeyUp(const QString& key) {
  if (KeyText::IsReturnOrEnter(key))
    UpdateDateOffset();
}
void winMain::stYear_LostFocus() { UpdateDateOffset(); }

// ---- Time offset ----

void winMain::udPosNeg1_Up() { ddSign = ddSign < 1 ? 1 : -1; UpdateTimeOffset(); }
void winMain::udPosNeg1_Down() { ddSign = ddSign < 1 ? 1 : -1; UpdateTimeOffset(); }

void winMain::udHour1_Up() { dd.SetHour((dd.Hour() + 1) % 24); UpdateTimeOffset(); }
void winMain::udHour1_Down() { dd.SetHour((dd.Hour() + 23) % 24); UpdateTimeOffset(); }
void winMain::udMinute1_Up() { dd.SetMinute((dd.Minute() + 1) % 60); UpdateTimeOffset(); }
void winMain::udMinute1_Down() { dd.SetMinute((dd.Minute() + 59) % 60); UpdateTimeOffset(); }
void winMain::udSecond1_Up() { dd.SetSecond((dd.Second() + 1) % 60); UpdateTimeOffset(); }
void winMain::udSecond1_Down() { dd.SetSecond((dd.Second() + 59) % 60); UpdateTimeOffset(); }

void winMain::stHour1_KeyUp(const QString& key) {
  TakeTimePart(stHour1, 23, dd, &Date::SetHour);
  if (KeyText::IsReturnOrEnter(key)) UpdateTimeOffset();
}
void winMain::stHour1_LostFocus() { UpdateTimeOffset(); }
void winMain::stMinute1_KeyUp(const QString& key) {
  TakeTimePart(stMinute1, 59, dd, &Date::SetMinute);
  if (KeyText::IsReturnOrEnter(key)) UpdateTimeOffset();
}
void winMain::stMinute1_LostFocus() { UpdateTimeOffset(); }
void winMain::stSecond1_KeyUp(const QString& key) {
  TakeTimePart(stSecond1, 59, dd, &Date::SetSecond);
  if (KeyText::IsReturnOrEnter(key)) UpdateTimeOffset();
}
void winMain::stSecond1_LostFocus() { UpdateTimeOffset(); }

// ---- Absolute time ----

void winMain::udHour_Up() { d.SetHour((d.Hour() + 1) % 24); UpdateTime(); }
void winMain::udHour_Down() { d.SetHour((d.Hour() + 23) % 24); UpdateTime(); }
void winMain::udMinute_Up() { d.SetMinute((d.Minute() + 1) % 60); UpdateTime(); }
void winMain::udMinute_Down() { d.SetMinute((d.Minute() + 59) % 60); UpdateTime(); }
void winMain::udSecond_Up() { d.SetSecond((d.Second() + 1) % 60); UpdateTime(); }
void winMain::udSecond_Down() { d.SetSecond((d.Second() + 59) % 60); UpdateTime(); }

void winMain::stHour_KeyUp(const QString& key) {
  TakeTimePart(stHour, 23, d, &Date::SetHour);
  if (KeyText::IsReturnOrEnter(key)) UpdateTime();
}
void winMain::stHour_LostFocus() { UpdateTime(); }
void winMain::stMinute_KeyUp(const QString& key) {
  TakeTimePart(stMinute, 59, d, &Date::SetMinute);
  if (KeyText::IsReturnOrEnter(key)) UpdateTime();
}
void winMain::stMinute_LostFocus() { UpdateTime(); }
void winMain::stSecond_KeyUp(const QString& key) {
  TakeTimePart(stSecond, 59, d, &Date::SetSecond);
  if (KeyText::IsReturnOrEnter(key)) UpdateTime();
}
void winMain::stSecond_LostFocus() { UpdateTime(); }

// ---- Drops on "New date:" ----

void winMain::GroupNewDate_Open() {
  GroupNewDate->AcceptFileDrop();
  // Only the file list's own row data: text dragged from elsewhere is never taken for a row.
  GroupNewDate->AcceptRawDataDrop(QString::fromLatin1(FileListModel::RowMimeType));
}

void winMain::GroupNewDate_DropObject(const QMimeData* data) {
  FolderItem item;
  const QList<FolderItem> files = DropGroupBox::FolderItems(data);
  if (!files.isEmpty()) {
    item = files.first();
  } else {
    const int row = FileListModel::RowFromMimeData(data);
    if (mFileModel && row >= 0 && row < mFileModel->ListCount())
      item = mFileModel->RowTag(row);
  }
  if (item.IsNull())
    return;
  item.Refresh();
  if (!item.Exists())
    return;
  const Date modified = item.ModificationDate();
  if (!item.LastError().isEmpty())
    return;

  d = modified;
  // Set as a click would: each changed value raises its Action, which re-applies the rules.
  chkDate->setChecked(true);
  ChkTime->setChecked(true);
  rbtnDateMode(DateTimeMode::Absolute)->setChecked(true);
  rbtnTimeMode(DateTimeMode::Absolute)->setChecked(true);
  UpdateDate();
  UpdateTime();
}

// ---- Go / Cancel ----

void winMain::pbGo_Action() {
  // The caption turns at once. A press that would start a run does nothing within the
  // double-click interval of the button's press before it, taken or not: the second click of a
  // double click on Cancel would start the run just cancelled. One that would cancel does
  // nothing only within the interval of the press that started the run, so that the second
  // click of a double click on Go is no Cancel, while a user who keeps clicking Cancel is heard.
  const qint64 now = Clock::Microseconds();
  const qint64 interval = qint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 1000;
  auto within = [&](const std::optional<qint64>& press) { return press && now - *press < interval; };
  const std::optional<qint64> last = std::exchange(mLastGoPress, now);
  if (pbGo->text() != QStringLiteral("Go")) {
    if (!within(mRunPress)) Cancel = true;
    return;
  }
  if (within(last)) return;
  Run(RunKind::Apply);
  // Timed from when the run starts: a Caution box answered in between took the press.
  if (threadChangeDate.IsRunning()) mRunPress = Clock::Microseconds();
}
