#pragma once
// The registry service the file-type registration writes through: a tree of keys, each with
// a default value and named string values, under a root such as "HKEY_CLASSES_ROOT".
//
// Two backends: MemoryRegistry keeps the tree (tests read it and can make any step fail), and
// DesktopRegistry turns it into the freedesktop form under $XDG_DATA_HOME when flushed.
// Every failure to open, add or write raises RegistryAccessErrorException.
#include "platform/Exceptions.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

DV_DECLARE_EXCEPTION(RegistryAccessErrorException)

class RegistryBackend {
public:
  virtual ~RegistryBackend() = default;
  virtual void OpenRoot(const QString& root, bool create) = 0;
  // Creates the key, or opens it unchanged when it exists. path[0] is the root.
  virtual void AddKey(const QStringList& path) = 0;
  // An empty name sets the key's default value.
  virtual void SetValue(const QStringList& path, const QString& name, const QString& value) = 0;
  // Makes what was written take effect (nothing to do for a plain tree).
  virtual void Flush() {}
};

// A key of the registry (the framework's RegistryItem).
class RegistryItem {
public:
  // Opens a root key in the current backend.
  RegistryItem(const QString& path, bool create);
  RegistryItem AddFolder(const QString& name) const;
  void SetDefaultValue(const QString& value) const;
  void SetValue(const QString& name, const QString& value) const;
  QStringList Path() const { return mPath; }

private:
  RegistryItem(RegistryBackend* backend, QStringList path) : mBackend(backend), mPath(std::move(path)) {}
  RegistryBackend* mBackend;
  QStringList mPath;
};

namespace Registry {
// The backend in use; the desktop one unless a test set another.
RegistryBackend* Current();
// Not owned; nullptr goes back to the desktop backend.
void SetCurrent(RegistryBackend* backend);
}

class MemoryRegistry : public RegistryBackend {
public:
  void OpenRoot(const QString& root, bool create) override;
  void AddKey(const QStringList& path) override;
  void SetValue(const QStringList& path, const QString& name, const QString& value) override;

  // Keys by their path joined with "\" (root included), each with its values by name
  // ("" = default value).
  QMap<QString, QMap<QString, QString>> keys;
  // Every operation in order: "open ROOT", "add KEY", "set KEY|NAME=VALUE".
  QStringList log;
  // Returns true to make that operation (its log text) fail.
  std::function<bool(const QString& operation)> failWhen;

private:
  void Check(const QString& operation);
};

class DesktopRegistry : public MemoryRegistry {
public:
  // dataHome: the folder for mime/, applications/ and icons/; empty = $XDG_DATA_HOME, else
  // ~/.local/share. configHome: the folder of mimeapps.list; empty = $XDG_CONFIG_HOME, else
  // ~/.config.
  explicit DesktopRegistry(QString dataHome = {}, QString configHome = {});
  // Writes one shared-mime-info package and one desktop entry per program identifier that an
  // extension key points to, then rebuilds the mime and desktop-entry caches and makes each
  // entry the default for its type in mimeapps.list. A failing step does not stop the others;
  // the first failure is raised at the end. The cache programs run while the event loop goes
  // on (user input excepted), each with its time-out.
  void Flush() override;

  QString DataHome() const;
  QString ConfigHome() const;
  // The programs that rebuild the mime cache and the desktop-entry cache; empty skips a step.
  QString mimeUpdater = QStringLiteral("update-mime-database");
  QString desktopUpdater = QStringLiteral("update-desktop-database");
  int mimeUpdaterTimeoutMs = 30000;

  // mimeapps.list text with entry as the default for mime; every other line is kept.
  static QByteArray WithDefaultApplication(const QByteArray& list, const QByteArray& mime,
                                           const QByteArray& entry);

  // The Exec value for a command line of the registry's form (arguments quoted with "..."
  // and \" \` \$ \\ inside, "%1" for the file). Raises on a malformed command or a control
  // character.
  static QString ExecLine(const QString& commandLine);
  // "application/x-fennworks-datovane-1" for "Fennworks.Datovane.1".
  static QString MimeTypeFor(const QString& progId);

private:
  // The empty text, or what went wrong.
  static QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs);
  void SetDefaultApplication(const QString& mime, const QString& desktopFile);
  QString mDataHome;
  QString mConfigHome;
};
