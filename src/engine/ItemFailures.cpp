/*
 * Builds the message text that lists items a run or read could not handle: a count line, then the
 * listed items, then how many were left out.
 */
#include "engine/ItemFailures.h"

namespace {

const QString kEL = QStringLiteral("\n");
constexpr int MaxPathShown = 160;

}  // namespace

QString ItemListText(int count, const QString& what, const QList<ItemFailure>& listed) {
  if (count <= 0) return {};
  // Example: count 8 with what "could not be read" gives "8 items could not be read:".
  QString text = (count == 1 ? QStringLiteral("1 item") : QString::number(count) + " items") +
                 QLatin1Char(' ') + what + QLatin1Char(':') + kEL;
  for (const ItemFailure& f : listed) {
    QString path = f.path;
    // A message box is no place for a path of thousands of characters: keep both ends.
    if (path.size() > MaxPathShown)
      path = path.left(MaxPathShown / 2) + QChar(0x2026) + path.right(MaxPathShown / 2);
    text += kEL + path;
    if (!f.reason.isEmpty()) text += QStringLiteral(": ") + f.reason;
  }
  const int more = count - int(listed.size());
  // With count 8 and 5 listed, a blank line and "... and 3 more items." follow.
  if (more > 0)
    text += kEL + kEL + QStringLiteral("... and ") + QString::number(more) +
            (more == 1 ? QStringLiteral(" more item.") : QStringLiteral(" more items."));
  return text;
}
