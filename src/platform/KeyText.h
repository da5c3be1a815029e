#pragma once
// Keys as the program's handlers see them: a one-character text. Editing and moving keys come
// as control characters: 1 Home, 3 Enter (keypad), 4 End, 8 Backspace, 9 Tab, 11 Page Up,
// 12 Page Down, 13 Return, 27 Escape, 28 left, 29 right, 30 up, 31 down, 127 forward Delete.
// Any other key gives the first character it types, or an empty text when it types none
// (a lone Shift, a function key).
#include <QString>

class QKeyEvent;

namespace KeyText {
inline constexpr QChar Home{1};
inline constexpr QChar Enter{3};
inline constexpr QChar End{4};
inline constexpr QChar Backspace{8};
inline constexpr QChar Tab{9};
inline constexpr QChar PageUp{11};
inline constexpr QChar PageDown{12};
inline constexpr QChar Return{13};
inline constexpr QChar Escape{27};
inline constexpr QChar Left{28};
inline constexpr QChar Right{29};
inline constexpr QChar Up{30};
inline constexpr QChar Down{31};
inline constexpr QChar Delete{127};

// qtKey is a Qt::Key value; text is what the key typed (QKeyEvent::text()).
QString FromKey(int qtKey, const QString& text);
QString FromEvent(const QKeyEvent* event);

// Return (13) or Enter (3).
bool IsReturnOrEnter(const QString& key);
}
