// The burn page's figures and the start of a job: the playing time, the free and needed space
// of the chosen target, the checks of the Start button, the disc check with the burner engine
// and the job itself.
//
// A disc target asks the burner engine about the disc while the wait overlay is shown
// modally; the engine's answer (WM_DVDBURNER_EVENT 8) is only heeded while that check is
// pending, so a late or stray answer never starts a job. The job starts inside that answer's
// handler: the job window's modal loop runs over the hidden overlay's, whose posted WM_CLOSE
// ends it once the job window has gone.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "engines/QM_DVDBurner/DVDBurner.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/PathResolve.h"
#include "platform/shell/UserDirs.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/job/ConverterForm.h"
#include "program/app/Process.h"
#include "program/app/ResetPathForm.h"
#include "program/app/SharedRoutines.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WritableFolders.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace {

WideString SystemValue(const char16_t* key) { return AppConfig.ReadString(u"System", key, u""); }

int MessageBoxText(HWND owner, const WideString& text, UINT flags) {
  return MessageBoxW(owner, text.c_str(), LanguageText(u"Info_Title").c_str(), flags);
}

// The quality box's bit rates (kbit/s): average, maximum. The size rate is QualitySizeRate.
struct TQualityRates {
  int32_t video, maximum;
};
TQualityRates QualityRates(int quality) {
  switch (quality) {
    case 1: return {6000, 7200};
    case 2: return {8000, 9600};
    default: return {4000, 4800};
  }
}

// A temporary folder a job must never work in: the job folder made there is removed with
// everything in it when the job ends, so the root and the home folder are refused.
bool IsUnsafeTempFolder(const WideString& folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return false;
  // A folder whose links cannot be followed (one this user may not enter) is taken as written:
  // whether it can hold the job is told by the check of its files, with why.
  const auto resolved = [](const fs::path& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(path, error);
    return error ? path : real;
  };
  const fs::path path = resolved(fs::path(WideToUTF8(folder)).lexically_normal());
  const fs::path home = resolved(fs::path(platform::HomeFolder()).lexically_normal());
  const fs::path plain = path.has_filename() || path == path.root_path() ? path : path.parent_path();
  const fs::path plainHome = home.has_filename() || home == home.root_path() ? home : home.parent_path();
  return plain == plain.root_path() || plain == plainHome;
}

// The longest title whose figures are worked out: its length still fits a duration text, and
// twenty of them at the highest rate still fit the megabyte figures. A longer one (or one
// whose length is not a number) comes only from a damaged project.
constexpr double kLongestTitleSeconds = 4294967295.0;

// A length as the project holds it, for a box that says it cannot be used ("inf", "1e+300").
WideString LengthText(double seconds) {
  std::ostringstream text;
  text << seconds;
  return UTF8ToWide(text.str());
}

// Removes `folder` and its parents up to `outermost` while they are empty, innermost first;
// nothing outside `outermost`.
void RemoveEmptyFolders(const std::filesystem::path& folder, const std::filesystem::path& outermost) {
  namespace fs = std::filesystem;
  const fs::path inside = folder.lexically_relative(outermost);
  if (outermost.empty() || !outermost.has_relative_path() || inside.empty() || *inside.begin() == "..") return;
  for (fs::path path = folder;; path = path.parent_path()) {
    std::error_code failure;
    if (fs::is_symlink(path, failure) || !fs::is_directory(path, failure) || !fs::is_empty(path, failure) ||
        !fs::remove(path, failure))
      return;
    if (path == outermost) return;
  }
}

// Why `folder` could not be made, in the program's words ("this user may not write in
// \"/media/disk\"", "the disk that holds \"/media/disk\" is read-only", "this user may not
// open the folders that lead to it"); `systemError` when the folder's own check tells nothing.
std::string WhyFolderWasNotMade(const WideString& folder, const std::string& systemError) {
  std::string why = FolderRefusal(folder);
  const std::string_view cannotBeMade = "it cannot be made: ";
  if (why.rfind(cannotBeMade, 0) == 0) why.erase(0, cannotBeMade.size());
  return why.empty() ? systemError : why;
}

// True when the folders that lead to `folder` keep this user out: whether it is there, and
// what it holds, cannot be told.
bool FolderOutOfReach(const WideString& folder) {
  struct stat info {};
  return ::stat(platform::FileSystemPath(WideToUTF8(folder)).c_str(), &info) != 0 && errno == EACCES;
}

// A folder's path without a trailing separator ("/a/b/" is "/a/b").
std::filesystem::path FolderPath(const WideString& folder) {
  std::filesystem::path path = std::filesystem::path(WideToUTF8(folder)).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// Makes `folder` with its missing parents. Answers the outermost folder it made (empty when
// there was nothing to make); `error` says why it could not be made.
std::filesystem::path MakeFolderWithParents(const WideString& folder, std::string& error) {
  namespace fs = std::filesystem;
  error.clear();
  const fs::path path = FolderPath(folder);
  std::error_code failure;
  if (!path.has_relative_path() || fs::is_directory(path, failure)) return {};
  fs::path outermost = path;
  while (outermost.parent_path().has_relative_path() && !fs::exists(outermost.parent_path(), failure))
    outermost = outermost.parent_path();
  fs::create_directories(path, failure);
  std::error_code isFolder;
  if (!fs::is_directory(path, isFolder)) {
    error = WhyFolderWasNotMade(folder, failure ? failure.message() : std::string("it is not a folder"));
    RemoveEmptyFolders(path.parent_path(), outermost);
    return {};
  }
  return outermost;
}

// Why nothing can be written into `folder`, a folder that exists: a file of our own is made
// there and removed again, so that a read-only disk, a folder the user may not write and the
// like all show, whoever runs the program. Empty when it can be written.
std::string WhyFolderCannotBeWritten(const WideString& folder) {
  std::string probe = (std::filesystem::path(platform::FileSystemPath(WideToUTF8(folder))) / ".brantwell-start-XXXXXX").string();
  const int file = ::mkstemp(probe.data());
  if (file < 0) return std::error_code(errno, std::generic_category()).message();
  ::close(file);
  ::unlink(probe.c_str());
  return {};
}

// An image's name the job can write: a full path that ends in a file name.
bool IsImageFileName(const AnsiString& name) {
  const std::filesystem::path path(name);
  const std::string file = path.filename().string();
  return path.is_absolute() && !file.empty() && file != "." && file != "..";
}

}  // namespace

// ---- the disc's figures -------------------------------------------------------------------

int64_t TMainForm::PlayingMegabytes(double seconds, int rate) {
  const double megabytes = seconds * rate / 8 / 1024;
  if (!(megabytes > 0)) return 0;
  if (megabytes >= static_cast<double>(kMostDiscMegabytes)) return kMostDiscMegabytes;
  return static_cast<int64_t>(megabytes);
}

int64_t TMainForm::DiscCapacityMegabytes() { return cbDVDType->ItemIndex() == 1 ? GaugeD9Mark : GaugeD5Mark; }

int TMainForm::DiscRoomMinutes(int64_t megabytes, int rate) {
  if (rate <= 0 || megabytes <= 0) return 0;
  return static_cast<int>(std::floor(static_cast<double>(megabytes) * 1024 * 8 / rate / 60));
}

int TMainForm::ShownSeconds(double seconds) {
  const double rounded = std::floor(seconds + 0.5);
  if (!(rounded > 0)) return 0;
  return rounded >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
}

// ---- figures ------------------------------------------------------------------------------

double TMainForm::GetTotalSeconds() {
  double total = 0.0;
  for (EngineHandle timeline : FTimelines) {
    const double length = TDGetLength(GetTimelineDoc(timeline));
    if (length > 0) total += length;
  }
  // The music the pages hold now: a page that went with its title, or a project opened, takes
  // or brings its music with it, not at the next visit of the menu page.
  return total + MenuMusicSeconds();
}

double TMainForm::MusicFileSeconds(const WideString& File) {
  if (!FVideoPlayer) return 0.0;
  // The figures are refreshed every second: a file is measured once while it stays the same.
  std::error_code error;
  const std::filesystem::path path(platform::FileSystemPath(WideToUTF8(File)));
  const uintmax_t size = std::filesystem::file_size(path, error);
  const int64_t time = error ? 0 : std::filesystem::last_write_time(path, error).time_since_epoch().count();
  if (error) return FVideoPlayer->GetAudioDuration(File, 0);
  const auto known = FMusicLengths.find(File);
  if (known != FMusicLengths.end() && known->second.Size == size && known->second.Time == time)
    return known->second.Seconds;
  const double seconds = FVideoPlayer->GetAudioDuration(File, 0);
  // A file that could not be measured is measured again next time.
  if (seconds > 0) FMusicLengths[File] = {size, time, seconds};
  return seconds;
}

double TMainForm::FreeMegabytes(const WideString& path) {
  return static_cast<double>(BurnSpaceProbe.FreeBytes(path)) / 1024 / 1024;
}

bool TMainForm::SameFileSystemAsTemp(const WideString& path) {
  const uint64_t temp = BurnSpaceProbe.FileSystemId(SystemValue(u"TempPath"));
  return temp != 0 && temp == BurnSpaceProbe.FileSystemId(path);
}

namespace {

WideString MegabyteText(double megabytes) { return UTF8ToWide(FormatFloat("#0.00", megabytes) + "M"); }

}  // namespace

void TMainForm::UpdateSizeEstimate() {
  const WideString folder = UTF8ToWide(beDVDOutDir->Text());
  const WideString isoFolder = UTF8ToWide(CopyBeforeLast('/', edtISOFileName->Text()));
  if (rbDVDFolder->Checked()) lblDVDSpareDisk->SetCaption(MegabyteText(FreeMegabytes(folder)));
  else if (rbISO->Checked()) lblISOSpareDisk->SetCaption(MegabyteText(FreeMegabytes(isoFolder)));
  const double n = GetTotalSeconds() * QualitySizeRate(std::max(0, cbVideoquality->ItemIndex())) / 8 / 1024;
  // A target on the temporary folder's file system holds the encoded titles and the result:
  // the figure says so, beside what the disc itself takes (the figure Start's check of the
  // disc's room names).
  const auto needed = [n](bool withTemp) {
    return withTemp ? LanguageFormat(u"INF_SpaceNeededWithTemp", {MegabyteText(2 * n), MegabyteText(n)}) : MegabyteText(n);
  };
  lblISONeedDisk->SetCaption(needed(SameFileSystemAsTemp(isoFolder)));
  lblDVDNeedDisk->SetCaption(needed(SameFileSystemAsTemp(folder)));
}

bool TMainForm::CheckTargetFreeSpace(const WideString& Path, int Kind) {
  const double n = GetTotalSeconds() * QualitySizeRate(std::max(0, cbVideoquality->ItemIndex())) / 8 / 1024;
  switch (Kind) {
    case 0:
      return !(2 * n > FreeMegabytes(SystemValue(u"TempPath")));
    case 1:
    case 2:
      if (!SameFileSystemAsTemp(Path)) {
        if (n > FreeMegabytes(SystemValue(u"TempPath"))) return false;
        return !(n > FreeMegabytes(Path));
      }
      return !(2 * n > FreeMegabytes(Path));
    default:
      return true;
  }
}

bool TMainForm::CheckOutputSpace(const WideString& Path, int Kind, WideString& isoFile) {
  isoFile.clear();
  double tempNeed = 0, outNeed = 0;
  const Word code = CheckDiskSpace(Path, static_cast<Byte>(Kind), static_cast<Byte>(std::max(0, cbVideoquality->ItemIndex())),
                                   GetTotalSeconds(), tempNeed, outNeed);
  if (code == 0) return true;
  ShowResetPath(this, code, tempNeed, outNeed, isoFile);
  return false;
}

void TMainForm::BurnSpaceTick() {
  if (rbDVDFolder->Checked()) {
    lblDVDFolderInfo->SetVisible(!CheckTargetFreeSpace(UTF8ToWide(beDVDOutDir->Text()), 1));
  } else if (rbISO->Checked()) {
    const WideString folder = UTF8ToWide(CopyBeforeLast('/', edtISOFileName->Text()) + "/");
    lblISOInfo->SetVisible(!CheckTargetFreeSpace(folder, 2));
  }
  UpdateSizeEstimate();
}

bool TMainForm::CheckTitlesFitDisc() {
  const int rate = QualitySizeRate(std::max(0, cbVideoquality->ItemIndex()));
  // Whole megabytes, as the usage bar counts them.
  auto megabytes = [rate](double seconds) { return PlayingMegabytes(seconds, rate); };
  TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  auto titleName = [root](size_t i) {
    const int index = static_cast<int>(i);
    return UTF8ToWide(root && index < root->Count() ? AnsiString(root->Item(index)->Text())
                                                    : "Titleset" + std::to_string(index + 1));
  };

  // A length no figure can count is refused by name before any figure is worked out.
  WideString unusable;
  for (size_t i = 0; i < FTimelines.size(); ++i) {
    const double seconds = TDGetLength(GetTimelineDoc(FTimelines[i]));
    if (!std::isnan(seconds) && seconds <= kLongestTitleSeconds) continue;
    if (!unusable.empty()) unusable += u"\r";
    unusable += LanguageFormat(u"INF_TitleLengthUnusable", {titleName(i), LengthText(seconds)});
  }
  if (!unusable.empty()) {
    WriteLog("Start refused: a title's length cannot be used: " + WideToUTF8(unusable));
    MessageBoxText(Handle(), unusable, MB_OK | MB_ICONERROR);
    return false;
  }

  const int64_t capacity = DiscCapacityMegabytes();
  const int64_t needed = megabytes(GetTotalSeconds());
  if (needed <= capacity) return true;

  WideString text = LanguageFormat(u"INF_DiscTooSmallForTitles", {needed, capacity});
  for (size_t i = 0; i < FTimelines.size(); ++i) {
    const double seconds = TDGetLength(GetTimelineDoc(FTimelines[i]));
    if (megabytes(seconds) <= capacity) continue;
    text += u"\r" + LanguageFormat(u"INF_TitleTooLongForDisc",
                                    {titleName(i), UTF8ToWide(FormatDuration(static_cast<Cardinal>(seconds))),
                                     megabytes(seconds)});
  }
  text += u"\r\r" + LanguageText(u"INF_DiscTooSmallHint");
  WriteLog("Start refused: the titles need " + std::to_string(needed) + " MB, the disc holds " +
           std::to_string(capacity) + " MB");
  MessageBoxText(Handle(), text, MB_OK | MB_ICONERROR);
  return false;
}

bool TMainForm::CheckMenuCanBeMade() {
  if (!FMenu || !FMenu->MenuData) return true;
  int titles = 0;
  for (EngineHandle timeline : FTimelines)
    if (TDGetLength(GetTimelineDoc(timeline)) > 0) ++titles;
  char16_t reason[2048] = {};
  if (OCCheckMenu(FMenu->MenuData, rbPAL->Checked() ? 576 : 480, rb169->Checked() ? 1 : 0, titles, reason,
                  static_cast<int32_t>(std::size(reason))) == 1)
    return true;
  WideString why(reason);
  const WideString said = u"the menu could not be made: ";
  if (why.compare(0, said.size(), said) == 0) why.erase(0, said.size());
  WriteLog("Start refused: the menu cannot be made: " + WideToUTF8(why));
  MessageBoxText(Handle(), LanguageFormat(u"INF_MenuCannotBeMade", {why}), MB_OK | MB_ICONERROR);
  return false;
}

void TMainForm::RefuseStart(const WideString& text) {
  WriteLog("Start refused: " + WideToUTF8(text));
  MessageBoxText(Handle(), text, MB_OK | MB_ICONERROR);
}

bool TMainForm::CheckTempFolderWritable(const WideString& folder) {
  if (folder.empty()) return true;
  // A folder that is not there is made when the job starts (or another one taken then); one
  // this user cannot reach is neither.
  std::string why;
  if (WideDirectoryExists(folder)) why = WhyFolderCannotBeWritten(folder);
  else if (FolderOutOfReach(folder)) why = FolderRefusal(folder);
  if (why.empty()) return true;
  RefuseStart(LanguageFormat(u"INF_TempFolder_CannotWrite", {folder, UTF8ToWide(why)}));
  return false;
}

bool TMainForm::CheckImageTarget(const std::function<void(const WideString&, std::string&)>& makeFolder) {
  const AnsiString name = edtISOFileName->Text();
  const WideString image = UTF8ToWide(name);
  const WideString folder = UTF8ToWide(CopyBeforeLast('/', name) + "/");
  auto refuse = [this](const WideString& text) {
    RefuseStart(text);
    if (edtISOFileName->CanFocus()) edtISOFileName->SetFocus();
    return false;
  };
  if (!IsImageFileName(name)) return refuse(LanguageFormat(u"INF_ISOFile_NotAFileName", {image}));
  // A folder of the image's name would take no image: the job would fail at its very end.
  if (WideDirectoryExists(image)) return refuse(LanguageFormat(u"INF_ISOFile_IsFolder", {image}));
  if (!WideDirectoryExists(folder)) {
    std::string error;
    makeFolder(folder, error);
    if (error.empty()) error = "it is not a folder";
    // A folder that may well be there, out of this user's reach, was not "not made".
    if (FolderOutOfReach(folder))
      return refuse(LanguageFormat(u"INF_ISOFolder_CannotWrite", {UTF8ToWide(CopyBeforeLast('/', name)), UTF8ToWide(error)}));
    if (!WideDirectoryExists(folder))
      return refuse(LanguageFormat(u"INF_ISOFolder_CannotCreate", {UTF8ToWide(CopyBeforeLast('/', name)), UTF8ToWide(error)}));
  }
  std::string why = WhyFolderCannotBeWritten(folder);
  // The image is written under its name with ".part" added first.
  const long longest = ::pathconf(platform::FileSystemPath(WideToUTF8(folder)).c_str(), _PC_NAME_MAX);
  if (why.empty() && longest > 0 &&
      std::filesystem::path(name).filename().string().size() + std::string_view(".part").size() > static_cast<size_t>(longest))
    why = std::error_code(ENAMETOOLONG, std::generic_category()).message();
  if (!why.empty())
    return refuse(LanguageFormat(u"INF_ISOFolder_CannotWrite", {UTF8ToWide(CopyBeforeLast('/', name)), UTF8ToWide(why)}));
  return true;
}

void TMainForm::RemoveEmptyStartFolders() {
  for (const auto& [folder, outermost] : FStartFolders)
    RemoveEmptyFolders(FolderPath(folder), FolderPath(outermost));
  FStartFolders.clear();
}

// ---- the Start button ---------------------------------------------------------------------

void TMainForm::btnStartClick(TObject*) {
  // Titles the disc cannot hold, or a menu that cannot be made, are not encoded for nothing.
  if (!CheckTitlesFitDisc() || !CheckMenuCanBeMade()) return;
  const WideString temp = SystemValue(u"TempPath");
  if (IsUnsafeTempFolder(temp)) {
    MessageBoxText(Handle(), LanguageFormat(u"INF_TempFolder_Unsafe", {temp}), MB_OK | MB_ICONERROR);
    return;
  }
  // Every title is encoded into the temporary folder: one that takes no file is refused now.
  if (!CheckTempFolderWritable(temp)) return;
  // What this start makes goes again, when empty, unless a job is started: the job's end
  // sees to it then.
  RemoveEmptyStartFolders();
  bool jobStarting = false;
  struct TStartFolders {
    TMainForm* form;
    const bool& jobStarting;
    ~TStartFolders() {
      if (!jobStarting) form->RemoveEmptyStartFolders();
    }
  } startFolders{this, jobStarting};
  auto makeFolder = [this](const WideString& path, std::string& error) {
    const std::filesystem::path made = MakeFolderWithParents(path, error);
    if (!made.empty()) FStartFolders.emplace_back(path, UTF8ToWide(made.string()));
  };

  const WideString folder = UTF8ToWide(beDVDOutDir->Text());
  // Why a missing DVD folder could not be made (a read-only disk, a file in its way ...).
  std::string folderError;
  if (!folder.empty() && !WideDirectoryExists(folder)) makeFolder(folder, folderError);

  WideString chosenISO;
  if (rbDVD->Checked()) {
    if (lblDirverInfo->Visible()) {
      MessageBoxText(Handle(), LanguageText(u"INF_NotDVDDriver"), MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (!CheckOutputSpace(u"", 0, chosenISO)) return;
  } else if (rbISO->Checked()) {
    // The image is written only after every title is encoded: what would stop it then (its
    // folder missing or read-only, a folder of its name) is refused now, and its folder made.
    if (!CheckImageTarget(makeFolder)) return;
    const WideString isoFolder = UTF8ToWide(CopyBeforeLast('/', edtISOFileName->Text()) + "/");
    if (!CheckOutputSpace(isoFolder, 2, chosenISO)) {
      // The image chosen in the reset-path window, if any; the settings keep only its folder.
      if (!chosenISO.empty()) edtISOFileName->SetText(WideToUTF8(chosenISO));
      return;
    }
  } else {
    // A folder that could not be made cannot take the DVD: nothing starts.
    if (!WideDirectoryExists(folder)) {
      if (!folderError.empty() && FolderOutOfReach(folder))
        RefuseStart(LanguageFormat(u"INF_DVDFolder_CannotWrite", {folder, UTF8ToWide(folderError)}));
      else if (!folderError.empty())
        MessageBoxText(Handle(), WideFormat(LanguageText(u"INF_DVDFolder_CannotCreate"), {folder, UTF8ToWide(folderError)}),
                       MB_OK | MB_ICONERROR);
      else MessageBoxText(Handle(), LanguageText(u"INF_Folder_UnExists"), MB_OK | MB_ICONINFORMATION);
      if (beDVDOutDir->CanFocus()) beDVDOutDir->SetFocus();
      beDVDOutDir->SelectAll();
      return;
    }
    // The DVD is authored into a folder made inside this one.
    if (const std::string why = WhyFolderCannotBeWritten(folder); !why.empty()) {
      RefuseStart(LanguageFormat(u"INF_DVDFolder_CannotWrite", {folder, UTF8ToWide(why)}));
      if (beDVDOutDir->CanFocus()) beDVDOutDir->SetFocus();
      beDVDOutDir->SelectAll();
      return;
    }
    if (!CheckOutputSpace(folder, 1, chosenISO)) {
      beDVDOutDir->SetText(WideToUTF8(SystemValue(u"DVDFolderOutPath")));
      return;
    }
  }

  if (rbDVD->Checked()) {
    if (cbDriver->ItemIndex() < 0 || cbDriver->Text().empty()) {
      MessageBoxText(Handle(), LanguageText(u"INF_BurnDriverError"), MB_OK | MB_ICONERROR);
      return;
    }
    // Without a check under way no answer would come to close the overlay.
    FDiscCheckPending = true;
    if (BNGetDiskInfo(cbDriver->ItemIndex()) == 1) ShowDiscCheckWindow();
    else MessageBoxText(Handle(), LanguageText(u"INF_BurnDriverError"), MB_OK | MB_ICONERROR);
    FDiscCheckPending = false;
  } else if (rbISO->Checked()) {
    const WideString iso = UTF8ToWide(edtISOFileName->Text());
    if (WideFileExists(iso) &&
        MessageBoxText(Handle(), LanguageFormat(u"INF_ISOFile_Exists", {iso}), MB_YESNO | MB_ICONINFORMATION) !=
            IDYES)
      return;
    KillTimer(Handle(), kTimerBurnSpace);
    jobStarting = PostMessageW(Handle(), WM_START_JOB, 0, 0);
  } else {
    if (WideDirectoryExists(WideIncludeTrailingBackslash(folder) + u"VIDEO_TS") &&
        MessageBoxText(Handle(), LanguageFormat(u"INF_DVDFolder_Exists", {folder}),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    KillTimer(Handle(), kTimerBurnSpace);
    jobStarting = PostMessageW(Handle(), WM_START_JOB, 0, 0);
  }
}

void TMainForm::ShowDiscCheckWindow() {
  std::unique_ptr<TProcessForm> wait(TProcessForm::CreateInfo(Handle(), WideToUTF8(LanguageText(u"Info_CheckDisc"))));
  FDiscCheckForm = wait.get();
  wait->ShowModal();
  FDiscCheckForm = nullptr;
}

// ---- burner events ------------------------------------------------------------------------

void TMainForm::WMBurnerEvent(TMessage& message) {
  message.Result = 0;
  switch (message.WParam & 0xFF) {
    case BN_EVENT_DRIVE_LIST: {
      cbDriver->Items()->Clear();
      const int count = BNGetBurnDriverCount();
      for (int i = 0; i < count; ++i) {
        const char16_t* name = BNGetBurnDriverName(i);
        cbDriver->Items()->Add(name ? WideToUTF8(name) : AnsiString());
      }
      if (count > 0) {
        cbDriver->SetItemIndex(0);
        lblDirverInfo->SetVisible(false);
      } else {
        lblDirverInfo->SetCaption(LanguageText(u"INF_NotDVDDriver"));
        lblDirverInfo->SetVisible(true);
      }
      return;
    }
    case BN_EVENT_DISC_INFO: {
      // Only the answer to the check Start is waiting for counts.
      if (!FDiscCheckPending || !FDiscCheckForm) return;
      const HWND wait = FDiscCheckForm->Handle();
      if (message.LParam == BN_DISC_USABLE) {
        FDiscCheckPending = false;
        FDiscCheckForm->Hide();
        PostMessageW(wait, WM_CLOSE, 0, 0);
        SendMessageW(Handle(), WM_START_JOB, 0, 0);
        return;
      }
      WriteLog("DVDBURNER_EVENT Faild");
      if (MessageBoxText(wait, LanguageText(u"INF_NotDVDDisk"), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        BNGetDiskInfo(cbDriver->ItemIndex());
      } else {
        FDiscCheckPending = false;
        PostMessageW(wait, WM_CLOSE, 0, 0);
      }
      return;
    }
    default:
      return;
  }
}

// The overlay is only brought back for a check that is still waiting: shown for nothing, no
// answer would ever close it and the window would stay locked.
void TMainForm::WMShowCheckDisc(TMessage& message) {
  message.Result = 0;
  if (!FDiscCheckPending || FDiscCheckForm) return;
  ShowDiscCheckWindow();
}

// ---- the job ------------------------------------------------------------------------------

void TMainForm::WMStartJob(TMessage& message) {
  message.Result = 0;
  // One job at a time: a second start while the job window is up is dropped.
  if (FJobRunning) return;
  // What Start made for the job and the job left empty (a failed or cancelled job's target,
  // a DVD folder a disc or an image did not need) goes when it is over.
  struct TStartFolders {
    TMainForm* form;
    ~TStartFolders() { form->RemoveEmptyStartFolders(); }
  } startFolders{this};

  WideString temp = SystemValue(u"TempPath");
  if (!temp.empty() && !WideDirectoryExists(temp)) {
    ForceDirectoriesW(temp);
    AppConfig.WriteString(u"System", u"TempPath", temp);
  }
  if (temp.empty() || !WideDirectoryExists(temp)) {
    temp = GetUserTempPath() + SystemValue(u"name") + u"Temp/";
    ForceDirectoriesW(temp);
    AppConfig.WriteString(u"System", u"TempPath", temp);
  }
  if (IsUnsafeTempFolder(temp)) {
    MessageBoxText(Handle(), LanguageFormat(u"INF_TempFolder_Unsafe", {temp}), MB_OK | MB_ICONERROR);
    return;
  }
  // The folder may have been made or changed since Start was pressed.
  if (!CheckTempFolderWritable(temp)) return;

  TStringList missing;
  TBurnJob job;
  for (EngineHandle timeline : FTimelines) {
    if (TDGetLength(GetTimelineDoc(timeline)) <= 0) continue;
    if (CheckTitleFiles(timeline, &missing)) job.Titles.push_back(timeline);
  }
  if (missing.Count() > 0) {
    std::unique_ptr<TErrorInfoForm> list(TErrorInfoForm::CreateList(&missing, WideToUTF8(LanguageText(u"INF_No_Exist_List"))));
    list->ShowModal();
    return;
  }
  if (job.Titles.empty()) {
    MessageBoxText(Handle(), LanguageText(u"INF_NOResource"), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!CheckTitlesFitDisc()) return;

  TBurnInfo& info = job.Info;
  info.TempPath = WideIncludeTrailingBackslash(temp);
  if (rbDVD->Checked()) {
    info.OutputType = TOutputType::Disc;
    info.DVDFolder = info.TempPath;
  } else if (rbISO->Checked()) {
    info.OutputType = TOutputType::Iso;
    info.DVDFolder = info.TempPath;
  } else {
    info.OutputType = TOutputType::DvdFolder;
    info.DVDFolder = UTF8ToWide(beDVDOutDir->Text());
  }
  info.MenuData = FMenu ? FMenu->MenuData : 0;
  info.TitleList = FMenu ? FMenu->TitleList : 0;
  info.DriveIndex = cbDriver->ItemIndex();
  info.Drive = UTF8ToWide(cbDriver->Text().empty() ? AnsiString() : GetDriveLetter(cbDriver->Text()));
  info.ISOPath = UTF8ToWide(edtISOFileName->Text());
  info.VolumeLabel = UTF8ToWide(edtLV->Text());
  info.TVStandard = rbNTSC->Checked() ? 0 : 1;
  info.Aspect = rb43->Checked() ? 0 : 1;
  const int quality = std::max(0, cbVideoquality->ItemIndex());
  info.VideoBitrate = QualityRates(quality).video;
  info.MaxBitrate = QualityRates(quality).maximum;
  // Whole bytes, halves to the even one (the lengths were checked above: the figure fits).
  const double bytes = GetTotalSeconds() * QualitySizeRate(quality) * 1024 / 8;
  job.BytesNeeded = bytes > 0 && bytes < 0x1p62 ? std::llrint(bytes) : 0;
  job.Copies = SEdtBurnTime->Value();

  bool closed = false;
  {
    struct TRunning {
      bool& flag;
      explicit TRunning(bool& f) : flag(f) { flag = true; }
      ~TRunning() { flag = false; }
    } running(FJobRunning);
    closed = OnRunJob ? OnRunJob(job) : RunConverterJob(job);
  }
  if (closed) SetTimer(Handle(), kTimerBurnSpace, 1000, nullptr);
}

// The one place the job window is called from.
bool TMainForm::RunConverterJob(const TBurnJob& job) {
  std::vector<uintptr_t> titles(job.Titles.begin(), job.Titles.end());
  std::unique_ptr<TConverterForm> form(
      TConverterForm::CreateJob(Handle(), job.Info, job.Copies, job.BytesNeeded, titles));
  form->ShowModal();
  return form->Closed;
}
