// Registers the settings-file type with the desktop for the running program.
#include "app/App.h"
#include "engine/FileTypes.h"
#include "info/Resources.h"
#include "reporting/FileAssociation.h"

#include <QFileInfo>

void App::AssociateFileType() {
  FileAssociation association;
  const QString ext = FileTypes1::DatovaneSettings().Extensions;
  const QString path = ExecutableFile().AbsolutePath();
  // A path that cannot be quoted safely (a control character in it) is never put in a command.
  const QString program = FileAssociation::QuoteArgument(path);
  if (path.isEmpty() || program.isEmpty()) return;

  association.AddExtension(ext, ext, QString(), QString());
  association.AddVerb(QStringLiteral("open"), program + QStringLiteral(" \"%1\""));
  association.SetCompanyName(QStringLiteral("Fennworks"));
  association.SetProductName(QStringLiteral("Datovane"));
  association.SetFriendlyName(QStringLiteral("Datovane Settings"));
  association.SetVersion(1);

  // Our document icon lives in the Resources folder.
  const QFileInfo icon(Resources::FolderPath() + QStringLiteral("/DocIcon0.svg"));
  if (icon.isFile()) association.SetIconPath(icon.absoluteFilePath());

  association.Register();
}
