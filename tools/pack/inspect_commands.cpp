// tovu-pack list and tovu-pack test: the archive inspector, printed.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "commands.h"
#include "fs/archive_time.h"
#include "pack/archive_inspector.h"

namespace {

// Holds the one archive path and the chosen password source, filled in by ReadInspectArgs.
struct InspectArgs {
  std::string archive;
  PasswordChoice password;
};

// Returns -1 when the arguments are fine, otherwise the exit code.
int ReadInspectArgs(int argc, char** argv, int first, const char* command, InspectArgs& out) {
  // Returns 0 after printing help, an error code from UsageError, or -1 once exactly one archive
  // and at most one password source are known.
  ArgReader args(argc, argv, first);
  while (!args.done()) {
    std::string value;
    bool missing = false;
    std::string_view arg = args.peek();
    if (IsHelp(arg)) {
      PrintUsage();
      return 0;
    }
    if (args.option("-p", value, missing)) {
      if (missing) return UsageError("-p needs a password");
      out.password.given = value;
      // The local copy is zeroed once the password has been stored in `given`.
      std::fill(value.begin(), value.end(), 0);
      // Out of the process list from now on: the argument that held the password is blanked.
      char* held = argv[args.index() - 1];
      if (std::strncmp(held, "-p=", 3) == 0) held += 3;
      std::memset(held, 'x', std::strlen(held));
      continue;
    }
    // Handles the attached form "-pSECRET"; the "-p=" form is excluded here.
    if (arg.size() > 2 && arg.substr(0, 2) == "-p" && arg[2] != '=') {
      // -pPASSWORD, as the installers take it.
      out.password.given = std::string(arg.substr(2));
      // The argument has not been taken yet, so `index()` still points at it; +2 skips the "-p".
      char* held = argv[args.index()] + 2;
      std::memset(held, 'x', std::strlen(held));
      args.take();
      continue;
    }
    if (args.option("--password-file", value, missing)) {
      if (missing) return UsageError("--password-file needs a file");
      out.password.file = value;
      continue;
    }
    if (arg == "--password") {
      out.password.prompt = true;
      args.take();
      continue;
    }
    // Any other argument that starts with '-' and is longer than one character is unknown, so a
    // lone "-" can still be the archive name.
    if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option " + std::string(arg));
    if (!out.archive.empty()) return UsageError(std::string(command) + " takes one archive");
    out.archive = args.take();
  }
  if (out.archive.empty()) return UsageError(std::string(command) + " needs an ARCHIVE");
  if (out.password.count() > 1) return UsageError("give one of -p, --password-file and --password");
  return -1;
}

// Joins the names of the set bits in a fixed order. For example, kVolume|kSolid gives "volume,
// solid", and no bits gives "none".
std::string FlagNames(u16 flags) {
  std::string s;
  auto add = [&](u16 bit, const char* name) {
    if (!(flags & bit)) return;
    if (!s.empty()) s += ", ";
    s += name;
  };
  add(mainflag::kVolume, "volume");
  add(mainflag::kFirstVolume, "first volume");
  add(mainflag::kNewNumbering, "new volume names");
  add(mainflag::kSolid, "solid");
  add(mainflag::kEncryptedHeaders, "encrypted headers");
  add(mainflag::kOldComment, "old comment");
  return s.empty() ? "none" : s;
}

// Five columns D, R, H, S, A, taken from the DOS attribute bits 0x10, 0x01, 0x02, 0x04 and 0x20,
// with '.' where a bit is clear. A directory entry always shows D.
std::string Attributes(const ListedEntry& e) {
  std::string s = ".....";
  if (e.isDirectory() || (e.attributes & 0x10)) s[0] = 'D';
  if (e.attributes & 0x01) s[1] = 'R';
  if (e.attributes & 0x02) s[2] = 'H';
  if (e.attributes & 0x04) s[3] = 'S';
  if (e.attributes & 0x20) s[4] = 'A';
  return s;
}

// E encrypted, S solid, V split over volumes, U Unicode name, O older version.
std::string EntryFlags(const ListedEntry& e) {
  std::string s = ".....";
  if (e.flags & fileflag::kEncrypted) s[0] = 'E';
  if (e.flags & fileflag::kSolid) s[1] = 'S';
  // V is shown when the entry spans more than one part, or when it is flagged as continuing in the
  // next volume.
  if (e.parts > 1 || (e.flags & fileflag::kSplitAfter)) s[2] = 'V';
  if (e.flags & fileflag::kUnicodeName) s[3] = 'U';
  if (e.flags & fileflag::kOldVersion) s[4] = 'O';
  return s;
}

// Gives '-' for directories, "store" for method '0' and m1 to m5 for '1' to '5'; any other value
// shows as "?".
std::string Method(const ListedEntry& e) {
  if (e.isDirectory()) return "-";
  if (e.method == '0') return "store";
  if (e.method >= '1' && e.method <= '5') return std::string("m") + char(e.method);
  return "?";
}

// Integer percent of packed over size. For example, 250 packed of 1000 gives 25%, and 1100 of 1000
// gives 100 + 100*100/1000 = 110%. A size of zero shows "  -", which keeps the column width.
std::string Ratio(u64 packed, u64 size) {
  if (size == 0) return "  -";
  u64 percent = packed >= size ? 100 + (packed - size) * 100 / size : packed * 100 / size;
  return std::to_string(percent) + "%";
}

// Formats the DOS time as YYYY-MM-DD HH:MM:SS; the `extraSecond` flag on the modification time
// adds one second.
std::string Modified(const ListedEntry& e) {
  ArchiveTime t = TimeFromDos(e.dosTime);
  if (e.modified.present && e.modified.extraSecond) t.second++;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

// Like ReadInspectArgs, this returns -1 to continue. The password is handed to the inspector
// before `open`, and it must outlive the inspector because only a view is passed.
int PrepareInspector(InspectArgs& args, ArchiveInspector& inspector, PasswordText& password,
                     PackLog& log) {
  if (args.password.count() > 0) {
    if (!ObtainPassword(args.password, false, password)) return exitcode::kFatal;
    inspector.setPassword(password.view());
  }
  // kFatal keeps the status nonzero when `open` fails without logging a code.
  if (!inspector.open(args.archive)) return log.exitCode() ? log.exitCode() : exitcode::kFatal;
  return -1;
}

void PrintSummary(const std::string& path, const ArchiveInspector& inspector) {
  const ArchiveSummary& s = inspector.summary();
  // A nonzero `archiveStart` is printed as an installer with the archive at that offset.
  if (s.archiveStart)
    std::printf("Installer: %s (archive at offset %" PRIu64 ")\n", path.c_str(), s.archiveStart);
  else
    std::printf("Archive: %s\n", path.c_str());
  std::printf("Flags: %s\n", FlagNames(s.mainFlags).c_str());
}

// Known once the blocks after the main block were read.
void PrintComment(const ArchiveInspector& inspector) {
  const ArchiveSummary& s = inspector.summary();
  if (!s.hasComment) return;
  std::printf("Comment (installer script): %" PRIu64 " bytes, %s%s\n", s.commentSize,
              s.commentUnicode ? "UTF-16 text" : "8-bit text",
              s.commentVerdict == ListedEntry::Verdict::kFailed ? ", FAILED" : "");
}

}  // namespace

int RunList(int argc, char** argv, int first) {
  InspectArgs args;
  // A result of 0 (help) or an error code ends the command; -1 continues.
  if (int code = ReadInspectArgs(argc, argv, first, "list", args); code >= 0) return code;
  PackLog log;
  PrintToStderr(log);
  PasswordText password;
  ArchiveInspector inspector(log, false);
  if (int code = PrepareInspector(args, inspector, password, log); code >= 0) return code;

  PrintSummary(args.archive, inspector);
  const char* rule = "-----------------------------------------------------------------------------";
  std::printf("%12s %12s %5s %5s %5s %5s  %-19s  %s\n%s\n", "Size", "Packed", "Ratio", "Meth",
              "Attr", "Flags", "Modified", "Name", rule);
  ListedEntry e;
  // Size and packed totals cover files only; folders are just counted.
  u64 files = 0, folders = 0, size = 0, packed = 0;
  while (inspector.next(e)) {
    std::printf("%12" PRIu64 " %12" PRIu64 " %5s %5s %5s %5s  %-19s  %s\n", e.unpackedSize,
                e.packedSize, Ratio(e.packedSize, e.unpackedSize).c_str(), Method(e).c_str(),
                Attributes(e).c_str(), EntryFlags(e).c_str(), Modified(e).c_str(),
                e.name.c_str());
    if (e.isDirectory()) {
      folders++;
    } else {
      files++;
      size += e.unpackedSize;
      packed += e.packedSize;
    }
  }
  std::printf("%s\n%12" PRIu64 " %12" PRIu64 " %5s  %" PRIu64 " files, %" PRIu64
              " folders, %d volume%s\n",
              rule, size, packed, Ratio(packed, size).c_str(), files, folders,
              inspector.volumeCount(), inspector.volumeCount() == 1 ? "" : "s");
  const ArchiveSummary& summary = inspector.summary();
  if (summary.streams || summary.securityDescriptors)
    std::printf("Extras: %" PRIu64 " alternate stream%s, %" PRIu64 " security descriptor%s\n",
                summary.streams, summary.streams == 1 ? "" : "s", summary.securityDescriptors,
                summary.securityDescriptors == 1 ? "" : "s");
  PrintComment(inspector);
  // A missing end block is reported as kCrc, but only when nothing else has set an exit code.
  if (!inspector.complete() && log.exitCode() == 0)
    log.report(exitcode::kCrc, "the archive ends without its end block");
  return log.exitCode();
}

int RunTest(int argc, char** argv, int first) {
  InspectArgs args;
  if (int code = ReadInspectArgs(argc, argv, first, "test", args); code >= 0) return code;
  PackLog log;
  PrintToStderr(log);
  PasswordText password;
  ArchiveInspector inspector(log, true);
  if (int code = PrepareInspector(args, inspector, password, log); code >= 0) return code;

  PrintSummary(args.archive, inspector);
  ListedEntry e;
  u64 tested = 0, failed = 0, skipped = 0;
  while (inspector.next(e)) {
    const char* verdict = "OK";
    // Every verdict other than kOk and kFailed is counted and printed as SKIPPED.
    switch (e.verdict) {
      case ListedEntry::Verdict::kOk:
        tested++;
        break;
      case ListedEntry::Verdict::kFailed:
        verdict = "FAILED";
        failed++;
        break;
      default:
        verdict = "SKIPPED";
        skipped++;
        break;
    }
    std::printf("%-8s %s\n", verdict, e.name.c_str());
  }
  PrintComment(inspector);
  const ArchiveSummary& s = inspector.summary();
  // A failed comment check counts toward `failed`, even though it is not an entry.
  if (s.hasComment && s.commentVerdict == ListedEntry::Verdict::kFailed) failed++;
  if (!inspector.complete() && log.exitCode() == 0)
    log.report(exitcode::kCrc, "the archive ends without its end block");
  // Which summary line prints depends on the log's exit code, not on the `failed` count.
  if (log.exitCode() == 0)
    std::printf("All OK: %" PRIu64 " entries tested\n", tested);
  else
    std::printf("%" PRIu64 " OK, %" PRIu64 " failed, %" PRIu64 " not tested\n", tested, failed,
                skipped);
  return log.exitCode();
}
