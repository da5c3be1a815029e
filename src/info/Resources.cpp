/*
 * Loads the program's pictures and help text lazily from one Resources folder and keeps them in a
 * single static record for the run. Each picture accessor goes through load, which remembers only
 * successful loads, while HelpText remembers its first attempt whatever its outcome. FolderPath
 * works the folder out again on every call, and the test hooks can point it elsewhere or clear the
 * record.
 */
#include "info/Resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
// A null pixmap marks a picture not yet loaded; helpLoaded is kept apart because an empty helpText
// cannot tell an unread file from an empty or missing one.
struct Kept {
  QPixmap cross, folder, page_white, calendar_edit, folder_alias, page_white_alias, MwCv,
      SplashIcon, AboutIcon;
  bool helpLoaded = false;
  QString helpText;
};
QString& folderForTests() {
  static QString folder;
  return folder;
}

Kept& kept() {
  static Kept k;
  return k;
}

// Returns a copy of the kept picture, or an empty picture when no folder can be found.
QPixmap load(QPixmap& pic, const char* fileName) {
  if (!pic.isNull()) return pic;
  const QString folder = Resources::FolderPath();
  if (folder.isEmpty()) return {};
  QPixmap loaded;
  if (loaded.load(folder + u'/' + QLatin1String(fileName))) pic = loaded;
  return pic;  // still empty after a failure, so the next call looks again
}
}  // namespace

namespace Resources {
QString FolderPath() {
  if (!folderForTests().isEmpty()) return folderForTests();
  // Without an application object the path comes from the /proc/self/exe link, and is empty where
  // that link cannot be read.
  const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                   : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  if (exe.isEmpty()) return {};
  // The executable's folder (bin), its parent, and in it "Resources".
  const QString bin = QFileInfo(exe).absolutePath();
  // For example, an executable at /opt/app/bin/prog gives /opt/app/Resources.
  return QFileInfo(bin).absolutePath() + QStringLiteral("/Resources");
}

// The test folder stays as set; only the loaded pictures and the help text are cleared.
void ResetForTests() { kept() = Kept(); }

void SetFolderForTests(const QString& folder) { folderForTests() = folder; }
}  // namespace Resources

QPixmap cross() { return load(kept().cross, "cross.png"); }
QPixmap folder() { return load(kept().folder, "folder.png"); }
QPixmap page_white() { return load(kept().page_white, "page_white.png"); }
QPixmap calendar_edit() { return load(kept().calendar_edit, "calendar_edit.png"); }
QPixmap folder_alias() { return load(kept().folder_alias, "folder_alias.png"); }
QPixmap page_white_alias() { return load(kept().page_white_alias, "page_white_alias.png"); }
QPixmap MwCv() { return load(kept().MwCv, "MwCv.png"); }
QPixmap SplashIcon() { return load(kept().SplashIcon, "SplashIcon.png"); }
QPixmap AboutIcon() { return load(kept().AboutIcon, "AboutIcon.png"); }

QString HelpText() {
  Kept& k = kept();
  if (k.helpLoaded) return k.helpText;
  k.helpLoaded = true;  // read at most once per run, whatever comes of it
  const QString folder = Resources::FolderPath();
  if (folder.isEmpty()) return k.helpText;
  QFile file(folder + QStringLiteral("/Help Text.txt"));
  if (!file.open(QIODevice::ReadOnly)) return k.helpText;
  constexpr qint64 kMaxHelpBytes = 4 * 1024 * 1024;  // far beyond any help text; guards a stray file
  // At most the first 4 MiB are read, so a larger file is cut off there.
  k.helpText = QString::fromUtf8(file.read(kMaxHelpBytes));
  return k.helpText;
}
