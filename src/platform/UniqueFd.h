#pragma once
// Owning handles for a file descriptor and an open directory stream, so that every early return
// closes what was opened.
#include <dirent.h>
#include <unistd.h>

#include <utility>

class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : mFd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.mFd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return mFd; }
  explicit operator bool() const { return mFd >= 0; }
  // Gives up ownership without closing.
  int release() { return std::exchange(mFd, -1); }
  void reset(int fd = -1) {
    if (mFd >= 0) ::close(mFd);
    mFd = fd;
  }
  // Closes now and reports close's own result (a delayed write error shows up here).
  int close() { return mFd >= 0 ? ::close(std::exchange(mFd, -1)) : 0; }

private:
  int mFd = -1;
};

class UniqueDir {
public:
  UniqueDir() = default;
  explicit UniqueDir(DIR* dir) : mDir(dir) {}
  UniqueDir(UniqueDir&& other) noexcept : mDir(std::exchange(other.mDir, nullptr)) {}
  UniqueDir& operator=(UniqueDir&& other) noexcept {
    if (this != &other) {
      if (mDir) ::closedir(mDir);
      mDir = std::exchange(other.mDir, nullptr);
    }
    return *this;
  }
  UniqueDir(const UniqueDir&) = delete;
  UniqueDir& operator=(const UniqueDir&) = delete;
  ~UniqueDir() { if (mDir) ::closedir(mDir); }

  DIR* get() const { return mDir; }
  explicit operator bool() const { return mDir != nullptr; }

private:
  DIR* mDir = nullptr;
};
