#pragma once
// Reads a small file (settings, preferences) whole, with a bound on its size. The file is opened
// without blocking and must be a regular file, so a FIFO or a device never holds the window.
#include <QByteArray>
#include <QString>

struct SmallFile {
  enum class Status { Ok, SystemError, NotRegularFile, TooLarge };
  Status status = Status::Ok;
  int err = 0;         // errno, for SystemError
  QByteArray bytes;    // the content (up to the bound), for Ok

  bool ok() const { return status == Status::Ok; }
  // The system's message for SystemError; empty otherwise.
  QString systemMessage() const;
};

// A file larger than maxBytes is TooLarge, or, with cutAtMax, read only up to maxBytes.
SmallFile ReadSmallFile(const QString& path, qint64 maxBytes, bool cutAtMax = false);
