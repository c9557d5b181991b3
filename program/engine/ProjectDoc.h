#pragma once

// TProjectDoc: one project document of the project engine (QM_ProjectDoc, imported at link
// time), for one command: the main window creates it to save, open or compare a project and
// frees it right after. The engine's document is created empty with the object and destroyed
// with it. GUI thread.
//
// SaveToFile and LoadFromFile answer whether the file was written or read; when not,
// ErrorText says why (the engine's text, naming the file). An empty file name or a missing
// engine document does nothing and answers false. The records are those of ProjectRecords.h.

#include <cstdint>
#include <memory>

#include "program/engine/EngineLibrary.h"
#include "program/engine/ProjectRecords.h"
#include "rtl/SysTypes.h"

class TProjectDoc {
 public:
  TProjectDoc();
  ~TProjectDoc();
  TProjectDoc(const TProjectDoc&) = delete;
  TProjectDoc& operator=(const TProjectDoc&) = delete;

  bool SaveToFile(const WideString& FileName);
  bool LoadFromFile(const WideString& FileName);
  // Why the last SaveToFile or LoadFromFile failed; empty after one that succeeded.
  const WideString& ErrorText() const { return FErrorText; }

  // Sets a clip record to the engine's defaults.
  void InitClipInfo(TProjectClipInfo& Record);
  // Appends a clip to a title; the engine's answer (0: refused), 0 for a negative index.
  int32_t AddClip(int32_t TitleIndex, const TProjectClipInfo& Record);
  // Appends a title with its encoding parameter block (kProjectEncodeBlockBytes); 0 without one.
  int32_t AddSlideshow(const void* Block);
  int32_t GetSlideshowCount();
  int32_t GetClipCount(int32_t TitleIndex);
  bool GetClipInfo(int32_t TitleIndex, int32_t ClipIndex, TProjectClipInfo& Record);
  // The exact length of a clip's tail transition, kept beside the record's whole seconds.
  bool SetClipTransitionLength(int32_t TitleIndex, int32_t ClipIndex, double Seconds);
  // False, Seconds untouched, when the project has only the whole seconds (an older version
  // saved it).
  bool GetClipTransitionLength(int32_t TitleIndex, int32_t ClipIndex, double& Seconds);
  int32_t SetDvdBurnerParam(const TDVDBurnerParam& Record);
  std::unique_ptr<TDVDBurnerParam> GetDvdBurnerParam();

  // The menu manager's XML text into the document; an empty text leaves the document's as it was.
  void SaveMenuXml(TEngineHandle MenuMgr);
  // The document's menu text into the menu manager; false without a text or when the manager
  // refuses it.
  bool RestoreMenuXml(TEngineHandle MenuMgr);
  // The same; when the document holds a menu text that the manager refused (the manager's
  // menu then stays as it was), Refusal says why. Refusal is empty when the answer is true or
  // the document has no menu text.
  bool RestoreMenuXml(TEngineHandle MenuMgr, WideString& Refusal);
  // A copy of the document's menu text, zero-terminated, and its size in units (terminator
  // included); false, and Buffer untouched, when the document has none.
  bool GetMenuXml(std::unique_ptr<char16_t[]>& Buffer, int32_t& Size);

  uintptr_t Handle() const { return FHandle; }

 private:
  bool Finish(int32_t Result);

  uintptr_t FHandle = 0;
  WideString FErrorText;
};
