/*
 * Keeps registry-style keys and values in memory, addressed by their parts joined with a
 * backslash, and turns the keys that describe file types into desktop files. RegistryItem objects
 * write through the backend Registry::Current returns, which is one set with SetCurrent or else a
 * single DesktopRegistry made on first use. MemoryRegistry logs each operation and can be made to
 * fail chosen ones. Every failure is thrown as RegistryAccessErrorException.
 * DesktopRegistry::Flush reads the extension and program-identifier keys, writes a
 * shared-mime-info package, an optional icon and a hidden desktop entry for each type, runs the
 * update tools, and then records each entry as the default application in mimeapps.list.
 */
#include "reporting/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <cerrno>

#include "platform/SafeWrite.h"
#include "platform/SmallFile.h"

namespace {
// Set by Registry::SetCurrent; null selects the built-in DesktopRegistry.
RegistryBackend* gCurrent = nullptr;
// Joins a key's parts, as in root\.ext; Flush splits stored keys on it again.
const QString kSep = QStringLiteral("\\");

// Every failure in this file is thrown with this text; Flush catches it only around
// SetDefaultApplication.
[[noreturn]] void Fail(const QString& what) { throw RegistryAccessErrorException(what); }

// A base folder of the desktop's: the one given, else the XDG variable when it holds an
// absolute path (a relative one is to be ignored), else the default below the home folder.
QString XdgFolder(const QString& given, const char* variable, const QString& underHome) {
  if (!given.isEmpty()) return given;
  const QString xdg = qEnvironmentVariable(variable);
  // Example: XDG_DATA_HOME set to "data" is relative and ignored, so the result is the home folder
  // plus /.local/share.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + underHome;
}

// The ampersand is replaced first so the entities added by the later replacements are not escaped
// a second time.
QString XmlEscape(QString s) {
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  return s;
}

bool HasControl(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

// A desktop-entry string value; control characters never reach the file.
QString EntryString(const QString& s) {
  QString out;
  for (QChar c : s) {
    // A backslash is doubled because desktop-entry strings read it as an escape. Control
    // characters are dropped here, not refused.
    if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
    else if (c.unicode() >= 0x20 && c.unicode() != 0x7f) out += c;
  }
  return out;
}

void WriteFile(const QString& path, const QByteArray& data) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) Fail(QStringLiteral("cannot create the folder of ") + path);
  if (!WriteFileSafely(path, data)) Fail(QStringLiteral("cannot write ") + path);
}

// One argument of an Exec line, quoted by the desktop-entry rules.
QString ExecArgument(const QString& arg) {
  // Example: a$b%c becomes "a\$b%%c". ExecLine later doubles the backslash once more for the
  // string layer.
  QString quoted = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // A percent sign is doubled so the launcher does not read it as a field code.
  quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
  return quoted;
}
}  // namespace

// ---- RegistryItem ----

RegistryItem::RegistryItem(const QString& path, bool create) : mBackend(Registry::Current()), mPath{path} {
  // The root is opened or created at construction, so a bad root throws before any key is added.
  mBackend->OpenRoot(path, create);
}

RegistryItem RegistryItem::AddFolder(const QString& name) const {
  QStringList path = mPath;
  path << name;
  // The whole path goes to the backend each time. The returned item keeps this backend, not
  // whatever Current returns later.
  mBackend->AddKey(path);
  return RegistryItem(mBackend, path);
}

void RegistryItem::SetDefaultValue(const QString& value) const { mBackend->SetValue(mPath, QString(), value); }

void RegistryItem::SetValue(const QString& name, const QString& value) const { mBackend->SetValue(mPath, name, value); }

namespace Registry {
RegistryBackend* Current() {
  // Created on first call and kept for the rest of the run; SetCurrent(nullptr) returns to it.
  static DesktopRegistry desktop;
  return gCurrent ? gCurrent : &desktop;
}
void SetCurrent(RegistryBackend* backend) { gCurrent = backend; }
}  // namespace Registry

// ---- MemoryRegistry ----

void MemoryRegistry::Check(const QString& operation) {
  // failWhen lets a caller make a chosen operation throw. Such an operation is neither logged nor
  // carried out.
  if (failWhen && failWhen(operation)) Fail(operation);
  log << operation;
}

void MemoryRegistry::OpenRoot(const QString& root, bool) {
  Check(QStringLiteral("open ") + root);
  // The open is logged before the root is checked, so a rejected root still appears in log.
  if (root.isEmpty() || root.contains(kSep)) Fail(QStringLiteral("no such root: ") + root);
}

void MemoryRegistry::AddKey(const QStringList& path) {
  const QString key = path.join(kSep);
  Check(QStringLiteral("add ") + key);
  // Adding a key that exists keeps its values.
  if (!keys.contains(key)) keys.insert(key, {});
}

void MemoryRegistry::SetValue(const QStringList& path, const QString& name, const QString& value) {
  const QString key = path.join(kSep);
  Check(QStringLiteral("set ") + key + QLatin1Char('|') + name + QLatin1Char('=') + value);
  // operator[] creates the key even when AddKey was never called for it. The empty name holds the
  // default value.
  keys[key][name] = value;
}

// ---- DesktopRegistry ----

DesktopRegistry::DesktopRegistry(QString dataHome, QString configHome)
    : mDataHome(std::move(dataHome)), mConfigHome(std::move(configHome)) {}

QString DesktopRegistry::DataHome() const {
  return XdgFolder(mDataHome, "XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString DesktopRegistry::MimeTypeFor(const QString& progId) {
  QString slug;
  // Example: "My.App.3" becomes "my-app-3", so the type is application/x-my-app-3. Runs of other
  // characters collapse into one dash, and trailing dashes are removed.
  for (QChar c : progId.toLower()) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      slug += c;
    else if (!slug.endsWith(QLatin1Char('-')))
      slug += QLatin1Char('-');
  }
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  return QStringLiteral("application/x-") + slug;
}

QString DesktopRegistry::ExecLine(const QString& commandLine) {
  // Control characters are refused at once, since the result becomes a single line of a desktop
  // file.
  if (HasControl(commandLine)) Fail(QStringLiteral("control character in a command line"));
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool have = false;
  for (qsizetype i = 0; i < commandLine.size(); ++i) {
    const QChar c = commandLine.at(i);
    // Inside quotes a backslash escapes only " ` $ and itself, the same set
    // FileAssociation::QuoteArgument adds; any other backslash stays as written.
    if (inQuotes) {
      const QChar next = i + 1 < commandLine.size() ? commandLine.at(i + 1) : QChar();
      if (c == QLatin1Char('\\') && (next == QLatin1Char('"') || next == QLatin1Char('`') ||
                                     next == QLatin1Char('$') || next == QLatin1Char('\\'))) {
        current += next;
        ++i;
      } else if (c == QLatin1Char('"')) {
        inQuotes = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char(' ')) {
      if (have) args << current;
      current.clear();
      have = false;
    } else if (c == QLatin1Char('"')) {
      // have marks an argument even when its text stays empty, so "" yields an empty argument. A
      // quote may also open mid-word: a"b c" gives ab c.
      inQuotes = true;
      have = true;
    } else {
      current += c;
      have = true;
    }
  }
  if (inQuotes) Fail(QStringLiteral("unclosed quote in a command line"));
  if (have) args << current;
  if (args.isEmpty() || args.first().isEmpty()) Fail(QStringLiteral("empty command line"));

  QStringList exec;
  for (const QString& arg : args) {
    // Example: "/opt/my app/app" "%1" splits into /opt/my app/app and %1, which become "/opt/my
    // app/app" %f. %* becomes %F, for several files.
    if (arg == QLatin1String("%1") || arg == QLatin1String("%L") || arg == QLatin1String("%l"))
      exec << QStringLiteral("%f");
    else if (arg == QLatin1String("%*"))
      exec << QStringLiteral("%F");
    else
      exec << ExecArgument(arg);
  }
  // The value is a desktop-entry string, where a backslash is written twice.
  return exec.join(QLatin1Char(' ')).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

void DesktopRegistry::Flush() {
  const QString home = DataHome();
  struct Type {
    QStringList globs;
    QString mime;
    QString perceived;
  };
  QMap<QString, Type> byProgId;
  QMap<QString, QString> desktopEntries;   // type -> the desktop entry that opens it
  for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
    const QStringList path = it.key().split(kSep);
    // Only direct extension keys count: root\.ext with at least one character after the dot. Their
    // default value names the program identifier, which must exist as a key root\progId.
    if (path.size() != 2 || !path.at(1).startsWith(QLatin1Char('.')) || path.at(1).size() < 2) continue;
    const QString progId = it.value().value(QString());
    if (progId.isEmpty() || !keys.contains(path.at(0) + kSep + progId)) continue;
    Type& type = byProgId[path.at(0) + kSep + progId];
    const QString glob = QLatin1Char('*') + path.at(1);
    if (!type.globs.contains(glob)) type.globs << glob;
    // Extensions that share a program identifier merge into one type. The first non-empty
    // ContentType and PerceivedType in key order win.
    if (type.mime.isEmpty()) type.mime = it.value().value(QStringLiteral("ContentType"));
    if (type.perceived.isEmpty()) type.perceived = it.value().value(QStringLiteral("PerceivedType"));
  }

  for (auto it = byProgId.begin(); it != byProgId.end(); ++it) {
    const QString key = it.key();
    const QString progId = key.section(kSep, 1);
    Type& type = it.value();
    // Without a ContentType the type comes from the identifier, as MimeTypeFor shows.
    if (type.mime.isEmpty()) type.mime = MimeTypeFor(progId);
    if (HasControl(type.mime) || !type.mime.contains(QLatin1Char('/'))) Fail(QStringLiteral("bad type ") + type.mime);
    // File names always use the identifier's slug, even when ContentType supplied the type.
    // Example: type application/x-my-app-3 gets the icon name application-x-my-app-3.
    const QString slug = MimeTypeFor(progId).mid(QStringLiteral("application/x-").size());
    const QString iconName = QString(type.mime).replace(QLatin1Char('/'), QLatin1Char('-'));

    // The document icon goes into the user's icon theme under the type's icon name.
    bool haveIcon = false;
    const QString iconFile = keys.value(key + kSep + QStringLiteral("DefaultIcon")).value(QString());
    // Only an existing SVG or PNG file is copied; any other icon leaves the type with no icon
    // element. The read is capped at 4 MiB, and a failed read throws.
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) {
      const QString suffix = QFileInfo(iconFile).suffix().toLower();
      QString target;
      if (suffix == QLatin1String("svg"))
        target = home + QStringLiteral("/icons/hicolor/scalable/mimetypes/") + iconName + QStringLiteral(".svg");
      else if (suffix == QLatin1String("png"))
        target = home + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + iconName + QStringLiteral(".png");
      if (!target.isEmpty()) {
        constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;
        const SmallFile in = ReadSmallFile(iconFile, kMaxIconBytes);
        if (!in.ok()) Fail(QStringLiteral("cannot read ") + iconFile);
        WriteFile(target, in.bytes);
        haveIcon = true;
      }
    }

    // Programs' settings and documents without a perceived type are plain text here.
    const bool text = type.perceived.isEmpty() || type.perceived.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0;
    // A perceived type of text, or none, makes the type a subclass of text/plain.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"") + XmlEscape(type.mime) + QStringLiteral("\">\n");
    // The comment is the default value of the program identifier's own key, the type's friendly
    // name.
    xml += QStringLiteral("    <comment>") + XmlEscape(keys.value(key).value(QString())) + QStringLiteral("</comment>\n");
    if (text) xml += QStringLiteral("    <sub-class-of type=\"text/plain\"/>\n");
    if (haveIcon) xml += QStringLiteral("    <icon name=\"") + XmlEscape(iconName) + QStringLiteral("\"/>\n");
    for (const QString& glob : type.globs)
      xml += QStringLiteral("    <glob pattern=\"") + XmlEscape(glob) + QStringLiteral("\"/>\n");
    xml += QStringLiteral("  </mime-type>\n</mime-info>\n");
    WriteFile(home + QStringLiteral("/mime/packages/") + slug + QStringLiteral(".xml"), xml.toUtf8());

    const QString command =
        keys.value(key + kSep + QStringLiteral("shell") + kSep + QStringLiteral("open") + kSep + QStringLiteral("command"))
            .value(QString());
    if (!command.isEmpty()) {
      // Example: the name is App for My.App.3, or the whole identifier when its second
      // dot-separated part is empty.
      const QString name = progId.section(QLatin1Char('.'), 1, 1).isEmpty() ? progId : progId.section(QLatin1Char('.'), 1, 1);
      QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
      entry += QStringLiteral("Name=") + EntryString(name) + QLatin1Char('\n');
      entry += QStringLiteral("Exec=") + ExecLine(command) + QLatin1Char('\n');
      entry += QStringLiteral("MimeType=") + EntryString(type.mime) + QStringLiteral(";\n");
      // NoDisplay keeps the entry out of menus; it only serves to open the type.
      entry += QStringLiteral("NoDisplay=true\nTerminal=false\n");
      WriteFile(home + QStringLiteral("/applications/") + slug + QStringLiteral(".desktop"), entry.toUtf8());
      desktopEntries.insert(type.mime, slug + QStringLiteral(".desktop"));
    }
  }

  // With no types there is nothing to refresh. Writes above throw at once, unlike the steps below.
  if (byProgId.isEmpty()) return;
  // Each step below runs even when an earlier one failed; the first failure is reported.
  QString failure;
  auto note = [&failure](const QString& error) {
    if (failure.isEmpty()) failure = error;
  };
  // Both tools share the same time-out.
  if (!mimeUpdater.isEmpty())
    note(RunTool(mimeUpdater, {home + QStringLiteral("/mime")}, mimeUpdaterTimeoutMs));
  if (!desktopUpdater.isEmpty() && !desktopEntries.isEmpty())
    note(RunTool(desktopUpdater, {home + QStringLiteral("/applications")}, mimeUpdaterTimeoutMs));
  for (auto it = desktopEntries.cbegin(); it != desktopEntries.cend(); ++it) {
    try {
      SetDefaultApplication(it.key(), it.value());
    } catch (const RegistryAccessErrorException& e) {
      note(e.Message());
    }
  }
  if (!failure.isEmpty()) Fail(failure);
}

// Returns an empty string on success, else one reason that names the program. Output is kept up to
// 4 KiB and reported up to 500 characters.
QString DesktopRegistry::RunTool(const QString& program, const QStringList& arguments, int timeoutMs) {
  // No shell: the program and its arguments go straight to the process. It runs while the
  // event loop goes on (the splash paints, the running copy's socket answers); only the user's
  // input waits, as in the start-up's pauses.
  constexpr qsizetype kMaxOutput = 4096;   // all a failure's message needs
  constexpr int kAfterKillMs = 5000;
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray output;
  // Once 4 KiB is held, left gets zero and further output is dropped.
  QObject::connect(&tool, &QProcess::readyRead, [&] {
    const QByteArray got = tool.readAll();
    output += got.left(kMaxOutput - output.size());
  });
  QEventLoop loop;
  bool failedToStart = false;
  bool tooLong = false;
  QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
  // Only FailedToStart ends the wait here. A crash is followed by finished, which also quits the
  // loop.
  QObject::connect(&tool, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failedToStart = true;
    loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  // The first time-out kills the tool and allows kAfterKillMs more; the second stops waiting.
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
    if (tooLong) {
      loop.quit();   // not even a kill ends it
      return;
    }
    tooLong = true;
    tool.kill();
    limit.start(kAfterKillMs);
  });
  tool.start(program, arguments);
  // start can fail at once, leaving NotRunning. Without an application instance the loop is not
  // used, and a blocking wait takes its place.
  if (tool.state() != QProcess::NotRunning) {
    limit.start(timeoutMs);
    if (QCoreApplication::instance()) {
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else if (!tool.waitForFinished(timeoutMs)) {
      tooLong = true;
      tool.kill();
      tool.waitForFinished(kAfterKillMs);
    }
  } else {
    failedToStart = true;
  }
  if (failedToStart) return program + QStringLiteral(" could not be started");
  if (tooLong) return program + QStringLiteral(" took too long");
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(output + tool.readAll()).left(500);
  return {};
}

QString DesktopRegistry::ConfigHome() const {
  return XdgFolder(mConfigHome, "XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QByteArray DesktopRegistry::WithDefaultApplication(const QByteArray& list, const QByteArray& mime,
                                                   const QByteArray& entry) {
  const QByteArray group = "[Default Applications]";
  const QByteArray line = mime + '=' + entry + ';';
  QList<QByteArray> lines = list.split('\n');
  // A trailing newline leaves an empty last piece after split, removed here; an empty list becomes
  // no lines at all.
  const bool endsWithNewline = list.isEmpty() || list.endsWith('\n');
  if (endsWithNewline) lines.removeLast();
  bool inGroup = false;
  qsizetype groupEnd = -1;   // where a new line of the first such group goes
  bool placed = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray trimmed = lines.at(i).trimmed();
    if (trimmed.startsWith('[')) {
      // groupEnd is the header that closes the first [Default Applications] group; later groups of
      // that name never move it.
      if (inGroup && groupEnd < 0) groupEnd = i;
      inGroup = trimmed == group;
      continue;
    }
    if (!inGroup || trimmed.startsWith('#')) continue;
    const qsizetype eq = trimmed.indexOf('=');
    // Keys are compared after trimming, so "text/x = a.desktop" counts for text/x. Comment lines
    // were skipped above.
    if (eq < 0 || trimmed.left(eq).trimmed() != mime) continue;
    if (placed) {
      // This removes a duplicate in any group of this name, not only the first.
      lines.removeAt(i--);   // a later duplicate would not be read anyway
    } else {
      lines[i] = line;
      placed = true;
    }
  }
  if (inGroup && groupEnd < 0) groupEnd = lines.size();
  if (!placed) {
    if (groupEnd >= 0) {
      // After the group's last line that is not blank.
      qsizetype at = groupEnd;
      while (at > 0 && lines.at(at - 1).trimmed().isEmpty()) --at;
      // Example: for "[Default Applications]", "a=x;", "", "[Added Associations]", groupEnd is 3.
      // The blank line moves at back to 2, so the new line follows a=x;.
      lines.insert(at, line);
    } else {
      // A blank line keeps the new group apart from the previous one.
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
      lines << group << line;
    }
  }
  return lines.join('\n') + '\n';
}

void DesktopRegistry::SetDefaultApplication(const QString& mime, const QString& desktopFile) {
  const QString path = ConfigHome() + QStringLiteral("/mimeapps.list");
  // Read without blocking and only when it is a regular file: a FIFO or a folder there fails
  // this step instead of holding the start-up. A list we cannot read whole is left alone
  // rather than cut short.
  constexpr qint64 kMaxListBytes = 1024 * 1024;
  const SmallFile file = ReadSmallFile(path, kMaxListBytes);
  // A missing list (ENOENT) counts as empty and is created. Any other read failure throws with its
  // reason.
  if (!file.ok() && !(file.status == SmallFile::Status::SystemError && file.err == ENOENT)) {
    if (file.status == SmallFile::Status::TooLarge) Fail(QStringLiteral("too large: ") + path);
    if (file.status == SmallFile::Status::NotRegularFile) Fail(QStringLiteral("not a regular file: ") + path);
    Fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.systemMessage());
  }
  const QByteArray old = file.bytes;
  const QByteArray updated = WithDefaultApplication(old, mime.toUtf8(), desktopFile.toUtf8());
  // An unchanged list is not rewritten.
  if (updated == old) return;
  WriteFile(path, updated);
}
