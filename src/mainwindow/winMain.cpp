// winMain: accessor, construction, the window's own events.
#include "mainwindow/winMain.h"
#include "app/App.h"
#include "controls/ButtonCanvas.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "platform/Menus.h"
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include "prefs/Preferences.h"
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {
winMain* sInstance = nullptr;
}

winMain* winMain::instance() {
  if (!sInstance)
    sInstance = new winMain();
  return sInstance;
}

winMain* winMain::existing() { return sInstance; }

winMain::winMain() : QMainWindow(nullptr) {
  sInstance = this;
  setObjectName(QStringLiteral("winMain"));
  SetMainWindow(this);  // boxes shown while no window is active go over this one
  Layout();
  CreateControls();
  AddMenuHandlers();
  // The groups' open events: they declare which drops they take.
  GroupNewDate_Open();
  GroupFiles_Open();
}

winMain::~winMain() {
  // A worker must never outlive the window whose controls it touches.
  if (AnyWorkerRunning()) {
    Cancel = true;
    threadChangeDate.Wait();
    threadReadFolderItems.Wait();
  }
  if (sInstance == this)
    sInstance = nullptr;
}

bool winMain::AnyWorkerRunning() const {
  return threadChangeDate.IsRunning() || threadReadFolderItems.IsRunning();
}

void winMain::ShowWorkerRunning(bool running) {
  GroupListFilter->setEnabled(!running);
  GroupDateType->setEnabled(!running);
  GroupFiles->setEnabled(!running);
  GroupNewDate->setEnabled(!running);
  pbGo->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Go"));
  if (!running) mRunPress.reset();  // it counts for the Cancel of its own run only
  // A run started from the Special menu may find Go disabled; Cancel must still work.
  if (running) pbGo->setEnabled(true);
  pbGo->setDefault(true);
  auto* shortcut = findChild<QShortcut*>(QStringLiteral("pbGo_CancelRole"));
  if (!shortcut && running) {
    shortcut = MakeEscapeShortcut(this, pbGo);
    shortcut->setObjectName(QStringLiteral("pbGo_CancelRole"));
  }
  if (shortcut) shortcut->setEnabled(running);
  // Hidden before it is reset: a shown bar repaints the whole window at once on a new value.
  if (!running) prProg->setVisible(false);
  prProg->setMaximum(0);
  prProg->setValue(0);
  if (running) prProg->setVisible(true);
  // Go was enabled for its Cancel role; the enable rules decide again what it is now.
  if (!running) UpdateGUI();
}

void winMain::Open() {
  Event_Open();
  show();
}

QString winMain::SettingsFolderPath() {
  const QString base = Preferences::PreferencesFolder();
  if (base.isEmpty())
    return {};
  return QDir(base).filePath(QStringLiteral("Datovane"));
}

void winMain::Event_Open() {
  // The layout's size becomes the minimum size.
  setMinimumWidth(width());
  setMinimumHeight(height());
  mMinWidth = minimumWidth();
  InitializeList();
  if (App* app = App::instance())
    Preferences::ApplyWindowSettings(app->Pref_WinMain, this);

  d = Date();
  dd = Date();
  dd.SetHMS(0, 0, 0);
  FirstDate = Date::FromTotalSeconds(0);

  LastFile = InitialLastFile();

  // The default settings when they exist; when there are none, or they cannot be read, the
  // initial date, time and enable states.
  const FolderItem defaults = DefaultSettingsFile();
  if (!defaults.IsNull() && defaults.Exists() && LoadSettings(defaults))
    return;
  UpdateDate();
  UpdateTime();
  UpdateGUI();
}

void winMain::Event_Activate() {
  btnDate->Activate();
  btnDelete->Activate();
}

void winMain::Event_Deactivate() {
  btnDate->Deactivate();
  btnDelete->Deactivate();
}

void winMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      Event_Activate();
    else
      Event_Deactivate();
  }
}

void winMain::Event_Close() {
  // A worker stops at its next item; wait for it so nothing touches the window afterwards.
  if (AnyWorkerRunning()) {
    Cancel = true;
    threadChangeDate.Wait();
    threadReadFolderItems.Wait();
  }
  if (App* app = App::instance())
    app->Pref_WinMain = Preferences::CreateWindowSettings(this);
  // Closing the main window ends the program: the quit sequence closes the other windows
  // (storing their geometry) once this close has finished, then the application quits.
  if (App* app = App::instance())
    app->Quit();
  else
    QTimer::singleShot(0, qApp, [] { MenuBar::QuitApplication(); });
}

void winMain::closeEvent(QCloseEvent* event) {
  Event_Close();
  event->accept();
}
