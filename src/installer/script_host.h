// What the script passes do outside the settings record: one call per effect, so the Windows
// dialogs, the terminal front end and the tests' recording fake each decide how it looks.
// The passes never call the system themselves (besides reading the program-files folder,
// the environment and the remembered destinations).
#pragma once
#include <string_view>

#include "installer/script_line.h"

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // The command line named the destination (-d): Path is ignored.
  virtual bool destinationFromCommandLine() const = 0;

  // Pass 0, Title: the start dialog's caption (also an empty one).
  virtual void setTitle(std::u16string_view caption) = 0;
  // Pass 0, Path: the destination box shows `text`, lists `defaultPath` and, when it
  // differs, `text` as a second entry.
  virtual void setDestinationBox(std::u16string_view text, std::u16string_view defaultPath) = 0;
  // Pass 3, License with a value: the license dialog's caption.
  virtual void setLicenseCaption(std::u16string_view caption) = 0;
  // Pass 1, TempMode: makes the temporary folder's name, shows it as the destination and
  // asks the question the value holds (question and caption as fields 0 and 1, or joined
  // by "@" in a value without comma).
  virtual void tempModeQuestion(std::u16string_view value, const ScriptFields& fields) = 0;
  // Pass 5, Presetup: runs the command and waits for it ("<>" is an ordinary name here).
  virtual void runPresetup(std::u16string_view command) = 0;
  // Pass 2, Delete: removes what matches the mask in the destination folder.
  virtual void deleteMatching(std::u16string_view mask) = 0;
  // Pass 6, Shortcut: location, target, subfolder, description, name, icon file.
  virtual void createShortcut(const ScriptFields& fields) = 0;
  // Pass 4, Setup: runs the command; the value "<>" never reaches this call.
  virtual void runSetup(std::u16string_view command) = 0;
};
