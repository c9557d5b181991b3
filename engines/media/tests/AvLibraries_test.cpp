// FFmpeg is opened on first use: a library or function that cannot be used fails the call that
// needed it with the library's name and the loader's reason, and is reported from then on; the
// process goes on. A free never opens a library.

#include "engines/media/AvLibraries.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using engines::media::AvFunction;
using engines::media::AvLibrary;
using engines::media::AvLibraryError;
using engines::media::AvLoadLibraries;
using engines::media::AvReleaseFunction;

// Asks for a function libavcodec lacks and ends the process: 0 when the failure was thrown,
// named the library and the function, and was reported by AvLoadLibraries from then on.
[[noreturn]] void AskForAMissingFunction() {
  std::string library;
  std::string reason;
  if (!AvLoadLibraries(library, reason)) {
    std::fprintf(stderr, "the libraries did not load: %s: %s\n", library.c_str(), reason.c_str());
    _exit(1);
  }
  if (!AvFunction(AvLibrary::Codec, "avcodec_version")) _exit(2);
  try {
    AvFunction(AvLibrary::Codec, "avcodec_no_such_function");
    _exit(3);
  } catch (const AvLibraryError& error) {
    std::fprintf(stderr, "thrown: %s\n", error.what());
    if (error.Library().rfind("libavcodec.so.", 0) != 0) _exit(4);
    if (error.Reason().find("avcodec_no_such_function") == std::string::npos) _exit(5);
  }
  // What was found before still answers; the failure is what the libraries report now.
  if (!AvFunction(AvLibrary::Util, "av_frame_alloc")) _exit(6);
  if (AvLoadLibraries(library, reason)) _exit(7);
  std::fprintf(stderr, "reported: %s: %s\n", library.c_str(), reason.c_str());
  const bool named =
      library.rfind("libavcodec.so.", 0) == 0 && reason.find("avcodec_no_such_function") != std::string::npos;
  _exit(named ? 0 : 8);
}

// The failure is kept for the rest of the run: it is asked for in a process of its own.
TEST(AvLibrariesDeathTest, AFunctionThatCannotBeFoundIsAnErrorReportedFromThenOn) {
  EXPECT_EXIT(AskForAMissingFunction(), ::testing::ExitedWithCode(0),
              "thrown: cannot use libavcodec\\.so\\.[0-9]+: .*avcodec_no_such_function");
}

// Asks for libswscale's free before and after the library is opened, and ends the process: 0
// when the free was not found, nor the library opened, while nothing of it could exist.
[[noreturn]] void AskForAFreeBeforeAndAfterTheLibraryOpens() {
  if (AvReleaseFunction(AvLibrary::Scale, "sws_freeContext")) _exit(1);
  // Not opened by the question: the next asks still find nothing.
  if (AvReleaseFunction(AvLibrary::Scale, "sws_freeContext")) _exit(2);
  if (!AvFunction(AvLibrary::Scale, "sws_getContext")) _exit(3);
  if (!AvReleaseFunction(AvLibrary::Scale, "sws_freeContext")) _exit(4);
  // A free the library lacks is no error.
  _exit(AvReleaseFunction(AvLibrary::Scale, "sws_no_such_free") ? 5 : 0);
}

// Destructors and the close free through these: they never open a library (one that cannot be
// used would fail there) and answer nothing while it is not open, as nothing of it exists.
TEST(AvLibrariesDeathTest, AFreeNeedsItsLibraryOpenAndNeverOpensIt) {
  EXPECT_EXIT(AskForAFreeBeforeAndAfterTheLibraryOpens(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
