// Reads arbitrary bytes as a source file the way the program reads one: first as the check
// program's look does (its readers run here, where the fuzzer sees them, and what it found must
// read back), then through the decoder manager's entry points: the file information (its chosen streams described), the size the
// file declares, a video decoder's first pictures and a picture after a seek, with the first
// subtitle stream chosen, and an audio decoder's first sound. The first byte picks the file's
// extension (FFmpeg's picture readers go by it), the rest is the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/common/EngineHandles.h"
#include "engines/media/DecoderApi.h"
#include "engines/media/FileLook.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/MediaSource.h"
#include "platform/kernel/Unicode.h"

ENGINE_API TMediaFileInfo* ordinal_1(const char16_t* fileName, int32_t mode);
ENGINE_API void ordinal_2(TMediaFileInfo* info);

namespace {

using engines::media::MediaSource;

std::string g_folder;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Quiet(const char*) {}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  return close(fd) == 0 && ok;
}

// A decoder's info is the engine's own record, never null while the decoder lives; a video
// the file information described is the one decoded.
void ReadVideo(EngineHandle handle, int32_t subtitleStream, const TVideoInfo& described) {
  const TVideoInfo* info = QVDGetVideoInfo(handle);
  Check(info != nullptr);
  if (described.Width > 0) Check(info->Width == described.Width && info->Height == described.Height);
  auto source = engines::Lookup<MediaSource>(handle);
  Check(bool(source));
  if (subtitleStream) source->SelectSubtitles(subtitleStream);
  engines::media::VideoFrame frame;
  for (int i = 0; i < 3 && source->ReadVideo(frame); ++i) Check(frame.frame && frame.frame->width > 0 && frame.frame->height > 0);
  if (source->Seek(0.5) && source->ReadVideo(frame)) Check(frame.frame && frame.frame->width > 0);
}

void ReadAudio(EngineHandle handle) {
  Check(QADGetAudioInfo(handle) != nullptr);
  auto source = engines::Lookup<MediaSource>(handle);
  Check(bool(source));
  engines::media::AudioBlock block;
  for (int i = 0; i < 3 && source->ReadAudio(block); ++i) Check(block.samples.size() % 2 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/brantwell-media-fuzz-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  g_folder = folder;
  std::atexit([] {
    for (const char* extension :
         {".mp4", ".mkv", ".avi", ".mpg", ".ts", ".jpg", ".png", ".gif", ".bmp", ".tif", ".m4a", ".wav", ".swf"})
      unlink((g_folder + "/input" + extension).c_str());
    rmdir(g_folder.c_str());
  });
  MediaSetLogHook(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 1) return 0;
  static const char* const kExtensions[] = {".mp4", ".mkv", ".avi", ".mpg", ".ts",  ".jpg", ".png",
                                            ".gif", ".bmp", ".tif", ".m4a", ".wav", ".swf"};
  const std::string path = g_folder + "/input" + kExtensions[data[0] % std::size(kExtensions)];
  if (!WriteFile(path, data + 1, size - 1)) std::abort();
  const std::u16string name = platform::Utf8ToUtf16(path);

  {
    engines::media::FileLook look;
    std::string error;
    Check(engines::media::ReadFileLook(
        engines::media::MakeFileLook(path, engines::media::kLookDecoders | engines::media::kLookInformation), look, error));
    // The look takes the log for its own while it runs.
    MediaSetLogHook(&Quiet);
  }

  int32_t subtitleStream = 0;
  TVideoInfo described{};
  if (TMediaFileInfo* info = ordinal_1(name.c_str(), 0)) {
    Check(info->programCount == 1 && info->programs != nullptr);
    const auto& program = info->programs[0];
    // The streams described are the ones the decoders read: there is one of a kind exactly
    // when the file has a stream of that kind (cover pictures are no video).
    Check((program.videoStreamCount > 0) == (program.video != nullptr));
    Check((program.audioStreamCount > 0) == (program.audio != nullptr));
    Check(program.video != nullptr || program.audio != nullptr);
    if (program.video) described = program.video->video;
    Check(program.subStreamCount == 0 || program.subStreams != nullptr);
    if (program.subStreamCount > 0) subtitleStream = program.subStreams[0].streamId;
    ordinal_2(info);
  }
  int32_t width = 0, height = 0;
  if (QDMGetPictureSize(name.c_str(), &width, &height)) Check(width > 0 && height > 0);

  int32_t status = 12345;
  if (EngineHandle video = QVDCreate(name.c_str(), nullptr, &status, 0)) {
    Check(status == 0);
    ReadVideo(video, subtitleStream, described);
    QVDDestroy(video);
  } else {
    Check(status != 0 && status != 12345);
  }
  status = 12345;
  if (EngineHandle audio = QADCreate(name.c_str(), nullptr, &status, 0)) {
    Check(status == 0);
    ReadAudio(audio);
    QADDestroy(audio);
  } else {
    Check(status != 0 && status != 12345);
  }
  unlink(path.c_str());
  return 0;
}
