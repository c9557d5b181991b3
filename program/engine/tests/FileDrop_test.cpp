// The file drag source: its data block, format queries and enumeration, its answers to the
// drag loop, the faults mended (enumeration counts, allocation failure, media handed over),
// and a whole drag between two windows on the headless display.

#include "program/engine/FileDrop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engines/QM_Log/QM_Log.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"

namespace {

using namespace platform::testing;
using namespace std::string_literals;

// Each path ends in a zero byte and the list ends in one more. The s suffix makes a std::string
// whose size counts every inner zero, so the size check in the drag test includes them.
const AnsiString kTwoPaths = "/home/me/Videos/one.mp4\0/home/me/Videos/two \xC3\xA9.mkv\0\0"s;

// Lindex -1 asks for all of the data, and there is no target device. The defaults ask for a global
// memory block of the content aspect, the only pairing the cases below see accepted.
FORMATETC Request(UINT format, DWORD tymed = TYMED_HGLOBAL, DWORD aspect = DVASPECT_CONTENT) {
  return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, aspect, -1, tymed};
}

// The block's bytes, checked to start with a narrow DROPFILES header.
std::string ReadBlock(HGLOBAL block) {
  // The whole block is copied out before unlocking, so the header and the text after it can be
  // checked on a plain string.
  const SIZE_T size = GlobalSize(block);
  EXPECT_GE(size, sizeof(DROPFILES));
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  std::string copy(bytes, size);
  GlobalUnlock(block);
  DROPFILES header;
  std::memcpy(&header, copy.data(), sizeof header);
  // 20 is sizeof(DROPFILES) (4 + 8 + 4 + 4), so the text starts right after the header. fWide
  // being 0 means the names are narrow bytes, not UTF-16.
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_EQ(header.pt.x, 0);
  EXPECT_EQ(header.pt.y, 0);
  EXPECT_EQ(header.fNC, 0);
  EXPECT_EQ(header.fWide, 0);
  return copy;
}

TEST(FileDrop, GetDataHandsTheTextAfterA20ByteHeaderForItsOwnFormatOnly) {
  // The text is 10 bytes with a zero after "ab", so the block checked below is 20 + 10 + 1 = 31
  // bytes, with the header's first byte holding 0x14.
  auto* drop = new TFileDrop("ab\0cdefghi"s, "Timeline Transition");
  EXPECT_EQ(drop->Format(), RegisterClipboardFormatA("Timeline Transition"));
  FORMATETC request = Request(drop->Format());
  STGMEDIUM medium{};
  ASSERT_EQ(drop->GetData(&request, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  const std::string block = ReadBlock(medium.hGlobal);
  // 20 + 10 + 1 bytes; the zero inside the text is copied like any other byte.
  EXPECT_EQ(block, std::string(20, '\0').replace(0, 1, "\x14") + "ab\0cdefghi\0"s);
  ReleaseStgMedium(&medium);

  struct Case {
    FORMATETC request;
    HRESULT expected;
  };
  // Only the exact request is accepted. Adding a second medium or aspect bit to the right one is
  // refused, so the drop compares tymed and dwAspect for equality, not as masks, and refuses other
  // formats.
  const Case cases[] = {
      {Request(drop->Format()), S_OK},
      {Request(drop->Format(), TYMED_HGLOBAL | TYMED_ISTREAM), DV_E_FORMATETC},
      {Request(drop->Format(), TYMED_ISTREAM), DV_E_FORMATETC},
      {Request(drop->Format(), TYMED_HGLOBAL, DVASPECT_ICON), DV_E_FORMATETC},
      {Request(drop->Format(), TYMED_HGLOBAL, DVASPECT_CONTENT | DVASPECT_ICON), DV_E_FORMATETC},
      {Request(RegisterClipboardFormatA("Timeline Video File")), DV_E_FORMATETC},
      {Request(CF_TEXT), DV_E_FORMATETC},
  };
  for (const Case& c : cases) {
    FORMATETC request = c.request;
    SCOPED_TRACE(std::to_string(request.cfFormat) + "/" + std::to_string(request.tymed) + "/" +
                 std::to_string(request.dwAspect));
    EXPECT_EQ(drop->QueryGetData(&request), c.expected);
    STGMEDIUM out{};
    EXPECT_EQ(drop->GetData(&request, &out), c.expected);
    // After a refusal the medium must stay zeroed, so only the accepted medium is handed to
    // ReleaseStgMedium.
    if (c.expected == S_OK) ReleaseStgMedium(&out);
    else EXPECT_EQ(out.hGlobal, nullptr);
  }
  FORMATETC any = Request(drop->Format());
  EXPECT_EQ(drop->GetDataHere(&any, &medium), E_NOTIMPL);
  EXPECT_EQ(drop->GetCanonicalFormatEtc(&any, &any), E_NOTIMPL);
  EXPECT_EQ(drop->DAdvise(&any, 0, nullptr, nullptr), E_NOTIMPL);
  // The out pointer is set to a non-null junk value, so the check after it shows EnumDAdvise
  // clears it even though the call is not implemented.
  IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(&any);
  EXPECT_EQ(drop->EnumDAdvise(&advises), E_NOTIMPL);
  EXPECT_EQ(advises, nullptr);
  // Each test calls OleUninit before the final Release. The Release answering 0 shows that no
  // reference taken during the test was left behind.
  drop->OleUninit();
  EXPECT_EQ(drop->Release(), 0u);
}

TEST(FileDrop, QueryGetDataTracesBothFormatNumbers) {
  const std::filesystem::path log = std::filesystem::path(::testing::TempDir()) / "filedrop-trace.txt";
  std::filesystem::remove(log);
  // The log is pointed at a file in the test's temporary folder, so the lines written by
  // QueryGetData can be read back.
  ASSERT_EQ(QMLogInit(platform::Utf8ToUtf16(log.string()).c_str(), -1, 0, 0), 1);
  auto* drop = new TFileDrop("x", "Timeline Video File");
  FORMATETC request = Request(CF_TEXT);
  drop->QueryGetData(&request);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  const std::string own = std::to_string(drop->Format());
  // The next-to-last line ends in the requested format's number (CF_TEXT is 1) and the last line
  // ends in the drop's registered number. This shows QueryGetData traces the asked format first
  // and its own second.
  EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 1), "1");  // CF_TEXT
  EXPECT_EQ(lines.back().substr(lines.back().size() - own.size()), own);
  drop->OleUninit();
  drop->Release();
  std::filesystem::remove(log);
}

TEST(FileDrop, EnumeratesItsOneFormatAndAnswersForFewerThanAskedOrNone) {
  auto* drop = new TFileDrop("x", "Timeline Video File");
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(drop->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // The drop hands itself back as the enumerator, so the enumeration position lives in the drop.
  // The formats->Release at the end gives back the reference this call added, which is why the
  // last drop->Release still reaches 0.
  ASSERT_EQ(formats, static_cast<IEnumFORMATETC*>(drop));

  // A sentinel that no real entry has, so any write into an entry the enumerator should not touch
  // shows up.
  const FORMATETC untouched{0x7777, nullptr, 99, 99, 99};
  FORMATETC entries[3] = {untouched, untouched, untouched};
  // Starting at 42 shows that a count-0 call actively writes 0 into fetched.
  ULONG fetched = 42;
  // Count 0 writes nothing and fetches nothing.
  EXPECT_EQ(formats->Next(0, entries, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(entries[0].cfFormat, 0x7777);
  // Asking for three yields the one entry, S_FALSE, and leaves the rest alone.
  EXPECT_EQ(formats->Next(3, entries, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(entries[0].cfFormat, drop->Format());
  EXPECT_EQ(entries[0].ptd, nullptr);
  EXPECT_EQ(entries[0].dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(entries[0].lindex, 0);
  EXPECT_EQ(entries[0].tymed, TYMED_HGLOBAL);
  EXPECT_EQ(entries[1].cfFormat, 0x7777);
  // Exhausted until Reset.
  EXPECT_EQ(formats->Next(1, entries, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(formats->Skip(1), S_FALSE);
  EXPECT_EQ(formats->Reset(), S_OK);
  // With a count of 1, a null fetched pointer is accepted, and the entry is there again after
  // Reset.
  EXPECT_EQ(formats->Next(1, entries, nullptr), S_OK);
  // Asking for none starts over as Reset does, still writing nothing.
  entries[0].cfFormat = 0x7777;
  EXPECT_EQ(formats->Next(0, entries, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(entries[0].cfFormat, 0x7777);
  EXPECT_EQ(formats->Next(1, entries, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  IEnumFORMATETC* clone = formats;
  // The clone pointer is preset to a live value, so the check after it shows it is cleared on
  // E_NOTIMPL.
  EXPECT_EQ(formats->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  formats->Release();

  IEnumFORMATETC* none = formats;
  EXPECT_EQ(drop->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);
  none = formats;
  // A direction that is neither DATADIR_GET nor DATADIR_SET gets S_FALSE rather than E_NOTIMPL,
  // and the out pointer is still cleared.
  EXPECT_EQ(drop->EnumFormatEtc(7, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  drop->OleUninit();
  EXPECT_EQ(drop->Release(), 0u);
}

TEST(FileDrop, AnswersTheDragLoopAndItsInterfaces) {
  auto* drop = new TFileDrop("x", "Timeline Video File");
  struct Case {
    BOOL escape;
    DWORD keys;
    HRESULT expected;
  };
  // Holding the left button continues whatever the modifiers are. Releasing it drops, even with
  // Shift held. Escape or any right-button press cancels, even while the left button is still
  // down.
  const Case cases[] = {
      {FALSE, MK_LBUTTON, S_OK},
      {FALSE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, S_OK},
      {FALSE, 0, DRAGDROP_S_DROP},
      {FALSE, MK_SHIFT, DRAGDROP_S_DROP},
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},  // pressing the right button cancels
      {FALSE, MK_RBUTTON, DRAGDROP_S_CANCEL},
  };
  for (const Case& c : cases) EXPECT_EQ(drop->QueryContinueDrag(c.escape, c.keys), c.expected) << c.keys;
  EXPECT_EQ(drop->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);

  const IID* iids[] = {&IID_IUnknown, &IID_IDataObject, &IID_IDropSource, &IID_IEnumFORMATETC};
  for (const IID* iid : iids) {
    void* object = nullptr;
    ASSERT_EQ(drop->QueryInterface(*iid, &object), S_OK);
    // QueryInterface added a reference for each interface. It is given back through the IUnknown
    // reached via IDataObject, since a direct cast to IUnknown would be ambiguous across the
    // drop's several interface bases.
    static_cast<IUnknown*>(static_cast<IDataObject*>(drop))->Release();
  }
  void* object = drop;
  // The pointer is preset to the drop, so the check after it shows a refused interface clears the
  // out pointer.
  EXPECT_EQ(drop->QueryInterface(IID_IDropTarget, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  drop->OleUninit();
  EXPECT_EQ(drop->Release(), 0u);
}

// A data object whose memory runs out.
class StarvedFileDrop : public TFileDrop {
 public:
  using TFileDrop::TFileDrop;

 protected:
  // A null block makes GetData take its out-of-memory path without exhausting real memory.
  HGLOBAL AllocateBlock(SIZE_T) override { return nullptr; }
};

// Counts the releases of a medium's owner.
struct MediumOwner : IUnknown {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // Release only counts down and never deletes, because the owner lives on the test's stack.
  ULONG Release() override { return --references; }
  ULONG references = 1;
};

TEST(FileDrop, FailedAllocationIsOutOfMemoryAndMediaHandedOverAreFreed) {
  auto* starved = new StarvedFileDrop("x", "Timeline Video File");
  FORMATETC request = Request(starved->Format());
  STGMEDIUM medium{};
  EXPECT_EQ(starved->GetData(&request, &medium), E_OUTOFMEMORY);
  EXPECT_EQ(medium.hGlobal, nullptr);
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  starved->OleUninit();
  starved->Release();

  auto* drop = new TFileDrop("x", "Timeline Video File");
  MediumOwner owner;
  // Starting at 2 makes a release on taking ownership visible as a fall to 1, while the count
  // never reaches 0.
  owner.references = 2;
  STGMEDIUM handed{TYMED_HGLOBAL, {}, &owner};
  handed.hGlobal = GlobalAlloc(GHND, 8);
  // When fRelease is FALSE the medium stays the caller's, so the owner is not released.
  EXPECT_EQ(drop->SetData(&request, &handed, FALSE), S_OK);
  EXPECT_EQ(owner.references, 2u);  // still the caller's
  // When fRelease is TRUE the drop takes the medium. It releases pUnkForRelease and marks the
  // caller's medium as TYMED_NULL.
  EXPECT_EQ(drop->SetData(&request, &handed, TRUE), S_OK);
  EXPECT_EQ(owner.references, 1u);  // taken over and released
  EXPECT_EQ(handed.tymed, TYMED_NULL);
  // Without an owner the block itself is freed.
  HGLOBAL block = GlobalAlloc(GHND, 8);
  STGMEDIUM bare{TYMED_HGLOBAL, {}, nullptr};
  bare.hGlobal = block;
  EXPECT_EQ(drop->SetData(&request, &bare, TRUE), S_OK);
  // GlobalSize answers 0 for a handle that has been freed, which shows the drop freed the bare
  // block itself.
  EXPECT_EQ(GlobalSize(block), 0u);
  drop->OleUninit();
  drop->Release();
}

// The timeline's side of a drop, as the timeline engine takes it: the registered format,
// the block read and released.
class TimelineTarget : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // A stack object: RegisterDragDrop's AddRef and RevokeDragDrop's Release must balance, which is
  // checked at the end of the test.
  ULONG Release() override { return --references; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC request = Request(RegisterClipboardFormatA("Timeline Video File"));
    // Acceptance is decided once, on entry, by asking for the timeline's registered format.
    // DragOver only repeats the answer.
    accepted = data->QueryGetData(&request) == S_OK;
    *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    IEnumFORMATETC* formats = nullptr;
    FORMATETC entry{};
    if (data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK) {
      // The request comes from the enumerator's first entry (lindex 0), so that entry itself must
      // be accepted by GetData. If enumeration fails, the zeroed entry is refused and block stays
      // empty, which fails the size check.
      formats->Next(1, &entry, nullptr);
      formats->Release();
    }
    STGMEDIUM medium{};
    if (data->GetData(&entry, &medium) == S_OK) {
      block = ReadBlock(medium.hGlobal);
      ReleaseStgMedium(&medium);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  bool accepted = false;
  std::string block;
  ULONG references = 1;
};

LRESULT LibraryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Set inside LibraryProc while the drag runs and read by the test afterwards. The start values
// match no drag outcome, so a drag that never ran fails the checks.
HRESULT g_dragResult = E_FAIL;
DWORD g_dragEffect = 0xDEAD;

// The library view: a press starts the drag of its two selected sources, as the main window
// does it.
LRESULT LibraryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only a left-button press starts a drag; every other message gets the default handling.
  if (msg != WM_LBUTTONDOWN) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto* drop = new TFileDrop(kTwoPaths, "Timeline Video File");
  // The null SetData call repeats the main window's sequence before a drag. The drag that follows
  // must still deliver the full block.
  drop->SetData(nullptr, nullptr, FALSE);
  platform::testing::Watchdog watchdog(std::chrono::seconds(20));
  // The drop serves both as the data object and as the drop source. DoDragDrop runs its own loop
  // and returns only when the drag drops or is cancelled.
  g_dragResult = DoDragDrop(drop, drop, DROPEFFECT_COPY, &g_dragEffect);
  drop->OleUninit();
  drop->Release();
  return 0;
}

TEST(FileDrop, ADragBetweenTwoWindowsDeliversTheHeaderAndBothPaths) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = LibraryProc;
  wc.lpszClassName = u"FileDropLibrary";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // The same WNDCLASSW is reused. The timeline window needs no procedure of its own because it
  // takes drops through the registered IDropTarget.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"FileDropTimeline";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND library = CreateWindowExW(0, u"FileDropLibrary", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
  // The library covers x 0 to 200 and the timeline covers x 300 to 600 at y 0 to 100, so the drag
  // from (50, 50) to (400, 50) starts in the library and ends on the timeline.
  HWND timeline = CreateWindowExW(0, u"FileDropTimeline", u"", WS_POPUP | WS_VISIBLE, 300, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
  ASSERT_TRUE(library && timeline);
  // OLE must be initialised on this thread before RegisterDragDrop and before the drag starts.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  TimelineTarget target;
  ASSERT_EQ(RegisterDragDrop(timeline, &target), S_OK);

  // The press reaches LibraryProc, which stays inside DoDragDrop while the later moves and the
  // release pass through its loop. RunUntilIdle then drains whatever is left.
  Drag(POINT{50, 50}, POINT{400, 50}, 3);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(g_dragResult, DRAGDROP_S_DROP);
  EXPECT_EQ(g_dragEffect, DROPEFFECT_COPY);
  EXPECT_TRUE(target.accepted);
  // 20 header bytes, plus kTwoPaths with its inner zeros and the list's closing zero, plus the one
  // zero the drop appends after any text.
  ASSERT_EQ(target.block.size(), 20 + kTwoPaths.size() + 1);
  // The names after the header, each ending in a zero, the list in one more.
  std::vector<std::string> names;
  // Each step skips a name and its zero. The walk stops at the list's closing zero, which reads as
  // an empty name.
  for (size_t at = 20; target.block[at] != '\0'; at += names.back().size() + 1)
    names.emplace_back(target.block.c_str() + at);
  EXPECT_EQ(names, (std::vector<std::string>{"/home/me/Videos/one.mp4", "/home/me/Videos/two \xC3\xA9.mkv"}));

  EXPECT_EQ(RevokeDragDrop(timeline), S_OK);
  // Revoking gave back the reference RegisterDragDrop took, so the count is back at its start.
  EXPECT_EQ(target.references, 1u);
  OleUninitialize();
  DestroyWindow(timeline);
  DestroyWindow(library);
}

}  // namespace
