// The document, track, clip and transition entries of the C API.

#include <cstring>

#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/QM_Timeline/TimelineModel.h"
#include "engines/common/EngineGuard.h"

using namespace qmtimeline;

namespace {

// Runs `body` with the element when the handle is one; otherwise answers `neutral`.
template <class Result, class Body>
Result WithElement(const char* entry, EngineHandle handle, Result neutral, Body&& body) {
  // FindElement's answer is tested before use, so an unknown or stale handle returns `neutral`
  // without running `body`.
  return engines::Guarded(entry, neutral, [&]() -> Result {
    auto element = FindElement(handle);
    return element ? body(*element) : neutral;
  });
}

// With no result to report, an unknown handle simply does nothing.
template <class Body>
void WithElement(const char* entry, EngineHandle handle, Body&& body) {
  engines::Guarded(entry, [&] {
    if (auto element = FindElement(handle)) body(*element);
  });
}

// Copies a caller's record (which may be the element's own) or clears it on nil.
template <class Record>
void CopyRecord(std::unique_ptr<Record>& slot, const Record* from) {
  // A nil record clears the slot, so the matching getter then answers null.
  if (!from) {
    slot.reset();
    return;
  }
  // The copy is made before the slot is replaced. When `from` points at the element's own record,
  // the old record is read first and freed only by the move assignment. memcpy requires Record to
  // be trivially copyable.
  auto copy = std::make_unique<Record>();
  std::memcpy(copy.get(), from, sizeof(Record));
  slot = std::move(copy);
}

// The pointer stays valid only until the optional is reset or reassigned.
const char16_t* TextOrNil(const std::optional<std::u16string>& text) { return text ? text->c_str() : nullptr; }

// Relays the event through the timeline showing the document.
void Raise(Document& doc, int32_t code, intptr_t p3, intptr_t p4) {
  // A document whose raiseEvent is empty (never attached, or cleared by Timeline::Finish) drops
  // the event silently.
  if (doc.raiseEvent) doc.raiseEvent(code, p3, p4);
}

}  // namespace

// --- Documents -----------------------------------------------------------------------------

ENGINE_API double TDGetLength(EngineHandle doc) {
  // The document's length is that of its video track.
  return engines::Guarded("TDGetLength", 0.0, [&] {
    auto document = FindDocument(doc);
    return document ? document->video->Length() : 0.0;
  });
}

// A document has exactly one track, the video track at index 0; any other type or index answers 0.
ENGINE_API EngineHandle TDGetTrack(EngineHandle doc, int32_t type, int32_t index) {
  return engines::Guarded("TDGetTrack", EngineHandle{0}, [&]() -> EngineHandle {
    auto document = FindDocument(doc);
    if (!document || type != kTimelineVideoTrack || index != 0) return 0;
    return document->video->handle;
  });
}

ENGINE_API int32_t TDGetTypeTrackCount(EngineHandle doc, int32_t type) {
  return engines::Guarded("TDGetTypeTrackCount", int32_t{0}, [&]() -> int32_t {
    // Agrees with TDGetTrack: 1 for the video type on a known document, otherwise 0.
    return FindDocument(doc) && type == kTimelineVideoTrack ? 1 : 0;
  });
}

ENGINE_API void TDSelectAllClips(EngineHandle doc) {
  engines::Guarded("TDSelectAllClips", [&] {
    if (auto document = FindDocument(doc)) document->SelectAllClips();
  });
}

ENGINE_API void TDSelectClear(EngineHandle doc) {
  engines::Guarded("TDSelectClear", [&] {
    if (auto document = FindDocument(doc)) document->SelectClear();
  });
}

ENGINE_API void TDDeleteSelectedClips(EngineHandle doc) {
  engines::Guarded("TDDeleteSelectedClips", [&] {
    auto document = FindDocument(doc);
    if (!document) return;
    const int removed = document->DeleteSelected();
    // An event is raised only when something was removed, and p3 carries the count. Deleting three
    // selected clips raises kTimelineEventDeleted with p3 = 3, after the timeline has updated its
    // scroll range and repainted.
    if (removed > 0) Raise(*document, kTimelineEventDeleted, removed, 0);
  });
}

ENGINE_API void TDSetSelTrans(EngineHandle doc, const char16_t* id, HBITMAP bitmap) {
  engines::Guarded("TDSetSelTrans", [&] {
    // The document receives the result of CopyBitmap, not the caller's handle.
    if (auto document = FindDocument(doc)) document->SetSelectedTransitions(id, CopyBitmap(bitmap));
  });
}

// --- Tracks --------------------------------------------------------------------------------

ENGINE_API int32_t TTInsertClipIndex(EngineHandle track, EngineHandle clip, int32_t index) {
  return engines::Guarded("TTInsertClipIndex", int32_t{-1}, [&]() -> int32_t {
    auto owner = FindTrack(track);
    auto element = FindClip(clip);
    // Unknown handles answer -1; otherwise Insert's result passes through unchanged.
    if (!owner || !element) return -1;
    return owner->Insert(element, index);
  });
}

ENGINE_API int32_t TTGetClipCount(EngineHandle track) {
  return engines::Guarded("TTGetClipCount", int32_t{0}, [&]() -> int32_t {
    auto owner = FindTrack(track);
    return owner ? static_cast<int32_t>(owner->clips.size()) : 0;
  });
}

ENGINE_API EngineHandle TTGetClip(EngineHandle track, int32_t index) {
  return engines::Guarded("TTGetClip", EngineHandle{0}, [&]() -> EngineHandle {
    auto owner = FindTrack(track);
    // The index is range-checked before indexing, so a negative or too-large index answers 0.
    if (!owner || index < 0 || index >= static_cast<int32_t>(owner->clips.size())) return 0;
    return owner->clips[index]->handle;
  });
}

ENGINE_API int32_t TTGetTransClipCount(EngineHandle track) {
  return engines::Guarded("TTGetTransClipCount", int32_t{0}, [&]() -> int32_t {
    auto owner = FindTrack(track);
    return owner ? static_cast<int32_t>(owner->Transitions().size()) : 0;
  });
}

ENGINE_API EngineHandle TTGetTransClip(EngineHandle track, int32_t index) {
  return engines::Guarded("TTGetTransClip", EngineHandle{0}, [&]() -> EngineHandle {
    auto owner = FindTrack(track);
    if (!owner) return 0;
    // Transitions() is taken once, so the bounds test and the read use the same list.
    const auto transitions = owner->Transitions();
    if (index < 0 || index >= static_cast<int32_t>(transitions.size())) return 0;
    return transitions[index]->handle;
  });
}

ENGINE_API double TTGetLength(EngineHandle track) {
  return engines::Guarded("TTGetLength", 0.0, [&] {
    auto owner = FindTrack(track);
    return owner ? owner->Length() : 0.0;
  });
}

ENGINE_API EngineHandle TTSetClipTailTransID(EngineHandle track, EngineHandle clip, const char16_t* id,
                                             double length) {
  return engines::Guarded("TTSetClipTailTransID", EngineHandle{0}, [&]() -> EngineHandle {
    auto owner = FindTrack(track);
    auto element = FindClip(clip);
    // The result is 0 for unknown handles or when SetTail answers no transition; otherwise it is
    // the handle of the transition SetTail returns.
    if (!owner || !element) return 0;
    auto transition = owner->SetTail(*element, id, length);
    return transition ? transition->handle : 0;
  });
}

ENGINE_API void TTSetIsMenuThumbnail(EngineHandle track, int32_t flag) {
  engines::Guarded("TTSetIsMenuThumbnail", [&] {
    // The flag is stored as given, not normalized, and TTGetIsMenuThumbnail returns it unchanged.
    if (auto owner = FindTrack(track)) owner->menuThumbnail = flag;
  });
}

ENGINE_API int32_t TTGetIsMenuThumbnail(EngineHandle track) {
  return engines::Guarded("TTGetIsMenuThumbnail", int32_t{0}, [&]() -> int32_t {
    auto owner = FindTrack(track);
    return owner ? owner->menuThumbnail : 0;
  });
}

ENGINE_API void TTAdjustClipPos(EngineHandle track) {
  engines::Guarded("TTAdjustClipPos", [&] {
    // This lays the track out again but raises no event, so no attached timeline is told to
    // repaint from here.
    if (auto owner = FindTrack(track)) owner->Layout();
  });
}

// --- Clips and transitions -----------------------------------------------------------------

ENGINE_API EngineHandle TCCreate(int32_t type) {
  return engines::Guarded("TCCreate", EngineHandle{0}, [&]() -> EngineHandle {
    // Only video clips can be made through this entry; any other type is logged and answers 0.
    if (type != kTimelineVideoClip) {
      engines::LogLine("TCCreate: element type " + std::to_string(type) + " cannot be created");
      return 0;
    }
    return CreateElement(type)->handle;
  });
}

ENGINE_API void TCRelease(EngineHandle clip) {
  engines::Guarded("TCRelease", [&] {
    auto element = FindClip(clip);
    // The track's own reference is not the caller's to drop.
    if (!element || element->references <= (element->track ? 1 : 0)) return;
    // Only references beyond the track's are dropped. On a track, 2 references fall to 1 and a
    // clip holding only 1 is left alone; off a track, 1 reference falls to 0 and 0 is left alone.
    DropReference(*element);
  });
}

ENGINE_API int32_t TCGetType(EngineHandle clip) {
  return WithElement("TCGetType", clip, int32_t{0}, [](Element& e) { return e.type; });
}

ENGINE_API const char16_t* TCGetLabel(EngineHandle clip) {
  // The pointer aims into the element's label and changes when the label does, for example on
  // TRSetTransID.
  return WithElement("TCGetLabel", clip, static_cast<const char16_t*>(nullptr),
                     [](Element& e) { return e.label.c_str(); });
}

ENGINE_API EngineHandle TCGetClipTailTrans(EngineHandle clip) {
  // A clip with no tail transition answers 0.
  return WithElement("TCGetClipTailTrans", clip, EngineHandle{0},
                     [](Element& e) -> EngineHandle { return e.tail ? e.tail->handle : 0; });
}

ENGINE_API const char16_t* TRGetTransID(EngineHandle transition) {
  return engines::Guarded("TRGetTransID", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    auto element = FindTransition(transition);
    return element ? element->transId.c_str() : nullptr;
  });
}

ENGINE_API void TRSetTransID(EngineHandle transition, const char16_t* id) {
  engines::Guarded("TRSetTransID", [&] {
    auto element = FindTransition(transition);
    if (!element) return;
    // ReadText converts the caller's string, and the label mirrors it so TCGetLabel shows the
    // transition's identifier.
    element->transId = engines::ReadText(id);
    element->label = element->transId;
  });
}

ENGINE_API double TRGetRequestedLength(EngineHandle transition) {
  return engines::Guarded("TRGetRequestedLength", 0.0, [&]() -> double {
    auto element = FindTransition(transition);
    // This is the value TCSetLength stores for a transition, kept apart from the element's length.
    return element ? element->requestedLength : 0.0;
  });
}

ENGINE_API void TCSetHBitmap(EngineHandle clip, HBITMAP bitmap) {
  WithElement("TCSetHBitmap", clip, [&](Element& e) { e.picture = CopyBitmap(bitmap); });
}

ENGINE_API void TCSetFileName(EngineHandle clip, const char16_t* path) {
  WithElement("TCSetFileName", clip, [&](Element& e) { e.SetFileName(path); });
}

ENGINE_API const char16_t* TCGetFileName(EngineHandle clip) {
  return WithElement("TCGetFileName", clip, static_cast<const char16_t*>(nullptr),
                     [](Element& e) { return TextOrNil(e.fileName); });
}

ENGINE_API void TCSetThumbnailPath(EngineHandle clip, const char16_t* path) {
  WithElement("TCSetThumbnailPath", clip, [&](Element& e) {
    // A nil path clears the value, so the getter answers nil rather than an empty string.
    if (path) e.thumbnailPath = engines::ReadText(path);
    else e.thumbnailPath.reset();
  });
}

ENGINE_API const char16_t* TCGetThumbnailPath(EngineHandle clip) {
  return WithElement("TCGetThumbnailPath", clip, static_cast<const char16_t*>(nullptr),
                     [](Element& e) { return TextOrNil(e.thumbnailPath); });
}

// The plain attributes: a setter and, where the program reads it, a getter.
#define TIMELINE_SETTER(Name, Type, field)                                         \
  ENGINE_API void TCSet##Name(EngineHandle clip, Type value) {                     \
    WithElement("TCSet" #Name, clip, [&](Element& e) { e.field = value; });        \
  }
// Type{} is the neutral answer, so an unknown handle gives 0 or 0.0.
#define TIMELINE_GETTER(Name, Type, field)                                          \
  ENGINE_API Type TCGet##Name(EngineHandle clip) {                                  \
    return WithElement("TCGet" #Name, clip, Type{}, [](Element& e) { return e.field; }); \
  }
#define TIMELINE_ATTRIBUTE(Name, Type, field) TIMELINE_SETTER(Name, Type, field) TIMELINE_GETTER(Name, Type, field)

// Values are stored as given, with no range checks. ClipVideoWidth, ClipVideoHeight and
// PhysicalLength get no getter; Deintelace and AudioMute have hand-written getters below.
TIMELINE_ATTRIBUTE(ClipID, int32_t, clipId)
TIMELINE_SETTER(ClipVideoWidth, int32_t, videoWidth)
TIMELINE_SETTER(ClipVideoHeight, int32_t, videoHeight)
TIMELINE_ATTRIBUTE(BeginTime, double, beginTime)
TIMELINE_ATTRIBUTE(PhysicalBegin, double, physicalBegin)
TIMELINE_SETTER(PhysicalLength, double, physicalLength)
TIMELINE_ATTRIBUTE(AudioFadeIn, double, audioFadeIn)
TIMELINE_ATTRIBUTE(AudioFadeOut, double, audioFadeOut)
TIMELINE_ATTRIBUTE(Volume, int32_t, volume)
TIMELINE_ATTRIBUTE(Brightness, int32_t, brightness)
TIMELINE_ATTRIBUTE(Contrast, int32_t, contrast)
TIMELINE_ATTRIBUTE(Saturation, int32_t, saturation)
TIMELINE_ATTRIBUTE(FilterFlag, int32_t, filterFlag)
TIMELINE_ATTRIBUTE(FlipFlag, int32_t, flipFlag)
TIMELINE_ATTRIBUTE(ResizeStyle, int32_t, resizeStyle)
TIMELINE_SETTER(Deintelace, int32_t, deinterlace)
TIMELINE_SETTER(AudioMute, int32_t, audioMute)

#undef TIMELINE_ATTRIBUTE
#undef TIMELINE_GETTER
#undef TIMELINE_SETTER

ENGINE_API void TCSetLength(EngineHandle clip, double seconds) {
  WithElement("TCSetLength", clip, [&](Element& e) {
    // A transition stores into requestedLength and any other element into length. Negative input
    // is clamped, so -2.5 stores 0.
    if (e.type == kTimelineTransition) e.requestedLength = std::max(0.0, seconds);
    else e.length = std::max(0.0, seconds);
  });
}

ENGINE_API double TCGetLength(EngineHandle clip) {
  // This answers the element's Length(), not either stored field directly.
  return WithElement("TCGetLength", clip, 0.0, [](Element& e) { return e.Length(); });
}

ENGINE_API int8_t TCGetDeintelace(EngineHandle clip) {
  // Only the low byte is kept: 0x101 answers 1, and 0x180 gives 0x80, which reads as -128 in
  // int8_t.
  return WithElement("TCGetDeintelace", clip, int8_t{0},
                     [](Element& e) { return static_cast<int8_t>(e.deinterlace & 0xFF); });
}

ENGINE_API int32_t TCIsAudioMute(EngineHandle clip) {
  // The answer is normalized to 0 or 1, so a stored 5 answers 1.
  return WithElement("TCIsAudioMute", clip, int32_t{0}, [](Element& e) -> int32_t { return e.audioMute ? 1 : 0; });
}

ENGINE_API void TCSetCropRect(EngineHandle clip, const TTimelineCropRect* rect) {
  // With a nil rect the crop record is cleared; otherwise the element keeps its own copy.
  WithElement("TCSetCropRect", clip, [&](Element& e) { CopyRecord(e.cropRect, rect); });
}

ENGINE_API TTimelineCropRect* TCGetCropRect(EngineHandle clip) {
  // The pointer aims at the element's own copy, which the next TCSetCropRect replaces and frees.
  return WithElement("TCGetCropRect", clip, static_cast<TTimelineCropRect*>(nullptr),
                     [](Element& e) { return e.cropRect.get(); });
}

ENGINE_API void TCSetWaterMarkData(EngineHandle clip, const TWaterMarkData* data) {
  WithElement("TCSetWaterMarkData", clip, [&](Element& e) { CopyRecord(e.waterMark, data); });
}

ENGINE_API TWaterMarkData* TCGetWaterMarkData(EngineHandle clip) {
  // The element owns the record; the pointer lasts until the next set replaces it or a nil set
  // clears it.
  return WithElement("TCGetWaterMarkData", clip, static_cast<TWaterMarkData*>(nullptr),
                     [](Element& e) { return e.waterMark.get(); });
}

ENGINE_API void TCSetClipSubPicRec(EngineHandle clip, const TClipSubPicRec* record) {
  WithElement("TCSetClipSubPicRec", clip, [&](Element& e) { CopyRecord(e.subPic, record); });
}

ENGINE_API TClipSubPicRec* TCGetClipSubPicRec(EngineHandle clip) {
  // Like the other record getters, this answers null until a record is set or after a nil set
  // clears it.
  return WithElement("TCGetClipSubPicRec", clip, static_cast<TClipSubPicRec*>(nullptr),
                     [](Element& e) { return e.subPic.get(); });
}
