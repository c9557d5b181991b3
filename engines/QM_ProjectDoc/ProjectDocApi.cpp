/*
 * Exposes the project engine's C entry points. Each handle names a ProjectDocument registered in
 * the engines' handle space, and most entries go through WithDocument, which looks the handle up,
 * takes the document's lock and runs a lambda that either answers or throws through Fail. Incoming
 * records are copied into locals and their texts checked before anything in the document changes,
 * so a refused record leaves the document as it was. Loading and comparing go through LoadProject,
 * which turns each failure of reading or parsing into a message naming the file.
 */
#include "engines/QM_ProjectDoc/ProjectDocApi.h"

#include <cstring>
#include <mutex>
#include <string>

#include "engines/QM_ProjectDoc/ProjectFile.h"
#include "engines/QM_ProjectDoc/ProjectFileIo.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineHandles.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"

namespace {

using engines::project::Project;

// One project document; `lock` guards every field.
class ProjectDocument : public engines::EngineObject {
 public:
  // Held by WithDocument and PDGetLastError for the whole of each call, so two threads using one
  // handle run one after the other.
  std::mutex lock;
  Project project;
  // UTF-16 text of the latest std::exception that escaped an action. Only saves and loads clear it
  // before they start, so other entries that succeed leave an older message in place.
  std::u16string lastError;
};

// Runs `action` on the document under its lock; answers `failure` for a stale handle. Whatever
// the action throws becomes the document's last error.
template <typename Result, typename Action>
Result WithDocument(const char* entry, uintptr_t handle, Result failure, Action action) {
  // Guarded receives the same failure value, so a stale handle and a thrown error answer alike: 0
  // for every entry that uses this helper.
  return engines::Guarded(entry, failure, [&]() -> Result {
    auto document = engines::Lookup<ProjectDocument>(handle);
    if (!document) return failure;
    std::lock_guard guard(document->lock);
    try {
      return action(*document);
    } catch (const std::exception& error) {
      // Only exceptions derived from std::exception are recorded; the rethrow then hands the error
      // on to Guarded.
      document->lastError = platform::Utf8ToUtf16(error.what());
      throw;
    }
  });
}

// Marked noreturn so that callers such as LoadProject may end a path with it and need no return
// after it.
[[noreturn]] void Fail(const std::string& what) { throw engines::EngineError(what); }

// Gives the name in UTF-8 between single quotes for use in messages: a name of proj.pd becomes
// 'proj.pd'.
std::string Quoted(const char16_t* fileName) { return "'" + platform::Utf16ToUtf8(engines::ReadText(fileName)) + "'"; }

// Every text of an incoming record must end inside its field, or the file would carry a text
// the record cannot hold again.
void CheckText(const char16_t* field, size_t units, const std::string& what) {
  // The extracted text is discarded; only FieldText's verdict on the field matters here.
  std::u16string text;
  if (!engines::project::FieldText(field, units, text))
    Fail(what + " does not end within its " + std::to_string(units) + " characters");
}

template <size_t Units>
void CheckField(const char16_t (&field)[Units], const std::string& what) {
  // Units is the array's length deduced from the field, so fileName passes 512 and volumeLabel 64
  // without a count written at the call.
  CheckText(field, Units, what);
}

// Checks all six text fields of a clip, including the nested watermark and subtitle ones. The
// where argument names the clip in messages, as in "clip 3 of title 1".
void CheckClip(const PDClipRecord& clip, const std::string& where) {
  CheckField(clip.fileName, "the file of " + where);
  CheckField(clip.transitionId, "the transition of " + where);
  CheckField(clip.waterMark.imageFile, "the watermark picture of " + where);
  CheckField(clip.waterMark.text, "the watermark text of " + where);
  CheckField(clip.waterMark.fontName, "the watermark font of " + where);
  CheckField(clip.subtitle.fontName, "the subtitle font of " + where);
}

// Only the four texts are checked; the integer settings are taken as given.
void CheckBurner(const PDBurnerRecord& burner) {
  CheckField(burner.tempFolder, "the temporary folder");
  CheckField(burner.dvdFolder, "the DVD folder");
  CheckField(burner.isoFile, "the ISO file");
  CheckField(burner.volumeLabel, "the volume label");
}

// Reads a project file; on failure says why, naming the file.
Project LoadProject(const char16_t* fileName) {
  const std::string name = Quoted(fileName);
  // The path keeps the plain UTF-8 text for the file system, while name adds quotes only for
  // messages.
  const std::string path = platform::Utf16ToUtf8(engines::ReadText(fileName));
  std::string bytes;
  std::string error;
  if (!engines::project::ReadWholeFile(path, bytes, error))
    Fail("cannot open " + name + ": " + error);
  Project project;
  // ReadProject fills project and reports one of three outcomes. It gets the program folder just
  // as WriteProject does on save.
  const auto outcome = engines::project::ReadProject(bytes, project, platform::ProgramFolder());
  switch (outcome.kind) {
    case engines::project::ReadOutcome::Kind::Read:
      return project;
    // A newer format is refused with both format numbers, so the message tells which reader the
    // file needs.
    case engines::project::ReadOutcome::Kind::Newer:
      Fail(name + " was saved by a newer version of Brantwell (project format " + std::to_string(outcome.format) +
           "); this version reads format " + std::to_string(engines::project::kProjectFormat));
    case engines::project::ReadOutcome::Kind::Damaged:
      // Damaged leaves the switch and reaches the closing Fail, which also ends the function for
      // any outcome the switch does not list.
      break;
  }
  Fail(name + " is damaged: " + outcome.what);
}

}  // namespace

ENGINE_API uintptr_t PDCreateProjDoc() {
  // Answers 0 when creation throws, the failure value passed to Guarded.
  return engines::Guarded("PDCreateProjDoc", static_cast<uintptr_t>(0), [&]() -> uintptr_t {
    return engines::RegisterObject(std::make_shared<ProjectDocument>());
  });
}

ENGINE_API void PDDestroyProjDoc(uintptr_t doc) {
  // After this, every entry given the handle finds no document and answers its failure value.
  engines::Guarded("PDDestroyProjDoc", [&] { engines::UnregisterObject(doc); });
}

ENGINE_API int32_t PDSaveToFile(uintptr_t doc, const char16_t* fileName) {
  return WithDocument("PDSaveToFile", doc, 0, [&](ProjectDocument& document) -> int32_t {
    // Cleared first, so a success leaves no message and a failure leaves only its own.
    document.lastError.clear();
    const std::u16string name = engines::ReadText(fileName);
    if (name.empty()) Fail("cannot save a project without a file name");
    // The whole file is built in memory before the disk is touched, so a throw from WriteProject
    // leaves the old file as it was.
    const std::string bytes = engines::project::WriteProject(document.project, platform::ProgramFolder());
    std::string error;
    if (!engines::project::ReplaceFile(platform::Utf16ToUtf8(name), bytes, error))
      Fail("cannot save " + Quoted(fileName) + ": " + error);
    return 1;
  });
}

ENGINE_API int32_t PDLoadFromFile(uintptr_t doc, const char16_t* fileName) {
  return WithDocument("PDLoadFromFile", doc, 0, [&](ProjectDocument& document) -> int32_t {
    document.lastError.clear();
    // A file that cannot be read leaves the document empty, never half filled.
    document.project = Project();
    // Opening a project clears away what saves of it that never finished left beside it.
    engines::project::RemoveAbandonedTemporaries(platform::Utf16ToUtf8(engines::ReadText(fileName)));
    // LoadProject throws on every failure, so this assignment happens only for a project that was
    // read whole.
    document.project = LoadProject(fileName);
    return 1;
  });
}

ENGINE_API int32_t PDGetLastError(uintptr_t doc, char16_t* buffer, int32_t capacity) {
  return engines::Guarded("PDGetLastError", 0, [&]() -> int32_t {
    auto document = engines::Lookup<ProjectDocument>(doc);
    if (!document) {
      // A stale handle still hands the buffer an empty text and answers 0; this is why the entry
      // does not use WithDocument.
      engines::CopyText(std::u16string(), buffer, capacity);
      return 0;
    }
    std::lock_guard guard(document->lock);
    return engines::CopyText(document->lastError, buffer, capacity);
  });
}

ENGINE_API void PDInitClipInfo(void* record) {
  // A null record is ignored. This entry needs no document and no lock.
  if (record) engines::project::InitClipRecord(*static_cast<PDClipRecord*>(record));
}

ENGINE_API int32_t PDAddSlideshow(uintptr_t doc, const void* block) {
  return WithDocument("PDAddSlideshow", doc, 0, [&](ProjectDocument& document) -> int32_t {
    if (!block) Fail("no encoding parameter block was given");
    auto& titles = document.project.titles;
    // With 99 titles already held, a hundredth is refused and the list is left as it was.
    if (titles.size() >= static_cast<size_t>(PD_MAX_TITLES))
      Fail("a project holds at most " + std::to_string(PD_MAX_TITLES) + " titles");
    engines::project::Title title;
    // Copies as many bytes as the title's block holds, so the caller's block must be at least that
    // long.
    std::memcpy(title.encodeBlock.data(), block, title.encodeBlock.size());
    titles.push_back(std::move(title));
    // Answers the new count, which is 1 for the first title, so success is never 0.
    return static_cast<int32_t>(titles.size());
  });
}

ENGINE_API int32_t PDAddClip(uintptr_t doc, int32_t title, const void* record) {
  return WithDocument("PDAddClip", doc, 0, [&](ProjectDocument& document) -> int32_t {
    auto& titles = document.project.titles;
    // Title indices start at 0 while messages count from 1, so title 0 is reported as title 1.
    if (title < 0 || title >= static_cast<int32_t>(titles.size()))
      Fail("there is no title " + std::to_string(title + 1) + " to add a clip to");
    if (!record) Fail("no clip record was given");
    auto& clips = titles[static_cast<size_t>(title)].clips;
    if (clips.size() >= static_cast<size_t>(PD_MAX_CLIPS))
      Fail("a title holds at most " + std::to_string(PD_MAX_CLIPS) + " clips");
    PDClipRecord clip;
    // The record is copied into a local first, so the checks read a stable copy and a refused
    // record leaves the title's clips unchanged.
    std::memcpy(&clip, record, sizeof clip);
    CheckClip(clip, "clip " + std::to_string(clips.size() + 1) + " of title " + std::to_string(title + 1));
    engines::project::StoredClip stored;
    // A false answer from FromRecord refuses the clip before it is appended.
    if (!engines::project::StoredClip::FromRecord(clip, stored)) Fail("the clip record cannot be kept");
    clips.push_back(std::move(stored));
    return static_cast<int32_t>(clips.size());
  });
}

ENGINE_API int32_t PDGetSlideshowCount(uintptr_t doc) {
  return WithDocument("PDGetSlideshowCount", doc, 0, [&](ProjectDocument& document) -> int32_t {
    return static_cast<int32_t>(document.project.titles.size());
  });
}

ENGINE_API int32_t PDGetClipCount(uintptr_t doc, int32_t title) {
  return WithDocument("PDGetClipCount", doc, 0, [&](ProjectDocument& document) -> int32_t {
    const auto& titles = document.project.titles;
    // An unknown title answers 0, the same as a title with no clips, and records no error.
    if (title < 0 || title >= static_cast<int32_t>(titles.size())) return 0;
    return static_cast<int32_t>(titles[static_cast<size_t>(title)].clips.size());
  });
}

ENGINE_API int32_t PDGetClipInfo(uintptr_t doc, int32_t title, int32_t clip, void* record) {
  // Checked before the lookup, so a null record answers 0 without taking any lock.
  if (!record) return 0;
  const int32_t found = WithDocument("PDGetClipInfo", doc, 0, [&](ProjectDocument& document) -> int32_t {
    const auto& titles = document.project.titles;
    if (title < 0 || title >= static_cast<int32_t>(titles.size())) return 0;
    const auto& clips = titles[static_cast<size_t>(title)].clips;
    if (clip < 0 || clip >= static_cast<int32_t>(clips.size())) return 0;
    clips[static_cast<size_t>(clip)].ToRecord(*static_cast<PDClipRecord*>(record));
    return 1;
  });
  // A caller never reads what its buffer held before.
  if (!found) PDInitClipInfo(record);
  return found;
}

ENGINE_API int32_t PDSetClipTransitionLength(uintptr_t doc, int32_t title, int32_t clip, double seconds) {
  return WithDocument("PDSetClipTransitionLength", doc, 0, [&](ProjectDocument& document) -> int32_t {
    auto& titles = document.project.titles;
    if (title < 0 || title >= static_cast<int32_t>(titles.size()) || clip < 0 ||
        clip >= static_cast<int32_t>(titles[static_cast<size_t>(title)].clips.size()))
      Fail("there is no clip " + std::to_string(clip + 1) + " of title " + std::to_string(title + 1));
    // The clip is located first, so a bad index is reported even when seconds is also refused.
    if (!engines::project::IsLength(seconds)) Fail("a transition's length is a number of seconds from 0 up");
    titles[static_cast<size_t>(title)].clips[static_cast<size_t>(clip)].SetTransitionLength(seconds);
    return 1;
  });
}

ENGINE_API int32_t PDGetClipTransitionLength(uintptr_t doc, int32_t title, int32_t clip, double* seconds) {
  if (!seconds) return 0;
  return WithDocument("PDGetClipTransitionLength", doc, 0, [&](ProjectDocument& document) -> int32_t {
    const auto& titles = document.project.titles;
    if (title < 0 || title >= static_cast<int32_t>(titles.size())) return 0;
    const auto& clips = titles[static_cast<size_t>(title)].clips;
    if (clip < 0 || clip >= static_cast<int32_t>(clips.size())) return 0;
    const std::optional<double>& length = clips[static_cast<size_t>(clip)].TransitionLength();
    // An empty optional means the clip has only the record's whole seconds.
    if (!length) return 0;
    *seconds = *length;
    return 1;
  });
}

ENGINE_API int32_t PDSetDvdBurnerParam(uintptr_t doc, const void* record) {
  return WithDocument("PDSetDvdBurnerParam", doc, 0, [&](ProjectDocument& document) -> int32_t {
    if (!record) Fail("no burner record was given");
    PDBurnerRecord burner;
    // As in PDAddClip, the record is copied and checked before it replaces the document's, so a
    // refused record keeps the old burner settings.
    std::memcpy(&burner, record, sizeof burner);
    CheckBurner(burner);
    document.project.burner = burner;
    return 1;
  });
}

ENGINE_API int32_t PDGetDvdBurnerParam(uintptr_t doc, void* record) {
  if (!record) return 0;
  const int32_t found = WithDocument("PDGetDvdBurnerParam", doc, 0, [&](ProjectDocument& document) -> int32_t {
    std::memcpy(record, &document.project.burner, sizeof(PDBurnerRecord));
    return 1;
  });
  // A stale handle zero-fills the caller's record instead of leaving its earlier bytes.
  if (!found) std::memset(record, 0, sizeof(PDBurnerRecord));
  return found;
}

ENGINE_API int32_t PDSetMenuXml(uintptr_t doc, const char16_t* text) {
  return WithDocument("PDSetMenuXml", doc, 0, [&](ProjectDocument& document) -> int32_t {
    std::u16string menu = engines::ReadText(text);
    // The limit counts UTF-16 units without the terminator, so a text of exactly PD_MAX_MENU_UNITS
    // units is accepted.
    if (menu.size() > static_cast<size_t>(PD_MAX_MENU_UNITS))
      Fail("the menu text is longer than " + std::to_string(PD_MAX_MENU_UNITS) + " characters");
    document.project.menuXml = std::move(menu);
    return 1;
  });
}

ENGINE_API int32_t PDGetMenuXml(uintptr_t doc, char16_t* buffer, int32_t size) {
  return WithDocument("PDGetMenuXml", doc, 0, [&](ProjectDocument& document) -> int32_t {
    const std::u16string& menu = document.project.menuXml;
    // With no text the answer is 0. Otherwise the answer counts the terminator too: a 5-unit text
    // answers 6 whatever size was given.
    if (menu.empty()) {
      engines::CopyText(menu, buffer, size);
      return 0;
    }
    engines::CopyText(menu, buffer, size);
    return static_cast<int32_t>(menu.size()) + 1;
  });
}

ENGINE_API int32_t PDCompareXmlDocs(const char16_t* fileA, const char16_t* fileB) {
  // Guarded's failure value here is 1, so a file that cannot be loaded makes the pair count as
  // different.
  return engines::Guarded("PDCompareXmlDocs", 1, [&]() -> int32_t {
    Project a = LoadProject(fileA), b = LoadProject(fileB);
    // The temporary folder is the saving computer's setting, never read back into a project:
    // a project saved on another computer (or after the setting changed) is the same project.
    std::memset(a.burner.tempFolder, 0, sizeof a.burner.tempFolder);
    std::memset(b.burner.tempFolder, 0, sizeof b.burner.tempFolder);
    return engines::project::SameProject(a, b) ? 0 : 1;
  });
}
