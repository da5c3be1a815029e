/*
 * Collects a file-type description and writes it into the registry tree with Register. It writes a
 * ProgID folder with the friendly name, CurVer, an optional DefaultIcon and shell/verb/command
 * folders, then one folder per extension pointing to that ProgID, then a flush. Each registry
 * action runs inside Step, so the first access error ends registration with false.
 */
#include "reporting/FileAssociation.h"
#include "reporting/Registry.h"

#include <optional>

namespace {
// One protected step: a registry failure ends the step with false; anything else travels on.
template <class F>
bool Step(F&& f) {
  // Only RegistryAccessErrorException becomes false; any other exception propagates to the caller.
  try {
    f();
    return true;
  } catch (const RegistryAccessErrorException&) {
    return false;
  }
}

// For example "abc" becomes ".abc", while ".abc" stays as it is.
QString WithPoint(const QString& ext) {
  return ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
}

const QString kRoot = QStringLiteral("HKEY_CLASSES_ROOT");
}  // namespace

void FileAssociation::AddVerb(const QString& verb, const QString& commandLine) {
  mVerbs << verb;
  mVerbCommands << commandLine;
}

void FileAssociation::AddExtension(const QString& name, const QString& longName, const QString& perceivedType,
                                   const QString& mimeType) {
  mExt.append({{QStringLiteral("Name"), name},
               {QStringLiteral("Long Name"), longName},
               {QStringLiteral("Perceived Type"), perceivedType},
               {QStringLiteral("MIME Type"), mimeType}});
}

QString FileAssociation::ProgId() const {
  // For example company "A", product "B" and version 1 give "A.B.1"; both the ProgID folder and
  // every extension's default value use it.
  return mCompanyName + QLatin1Char('.') + mProductName + QLatin1Char('.') + QString::number(mVersion);
}

QString FileAssociation::QuoteArgument(const QString& path) {
  QString out = QStringLiteral("\"");
  for (QChar c : path) {
    // Any control character, tab and line feed included, or DEL rejects the whole path with an
    // empty result.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    // Double quote, backquote, dollar and backslash get a backslash, so the path stays one literal
    // argument; a$b becomes "a\$b".
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  return out + QLatin1Char('"');
}

bool FileAssociation::Register() {
  // Needs both names, a nonzero version, a friendly name and at least one extension and verb;
  // otherwise false returns before the registry is touched.
  if (mCompanyName.isEmpty() || mProductName.isEmpty() || mVersion == 0 || mExt.isEmpty() || mVerbs.isEmpty() ||
      mFriendlyName.isEmpty())
    return false;
  if (!RegisterProgID()) return false;
  for (const auto& ext : mExt) {
    if (!RegisterExtension(ext.value(QStringLiteral("Name")), ext.value(QStringLiteral("Long Name")),
                           ext.value(QStringLiteral("Perceived Type")), ext.value(QStringLiteral("MIME Type"))))
      return false;
  }
  // The desktop learns of the whole tree at once.
  return Step([] { Registry::Current()->Flush(); });
}

bool FileAssociation::RegisterProgID() {
  std::optional<RegistryItem> root;
  std::optional<RegistryItem> prog;
  std::optional<RegistryItem> shell;
  const QString id = ProgId();
  if (!Step([&] { root.emplace(kRoot, true); })) return false;
  if (!Step([&] {
        prog.emplace(root->AddFolder(id));
        prog->SetDefaultValue(mFriendlyName);
      }))
    return false;
  if (!Step([&] { prog->AddFolder(QStringLiteral("CurVer")).SetDefaultValue(id); })) return false;
  if (!mDefaultIcon.isEmpty() &&
      !Step([&] { prog->AddFolder(QStringLiteral("DefaultIcon")).SetDefaultValue(mDefaultIcon); }))
    return false;
  if (!Step([&] { shell.emplace(prog->AddFolder(QStringLiteral("shell"))); })) return false;
  // AddVerb fills both lists together, so index i pairs each verb with its command line.
  for (qsizetype i = 0; i < mVerbs.size(); ++i) {
    if (!Step([&] {
          shell->AddFolder(mVerbs.at(i)).AddFolder(QStringLiteral("command")).SetDefaultValue(mVerbCommands.value(i));
        }))
      return false;
  }
  return true;
}

bool FileAssociation::RegisterExtension(const QString& name, const QString& longName, const QString& perceivedType,
                                        const QString& mimeType) {
  std::optional<RegistryItem> root;
  std::optional<RegistryItem> key;
  const QString id = ProgId();
  if (!Step([&] { root.emplace(kRoot, true); })) return false;
  // Registers both the name and the long name, each with a leading point and the ProgID as default
  // value; equal names write the same folder twice.
  for (const QString& ext : {name, longName}) {
    if (!Step([&] {
          key.emplace(root->AddFolder(WithPoint(ext)));
          key->SetDefaultValue(id);
        }))
      return false;
    if (!perceivedType.isEmpty() && !Step([&] { key->SetValue(QStringLiteral("PerceivedType"), perceivedType); }))
      return false;
    if (!mimeType.isEmpty() && !Step([&] { key->SetValue(QStringLiteral("ContentType"), mimeType); }))
      return false;
  }
  return true;
}
