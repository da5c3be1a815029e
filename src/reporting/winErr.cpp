/*
 * Implements the crash window. instance creates it once. The constructor builds the controls from
 * a table through WindowBuilder, looks each one up by name, and connects the radio toggles and the
 * OK button. ShowError stores the report, fills the window, and either runs it modally or hands it
 * to a test hook. OK either just closes, or sends CreateReport's text through
 * SystemModule::SendFeedback using a local socket. Because the socket is local, its error and
 * status codes can go to the clipboard when the send fails. Two local canvas classes paint the
 * heading and the icon picture.
 */
#include "reporting/winErr.h"
#include "info/Resources.h"
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include "reporting/HttpClient.h"
#include "reporting/SystemModule.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <limits>

namespace {
// When set, ShowError shows the window without a modal loop, calls this, then closes the window.
std::function<void(winErr*)> gShowHook;

// cvText1: the heading, in the lower part of the canvas.
class HeadingCanvas : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.eraseRect(rect());
    FontSpec controlSpec;
    controlSpec.size = 14;
    controlSpec.bold = true;
    const QFont font = PixelFont(controlSpec);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    const QString text = winErr::HeadingText();
    const QFontMetrics fm(font);
    // A very wide rectangle gives the width of the longest line without wrapping; 10 is added as
    // slack.
    const int w = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text).width() + 10;
    // Wrapping at w, which exceeds every line, leaves only the explicit newline. So y is the
    // height of the two text lines: at 17 pixels a line, 34.
    const int y = fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, text).height();
    // The first baseline lies one text-block height below the top edge.
    p.drawText(QRect(0, y - fm.ascent(), width(), height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  }
};

// AppIconCanvas: shows its backdrop picture.
class BackdropCanvas : public QWidget {
public:
  using QWidget::QWidget;
  QPixmap backdrop;

protected:
  void paintEvent(QPaintEvent*) override {
    // backdrop stays null until ShowError sets it, and nothing is painted until then.
    if (backdrop.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, 0, backdrop);
  }
};
}  // namespace

winErr* winErr::instance() {
  // Created on the first call; every later call returns the same window.
  static winErr* window = nullptr;
  if (!window) window = new winErr();
  return window;
}

void winErr::SetShowHookForTesting(std::function<void(winErr*)> hook) { gShowHook = std::move(hook); }

QString winErr::HeadingText() {
  return QStringLiteral("Datovane encountered a problem and needs to close.\nWe are sorry for the invonvenience.");
}

winErr::winErr() : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("winErr"));
  setWindowTitle(QStringLiteral("Exception"));
  setModal(true);
  // mUi is deleted in the destructor.
  mUi = new WindowBuilder(this, 600, 548);
  using namespace Lock;
  const FontSpec small{QStringLiteral("SmallSystem")};
  mUi->Build({
      {.name = "cvText1", .kind = ControlKind::Custom, .left = 96, .top = 14, .width = 484, .height = 64,
       .locks = Left | Top, .tabIndex = 0, .factory = [](QWidget* p) { return new HeadingCanvas(p); }},
      {.name = "labTellUs", .kind = ControlKind::Label, .left = 20, .top = 88, .width = 339, .height = 20,
       .locks = Left | Top, .tabIndex = 1, .caption = "Please tell us about this problem."},
      {.name = "radioAction", .kind = ControlKind::RadioButton, .left = 30, .top = 120, .width = 297, .height = 20,
       .locks = Left | Top, .tabIndex = 2, .caption = "Don't send an error report", .index = 0},
      {.name = "radioAction", .kind = ControlKind::RadioButton, .left = 30, .top = 143, .width = 340, .height = 20,
       .locks = Left | Top, .tabIndex = 3, .caption = "Send an error report (prepared automatically)", .index = 1},
      {.name = "radioAction", .kind = ControlKind::RadioButton, .left = 30, .top = 166, .width = 340, .height = 20,
       .locks = Left | Top, .tabIndex = 4, .value = 1, .caption = "Send the report and add your own feedback",
       .index = 2},
      {.name = "txtEmail", .kind = ControlKind::TextField, .left = 40, .top = 221, .width = 259, .height = 22,
       .locks = Left | Top, .tabIndex = 5},
      {.name = "txtComment", .kind = ControlKind::TextArea, .left = 40, .top = 270, .width = 540, .height = 65,
       .locks = Left | Top | Right, .tabIndex = 6},
      {.name = "labEmail", .kind = ControlKind::Label, .left = 40, .top = 198, .width = 193, .height = 20,
       .locks = Left | Top, .tabIndex = 7, .caption = "(Optional) Your e-mail address:", .font = small},
      {.name = "labComment", .kind = ControlKind::Label, .left = 40, .top = 247, .width = 407, .height = 20,
       .locks = Left | Top, .tabIndex = 8, .caption = "(Optional) Describe what you were doing at the time:",
       .font = small},
      {.name = "btnOK", .kind = ControlKind::PushButton, .left = 500, .top = 508, .width = 80, .height = 22,
       .locks = Bottom, .tabIndex = 9, .caption = "OK", .role = PushRole::Default},
      {.name = "labEmail2", .kind = ControlKind::Label, .left = 311, .top = 221, .width = 269, .height = 20,
       .locks = Left | Top, .tabIndex = 11, .caption = "We will only e-mail you if we need more details.",
       .font = small},
      {.name = "AppIconCanvas", .kind = ControlKind::Custom, .left = 20, .top = 14, .width = 64, .height = 64,
       .locks = None, .tabIndex = 13, .factory = [](QWidget* p) { return new BackdropCanvas(p); }},
      {.name = "pwStatus", .kind = ControlKind::ProgressWheel, .left = 472, .top = 514, .width = 16, .height = 16,
       .locks = Bottom, .tabIndex = 14, .visible = false},
      {.name = "txtReport", .kind = ControlKind::TextArea, .left = 40, .top = 363, .width = 540, .height = 133,
       .locks = All, .tabIndex = 15},
      {.name = "labReport", .kind = ControlKind::Label, .left = 40, .top = 340, .width = 407, .height = 20,
       .locks = Left | Top, .tabIndex = 16, .caption = "Report:", .font = small},
      {.name = "labStatus", .kind = ControlKind::Label, .left = 191, .top = 510, .width = 269, .height = 20,
       .locks = Left | Top, .tabIndex = 17, .visible = false, .caption = "Sending report...", .font = small,
       .align = Qt::AlignHCenter | Qt::AlignVCenter},
  });
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);

  cvText1 = mUi->get<QWidget>(QStringLiteral("cvText1"));
  cvText1->setAttribute(Qt::WA_OpaquePaintEvent, false);
  labTellUs = mUi->get<QLabel>(QStringLiteral("labTellUs"));
  // mRadio[0] is "don't send", mRadio[1] is "send", and mRadio[2] is "send with feedback"; the
  // rest of the class tests these indices.
  for (int i = 0; i < 3; ++i) mRadio[size_t(i)] = mUi->get<QRadioButton>(QStringLiteral("radioAction"), i);
  txtEmail = mUi->get<QLineEdit>(QStringLiteral("txtEmail"));
  txtComment = mUi->get<QTextEdit>(QStringLiteral("txtComment"));
  labEmail = mUi->get<QLabel>(QStringLiteral("labEmail"));
  labComment = mUi->get<QLabel>(QStringLiteral("labComment"));
  btnOK = mUi->get<QPushButton>(QStringLiteral("btnOK"));
  labEmail2 = mUi->get<QLabel>(QStringLiteral("labEmail2"));
  AppIconCanvas = mUi->get<QWidget>(QStringLiteral("AppIconCanvas"));
  pwStatus = mUi->get<ProgressWheel>(QStringLiteral("pwStatus"));
  txtReport = mUi->get<QTextEdit>(QStringLiteral("txtReport"));
  labReport = mUi->get<QLabel>(QStringLiteral("labReport"));
  labStatus = mUi->get<QLabel>(QStringLiteral("labStatus"));

  // No cap on the length of the e-mail address.
  txtEmail->setMaxLength(std::numeric_limits<int>::max());
  // What the user types is text, never markup.
  txtComment->setReadOnly(false);
  txtComment->setAcceptRichText(false);
  txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtReport->setReadOnly(true);
  txtReport->setAcceptRichText(false);
  txtReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // OK is the default button, so Enter presses it. autoDefault off keeps focus from moving the
  // default role elsewhere.
  btnOK->setAutoDefault(false);
  btnOK->setDefault(true);

  // toggled: a choice set in code applies its enabling just like a click.
  for (QRadioButton* r : mRadio) connect(r, &QAbstractButton::toggled, this, &winErr::radioAction_Action);
  connect(btnOK, &QAbstractButton::clicked, this, &winErr::btnOK_Action);
}

winErr::~winErr() { delete mUi; }

void winErr::keyPressEvent(QKeyEvent* event) {
  // Only Escape without modifiers is swallowed; any other key, including Escape with a modifier,
  // goes on to QDialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void winErr::ShowError(const QString& report) {
  ErrorReport = report;
  setWindowTitle(QStringLiteral("Datovane - Exception"));
  // The cast holds because the AppIconCanvas entry's factory creates a BackdropCanvas.
  static_cast<BackdropCanvas*>(AppIconCanvas)->backdrop = AboutIcon();
  AppIconCanvas->update();
  txtReport->setPlainText(ErrorReport);
  // show() comes before the hook so the hook sees a shown, filled window.
  if (gShowHook) {
    show();
    gShowHook(this);
    close();
    return;
  }
  // exec blocks in a nested event loop until the window closes.
  exec();
}

// Runs on every toggle, unchecking included; the result depends only on which choice is checked.
void winErr::radioAction_Action() {
  bool email = false;
  bool comment = false;
  // Choice 2 enables the e-mail and comment controls, choice 1 only the e-mail ones, choice 0
  // neither.
  if (radioAction(2)->isChecked()) {
    email = comment = true;
  } else if (radioAction(1)->isChecked()) {
    email = true;
  }
  labEmail->setEnabled(email);
  labEmail2->setEnabled(email);
  labComment->setEnabled(comment);
  txtEmail->setEnabled(email);
  txtComment->setEnabled(comment);
}

QString winErr::CreateReport() const {
  const QString eol = QStringLiteral("\n");
  // With e-mail "x" and comment "hi" this gives "Email: x\nComments:hi\n" followed by the report.
  // Either field may be empty.
  if (radioAction(2)->isChecked())
    return QStringLiteral("Email: ") + txtEmail->text() + eol + QStringLiteral("Comments:") +
           txtComment->toPlainText() + eol + ErrorReport;
  if (radioAction(1)->isChecked()) return QStringLiteral("Email: ") + txtEmail->text() + eol + ErrorReport;
  return ErrorReport;
}

void winErr::btnOK_Action() {
  // Choice 0 closes without sending anything.
  if (radioAction(0)->isChecked()) {
    close();
    return;
  }
  // Disabling OK keeps a second send from starting. repaint() paints at once, so the wheel and the
  // status text appear before the send starts.
  btnOK->setEnabled(false);
  pwStatus->show();
  pwStatus->repaint();
  labStatus->show();
  labStatus->repaint();

  // A local socket is passed in so its ErrorCode and HTTPStatusCode can still be read after the
  // send.
  HTTPSocket socket;
  QString response;
  if (!SystemModule::SendFeedback(QStringLiteral("Crash Report"), CreateReport(), response, &socket)) {
    const int answer = MsgBox(QStringLiteral("Report could not be sent\n\nWould you like to send a copy of the "
                                             "report to the clipboard?"),
                              36, QStringLiteral("Connection Error"));
    if (answer == MsgYes) {
      // Static, so it is built once. It turns CRLF and lone CR into LF before the reply is copied.
      static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
      QString answerText = response;
      answerText.replace(lineEnds, QStringLiteral("\n"));
      // CreateReport runs again and reads the controls as they are now.
      SetClipboardText(CreateReport() + QStringLiteral("\n\n") + QStringLiteral("HTTPErrorCode: ") +
                       QString::number(socket.ErrorCode()) + QStringLiteral("\nHTTPStatusCode: ") +
                       QString::number(socket.HTTPStatusCode()) + QStringLiteral("\n") + answerText);
    }
  }
  // The window closes in every outcome: after a successful send, or after the failure dialog
  // whatever its answer.
  close();
}
