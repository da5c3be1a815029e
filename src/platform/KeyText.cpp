/*
 * Turns a Qt key press into the one-character text the program's handlers compare against: the
 * listed editing and moving keys become their control-character constants, and any other key
 * becomes the first character it typed.
 */
#include "platform/KeyText.h"
#include <QKeyEvent>

namespace KeyText {

QString FromKey(int qtKey, const QString& text) {
  switch (qtKey) {
    case Qt::Key_Home: return QString(Home);
    case Qt::Key_Enter: return QString(Enter);
    case Qt::Key_End: return QString(End);
    case Qt::Key_Backspace: return QString(Backspace);
    case Qt::Key_Tab:
    // Shift+Tab arrives as Key_Backtab and yields the same Tab character, so handlers cannot tell
    // the two apart.
    case Qt::Key_Backtab: return QString(Tab);
    case Qt::Key_PageUp: return QString(PageUp);
    case Qt::Key_PageDown: return QString(PageDown);
    case Qt::Key_Return: return QString(Return);
    case Qt::Key_Escape: return QString(Escape);
    case Qt::Key_Left: return QString(Left);
    case Qt::Key_Right: return QString(Right);
    case Qt::Key_Up: return QString(Up);
    case Qt::Key_Down: return QString(Down);
    case Qt::Key_Delete: return QString(Delete);
    default: break;
  }
  if (text.isEmpty())
    return {};
  // A surrogate pair is one character to the user.
  if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
    return text.left(2);
  // Only the first character is kept: a key that typed "ab" gives "a".
  return text.left(1);
}

QString FromEvent(const QKeyEvent* event) {
  if (!event)
    return {};
  return FromKey(event->key(), event->text());
}

bool IsReturnOrEnter(const QString& key) {
  return key.size() == 1 && (key.at(0) == Return || key.at(0) == Enter);
}

}  // namespace KeyText
