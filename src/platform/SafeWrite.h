#pragma once
// Replaces a file's contents so that a failed write never destroys the old file: the bytes go
// to a temporary file beside it, every step is checked (write, sync, close) and only then is the
// temporary renamed over the target. Otherwise the save behaves as a direct write would:
//  - an existing target the user may not write is an error ("Permission denied");
//  - a link at the destination is followed only to an existing regular file the user may
//    write, which is then replaced; a dangling link or a link to anything else is an error;
//  - a new file gets the mode the umask gives; a replaced file keeps its mode, its owner and
//    group and its user extended attributes (the creation date Datovane keeps there included).
// Where a rename would change what the user sees of an existing file, the file is written in
// place instead, as a careful editor does: when it has other hard links, when its owner or
// group cannot be given to a new file, when it carries an access list, when its folder cannot
// take a temporary file (a writable file in a folder the user may not write) and when it cannot
// be renamed over (a file mounted in place). The in-place write first makes room for the new
// contents, so a full disk or a size limit stops it before the old bytes change. It keeps a copy
// of only the old bytes the new contents cover (none of a file the user may not read), writes,
// cuts a shrinking file to the new length at once (no sync in between: the old tail behind the
// new bytes lasts no longer than it must), then syncs and checks the length. Where the write or
// the cut fails, or the sync of a file that was not cut (a file system that reserves no room, a
// copy-on-write one out of room, an I/O error), it puts the copy back over what changed, cuts
// away what the file grew by, syncs and reports the step's reason; the old tail was never
// touched. Should that fail too, or the sync after a cut fail, the message adds that the file
// may be damaged. Memory and time go with the new contents, never with the size of the old file.
// Temporary files are named ".<name>.datovane-tmp-XXXXXX"; one left behind by a save that
// died is removed by a later save in the same folder.
#include <QByteArray>
#include <QString>

// Returns false and sets *error to the system's message on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The marker in the names of the temporary files.
inline constexpr char kSafeWriteTempMarker[] = ".datovane-tmp-";
