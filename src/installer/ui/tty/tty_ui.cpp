/*
 * Implements the terminal front end. The bar and prompts go to stderr; titles, texts and ordinary
 * lines go to stdout. Status and progress calls update current_, done_ and total_ and redraw the
 * one-line bar, at most once per 100 ms during progress. Every printed line or prompt first clears
 * the bar, and printLine redraws it afterwards. Cancellation comes from a refused password or from
 * SIGINT, which only sets a flag that cancelled() and pumpMessages read.
 */
#include "installer/ui/tty/tty_ui.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/error_state.h"
#include "fs/text.h"
#include "installer/html_viewer.h"
#include "installer/ui/tty/utf8_text.h"
#include "locale/string_table.h"

namespace {
// Written by the signal handler, so it is a sig_atomic_t flag; the cancelling itself happens at
// the next check.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// What the dialog's two labels would show, one after the other: the part before "__",
// then the part after it; line ends as the terminal wants them.
std::string TerminalText(std::u16string_view text) {
  LabelTexts labels = SplitLabelTexts(DisplayText(text));
  std::u16string joined = labels.first;
  if (!labels.second.empty()) {
    if (!joined.empty()) joined += u'\n';
    joined += labels.second;
  }
  std::string out;
  for (char c : ToUtf8(joined))
    if (c != '\r') out += c;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}


// Reads one line from the terminal; without echo when `hidden`. False at end of input.
bool ReadLine(std::u16string& out, bool hidden) {
  termios saved{};
  // Echo is turned off only on a real terminal whose settings could be read; restore records that
  // those settings must be put back.
  bool restore = hidden && isatty(0) && tcgetattr(0, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards any input typed before the prompt appeared.
    tcsetattr(0, TCSAFLUSH, &quiet);
  }
  std::string line;
  int c;
  bool any = false;
  // Reads up to a line feed. `any` tells an empty line (true) apart from end of input with nothing
  // read (false).
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line += char(c);
  }
  if (restore) {
    tcsetattr(0, TCSAFLUSH, &saved);
    // With echo off, the user's Enter left the cursor on the prompt line, so a line end is written
    // for them.
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out = FromUtf8(line);
  for (auto& ch : line) ch = 0;  // may be a password
  return any;
}

// Names reach the front end in the core's form; the terminal shows them as Linux paths.
std::u16string HostForm(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

std::string Duration(double seconds) {
  char buf[32];
  // Rounded to whole seconds: 3725.4 s gives "1:02:05", and 95 s gives "1:35".
  long s = long(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}
}  // namespace

// The bar is drawn only when stderr is a terminal. The constructor installs the SIGINT handler and
// registers the object as the core's user interface; the destructor undoes the registration.
TtyUi::TtyUi(bool silent) : silent_(silent), terminal_(isatty(2) != 0) {
  start_ = lastDraw_ = std::chrono::steady_clock::now();
  std::signal(SIGINT, OnInterrupt);
  SetUserInterface(this);
}

TtyUi::~TtyUi() {
  clearBar();
  SetUserInterface(nullptr);
}

// A refused password and SIGINT both cancel, and neither flag is ever reset.
bool TtyUi::cancelled() const { return refused_ || g_interrupted; }

bool TtyUi::showEntryStatus(std::u16string_view name, bool skipping) {
  if (cancelled()) return false;
  current_ = FormatText(LoadText(skipping ? 102 : 101), HostForm(name));
  // Without a terminal there is no bar to hold the status, so each entry is printed as a line of
  // its own.
  if (!silent_ && !terminal_) printLine(current_, false);
  drawBar();
  return true;
}

void TtyUi::showProgress(u64 done, u64 total) {
  done_ = done;
  total_ = total;
  auto now = std::chrono::steady_clock::now();
  // Redraws at most once per 100 ms; showEntryStatus redraws at once.
  if (now - lastDraw_ >= std::chrono::milliseconds(100)) drawBar();
}

void TtyUi::drawBar() {
  if (silent_ || !terminal_) return;
  lastDraw_ = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(lastDraw_ - start_).count();
  // A total of 0 keeps the percent at 0, and done beyond the total is capped at 100. For example,
  // 30 of 120 MB gives 25 %, and the bar gets 25*24/100 = 6 '#' characters.
  int percent = total_ == 0 ? 0 : done_ >= total_ ? 100 : int(done_ * 100.0 / double(total_));
  double rate = elapsed > 0 ? double(done_) / elapsed : 0;
  // Time left is the remaining bytes divided by the average rate since construction: 90 MB left at
  // 3 MB/s gives 30 s, shown as "0:30".
  std::string eta = rate > 0 && total_ > done_ ? Duration(double(total_ - done_) / rate) : "-:--";
  constexpr int kWidth = 24;
  std::string bar(size_t(percent * kWidth / 100), '#');
  bar.resize(kWidth, '.');
  std::string status = ToUtf8(current_);
  // A long status keeps its last 37 bytes behind "...", so the end of the file name stays visible;
  // the cut counts UTF-8 bytes.
  if (status.size() > 40) status = "..." + status.substr(status.size() - 37);
  // A carriage return plus erase-to-end-of-line rewrites the same line each time.
  std::fprintf(stderr, "\r\x1b[K[%s] %3d%% %6.1f MB/s %s left  %s", bar.c_str(), percent,
               rate / 1e6, eta.c_str(), status.c_str());
  std::fflush(stderr);
  barShown_ = true;
}

void TtyUi::clearBar() {
  if (!barShown_) return;
  std::fputs("\r\x1b[K", stderr);
  barShown_ = false;
}

void TtyUi::printLine(std::u16string_view text, bool error) {
  clearBar();
  std::string s = ToUtf8(text);
  if (error && terminal_)
    std::fprintf(stderr, "\x1b[1;31m%s\x1b[0m\n", s.c_str());
  else
    std::fprintf(error ? stderr : stdout, "%s\n", s.c_str());
  std::fflush(error ? stderr : stdout);
  // Brings the bar back under the printed line; drawBar returns at once in silent mode or without
  // a terminal.
  drawBar();
}

void TtyUi::logMessage(int messageId, std::u16string_view arg) {
  if (cancelled()) return;
  std::u16string_view text = LoadText(messageId);
  // Messages without a text are neither printed nor counted.
  if (text.empty()) return;
  countError(messageId, arg);
}

void TtyUi::countError(int messageId, std::u16string_view arg) {
  errors_++;
  // An id of 0 counts an error without printing anything.
  if (messageId != 0) printLine(FormatText(LoadText(messageId), HostForm(arg)), true);
}

void TtyUi::pumpMessages() {
  // After SIGINT, the next pump calls failWith with 255.
  if (g_interrupted) failWith(255);
}

bool TtyUi::askPassword(PasswordKind, std::u16string_view name, std::u16string& password) {
  clearBar();
  std::fprintf(stderr, "Password for %s: ", ToUtf8(HostForm(name)).c_str());
  std::fflush(stderr);
  std::u16string typed;
  // End of input or an empty line counts as a refusal, which makes cancelled() true from then on.
  if (!ReadLine(typed, true) || typed.empty()) {
    refused_ = true;
    return false;
  }
  // Limited to 127 characters, the same limit the Win32 password field sets; the local copy is
  // then zeroed.
  if (typed.size() > 127) typed.resize(127);
  password = typed;
  for (auto& c : typed) c = 0;
  return true;
}

bool TtyUi::askNextVolume(std::u16string& volumeName) {
  clearBar();
  std::fprintf(stderr, "Next volume is required to continue extraction:\n[%s] ",
               ToUtf8(HostForm(volumeName)).c_str());
  std::fflush(stderr);
  std::u16string typed;
  if (!ReadLine(typed, false)) return false;
  // An empty line keeps the proposed name; only end of input gives up.
  if (!typed.empty()) volumeName = typed;
  return true;
}

void TtyUi::announceVolume(char command, std::u16string_view volumeName) {
  // Command 'T' is never announced.
  if (command == 'T' || silent_) return;
  printLine(FormatText(LoadText(121), HostForm(volumeName)), false);
}

bool TtyUi::askYes(std::string_view question) {
  // Without a terminal on stdin the answer is no, and the question is not printed.
  if (!isatty(0)) return false;
  clearBar();
  std::fprintf(stderr, "%.*s [y/N] ", int(question.size()), question.data());
  std::fflush(stderr);
  std::u16string typed;
  // Only an answer starting with y or Y counts as yes, so Enter alone means no.
  return ReadLine(typed, false) && !typed.empty() && (typed[0] == u'y' || typed[0] == u'Y');
}

bool TtyUi::askRetryWrite(std::u16string_view name) {
  return askYes(ToUtf8(FormatText(LoadText(116), HostForm(name))) + "\nRetry?");
}

bool TtyUi::askYesNo(std::u16string_view caption, std::u16string_view question) {
  std::string text = ToUtf8(question);
  if (!caption.empty()) text = ToUtf8(caption) + ": " + text;
  return askYes(text);
}

void TtyUi::setTitle(std::u16string_view caption) {
  if (silent_ || caption.empty()) return;
  std::string s = ToUtf8(caption);
  if (isatty(1))
    std::printf("\x1b[1m%s\x1b[0m\n", s.c_str());
  else
    std::printf("%s\n", s.c_str());
  std::fflush(stdout);
}

void TtyUi::showInfoText(std::u16string_view text) {
  if (silent_) return;
  std::string plain = TerminalText(text);
  std::printf("%s\n", plain.c_str());
  std::fflush(stdout);
}

bool TtyUi::acceptLicense(std::u16string_view caption, std::u16string_view text) {
  clearBar();
  std::string title = caption.empty() ? std::string("License") : ToUtf8(caption);
  std::printf("\n%s\n\n%s\n", title.c_str(), TerminalText(text).c_str());
  std::fflush(stdout);
  // The license is still printed without a terminal, but it cannot be accepted.
  if (!isatty(0)) {
    std::fputs("No terminal to answer on: the license is not accepted.\n", stderr);
    return false;
  }
  return askYes("Do you accept the license?");
}

bool TtyUi::confirmDestination(std::u16string& destination, bool editable) {
  // Without a terminal to answer on, the proposed destination stands.
  if (!isatty(0)) return true;
  std::string shown = ToUtf8(destination);
  for (char& c : shown)
    if (c == '\\') c = '/';
  clearBar();
  if (!editable) {
    std::fprintf(stderr, "Install to %s? [Y/n] ", shown.c_str());
    std::fflush(stderr);
    std::u16string typed;
    if (!ReadLine(typed, false)) return false;
    // Here the default is yes: an empty line, or anything not starting with n or N, accepts.
    return typed.empty() || (typed[0] != u'n' && typed[0] != u'N');
  }
  std::fprintf(stderr, "Destination [%s]: ", shown.c_str());
  std::fflush(stderr);
  std::u16string typed;
  if (!ReadLine(typed, false)) return false;
  // The typed text replaces the destination as it is, in slash form if typed so.
  if (!typed.empty()) destination = typed;
  return true;
}

void TtyUi::announceInstall(std::u16string_view line) {
  if (silent_) return;
  printLine(HostForm(line), false);
}

void TtyUi::FinishBeforeExit() { clearBar(); }
