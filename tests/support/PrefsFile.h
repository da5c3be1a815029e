#pragma once
// What the preferences file in the preferences folder holds, entry by entry, as text.
#include <QMap>
#include <QString>

// Empty when the file cannot be read.
QMap<QString, QString> FileEntries();
