/*
 * Turns encoded frame names of the form name%result%parameter codes into readable declaration
 * lines such as "Function Foo.Bar( int32 ) as string". CleanStack runs CleanMangledFunction over
 * each frame and leaves out every frame that comes back empty. CleanMangledFunction drops frames
 * on the skip list and frames with fewer than three '%' fields, then decodes the result and
 * parameter fields through ParseParams. Sign characters in the name (#, =, *, $) choose the line's
 * kind or mark a parameter, and are removed from the shown name.
 */
#include "reporting/StackCleaner.h"
#include "platform/Exceptions.h"
#include <QList>

namespace {

// A leading digit read as a number; anything else counts as 0.
int DigitValue(QChar c) {
  // "i4" gives 8 * 4 = 32 bits, while a size that is not a digit gives 0, so "ix" yields "int0".
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

// Each entry is compared with the whole frame, ignoring case, and a match drops that frame from
// the cleaned stack.
const char* const kSkipList[] = {
    "Corvane._RuntimeRegisterAppObject%%o<Application>",
    "_NewAppInstance",
    "_Main",
    "% main",
    "Corvane._RuntimeRun",
};

}  // namespace

namespace StackCleaner {

QStringList ParseParams(const QString& codes) {
  // Every state except None waits on what follows a code letter: a size digit after i, u or f, a
  // dimension count after A, and a bracketed name after o.
  enum class State { None, Object, Signed, Unsigned, Floating, Array };
  State state = State::None;
  QStringList texts;
  struct ArrayPos { qsizetype index; int dims; };
  QList<ArrayPos> arrays;
  QList<qsizetype> byRefs;
  QString name;

  for (QChar c : codes) {
    switch (state) {
    case State::None:
      switch (c.unicode()) {
      case 'i': state = State::Signed; break;
      case 'u': state = State::Unsigned; break;
      case 'o': state = State::Object; break;
      case 'f': state = State::Floating; break;
      case 'A': state = State::Array; break;
      case 'b': texts << QStringLiteral("boolean"); break;
      case 's': texts << QStringLiteral("string"); break;
      case 'c': texts << QStringLiteral("color"); break;
      // Records the index the next text will get, so the next decoded parameter is the one marked
      // by reference.
      case '&': byRefs << texts.size(); break;
      default: break;  // codes without a text of their own are skipped
      }
      break;
    case State::Object:
      // The opening bracket is skipped, and the name runs up to '>'.
      if (c == QLatin1Char('<')) {
      } else if (c == QLatin1Char('>')) {
        texts << name;
        name.clear();
        state = State::None;
      } else {
        name += c;
      }
      break;
    case State::Signed:
    case State::Unsigned:
      texts << (state == State::Signed ? QStringLiteral("int") : QStringLiteral("uint")) +
                   QString::number(8 * DigitValue(c));
      state = State::None;
      break;
    case State::Floating:
      if (c == QLatin1Char('4'))
        texts << QStringLiteral("single");
      else if (c == QLatin1Char('8'))
        texts << QStringLiteral("double");
      state = State::None;
      break;
    case State::Array:
      // Like '&', this marks the next text, so "A2i4" gives "int32(,)".
      arrays << ArrayPos{texts.size(), DigitValue(c)};
      state = State::None;
      break;
    }
  }

  // A position may point past the last text when the sign was followed by a code without
  // text; such a position has nothing to decorate.
  for (const ArrayPos& a : arrays) {
    if (a.index < 0 || a.index >= texts.size()) continue;
    QString suffix = QStringLiteral("(");
    for (int d = 2; d <= a.dims; ++d) suffix += QLatin1Char(',');
    suffix += QLatin1Char(')');
    texts[a.index] += suffix;
  }
  // This runs after the array suffixes, so "&A1s" gives "byref string()".
  for (qsizetype i : byRefs) {
    if (i < 0 || i >= texts.size()) continue;
    texts[i].prepend(QStringLiteral("byref "));
  }
  return texts;
}

QString CleanMangledFunction(const QString& frame) {
  for (const char* skip : kSkipList)
    if (frame.compare(QLatin1String(skip), Qt::CaseInsensitive) == 0) return {};

  const QStringList fields = frame.split(QLatin1Char('%'));
  // EncodeFrame output such as "Foo.Bar%%i4" splits into three fields, with an empty result.
  if (fields.size() < 3) return {};

  QString name = fields.at(0);
  QString result;
  if (!fields.at(1).isEmpty()) {
    const QStringList r = ParseParams(fields.at(1));
    // Only the last decoded text of the result field is used.
    if (!r.isEmpty()) result = r.last();
  }
  QStringList params = ParseParams(fields.at(2));

  if (name.contains(QLatin1Char('$'))) {
    if (!params.isEmpty()) params.first().prepend(QStringLiteral("extends "));
    name.remove(QLatin1Char('$'));
  } else if (!params.isEmpty()) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString owner = dot < 0 ? name : name.left(dot);
    // The receiver leads the parameter codes, so "Foo.Bar%%o<Foo>i4" drops "Foo" and becomes "Sub
    // Foo.Bar( int32 )".
    if (params.first().compare(owner, Qt::CaseInsensitive) == 0) params.removeFirst();
  }
  if (name.contains(QLatin1Char('='))) {
    if (!params.isEmpty()) params.last().prepend(QStringLiteral("assigns "));
    name.remove(QLatin1Char('='));
  }
  if (name.contains(QLatin1Char('*'))) {
    if (!params.isEmpty()) params.last().prepend(QStringLiteral("paramarray "));
    name.remove(QLatin1Char('*'));
  }
  QString kind;
  if (name.contains(QLatin1Char('#'))) {
    kind = QStringLiteral("Event");
    name.remove(QLatin1Char('#'));
  } else {
    // A result makes the line a Function, so "Foo.Get%s%" gives "Function Foo.Get() as string".
    kind = result.isEmpty() ? QStringLiteral("Sub") : QStringLiteral("Function");
  }

  QString line = kind + QLatin1Char(' ') + name;
  if (params.isEmpty())
    line += QStringLiteral("()");
  else
    line += QStringLiteral("( ") + params.join(QStringLiteral(", ")) + QStringLiteral(" )");
  if (!result.isEmpty()) line += QStringLiteral(" as ") + result;
  return line;
}

QStringList CleanStack(const QStringList& stack) {
  QStringList lines;
  for (const QString& frame : stack) {
    QString line = CleanMangledFunction(frame);
    // Frames that produce no line are left out rather than kept as blank lines.
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

QStringList CleanStack(const RuntimeException& error) { return CleanStack(error.Stack()); }

}  // namespace StackCleaner
