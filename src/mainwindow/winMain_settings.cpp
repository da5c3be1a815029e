// winMain: settings files (the text of the window's choices, and saving and loading it).
#include "mainwindow/winMain.h"
#include "engine/FileTypes.h"
#include "engine/SettingsText.h"
#include "platform/Seams.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace {

// One line break. Two in a row leave a blank line between the paragraphs of a message.
const QString kEL = QStringLiteral("\n");

// The system's reason for a failed save, as a paragraph of its own: it also tells a file the
// save could not put back from one left as it was.
QString Reason(const QString& why) { return why.isEmpty() ? QString() : kEL + kEL + why; }

}  // namespace

// Both converters pass straight to SettingsText, so the window writes and reads yes/no values in
// the same form as the settings file.
bool winMain::c_str2bool(const QString& s) { return SettingsText::StrToBool(s); }

QString winMain::c_bool2str(bool b) { return SettingsText::BoolToStr(b); }

// When the settings folder path is empty this returns a null item, which SaveSettings reports as a
// write error.
FolderItem winMain::DefaultSettingsFile() {
  const QString folder = SettingsFolderPath();
  if (folder.isEmpty()) return {};
  return FolderItem(QDir(folder).filePath(QStringLiteral("default.dvs")));
}

// This is the same settings folder as the default file, under another name. SaveSettings creates
// that folder when the dialog is about to open in it.
FolderItem winMain::InitialLastFile() {
  const QString folder = SettingsFolderPath();
  if (folder.isEmpty()) return {};
  return FolderItem(QDir(folder).filePath(QStringLiteral("Datovane Settings.dvs")));
}

// Gathers every filter, field and mode control into one SettingsValues for SettingsText::Write.
// Here ChosenMode gets CurrentSystem as its second argument, where the run's snapshot passes
// Absolute.
QString winMain::RetrieveSettings() {
  SettingsValues v;
  v.files = chkFiles->isChecked();
  v.folders = chkFolders->isChecked();
  v.aliases = chkAliases->isChecked();
  v.hidden = chkHidden->isChecked();
  v.contents = chkContents->isChecked();
  v.creationDate = chkCreationDate->isChecked();
  v.modificationDate = chkModificationDate->isChecked();
  v.date = chkDate->isChecked();
  v.dateMode = ChosenMode(true, DateTimeMode::CurrentSystem);
  v.d = d;
  v.dDay = dDay;
  v.dMonth = dMonth;
  v.dYear = dYear;
  v.time = ChkTime->isChecked();
  v.timeMode = ChosenMode(false, DateTimeMode::CurrentSystem);
  v.dd = dd;
  v.ddSign = ddSign;
  return SettingsText::Write(v);
}

// v's date and offset fields start from the window's current ones, so any part that Read does not
// fill holds the window's value rather than a default.
void winMain::ApplySettings(const QString& text) {
  SettingsValues v;
  v.d = d;
  v.dDay = dDay;
  v.dMonth = dMonth;
  v.dYear = dYear;
  v.dd = dd;
  v.ddSign = ddSign;

  // Each valid line goes straight to its control or property, so later lines win and every
  // applied value shows in its fields; check boxes and mode buttons raise their Action.
  SettingsText::Read(text, v, [&](SettingsKey key) {
    switch (key) {
      case SettingsKey::Files: chkFiles->setChecked(v.files); break;
      case SettingsKey::Folders: chkFolders->setChecked(v.folders); break;
      case SettingsKey::Aliases: chkAliases->setChecked(v.aliases); break;
      case SettingsKey::Hidden: chkHidden->setChecked(v.hidden); break;
      case SettingsKey::Contents: chkContents->setChecked(v.contents); break;
      case SettingsKey::CreationDate: chkCreationDate->setChecked(v.creationDate); break;
      case SettingsKey::ModificationDate:
        chkModificationDate->setChecked(v.modificationDate);
        break;
      case SettingsKey::Date: chkDate->setChecked(v.date); break;
      case SettingsKey::Time: ChkTime->setChecked(v.time); break;
      case SettingsKey::DateMode: rbtnDateMode(v.dateMode)->setChecked(true); break;
      case SettingsKey::TimeMode: rbtnTimeMode(v.timeMode)->setChecked(true); break;
      case SettingsKey::DateValue:
        // A date line takes only the year, month and day of v.d, and a time line only its hours,
        // minutes and seconds. Each line leaves the other half of d as it was.
        d.SetYMD(v.d.Year(), v.d.Month(), v.d.Day());
        UpdateDate();
        break;
      case SettingsKey::TimeValue:
        d.SetHMS(v.d.Hour(), v.d.Minute(), v.d.Second());
        UpdateTime();
        break;
      // All three offset keys copy all three offset fields at once. Because v was seeded, an
      // offset the file has not reached yet keeps its current value.
      case SettingsKey::DateOffset:
      case SettingsKey::MonthOffset:
      case SettingsKey::YearOffset:
        dDay = v.dDay;
        dMonth = v.dMonth;
        dYear = v.dYear;
        UpdateDateOffset();
        break;
      case SettingsKey::TimeOffset:
        dd.SetHMS(v.dd.Hour(), v.dd.Minute(), v.dd.Second());
        ddSign = v.ddSign;
        UpdateTimeOffset();
        break;
    }
  });
  // This runs once, after every line has been applied, so the enabling reflects the final state.
  UpdateGUI();
}

void winMain::SaveSettings(bool asDefault) {
  const FileType& type = FileTypes1::DatovaneSettings();

  // The default file is written without a dialog. A success or failure message is always shown,
  // and LastFile is left as it is.
  if (asDefault) {
    const FolderItem file = DefaultSettingsFile();
    if (file.IsNull()) {
      MsgBox(QStringLiteral("Error writing settings file."));
      return;
    }
    const QString path = file.AbsolutePath();
    QString why;
    // The && stops at a failed mkpath, so no write is tried. In that case why stays empty and
    // Reason adds nothing to the message.
    const bool ok = QDir().mkpath(QFileInfo(path).absolutePath()) &&
                    SettingsText::WriteFile(path, RetrieveSettings(), &why);
    if (!ok) {
      MsgBox(QStringLiteral("Error writing settings file.") + kEL + kEL + path +
             QStringLiteral(" could not be written.") + Reason(why));
      return;
    }
    FolderItem written(path);
    written.SetMacCreator(type.MacCreator);
    MsgBox(QStringLiteral("Default settings saved.") + kEL + kEL + path +
           QStringLiteral(" has been written successfully."));
    return;
  }

  FileDialogRequest request;
  request.parent = this;
  request.prompt = QStringLiteral("Select a filename and destination for the current settings");
  request.filter = type.Filter();
  // With no LastFile, the dialog opens with no suggested name or folder.
  if (!LastFile.IsNull()) {
    request.suggestedName = LastFile.Name();
    request.initialFolder = QFileInfo(LastFile.AbsolutePath()).absolutePath();
    // The first suggestion lies in the per-user settings folder, which may not exist yet.
    if (QDir::cleanPath(request.initialFolder) == QDir::cleanPath(SettingsFolderPath()))
      QDir().mkpath(request.initialFolder);
  }
  const QString chosen = GetSaveFileName(request);
  // An empty name means nothing was chosen. The method returns without a message and LastFile
  // stays unchanged.
  if (chosen.isEmpty()) return;
  QString why;
  if (!SettingsText::WriteFile(chosen, RetrieveSettings(), &why)) {
    MsgBox(QStringLiteral("Error writing settings file") + Reason(why));
    return;
  }
  // LastFile changes only after a successful write, so the next save dialog suggests the file that
  // really holds these settings. The creator code is set on the written file.
  LastFile = FolderItem(chosen);
  LastFile.SetMacCreator(type.MacCreator);
}

// A null file brings up an open dialog first. The method returns false when that dialog yields
// nothing or the file cannot be read, and true once the text has been applied.
bool winMain::LoadSettings(FolderItem file) {
  if (file.IsNull()) {
    FileDialogRequest request;
    request.parent = this;
    request.title = QStringLiteral("Load Settings");
    request.prompt = QStringLiteral("Select a settings file to be loaded");
    request.actionButton = QStringLiteral("Load");
    request.filter = FileTypes1::DatovaneSettings().Filter();
    const QString chosen = GetOpenFileName(request);
    if (chosen.isEmpty()) return false;
    file = FolderItem(chosen);
  }
  // ReadFile gives no value when reading fails. Whatever text it does return goes to ApplySettings
  // as it is.
  const std::optional<QString> text = SettingsText::ReadFile(file.AbsolutePath());
  if (!text) {
    MsgBox(QStringLiteral("Error reading settings"));
    return false;
  }
  ApplySettings(*text);
  return true;
}
