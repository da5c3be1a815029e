#pragma once
// A fresh main window for each test: the one instance is deleted and built again, hidden, with
// the throwaway configuration folder the test runner gives every test.
#include "mainwindow/winMain.h"
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

namespace MainWindowFixture {
// Deletes any existing main window and constructs a new one (not opened). Presses on Go come
// as fast as a test makes them, so none is taken for the second click of a double click.
inline winMain* Fresh() {
  delete winMain::existing();
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
  return winMain::instance();
}
// Deletes any existing main window, constructs and opens a new one.
inline winMain* Opened() {
  winMain* w = Fresh();
  w->Open();
  return w;
}
// A control's rectangle in the window's content coordinates (the layout's coordinates).
inline QRect ContentRect(winMain* w, QWidget* c) {
  return QRect(c->mapTo(w->content(), QPoint(0, 0)), c->size());
}
}
