#pragma once

// FFmpeg's libraries are opened on first use, not when the program starts: together with what
// they pull in they are some two hundred shared objects, whose loading would cost every start
// about 3,000 fresh pages and a tenth of a second although a start decodes nothing. The media
// engines call FFmpeg by its own names; those calls land in forwarding functions
// (engines/media/calls/) that find the real function here the first time.

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace engines::media {

enum class AvLibrary { Util, Codec, Format, Scale, Resample, Filter };

// A library of FFmpeg that cannot be used (missing, not a library, another major version) or
// a function it lacks. It travels up to the engine's entry point like any other failure, which
// answers its failure value; the program is not ended.
class AvLibraryError : public std::runtime_error {
 public:
  AvLibraryError(std::string library, std::string reason);
  // The library's file name ("libavformat.so.61") and why it cannot be used.
  const std::string& Library() const { return m_library; }
  const std::string& Reason() const { return m_reason; }

 private:
  std::string m_library;
  std::string m_reason;
};

// The address of FFmpeg's function `name` in `library`, opening the library (and first
// libavutil and the other libraries of FFmpeg it needs, so that a broken one is named as
// itself) if it is not open yet. Safe from any thread. Throws AvLibraryError when the library
// cannot be used or lacks the function; the first such failure is kept (AvLoadLibraries
// reports it), and a library that failed is not tried again in this run.
void* AvFunction(AvLibrary library, const char* name);

// The address of `library`'s function `name` that frees, closes or unreferences what the library
// made, for the paths that run in destructors and at close: never throws and never opens a
// library. Null when the library is not open (it made nothing to free: it may be one that
// cannot be used at all) or lacks the function (logged). Safe from any thread.
void* AvReleaseFunction(AvLibrary library, const char* name) noexcept;

// Before a library of FFmpeg is first loaded into this process, the check program loads them
// all in a process of its own (MediaCheck.h), once; a library it could not load, or whose load
// ended it, is not loaded here: it fails as any library that cannot be used, with the check's
// reason (a file cut short: "'<path>' is damaged or cut short: loading it ended the check with a
// bus error (SIGBUS)"). The check costs one process start, at the first use of FFmpeg.

// Opens every library of FFmpeg the engines call, where not open yet: true when all of them
// can be used. Else false with the file name of the first that cannot be (or that lacked a
// function asked for earlier) and why. Safe from any thread.
bool AvLoadLibraries(std::string& library, std::string& reason);

// For the check program: opens `library` (and the libraries it needs), where not open yet. False
// with why it cannot be used (a library it needs that cannot be used is named).
bool AvOpenLibrary(AvLibrary library, std::string& reason);
// The file name of `library` ("libavformat.so.61").
const char* AvLibraryFile(AvLibrary library);
// Whether libraries are checked in the check program before they are loaded here (on unless
// turned off; the check program itself turns it off).
void AvCheckLibrariesFirst(bool check);

using AvLogCallback = void (*)(void* object, int level, const char* format, va_list args);
// Points av_log at `callback`: at once if libavutil is loaded, else as soon as it is opened.
void SetAvLogCallback(AvLogCallback callback);

}  // namespace engines::media
