#pragma once

// FFmpeg's libraries are opened on first use, not when the program starts: together with what
// they pull in they are some two hundred shared objects, whose loading would cost every start
// about 3,000 fresh pages and a tenth of a second although a start decodes nothing. The media
// engines call FFmpeg by its own names; those calls land in forwarding functions
// (engines/media/calls/) that find the real function here the first time.

#include <cstdarg>

namespace engines::media {

enum class AvLibrary { Util, Codec, Format, Scale, Resample, Filter };

// The address of FFmpeg's function `name` in `library`, opening the library (and libavutil
// first) if it is not open yet. Safe from any thread. A library or function that cannot be
// found is an installation fault the program cannot go on without: the reason goes to the log
// and stderr and the process ends with status 127, as it would have at start.
void* AvFunction(AvLibrary library, const char* name);

using AvLogCallback = void (*)(void* object, int level, const char* format, va_list args);
// Points av_log at `callback`: at once if libavutil is loaded, else as soon as it is opened.
void SetAvLogCallback(AvLogCallback callback);

}  // namespace engines::media
