/*
 * Keeps a table of file types by name and the program's two types built on it. Extension text is
 * split on ";" into dotted extensions, from which both the dialog filter and the name test are
 * made. Initialize creates the wildcard type and the settings type at most once and registers each
 * one. Any() and DatovaneSettings() call it first, so they work even before start-up has run it.
 */
#include "engine/FileTypes.h"
#include "platform/FolderItem.h"

#include <QHash>

// Stays null until Initialize runs; Initialize takes a non-null pAny as its only sign that it has
// already run.
FileType* FileTypes1::pAny = nullptr;
FileType* FileTypes1::pDatovaneSettings = nullptr;

namespace {
// A function-local static, so the table exists on the first Register or Find whatever order the
// static objects of other files are set up in.
QHash<QString, const FileType*>& registry() {
  static QHash<QString, const FileType*> types;
  return types;
}
// Blank pieces are dropped and a missing dot is added: " dvs; .TXT;;" gives ".dvs" and ".TXT".
QStringList extensionList(const QString& extensions) {
  QStringList out;
  for (const QString& e : extensions.split(u';', Qt::SkipEmptyParts)) {
    const QString t = e.trimmed();
    if (!t.isEmpty()) out.append(t.startsWith(u'.') ? t : u'.' + t);
  }
  return out;
}
}  // namespace

bool FileType::IsAny() const { return Name == u"special/any"; }

QString FileType::Filter() const {
  QStringList patterns;
  for (const QString& e : extensionList(Extensions)) patterns.append(u'*' + e);
  // A type with no extensions gets "Name (*)".
  if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
  return Name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

bool FileType::AcceptsName(const QString& fileName) const {
  const QStringList exts = extensionList(Extensions);
  // With no extensions, only the wildcard type takes a name; any other type takes none.
  if (IsAny() || exts.isEmpty()) return IsAny();
  for (const QString& e : exts)
    if (fileName.size() > e.size() && fileName.endsWith(e, Qt::CaseInsensitive)) return true;
  return false;
}

bool FileType::Accepts(const FolderItem& item) const {
  if (item.IsNull()) return false;
  if (IsAny()) return true;  // files, folders and links of every kind
  // Apart from the wildcard type, folders are always refused, whatever their names.
  return !item.Directory() && AcceptsName(item.Name());
}

void FileType::Register(const FileType* type) {
  // Keyed by Name: a later type with the same name replaces the earlier one, and null is ignored.
  if (type) registry().insert(type->Name, type);
}

const FileType* FileType::Find(const QString& name) { return registry().value(name, nullptr); }

void FileTypes1::Initialize() {
  // Every call after the first returns here.
  if (pAny) return;
  // Each type is registered only once all four of its fields are set.
  auto* any = new FileType{QStringLiteral("special/any"), QString(), QStringLiteral("????"),
                           QStringLiteral("????")};
  pAny = any;
  FileType::Register(pAny);
  auto* settings = new FileType{QStringLiteral("Datovane Settings"), QStringLiteral(".dvs"),
                                QStringLiteral("TEXT"), QStringLiteral("kxDv")};
  pDatovaneSettings = settings;
  FileType::Register(pDatovaneSettings);
}

const FileType& FileTypes1::Any() {
  Initialize();
  return *pAny;
}

const FileType& FileTypes1::DatovaneSettings() {
  Initialize();
  return *pDatovaneSettings;
}
