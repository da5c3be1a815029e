#pragma once
// WinSetDate: the "Set Date and Time" sheet. Its month calendar shows the main window's
// absolute date object itself; picking a day writes that calendar day into it (the time of
// day stays), shows it in the main window and closes the sheet. Cancel and Escape close it
// without a change. A new sheet is made for every use and deletes itself once closed.
#include "platform/WindowBuilder.h"
#include <QDialog>
#include <QPointer>
#include <functional>

class Date;
class QPushButton;
class iCalMiniCalendar;
class winMain;

class WinSetDate : public QDialog {
  Q_OBJECT
public:
  // Makes a new sheet for w, attaches it to w (window-modal) and returns at once.
  static void Show(winMain* w);

  explicit WinSetDate(QWidget* parent = nullptr);

  // Binds the sheet to the main window: its calendar shows w->d, a pick updates w's date field.
  void Constructor(winMain* w);
  // The same for any date the sheet should write into; afterPick runs once the day is set.
  void Constructor(Date& target, std::function<void()> afterPick);

  QPointer<winMain> mWinMain;

  QPushButton* btnCancel() const;
  iCalMiniCalendar* iCalMiniCalendar1() const;

  void btnCancel_Action();
  void iCalMiniCalendar1_DateSelected(iCalMiniCalendar* c);

  // Escape and the window system's own close both end up here.
  void reject() override;

private:
  void CloseSheet(int result);

  WindowBuilder mUi;
  Date* mTarget = nullptr;
  std::function<void()> mAfterPick;
  bool mClosing = false;
};
