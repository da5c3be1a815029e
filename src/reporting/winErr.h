#pragma once
// winErr: the crash window. It shows the crash report, lets the user choose whether to send it
// (with an e-mail address and a comment), sends it as feedback, and offers the clipboard when
// sending fails.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class ProgressWheel;
class WindowBuilder;

class winErr : public QDialog {
  Q_OBJECT
public:
  // The one crash window, created on first use.
  static winErr* instance();
  ~winErr() override;

  QString ErrorReport;

  // Controls, named as in the layout.
  QWidget* cvText1 = nullptr;
  QLabel* labTellUs = nullptr;
  QRadioButton* radioAction(int index) const { return mRadio.at(size_t(index)); }
  QLineEdit* txtEmail = nullptr;
  QTextEdit* txtComment = nullptr;
  QLabel* labEmail = nullptr;
  QLabel* labComment = nullptr;
  QPushButton* btnOK = nullptr;
  QLabel* labEmail2 = nullptr;
  QWidget* AppIconCanvas = nullptr;
  ProgressWheel* pwStatus = nullptr;
  QTextEdit* txtReport = nullptr;
  QLabel* labReport = nullptr;
  QLabel* labStatus = nullptr;

  // Fills the window with the report, shows it modally and returns once it has closed.
  void ShowError(const QString& report);
  void radioAction_Action();
  void btnOK_Action();
  QString CreateReport() const;

  // The heading painted by cvText1.
  static QString HeadingText();

  // Tests: called instead of the modal loop, with the filled window shown; ShowError returns
  // when it does.
  static void SetShowHookForTesting(std::function<void(winErr*)> hook);

protected:
  winErr();
  // Escape does not close the crash window: only OK and the close box do.
  void keyPressEvent(QKeyEvent* event) override;

private:
  WindowBuilder* mUi;
  std::array<QRadioButton*, 3> mRadio{};
};
