// The script's temporary-folder mode: a fresh folder name below the system's temporary
// folder, the question asked before installing there, and the removal at the end.
#pragma once
#include <string>
#include <string_view>

// `tempPath` (a '\' is ensured) + "VykSFX" + the first number 0, 1, 2 ... whose path does
// not exist; empty when no such number is found.
std::u16string MakeTempFolderName(std::u16string_view tempPath);
// The same below the system's temporary folder.
std::u16string MakeTempFolderName();

struct TempQuestion {
  std::u16string question, caption;
};
// From the value "question@caption" (no comma in it) or else from Field 0 and Field 1.
// "\\" and "\n" in the question become '\' and a line feed; it keeps 2048 characters.
TempQuestion MakeTempQuestion(std::u16string_view value, std::u16string_view field0,
                              std::u16string_view field1);

// Asks the question through the UI port unless the value is empty or the command line
// asked for silence. False when the user declined: TempQuestionDeclined and Cancelled are
// then set, and the installation ends.
bool AskTempQuestion(std::u16string_view value, std::u16string_view field0,
                     std::u16string_view field1);

// Deletes the current folder with its contents when its name begins with "VykSFX" (any
// case) and the question was not declined; the parent becomes the current folder. True
// when the folder was removed.
bool RemoveTempFolder();
