#pragma once
// The items a change run or a read of dropped items could not handle (or handled only in part),
// and the one shape of the message that names them at its end.
#include <QList>
#include <QString>

struct ItemFailure {
  QString path;
  QString reason;   // may be empty
};

// "1 item <what>:" or "N items <what>:", then one line per listed item ("path: reason", a very
// long path shortened in its middle), then "... and M more items." for those not listed. Empty
// when count is 0 or less.
QString ItemListText(int count, const QString& what, const QList<ItemFailure>& listed);
