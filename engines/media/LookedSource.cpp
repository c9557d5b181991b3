/*
 * Serves a decoder from a file's first look until more than the look holds is wanted. The
 * constructor copies the look's stream record, and ReadVideo hands out the look's first picture
 * without touching the file. Any later read, seek or subtitle choice calls Here, which checks that
 * the file still has the identity the look saw (looking again if not) and opens a FileSource once.
 * After the look's picture, the opened file passes over its own first picture; a failure is kept,
 * so the file is not tried again.
 */
#include "engines/media/LookedSource.h"

#include "engines/media/FirstLooks.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/MediaLog.h"

namespace engines::media {

// m_look is read in the initializer, so it has to be non-null; m_still comes from the look's video
// record and is never set for audio.
LookedSource::LookedSource(std::string path, StreamKind kind, const DecoderOptions& options,
                           std::shared_ptr<const FileLook> look, VideoFrame picture,
                           const platform::FileIdentity& identity)
    : m_path(std::move(path)),
      m_kind(kind),
      m_options(options),
      m_look(std::move(look)),
      m_identity(identity),
      m_still(kind == StreamKind::Video && (m_look->video.dwCapsFlag & kCapsStillPicture) != 0),
      m_picture(std::move(picture)) {
  // Only the record for this decoder's kind is copied; the other stays zeroed.
  if (kind == StreamKind::Video)
    m_videoInfo = m_look->video;
  else
    m_audioInfo = m_look->audio;
}

LookedSource::~LookedSource() = default;

bool LookedSource::HasVideo() const { return m_kind == StreamKind::Video; }
bool LookedSource::HasAudio() const { return m_kind == StreamKind::Audio; }

double LookedSource::Duration() const {
  return m_kind == StreamKind::Video ? m_look->videoOpening.duration : m_look->audioOpening.duration;
}

const TVideoInfo* LookedSource::VideoInfo() const { return &m_videoInfo; }
const TAudioInfo* LookedSource::AudioInfo() const { return &m_audioInfo; }

AVFieldOrder LookedSource::FieldOrder() const {
  return m_kind == StreamKind::Video ? AVFieldOrder(m_look->fieldOrder) : AV_FIELD_PROGRESSIVE;
}

bool LookedSource::OpenedHere() const { return m_here != nullptr; }

// Once a FileSource is open its own error is the one that counts; the lock pairs with the setting
// of m_here in Here.
std::string LookedSource::LastError() const {
  std::lock_guard lock(m_errorMutex);
  return m_here ? m_here->LastError() : m_error;
}

// m_failed makes every later Here return null at once, without another look or open.
void LookedSource::Fail(const std::string& error) {
  m_failed = true;
  LogLine(error);
  std::lock_guard lock(m_errorMutex);
  m_error = error;
}

FileSource* LookedSource::Here() {
  if (m_here) return m_here.get();
  if (m_failed) return nullptr;
  // Read here only in the state a look saw: a file replaced since is looked at first.
  platform::FileIdentity now;
  // An identity that cannot be read counts as a change, and the file is looked at again.
  if (!platform::IdentityOf(m_path, now) || !(now == m_identity)) {
    const LookResult again = LookAtFile(m_path, kLookDecoders, false);
    if (again.kind == LookResult::Kind::Refused) {
      Fail(again.refusal);
      return nullptr;
    }
    // A Plain answer carries no look; the open below then decides and reports its own error.
    const FileLook::Opening* opening = nullptr;
    if (again.look) opening = m_kind == StreamKind::Video ? &again.look->videoOpening : &again.look->audioOpening;
    if (opening && opening->status != 0) {
      Fail(opening->error.empty() ? "'" + m_path + "' cannot be read any more" : opening->error);
      return nullptr;
    }
  }
  std::string error;
  int32_t status = 0;
  std::shared_ptr<FileSource> opened = FileSource::Open(m_path, m_kind, m_options, error, &status);
  if (!opened) {
    Fail(error);
    return nullptr;
  }
  // m_here is set under the mutex so LastError sees either the error from before or the opened
  // source.
  std::lock_guard lock(m_errorMutex);
  m_here = std::move(opened);
  return m_here.get();
}

bool LookedSource::ReadVideo(VideoFrame& out) {
  if (m_kind != StreamKind::Video) return false;
  // Before the file is opened, the look's picture goes out once, as a new reference.
  if (!m_here && m_picture.frame && !m_pictureDelivered) {
    out = VideoFrame{};
    out.frame = RefFrame(m_picture.frame.get());
    if (!out.frame) return false;
    out.time = m_picture.time;
    out.displayAspect = m_picture.displayAspect;
    out.style = m_picture.style;
    m_pictureDelivered = true;
    if (m_still) return true;
    // The next picture comes from the file opened here, past this one.
    m_picture = VideoFrame{};
    // The opened file's first picture is the one just delivered, so it is passed over.
    m_skip = 1;
    return true;
  }
  // A photo is one picture, delivered once after each seek.
  if (m_still && m_picture.frame && !m_here) return false;
  FileSource* here = Here();
  if (!here) return false;
  for (; m_skip > 0; --m_skip) {
    VideoFrame passed;
    if (!here->ReadVideo(passed)) return false;
  }
  return here->ReadVideo(out);
}

bool LookedSource::ReadAudio(AudioBlock& out) {
  if (m_kind != StreamKind::Audio) return false;
  FileSource* here = Here();
  return here && here->ReadAudio(out);
}

bool LookedSource::Seek(double seconds) {
  if (m_still && m_picture.frame && !m_here) {
    m_pictureDelivered = false;
    return true;
  }
  FileSource* here = Here();
  if (!here) return false;
  // After a seek, the look's picture and any pending skip no longer describe the position.
  m_skip = 0;
  m_picture = VideoFrame{};
  return here->Seek(seconds);
}

bool LookedSource::SelectSubtitles(int32_t streamId) {
  if (m_kind != StreamKind::Video) return streamId == 0;
  // No subtitles chosen, none asked for: nothing to read for it.
  if (streamId == 0 && !m_here && m_options.subtitleStreamId == 0) return true;
  if (m_still) return streamId == 0;
  FileSource* here = Here();
  if (!here) return false;
  // The look's picture carries no subtitles.
  if (!m_pictureDelivered) m_picture = VideoFrame{};
  return here->SelectSubtitles(streamId);
}

}  // namespace engines::media
