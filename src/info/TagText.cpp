#include "info/TagText.h"
#include "prefs/Preferences.h"
#include <QVector>

namespace {
// The first blank-separated word of a tag's or entity's content.
QString FirstWord(const QString& content) {
  const qsizetype blank = content.indexOf(' ');
  return blank < 0 ? content : content.left(blank);
}

// Names are compared the way the rest of the program compares texts: letter case aside.
bool Is(const QString& name, QLatin1String what) {
  return name.compare(what, Qt::CaseInsensitive) == 0;
}

// The text between the content's first and second double quote, read as a number.
int QuotedNumber(const QString& content) {
  const qsizetype q1 = content.indexOf('"');
  if (q1 < 0) return 0;
  const qsizetype q2 = content.indexOf('"', q1 + 1);
  if (q2 < 0) return 0;
  return Preferences::NumberTextToInt32(content.mid(q1 + 1, q2 - q1 - 1));
}
}  // namespace

QList<TagTextRun> ParseTagNotation(const QString& source, bool entities, const TagTextStyle& base) {
  QString text = source;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace('\r', '\n');

  // Tag pass: every style change holds from the tag to the end of the text, so one forward
  // scan with the current style gives the same result as restyling the rest at every tag.
  QString plain;
  QVector<TagTextStyle> styles;
  plain.reserve(text.size());
  styles.reserve(text.size());
  TagTextStyle current = base;
  int savedSize = 0;
  auto append = [&](qsizetype from, qsizetype to) {
    plain += QStringView(text).mid(from, to - from);
    for (qsizetype i = from; i < to; ++i) styles.append(current);
  };
  qsizetype pos = 0;
  for (;;) {
    const qsizetype lt = text.indexOf('<', pos);
    if (lt < 0) break;
    const qsizetype gt = text.indexOf('>', lt);
    if (gt < 0) break;  // an unmatched "<" and everything after it stay as written
    append(pos, lt);
    const QString content = text.mid(lt + 1, gt - lt - 1);
    const QString name = FirstWord(content);
    if (Is(name, QLatin1String("b"))) current.bold = true;
    else if (Is(name, QLatin1String("/b"))) current.bold = false;
    else if (Is(name, QLatin1String("i"))) current.italic = true;
    else if (Is(name, QLatin1String("/i"))) current.italic = false;
    else if (Is(name, QLatin1String("font"))) {
      const int value = QuotedNumber(content);
      savedSize = current.size;
      current.size = value;
    } else if (Is(name, QLatin1String("/font"))) {
      current.size = savedSize;
    }
    pos = gt + 1;
  }
  append(pos, text.size());

  if (entities) {
    QString out;
    QVector<TagTextStyle> outStyles;
    out.reserve(plain.size());
    outStyles.reserve(plain.size());
    auto copy = [&](qsizetype from, qsizetype to) {
      out += QStringView(plain).mid(from, to - from);
      for (qsizetype i = from; i < to; ++i) outStyles.append(styles[i]);
    };
    qsizetype at = 0;
    for (;;) {
      const qsizetype amp = plain.indexOf('&', at);
      if (amp < 0) break;
      const qsizetype semi = plain.indexOf(';', amp);
      if (semi < 0) break;
      const QString name = FirstWord(plain.mid(amp + 1, semi - amp - 1));
      if (Is(name, QLatin1String("lt")) || Is(name, QLatin1String("gt"))) {
        copy(at, amp);
        out += Is(name, QLatin1String("lt")) ? QChar('<') : QChar('>');
        outStyles.append(styles[amp]);
      } else {
        copy(at, semi + 1);
      }
      at = semi + 1;
    }
    copy(at, plain.size());
    plain = out;
    styles = outStyles;
  }

  QList<TagTextRun> runs;
  for (qsizetype i = 0; i < plain.size(); ++i) {
    if (runs.isEmpty() || !(runs.last().style == styles[i])) runs.append({QString(), styles[i]});
    runs.last().text += plain[i];
  }
  return runs;
}
