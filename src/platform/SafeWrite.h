#pragma once
// Replaces a file's contents so that a failed write never destroys the old file: the bytes go
// to a temporary file beside it, every step is checked (write, sync, close) and only then is the
// temporary renamed over the target. Otherwise the save behaves as a direct write would:
//  - an existing target the user may not write is an error ("Permission denied");
//  - a link at the destination is followed only to an existing regular file the user may
//    write, which is then replaced; a dangling link or a link to anything else is an error;
//  - a new file gets the mode the umask gives; a replaced file keeps its mode and its user
//    extended attributes (the creation date Datovane keeps there included).
// Temporary files are named ".<name>.datovane-tmp-XXXXXX"; one left behind by a save that
// died is removed by a later save in the same folder.
#include <QByteArray>
#include <QString>

// Returns false and sets *error to the system's message on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The marker in the names of the temporary files.
inline constexpr char kSafeWriteTempMarker[] = ".datovane-tmp-";
