#pragma once
// The program's file types. A FileType's text form (its Name) is what dialogs and drop targets
// are given; Filter() is the form a file dialog's filter takes.
#include <QString>

class FolderItem;

struct FileType {
  QString Name;
  QString Extensions;   // ".dvs", several separated by ";"; empty = no extension
  QString MacType;      // four characters; kept as plain values on Linux
  QString MacCreator;

  QString toString() const { return Name; }
  // "Datovane Settings (*.dvs)"; a type without extensions takes every file ("... (*)").
  QString Filter() const;
  // Whether an item of this type may be dropped: the wildcard type takes files, folders and
  // links of every kind; others take items whose name ends with one of the extensions.
  bool Accepts(const FolderItem& item) const;
  bool AcceptsName(const QString& fileName) const;
  bool IsAny() const;

  // The platform's list of known types, by name.
  static void Register(const FileType* type);
  static const FileType* Find(const QString& name);
};

class FileTypes1 {
public:
  // Defines both types; called once at start-up (a later call changes nothing).
  static void Initialize();
  // The same object on every call; defined on first use if start-up has not done it yet.
  static const FileType& Any();
  static const FileType& DatovaneSettings();

private:
  FileTypes1() = delete;
  static FileType* pAny;
  static FileType* pDatovaneSettings;
};
