/*
 * Implements the shared command-line helpers of tovu-pack. The usage text goes to standard output,
 * while usage errors and run messages go to standard error with a "tovu-pack:" prefix. ArgReader
 * walks argv through one index, and option() consumes one argument or two depending on whether the
 * value is attached with '=' or follows separately. ParseSize turns a size with an optional
 * 1024-based suffix into bytes. ObtainPassword fills the password from the first source set in the
 * order file, prompt, given, and prints the reason itself on failure, so callers only check the
 * result.
 */
#include "cli.h"

#include <cstdio>

void PrintUsage() {
  std::fputs(
      "usage: tovu-pack create -o OUT [options] PATH...\n"
      "       tovu-pack list ARCHIVE [-p PASSWORD | --password-file FILE | --password]\n"
      "       tovu-pack test ARCHIVE [-p PASSWORD | --password-file FILE | --password]\n"
      "       tovu-pack messages > FILE\n"
      "\n"
      "create: write an archive, or an installer with --sfx or --stub\n"
      "  -o, --output OUT          the file to write (further volumes go beside it)\n"
      "  --sfx windows|linux       put the Windows or the Linux installer stub in front\n"
      "  --stub FILE               put FILE in front as the stub\n"
      "  --script FILE             installer script (UTF-8), stored as the archive comment\n"
      "  --messages FILE           translations of the installer's texts (UTF-8, see messages),\n"
      "                            put between the stub and the archive; needs --sfx or --stub\n"
      "  -0 .. -5, --level N       0 stores; 1 (fast) to 5 (best) compress; default 3\n"
      "  --solid                   compress all files as one continuous stream\n"
      "  --password                ask for a password (twice, without echo); encrypts file data\n"
      "  --password-file FILE      the password is the content of FILE (one line, UTF-8)\n"
      "  --encrypt-headers         encrypt names, the script and every other header too\n"
      "  --volume-size SIZE        split into volumes of at most SIZE bytes (K, M, G: 1024-based)\n"
      "  --volume-names old|new    old: OUT.v00, OUT.v01 ...; new: the number in OUT counts up\n"
      "                            (setup.part1.exe, setup.part2.vyk ...); default old\n"
      "  --ppm[=ORDER[:MB]]        PPM blocks where they pay (order 2..64, default 6; model MB 1..256, default 16)\n"
      "  --filters auto|none|LIST  filters before LZ (default auto): x86, x86jump, ia64,\n"
      "                            delta, rgb, audio, upper\n"
      "  --stream ENTRY:NAME=FILE  attach FILE's content to ENTRY as the alternate stream NAME\n"
      "  --security ENTRY=FILE     attach a self-relative security descriptor (raw bytes) to ENTRY\n"
      "  PATH...                   files and folders; a folder is stored under its own name,\n"
      "                            DIR/. stores what DIR holds\n"
      "\n"
      "list: entries with sizes, ratio, method, attributes and flags\n"
      "test: decode everything and check every checksum\n"
      "messages: print a message file to translate: for each installer text a comment with\n"
      "  the English text and a line KEY=\"TEXT\"; translate the quoted texts only\n"
      "\n"
      "Exit codes: 0 ok, 1 warning, 2 fatal error or bad usage, 3 checksum error,\n"
      "5 write error, 6 open error, 9 create error.\n"
      "Environment: SOURCE_DATE_EPOCH caps entry times (reproducible builds);\n"
      "TOVU_STUB_DIR is where --sfx finds tovu-sfx and tovu-sfx.exe.\n",
      stdout);
}

// The string_view is printed with %.*s because it need not be NUL-terminated; the result is meant
// to be returned straight from the caller's main.
int UsageError(std::string_view text) {
  std::fprintf(stderr, "tovu-pack: %.*s\nTry 'tovu-pack --help'.\n", int(text.size()),
               text.data());
  return kUsageError;
}

// Installs a sink on the log, so every later message of the run is printed as one prefixed line on
// standard error.
void PrintToStderr(PackLog& log) {
  log.setSink([](std::string_view text) {
    std::fprintf(stderr, "tovu-pack: %.*s\n", int(text.size()), text.data());
  });
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// A bare name as the last argument still counts as a match, with `missing` set and `value`
// untouched. "--level=" yields an empty value with `missing` left false.
bool ArgReader::option(std::string_view name, std::string& value, bool& missing) {
  if (done()) return false;
  std::string_view arg = peek();
  if (arg == name) {
    i_++;
    if (done()) {
      missing = true;
      return true;
    }
    value = take();
    return true;
  }
  // The '=' check stops a longer option from matching by prefix: "--levels" is not taken for
  // "--level".
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    i_++;
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// Example: "64K" strips the K, parses 64, then gives 64 * 1024 = 65536. "K" alone and "0" both
// return false.
bool ParseSize(std::string_view text, u64& size) {
  size = 0;
  if (text.empty()) return false;
  u64 unit = 1;
  char last = text.back();
  if (last == 'k' || last == 'K') unit = u64(1) << 10;
  if (last == 'm' || last == 'M') unit = u64(1) << 20;
  if (last == 'g' || last == 'G') unit = u64(1) << 30;
  if (unit != 1) text.remove_suffix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + u64(c - '0');
    // Parsing stops with false as soon as the digits exceed 2^50.
    if (size > (u64(1) << 50)) return false;
  }
  size *= unit;
  return size > 0;
}

// When no source is set, it returns true and leaves `password` as it was.
bool ObtainPassword(PasswordChoice& choice, bool confirm, PasswordText& password) {
  std::string error;
  bool ok = true;
  if (choice.file) {
    ok = ReadPasswordFile(choice.file->c_str(), password, error);
  } else if (choice.prompt) {
    ok = PromptPassword(password, confirm, error);
  } else if (choice.given) {
    ok = password.setUtf8(choice.given->data(), choice.given->size(), error);
    // The given text is overwritten with NUL bytes of the same length whether or not conversion
    // succeeded, so the plain password does not stay in the choice.
    choice.given->assign(choice.given->size(), '\0');
  }
  if (!ok) std::fprintf(stderr, "tovu-pack: %s\n", error.c_str());
  return ok;
}
