#pragma once
// winHelp: the help text, styled, in one read-only area that fills the window. The window's
// place and size are kept in App's Pref_WinHelp across runs. One instance, created on first
// use (not shown); closing it ends the instance and the next use renders the text again.
#include "platform/Menus.h"
#include <QMainWindow>

class QTextEdit;
class WindowBuilder;

class winHelp : public QMainWindow, public MenuHandler {
  Q_OBJECT
public:
  static winHelp* instance();
  static winHelp* existing();
  ~winHelp() override;

  QTextEdit* HelpField = nullptr;

  void HelpField_Open();
  void Event_Open();
  void Event_Close();
  bool FileCloseWindow_Action();
  bool HandleMenu(const QString& item) override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  winHelp();
  WindowBuilder* mUi = nullptr;
};
