#pragma once
// A plain Unix socket client, as any program on the machine may connect to the running copy.
#include <QString>

// A connected, non-blocking peer of the socket at path; -1 when it cannot connect now.
int RawPeer(const QString& path);
