#pragma once
// getxattrat and setxattrat (Linux 6.13) take an attribute of an item by name inside an open
// folder. Older C libraries lack the numbers, which are the same on x86-64 and AArch64.
#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__aarch64__)
#ifndef SYS_setxattrat
#define SYS_setxattrat 463
#endif
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#endif

#ifdef SYS_getxattrat
inline constexpr bool kHaveXattrAt = true;
#else
inline constexpr bool kHaveXattrAt = false;
#endif

// Reads (set false) or writes (set true) attribute `attr` of `name` inside folder `dirFd`,
// never following a link at `name`. Fails with ENOSYS where the kernel or the build has no call.
inline ssize_t XattrAt(bool set, int dirFd, const char* name, const char* attr, char* buf,
                       size_t size) {
#ifdef SYS_getxattrat
  struct {
    quint64 value;
    quint32 size;
    quint32 flags;
  } args{quint64(quintptr(buf)), quint32(size), 0};
  return ssize_t(::syscall(set ? SYS_setxattrat : SYS_getxattrat, dirFd, name,
                           AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args));
#else
  Q_UNUSED(set); Q_UNUSED(dirFd); Q_UNUSED(name); Q_UNUSED(attr); Q_UNUSED(buf); Q_UNUSED(size);
  errno = ENOSYS;
  return -1;
#endif
}
