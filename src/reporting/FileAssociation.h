#pragma once
// FileAssociation: collects a program identifier (company, product, version), its friendly
// name and document icon, any number of extensions and verbs, and writes them to the registry.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class FileAssociation {
public:
  virtual ~FileAssociation() = default;

  virtual void AddVerb(const QString& verb, const QString& commandLine);
  virtual QString CompanyName() const { return mCompanyName; }
  virtual void SetCompanyName(const QString& v) { mCompanyName = v; }
  virtual QString FriendlyName() const { return mFriendlyName; }
  virtual void SetFriendlyName(const QString& v) { mFriendlyName = v; }
  virtual QString ProductName() const { return mProductName; }
  virtual void SetProductName(const QString& v) { mProductName = v; }
  virtual qint32 Version() const { return mVersion; }
  virtual void SetVersion(qint32 v) { mVersion = v; }
  // True when every write succeeded; false when a part is missing (nothing is written) or a
  // registry step failed (what was written before stays).
  virtual bool Register();
  virtual void AddExtension(const QString& name, const QString& longName, const QString& perceivedType,
                            const QString& mimeType);
  virtual void SetIconPath(const QString& path) { mDefaultIcon = path; }
  virtual QString IconPath() const { return mDefaultIcon; }

  QString ProgId() const;

  // A path as one argument of a command line: in double quotes, with \" \` \$ and \\ inside.
  // Empty when the path holds a control character (no command may be built from it).
  static QString QuoteArgument(const QString& path);

private:
  bool RegisterProgID();
  bool RegisterExtension(const QString& name, const QString& longName, const QString& perceivedType,
                         const QString& mimeType);

  QStringList mVerbs;
  QStringList mVerbCommands;
  QString mCompanyName;
  QString mProductName;
  qint32 mVersion = 0;
  QString mFriendlyName;
  QString mDefaultIcon;
  QList<QMap<QString, QString>> mExt;
};
