#pragma once

// A title as the engine tools lay it out: a timeline on a window of its own (never shown)
// holding the title's document, as the program's storyboard holds it, the length a file takes
// in a title, and the title composed for the converter. One copy per tool (everything here is
// inline); main thread.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engines/QM_Converter/ConverterApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/TracksDecoder/TracksDecoderApi.h"
#include "engines/media/DecoderApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/WinUser.h"

#include "ToolSession.h"

namespace engine_tools {

// What a still picture lasts in a title.
constexpr double kPhotoSeconds = 5.0;

// A timeline on a window of its own (never shown) holding the title's document, as the
// program's storyboard holds it.
class Title {
 public:
  Title() {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"EngineToolTitle";
      return RegisterClassW(&wc);
    }();
    if (atom == 0) return;
    m_parent = CreateWindowExW(0, u"EngineToolTitle", u"Title", WS_POPUP, 0, 0, 400, 120, nullptr, nullptr, nullptr,
                               nullptr);
    if (!m_parent) return;
    const RECT rect{0, 0, 400, 120};
    m_timeline = CreateTimeline(m_parent, &rect, nullptr, 0);
    if (m_timeline) {
      m_doc = GetTimelineDoc(m_timeline);
      m_track = TDGetTrack(m_doc, kTimelineVideoTrack, 0);
    }
  }
  ~Title() {
    if (m_timeline) DestroyTimeline(m_timeline);
    if (m_parent && IsWindow(m_parent)) DestroyWindow(m_parent);
  }
  Title(const Title&) = delete;
  Title& operator=(const Title&) = delete;

  bool Ready() const { return m_track != 0; }
  EngineHandle Doc() const { return m_doc; }

  // Appends a clip of the file lasting `seconds` from its start; answers the clip or 0.
  EngineHandle Add(const std::string& file, double seconds) {
    const EngineHandle clip = TCCreate(kTimelineVideoClip);
    if (!clip) return 0;
    TCSetFileName(clip, platform::Utf8ToUtf16(file).c_str());
    TCSetPhysicalBegin(clip, 0.0);
    TCSetPhysicalLength(clip, seconds);
    const bool inserted = TTInsertClipIndex(m_track, clip, -1) >= 0;
    TCRelease(clip);
    return inserted ? clip : 0;
  }
  bool SetTailTransition(EngineHandle clip, const std::string& id, double seconds) {
    return TTSetClipTailTransID(m_track, clip, platform::Utf8ToUtf16(id).c_str(), seconds) != 0;
  }

 private:
  HWND m_parent = nullptr;
  EngineHandle m_timeline = 0, m_doc = 0, m_track = 0;
};

// The file's length in the title: a film's duration, a still picture's kPhotoSeconds. Nothing
// when the file cannot be read or has neither pictures nor sound; why is printed.
inline std::optional<double> ClipSeconds(const char* tool, const std::string& input) {
  const std::optional<InputInfo> info = ReadInputInfo(tool, input);
  if (!info) return std::nullopt;
  if (!info->hasVideo && !info->hasAudio) {
    Terminal::Line(std::string(tool) + ": '" + input + "' has neither pictures nor sound");
    return std::nullopt;
  }
  if (std::isfinite(info->duration) && info->duration > 0.0) return info->duration;
  if (info->hasVideo) return kPhotoSeconds;
  Terminal::Line(std::string(tool) + ": '" + input + "' has no length");
  return std::nullopt;
}

// A title's document composed as a disc takes it (720 pictures wide, 48 kHz stereo sound) and a
// converter over the composition; a part that could not be made is 0, and no converter is made
// without both.
class Composition {
 public:
  Composition(EngineHandle doc, int height, double fps)
      : m_video(MTDVideoCreate(doc, 720, height, fps, kMTDOutputFrame)), m_audio(MTDAudioCreate(doc, 48000, 2)) {
    if (m_video && m_audio) m_converter = QECreate(m_video, m_audio);
  }
  ~Composition() {
    QEDestroy(m_converter);
    MTDVideoDestroy(m_video);
    MTDAudioDestroy(m_audio);
  }
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  bool Composed() const { return m_video && m_audio; }
  EngineHandle Converter() const { return m_converter; }

 private:
  EngineHandle m_video = 0, m_audio = 0, m_converter = 0;
};

}  // namespace engine_tools
