/*
 * Wraps one project engine document handle and turns its int32 statuses into bools and error text.
 * The handle is created by the constructor and destroyed by the destructor only when it is
 * non-zero. SaveToFile and LoadFromFile check the name and the handle first, then pass the
 * engine's status through Finish, which fills or clears FErrorText. Menu XML moves between the
 * menu manager and the document by a size query followed by a copy, and the two engines count the
 * terminator differently.
 */
#include "program/engine/ProjectDoc.h"

#include <algorithm>
#include <vector>

#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"

// The program's records are the engine's, byte for byte.
static_assert(sizeof(TProjectClipInfo) == PD_CLIP_RECORD_BYTES);
static_assert(sizeof(TDVDBurnerParam) == PD_BURNER_RECORD_BYTES);
// The encode block has no struct in the program, so its size constant is checked against the
// engine's instead.
static_assert(kProjectEncodeBlockBytes == PD_ENCODE_BLOCK_BYTES);

// FHandle is 0 if PDCreateProjDoc fails. The file calls then refuse, while the clip and menu calls
// pass the 0 handle on to the engine.
TProjectDoc::TProjectDoc() : FHandle(PDCreateProjDoc()) {}

TProjectDoc::~TProjectDoc() {
  if (FHandle != 0) PDDestroyProjDoc(FHandle);
}

// A non-zero Result is success. On failure the error length is queried with a null buffer, and the
// text is then copied into a zero-filled buffer one unit longer, so it stays terminated. Example:
// a length of 12 gives a 13-unit buffer.
bool TProjectDoc::Finish(int32_t Result) {
  if (Result != 0) {
    FErrorText.clear();
    return true;
  }
  const int32_t length = PDGetLastError(FHandle, nullptr, 0);
  std::vector<char16_t> text(static_cast<size_t>(length) + 1, 0);
  PDGetLastError(FHandle, text.data(), static_cast<int32_t>(text.size()));
  FErrorText = WideString(text.data());
  return false;
}

bool TProjectDoc::SaveToFile(const WideString& FileName) {
  if (FileName.empty()) {
    FErrorText = u"no file name was given";
    return false;
  }
  if (FHandle == 0) {
    FErrorText = u"the project engine has no document";
    return false;
  }
  return Finish(PDSaveToFile(FHandle, FileName.c_str()));
}

bool TProjectDoc::LoadFromFile(const WideString& FileName) {
  if (FileName.empty()) {
    FErrorText = u"no file name was given";
    return false;
  }
  if (FHandle == 0) {
    FErrorText = u"the project engine has no document";
    return false;
  }
  return Finish(PDLoadFromFile(FHandle, FileName.c_str()));
}

void TProjectDoc::InitClipInfo(TProjectClipInfo& Record) { PDInitClipInfo(&Record); }

int32_t TProjectDoc::AddClip(int32_t TitleIndex, const TProjectClipInfo& Record) {
  // A negative title index is answered 0 without asking the engine.
  if (TitleIndex < 0) return 0;
  return PDAddClip(FHandle, TitleIndex, &Record);
}

int32_t TProjectDoc::AddSlideshow(const void* Block) {
  // Block must point at kProjectEncodeBlockBytes bytes; null is answered 0.
  if (!Block) return 0;
  return PDAddSlideshow(FHandle, Block);
}

// Of the counts, only this one guards against a 0 handle.
int32_t TProjectDoc::GetSlideshowCount() { return FHandle != 0 ? PDGetSlideshowCount(FHandle) : 0; }

int32_t TProjectDoc::GetClipCount(int32_t TitleIndex) {
  if (TitleIndex < 0) return 0;
  return PDGetClipCount(FHandle, TitleIndex);
}

bool TProjectDoc::GetClipInfo(int32_t TitleIndex, int32_t ClipIndex, TProjectClipInfo& Record) {
  return PDGetClipInfo(FHandle, TitleIndex, ClipIndex, &Record) != 0;
}

bool TProjectDoc::SetClipTransitionLength(int32_t TitleIndex, int32_t ClipIndex, double Seconds) {
  return PDSetClipTransitionLength(FHandle, TitleIndex, ClipIndex, Seconds) != 0;
}

bool TProjectDoc::GetClipTransitionLength(int32_t TitleIndex, int32_t ClipIndex, double& Seconds) {
  return PDGetClipTransitionLength(FHandle, TitleIndex, ClipIndex, &Seconds) != 0;
}

int32_t TProjectDoc::SetDvdBurnerParam(const TDVDBurnerParam& Record) { return PDSetDvdBurnerParam(FHandle, &Record); }

std::unique_ptr<TDVDBurnerParam> TProjectDoc::GetDvdBurnerParam() {
  // make_unique zeroes the record, so any fields the engine leaves untouched come back zero. The
  // call's return value is ignored.
  auto block = std::make_unique<TDVDBurnerParam>();
  PDGetDvdBurnerParam(FHandle, block.get());
  return block;
}

void TProjectDoc::SaveMenuXml(TEngineHandle MenuMgr) {
  // The manager counts its text without the terminator and copies at most capacity - 1 units,
  // so the buffer has one unit more than the text: a buffer of the bare length would lose the
  // text's last character.
  const int32_t size = MGGetXmlText(MenuMgr, nullptr, 0);
  // An empty or failed text leaves the document's menu untouched.
  if (size <= 0) return;
  std::vector<char16_t> buffer(static_cast<size_t>(size) + 1, 0);
  MGGetXmlText(MenuMgr, buffer.data(), size + 1);
  PDSetMenuXml(FHandle, buffer.data());
}

bool TProjectDoc::RestoreMenuXml(TEngineHandle MenuMgr) {
  WideString ignored;
  return RestoreMenuXml(MenuMgr, ignored);
}

bool TProjectDoc::RestoreMenuXml(TEngineHandle MenuMgr, WideString& Refusal) {
  Refusal.clear();
  // The project engine's size counts the terminator.
  const int32_t size = PDGetMenuXml(FHandle, nullptr, 0);
  if (size <= 0) return false;
  // The size already includes the terminator, so the buffer is exactly size units, unlike the size
  // + 1 used by SaveMenuXml.
  std::vector<char16_t> buffer(static_cast<size_t>(size), 0);
  PDGetMenuXml(FHandle, buffer.data(), size);
  // A non-zero answer means the manager took the menu.
  if (MGSetXmlText(MenuMgr, buffer.data()) != 0) return true;
  const int32_t length = MGGetXmlError(MenuMgr, nullptr, 0);
  // std::max keeps the buffer at least one unit. Example: a length of -1 gives a 1-unit, empty
  // reason, which the fallback text below replaces.
  std::vector<char16_t> reason(static_cast<size_t>(std::max(length, 0)) + 1, 0);
  MGGetXmlError(MenuMgr, reason.data(), static_cast<int32_t>(reason.size()));
  Refusal = reason.data();
  // A manager that gives no reason (none there) still refused a menu the project holds.
  if (Refusal.empty()) Refusal = u"the menu could not be read";
  return false;
}

bool TProjectDoc::GetMenuXml(std::unique_ptr<char16_t[]>& Buffer, int32_t& Size) {
  // Size is written before the check, so on false it holds the engine's 0 or negative answer.
  Size = PDGetMenuXml(FHandle, nullptr, 0);
  if (Size <= 0) return false;
  // make_unique of an array value-initialises it, so the buffer starts zero-filled.
  Buffer = std::make_unique<char16_t[]>(static_cast<size_t>(Size));  // zeroed
  return PDGetMenuXml(FHandle, Buffer.get(), Size) != 0;
}
