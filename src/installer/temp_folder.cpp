/*
 * Supports the script's temporary-folder mode. MakeTempFolderName tries numbered names below a
 * temporary path until one does not exist, and MakeTempQuestion and AskTempQuestion build and ask
 * the yes/no question shown before installing there. RemoveTempFolder deletes that folder at the
 * end. The script settings are the only shared state: a declined question sets
 * TempQuestionDeclined and Cancelled, and RemoveTempFolder then deletes nothing. RemoveTempFolder
 * expects the temporary folder to be the current one.
 */
#include "installer/temp_folder.h"

#include "base/ui_port.h"
#include "fs/file_system.h"
#include "fs/path_name.h"
#include "fs/text_case.h"
#include "installer/script_settings.h"
#include "platform/os.h"
#include "platform/process.h"
#include "platform/shell_folder.h"
#include "platform/tree_delete.h"

namespace {
constexpr std::u16string_view kTempPrefix = u"VykSFX";
constexpr size_t kMaxPath = 1024;
constexpr size_t kMaxQuestion = 2048;
constexpr u64 kMaxTempNumber = 100000;  // a bound on the search, far beyond any real use
}  // namespace

// Tries names in order. With tempPath "C:\Temp" the first candidate is "C:\Temp\VykSFX0", then
// "C:\Temp\VykSFX1", and the first name FileExists rejects is returned.
std::u16string MakeTempFolderName(std::u16string_view tempPath) {
  std::u16string base(tempPath);
  if (!base.empty() && base.back() != u'\\') base += u'\\';
  base += kTempPrefix;
  for (u64 n = 0; n < kMaxTempNumber; n++) {
    char16_t digits[24];
    FormatDecimal(n, digits, 24);
    std::u16string name = base + digits;
    // Higher numbers only make longer names, so once one name reaches kMaxPath no later candidate
    // can fit, and the search ends with an empty result.
    if (name.size() >= kMaxPath) return {};
    if (!FileExists(nullptr, name.c_str())) return name;
  }
  return {};
}

std::u16string MakeTempFolderName() {
  std::u16string temp = os::TempFolder();
  // An empty system temporary folder gives an empty name rather than a name relative to the
  // current folder.
  if (temp.empty()) return {};
  return MakeTempFolderName(temp);
}

TempQuestion MakeTempQuestion(std::u16string_view value, std::u16string_view field0,
                              std::u16string_view field1) {
  TempQuestion q;
  size_t at = value.find(u'@');
  std::u16string_view question, caption;
  // The "question@caption" form is used only when the value has no comma and does contain '@'. For
  // example, "Install here?@Setup" gives the question "Install here?" and the caption "Setup".
  if (value.find(u',') == std::u16string_view::npos && at != std::u16string_view::npos) {
    question = value.substr(0, at);
    caption = value.substr(at + 1);
  }
  // An '@' at the very end leaves an empty caption, which also falls back to the fields.
  if (caption.empty()) {
    question = field0;
    caption = field1;
  }
  for (size_t i = 0; i < question.size() && q.question.size() < kMaxQuestion; i++) {
    char16_t c = question[i];
    // A pair of backslashes is consumed first and yields one backslash, so the three characters
    // '\', '\', 'n' give a backslash followed by 'n', not a line feed. Any other backslash is kept
    // as it is.
    if (c == u'\\' && i + 1 < question.size() && question[i + 1] == u'\\') {
      i++;
    } else if (c == u'\\' && i + 1 < question.size() && question[i + 1] == u'n') {
      c = u'\n';
      i++;
    }
    q.question += c;
  }
  q.caption = std::u16string(caption);
  return q;
}

bool AskTempQuestion(std::u16string_view value, std::u16string_view field0,
                     std::u16string_view field1) {
  ScriptSettings& settings = Settings();
  // An empty value means no question is set up; silence from the command line also skips the
  // question and counts as consent.
  if (value.empty() || settings.SilentFromCommandLine) return true;
  TempQuestion q = MakeTempQuestion(value, field0, field1);
  if (Ui().askYesNo(q.caption, q.question)) return true;
  settings.TempQuestionDeclined = true;
  settings.Cancelled = true;
  return false;
}

bool RemoveTempFolder() {
  // Once the user has declined, the current folder is not treated as the installer's temporary
  // folder.
  if (Settings().TempQuestionDeclined) return false;
  std::u16string current = os::CurrentDirectory();
  if (current.empty() || current.size() >= kMaxPath) return false;
  // Only the last path component is compared with the prefix, without regard to case; a shorter
  // name is rejected before the comparison.
  std::u16string_view name = NamePart(current.c_str());
  if (name.size() < kTempPrefix.size() ||
      CompareNoCaseN(name, kTempPrefix, kTempPrefix.size()) != 0)
    return false;
  // A folder cannot be removed while it is the current one.
  if (!os::ChangeDirectory(current + u"\\..")) return false;
  return os::DeleteTree(current);
}
