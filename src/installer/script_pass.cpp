// The interpreter: reads every line, splits its value into fields and lets the command act
// if this is its pass. Blocks are read only in the pass whose command owns them; in every
// other pass their lines go through the dispatch like any line.
#include "installer/script_pass.h"

#include <iterator>

#include "fs/text_case.h"
#include "installer/destination_path.h"
#include "installer/script_settings.h"

namespace {

// The order matches kCommandNames, so a name's index converts directly to its Command; kNone
// equals the number of names, which the static_assert below checks.
enum class Command {
  kDelete, kText, kTitle, kPath, kSilent, kOverwrite, kSetup, kTempMode, kLicense,
  kPresetup, kShortcut, kSavePath, kUpdate, kNone,
};

constexpr std::u16string_view kCommandNames[] = {
    u"Delete",  u"Text",     u"Title",    u"Path",     u"Silent", u"Overwrite", u"Setup",
    u"TempMode", u"License", u"Presetup", u"Shortcut", u"SavePath", u"Update",
};
static_assert(std::size(kCommandNames) == size_t(Command::kNone));

// Compares the whole name without case against each entry, so "title" finds Title; an empty or
// unknown name gives kNone, which the dispatch ignores.
Command FindCommand(std::u16string_view name) {
  if (name.empty()) return Command::kNone;
  for (size_t i = 0; i < std::size(kCommandNames); i++)
    if (CompareNoCase(name, kCommandNames[i]) == 0) return Command(i);
  return Command::kNone;
}

// Runs in every pass. A mode of 1 is never changed here; otherwise only the first character
// counts: "Silent=0" gives 0, "Silent=12" gives 1, and an empty or non-digit value gives 2.
void ApplySilent(std::u16string_view value) {
  int& mode = Settings().SilentMode;
  if (mode == 1) return;
  mode = !value.empty() && IsDigit(value[0]) ? value[0] - u'0' : 2;
}

// Runs in every pass. "U" and "F" each set their own flag and leave the other one alone, so
// "Update=U" followed by "Update=F" sets both; any other first character clears both.
void ApplyUpdate(std::u16string_view value) {
  ScriptSettings& s = Settings();
  char16_t c = value.empty() ? 0 : value[0];
  if (c == u'U' || c == u'u') {
    s.UpdateNewer = true;
  } else if (c == u'F' || c == u'f') {
    s.FreshenExisting = true;
  } else {
    s.UpdateNewer = false;
    s.FreshenExisting = false;
  }
}

// The first piece starts the text, and each later piece follows a "<br>": "A" and then "B" give
// "A<br>B".
void AppendInfoText(std::u16string_view piece) {
  auto& info = Settings().InfoText;
  if (!info) {
    info.emplace(piece);
    return;
  }
  info->reserve(info->size() + 4 + piece.size() + 5);
  *info += u"<br>";
  *info += piece;
}

}  // namespace

// Every line is split into fields, even when its command ignores them. ReadScriptBlock moves
// `position` past a block, so in the owning pass the block's lines are not dispatched again.
void RunScriptPass(ScriptHost& host, std::u16string_view script, int pass) {
  ScriptLine line;
  ScriptFields fields;
  size_t position = 0;
  // The loop ends because ReadScriptLine returns false at the script's end and each call advances
  // at least one character.
  while (ReadScriptLine(script, position, kScriptLineLimit, LineMode::kCommand, line)) {
    SplitScriptFields(line.Value, fields);
    const std::u16string& value = line.Value;
    switch (FindCommand(line.Name)) {
      case Command::kDelete:
        if (pass == kPassDelete) host.deleteMatching(value);
        break;
      case Command::kText:
        // A Text line with "=" appends its value, even an empty one; a Text line without "="
        // appends the block that follows it.
        if (pass != kPassDialog) break;
        if (line.HasValue)
          AppendInfoText(value);
        else
          AppendInfoText(ReadScriptBlock(script, position));
        break;
      case Command::kTitle:
        if (pass == kPassDialog) host.setTitle(value);
        break;
      case Command::kPath:
        if (pass == kPassDialog) ApplyPathCommand(host, value);
        break;
      case Command::kSilent:
        ApplySilent(value);
        break;
      case Command::kOverwrite:  // existing files are always replaced
        break;
      case Command::kSetup:
        if (pass == kPassSetup && value != u"<>") host.runSetup(value);
        break;
      case Command::kTempMode:
        // SilentMode 0 becomes 2, so the run starts by itself; any other mode is kept.
        if (pass == kPassOptions) {
          Settings().UseTempFolder = true;
          if (Settings().SilentMode == 0) Settings().SilentMode = 2;
        } else if (pass == kPassTempFolder) {
          host.tempModeQuestion(value, fields);
        }
        break;
      case Command::kLicense:
        // The block is read even when the caption is empty, and each License line replaces
        // LicenseText, so the last one wins.
        if (pass != kPassLicense) break;
        if (!value.empty()) host.setLicenseCaption(value);
        Settings().LicenseText = ReadScriptBlock(script, position);
        break;
      case Command::kPresetup:
        if (pass == kPassPresetup) host.runPresetup(value);
        break;
      case Command::kShortcut:
        if (pass == kPassShortcut) host.createShortcut(fields);
        break;
      case Command::kSavePath:  // the destination is remembered in any case
        break;
      case Command::kUpdate:
        ApplyUpdate(value);
        break;
      case Command::kNone:
        break;
    }
  }
}
