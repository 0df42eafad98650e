// A desktop entry of type Application. Every Exec word is quoted and escaped twice, first
// for the Exec quoting and then for the string value, so no target or argument can add
// words or field codes; the other keys are escaped as string values.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/path_posix.h"
#include "platform/shell_link.h"

namespace os {
namespace {

// Control characters other than tab, line feed and carriage return have no escape.
bool HasBadControl(std::u16string_view text) {
  for (char16_t c : text)
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return true;
  return false;
}

void AppendStringEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

// "..." with '"', '`', '$' and '\' preceded by a backslash, and '%' doubled; then escaped
// as a string value (so one backslash becomes two).
void AppendExecWord(std::string& out, std::string_view word) {
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  AppendStringEscaped(out, quoted);
}

void AppendKey(std::string& out, const char* key, std::string_view value) {
  out += key;
  out += '=';
  // A leading blank of a value would be dropped by readers.
  if (!value.empty() && value[0] == ' ') {
    out += "\\s";
    value.remove_prefix(1);
  }
  AppendStringEscaped(out, value);
  out += '\n';
}

std::string NameOfLink(const std::string& linkPath) {
  size_t slash = linkPath.rfind('/');
  std::string name = linkPath.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

const char16_t* ShellLinkExtension() { return u"desktop"; }

bool WriteShellLink(const ShellLinkRequest& r) {
  if (r.target.empty() || r.linkPath.empty()) return false;
  for (const std::u16string* t : {&r.target, &r.linkPath, &r.description, &r.iconFile,
                                   &r.workingFolder})
    if (HasBadControl(*t)) return false;
  for (const std::u16string& w : r.argumentWords)
    if (HasBadControl(w)) return false;

  std::string link = ToHostPath(r.linkPath);
  std::string text = "[Desktop Entry]\nType=Application\n";
  AppendKey(text, "Name", NameOfLink(link));
  if (!r.description.empty()) AppendKey(text, "Comment", Utf16ToUtf8(r.description));
  std::string exec;
  AppendExecWord(exec, ToHostPath(r.target));
  for (const std::u16string& w : r.argumentWords) {
    exec += ' ';
    AppendExecWord(exec, Utf16ToUtf8(w));
  }
  text += "Exec=" + exec + "\n";
  if (!r.iconFile.empty()) AppendKey(text, "Icon", ToHostPath(r.iconFile));
  if (!r.workingFolder.empty()) AppendKey(text, "Path", ToHostPath(r.workingFolder));
  text += "Terminal=false\n";

  // O_NOFOLLOW: a link planted under the link's name does not redirect the write.
  int fd = open(link.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (fd < 0) {
    SetErrorFromErrno(errno, link);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetErrorFromErrno(errno, link);
      close(fd);
      return false;
    }
    done += size_t(n);
  }
  return close(fd) == 0;
}

}  // namespace os
