// The floor of a change run: a plain loop making exactly the system calls that a run needs for
// each listed item, and nothing else. Each folder is opened once, without following a link on
// any component, and every item is reached by name inside it:
//
//   modification only:  statx, getxattrat (the creation date), utimensat, statx (read back)
//   both dates:         statx, getxattrat, setxattrat, getxattrat (read back),
//                       utimensat, statx (read back)
//
// The dates move by one day, with the creation date kept no later than the modification date
// after every single write, as a run keeps it. How far the program stays above this loop is
// the program's own cost.
#include "BenchContext.h"
#include "platform/XattrAt.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* Attribute = "user.datovane.creationdate";
constexpr qint64 OneDay = 86400;

// One folder and the names of the listed items directly inside it.
struct FolderWork {
  std::string path;
  std::vector<std::string> names;
};

// The tree's own folder, then every folder below it, each with its entries: the items a full
// drop lists, each once, grouped by the folder that holds it.
void Collect(const std::string& folder, std::vector<FolderWork>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  FolderWork work{folder, {}};
  std::vector<std::string> subfolders;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    work.names.push_back(name);
    if (e->d_type == DT_DIR) subfolders.push_back(folder + '/' + name);
  }
  ::closedir(dir);
  std::sort(work.names.begin(), work.names.end());
  std::sort(subfolders.begin(), subfolders.end());
  out.push_back(std::move(work));
  for (const std::string& sub : subfolders) Collect(sub, out);
}

class Floor {
public:
  explicit Floor(bool both) : mBoth(both) {}

  bool Item(int dir, const std::string& folder, const std::string& name) {
    const char* at = name.c_str();
    struct statx stx {};
    if (!Stat(dir, at, &stx)) return false;
    const qint64 mtime = stx.stx_mtime.tv_sec;
    qint64 created = (stx.stx_mask & STATX_BTIME) ? qint64(stx.stx_btime.tv_sec) : mtime;
    qint64 fromAttr = 0;
    if (GetAttr(dir, folder, at, &fromAttr)) created = fromAttr;

    const qint64 newMod = mtime + OneDay;
    if (!mBoth) {
      // A creation date later than the new modification date is lowered to it first.
      if (created > newMod && !SetAttr(dir, folder, at, newMod)) return false;
      return SetMod(dir, at, newMod);
    }
    qint64 newCreated = created + OneDay;
    if (newMod < newCreated) newCreated = newMod;
    if (mtime < created && !SetAttr(dir, folder, at, mtime)) return false;
    if (mtime < newCreated) return SetMod(dir, at, newMod) && SetAttr(dir, folder, at, newCreated);
    return SetAttr(dir, folder, at, newCreated) && SetMod(dir, at, newMod);
  }

private:
  static bool Stat(int dir, const char* at, struct statx* stx) {
    return ::statx(dir, at, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_BTIME, stx) == 0;
  }

  bool GetAttr(int dir, const std::string& folder, const char* at, qint64* value) {
    char buf[32];
    ssize_t n;
    if (!mNoAttrAt) {
      n = XattrAt(false, dir, at, Attribute, buf, sizeof buf);
      if (n < 0 && (errno == ENOSYS || errno == EPERM)) mNoAttrAt = true;
    }
    if (mNoAttrAt) n = ::lgetxattr((folder + '/' + at).c_str(), Attribute, buf, sizeof buf);
    if (n <= 0 || n >= ssize_t(sizeof buf)) return false;
    buf[n] = 0;
    char* end = nullptr;
    *value = std::strtoll(buf, &end, 10);
    return end == buf + n;
  }

  bool SetAttr(int dir, const std::string& folder, const char* at, qint64 value) {
    char buf[32];
    const int len = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    long rc;
    if (!mNoAttrAt) {
      rc = XattrAt(true, dir, at, Attribute, buf, size_t(len));
      if (rc < 0 && (errno == ENOSYS || errno == EPERM)) mNoAttrAt = true;
    }
    if (mNoAttrAt) rc = ::lsetxattr((folder + '/' + at).c_str(), Attribute, buf, size_t(len), 0);
    qint64 back = 0;
    return rc == 0 && GetAttr(dir, folder, at, &back) && back == value;
  }

  static bool SetMod(int dir, const char* at, qint64 value) {
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = time_t(value);
    ts[1].tv_nsec = 0;
    if (::utimensat(dir, at, ts, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct statx stx {};
    return Stat(dir, at, &stx) && stx.stx_mtime.tv_sec == value;
  }

  bool mBoth;
  bool mNoAttrAt = false;
};

// A folder opened for use as the base of the calls, with no link on any component.
int OpenFolder(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return int(fd);
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

double FloorSeconds(const QString& tree, bool both, int* items) {
  const std::string root = QFile::encodeName(tree).toStdString();
  const size_t slash = root.rfind('/');
  if (slash == std::string::npos || slash == 0) return -1.0;
  // The tree's own folder is listed too: it is an item inside its parent.
  std::vector<FolderWork> work{{root.substr(0, slash), {root.substr(slash + 1)}}};
  Collect(root, work);

  Floor floor(both);
  int done = 0;
  bool ok = true;
  QElapsedTimer clock;
  clock.start();
  for (const FolderWork& folder : work) {
    const int dir = OpenFolder(folder.path);
    if (dir < 0) {
      ok = false;
      continue;
    }
    for (const std::string& name : folder.names) {
      if (floor.Item(dir, folder.path, name))
        ++done;
      else
        ok = false;
    }
    ::close(dir);
  }
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  if (items) *items = done;
  return ok ? seconds : -seconds;
}
