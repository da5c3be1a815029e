#pragma once
// NumberField: a one-line entry that only takes what can form a number. Its text is its value.
//
// Every way text gets in goes through one check: typed keys through the key filter, and
// pastes (keyboard, Edit menu, context menu, middle click), drops and input-method commits
// through the same rules applied to the text they would leave behind.
#include "platform/Menus.h"
#include <QLineEdit>
#include <QString>
#include <functional>

class QMenu;

class NumberField : public QLineEdit, public MenuHandler {
  Q_OBJECT
public:
  explicit NumberField(QWidget* parent = nullptr);

  bool AllowDecimals = false;   // one "." may be typed
  bool LimitRange = false;      // while typing, the value stays within MinVal..MaxVal
  double MinVal = 0;            // also decides whether "-" can be typed at all
  double MaxVal = 0;

  QString Text() const { return text(); }
  // The text read as a number (leading decimal number, 0 when there is none).
  double Value() const;

  // The owner sees every key after the field's own decision; true swallows it.
  std::function<bool(const QString& key)> onKeyDown;

  // The key filter: true swallows the key. Keys are one-character texts (platform/KeyText.h).
  bool Event_KeyDown(const QString& key);
  void Event_GotFocus();
  // The Edit menu's paste while the field has the focus. True: handled here (the clipboard
  // text went in if the field's rules allow it, else nothing); false: no text to paste.
  bool EditPaste_Action();

  bool HandleMenu(const QString& item) override;
  // The field's context menu (its paste goes through EditPaste_Action).
  QMenu* CreateContextMenu();

  // Would replacing selLength characters at selStart by insert leave a text this field takes?
  bool AcceptsReplacement(int selStart, int selLength, const QString& insert) const;
  // Does the field take this whole text (digits, one leading "-", "." where allowed, range)?
  bool AcceptsText(const QString& text) const;

  // The program's number-text rule: optional blanks, optional sign, digits, optional fraction;
  // anything else reads as 0.
  static double Val(const QString& text);
  // Fractions become integers by dropping them; values beyond 32 bits saturate, NaN is 0.
  static int ToInt32(double v);
  // The clipboard's numeric test: a plain decimal number with optional sign and fraction.
  static bool IsNumeric(const QString& text);

signals:
  void TextChange();
  void KeyUp(const QString& key);
  void LostFocus();

protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

private:
  int SelStart() const;
  int SelLength() const;
  bool InsertChecked(const QString& insert);
  bool RemovalAllowed() const;

  bool mSelectAllOnRelease = false;
};
