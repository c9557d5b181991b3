#pragma once

// The check program: what FFmpeg does first with a library or a file happens in a process of
// its own, where it cannot end or starve the program.
//
// "brantwell-media-check" lies beside EngineMedia.so in the program folder. It is started once
// per process, at the first use of FFmpeg (from AvLibraries): it loads FFmpeg's libraries one
// by one, as the program itself would load them (the same code, the same search: the run path,
// LD_LIBRARY_PATH, the system's), and says which one it could not load and why, or how loading
// it ended the process (a library cut short ends the loader with a bus error). Only libraries
// that loaded there are loaded into the program. The process then stays, FFmpeg loaded, and
// serves first looks: for each it forks a process of its own with a memory bound, a processor
// time bound and no core file, which reads the file as the decoders do (FileLook.h) and hands
// back what it found; a look that a bound ended, that crashed or that took too long is a
// refusal that says which.
//
// No check process outlives the process that started it: the server dies with the thread that
// started it (PR_SET_PDEATHSIG) or when its request pipe closes, a look's process dies with the
// server, and the server is ended and reaped when this library is unloaded. A server that went
// away is started again by the next look.
//
// What the check program writes is refused unless it carries this build's protocol version and
// the token this process gave it, and a look's answer the number of the request it answers: a
// program of another build, or an answer to an earlier request, is never taken for the answer.
// Any thread; requests are served one at a time.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engines::media {

// The file name of the check program, in the folder of EngineMedia.so.
inline constexpr char kCheckProgramName[] = "brantwell-media-check";
// Raised whenever what the program and the server say to each other changes.
inline constexpr int kCheckProtocolVersion = 1;
// The first word of every record the server writes.
inline constexpr char kCheckRecordMagic[] = "BWMC";

// What a look may take: a file of a few megabytes that needs more is refused for it.
struct LookBounds {
  int64_t memoryBytes = int64_t{600} << 20;  // on top of what the program's code already maps
  int cpuSeconds = 4;                         // processor time
  int wallSeconds = 60;                       // time on the clock, for a read that stalls
};

// How a look ended.
enum class LookEnd {
  Done,         // the process ran to its end: `bytes` holds what it found (FileLook.h)
  MemoryBound,  // the file needs more memory than the bound
  TimeBound,    // the file needs more processor time than the bound
  Stalled,      // no answer within the wall-clock bound
  Crashed,      // the process ended on a signal: the file is damaged in a way a reader did not survive
  Unavailable,  // no look could be made: the check program cannot be started or its answer was refused
  Stopped,      // looks were stopped: the program is ending
};

struct LookAnswer {
  LookEnd end = LookEnd::Unavailable;
  std::string bytes;   // Done: what the look found
  std::string reason;  // Unavailable: why; Crashed: the signal's name
  int signal = 0;      // Crashed: the signal that ended the look
  int64_t cpuMs = 0;   // the processor time the look took
};

// What a look is asked to read. Picture: the first picture, for the decoder that asked.
// Information: the file information (FileInfo.h) as well.
enum LookParts : uint32_t { kLookDecoders = 0, kLookInformation = 1 };

// Looks at the file in a process of its own, within the bounds (SetLookBounds). Blocks until
// the look has ended.
__attribute__((visibility("default"))) LookAnswer LookInCheckProcess(const std::string& path, uint32_t parts);

// For tests: runs `what` in a look's process as a file's look would be run, to see how its
// end is told ("grow": takes memory without end; "spin": takes processor time without end;
// "crash": ends on SIGSEGV; "sleep": waits without end; "echo": answers "echo").
__attribute__((visibility("default"))) LookAnswer ExerciseInCheckProcess(const std::string& what);

// The bounds of the looks from now on (the defaults above unless a test changes them).
__attribute__((visibility("default"))) void SetLookBounds(const LookBounds& bounds);
__attribute__((visibility("default"))) LookBounds CurrentLookBounds();

// Ends the look under way and refuses every later one (Stopped): for a program that was told
// to end. Safe from any thread and from a signal handler's helper thread.
__attribute__((visibility("default"))) void StopLooks();

// For tests: the check program started from now on (an absolute path), instead of the one
// beside EngineMedia.so; empty: that one again. Ends a server already running.
__attribute__((visibility("default"))) void SetCheckProgram(const std::string& path);
// The process id of the running server, 0 when none runs (for tests).
__attribute__((visibility("default"))) int CheckServerProcess();

// The libraries' check, as the server's start reported it, in AvLibrary order. For each: empty
// when the library loaded there (or was already in this process), else why it cannot be used.
struct LibraryCheck {
  std::array<std::string, 6> refusals;
  // Set when the check could not be made at all (the check program is missing, or answered
  // in a way this build does not understand): every library is then refused for it, under
  // the check program's name.
  std::string checkRefusal;
};
// Starts the server and reads its report of the libraries (AvLibraries calls it once, before
// it loads a library that is not in the process yet), `names` the libraries' file names for
// what it says of them. Blocks until the report is complete.
LibraryCheck CheckLibrariesInCheckProcess(const std::array<const char*, 6>& names);

// The words of the records between the program and the server, shared with the check program.
// Texts (paths, reasons) travel hex-coded, so that a record is always one line of words.
namespace check_records {

std::string Hex(const std::string& text);
// False when `hex` is not an even run of hex digits.
bool Unhex(const std::string& hex, std::string& text);
// `line` split at single spaces.
std::vector<std::string> Words(const std::string& line);

}  // namespace check_records

}  // namespace engines::media
