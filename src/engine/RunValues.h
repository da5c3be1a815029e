#pragma once
// The kind of a change run and the two date/time modes it is told, shared by the engine, the
// settings files and the main window. The settings files store a mode as its integer value.

// What a change run does: Go applies the chosen dates; the others are the Special commands.
enum class RunKind : int {
  Apply = 0,
  FoldersToNewest = 1,
  UpDateAll = 2,
  BackDateAll = 3,
  SetModificationToCreation = 4,
  SetCreationToModification = 5,
};

// How the date part or the time part of a new date is made; also the index of its radio button.
enum class DateTimeMode : int { Absolute = 0, Offset = 1, CurrentSystem = 2 };
