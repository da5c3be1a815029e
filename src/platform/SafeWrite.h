#pragma once
// Replaces a file's contents so that a failed write never destroys the old file: the bytes go
// to a temporary file beside it, every step is checked (write, sync, close) and only then is the
// temporary renamed over the target. A link keeps pointing at its file, which is replaced.
#include <QByteArray>
#include <QString>

// Returns false and sets *error to the system's message on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);
