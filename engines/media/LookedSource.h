#pragma once

// LookedSource: the decoder manager's video or audio decoder over a file whose first look
// (FileLook.h) has come back. It answers what the look found (the stream's record, its length,
// the first picture when the look made it for this decoder) without reading the file, and opens
// the file here (a FileSource, the same code the look ran) only when more is read: a further
// picture, sound, a seek, subtitles. Importing a file therefore reads it once, in the look's
// process; the player and the job read it here. Should the file have changed since its look,
// it is looked at again before it is read here. Read by one consumer thread at a time, as any
// MediaSource; LastError from any thread.

#include <memory>
#include <mutex>
#include <string>

#include "engines/media/FileLook.h"
#include "engines/media/FileSource.h"
#include "platform/kernel/RegularFile.h"

namespace engines::media {

class __attribute__((visibility("default"))) LookedSource final : public MediaSource {
 public:
  // `picture`: the first picture of the look, for this decoder (may be empty).
  LookedSource(std::string path, StreamKind kind, const DecoderOptions& options, std::shared_ptr<const FileLook> look,
               VideoFrame picture, const platform::FileIdentity& identity);
  ~LookedSource() override;

  bool HasVideo() const override;
  bool HasAudio() const override;
  double Duration() const override;
  const TVideoInfo* VideoInfo() const override;
  const TAudioInfo* AudioInfo() const override;
  bool ReadVideo(VideoFrame& out) override;
  bool ReadAudio(AudioBlock& out) override;
  bool Seek(double seconds) override;
  std::string LastError() const override;
  bool SelectSubtitles(int32_t streamId) override;
  // As FileSource::FieldOrder, from the look.
  AVFieldOrder FieldOrder() const;
  // Whether the file has been opened here (for tests).
  bool OpenedHere() const;

 private:
  // The file opened here, opened now if it was not; null when it cannot be (LastError says why).
  FileSource* Here();
  void Fail(const std::string& error);

  const std::string m_path;
  const StreamKind m_kind;
  const DecoderOptions m_options;
  const std::shared_ptr<const FileLook> m_look;
  const platform::FileIdentity m_identity;
  TVideoInfo m_videoInfo{};
  TAudioInfo m_audioInfo{};
  const bool m_still;
  // The look's first picture, until it is delivered (a photo's stays: it is all there is).
  VideoFrame m_picture;
  bool m_pictureDelivered = false;
  // Pictures the file opened here still has to pass over: those the look already delivered.
  int m_skip = 0;
  std::shared_ptr<FileSource> m_here;  // set once, under m_errorMutex
  bool m_failed = false;
  mutable std::mutex m_errorMutex;  // guards m_error, and m_here's setting against LastError
  std::string m_error;
};

}  // namespace engines::media
