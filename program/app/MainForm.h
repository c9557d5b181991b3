#pragma once

// TMainForm: the program's one main window. It coordinates five work pages (edit, effect,
// menu, preview, burn) over the engine objects it owns: the clip task manager, the video
// library, the preview player, the DVD menu model and one timeline per title. Its design is
// resources/forms/TMainForm.xfm; every component of that file is a published field below.
//
// Its code is split by concern: MainForm.cpp (construction, the one message dispatch and the
// one timer dispatch, the size lock), MainFormLifeCycle.cpp (creation, engines, the deferred
// start-up, page switching, the close), MainFormLayout.cpp (layout, fitting the work area,
// info panels and the top menu's commands), MainFormLanguage.cpp (texts and the Language
// menu), MainFormTitles.cpp (title timelines and the disc-usage label).
//
// GUI thread only. The form owns its engine objects; CloseEngines frees them once, in order.
// MainForm points at the one main window while it exists.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engines/QM_DVDBurner/DVDBurner.h"  // WM_DVDBURNER_EVENT
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/user/Messages.h"
#include "program/app/PressToDrag.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSButtonEdit.h"
#include "program/controls/FSComboBox.h"
#include "program/controls/FSEdit.h"
#include "program/controls/FSGaugeBar.h"
#include "program/controls/FSGroupBox.h"
#include "program/controls/FSLabel.h"
#include "program/controls/FSPanel.h"
#include "program/controls/FSRadioButton.h"
#include "program/controls/FSSkinButton.h"
#include "program/controls/FSSkinImage.h"
#include "program/controls/FSSpinEdit.h"
#include "program/controls/FSTreeView.h"
#include "program/controls/FSVideoTrackBar.h"
#include "program/engine/MediaPlayer.h"  // WM_PLAYER_NOTIFY
#include "program/job/BurnInfo.h"
#include "program/skin/SkinForm.h"
#include "vcl/ActionList.h"
#include "vcl/ImageList.h"
#include "vcl/Menu.h"

// The photo views and the colour edit are only named here; each unit includes the control set
// it uses.
class TFSPhotoView;
class TFcColorEdit;
class TProcessForm;
class TMediaTaskMgr;
class TFileSourcesList;
class TFSListItem;
struct TVideoInfo;
class TVideoLibrary;
class TClipPictures;
class TVideoPlayer;
class TProjectDoc;
struct TProjectClipInfo;
namespace uMenu {
class TMenu;
class TMenuTemplateView;
}

// The main window's messages (WM_USER = 1024).
constexpr UINT WM_MENUDESIGNER_NOTIFY = WM_USER + 1501;
constexpr UINT WM_MENUPREVIEW_ACTION = WM_USER + 1504;
constexpr UINT WM_SHOW_PAUSE_BUTTON = WM_USER + 1777;
constexpr UINT WM_PLAY_FILE = WM_USER + 1778;
constexpr UINT WM_RESET_TIME_LABEL = WM_USER + 1779;
constexpr UINT WM_START_JOB = WM_USER + 1780;
constexpr UINT WM_SHOW_CHECKDISC = WM_USER + 1781;
constexpr UINT WM_CLOSE_WAITFORM = WM_USER + 1782;
constexpr UINT WM_UPDATE_NAV_BUTTONS = WM_USER + 1783;
// WM_PLAYER_NOTIFY (WM_USER + 2001) is the player engine's, declared with the player.
// A project file dropped on the window or a timeline, opened once the drop has returned.
constexpr UINT WM_OPEN_PROJECT = WM_USER + 1786;
// A termination signal (the session ends, the program is killed politely): posted by the
// start-up's signal watcher.
constexpr UINT WM_TERMINATE_REQUEST = WM_USER + 1787;

// The main window's timers (ids on its own handle).
enum TMainFormTimer : UINT_PTR {
  kTimerDeferredStartup = 4097,  // one posted WM_TIMER, no period
  kTimerShowFirstTitle = 4098,   // 5 ms, kills itself
  kTimerMenuPosition = 4099,     // 500 ms
  kTimerPlayerPosition = 4100,   // 500 ms
  kTimerBurnSpace = 4101,        // 1000 ms
  kTimerTerminate = 4103,        // 100 ms while a termination signal is carried out
  kTimerSizeLock = 4865,         // 200 ms after a resize, once
};

// The work pages (FPage); 2 is not used.
enum TMainFormPage : uint8_t { kPageEdit = 0, kPageEffect = 1, kPageMenu = 3, kPageBurn = 4, kPagePreview = 5 };

// The design size and the smallest size the window is fitted to.
inline constexpr int kMainFormDesignWidth = 1280, kMainFormDesignHeight = 800;
inline constexpr int kMainFormMinWidth = 1024, kMainFormMinHeight = 700;
// The frame around the client area: 5 px sides, caption plus bottom border.
inline constexpr int kMainFormFrameWidth = 10, kMainFormFrameHeight = 28;

// The window size for a work area: the design size where it fits, else the work area, never
// below the smallest size.
TSize FitMainFormSize(const TRect& workArea);

class TMainForm : public TSkinForm {
  BRANTWELL_CLASS(TMainForm, TSkinForm)

 public:
  explicit TMainForm(TComponent* owner);
  ~TMainForm() override;
  static void DescribeClass(TClassBuilder<TMainForm>& c);
  // The published fields of the Fc classes (MainFormFcFields.cpp).
  static void DescribeFcFields(TClassBuilder<TMainForm>& c);

  // Registers the classes the form file names (once) and makes the main window.
  static TMainForm* CreateMainForm(TComponent* owner);

  // ---- life cycle (MainFormLifeCycle.cpp)
  // Holds the close off while a scope runs (the deferred start-up, an import, the open
  // dialog): the caption's close button is disabled, and a close asked for meanwhile (the
  // desktop's, a signal's) waits and is carried out once the last hold ends. Holds nest.
  class TCloseHold {
   public:
    explicit TCloseHold(TMainForm* form);
    ~TCloseHold();
    TCloseHold(const TCloseHold&) = delete;
    TCloseHold& operator=(const TCloseHold&) = delete;

   private:
    TMainForm* m_form;
  };
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  // A close asked for while a hold runs or a modal window is up waits for their end; one
  // asked for while the close's own question is up is dropped.
  void FormClose(TObject* Sender, TCloseAction& Action);
  // A close is waiting for a hold or a modal window to end.
  bool CloseWaiting() const { return FCloseWaiting; }
  void SkinFormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void InitEngines();
  void DeferredStartup();
  void ShowPage(uint8_t Page, bool Activate);
  void UpdatePageButtons(uint8_t Page);
  void AppMessage(MSG& Msg, bool& Handled);
  void CloseEngines();
  void DestroyAllTimelines();

  // ---- layout and the top menu (MainFormLayout.cpp)
  void SetFontPitchFixed();
  void InitLayout();
  // Fits the window to the work area (FitMainFormSize) and sets the two controls the size
  // lock reads: pnlEditView's width and gbDVDVolume's top.
  void FitToWorkArea();
  void ShowInfoPanel(int Kind, int Sub);
  void ShowInfoImage(int Kind);
  void ShowSourceView(bool Show);
  void ShowPlayerBesideTransitions();
  void cbExplorerChange(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void tbMenuCustomDrawButton(TToolBar* Sender, TToolButton* Button, UINT State, bool& DefaultDraw);
  void miexitClick(TObject* Sender);
  void miAboutClick(TObject* Sender);
  void HelpContents1Execute(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void miContentClick(TObject* Sender);
  void miSupportClick(TObject* Sender);
  void miProducePageClick(TObject* Sender);
  void miUpdateClick(TObject* Sender);
  void acOptionsExecute(TObject* Sender);

  // ---- texts (MainFormLanguage.cpp)
  void ApplyLanguage();
  void acChangeLanguageExecute(TObject* Sender);
  // Fills miLanguage with one item per language file, the current one checked.
  void BuildLanguageMenu();

  // ---- titles (MainFormTitles.cpp)
  // A new title's timeline, made current; without its window when `WithWindow` is false (the
  // window is made when the title is first shown, by TitleTimelineWindow).
  void CreateTitleTimeline(bool WithWindow = true);
  // The window of title `Index`'s timeline, made now when the title has none yet (nil while
  // a project is being opened, or for no such title).
  HWND TitleTimelineWindow(int Index);
  EngineHandle GetCurrentTimelineDoc();
  // The disc-usage bar and label: the titles' playing time and the menu music at the chosen
  // quality; the music is ExtraSeconds where the caller measured it, else what the menu pages
  // hold now.
  void UpdateTimeLabel(double ExtraSeconds);
  // Some title's timeline has a length greater than 0.
  bool HasTitleContent();
  void acAddSlideExecute(TObject* Sender);
  void acDelSlideExecute(TObject* Sender);
  void acEditExecute(TObject* Sender);
  void tvStoryBoardChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
  void tvStoryBoardChange(TObject* Sender, TTreeNode* Node);
  void tvStoryBoardClick(TObject* Sender);
  void tvStoryBoardDblClick(TObject* Sender);
  void tvStoryBoardCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
  void tvStoryBoardCustomDrawItem(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
  void pmTvStbPopup(TObject* Sender);
  // Deletes the selected title's node and renames the titles after it (the timelines are
  // the caller's).
  void DeleteSelectedTitleNode();
  // False, after naming the empty titles and going back to the edit page, when a title has
  // no length; FirstEmpty is the first such title.
  bool CheckEmptyTitles(int& FirstEmpty);
  // What the menu, preview and burn commands do before they leave the edit page: false, with the
  // first empty title selected, when a title has no clips; otherwise playback is stopped and the
  // menu's title pictures are taken, and true.
  bool PrepareToLeaveEditPage();
  // Adds every clip file of the title that is gone to List; true when the title has a video
  // track and nothing is missing.
  bool CheckTitleFiles(EngineHandle Timeline, TStrings* List);
  // The length of the current title as the labels show it.
  AnsiString CurrentTitleLengthText();
  // After titles were added: the selected title's name and length in the information panel,
  // the library shown, and the delete command enabled when more than one title is left.
  void ShowTitleAdded();

  // ---- sources into titles (MainFormSourcesToTitles.cpp)
  void acAddSShowExecute(TObject* Sender);
  void acAddAllSShowExecute(TObject* Sender);
  // The library item Index, at Path with its thumbnail, as the last clip of the current title.
  // False, with nothing added, for a source whose length cannot be computed.
  bool AddSourceClip(int Index, const WideString& Path, const WideString& ThumbnailFile);
  void acRemovePhotoExecute(TObject* Sender);
  void acClearPhotoExecute(TObject* Sender);
  void RemoveSelectedSources();
  void acPhotoFileInfoExecute(TObject* Sender);
  void pvTessalyDblClick(TObject* Sender);
  void pvTessalyKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void pvTessalyMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pvTessalyMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void pvTessalyMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Drags the selected sources towards a timeline.
  void DragSelectedSources();
  void miPlayFileClick(TObject* Sender);
  void pmPhotoViewPopup(TObject* Sender);
  void btnRemoveSlideClick(TObject* Sender);
  void btnClearSlideClick(TObject* Sender);
  void pmSlidePopup(TObject* Sender);
  // The index of the library item whose path is Path exactly; -1 when none.
  int LibraryIndexOf(const WideString& Path) const;

  // ---- timeline callbacks (MainFormTimelineEvents.cpp)
  void RegisterTimelineCallbacks(EngineHandle Timeline);
  intptr_t TimelineEvent(int32_t Code, intptr_t P3, intptr_t P4);
  intptr_t TimelineQuery(int32_t Code, intptr_t P3, intptr_t P4);
  // Loads a picture file as the clip's or transition's picture; nothing when it cannot.
  void SetClipPicture(EngineHandle Clip, const WideString& FileName);
  // The picture of a transition from the transition thumbnails: its own, else the common one.
  void SetTransitionPicture(EngineHandle Transition, const WideString& Id);
  void RefreshTitleThumbnail();
  void RefreshTitleThumbnailByIndex();
  void TimelineElementSelected(EngineHandle Element);
  void TimelineElementDoubleClicked(EngineHandle Element);
  // The clip menu at the engine's position (x in the low word, y in the high word).
  void TimelineContextMenu(intptr_t Position, EngineHandle Element);
  void ClipsDeleted();
  // The answer to a file dropped on the current title's timeline: a new clip, or 0.
  EngineHandle ClipForDroppedFile(const WideString& Path);
  // A clip of an existing file, which goes into the library first when it is new there; 0
  // when it cannot be a source (listed among the drop's refused files). Nothing is left made
  // for a refused file.
  EngineHandle MakeClipForFile(const WideString& Path);
  EngineHandle SelectedClip() const { return FSelectedClip; }
  EngineHandle SelectedTrans() const { return FSelectedTrans; }
  bool SelIsTransition() const { return FSelIsTransition; }
  uint8_t PlaySource() const { return FPlaySource; }

  // ---- clip edit command (MainFormClipEdit.cpp)
  void btnClipEditClick(TObject* Sender);
  // A clip's watermark record from a task; the task's watermark place as fractions of its
  // video: height, width, left and top (zeros for a video of no size).
  static void FillWatermarkRecord(const class TMediaTask& Task, TWaterMarkData& Record);
  static void GetWatermarkRelRect(const class TMediaTask& Task, float (&Rect)[4]);

  // ---- source import (MainFormImport.cpp)
  // Makes the source list object and binds the library view's handlers (FormCreate).
  void InitSourceImport();
  // Writes every library item into the source list and frees it (CloseEngines). A list that
  // cannot be written is logged and the previous one stays; the result says why (empty when
  // it was written, when there is no list to write, or when the list could not be read before
  // the close: the start-up names that in a box).
  AnsiString SaveSourcesList();
  void acLoadFilesExecute(TObject* Sender);
  // Adds the paths not yet in the library, with the wait overlay; the files that could not be
  // added are listed in the error list afterwards.
  void AddFiles(TStrings* Files, void* DecodeParams);
  // Decodes one file and appends it to the library with its thumbnail; Index has no effect.
  bool AddFileToLibrary(int Index, const WideString& FileName, void* DecodeParams);
  // A refused file's line in the error list: its name and why ("name (the file is empty)").
  AnsiString RefusedFileLine(const WideString& FileName);
  // Why a file cannot become a source, in the user's language: what the decoder manager found
  // (empty, cut off, damaged, no media file, sound only, too large ...), a source shorter than
  // a second, or a type the video filter does not list.
  WideString RefusalReason(const WideString& FileName);
  // A source is long enough to import: a frame rate above 0 and at least one second.
  static bool SourceLengthUsable(const TVideoInfo& Info);
  // The thumbnail file of a source in the thumbnail folder ("_2", "_3" ... while the name is
  // taken); empty, after a message, when the picture cannot be saved.
  WideString MakeSourceThumbnail(const WideString& BaseName, EngineHandle Processor);
  static void GetFileWriteTime(const WideString& FileName, FILETIME& Time);
  bool IsInLibrary(const WideString& Path);
  void AddSourceToView(const WideString& Caption, const WideString& ThumbnailFile);
  void SelectSource(int Index);
  void ShowSourceInfo(int Index);
  // The sources of the last run back into the library; true when the library holds any.
  bool RestoreSources();
  // The deferred start-up's step: RestoreSources under the hourglass, then the last source
  // selected.
  void RestoreSourcesAtStartup();
  void WMDropFiles(TMessage& message);
  void pvTessalyClick(TObject* Sender);
  void pvTessalySelectItem(TObject* Sender, TFSListItem* Item, bool Selected);
  void pvTessalyChange(TObject* Sender);
  TFileSourcesList* SourcesList() const { return FSourcesList.get(); }

  // ---- burn page (MainFormBurn.cpp, MainFormBurnSettings.cpp)
  // The disc's playing time in seconds: every title longer than 0 and the music the menu
  // pages hold now.
  double GetTotalSeconds();
  // The free and needed megabytes of the chosen target (a disc shows none).
  void UpdateSizeEstimate();
  // Kind 0 disc, 1 DVD folder, 2 ISO image: whether the temporary folder and Path have room
  // for the job. Two paths on one file system share its space.
  bool CheckTargetFreeSpace(const WideString& Path, int Kind);
  // The space check before a job; when short, the reset-path window, and false. isoFile gets
  // the ISO image chosen there (empty when none was).
  bool CheckOutputSpace(const WideString& Path, int Kind, WideString& isoFile);
  // Timer 4101: the shortage notes of the folder and image targets, then the size estimate.
  void BurnSpaceTick();
  // Whether the disc the disc type names holds the titles, by the usage bar's figures (the
  // megabytes the playing time takes at the chosen quality against the disc's mark). When it
  // does not, a box says how much they need, names each title too long for the disc on its
  // own, and the answer is false.
  bool CheckTitlesFitDisc();
  // The figures the usage bar, the playing-time label and Start share. Whole megabytes that
  // `seconds` take at size rate `rate`: 0 for no time (or not a number), and held at
  // kMostDiscMegabytes for a length past any disc, so that every figure stays defined.
  static constexpr int64_t kMostDiscMegabytes = 0x7FFFFFFF;
  static int64_t PlayingMegabytes(double seconds, int rate);
  // The room of the disc the disc type names, in whole megabytes (the bar's mark).
  int64_t DiscCapacityMegabytes();
  // Whole minutes a disc of `megabytes` holds at `rate`, rounded down: a playing time up to
  // them always passes Start's check.
  static int DiscRoomMinutes(int64_t megabytes, int rate);
  // Seconds rounded half up for the label, held between 0 and the largest int.
  static int ShownSeconds(double seconds);
  // Whether the disc's menu can be made as the page's settings and the titles would make it;
  // when it cannot (a background picture that does not load ...), a box says why.
  bool CheckMenuCanBeMade();
  void btnStartClick(TObject* Sender);
  void acBurnerExecute(TObject* Sender);
  void rbDVDClick(TObject* Sender);
  void rbDVDFolderClick(TObject* Sender);
  void rbISOClick(TObject* Sender);
  void beDVDOutDirButtonClick(TObject* Sender);
  void beDVDOutDirChange(TObject* Sender);
  void edtISOFileNameButtonClick(TObject* Sender);
  void edtISOFileNameChange(TObject* Sender);
  void btnDVDOutDirClick(TObject* Sender);
  void btnISOOutDirClick(TObject* Sender);
  void cbDVDTypeChange(TObject* Sender);
  void cbVideoqualityDropDown(TObject* Sender);
  void edtLVKeyPress(TObject* Sender, char16_t& Key);
  void SEdtBurnTimeChange(TObject* Sender);
  // Gives the menu each title's thumbnail when some title asks for one; true when any was set.
  bool GenerateMenuThumbnails();
  void SetPageButtonsEnabled(bool Enabled);

  // What a job starts with: the record, the copies, the bytes the titles need and the titles'
  // timelines in storyboard order.
  struct TBurnJob {
    TBurnInfo Info;
    int Copies = 1;
    int64_t BytesNeeded = 0;
    std::vector<EngineHandle> Titles;
  };
  // Runs the job modally and answers whether its window was closed. Empty: the job window.
  std::function<bool(const TBurnJob& job)> OnRunJob;
  // Where the page's free-space figures come from (the converter engine and the file systems
  // by default; tests put their own).
  TDiskSpaceProbe BurnSpaceProbe = DefaultDiskSpaceProbe();
  // A disc check started by Start is waiting for the burner's answer.
  bool DiscCheckPending() const { return FDiscCheckPending; }

 protected:
  void WMBurnerEvent(TMessage& message);
  void WMShowCheckDisc(TMessage& message);
  void WMStartJob(TMessage& message);

 private:
  // The job window for one job; whether it was closed.
  bool RunConverterJob(const TBurnJob& job);
  // Free megabytes of the file system holding path.
  double FreeMegabytes(const WideString& path);
  // path lies on the file system of the temporary folder (TempPath of the settings).
  bool SameFileSystemAsTemp(const WideString& path);
  // Shows the disc-check overlay modally until the burner's answer closes it.
  void ShowDiscCheckWindow();
  bool FDiscCheckPending = false;
  TProcessForm* FDiscCheckForm = nullptr;
  bool FJobRunning = false;
  // Folders Start made for the job (the DVD folder, the image's folder), each with the
  // outermost parent it made. Those still empty when the job is over, or when no job
  // started, are removed.
  std::vector<std::pair<WideString, WideString>> FStartFolders;
  void RemoveEmptyStartFolders();
  // A refusal of Start: logged, and shown in an error box.
  void RefuseStart(const WideString& text);
  // Whether the temporary folder, when it exists, takes the job's files; a box says why not.
  bool CheckTempFolderWritable(const WideString& folder);
  // Whether the image named on the page can be written when the job comes to it: a full file
  // name, no folder of that name, its folder made (by makeFolder, as Start makes folders) and
  // writable. A box says why not.
  bool CheckImageTarget(const std::function<void(const WideString&, std::string&)>& makeFolder);

 public:
  // ---- player (MainFormPlayer.cpp)
  void acPlayExecute(TObject* Sender);
  void acPauseExecute(TObject* Sender);
  void acResumeExecute(TObject* Sender);
  void acStopExecute(TObject* Sender);
  void acPlaySildeExecute(TObject* Sender);
  void VCTrackTrackButtonDown(TObject* Sender);
  void VCTrackChanging(TObject* Sender);
  void VCTrackChange(TObject* Sender);
  void btnCaptureClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void btnFullScreenClick(TObject* Sender);
  void pnlVideoPlayerDblClick(TObject* Sender);
  // Plays one element of the current title (a clip or a transition) over its own time span.
  void PlayClip(EngineHandle Clip);
  // Plays only the sound of a file.
  void PlayAudioFile(const WideString& FileName);
  void StopAllPlayback();
  void SetPlayButtons(bool ShowPlay);
  void SetPositionTimer(UINT_PTR TimerId, bool On);
  void UpdatePlayTimeLabel(double Seconds);
  // Saves the processor's current picture as BaseName (numbered "_2", "_3" ... when taken);
  // false, after telling the user, when it cannot be saved.
  bool TakeSnapshot(const WideString& BaseName, EngineHandle Processor, bool ToSnapshotFolder, WideString& FileName);
  void SetFullScreen(bool On);
  // The panel player's state: 0 nothing played yet, 1 playing, 2 paused, 4 stopped.
  uint8_t PlayState() const { return FPlayState; }
  double PlayLength() const { return FPlayLength; }
  // The window the player frame lives in while the player is full screen (null otherwise).
  HWND FullScreenWindow() const;

  // ---- transitions (MainFormTransitions.cpp)
  void LoadTransitionList();
  // A catalogue item shows the transition's name as words ("FadeThroughBlack" as "Fade
  // Through Black", so that it wraps between words) and keeps its identifier beside it.
  static AnsiString TransitionDisplayName(const AnsiString& id);
  // The identifier of a catalogue item (an item without one: its caption).
  static AnsiString TransitionIdOf(TFSListItem* item);
  // What a timeline slot is called wherever it shows (selected, played from the timeline or
  // by the player's play button): the title it is in, then the catalogue's name of its
  // transition ("Titleset1 : Slide From Bottom").
  AnsiString TransitionSlotCaption(EngineHandle Slot);
  void acEffectExecute(TObject* Sender);
  void acAppTransExecute(TObject* Sender);
  void acAppAllTransExecute(TObject* Sender);
  void acRandomallExecute(TObject* Sender);
  void ApplySelectedTransition();
  void ApplyTransition(EngineHandle Slot, bool UseRandom);
  void PreviewSelectedTransition();
  void PVEffectClick(TObject* Sender);
  // A change of PVEffect's selection (LoadTransitionList routes the view's state changes here).
  void PVEffectChange(TObject* Sender);
  void PVEffectDblClick(TObject* Sender);
  void PVEffectMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PVEffectMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PVEffectMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pmTransPopup(TObject* Sender);
  // The effect page's command buttons as the selection and the title allow.
  void UpdateTransitionButtons();

  // ---- menu and preview pages (MainFormMenuPage*.cpp, MainFormPreviewPage.cpp)
  static void DescribeMenuPageMethods(TClassBuilder<TMainForm>& c);
  void acMenuExecute(TObject* Sender);
  void ShowMenuDesigner();
  void cbTemplatesChange(TObject* Sender);
  void pvMenuClick(TObject* Sender);
  void pvMenuDblClick(TObject* Sender);
  void btnAddtextClick(TObject* Sender);
  void edtSlideTextChange(TObject* Sender);
  void cmbFontNameChange(TObject* Sender);
  void ceFontColorChange(TObject* Sender);
  void ComFontSizeChange(TObject* Sender);
  void ComFontSizeKeyPress(TObject* Sender, char16_t& Key);
  void btnBoldClick(TObject* Sender);
  void btnItalicClick(TObject* Sender);
  void btnUnderlineClick(TObject* Sender);
  void btnStrikeoutClick(TObject* Sender);
  void FSSkinButton1Click(TObject* Sender);
  void btnAddPictureClick(TObject* Sender);
  void btnAddThumbClick(TObject* Sender);
  void btnChangeMusicClick(TObject* Sender);
  void btnclearMusicClick(TObject* Sender);
  void btnMusicPlayClick(TObject* Sender);
  void btnMusicstopClick(TObject* Sender);
  void btnPrevMenuPageClick(TObject* Sender);
  void btnNextMenuPageClick(TObject* Sender);
  void lbldownloadmenuClick(TObject* Sender);
  void btnDownloadClick(TObject* Sender);
  void ClearTemplateView();
  void SetPhotoViewThumbSize(TFSPhotoView* View, int Height, int Width);
  // Style 0 bold, 1 italic, 2 underline, 3 strike-out.
  void ToggleTextStyle(TFSSkinButton* Button, int Style);
  void UpdateMenuPageButtons();
  void StopMusicPreview();
  // The summed length of the menu pages' music, seconds; skipPage's music left out (-1: none).
  double MenuMusicSeconds(int SkipPage = -1);
  // The length of a music file, seconds; measured again only when the file changed.
  double MusicFileSeconds(const WideString& File);
  double MenuMusicTotal() const { return FMenuMusicSeconds; }
  // The address the template link opens: http: and https: only, else empty (logged).
  static WideString TemplateDownloadAddress();
  // Opens a web address; tests watch what would open.
  std::function<bool(const AnsiString& url)> OnOpenUrl;

  void acPreviewExecute(TObject* Sender);
  void ShowMenuPreview();
  bool PlayTitleDocument(EngineHandle Document);
  bool CheckDocumentFiles(EngineHandle Document, TStrings* List);
  void SetMenuPreviewButtonsEnabled(bool Enabled);
  void StopMenuPreview();
  // The keys of the menu's remote (arrows, Enter) while the previewer has the keyboard: handed
  // to it directly, past the window's dialog keys. True when the key was the previewer's.
  bool MenuPreviewKey(const MSG& Msg);
  void btnMenuPlayClick(TObject* Sender);
  void btnMenuPauseClick(TObject* Sender);
  void btnMenuStopClick(TObject* Sender);
  void btnPrevClick(TObject* Sender);
  void btnNextClick(TObject* Sender);
  void btnBackClick(TObject* Sender);
  void MenuTrackTrackButtonDown(TObject* Sender);
  void MenuTrackChanging(TObject* Sender);
  void MenuTrackChange(TObject* Sender);
  void enTrackDown(TObject* Sender);
  int PreviewIndex() const { return FPreviewIndex; }

 protected:
  void WMMenuDesignerNotify(TMessage& message);
  void WMMenuPreviewAction(TMessage& message);
  void WMUpdateNavButtons(TMessage& message);
  void WMResetTimeLabel(TMessage& message);

 private:
  // The storyboard title with a length whose position among those is Index; 0 when none.
  EngineHandle TitleDocumentWithLength(int Index, int* Count = nullptr);
  void ShowTextItemEditor();
  // Gives the menu previewer the keyboard while it shows the menu.
  void FocusMenuPreviewer();
  // edtMusic and the music buttons for the page the designer shows.
  void ShowCurrentPageMusic();
  void MenuPositionTick();
  // A text item's values are being put into the editor: its controls' changes send nothing.
  bool FLoadingTextItem = false;
  uint8_t FPreviewSeekState = 0;

 public:

  // ---- projects: saving, opening and the modified test (MainFormProjectSave.cpp, MainFormProjectOpen.cpp)
  void acSaveExecute(TObject* Sender);
  void miSaveProjAsClick(TObject* Sender);
  void acLoadProjExecute(TObject* Sender);
  // Writes the storyboard, the burn settings and the menu into Doc and saves it as FileName;
  // false, with the reason in Error, when a clip cannot be stored or the file not written.
  // The form's current title document and track are left as they were.
  bool SaveProjectTo(TProjectDoc& Doc, const WideString& FileName, WideString& Error);
  // Some title's timeline has a length greater than 0.
  bool HasStoryboardContent();
  // Whether the storyboard differs from the open project file (or, without one, holds
  // anything); leaves FSaved alone.
  bool IsProjectModified();
  // Opens a project in place of the storyboard; true when it was loaded. A file that cannot
  // be read is named with the reason and changes nothing.
  bool OpenProject(const WideString& FileName);
  // The deferred start-up's step, when the configured product has projects: the command
  // line's argument opened as a project when it has the product's extension or names a file
  // (one that is no project is named with the reason). True when a project was opened.
  bool OpenCommandLineProject(const WideString& Argument);
  // After an open from the File menu or a drop: the library's last source selected, the
  // panel describing the current title.
  void SelectAfterOpen();
  // Opens FileName after the message that dropped it has returned (posts WM_OPEN_PROJECT).
  void OpenProjectLater(const WideString& FileName);
  // The project file of the configured product's extension (".kzm", ".jx").
  bool IsProjectFile(const WideString& FileName);
  bool HasProjectFile() const { return FHasProjectFile; }
  const WideString& ProjectFileName() const { return FProjectFileName; }
  // FileName is the project file whose stored menu could not be read when it was opened, and
  // that no save has replaced since.
  bool HoldsUnreadMenu(const WideString& FileName) const;
  // FileName is the project file some of whose clips the open left out (their files gone or
  // unreadable), and that no save has replaced since: saving into it would drop them.
  bool HoldsLeftOutClips(const WideString& FileName) const;
  // Another program changed the open project file (its size or time) since it was read or
  // written here.
  bool ChangedSinceRead(const WideString& FileName) const;
  // A project is being saved or opened: commands that change the storyboard, save, open or
  // close are refused meanwhile.
  bool ProjectBusy() const { return FProjectBusy; }

 private:
  // The busy guard: false when a project is already being saved or opened; else the window
  // takes no input and its close button is off until EndProjectWork.
  bool BeginProjectWork();
  // Saves the storyboard as FileName under the busy guard: the file becomes the open project,
  // or the user is told why it was not written. True when it was.
  bool WriteProjectFile(const WideString& FileName);
  void EndProjectWork();
  void WMOpenProject(TMessage& message);
  void WMTerminateRequest(TMessage& message);
  void TerminateStep();
  bool LoadProjectContent(TProjectDoc& Doc);
  // Appends a project's clip to the current title; false when it was left out. A clip whose
  // file is there but cannot be a source is left out and, with the reason, added to
  // Unreadable (when given); so is a clip whose stored numbers had to be put right, with what
  // was changed (that clip is added).
  bool AddVideoClip(const TProjectClipInfo& Record, std::optional<double> TransitionLength = std::nullopt,
                    TStrings* Unreadable = nullptr);
  bool CheckProjectFiles(TProjectDoc& Doc, int TitleCount, TStrings* Missing);
  void CheckMenuFiles(int TitleCount, TStrings* Missing);
  // Replaces the storyboard by one empty title "Titleset1" with a fresh timeline.
  void ClearStoryboardForProject();
  bool FProjectBusy = false;
  bool FBusyCloseButtonWasEnabled = false;
  bool FBusyWindowWasEnabled = false;
  HWND FBusyFocus = nullptr;
  WideString FPendingProject;

 public:
  // ---- what the workflow reads
  uint8_t Page() const { return FPage; }
  bool Closing() const { return FClosing; }
  bool Saved() const { return FSaved; }
  const std::vector<EngineHandle>& Timelines() const { return FTimelines; }
  EngineHandle Timeline() const { return FTimeline; }
  int CurrentTitle() const { return FCurrentTitle; }
  TMediaTaskMgr* TaskMgr() const { return FTaskMgr.get(); }
  TVideoLibrary* VideoLibrary() const { return FVideoLibrary.get(); }
  TVideoPlayer* VideoPlayer() const { return FVideoPlayer.get(); }
  uMenu::TMenu* MenuModel() const { return FMenu.get(); }
  const WideString& AppTitle() const { return FAppTitle; }
  bool FullScreen() const { return FFullScreen; }

  // Each engine object, freed by CloseEngines, reports here as it goes (tests watch the order).
  std::function<void(const char* what)> OnEngineFreed;

  // ---- published components of the form file
  TImageList* ImageList1 = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* acAddSlide = nullptr;
  TAction* acDelSlide = nullptr;
  TAction* acPlaySilde = nullptr;
  TAction* acEdit = nullptr;
  TAction* acEffect = nullptr;
  TAction* acMenu = nullptr;
  TAction* acPreview = nullptr;
  TAction* acBurner = nullptr;
  TAction* acAddSShow = nullptr;
  TAction* acAddAllSShow = nullptr;
  TAction* acRemovePhoto = nullptr;
  TAction* acClearPhoto = nullptr;
  TAction* acPhotoFileInfo = nullptr;
  TAction* acAppTrans = nullptr;
  TAction* acAppAllTrans = nullptr;
  TAction* acRandomall = nullptr;
  TAction* acPlay = nullptr;
  TAction* acPause = nullptr;
  TAction* acResume = nullptr;
  TAction* acStop = nullptr;
  TAction* acSave = nullptr;
  TAction* acLoadProj = nullptr;
  TAction* acLoadFiles = nullptr;
  TAction* acOptions = nullptr;
  TAction* HelpContents1 = nullptr;
  TMainMenu* MainMenu = nullptr;
  TMenuItem* miFile = nullptr;
  TMenuItem* miLoadFiles = nullptr;
  TMenuItem* miLoadProj = nullptr;
  TMenuItem* miSaveProj = nullptr;
  TMenuItem* miSaveProjAs = nullptr;
  TMenuItem* miexit = nullptr;
  TMenuItem* miOptions = nullptr;
  TMenuItem* miPrefer = nullptr;
  TMenuItem* miLanguage = nullptr;
  TMenuItem* miHelp = nullptr;
  TMenuItem* miUpdate = nullptr;
  TMenuItem* miContent = nullptr;
  TMenuItem* miSupport = nullptr;
  TMenuItem* miProducePage = nullptr;
  TMenuItem* miAbout = nullptr;
  TPopupMenu* pmTvStb = nullptr;
  TMenuItem* NAddSlideShow = nullptr;
  TMenuItem* NRemoveSlideShow = nullptr;
  TMenuItem* NPlaySideShow = nullptr;
  TPopupMenu* pmSlide = nullptr;
  TMenuItem* NEditClip = nullptr;
  TMenuItem* NRemoveClip = nullptr;
  TMenuItem* NClearClip = nullptr;
  TPopupMenu* pmPhotoView = nullptr;
  TMenuItem* miPlayFile = nullptr;
  TMenuItem* miAddtoSlideShow = nullptr;
  TMenuItem* miAddAlltoSlideShow = nullptr;
  TMenuItem* miAddFiles = nullptr;
  TMenuItem* miDelfiles = nullptr;
  TMenuItem* miRemovePhotoView = nullptr;
  TMenuItem* miClearPhotoView = nullptr;
  TMenuItem* miPhotoViewProperty = nullptr;
  TPopupMenu* pmTrans = nullptr;
  TMenuItem* miApplyTrans = nullptr;
  TMenuItem* miApplyAllTrans = nullptr;
  TMenuItem* miRandomAllTrans = nullptr;
  TFSPanel* pnlHeader = nullptr;
  TFSToolBar* tbMenu = nullptr;
  TFSButton* btnEdit = nullptr;
  TFSButton* btnEffect = nullptr;
  TFSButton* btnMenu = nullptr;
  TFSButton* btnPreview = nullptr;
  TFSButton* btnBurn = nullptr;
  TFSPanel* pnlEditView = nullptr;
  TFSPanel* pnlLibrary = nullptr;
  TFSComboBox* cbExplorer = nullptr;
  TFSButton* btnLoadFile = nullptr;
  TFSPhotoView* pvTessaly = nullptr;
  TFSPhotoView* PVEffect = nullptr;
  TFSPanel* pnlStart = nullptr;
  TFSSkinImage* imgStart = nullptr;
  TFSLabel* lblStartInfo = nullptr;
  TFSPanel* pnlSourceButtons = nullptr;
  TFSButton* btnAddSShow = nullptr;
  TFSButton* btnAddall = nullptr;
  TFSButton* btnRmvVidFile = nullptr;
  TFSButton* btnClearall = nullptr;
  TFSButton* btnFileInfo = nullptr;
  TFSPanel* pnlTransButtons = nullptr;
  TFSButton* btnAppTrans = nullptr;
  TFSButton* btnAppallTrans = nullptr;
  TFSButton* btnRandomall = nullptr;
  TFSPanel* pnlInfo = nullptr;
  TFSSkinImage* imgSlide = nullptr;
  TFSSkinImage* imgTrans = nullptr;
  TFSSkinImage* imgVideo = nullptr;
  TFSSkinImage* imgClip = nullptr;
  TFSLabel* lblSlideInfo = nullptr;
  TFSPanel* pnlClipEditInfo = nullptr;
  TFSLabel* lblClipVideoName = nullptr;
  TFSLabel* lblClipname = nullptr;
  TFSLabel* lblCsource = nullptr;
  TFSEdit* edtClipPath = nullptr;
  TFSLabel* lblcLength = nullptr;
  TFSLabel* lblClipLength = nullptr;
  TFSButton* btnClipEdit = nullptr;
  TFSPanel* pnlEffectInfo = nullptr;
  TFSLabel* lblEffectInfo = nullptr;
  TFSLabel* lblTransLength = nullptr;
  TFSLabel* lblTransLen = nullptr;
  TFSPanel* pnlLeadInfo = nullptr;
  TFSLabel* lblLeadinfo = nullptr;
  TFSPanel* pnlSlideEditInfo = nullptr;
  TFSLabel* lblSname = nullptr;
  TFSLabel* lblSlidename = nullptr;
  TFSLabel* lblSLength = nullptr;
  TFSLabel* lblSlidelength = nullptr;
  TFSButton* btnPreviewslide = nullptr;
  TFSPanel* pnlVideoInfo = nullptr;
  TFSLabel* lblVideoInfo = nullptr;
  TFSPanel* pnlSubTipsInfo = nullptr;
  TFSLabel* lblSubTips = nullptr;
  TFSPanel* pnlSubVideoInfo = nullptr;
  TFSLabel* lblVidSource = nullptr;
  TFSEdit* edtFileName = nullptr;
  TFSLabel* lblDuration = nullptr;
  TFSLabel* lblLength = nullptr;
  TFSLabel* lblRes = nullptr;
  TFSLabel* lblReso = nullptr;
  TFSPanel* pnlPlayer = nullptr;
  TFSLabel* lblPlaytimeinfo = nullptr;
  TFSLabel* lblPlayer = nullptr;
  TFSPanel* pnlVideoPlayer = nullptr;
  TFSPanel* pnlTransPlayer = nullptr;
  TFSVideoTrackBar* VCTrack = nullptr;
  TFSSkinButton* btnPlayer = nullptr;
  TFSSkinButton* btnPause = nullptr;
  TFSSkinButton* btnStop = nullptr;
  TFSSkinButton* btnCapture = nullptr;
  TFSSkinButton* btnOpen = nullptr;
  TFSSkinButton* btnFullScreen = nullptr;
  TFSPanel* pnlStoryArea = nullptr;
  TFSLabel* lblTitles = nullptr;
  TFSSkinButton* btnAddSlide = nullptr;
  TFSSkinButton* btnDelSlide = nullptr;
  TFSSkinButton* btnPreSlide = nullptr;
  TFSTreeView* tvStoryBoard = nullptr;
  TFSLabel* lblStoryBoard = nullptr;
  TFSSkinButton* btnEditBtn = nullptr;
  TFSSkinButton* btnRemoveSlide = nullptr;
  TFSSkinButton* btnClearSlide = nullptr;
  TFSSkinButton* btnSlideLine = nullptr;
  TFSPanel* pnlStoryBoard = nullptr;
  TFSPanel* StoryBoardTessaly = nullptr;
  TFSPanel* pnlMenuView = nullptr;
  TFSPanel* pnlTemplates = nullptr;
  TFSLabel* lblTemplates = nullptr;
  TFSComboBox* cbTemplates = nullptr;
  TFSPanel* pnlMenuEdit = nullptr;
  TFSPhotoView* pvMenu = nullptr;
  TFSLabel* lblAddItemInfo = nullptr;
  TFSLabel* lbldownloadmenu = nullptr;
  TFSButton* btnDownload = nullptr;
  TFSPanel* pnlTextEdit = nullptr;
  TFSLabel* lblText = nullptr;
  TFSLabel* lblContent = nullptr;
  TFSEdit* edtSlideText = nullptr;
  TFSLabel* lblFont = nullptr;
  TFSComboBox* cmbFontName = nullptr;
  TFSLabel* lblColor = nullptr;
  TFSLabel* lblSize = nullptr;
  TFcColorEdit* ceFontColor = nullptr;
  TFSSpinEdit* ComFontSize = nullptr;
  TFSSkinButton* btnBold = nullptr;
  TFSSkinButton* btnItalic = nullptr;
  TFSSkinButton* btnUnderline = nullptr;
  TFSSkinButton* btnStrikeout = nullptr;
  TFSButton* btnAddtext = nullptr;
  TFSSkinButton* FSSkinButton1 = nullptr;
  TFSEdit* FSEdit1 = nullptr;
  TFSPanel* pnlMenuCard = nullptr;
  TFSLabel* lblMenuDesign = nullptr;
  TFSPanel* pnlMenu = nullptr;
  TFSSkinButton* btnPrevMenuPage = nullptr;
  TFSSkinButton* btnNextMenuPage = nullptr;
  TFSPanel* pnlMenuTools = nullptr;
  TFSLabel* lblBackground = nullptr;
  TFSButton* btnAddPicture = nullptr;
  TFSButton* btnAddThumb = nullptr;
  TFSLabel* lblCustomMusic = nullptr;
  TFSEdit* edtMusic = nullptr;
  TFSSkinButton* btnChangeMusic = nullptr;
  TFSSkinButton* btnclearMusic = nullptr;
  TFSSkinButton* btnMusicPlay = nullptr;
  TFSSkinButton* btnMusicStop = nullptr;
  TFSPanel* pnlPreview = nullptr;
  TFSPanel* pnlTV = nullptr;
  TFSPanel* pnlPrevPlay = nullptr;
  TFSPanel* pnlMenuPrev = nullptr;
  TFSPanel* pnlRemote = nullptr;
  TFSVideoTrackBar* MenuTrack = nullptr;
  TFSSkinButton* btnMenuPlay = nullptr;
  TFSSkinButton* btnMenuPause = nullptr;
  TFSSkinButton* btnMenuStop = nullptr;
  TFSSkinButton* btnPrev = nullptr;
  TFSSkinButton* btnNext = nullptr;
  TFSSkinButton* btnBack = nullptr;
  TFSLabel* lblMenuTime = nullptr;
  TFSPanel* pnlBurnerView = nullptr;
  TFSGroupBox* gbBurn = nullptr;
  TFSLabel* lblBurnType = nullptr;
  TFSRadioButton* rbDVD = nullptr;
  TFSRadioButton* rbDVDFolder = nullptr;
  TFSRadioButton* rbISO = nullptr;
  TFSPanel* pnlBurnSettings = nullptr;
  TFSLabel* lblSettings = nullptr;
  TFSLabel* lblDVDLabel = nullptr;
  TFSEdit* edtLV = nullptr;
  TFSLabel* lblTVStand = nullptr;
  TFSGroupBox* gbNtSC = nullptr;
  TFSRadioButton* rbNTSC = nullptr;
  TFSRadioButton* rbPAL = nullptr;
  TFSLabel* lblVidRatio = nullptr;
  TFSGroupBox* gbRatio = nullptr;
  TFSRadioButton* rb43 = nullptr;
  TFSRadioButton* rb169 = nullptr;
  TFSLabel* lblwarnInfo = nullptr;
  // Burn page: what each output does, under its choice in gbBurn (laid out with FitToWorkArea).
  TFSLabel* lblDVDDesc = nullptr;
  TFSLabel* lblDVDFolderDesc = nullptr;
  TFSLabel* lblISODesc = nullptr;
  TFSPanel* pnlOutput = nullptr;
  TFSGroupBox* gbDVDOptions = nullptr;
  TFSLabel* lblDriverID = nullptr;
  TFSComboBox* cbDriver = nullptr;
  TFSLabel* lblBurnengine = nullptr;
  TFSLabel* lblCopies = nullptr;
  TFSSpinEdit* SEdtBurnTime = nullptr;
  TFSLabel* lblDirverInfo = nullptr;
  TFSGroupBox* gbDVDFolder = nullptr;
  TFSLabel* lblDVDFolder = nullptr;
  TFSButtonEdit* beDVDOutDir = nullptr;
  TFSButton* btnDVDOutDir = nullptr;
  TFSLabel* lblDVDNeedSpace = nullptr;
  TFSLabel* lblDVDNeedDisk = nullptr;
  TFSLabel* lblDVDSpareSpace = nullptr;
  TFSLabel* lblDVDSpareDisk = nullptr;
  TFSLabel* lblDVDFolderInfo = nullptr;
  TFSGroupBox* gbISOOptions = nullptr;
  TFSLabel* lblSaveISO = nullptr;
  TFSButtonEdit* edtISOFileName = nullptr;
  TFSButton* btnISOOutDir = nullptr;
  TFSLabel* lblISONeedSpace = nullptr;
  TFSLabel* lblISONeedDisk = nullptr;
  TFSLabel* lblISOSpareSpace = nullptr;
  TFSLabel* lblISOSpareDisk = nullptr;
  TFSLabel* lblISOInfo = nullptr;
  TFSButton* btnStart = nullptr;
  TFSPanel* pnlStatusLeft = nullptr;
  TFSComboBox* cbVideoquality = nullptr;
  TFSComboBox* cbDVDType = nullptr;
  TFSGaugeBar* gbDVDVolume = nullptr;
  TFSPanel* pnlStatusRight = nullptr;
  TFSLabel* lblTimerInfo = nullptr;

 protected:
  // The skinned form applies the read client size only once loaded; the main window takes it
  // at once as well, so its anchored controls are read against the size they were designed
  // for and keep their places.
  void SetClientWidth(int value) override;
  void SetClientHeight(int value) override;
  void Dispatch(TMessage& message) override;
  virtual void WMTimer(TMessage& message);
  void WMCloseWaitForm(TMessage& message);
  void WMWaitFormShown(TMessage& message);
  // ---- player (MainFormPlayer.cpp)
  void WMPlayerNotify(TMessage& message);
  void WMDisplayChange(TMessage& message);
  void WMPlayFile(TMessage& message);
  void WMShowPauseButton(TMessage& message);
  // A file to play sent by another process: dwData kCopyDataPlayFile, a UTF-16 path.
  void WMCopyData(TMessage& message);

 private:
  bool CloseButtonEnabled() const;
  // Enabling the button carries out a close that waited for it.
  void SetCloseButtonEnabled(bool value);
  // Asks for the waiting close again (a posted close command) once nothing holds it off; a
  // hold or a modal window still up when it arrives makes it wait again.
  void CarryOutWaitingClose();
  void ModalEnded(TObject* Sender);
  // FormClose's question and its answer; false: the window stays open.
  bool AskToSaveBeforeClose();
  bool ProjectChangedSinceSave();
  // The info panel's title name and length for the selected title (MainFormTitles.cpp).
  void DescribeSelectedTitle();
  // Puts a dated image name in the ISO box when it holds none (MainFormBurnSettings.cpp).
  void ProposeISOFileName();

  std::unique_ptr<uMenu::TMenuTemplateView> FMenuTemplateView;
  // ---- source import (MainFormImport.cpp)
  void ShowClickedSource();
  std::unique_ptr<TFileSourcesList> FSourcesList;

  // ---- player (MainFormPlayer.cpp)
  friend struct PlayerPanelTestAccess;
  // The one-shot wait between the release of a seek and the resume, on the window's handle.
  static constexpr UINT_PTR kTimerSeekResume = 4102;
  // Leaves the player as it plays; the shared stop of acStopExecute and the end message.
  void ResetPlayerToStopped();
  // Timer 4100: the bar follows the playing position.
  void PlayerPositionTick();
  // Routes double clicks on the player's frame (which takes the mouse for the disabled video
  // window) to pnlVideoPlayerDblClick; once per frame.
  void HookPlayerFrame();
  HWND PlayerWindow() const;
  bool FSeeking = false;
  uint8_t FSeekResumeState = 0;
  bool FPositionTimerOn = false;
  std::unique_ptr<TFullScreenHost> FFullScreenHost;
  TRect FPlayerFrameBounds;

  // ---- transitions (MainFormTransitions.cpp)
  friend struct TransitionsTestAccess;

  // The state the workflow's pages share.
  int FDropExpected = 0;
  int FDropDone = 0;
  std::unique_ptr<TStringList> FDropFailures;
  // Whether the media libraries can be used, asked once per drop (a box names the one that
  // cannot); unknown until the drop's first file that needs decoding.
  std::optional<bool> FDropDecodersUsable;
  // Files added together (an import, a drop, a project's clips) say a thumbnail failure once:
  // while FAddingTogether is above 0, or a timeline drop runs, a box already shown is not
  // shown again (every file of the batch fails for the same folder).
  int FAddingTogether = 0;
  std::set<WideString> FSnapshotFailuresSaid;
  // Counts a batch of files added together for as long as it lives.
  class TAddingTogether {
   public:
    explicit TAddingTogether(TMainForm& form) : m_form(form) {
      if (m_form.FAddingTogether++ == 0) m_form.FSnapshotFailuresSaid.clear();
    }
    ~TAddingTogether() { --m_form.FAddingTogether; }
    TAddingTogether(const TAddingTogether&) = delete;
    TAddingTogether& operator=(const TAddingTogether&) = delete;

   private:
    TMainForm& m_form;
  };
  bool FSaved = false;
  WideString FAppTitle;
  WideString FPlayCaption;
  double FMenuMusicSeconds = 0.0;
  // Music files measured, by name: their size and time when measured, and their length.
  struct TMeasuredMusic {
    uintmax_t Size = 0;
    int64_t Time = 0;
    double Seconds = 0.0;
  };
  std::map<WideString, TMeasuredMusic> FMusicLengths;
  int FCurrentTitle = 0;
  bool FSelIsTransition = false;
  // A press on the library's selected sources, and on the effect page's selected transition:
  // each drags once the pointer moves on past the drag distance.
  TPressToDrag FSourceDrag;
  TPressToDrag FTransitionDrag;
  HWND FPlayerParent = nullptr;
  std::unique_ptr<TMediaTaskMgr> FTaskMgr;
  WideString FThumbnailPath;
  EngineHandle FPlayerView = 0;
  std::unique_ptr<TVideoLibrary> FVideoLibrary;
  std::vector<EngineHandle> FTimelines;
  // The storyboard's tile pictures, decoded once per file and kept small.
  std::unique_ptr<TClipPictures> FClipPictures;
  // While a project is opened, the titles it fills get no window (TitleTimelineWindow).
  bool FDeferTimelineWindows = false;
  EngineHandle FTimeline = 0;
  EngineHandle FTimelineDoc = 0;
  EngineHandle FVideoTrack = 0;
  EngineHandle FSelectedClip = 0;
  EngineHandle FSelectedTrans = 0;
  std::unique_ptr<TVideoPlayer> FVideoPlayer;
  std::unique_ptr<uMenu::TMenu> FMenu;
  uint8_t FPlayState = 0;
  uint8_t FPlaySource = 0;
  uint8_t FPage = kPageEdit;
  int FPreviewIndex = 0;
  bool FFullScreen = false;
  double FPlayLength = 0.0;
  bool FClosing = false;
  // Holds of the close (TCloseHold), a close waiting for them or for a modal window, and the
  // close's own question on screen.
  int FCloseHolds = 0;
  bool FCloseWaiting = false;
  bool FAskingToClose = false;
  // A termination signal is being carried out; the windows it asked to close (each once).
  bool FTerminating = false;
  std::vector<HWND> FTerminateClosed;
  bool FEnginesClosed = false;
  bool FFirstFrameShown = false;
  // The deferred start-up fitted the window's size: a resize is undone (the size lock).
  bool FSizeLocked = false;
  bool FHasProjectFile = false;
  bool FOpeningProject = false;
  WideString FProjectFileName;
  // The project file whose stored menu the menu manager refused when it was opened (the menu
  // shown is another one): it counts as changed, and no save replaces its menu unasked.
  // Empty when none. FMenuRefusal: why, from the open under way.
  WideString FUnreadMenuFile;
  WideString FMenuRefusal;
  // The project file whose clips the open left out, and those clips ("Clip 2 of title 1:
  // path"), as the save names them. Empty when none.
  WideString FLeftOutFile;
  std::vector<WideString> FLeftOutClips;
  AnsiString LeftOutClipsText() const;
  // The open project file's size and time when it was last read or written here.
  struct TFileStamp {
    bool known = false;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const TFileStamp&) const = default;
  };
  static TFileStamp StampOfFile(const WideString& FileName);
  TFileStamp FProjectFileStamp;
};

extern TMainForm* MainForm;
// False while the clip editor asks a question: the main window then cannot close.
extern bool MainFormCanClose;
