/*
 * Opens plain Unix stream sockets at a path: a client connected without blocking, or a bound
 * socket that is then either listening or closed.
 */
#include "support/RawPeer.h"

#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int RawPeer(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  // sun_path must also hold the terminating NUL, which the zeroed address supplies.
  if (size_t(p.size()) >= sizeof addr.sun_path) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  // On a non-blocking socket, a connect that cannot finish right away counts as failure.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

int RawSocket(const QString& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  if (fd < 0 || size_t(p.size()) >= sizeof addr.sun_path) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  // A socket that is bound but not asked to listen is closed, which leaves its file behind at the
  // path.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listening &&
      ::listen(fd, 8) == 0)
    return fd;
  ::close(fd);
  return -1;
}
