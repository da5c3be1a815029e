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
  ControlSpec cancelRow;
  cancelRow.name = QStringLiteral("btnCancel");
  cancelRow.kind = ControlKind::PushButton;
  cancelRow.left = 65;
  cancelRow.top = 214;
  cancelRow.width = 80;
  cancelRow.height = 20;
  cancelRow.locks = Lock::Left;
  cancelRow.tabIndex = 3;
  cancelRow.caption = QStringLiteral("Cancel");
  cancelRow.role = PushRole::Cancel;
  ControlSpec calendarRow;
  calendarRow.name = QStringLiteral("iCalMiniCalendar1");
  calendarRow.kind = ControlKind::Custom;
  calendarRow.left = 14;
  calendarRow.top = 14;
  calendarRow.width = 182;
  calendarRow.height = 188;
  calendarRow.locks = Lock::Left | Lock::Top;
  calendarRow.tabIndex = 20;
  calendarRow.factory = [](QWidget* p) -> QWidget* { return new iCalMiniCalendar(p); };
  mUi.Build({cancelRow, calendarRow});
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
  auto* sheet = new WinSetDate(w);
  sheet->Constructor(w);
  sheet->open();  // window-modal on w; returns at once
}

void WinSetDate::Constructor(winMain* w) {
  mWinMain = w;
  if (!w)
    return;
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
  if (mClosing || !c || !c->SelectedDate)
    return;
  if (mTarget) {
    const Date& picked = *c->SelectedDate;
    mTarget->SetYMD(picked.Year(), picked.Month(), picked.Day());
  }
  if (mAfterPick)
    mAfterPick();
  CloseSheet(QDialog::Accepted);
}

void WinSetDate::CloseSheet(int result) {
  if (mClosing)
    return;
  mClosing = true;
  QDialog::done(result);
  // We may be inside the calendar's own press handler: delete once it has returned.
  deleteLater();
}
