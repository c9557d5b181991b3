/*
 * Implements the menu model declared beside it. The constructor creates the menu manager, title
 * list and menu data and links them. Designer calls go to whichever page the manager reports as
 * current, and the designer window is refreshed after each change. A title's thumbnail is the
 * user's recorded picture while it still exists; otherwise it is a first picture made through a
 * temporary video decoder, and failing that the clip's picture. A key list, kept in step with
 * title inserts and removals, records which titles show their own made picture. The preview
 * player's track decoders are released after the player stops and before new ones are made, and
 * templates come from a name-ordered recursive walk over INI files.
 */
#include "program/engine/Menu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_DVDMenuData/DVDMenuDataApi.h"
#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_ImageProc/QM_ImageProc.h"
#include "engines/QM_MenuDesigner/MenuDesignerApi.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_MenuPreviewer/MenuPreviewerApi.h"
#include "engines/TracksDecoder/TracksDecoderApi.h"
#include "platform/gdi/PictureReader.h"
#include "platform/gdi/ShownPictureCap.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/FindFile.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/WinUser.h"
#include "program/core/IniUtils.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/DataProcessLibrary.h"
#include "program/engine/DibImage.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "vcl/WinControl.h"

namespace uMenu {

// These checks let GetCurrentTextItem copy the engine's item into the program's type byte for
// byte; a change to either layout stops the build instead of silently shifting fields.
static_assert(sizeof(TMenuTextItem) == sizeof(MDTextItem));
static_assert(offsetof(TMenuTextItem, FontName) == offsetof(MDTextItem, fontName));
static_assert(offsetof(TMenuTextItem, FontSize) == offsetof(MDTextItem, fontSize));
static_assert(offsetof(TMenuTextItem, Color) == offsetof(MDTextItem, color));

namespace {

// The preview player's track decoders: square-pixel pictures at the disc's display aspect.
constexpr int32_t kPreviewWidth = 360;
// Both widths share the 270-line height: 480 x 270 is 16:9 and 360 x 270 is 4:3, so
// PlayTimelineDocument picks the width from the wide-screen flag. The rate works out to about
// 29.97 pictures a second.
constexpr int32_t kPreviewWideWidth = 480;
constexpr int32_t kPreviewHeight = 270;
constexpr double kPreviewFrameRate = 30000.0 / 1001;
constexpr int32_t kPreviewSampleRate = 48000;
constexpr int32_t kPreviewChannels = 2;

// Text read back from the engines: a zeroed buffer, the text up to its first 0.
constexpr int32_t kAudioPathUnits = 512;

// Attributes a listed file may carry: read-only, hidden, system, volume, folder and archive;
// or exactly archive plus compressed.
constexpr DWORD kPlainFileAttributes = 0x3F;
constexpr DWORD kCompressedArchive = 0x820;

// Reads from the pointer up to its first 0, so each caller hands it a buffer that was zeroed or
// given a final 0.
WideString UpToFirstZero(const char16_t* buffer) { return WideString(buffer); }

// Names in the order a person reads them: letters compared without case first, so "sea10"
// still follows "Sea1"; names equal that way keep a fixed order.
bool NameBefore(const WideString& a, const WideString& b) {
  // Only ASCII A to Z fold to lower case; other letters compare by code unit. Trace: "Sea1"
  // against "sea10" matches on four folded units, then the shorter name wins. "Sea" against "sea"
  // folds equal at equal length, so the plain comparison puts "Sea" first because 'S' is below
  // 's'.
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Closes a folder search on every way out.
class FolderSearch {
 public:
  // m_data is declared before m_handle, so it exists when the first search writes into it; when
  // Found is false, FindFilesRecursive returns without calling Next.
  explicit FolderSearch(const WideString& pattern) : m_handle(WideFindFirstFile(pattern.c_str(), m_data)) {}
  ~FolderSearch() {
    if (m_handle != INVALID_HANDLE_VALUE) FindClose(m_handle);
  }
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;
  bool Found() const { return m_handle != INVALID_HANDLE_VALUE; }
  const WIN32_FIND_DATAW& Entry() const { return m_data; }
  bool Next() { return WideFindNextFile(m_handle, m_data); }

 private:
  WIN32_FIND_DATAW m_data{};
  HANDLE m_handle;
};

// A copy of one search result, so the search can close before entries are sorted and sub-folders
// searched; only one folder search is open at a time, however deep the walk goes.
struct FolderEntry {
  WideString name;
  DWORD attributes;
  uint64_t size;
};

// Why the menu engine cannot take `file` as a page's picture, in the current language; empty
// when it can.
WideString PictureFault(const WideString& file) {
  int32_t width = 0, height = 0;
  // Any answer other than the four named ones is reported as not a picture; the too-large sentence
  // carries the width and height the check filled in.
  switch (MDCheckPicture(file.c_str(), &width, &height)) {
    case kMDPictureLoads: return {};
    case kMDPictureMissing: return LanguageText(u"INF_MenuPicture_Missing");
    case kMDPictureDamaged: return LanguageText(u"INF_MenuPicture_Damaged");
    case kMDPictureTooLarge: return LanguageFormat(u"INF_MenuPicture_TooLarge", {width, height});
    default: return LanguageText(u"INF_MenuPicture_NotAPicture");
  }
}

}  // namespace

// On success refusal is emptied, so one string can be reused across checks.
bool CheckBackgroundPicture(const WideString& file, WideString& refusal) {
  const WideString fault = PictureFault(file);
  refusal = fault.empty() ? WideString() : LanguageFormat(u"INF_MenuBackgroundRefused", {file, fault});
  return fault.empty();
}

// The imports are listed in the order TMenuCalls declares its fields, which this brace list relies
// on to fill each one.
TMenuCalls TMenuCalls::Linked() {
  return {::MDSetTemplatePath, ::MDSetFrameImage, ::MDSetButtonImage, ::TLSetTitleThumbnail,
          ::MTDVideoCreate,    ::MTDAudioCreate,  ::MTDVideoDestroy,  ::MTDAudioDestroy};
}

bool HasExtension(const WideString& fileName, const WideString& ext) {
  // The extension starts at the first dot, not the last, and case is kept. Trace with ext ".ini":
  // "blue.ini" matches, "blue.INI" does not, and "blue.v2.ini" gives ".v2.ini" and does not match.
  const size_t dot = fileName.find(u'.');
  const std::u16string_view extension =
      dot == WideString::npos ? std::u16string_view() : std::u16string_view(fileName).substr(dot);
  return extension == std::u16string_view(ext);
}

void FindFilesRecursive(std::vector<WideString>& list, const WideString& folder, const WideString& ext) {
  std::vector<FolderEntry> entries;
  {
    FolderSearch search(folder + u"/*.*");
    if (!search.Found()) return;
    do {
      const WIN32_FIND_DATAW& data = search.Entry();
      // The size joins the two 32-bit halves: high 1 and low 5 give 4,294,967,301 bytes.
      entries.push_back({WideString(data.cFileName), data.dwFileAttributes,
                         (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
    } while (search.Next());
  }
  // The file system lists a folder in no particular order; templates are shown by name.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  for (const FolderEntry& entry : entries) {
    // The current and parent entries would recurse without end; folders are searched where they
    // fall in name order, before files that sort after them.
    if (entry.name == u"." || entry.name == u"..") continue;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      FindFilesRecursive(list, folder + u"/" + entry.name, ext);
      continue;
    }
    // "Normal" is how the system marks a file that has no other attribute.
    const DWORD attributes = entry.attributes == FILE_ATTRIBUTE_NORMAL ? 0 : entry.attributes;
    // A file passes when it has no attribute outside the plain set, or carries exactly the
    // compressed-archive pair; compressed without archive, for instance, is left out.
    const bool plain = (attributes & ~kPlainFileAttributes) == 0 || attributes == kCompressedArchive;
    // An empty file describes nothing; the folder's other files still count.
    if (plain && HasExtension(entry.name, ext) && entry.size > 0) list.push_back(folder + u"/" + entry.name);
  }
}

TMenu::TMenu(HWND notifyWnd, HWND previewWnd, TMenuTemplateView* templateView, WideString templateFolder,
             TMenuCalls calls)
    : TemplateView(templateView),
      NotifyWnd(notifyWnd),
      PreviewWnd(previewWnd),
      m_templateFolder(std::move(templateFolder)),
      m_calls(calls) {
  // An empty folder argument falls back to the templates folder beside the program; a given folder
  // is used as is.
  if (m_templateFolder.empty())
    m_templateFolder = platform::Utf8ToUtf16(platform::ProgramFolder()) + u"/templates";
  MenuMgr = MGCreateMenuMgr();
  TitleList = TLCreate();
  MenuData = MTCreateMenuData();
  // The title list is attached before the menu data; the preview player is made last, once
  // PreviewWnd and NotifyWnd are set.
  MGSetTitleList(MenuMgr, TitleList);
  MGSetMenuData(MenuMgr, MenuData);
  CreatePreviewPlayer();
}

// Teardown runs previewer, title list, manager, then player, then decoders, so the player is
// stopped and destroyed before the decoders it reads from. The menu data is not destroyed here.
// Each handle is zeroed after release.
TMenu::~TMenu() {
  if (Previewer != 0) MPDestroy(Previewer);
  Previewer = 0;
  if (TitleList != 0) TLRlease(TitleList);
  TitleList = 0;
  if (MenuMgr != 0) MGDestroyMenuMgr(MenuMgr);
  MenuMgr = 0;
  if (Player != 0) {
    VPStop(Player);
    VPDestroy(Player);
  }
  Player = 0;
  PlayerView = 0;
  if (VideoDecoder != 0) m_calls.MTDVideoDestroy(VideoDecoder);
  VideoDecoder = 0;
  if (AudioDecoder != 0) m_calls.MTDAudioDestroy(AudioDecoder);
  AudioDecoder = 0;
}

void TMenu::CreatePreviewPlayer() {
  RECT rect{};
  // The player's view takes the preview window's client area as it is when the object is built.
  GetClientRect(PreviewWnd, &rect);
  Player = VPCreate();
  PlayerView = VPCreateView(Player, PreviewWnd, &rect, nullptr);
  VPSetCallBack(Player, NotifyWnd);
}

void TMenu::CreateDesignWindow(TWinControl* parent, HWND notifyWnd) {
  if (MenuMgr == 0 || !parent) return;
  // The notify window is registered before the designer window is created and first updated; that
  // window fills the parent at the parent's size at this call.
  MGRegisterMsgHwnd(MenuMgr, notifyWnd);
  MGCreateMDWindow(MenuMgr, parent->Handle(), 0, 0, parent->Width(), parent->Height());
  MGUpdateMDWindow(MenuMgr);
}

void TMenu::CreatePreviewer(TWinControl* control, HWND notifyWnd) {
  if (!control) return;
  // The previewer covers the control at its size at this call; it shows menu data only once
  // AttachPreviewer has run.
  Previewer = MPCreate(control->Handle(), 0, 0, control->Width(), control->Height());
  MPRegisterMsgHwnd(Previewer, notifyWnd);
}

void TMenu::AttachPreviewer() {
  if (MenuData != 0) MPSetMenuData(Previewer, MenuData);
}

HWND TMenu::PreviewerWindow() const { return Previewer != 0 ? MPGetHwnd(Previewer) : nullptr; }

void TMenu::SetWideScreen(bool wide) {
  m_wide = wide;
  // The flag is kept even without a manager, because PlayTimelineDocument reads it to size the
  // preview picture.
  if (MenuMgr != 0) MGSetWideScreen(MenuMgr, wide ? 1 : 0);
}

TEngineHandle TMenu::CurrentPage() const { return MenuMgr != 0 ? MGGetCurrentPage(MenuMgr) : 0; }

void TMenu::UpdateDesigner() const {
  if (MenuMgr != 0) MGUpdateMDWindow(MenuMgr);
}

void TMenu::NextPage() {
  if (MenuMgr != 0) MGNextMenuPage(MenuMgr);
}

// False both without a manager and when the manager answers 0.
bool TMenu::PrevPage() { return MenuMgr != 0 && MGPrevMenuPage(MenuMgr) != 0; }

int32_t TMenu::PageCount() const { return MenuMgr != 0 ? MGGetPageCount(MenuMgr) : 0; }

// Without a manager the answer is -1, apart from any page index.
int32_t TMenu::CurrentPageIndex() const { return MenuMgr != 0 ? MGGetCurrentPageIndex(MenuMgr) : -1; }

TMenuButtonState TMenu::GetButtonState() const {
  // Zero-filled first, so without a manager every button reads as absent.
  TMenuButtonState state{};
  if (MenuMgr != 0) MGGetButtonState(MenuMgr, state.Values);
  return state;
}

int32_t TMenu::GetCurFrameTotalIndex() const { return MenuMgr != 0 ? MGGetCurFrameTotalIndex(MenuMgr) : -1; }

void TMenu::SetFocusItem(int32_t item) {
  if (MenuMgr != 0) MGSetMDFocus(MenuMgr, item, 0);
}

void TMenu::SetTemplatePath(const WideString& folder) {
  // Like the designer calls below, the page is fetched at call time and nothing reaches the engine
  // when the manager has none.
  if (const TEngineHandle page = CurrentPage()) m_calls.MDSetTemplatePath(page, folder.c_str());
}

bool TMenu::SetBackgroundPicture(const WideString& file, WideString* refusal) {
  if (refusal) refusal->clear();
  if (file.empty()) return false;
  WideString why;
  // The picture is checked before the page sees it, so a refused file keeps the current background
  // and skips the designer update. Trace: a missing file returns false with the missing-file
  // sentence in refusal.
  if (!CheckBackgroundPicture(file, why)) {
    if (refusal) *refusal = why;
    return false;
  }
  const TEngineHandle page = CurrentPage();
  // True only when a page exists and the designer accepted the file; once the check passed, the
  // designer is refreshed either way.
  const bool taken = page != 0 && MDSetBackgndPicture(page, file.c_str()) != 0;
  UpdateDesigner();
  return taken;
}

void TMenu::SetBackgroundAudio(const WideString& file) {
  if (const TEngineHandle page = CurrentPage()) MDSetBackgndAudio(page, file.c_str());
}

WideString TMenu::GetBackgroundAudio() const {
  // The buffer is zeroed and its size passed to the engine, so with no page the result is empty.
  char16_t buffer[kAudioPathUnits] = {};
  if (const TEngineHandle page = CurrentPage()) MDGetBackgndAudio(page, buffer, kAudioPathUnits);
  return UpToFirstZero(buffer);
}

WideString TMenu::GetPageAudio(int32_t index) const {
  char16_t buffer[kAudioPathUnits] = {};
  // Asks the menu data for a page by index rather than the manager's current page, so any page's
  // audio can be read; an index with no page gives empty text.
  if (MenuData != 0)
    if (const TEngineHandle page = MTGetMenuPage(MenuData, index)) MTGetMenuPageAudio(page, buffer, kAudioPathUnits);
  return UpToFirstZero(buffer);
}

void TMenu::ApplyMenuPicture(int32_t mode) {
  if (!TemplateView) return;
  // Nothing selected in the view means nothing to apply.
  const int index = TemplateView->ItemIndex();
  if (index < 0) return;
  const WideString fileName = TemplateView->ItemFileName(index);
  const TEngineHandle page = CurrentPage();
  // Each mode acts only when the kind set through SetPictureKind matches the list the user is in;
  // a mismatch returns before the designer update.
  switch (mode) {
    case 0: {
      if (PictureKind != 0) return;
      // Templates are named by folder: the file name is cut at the position WideLastDelimiter
      // gives for its last backslash, slash or colon, and the text before it goes to the page.
      const int last = WideLastDelimiter(u"\\/:", fileName);
      if (page) m_calls.MDSetTemplatePath(page, fileName.substr(0, static_cast<size_t>(last)).c_str());
      break;
    }
    case 1:
      if (PictureKind != 1) return;
      if (page) m_calls.MDSetFrameImage(page, -1, fileName.c_str());
      break;
    case 2:
      // Kinds 2 to 4 map to buttons 0 to 2: kind 3, the play button, goes to button 1. Other kinds
      // in this mode still refresh the designer.
      if (page && PictureKind >= 2 && PictureKind <= 4)
        m_calls.MDSetButtonImage(page, PictureKind - 2, fileName.c_str());
      break;
    default:
      return;
  }
  UpdateDesigner();
}

void TMenu::AddTextItem() {
  if (const TEngineHandle page = CurrentPage()) MDAddTextItem(page);
  UpdateDesigner();
}

TMenuTextItem TMenu::GetCurrentTextItem() const {
  MDTextItem item{};
  if (const TEngineHandle page = CurrentPage()) MDGetCurrentTextItem(page, &item);
  TMenuTextItem copy{};
  // A byte copy, valid because of the layout checks at the top of this file; with no page the
  // zero-filled item comes back.
  std::memcpy(&copy, &item, sizeof copy);
  return copy;
}

void TMenu::SetTextContent(const WideString& text) {
  if (const TEngineHandle page = CurrentPage()) MDSetTextContent(page, text.c_str());
  UpdateDesigner();
}

void TMenu::SetTextFont(const WideString& name) {
  if (name.empty()) return;
  if (const TEngineHandle page = CurrentPage()) MDSetTextFont(page, name.c_str());
  UpdateDesigner();
}

void TMenu::SetTextFontSize(int32_t size) {
  // Zero and negative sizes are ignored, like empty font names above, before any engine call or
  // designer update.
  if (size <= 0) return;
  if (const TEngineHandle page = CurrentPage()) MDSetTextFontSize(page, size);
  UpdateDesigner();
}

void TMenu::SetTextColor(uint32_t color) {
  if (const TEngineHandle page = CurrentPage()) MDSetTextColor(page, color);
  UpdateDesigner();
}

void TMenu::SetTextStyle(int32_t style, bool on) {
  // Styles outside the bold-to-strike-out range are dropped; the engine is given -1 for on and 0
  // for off.
  if (style < kMenuTextBold || style > kMenuTextStrikeOut) return;
  if (const TEngineHandle page = CurrentPage()) MDSetTextStyle(page, style, on ? -1 : 0);
  UpdateDesigner();
}

int32_t TMenu::GetSupportFontCount() const { return MDGetSupportFontCount(); }

WideString TMenu::GetSupportFontName(int32_t index) const {
  char16_t buffer[kMenuFontNameUnits] = {};
  MDGetSupportFontName(index, buffer);
  // The engine is given no buffer size, so the last unit is forced to 0; a name filling the buffer
  // comes back one unit short.
  buffer[kMenuFontNameUnits - 1] = 0;
  return UpToFirstZero(buffer);
}

void TMenu::InsertTitle(int32_t index) {
  if (TitleList == 0) return;
  // The key list follows the engine's answer, not the requested index; a negative place or one
  // past the known keys leaves the keys alone, and SetTitleFrame grows them later.
  const int32_t at = TLInsertTitle(TitleList, index);
  if (at >= 0 && static_cast<size_t>(at) <= m_frameKeys.size())
    m_frameKeys.insert(m_frameKeys.begin() + at, WideString());
}

void TMenu::RemoveTitle(int32_t index) {
  if (TitleList == 0) return;
  // The key is removed with its title, so keys of later titles shift down with them. The recorded
  // path is overwritten with a single space before the engine removes the title.
  if (index >= 0 && static_cast<size_t>(index) < m_frameKeys.size()) m_frameKeys.erase(m_frameKeys.begin() + index);
  TLSetTitleThumbnailPath(TitleList, index, u" ");
  TLRemoveTitle(TitleList, index);
  UpdateDesigner();
}

void TMenu::SetTitleThumbnail(int32_t index, const WideString& path) {
  WideString file = path;
  // A picture the user chose for the title earlier wins over the clip's thumbnail. The buffer
  // holds the longest path the system has, so a held path is never cut short.
  if (TitleList != 0) {
    std::vector<char16_t> held(PATH_MAX + 1, 0);
    TLGetTitleThumbnailPath(TitleList, index, held.data(), static_cast<int32_t>(held.size()));
    const WideString heldPath(held.data());
    if (!heldPath.empty() && WideFileExists(heldPath)) file = heldPath;
  }
  LoadTitlePicture(index, file);
  // The title no longer shows a picture made by SetTitleFrame, so its key is emptied; a title past
  // the key list has none to clear.
  if (index >= 0 && static_cast<size_t>(index) < m_frameKeys.size()) m_frameKeys[static_cast<size_t>(index)].clear();
  // The designer reads the title list's pictures when it is updated.
  UpdateDesigner();
}

WideString TMenu::TitleFrameKey(int32_t index) const {
  // Out-of-range and never-set indices read as empty, the same as a title showing another picture.
  return index >= 0 && static_cast<size_t>(index) < m_frameKeys.size() ? m_frameKeys[static_cast<size_t>(index)]
                                                                       : WideString();
}

namespace {

// The size a title's own picture is made at: the shape of `clipPicture` within 480 x 360.
void TitleFrameSize(const WideString& clipPicture, int32_t& width, int32_t& height) {
  constexpr int32_t kMostWidth = 480, kMostHeight = 360;
  // 4:3 stands when there is no clip picture, it does not load, or it has no size.
  double aspect = 4.0 / 3.0;
  const TEngineHandle image = DICreate();
  {
    namespace picture = platform::picture;
    // The cap applies only while this block runs; the image handle is destroyed after it.
    picture::ScopedPictureCap cap(picture::kMaxShownPictureSide, picture::kMaxShownPicturePixels);
    if (!clipPicture.empty() && DILoadImage(image, clipPicture.c_str()) != 0 && DIGetWidth(image) > 0 &&
        DIGetHeight(image) > 0)
      aspect = static_cast<double>(DIGetWidth(image)) / DIGetHeight(image);
  }
  DIDestroy(image);
  // The clamp keeps extreme shapes from giving a tiny or runaway side.
  aspect = std::clamp(aspect, 1.0 / 8, 8.0);
  // Rounds to an even count of at least 16. Trace: a 720 x 480 clip has aspect 1.5, not below
  // 480/360, so width 480 and height even(320) = 320; a 1:8 clip gets height 360 and width
  // even(45) = 46.
  auto even = [](double value) { return std::max<int32_t>(16, static_cast<int32_t>(std::lround(value / 2)) * 2); };
  if (aspect >= static_cast<double>(kMostWidth) / kMostHeight) {
    width = kMostWidth;
    height = even(kMostWidth / aspect);
  } else {
    height = kMostHeight;
    width = even(kMostHeight * aspect);
  }
}

}  // namespace

void TMenu::SetTitleFrame(int32_t index, TEngineHandle document, const WideString& clipPicture, const WideString& key) {
  // Negative indices are refused here because the key list is indexed and grown below.
  if (TitleList == 0 || index < 0) return;
  // A picture the user chose for the title wins over the title's own.
  std::vector<char16_t> held(PATH_MAX + 1, 0);
  TLGetTitleThumbnailPath(TitleList, index, held.data(), static_cast<int32_t>(held.size()));
  const WideString heldPath(held.data());
  // A held picture goes through SetTitleThumbnail, which checks it again, loads it and empties the
  // key; nothing is made.
  if (!heldPath.empty() && WideFileExists(heldPath)) {
    SetTitleThumbnail(index, heldPath);
    return;
  }
  bool made = false;
  int32_t width = 0, height = 0;
  TitleFrameSize(clipPicture, width, height);
  // The title's first picture, through a picture processor over the title's own video: a
  // processor that has shown nothing saves the first picture it reads.
  if (const TEngineHandle video = m_calls.MTDVideoCreate(document, width, height, kPreviewFrameRate, kMTDPreview)) {
    WideString stem;
    // The temporary name serves as a stem: the picture is written to it plus .bmp, and both files
    // are deleted whether or not the snapshot or load worked.
    WideGetTempFileName(WideGetTempPath(), u"ttl", 0, stem);
    if (!stem.empty()) {
      const WideString picture = stem + u".bmp";
      if (const TEngineHandle processor = DataProcessLibrary.CreateVideoProcessor(video, 0, -1.0)) {
        // Made needs both a saved snapshot and a title-list load; the processor is destroyed
        // before the decoder it reads from.
        made = DataProcessLibrary.SaveSnapshot(processor, picture.c_str(), 0, false) && LoadTitlePicture(index, picture);
        DataProcessLibrary.DestroyVideoProcessor(processor);
      }
      DeleteFileW(picture.c_str());
      DeleteFileW(stem.c_str());
    }
    m_calls.MTDVideoDestroy(video);
  }
  // Any failure, including no decoder or no temporary name, falls back to the clip picture, which
  // also empties the key.
  if (!made) {
    SetTitleThumbnail(index, clipPicture);
    return;
  }
  // The list grows with empty keys up to this title, so titles never given a key read as empty.
  if (static_cast<size_t>(index) >= m_frameKeys.size()) m_frameKeys.resize(static_cast<size_t>(index) + 1);
  m_frameKeys[static_cast<size_t>(index)] = key;
  UpdateDesigner();
}

bool TMenu::SetTitlePicture(int32_t index, const WideString& file, WideString& refusal) {
  refusal.clear();
  // The picture is loaded first and its path recorded only once it shows, so a refused file leaves
  // both thumbnail and recorded path unchanged.
  if (!LoadTitlePicture(index, file)) {
    WideString why;
    // The menu engine's check names what is wrong; a picture it takes that the title's own
    // loader still refuses is unreadable all the same.
    if (CheckBackgroundPicture(file, why)) why = LanguageText(u"INF_MenuPicture_Damaged");
    else why = PictureFault(file);
    refusal = LanguageFormat(u"INF_MenuTitlePictureRefused", {file, why});
    return false;
  }
  SetTitleThumbnailPath(index, file);
  UpdateDesigner();
  return true;
}

bool TMenu::LoadTitlePicture(int32_t index, const WideString& file) {
  if (file.empty()) return false;
  const WideString ext = WideExtractFileExt(file);
  // Only ASCII letters are raised, enough to match the bitmap extension in any case: "x.Bmp" takes
  // the bitmap path, "x.png" the engine loader.
  WideString upper = ext;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // A title's picture shows in a menu's frame: one far larger is refused before it decodes,
  // whatever its form.
  namespace picture = platform::picture;
  picture::ScopedPictureCap cap(picture::kMaxShownPictureSide, picture::kMaxShownPicturePixels);
  bool loaded = false;
  if (upper == u".BMP") {
    DibImage::TDibImage image;
    // A picture that does not load hands nothing over: the title keeps what it shows.
    loaded = image.LoadBmpFile(file);
    if (loaded && TitleList != 0)
      m_calls.TLSetTitleThumbnail(TitleList, index, image.GetBitmapInfoPtr(), image.GetBitsPtr());
  } else {
    // Other forms go through an image engine handle, destroyed after its bitmap info and bits were
    // handed over; without a title list the result still says whether the file loaded.
    const TEngineHandle image = DICreate();
    loaded = DILoadImage(image, file.c_str()) != 0;
    if (loaded && TitleList != 0)
      m_calls.TLSetTitleThumbnail(TitleList, index, DIGetBitmapInfo(image), DIGetBits(image));
    DIDestroy(image);
  }
  return loaded;
}

void TMenu::SetTitleThumbnailPath(int32_t index, const WideString& path) {
  if (TitleList != 0) TLSetTitleThumbnailPath(TitleList, index, path.c_str());
}

void TMenu::ReleaseTrackDecoders() {
  // The player lets go of the decoders before they are destroyed.
  if (Player != 0 && (VideoDecoder != 0 || AudioDecoder != 0)) ordinal_3(Player, 0, 0);
  if (VideoDecoder != 0) m_calls.MTDVideoDestroy(VideoDecoder);
  VideoDecoder = 0;
  if (AudioDecoder != 0) m_calls.MTDAudioDestroy(AudioDecoder);
  AudioDecoder = 0;
}

void TMenu::PlayTimelineDocument(TEngineHandle document, double length) {
  if (document == 0) return;
  // The decoders of a title played before would otherwise be overwritten and never released.
  if (Player != 0) VPStop(Player);
  ReleaseTrackDecoders();
  // Width follows the wide flag, 480 for 16:9 and 360 for 4:3, both 270 high; audio is two
  // channels at 48,000 samples a second.
  VideoDecoder = m_calls.MTDVideoCreate(document, m_wide ? kPreviewWideWidth : kPreviewWidth, kPreviewHeight,
                                        kPreviewFrameRate, kMTDPreview);
  AudioDecoder = m_calls.MTDAudioCreate(document, kPreviewSampleRate, kPreviewChannels);
  // The decoders are handed over before the play range is set, from 0 to length.
  ordinal_3(Player, VideoDecoder, AudioDecoder);
  VPSetPlayTime(Player, 0.0, length);
}

void TMenu::PlayPreview() {
  if (Player != 0) VPPlay(Player);
}

void TMenu::PausePreview() {
  if (Player != 0) VPPause(Player);
}

void TMenu::ResumePreview() {
  if (Player != 0) VPResume(Player);
}

void TMenu::StopPreview() {
  if (Player != 0) VPStop(Player);
  // Decoders are released only after the player stops; PlayTimelineDocument makes new ones for the
  // next title.
  ReleaseTrackDecoders();
}

void TMenu::LoadMenuTemplates(TMenuTemplateView* view, const WideString& section, const WideString& key) {
  if (!view) return;
  // The view is cleared before the batched update opens and before the folder is walked.
  view->Clear();
  std::vector<WideString> files;
  FindFilesRecursive(files, m_templateFolder, u".ini");
  // The view's update ends whatever happens while it is filled.
  struct Update {
    TMenuTemplateView* view;
    explicit Update(TMenuTemplateView* v) : view(v) { view->BeginUpdate(); }
    ~Update() { view->EndUpdate(); }
  } update(view);
  for (const WideString& file : files) {
    // An INI without the key reads as empty and is skipped; the picture it names is taken relative
    // to the INI's own folder, and captions are left empty.
    const WideString value = IniReadString(file, section, key, u"");
    // A description without the picture names nothing to show.
    if (value.empty()) continue;
    view->AddFile(u"", WideExtractFilePath(file) + value);
  }
}

// Takes height before width; a null view changes nothing.
void TMenu::SetViewThumbSize(TMenuTemplateView* view, int height, int width) {
  if (!view) return;
  view->SetThumbHeight(height);
  view->SetThumbWidth(width);
}

}  // namespace uMenu
