#pragma once
// Plain Unix sockets, as any program on the machine may make them beside the running copy.
#include <QString>

// A connected, non-blocking peer of the socket at path; -1 when it cannot connect now.
int RawPeer(const QString& path);

// A unix socket at path, as another program leaves it: bound and then closed (what a killed
// copy leaves), or listening without ever accepting (a copy that hangs, or another copy's).
// Returns the listening descriptor to keep open, else -1.
int RawSocket(const QString& path, bool listening);
