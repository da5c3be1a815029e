/*
 * Every seam first looks for an installed test script: if one is set, the call is recorded in it
 * and answered from its queues or a fixed default, with no real dialog, browser, clipboard or
 * sleep; if not, the real Qt facility is used. ScriptGuard puts a script in place and takes it out
 * again. The message box builder and the answer mapping both go through buttonsForCode, so a box's
 * buttons and the numbers it returns always match. Real dialogs are parented by dialogParent,
 * which prefers the active window and falls back to the visible main window.
 */
#include "platform/Seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

namespace {
// The installed script, or null for real dialogs; every seam reads this pointer.
Seams::Script* gScript = nullptr;
// A QPointer, so a main window that has been destroyed reads as null instead of dangling.
QPointer<QWidget> gMainWindow;

// Only bits 0x70 of the code choose the icon: for example 4 + 32 = 36 gives 32, a question. Any
// other value in those bits, 80 for instance, gives no icon.
QMessageBox::Icon iconForCode(int code) {
  switch (code & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A Qt button paired with the answer number that clicking it returns.
struct CodedButton { QMessageBox::StandardButton button; int answer; };

// The low three bits choose the set. The order matters: the first entry is the default button at
// index 0 and the answer used when nothing else applies. For example 4 + 32 + 256 = 292 gives 4,
// Yes/No.
QList<CodedButton> buttonsForCode(int code) {
  switch (code & 7) {
    case 1: return {{QMessageBox::Ok, MsgOK}, {QMessageBox::Cancel, MsgCancel}};
    case 2: return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3: return {{QMessageBox::Yes, MsgYes}, {QMessageBox::No, MsgNo}, {QMessageBox::Cancel, MsgCancel}};
    case 4: return {{QMessageBox::Yes, MsgYes}, {QMessageBox::No, MsgNo}};
    case 5: return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, MsgCancel}};
    default: return {{QMessageBox::Ok, MsgOK}};
  }
}

// The main window is used only while it is visible. Null leaves the dialog without a parent.
QWidget* dialogParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (gMainWindow && gMainWindow->isVisible()) return gMainWindow;
  return nullptr;
}

// "Datovane Settings (*.dvs)" -> "dvs", so a typed name without extension gets one.
QString defaultSuffix(const QString& filter) {
  // Only the first "*.ext" is taken: "Images (*.png *.jpg)" gives "png". A filter with no such
  // pattern gives no suffix.
  static const QRegularExpression re(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
  const auto m = re.match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}

// A dialog that is not accepted returns an empty text, the same as an empty selection.
QString runFileDialog(const FileDialogRequest& r, bool save) {
  std::unique_ptr<QFileDialog> dlg = Seams::MakeFileDialog(r, save);
  if (dlg->exec() != QDialog::Accepted) return {};
  const QStringList files = dlg->selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}
}  // namespace

namespace Seams {
// The previous script is kept and put back by the destructor, so guards nest. Their lifetimes must
// end in reverse order.
ScriptGuard::ScriptGuard(Script& script) : mPrevious(gScript) { gScript = &script; }
ScriptGuard::~ScriptGuard() { gScript = mPrevious; }
Script* Current() { return gScript; }

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& r, bool save) {
  auto dlg = std::make_unique<QFileDialog>(r.parent ? r.parent : dialogParent());
  // The prompt label added below relies on the widget-based dialog's grid layout.
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  // With no title, the prompt becomes the title. For that reason the label below is added only
  // when both are set, so the text never shows twice.
  dlg->setWindowTitle(r.title.isEmpty() ? r.prompt : r.title);
  dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!r.filter.isEmpty()) {
    dlg->setNameFilter(r.filter);
    if (save) dlg->setDefaultSuffix(defaultSuffix(r.filter));
  }
  if (!r.actionButton.isEmpty()) dlg->setLabelText(QFileDialog::Accept, r.actionButton);
  if (!r.initialFolder.isEmpty()) dlg->setDirectory(r.initialFolder);
  if (!r.suggestedName.isEmpty()) dlg->selectFile(r.suggestedName);
  if (!r.title.isEmpty() && !r.prompt.isEmpty()) {
    // The non-native dialog has no prompt line of its own; put it under the controls.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
      auto* label = new QLabel(r.prompt, dlg.get());
      label->setObjectName(QStringLiteral("prompt"));
      label->setTextFormat(Qt::PlainText);
      // A new row at the bottom that spans every column.
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  // Window-modal only with an explicit parent. Otherwise exec's own modality applies.
  if (r.parent) dlg->setWindowModality(Qt::WindowModal);
  return dlg;
}

std::unique_ptr<QMessageBox> MakeMsgBox(const QString& text, int code, const QString& title) {
  const QList<CodedButton> buttons = buttonsForCode(code);
  auto box = std::make_unique<QMessageBox>(dialogParent());
  box->setTextFormat(Qt::PlainText);
  box->setWindowTitle(title);
  box->setText(text);
  box->setIcon(iconForCode(code));
  QMessageBox::StandardButtons set;
  for (const CodedButton& b : buttons) set |= b.button;
  box->setStandardButtons(set);
  // Bits 0x300 pick the default: 256 the second button, 512 the third. For example 1 + 256 = 257
  // makes Cancel the default. An index past the set, such as 512 with only OK, falls back to the
  // first button.
  const int defaultIndex = (code & 0x300) == 512 ? 2 : ((code & 0x300) == 256 ? 1 : 0);
  box->setDefaultButton(buttons.value(defaultIndex, buttons.first()).button);
  return box;
}

// First maps the clicked button. A box closed without a click (no clicked button) falls through to
// Cancel or No, and then to the first answer.
int MsgBoxAnswerFor(const QMessageBox& box, int code) {
  const QList<CodedButton> buttons = buttonsForCode(code);
  QAbstractButton* clicked = box.clickedButton();
  for (const CodedButton& b : buttons)
    if (clicked && box.button(b.button) == clicked) return b.answer;
  for (const CodedButton& b : buttons)
    if (b.answer == MsgCancel || b.answer == MsgNo) return b.answer;
  return buttons.first().answer;
}
}  // namespace Seams

void MsgBox(const QString& text) {
  if (Seams::Script* s = gScript) {
    // Plain boxes are recorded with code -1 and need no queued answer.
    s->msgBoxes.append({text, -1, QString()});
    return;
  }
  Seams::MakeMsgBox(text, 0, QString())->exec();
}

int MsgBox(const QString& text, int code, const QString& title) {
  if (Seams::Script* s = gScript) {
    s->msgBoxes.append({text, code, title});
    // Queued answers are used up in order. Once the queue is empty, the set's first answer is
    // returned: code 4 gives MsgYes.
    if (!s->msgBoxAnswers.isEmpty()) return s->msgBoxAnswers.takeFirst();
    return buttonsForCode(code).first().answer;
  }
  std::unique_ptr<QMessageBox> box = Seams::MakeMsgBox(text, code, title);
  box->exec();
  return Seams::MsgBoxAnswerFor(*box, code);
}

int ShowMessageDialog(const MessageDialogRequest& r) {
  if (Seams::Script* s = gScript) {
    s->messageDialogs.append(r);
    if (!s->messageDialogAnswers.isEmpty()) return s->messageDialogAnswers.takeFirst();
    // No queued answer means the first button, index 0.
    return 0;
  }
  QMessageBox box(dialogParent());
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(r.title);
  box.setText(r.message);
  box.setInformativeText(r.explanation);
  static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                            QMessageBox::Critical, QMessageBox::Question};
  // Icons outside 0 to 3 show none.
  box.setIcon(r.icon >= 0 && r.icon < 4 ? icons[r.icon] : QMessageBox::NoIcon);
  // At most three captions are used. With none, a single OK button is shown.
  const QStringList captions = r.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : r.buttons.mid(0, 3);
  QList<QPushButton*> pushButtons;
  for (int i = 0; i < captions.size(); ++i)
    pushButtons.append(box.addButton(captions[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole));
  box.setDefaultButton(pushButtons.first());
  // The first button is both the default and the escape button, so Escape returns index 0.
  box.setEscapeButton(pushButtons.first());
  box.exec();
  // A click on no button of ours gives -1, which is reported as 0.
  const int index = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  return index < 0 ? 0 : index;
}

QString GetOpenFileName(const FileDialogRequest& r) {
  if (Seams::Script* s = gScript) {
    s->fileDialogs.append(r);
    // Open and save requests are both logged in fileDialogs. An empty name queue reads as a
    // cancel.
    return s->openFileNames.isEmpty() ? QString() : s->openFileNames.takeFirst();
  }
  return runFileDialog(r, false);
}

QString GetSaveFileName(const FileDialogRequest& r) {
  if (Seams::Script* s = gScript) {
    s->fileDialogs.append(r);
    return s->saveFileNames.isEmpty() ? QString() : s->saveFileNames.takeFirst();
  }
  return runFileDialog(r, true);
}

void SetMainWindow(QWidget* window) { gMainWindow = window; }

void OpenUrl(const QUrl& url) {
  if (Seams::Script* s = gScript) { s->openedUrls.append(url); return; }
  QDesktopServices::openUrl(url);
}

QString ClipboardText() {
  if (Seams::Script* s = gScript) return s->clipboard;
  return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString& text) {
  if (Seams::Script* s = gScript) { s->clipboard = text; return; }
  QGuiApplication::clipboard()->setText(text);
}

bool ShiftKeyDown() {
  if (Seams::Script* s = gScript) return s->shift;
  return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool OptionKeyDown() {
  if (Seams::Script* s = gScript) return s->option;
  return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

QList<QRect> ScreenAvailableAreas() {
  if (Seams::Script* s = gScript) return s->screens;
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  return areas;
}

void Pause(int ms) {
  // Under a script the pause returns at once, after logging ms and letting onPause advance any
  // fake clock.
  if (Seams::Script* s = gScript) {
    s->pauses.append(ms);
    if (s->onPause) s->onPause(ms);
    return;
  }
  // Start-up code on the main thread only: windows keep painting, the user's input waits.
  QElapsedTimer timer;
  timer.start();
  // The time left is recomputed from the elapsed time on each pass, so the loop ends on the wall
  // clock whatever processEvents costs. An ms of zero or less skips it.
  for (qint64 left = ms; left > 0; left = ms - timer.elapsed()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Sleeps in slices of at most 10 ms, so events are handled about every 10 ms: 25 ms gives 10,
    // 10 and then about 5.
    QThread::msleep(quint64(qMin<qint64>(left, 10)));
  }
}
