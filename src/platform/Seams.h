#pragma once
// The program's window onto the desktop: message boxes, file dialogs, opened addresses, the
// clipboard, keyboard modifiers, the screens' available areas and the pause. Each one is a
// single seam that tests script (a queue of answers, a next file name) so no test waits on a
// real modal loop.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;
class QMessageBox;
class QFileDialog;

// Message box codes: buttons 0 OK, 1 OK/Cancel, 4 Yes/No; icons 16 stop, 32 question,
// 48 caution; +256 makes the second button the default. Answers 1 OK, 2 Cancel, 6 Yes, 7 No.
enum MsgBoxAnswer { MsgOK = 1, MsgCancel = 2, MsgYes = 6, MsgNo = 7 };

// Plain message box with an OK button and no title. Text is always plain text.
void MsgBox(const QString& text);
// Coded message box; returns the answer.
int MsgBox(const QString& text, int code, const QString& title);

// A message dialog with title, icon, message, explanation and up to three buttons
// (the framework's MessageDialog). Returns the index of the chosen button (0 = first).
struct MessageDialogRequest {
  QString title;
  QString message;
  QString explanation;
  QStringList buttons;   // first is the default
  int icon = 0;          // 0 note, 1 caution, 2 stop, 3 question
};
int ShowMessageDialog(const MessageDialogRequest& request);

struct FileDialogRequest {
  QWidget* parent = nullptr;
  QString title;
  QString prompt;
  QString actionButton;
  QString filter;         // "Datovane Settings (*.dvs)"
  QString initialFolder;
  QString suggestedName;
};
// Returns the chosen absolute path, or an empty text when cancelled.
QString GetOpenFileName(const FileDialogRequest& request);
QString GetSaveFileName(const FileDialogRequest& request);

void OpenUrl(const QUrl& url);
QString ClipboardText();
void SetClipboardText(const QString& text);
bool ShiftKeyDown();
bool OptionKeyDown();    // Alt
QList<QRect> ScreenAvailableAreas();
// Sleeps the main thread for ms milliseconds while windows keep painting; user input is not
// taken during the pause.
void Pause(int ms);

// The program's main window, set by that window when it is made. A message box or a file
// dialog shown while no window is active (as just after a file dialog has closed, before the
// desktop hands the focus back) is placed over it instead of in the middle of the screen.
void SetMainWindow(QWidget* window);

// Test scripting of the seams above.
namespace Seams {
struct MsgBoxCall { QString text; int code = 0; QString title; };
struct Script {
  QList<int> msgBoxAnswers;           // answers for coded boxes, in order (default: 1 or 6)
  QList<int> messageDialogAnswers;    // button indexes (default 0)
  QStringList openFileNames;          // "" = cancel
  QStringList saveFileNames;
  QList<MsgBoxCall> msgBoxes;         // every box shown, plain ones with code -1
  QList<MessageDialogRequest> messageDialogs;
  QList<FileDialogRequest> fileDialogs;
  QList<QUrl> openedUrls;
  QString clipboard;
  bool shift = false;
  bool option = false;
  QList<QRect> screens = QList<QRect>(1, QRect(0, 0, 1920, 1080));
  QList<int> pauses;                  // ms of each pause (a pause advances a fake clock if set)
  std::function<void(int)> onPause;
};
// Installs a script for the lifetime of the returned guard; while installed, no real dialog,
// browser, clipboard or sleep is used.
class ScriptGuard {
public:
  explicit ScriptGuard(Script& script);
  ~ScriptGuard();
  ScriptGuard(const ScriptGuard&) = delete;
  ScriptGuard& operator=(const ScriptGuard&) = delete;
private:
  Script* mPrevious;
};
Script* Current();  // the installed script, or nullptr

// The real dialogs as they are built before they are shown, so their set-up can be checked
// without running them.
std::unique_ptr<QMessageBox> MakeMsgBox(const QString& text, int code, const QString& title);
// The coded answer for the button clicked in such a box (closed without one: Cancel or No
// where the box has it, else the first button's answer).
int MsgBoxAnswerFor(const QMessageBox& box, int code);
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request, bool save);
}
