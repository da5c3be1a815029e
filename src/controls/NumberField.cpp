/*
 * A line edit that only ever holds a number. Typed keys go through Event_KeyDown, which checks
 * each key against what is already in the field. Pastes, middle-click pastes, drops, cuts,
 * deletions and input-method commits go through AcceptsReplacement, which builds the text the edit
 * would leave and judges it with AcceptsText. With LimitRange set, both checks also hold Val of
 * the result within MinVal..MaxVal. The owner can refuse extra keys through onKeyDown and gets
 * TextChange, KeyUp and LostFocus.
 */
#include "controls/NumberField.h"

#include "platform/KeyText.h"
#include "platform/Seams.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <cmath>
#include <limits>

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsDigitKey(const QString& key) { return key.size() == 1 && IsAsciiDigit(key.at(0)); }

bool IsKey(const QString& key, QChar code) { return key.size() == 1 && key.at(0) == code; }

}  // namespace

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
  // Fires on every text change, including ones made by setText from code.
  connect(this, &QLineEdit::textChanged, this, [this] { emit TextChange(); });
}

// Reads the leading number and ignores the rest. For example, " -12.5abc" skips the spaces, starts
// at the minus sign, takes 12 and the fraction 5, and gives -12.5.
double NumberField::Val(const QString& text) {
  const int n = text.size();
  int i = 0;
  while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
    ++i;
  const int start = i;
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
    ++i;
  int digits = 0;
  while (i < n && IsAsciiDigit(text.at(i))) {
    ++i;
    ++digits;
  }
  // A point counts only when a digit stands on one side of it: "5." reads 5 and ".5" reads 0.5,
  // while "." alone has no digits.
  if (i < n && text.at(i) == QLatin1Char('.')) {
    int j = i + 1;
    int fraction = 0;
    while (j < n && IsAsciiDigit(text.at(j))) {
      ++j;
      ++fraction;
    }
    if (fraction > 0 || digits > 0) {
      digits += fraction;
      i = j;
    }
  }
  // Empty text, a lone sign or leading letters all read as 0.
  if (digits == 0)
    return 0;
  // An overflow comes back as infinity; keep it finite so later sums stay meaningful.
  const double v = text.mid(start, i - start).toDouble();
  if (std::isinf(v))
    return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  return v;
}

int NumberField::ToInt32(double v) {
  if (std::isnan(v))
    return 0;
  // Saturates rather than overflowing: 3e9 gives the largest int, and -2.5 truncates toward zero
  // to -2.
  if (v >= 2147483647.0)
    return std::numeric_limits<int>::max();
  if (v <= -2147483648.0)
    return std::numeric_limits<int>::min();
  return static_cast<int>(v);  // drops the fraction
}

// An optional sign, digits and at most one point, with surrounding blanks ignored. "1.2.3" and
// "-." fail. "+5" passes here, but AcceptsText refuses '+', so pasting it inserts nothing.
bool NumberField::IsNumeric(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  const int n = t.size();
  if (i < n && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
    ++i;
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = t.at(i);
    if (IsAsciiDigit(c))
      ++digits;
    else if (c == QLatin1Char('.') && !point)
      point = true;
    else
      return false;
  }
  return digits > 0;
}

double NumberField::Value() const { return Val(text()); }

int NumberField::SelStart() const {
  const int s = selectionStart();
  // selectionStart is -1 without a selection; the caret then stands for an empty selection.
  return s >= 0 ? s : cursorPosition();
}

int NumberField::SelLength() const { return hasSelectedText() ? int(selectedText().size()) : 0; }

// '-' may only come first, and never when LimitRange holds MinVal at 0 or above. A point needs
// AllowDecimals and may appear once. Empty text passes the character checks; under LimitRange it
// is then judged as 0, so with MinVal 1 emptying the field is refused.
bool NumberField::AcceptsText(const QString& t) const {
  int points = 0;
  for (int i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (IsAsciiDigit(c))
      continue;
    if (c == QLatin1Char('-')) {
      if (i != 0 || (LimitRange && MinVal >= 0))
        return false;
    } else if (c == QLatin1Char('.')) {
      if (!AllowDecimals || ++points > 1)
        return false;
    } else {
      return false;
    }
  }
  if (LimitRange) {
    const double v = Val(t);
    if (v < MinVal || v > MaxVal)
      return false;
  }
  return true;
}

bool NumberField::AcceptsReplacement(int selStart, int selLength, const QString& insert) const {
  QString t = text();
  // Out-of-range positions are clamped: on "123", start 5 becomes 3 and length 2 becomes 0.
  selStart = qBound(0, selStart, int(t.size()));
  selLength = qBound(0, selLength, int(t.size()) - selStart);
  t.replace(selStart, selLength, insert);
  return AcceptsText(t);
}

// Returns true when the key is to be swallowed. Every key starts out swallowed, and each rule
// below can only let it through.
bool NumberField::Event_KeyDown(const QString& key) {
  bool swallow = true;
  const QString t = text();
  const int s = SelStart();
  const int n = SelLength();
  const bool hasMinus = t.contains(QLatin1Char('-'));
  const bool digit = IsDigitKey(key);
  const bool minus = key == QLatin1String("-");
  const bool backspace = IsKey(key, KeyText::Backspace);
  const bool forwardDelete = IsKey(key, KeyText::Delete);

  // A digit at the very start of a text holding a minus would land before the sign.
  if (digit && !(s == 0 && hasMinus))
    swallow = false;
  if (AllowDecimals && key == QLatin1String(".") && !t.contains(QLatin1Char('.')))
    swallow = false;
  if (minus && s == 0 && !hasMinus)
    swallow = false;
  if (backspace || forwardDelete || IsKey(key, KeyText::End) || IsKey(key, KeyText::Home) ||
      IsKey(key, KeyText::Left) || IsKey(key, KeyText::Right) || IsKey(key, KeyText::Tab))
    swallow = false;

  // Applies the key to a copy of the text the way the field would, then checks the range. For
  // example, with MaxVal 100, typing 5 after "10" gives "105", which is swallowed. Navigation keys
  // and Tab skip this check.
  if (!swallow && LimitRange && (digit || minus || backspace || forwardDelete)) {
    QString after = t;
    if (n > 0)
      after.remove(s, n);
    else if (backspace && s > 0)
      after.remove(s - 1, 1);
    else if (forwardDelete && s < after.size())
      after.remove(s, 1);
    if (digit || minus)
      after.insert(s, key);
    const double v = Val(after);
    if (v < MinVal || v > MaxVal)
      swallow = true;
    // On an empty field "-" reads as 0 and would pass the range, so a minus is refused outright
    // when no negative value is allowed.
    if (MinVal >= 0 && minus)
      swallow = true;
  }

  // The owner's hook runs last and can only add a refusal, never let a refused key through.
  if (onKeyDown && onKeyDown(key))
    swallow = true;
  return swallow;
}

void NumberField::Event_GotFocus() { selectAll(); }

bool NumberField::InsertChecked(const QString& insert) {
  if (!AcceptsReplacement(SelStart(), SelLength(), insert))
    return false;
  QLineEdit::insert(insert);  // replaces the selection, keeps undo
  return true;
}

bool NumberField::EditPaste_Action() {
  const QString clip = ClipboardText();
  if (clip.isEmpty())
    return false;
  if (isReadOnly())
    return true;
  const QString t = clip.trimmed();
  if (IsNumeric(t))
    InsertChecked(t);
  return true;
}

bool NumberField::HandleMenu(const QString& item) {
  if (item == QLatin1String("EditPaste"))
    return EditPaste_Action();
  return false;
}

bool NumberField::RemovalAllowed() const {
  return !hasSelectedText() || AcceptsReplacement(SelStart(), SelLength(), QString());
}

bool NumberField::event(QEvent* e) {
  // Tab is taken by the focus chain before keyPressEvent; give the owner its say first.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab itself is always let through by the rules in Event_KeyDown, so only onKeyDown can keep
    // the focus here.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      if (Event_KeyDown(QString(KeyText::Tab))) {
        e->accept();
        return true;
      }
    }
  }
  return QLineEdit::event(e);
}

void NumberField::keyPressEvent(QKeyEvent* e) {
  // Pastes take the checked path, not QLineEdit's own paste.
  if (e->matches(QKeySequence::Paste)) {
    EditPaste_Action();
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Cut)) {
    // A cut is refused when removing the selection would leave text that AcceptsText rejects.
    if (RemovalAllowed())
      QLineEdit::keyPressEvent(e);
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) ||
      e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const int k = e->key();
  const bool editKey = k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Left ||
                       k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
  // Ctrl or Meta combinations other than editing keys are ignored, so they travel on as shortcuts
  // to the widgets above.
  if ((e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !editKey) {
    e->ignore();  // a shortcut, not typing
    return;
  }
  const QString key = KeyText::FromEvent(e);
  if (key.isEmpty()) {
    QLineEdit::keyPressEvent(e);  // modifier keys and the like insert nothing
    return;
  }
  if (Event_KeyDown(key)) {
    e->accept();
    return;
  }
  // QLineEdit would delete a whole word with Ctrl. The same event is sent again without Ctrl so
  // that only the checked character goes.
  if ((k == Qt::Key_Backspace || k == Qt::Key_Delete) && (e->modifiers() & Qt::ControlModifier)) {
    // The filter judged a one-character deletion; do exactly that, not a whole word.
    QKeyEvent plain(e->type(), k, e->modifiers() & ~Qt::ControlModifier, e->text(),
                    e->isAutoRepeat(), ushort(e->count()));
    QLineEdit::keyPressEvent(&plain);
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void NumberField::keyReleaseEvent(QKeyEvent* e) {
  QLineEdit::keyReleaseEvent(e);
  // Auto-repeat releases are skipped, so a held key gives one KeyUp when it is really let go.
  if (!e->isAutoRepeat()) {
    const QString key = KeyText::FromEvent(e);
    if (!key.isEmpty())
      emit KeyUp(key);
  }
}

void NumberField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (e->reason() == Qt::PopupFocusReason)
    return;  // back from a context menu: keep the user's selection
  Event_GotFocus();
  // A click that brings the focus would put the caret back where it landed.
  mSelectAllOnRelease = e->reason() == Qt::MouseFocusReason;
}

void NumberField::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  mSelectAllOnRelease = false;
  // Opening the context menu moves the focus to the popup; that is not treated as leaving the
  // field.
  if (e->reason() != Qt::PopupFocusReason)
    emit LostFocus();
}

void NumberField::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    // The X11 selection paste: checked like any other paste.
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb && cb->supportsSelection()) {
      if (!isReadOnly()) {
        const QString t = cb->text(QClipboard::Selection).trimmed();
        // Deselecting makes the paste go in at the caret instead of replacing the selection. Where
        // the platform has no selection clipboard, the base class handles the click.
        deselect();
        if (IsNumeric(t))
          InsertChecked(t);
      }
      e->accept();
      return;
    }
  }
  QLineEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && mSelectAllOnRelease) {
    mSelectAllOnRelease = false;
    if (!hasSelectedText())
      selectAll();
  }
}

// Each item that changes the text is gated by the same checks as the keys. The caller owns the
// menu; contextMenuEvent has it delete itself once closed.
QMenu* NumberField::CreateContextMenu() {
  // Our own menu rather than the standard one, so that every item that changes the text goes
  // through the field's rules.
  auto* menu = new QMenu(this);
  const bool editable = !isReadOnly();
  const bool selected = hasSelectedText();
  auto add = [menu](const char* name, const QString& caption, QKeySequence::StandardKey key,
                    bool enabled, auto slot) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (key != QKeySequence::UnknownKey)
      a->setShortcut(QKeySequence(key));
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, menu, slot);
    return a;
  };
  add("edit-undo", tr("&Undo"), QKeySequence::Undo, editable && isUndoAvailable(), [this] { undo(); });
  add("edit-redo", tr("&Redo"), QKeySequence::Redo, editable && isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add("edit-cut", tr("Cu&t"), QKeySequence::Cut, editable && selected && RemovalAllowed(),
      [this] { cut(); });
  add("edit-copy", tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
  add("edit-paste", tr("&Paste"), QKeySequence::Paste, editable && !ClipboardText().isEmpty(),
      [this] { EditPaste_Action(); });
  add("edit-delete", tr("Delete"), QKeySequence::UnknownKey, editable && selected && RemovalAllowed(),
      [this] { QLineEdit::insert(QString()); });
  menu->addSeparator();
  add("select-all", tr("Select All"), QKeySequence::SelectAll,
      !text().isEmpty() && selectedText().size() != text().size(), [this] { selectAll(); });
  return menu;
}

void NumberField::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void NumberField::dragEnterEvent(QDragEnterEvent* e) {
  // Only a number is ours to take. Anything else (a file, whose path comes along as text)
  // is left to the control around the field, which may well want it.
  if (e->source() == this || isReadOnly() || !e->mimeData() || !e->mimeData()->hasText() ||
      !IsNumeric(e->mimeData()->text().trimmed())) {
    e->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(e);
}

void NumberField::dragMoveEvent(QDragMoveEvent* e) {
  const QString t = e->mimeData() ? e->mimeData()->text().trimmed() : QString();
  if (e->source() == this || isReadOnly() || !IsNumeric(t) ||
      !AcceptsReplacement(cursorPositionAt(e->position().toPoint()), 0, t)) {
    e->ignore();
    return;
  }
  QLineEdit::dragMoveEvent(e);
}

void NumberField::dropEvent(QDropEvent* e) {
  const QString t = e->mimeData() ? e->mimeData()->text().trimmed() : QString();
  const int pos = cursorPositionAt(e->position().toPoint());
  if (e->source() == this || isReadOnly() || !IsNumeric(t) || !AcceptsReplacement(pos, 0, t)) {
    e->ignore();
    return;
  }
  deselect();
  setCursorPosition(pos);
  QLineEdit::insert(t);
  // Reported as a copy, so the drag's source keeps its text.
  e->setDropAction(Qt::CopyAction);
  e->accept();
  setFocus(Qt::OtherFocusReason);
}

void NumberField::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  // Pre-edit updates carry no commit and pass straight through.
  if (commit.isEmpty()) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  bool accept;
  if (e->replacementLength() != 0 || e->replacementStart() != 0)
    accept = false;  // replacing text around the caret: not something a number needs
  else if (commit.size() == 1)
    accept = !Event_KeyDown(commit);
  else
    accept = AcceptsReplacement(SelStart(), SelLength(), commit);
  if (accept) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  // The pre-edit text is kept, and the refused commit is dropped.
  QInputMethodEvent refused(e->preeditString(), e->attributes());
  QLineEdit::inputMethodEvent(&refused);
}
