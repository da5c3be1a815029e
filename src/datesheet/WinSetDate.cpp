/*
 * A sheet dialog with one mini calendar and a Cancel button; it writes the picked day into a
 * borrowed Date. Show creates the sheet on the main window, and Constructor must run before a pick
 * so the calendar shows the target date and the pick has somewhere to go. A pick copies year,
 * month and day into the target, runs the after-pick callback and closes the sheet as accepted;
 * Cancel and Escape close it as rejected. CloseSheet acts only once and then schedules the sheet's
 * deletion.
 */
#include "datesheet/WinSetDate.h"

#include "controls/iCalMiniCalendar.h"
#include "mainwindow/winMain.h"
#include "platform/Date.h"

#include <QPushButton>

WinSetDate::WinSetDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mUi(this, 210, 254) {
  setObjectName(QStringLiteral("WinSetDate"));
  setWindowTitle(QStringLiteral("Set Date and Time"));
  setSizeGripEnabled(false);
  mUi.Build({
      {.name = "btnCancel", .kind = ControlKind::PushButton, .left = 65, .top = 214, .width = 80,
       .height = 20, .locks = Lock::Left, .tabIndex = 3, .caption = "Cancel",
       .role = PushRole::Cancel},
      {.name = "iCalMiniCalendar1", .kind = ControlKind::Custom, .left = 14, .top = 14,
       .width = 182, .height = 188, .locks = Lock::Left | Lock::Top, .tabIndex = 20,
       .factory = [](QWidget* p) -> QWidget* { return new iCalMiniCalendar(p); }},
  });
  setFixedSize(210, 254);

  QPushButton* cancel = btnCancel();
  cancel->setAutoDefault(false);
  cancel->setDefault(false);
  connect(cancel, &QPushButton::clicked, this, &WinSetDate::btnCancel_Action);

  iCalMiniCalendar* cal = iCalMiniCalendar1();
  cal->mondaystart = false;
  cal->textfont = QStringLiteral("System");
  cal->currentmonth = 0;
  cal->currentyear = 0;
  cal->headerbreak = 0;
  cal->setFocusPolicy(Qt::NoFocus);
  connect(cal, &iCalMiniCalendar::DateSelected, this,
          [this, cal] { iCalMiniCalendar1_DateSelected(cal); });
}

void WinSetDate::Show(winMain* w) {
  if (!w)
    return;
  // w is the sheet's Qt parent; the sheet deletes itself after closing through CloseSheet.
  auto* sheet = new WinSetDate(w);
  sheet->Constructor(w);
  sheet->open();  // window-modal on w; returns at once
}

void WinSetDate::Constructor(winMain* w) {
  mWinMain = w;
  if (!w)
    return;
  // The callback holds a QPointer, so it does nothing once the main window is gone.
  QPointer<winMain> window(w);
  Constructor(w->d, [window] {
    if (window)
      window->UpdateDate();
  });
}

void WinSetDate::Constructor(Date& target, std::function<void()> afterPick) {
  mTarget = &target;
  mAfterPick = std::move(afterPick);
  // The very object, not a copy: the calendar always shows the date as it is now.
  iCalMiniCalendar1()->CurrentDate = mTarget;
}

QPushButton* WinSetDate::btnCancel() const { return mUi.get<QPushButton>(QStringLiteral("btnCancel")); }

iCalMiniCalendar* WinSetDate::iCalMiniCalendar1() const {
  return mUi.get<iCalMiniCalendar>(QStringLiteral("iCalMiniCalendar1"));
}

void WinSetDate::btnCancel_Action() { CloseSheet(QDialog::Rejected); }

void WinSetDate::reject() { CloseSheet(QDialog::Rejected); }

void WinSetDate::iCalMiniCalendar1_DateSelected(iCalMiniCalendar* c) {
  // mClosing makes a second pick do nothing once the sheet has started closing.
  if (mClosing || !c || !c->SelectedDate)
    return;
  if (mTarget) {
    const Date& picked = *c->SelectedDate;
    // The pick is written into the target object itself, so the owner sees the new day without a
    // copy back.
    mTarget->SetYMD(picked.Year(), picked.Month(), picked.Day());
  }
  if (mAfterPick)
    mAfterPick();
  CloseSheet(QDialog::Accepted);
}

void WinSetDate::CloseSheet(int result) {
  // Cancel, Escape and a pick all end here; the guard lets only the first of them call done.
  if (mClosing)
    return;
  mClosing = true;
  QDialog::done(result);
  // We may be inside the calendar's own press handler: delete once it has returned.
  deleteLater();
}
