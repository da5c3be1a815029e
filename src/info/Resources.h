#pragma once
// Pictures and the help text from the Resources folder (the folder "Resources" beside the folder
// holding the executable; no other folder is searched). A picture is loaded at its first successful use and
// kept for the run; one that failed to load is looked for again next time. The help text is read
// at most once per run.
#include <QPixmap>
#include <QString>

QPixmap cross();
QPixmap folder();
QPixmap page_white();
QPixmap calendar_edit();
QPixmap folder_alias();
QPixmap page_white_alias();
QPixmap MwCv();
QPixmap SplashIcon();
QPixmap AboutIcon();

// The whole of "Help Text.txt" (UTF-8), or the empty text when it cannot be read.
QString HelpText();

namespace Resources {
// The Resources folder's path (it need not exist).
QString FolderPath();
// Forgets every kept picture and the help text (tests only).
void ResetForTests();
// Makes FolderPath the given folder; empty goes back to the one beside the program (tests only).
void SetFolderForTests(const QString& folder);
}
