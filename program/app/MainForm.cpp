/*
 * The program's main window. Its design is bound to the form by name, its size is fitted to the
 * work area, and it routes window messages and timer ticks to the handlers for burning, playback,
 * menus and start-up. The global MainForm points at the live instance from construction to
 * destruction. A close flagged as waiting in FCloseWaiting is carried out by CarryOutWaitingClose.
 * That happens once the close button is enabled again or a modal window ends, and only while
 * nothing holds the close back. While FSizeLocked is set, each resize is followed by a one-shot
 * timer. The timer snaps the window back to the size its panels define.
 */
#include "program/app/MainForm.h"

#include "platform/user/WinUser.h"
#include "program/app/Process.h"
#include "program/controls/FSPhotoView.h"
#include "program/fc/FcModule.h"
#include "program/app/SmallWindows.h"
#include "program/app/Startup.h"
#include "program/engine/Menu.h"
#include "program/engine/MediaTask.h"
#include "program/engine/SourcesList.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "program/imaging/ClipPictures.h"
#include "vcl/Action.h"
#include "vcl/Application.h"
#include "vcl/ToolBar.h"

// Set by the constructor and cleared by the destructor only while it still points at that
// instance; null otherwise.
TMainForm* MainForm = nullptr;

// Binds each name to a member field or to an event handler of the form. The string is what
// connects a component or event of the design to its member, so a component renamed in the design
// needs its string changed here too.
void TMainForm::DescribeClass(TClassBuilder<TMainForm>& c) {
  c.Field("ImageList1", &TMainForm::ImageList1);
  c.Field("ActionList1", &TMainForm::ActionList1);
  c.Field("acAddSlide", &TMainForm::acAddSlide);
  c.Field("acDelSlide", &TMainForm::acDelSlide);
  c.Field("acPlaySilde", &TMainForm::acPlaySilde);
  c.Field("acEdit", &TMainForm::acEdit);
  c.Field("acEffect", &TMainForm::acEffect);
  c.Field("acMenu", &TMainForm::acMenu);
  c.Field("acPreview", &TMainForm::acPreview);
  c.Field("acBurner", &TMainForm::acBurner);
  c.Field("acAddSShow", &TMainForm::acAddSShow);
  c.Field("acAddAllSShow", &TMainForm::acAddAllSShow);
  c.Field("acRemovePhoto", &TMainForm::acRemovePhoto);
  c.Field("acClearPhoto", &TMainForm::acClearPhoto);
  c.Field("acPhotoFileInfo", &TMainForm::acPhotoFileInfo);
  c.Field("acAppTrans", &TMainForm::acAppTrans);
  c.Field("acAppAllTrans", &TMainForm::acAppAllTrans);
  c.Field("acRandomall", &TMainForm::acRandomall);
  c.Field("acPlay", &TMainForm::acPlay);
  c.Field("acPause", &TMainForm::acPause);
  c.Field("acResume", &TMainForm::acResume);
  c.Field("acStop", &TMainForm::acStop);
  c.Field("acSave", &TMainForm::acSave);
  c.Field("acLoadProj", &TMainForm::acLoadProj);
  c.Field("acLoadFiles", &TMainForm::acLoadFiles);
  c.Field("acOptions", &TMainForm::acOptions);
  c.Field("HelpContents1", &TMainForm::HelpContents1);
  c.Field("MainMenu", &TMainForm::MainMenu);
  c.Field("miFile", &TMainForm::miFile);
  c.Field("miLoadFiles", &TMainForm::miLoadFiles);
  c.Field("miLoadProj", &TMainForm::miLoadProj);
  c.Field("miSaveProj", &TMainForm::miSaveProj);
  c.Field("miSaveProjAs", &TMainForm::miSaveProjAs);
  c.Field("miexit", &TMainForm::miexit);
  c.Field("miOptions", &TMainForm::miOptions);
  c.Field("miPrefer", &TMainForm::miPrefer);
  c.Field("miLanguage", &TMainForm::miLanguage);
  c.Field("miHelp", &TMainForm::miHelp);
  c.Field("miUpdate", &TMainForm::miUpdate);
  c.Field("miContent", &TMainForm::miContent);
  c.Field("miSupport", &TMainForm::miSupport);
  c.Field("miProducePage", &TMainForm::miProducePage);
  c.Field("miAbout", &TMainForm::miAbout);
  c.Field("pmTvStb", &TMainForm::pmTvStb);
  c.Field("NAddSlideShow", &TMainForm::NAddSlideShow);
  c.Field("NRemoveSlideShow", &TMainForm::NRemoveSlideShow);
  c.Field("NPlaySideShow", &TMainForm::NPlaySideShow);
  c.Field("pmSlide", &TMainForm::pmSlide);
  c.Field("NEditClip", &TMainForm::NEditClip);
  c.Field("NRemoveClip", &TMainForm::NRemoveClip);
  c.Field("NClearClip", &TMainForm::NClearClip);
  c.Field("pmPhotoView", &TMainForm::pmPhotoView);
  c.Field("miPlayFile", &TMainForm::miPlayFile);
  c.Field("miAddtoSlideShow", &TMainForm::miAddtoSlideShow);
  c.Field("miAddAlltoSlideShow", &TMainForm::miAddAlltoSlideShow);
  c.Field("miAddFiles", &TMainForm::miAddFiles);
  c.Field("miDelfiles", &TMainForm::miDelfiles);
  c.Field("miRemovePhotoView", &TMainForm::miRemovePhotoView);
  c.Field("miClearPhotoView", &TMainForm::miClearPhotoView);
  c.Field("miPhotoViewProperty", &TMainForm::miPhotoViewProperty);
  c.Field("pmTrans", &TMainForm::pmTrans);
  c.Field("miApplyTrans", &TMainForm::miApplyTrans);
  c.Field("miApplyAllTrans", &TMainForm::miApplyAllTrans);
  c.Field("miRandomAllTrans", &TMainForm::miRandomAllTrans);
  c.Field("pnlHeader", &TMainForm::pnlHeader);
  c.Field("tbMenu", &TMainForm::tbMenu);
  c.Field("btnEdit", &TMainForm::btnEdit);
  c.Field("btnEffect", &TMainForm::btnEffect);
  c.Field("btnMenu", &TMainForm::btnMenu);
  c.Field("btnPreview", &TMainForm::btnPreview);
  c.Field("btnBurn", &TMainForm::btnBurn);
  c.Field("pnlEditView", &TMainForm::pnlEditView);
  c.Field("pnlLibrary", &TMainForm::pnlLibrary);
  c.Field("cbExplorer", &TMainForm::cbExplorer);
  c.Field("btnLoadFile", &TMainForm::btnLoadFile);
  c.Field("pvTessaly", &TMainForm::pvTessaly);
  c.Field("PVEffect", &TMainForm::PVEffect);
  c.Field("pnlStart", &TMainForm::pnlStart);
  c.Field("imgStart", &TMainForm::imgStart);
  c.Field("lblStartInfo", &TMainForm::lblStartInfo);
  c.Field("pnlSourceButtons", &TMainForm::pnlSourceButtons);
  c.Field("btnAddSShow", &TMainForm::btnAddSShow);
  c.Field("btnAddall", &TMainForm::btnAddall);
  c.Field("btnRmvVidFile", &TMainForm::btnRmvVidFile);
  c.Field("btnClearall", &TMainForm::btnClearall);
  c.Field("btnFileInfo", &TMainForm::btnFileInfo);
  c.Field("pnlTransButtons", &TMainForm::pnlTransButtons);
  c.Field("btnAppTrans", &TMainForm::btnAppTrans);
  c.Field("btnAppallTrans", &TMainForm::btnAppallTrans);
  c.Field("btnRandomall", &TMainForm::btnRandomall);
  c.Field("pnlInfo", &TMainForm::pnlInfo);
  c.Field("imgSlide", &TMainForm::imgSlide);
  c.Field("imgTrans", &TMainForm::imgTrans);
  c.Field("imgVideo", &TMainForm::imgVideo);
  c.Field("imgClip", &TMainForm::imgClip);
  c.Field("lblSlideInfo", &TMainForm::lblSlideInfo);
  c.Field("pnlClipEditInfo", &TMainForm::pnlClipEditInfo);
  c.Field("lblClipVideoName", &TMainForm::lblClipVideoName);
  c.Field("lblClipname", &TMainForm::lblClipname);
  c.Field("lblCsource", &TMainForm::lblCsource);
  c.Field("edtClipPath", &TMainForm::edtClipPath);
  c.Field("lblcLength", &TMainForm::lblcLength);
  c.Field("lblClipLength", &TMainForm::lblClipLength);
  c.Field("btnClipEdit", &TMainForm::btnClipEdit);
  c.Field("pnlEffectInfo", &TMainForm::pnlEffectInfo);
  c.Field("lblEffectInfo", &TMainForm::lblEffectInfo);
  c.Field("lblTransLength", &TMainForm::lblTransLength);
  c.Field("lblTransLen", &TMainForm::lblTransLen);
  c.Field("pnlLeadInfo", &TMainForm::pnlLeadInfo);
  c.Field("lblLeadinfo", &TMainForm::lblLeadinfo);
  c.Field("pnlSlideEditInfo", &TMainForm::pnlSlideEditInfo);
  c.Field("lblSname", &TMainForm::lblSname);
  c.Field("lblSlidename", &TMainForm::lblSlidename);
  c.Field("lblSLength", &TMainForm::lblSLength);
  c.Field("lblSlidelength", &TMainForm::lblSlidelength);
  c.Field("btnPreviewslide", &TMainForm::btnPreviewslide);
  c.Field("pnlVideoInfo", &TMainForm::pnlVideoInfo);
  c.Field("lblVideoInfo", &TMainForm::lblVideoInfo);
  c.Field("pnlSubTipsInfo", &TMainForm::pnlSubTipsInfo);
  c.Field("lblSubTips", &TMainForm::lblSubTips);
  c.Field("pnlSubVideoInfo", &TMainForm::pnlSubVideoInfo);
  c.Field("lblVidSource", &TMainForm::lblVidSource);
  c.Field("edtFileName", &TMainForm::edtFileName);
  c.Field("lblDuration", &TMainForm::lblDuration);
  c.Field("lblLength", &TMainForm::lblLength);
  c.Field("lblRes", &TMainForm::lblRes);
  c.Field("lblReso", &TMainForm::lblReso);
  c.Field("pnlPlayer", &TMainForm::pnlPlayer);
  c.Field("lblPlaytimeinfo", &TMainForm::lblPlaytimeinfo);
  c.Field("lblPlayer", &TMainForm::lblPlayer);
  c.Field("pnlVideoPlayer", &TMainForm::pnlVideoPlayer);
  c.Field("pnlTransPlayer", &TMainForm::pnlTransPlayer);
  c.Field("VCTrack", &TMainForm::VCTrack);
  c.Field("btnPlayer", &TMainForm::btnPlayer);
  c.Field("btnPause", &TMainForm::btnPause);
  c.Field("btnStop", &TMainForm::btnStop);
  c.Field("btnCapture", &TMainForm::btnCapture);
  c.Field("btnOpen", &TMainForm::btnOpen);
  c.Field("btnFullScreen", &TMainForm::btnFullScreen);
  c.Field("pnlStoryArea", &TMainForm::pnlStoryArea);
  c.Field("lblTitles", &TMainForm::lblTitles);
  c.Field("btnAddSlide", &TMainForm::btnAddSlide);
  c.Field("btnDelSlide", &TMainForm::btnDelSlide);
  c.Field("btnPreSlide", &TMainForm::btnPreSlide);
  c.Field("tvStoryBoard", &TMainForm::tvStoryBoard);
  c.Field("lblStoryBoard", &TMainForm::lblStoryBoard);
  c.Field("btnEditBtn", &TMainForm::btnEditBtn);
  c.Field("btnRemoveSlide", &TMainForm::btnRemoveSlide);
  c.Field("btnClearSlide", &TMainForm::btnClearSlide);
  c.Field("btnSlideLine", &TMainForm::btnSlideLine);
  c.Field("pnlStoryBoard", &TMainForm::pnlStoryBoard);
  c.Field("StoryBoardTessaly", &TMainForm::StoryBoardTessaly);
  c.Field("pnlMenuView", &TMainForm::pnlMenuView);
  c.Field("pnlTemplates", &TMainForm::pnlTemplates);
  c.Field("lblTemplates", &TMainForm::lblTemplates);
  c.Field("cbTemplates", &TMainForm::cbTemplates);
  c.Field("pnlMenuEdit", &TMainForm::pnlMenuEdit);
  c.Field("pvMenu", &TMainForm::pvMenu);
  c.Field("lblAddItemInfo", &TMainForm::lblAddItemInfo);
  c.Field("lbldownloadmenu", &TMainForm::lbldownloadmenu);
  c.Field("btnDownload", &TMainForm::btnDownload);
  c.Field("pnlTextEdit", &TMainForm::pnlTextEdit);
  c.Field("lblText", &TMainForm::lblText);
  c.Field("lblContent", &TMainForm::lblContent);
  c.Field("edtSlideText", &TMainForm::edtSlideText);
  c.Field("lblFont", &TMainForm::lblFont);
  c.Field("cmbFontName", &TMainForm::cmbFontName);
  c.Field("lblColor", &TMainForm::lblColor);
  c.Field("lblSize", &TMainForm::lblSize);
  // The Fc module's fields and the menu page handlers are bound by those modules' own functions on
  // the same builder.
  DescribeFcFields(c);
  DescribeMenuPageMethods(c);
  c.Field("ComFontSize", &TMainForm::ComFontSize);
  c.Field("btnBold", &TMainForm::btnBold);
  c.Field("btnItalic", &TMainForm::btnItalic);
  c.Field("btnUnderline", &TMainForm::btnUnderline);
  c.Field("btnStrikeout", &TMainForm::btnStrikeout);
  c.Field("btnAddtext", &TMainForm::btnAddtext);
  c.Field("FSSkinButton1", &TMainForm::FSSkinButton1);
  c.Field("FSEdit1", &TMainForm::FSEdit1);
  c.Field("pnlMenuCard", &TMainForm::pnlMenuCard);
  c.Field("lblMenuDesign", &TMainForm::lblMenuDesign);
  c.Field("pnlMenu", &TMainForm::pnlMenu);
  c.Field("btnPrevMenuPage", &TMainForm::btnPrevMenuPage);
  c.Field("btnNextMenuPage", &TMainForm::btnNextMenuPage);
  c.Field("pnlMenuTools", &TMainForm::pnlMenuTools);
  c.Field("lblBackground", &TMainForm::lblBackground);
  c.Field("btnAddPicture", &TMainForm::btnAddPicture);
  c.Field("btnAddThumb", &TMainForm::btnAddThumb);
  c.Field("lblCustomMusic", &TMainForm::lblCustomMusic);
  c.Field("edtMusic", &TMainForm::edtMusic);
  c.Field("btnChangeMusic", &TMainForm::btnChangeMusic);
  c.Field("btnclearMusic", &TMainForm::btnclearMusic);
  c.Field("btnMusicPlay", &TMainForm::btnMusicPlay);
  c.Field("btnMusicStop", &TMainForm::btnMusicStop);
  c.Field("pnlPreview", &TMainForm::pnlPreview);
  c.Field("pnlTV", &TMainForm::pnlTV);
  c.Field("pnlPrevPlay", &TMainForm::pnlPrevPlay);
  c.Field("pnlMenuPrev", &TMainForm::pnlMenuPrev);
  c.Field("pnlRemote", &TMainForm::pnlRemote);
  c.Field("MenuTrack", &TMainForm::MenuTrack);
  c.Field("btnMenuPlay", &TMainForm::btnMenuPlay);
  c.Field("btnMenuPause", &TMainForm::btnMenuPause);
  c.Field("btnMenuStop", &TMainForm::btnMenuStop);
  c.Field("btnPrev", &TMainForm::btnPrev);
  c.Field("btnNext", &TMainForm::btnNext);
  c.Field("btnBack", &TMainForm::btnBack);
  c.Field("lblMenuTime", &TMainForm::lblMenuTime);
  c.Field("pnlBurnerView", &TMainForm::pnlBurnerView);
  c.Field("gbBurn", &TMainForm::gbBurn);
  c.Field("lblBurnType", &TMainForm::lblBurnType);
  c.Field("rbDVD", &TMainForm::rbDVD);
  c.Field("rbDVDFolder", &TMainForm::rbDVDFolder);
  c.Field("rbISO", &TMainForm::rbISO);
  c.Field("pnlBurnSettings", &TMainForm::pnlBurnSettings);
  c.Field("lblSettings", &TMainForm::lblSettings);
  c.Field("lblDVDLabel", &TMainForm::lblDVDLabel);
  c.Field("edtLV", &TMainForm::edtLV);
  c.Field("lblTVStand", &TMainForm::lblTVStand);
  c.Field("gbNtSC", &TMainForm::gbNtSC);
  c.Field("rbNTSC", &TMainForm::rbNTSC);
  c.Field("rbPAL", &TMainForm::rbPAL);
  c.Field("lblVidRatio", &TMainForm::lblVidRatio);
  c.Field("gbRatio", &TMainForm::gbRatio);
  c.Field("rb43", &TMainForm::rb43);
  c.Field("rb169", &TMainForm::rb169);
  c.Field("lblwarnInfo", &TMainForm::lblwarnInfo);
  c.Field("lblDVDDesc", &TMainForm::lblDVDDesc);
  c.Field("lblDVDFolderDesc", &TMainForm::lblDVDFolderDesc);
  c.Field("lblISODesc", &TMainForm::lblISODesc);
  c.Field("pnlOutput", &TMainForm::pnlOutput);
  c.Field("gbDVDOptions", &TMainForm::gbDVDOptions);
  c.Field("lblDriverID", &TMainForm::lblDriverID);
  c.Field("cbDriver", &TMainForm::cbDriver);
  c.Field("lblBurnengine", &TMainForm::lblBurnengine);
  c.Field("lblCopies", &TMainForm::lblCopies);
  c.Field("SEdtBurnTime", &TMainForm::SEdtBurnTime);
  c.Field("lblDirverInfo", &TMainForm::lblDirverInfo);
  c.Field("gbDVDFolder", &TMainForm::gbDVDFolder);
  c.Field("lblDVDFolder", &TMainForm::lblDVDFolder);
  c.Field("beDVDOutDir", &TMainForm::beDVDOutDir);
  c.Field("btnDVDOutDir", &TMainForm::btnDVDOutDir);
  c.Field("lblDVDNeedSpace", &TMainForm::lblDVDNeedSpace);
  c.Field("lblDVDNeedDisk", &TMainForm::lblDVDNeedDisk);
  c.Field("lblDVDSpareSpace", &TMainForm::lblDVDSpareSpace);
  c.Field("lblDVDSpareDisk", &TMainForm::lblDVDSpareDisk);
  c.Field("lblDVDFolderInfo", &TMainForm::lblDVDFolderInfo);
  c.Field("gbISOOptions", &TMainForm::gbISOOptions);
  c.Field("lblSaveISO", &TMainForm::lblSaveISO);
  c.Field("edtISOFileName", &TMainForm::edtISOFileName);
  c.Field("btnISOOutDir", &TMainForm::btnISOOutDir);
  c.Field("lblISONeedSpace", &TMainForm::lblISONeedSpace);
  c.Field("lblISONeedDisk", &TMainForm::lblISONeedDisk);
  c.Field("lblISOSpareSpace", &TMainForm::lblISOSpareSpace);
  c.Field("lblISOSpareDisk", &TMainForm::lblISOSpareDisk);
  c.Field("lblISOInfo", &TMainForm::lblISOInfo);
  c.Field("btnStart", &TMainForm::btnStart);
  c.Field("pnlStatusLeft", &TMainForm::pnlStatusLeft);
  c.Field("cbVideoquality", &TMainForm::cbVideoquality);
  c.Field("cbDVDType", &TMainForm::cbDVDType);
  c.Field("gbDVDVolume", &TMainForm::gbDVDVolume);
  c.Field("pnlStatusRight", &TMainForm::pnlStatusRight);
  c.Field("lblTimerInfo", &TMainForm::lblTimerInfo);
  // From here on, names bind handlers rather than fields.
  c.Method("FormCreate", &TMainForm::FormCreate);
  c.Method("FormShow", &TMainForm::FormShow);
  c.Method("FormClose", &TMainForm::FormClose);
  c.Method("SkinFormCloseQuery", &TMainForm::SkinFormCloseQuery);
  c.Method("FormKeyDown", &TMainForm::FormKeyDown);
  c.Method("FormMouseDown", &TMainForm::FormMouseDown);
  c.Method("tbMenuCustomDrawButton", &TMainForm::tbMenuCustomDrawButton);
  c.Method("cbExplorerChange", &TMainForm::cbExplorerChange);
  c.Method("miexitClick", &TMainForm::miexitClick);
  c.Method("miAboutClick", &TMainForm::miAboutClick);
  c.Method("HelpContents1Execute", &TMainForm::HelpContents1Execute);
  c.Method("btnHelpClick", &TMainForm::btnHelpClick);
  c.Method("miContentClick", &TMainForm::miContentClick);
  c.Method("miSupportClick", &TMainForm::miSupportClick);
  c.Method("miProducePageClick", &TMainForm::miProducePageClick);
  c.Method("miUpdateClick", &TMainForm::miUpdateClick);
  c.Method("acOptionsExecute", &TMainForm::acOptionsExecute);
  c.Method("acChangeLanguageExecute", &TMainForm::acChangeLanguageExecute);
  c.Method("acLoadFilesExecute", &TMainForm::acLoadFilesExecute);
  c.Method("acSaveExecute", &TMainForm::acSaveExecute);
  c.Method("miSaveProjAsClick", &TMainForm::miSaveProjAsClick);
  c.Method("acLoadProjExecute", &TMainForm::acLoadProjExecute);
  // titles
  c.Method("acAddSlideExecute", &TMainForm::acAddSlideExecute);
  c.Method("acDelSlideExecute", &TMainForm::acDelSlideExecute);
  c.Method("acEditExecute", &TMainForm::acEditExecute);
  c.Method("tvStoryBoardChanging", &TMainForm::tvStoryBoardChanging);
  c.Method("tvStoryBoardChange", &TMainForm::tvStoryBoardChange);
  c.Method("tvStoryBoardClick", &TMainForm::tvStoryBoardClick);
  c.Method("tvStoryBoardDblClick", &TMainForm::tvStoryBoardDblClick);
  c.Method("tvStoryBoardCollapsing", &TMainForm::tvStoryBoardCollapsing);
  c.Method("tvStoryBoardCustomDrawItem", &TMainForm::tvStoryBoardCustomDrawItem);
  c.Method("pmTvStbPopup", &TMainForm::pmTvStbPopup);
  // sources into titles
  c.Method("acAddSShowExecute", &TMainForm::acAddSShowExecute);
  c.Method("acAddAllSShowExecute", &TMainForm::acAddAllSShowExecute);
  c.Method("acRemovePhotoExecute", &TMainForm::acRemovePhotoExecute);
  c.Method("acClearPhotoExecute", &TMainForm::acClearPhotoExecute);
  c.Method("acPhotoFileInfoExecute", &TMainForm::acPhotoFileInfoExecute);
  c.Method("pvTessalyDblClick", &TMainForm::pvTessalyDblClick);
  c.Method("pvTessalyKeyDown", &TMainForm::pvTessalyKeyDown);
  c.Method("pvTessalyMouseDown", &TMainForm::pvTessalyMouseDown);
  c.Method("miPlayFileClick", &TMainForm::miPlayFileClick);
  c.Method("pmPhotoViewPopup", &TMainForm::pmPhotoViewPopup);
  c.Method("btnRemoveSlideClick", &TMainForm::btnRemoveSlideClick);
  c.Method("btnClipEditClick", &TMainForm::btnClipEditClick);
  c.Method("btnClearSlideClick", &TMainForm::btnClearSlideClick);
  c.Method("pmSlidePopup", &TMainForm::pmSlidePopup);
  c.Method("btnStartClick", &TMainForm::btnStartClick);
  c.Method("acBurnerExecute", &TMainForm::acBurnerExecute);
  c.Method("rbDVDClick", &TMainForm::rbDVDClick);
  c.Method("rbDVDFolderClick", &TMainForm::rbDVDFolderClick);
  c.Method("rbISOClick", &TMainForm::rbISOClick);
  c.Method("beDVDOutDirButtonClick", &TMainForm::beDVDOutDirButtonClick);
  c.Method("beDVDOutDirChange", &TMainForm::beDVDOutDirChange);
  c.Method("edtISOFileNameButtonClick", &TMainForm::edtISOFileNameButtonClick);
  c.Method("edtISOFileNameChange", &TMainForm::edtISOFileNameChange);
  c.Method("btnDVDOutDirClick", &TMainForm::btnDVDOutDirClick);
  c.Method("btnISOOutDirClick", &TMainForm::btnISOOutDirClick);
  c.Method("cbDVDTypeChange", &TMainForm::cbDVDTypeChange);
  c.Method("cbVideoqualityDropDown", &TMainForm::cbVideoqualityDropDown);
  c.Method("edtLVKeyPress", &TMainForm::edtLVKeyPress);
  c.Method("SEdtBurnTimeChange", &TMainForm::SEdtBurnTimeChange);
  c.Method("acPlayExecute", &TMainForm::acPlayExecute);
  c.Method("acPauseExecute", &TMainForm::acPauseExecute);
  c.Method("acResumeExecute", &TMainForm::acResumeExecute);
  c.Method("acStopExecute", &TMainForm::acStopExecute);
  c.Method("acPlaySildeExecute", &TMainForm::acPlaySildeExecute);
  c.Method("VCTrackTrackButtonDown", &TMainForm::VCTrackTrackButtonDown);
  c.Method("VCTrackChanging", &TMainForm::VCTrackChanging);
  c.Method("VCTrackChange", &TMainForm::VCTrackChange);
  c.Method("btnCaptureClick", &TMainForm::btnCaptureClick);
  c.Method("btnOpenClick", &TMainForm::btnOpenClick);
  c.Method("btnFullScreenClick", &TMainForm::btnFullScreenClick);
  c.Method("pnlVideoPlayerDblClick", &TMainForm::pnlVideoPlayerDblClick);
  c.Method("acEffectExecute", &TMainForm::acEffectExecute);
  c.Method("acAppTransExecute", &TMainForm::acAppTransExecute);
  c.Method("acAppAllTransExecute", &TMainForm::acAppAllTransExecute);
  c.Method("acRandomallExecute", &TMainForm::acRandomallExecute);
  c.Method("PVEffectClick", &TMainForm::PVEffectClick);
  c.Method("PVEffectDblClick", &TMainForm::PVEffectDblClick);
  c.Method("PVEffectMouseDown", &TMainForm::PVEffectMouseDown);
  c.Method("pmTransPopup", &TMainForm::pmTransPopup);
}

// Each side is clamped to the work area, but never below the minimum. A work area narrower than
// the design width gives its own width. One narrower than the minimum still gives the minimum, so
// the window can then be larger than the work area.
TSize FitMainFormSize(const TRect& workArea) {
  const int width = std::max(kMainFormMinWidth, std::min(kMainFormDesignWidth, workArea.Width()));
  // Height follows the same rule independently of width, so the window's proportions can differ
  // from the design's.
  const int height = std::max(kMainFormMinHeight, std::min(kMainFormDesignHeight, workArea.Height()));
  return TSize{width, height};
}

TMainForm::TMainForm(TComponent* owner)
    : TSkinForm(owner), FTaskMgr(std::make_unique<TMediaTaskMgr>()), FClipPictures(std::make_unique<TClipPictures>()) {
  SetTaskIcon(true);
  SetShowAnimate(false);
  FDropFailures = std::make_unique<TStringList>();
  // This is set after the owned parts exist. The destructor clears it only while it still points
  // here, so a pointer already taken over by another main window is left alone.
  MainForm = this;
}

TMainForm::~TMainForm() {
  // A window freed without its close (a failed start-up, a test) still lets its engines go.
  if (!FEnginesClosed) CloseEngines();
  // Both application hooks are emptied before the window goes, so neither can still lead into a
  // destroyed form. OnMessage is only written when it is set.
  if (Application && Application->OnMessage) Application->OnMessage = nullptr;
  if (Application) Application->OnModalEnd = nullptr;
  if (MainForm == this) MainForm = nullptr;
}

TMainForm* TMainForm::CreateMainForm(TComponent* owner) {
  // The lambda runs once per process, on the first call, so later main windows skip registration.
  // The classes must be registered before Create reads the design that names them.
  static const bool registered = [] {
    RegisterSmallWindowClasses();
    RegisterFcClasses();
    // The classes of the form file that no module registers.
    RegisterClasses({TFSPhotoView::StaticClass(), TMainMenu::StaticClass(), TMenuItem::StaticClass(),
                     TPopupMenu::StaticClass(), TActionList::StaticClass(), TAction::StaticClass(),
                     TImageList::StaticClass()});
    return true;
  }();
  (void)registered;
  // Each call creates a new form; only the registration above is done once.
  return TCustomForm::Create<TMainForm>(owner);
}

// While the design is being read or loaded, TCustomForm's own setter also runs, after the skinned
// form's. Outside loading, only the skinned form's setter runs.
void TMainForm::SetClientWidth(int value) {
  inherited::SetClientWidth(value);
  if (ComponentState().Contains(csReading) || IsLoading()) TCustomForm::SetClientWidth(value);
}

// The same rule as SetClientWidth, applied to the height.
void TMainForm::SetClientHeight(int value) {
  inherited::SetClientHeight(value);
  if (ComponentState().Contains(csReading) || IsLoading()) TCustomForm::SetClientHeight(value);
}

// ---- the one message dispatch -------------------------------------------------------------
//
// Each message of the window's table goes to its handler here; later handlers join this
// switch. Messages the table lists without a handler are answered and dropped.

void TMainForm::Dispatch(TMessage& message) {
  // A case that returns never reaches inherited::Dispatch, so the skinned form does not see that
  // message. WM_SIZE and WM_PAINT run the inherited handling first and then add a step of their
  // own. Every other message falls through to the inherited dispatch below the switch.
  switch (message.Msg) {
    case WM_TIMER:
      WMTimer(message);
      return;
    case WM_CLOSE_WAITFORM:
      WMCloseWaitForm(message);
      return;
    case WM_WAITFORM_SHOWN:
      WMWaitFormShown(message);
      return;
    case WM_DROPFILES:
      WMDropFiles(message);
      return;
    case WM_DVDBURNER_EVENT:
      WMBurnerEvent(message);
      return;
    case WM_START_JOB:
      WMStartJob(message);
      return;
    case WM_SHOW_CHECKDISC:
      WMShowCheckDisc(message);
      return;
    case WM_PLAYER_NOTIFY:
      WMPlayerNotify(message);
      return;
    case WM_DISPLAYCHANGE:
      WMDisplayChange(message);
      return;
    case WM_PLAY_FILE:
      WMPlayFile(message);
      return;
    case WM_SHOW_PAUSE_BUTTON:
      WMShowPauseButton(message);
      return;
    case WM_COPYDATA:
      WMCopyData(message);
      return;
    case WM_MENUDESIGNER_NOTIFY:
      WMMenuDesignerNotify(message);
      return;
    case WM_MENUPREVIEW_ACTION:
      WMMenuPreviewAction(message);
      return;
    case WM_UPDATE_NAV_BUTTONS:
      WMUpdateNavButtons(message);
      return;
    case WM_RESET_TIME_LABEL:
      WMResetTimeLabel(message);
      return;
    case WM_OPEN_PROJECT:
      WMOpenProject(message);
      return;
    case WM_TERMINATE_REQUEST:
      WMTerminateRequest(message);
      return;
    case WM_USER + 1785:
    case WM_USER + 3002:
    case WM_USER + 3003:
    case WM_USER + 3004:
      message.Result = 0;
      return;
    case WM_SIZE:
      inherited::Dispatch(message);
      // SetTimer with an id already running on this window replaces that timer. So a drag that
      // sends many WM_SIZE messages gets one check, 200 ms after the last of them.
      if (FSizeLocked) SetTimer(Handle(), kTimerSizeLock, 200, nullptr);
      return;
    case WM_PAINT:
      inherited::Dispatch(message);
      // The first frame is marked in the debugger output: start-up is timed and measured
      // to it.
      if (!FFirstFrameShown && IsWindowVisible(Handle())) {
        FFirstFrameShown = true;
        MarkStartupMoment("main window first frame");
      }
      return;
    default:
      break;
  }
  inherited::Dispatch(message);
}

// ---- the one timer dispatch ---------------------------------------------------------------

void TMainForm::WMTimer(TMessage& message) {
  // The timer id arrives in WParam. The ids killed here (first title, size lock, seek resume) fire
  // once; this switch leaves the other timers running.
  switch (message.WParam) {
    case kTimerDeferredStartup:
      // This id is not killed here, so DeferredStartup runs on every tick the timer delivers.
      DeferredStartup();
      return;
    case kTimerShowFirstTitle:
      KillTimer(Handle(), kTimerShowFirstTitle);
      // If FCurrentTitle changed before the tick, or there are no timelines, the tick shows
      // nothing.
      if (FCurrentTitle == 0 && !FTimelines.empty()) {
        ShowWindow(TitleTimelineWindow(0), SW_SHOW);
        UpdateTimeline(FTimelines[0]);
      }
      return;
    case kTimerSizeLock:
      // The window keeps the size the fit step chose: any resize snaps back. A minimised
      // window is left alone, so it restores to its place. The timer runs once after each
      // resize (WM_SIZE), not for ever: an idle window has nothing to wake for.
      KillTimer(Handle(), kTimerSizeLock);
      if (IsIconic(Handle())) return;
      // The target width is the edit view panel's width plus the frame width. The target height
      // reaches the bottom of gbDVDVolume plus the frame height. SetBounds runs only when the
      // window differs from that size. After a snap, the next WM_SIZE restarts the timer once,
      // finds the size equal and stops.
      if (Width() != pnlEditView->Width() + kMainFormFrameWidth ||
          Height() != gbDVDVolume->Top() + gbDVDVolume->Height() + kMainFormFrameHeight) {
        // Left and Top are kept, so only the size snaps back.
        SetBounds(Left(), Top(), pnlEditView->Width() + kMainFormFrameWidth,
                  gbDVDVolume->Top() + gbDVDVolume->Height() + kMainFormFrameHeight);
      }
      return;
    case kTimerBurnSpace:
      // Burn space, player position, menu position and terminate ticks each go straight to their
      // own routine, every time the timer fires.
      BurnSpaceTick();
      return;
    case kTimerPlayerPosition:
      PlayerPositionTick();
      return;
    case kTimerSeekResume:
      KillTimer(Handle(), kTimerSeekResume);
      // This timer fires once. Its tick calls acResumeExecute just as the Resume action would,
      // with this form as the sender.
      acResumeExecute(this);
      return;
    case kTimerMenuPosition:
      MenuPositionTick();
      return;
    case kTimerTerminate:
      TerminateStep();
      return;
    default:
      // Ids of the skinned form's own (animations) go on; other ids are ignored.
      inherited::Dispatch(message);
      return;
  }
}

// The overlay belongs to whoever showed it: this message frees nothing.
void TMainForm::WMCloseWaitForm(TMessage& message) { message.Result = 0; }

// Acknowledged with 0, with nothing else done.
void TMainForm::WMWaitFormShown(TMessage& message) { message.Result = 0; }

// The state is read from the skinned form's close button itself, so there is no separate flag to
// keep in step.
bool TMainForm::CloseButtonEnabled() const { return CloseButton()->Enabled(); }

void TMainForm::SetCloseButtonEnabled(bool value) {
  // Enabling the button also tries any waiting close; disabling it does nothing more.
  CloseButton()->SetEnabled(value);
  if (value) CarryOutWaitingClose();
}

void TMainForm::CarryOutWaitingClose() {
  // Every condition must hold: a close is waiting, none is under way, FCloseHolds is 0 or less,
  // the close button is enabled, and the window has a handle to post to. If any one fails,
  // FCloseWaiting stays set for a later call.
  if (!FCloseWaiting || FClosing || FCloseHolds > 0 || !CloseButtonEnabled() || !HandleAllocated()) return;
  // The flag is cleared before posting, so a second call before the message arrives posts nothing
  // more.
  FCloseWaiting = false;
  // The close is posted rather than sent, so it runs after the current handler returns. It goes
  // through the standard SC_CLOSE system command, the same path the window's close box uses.
  PostMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// When a modal window ends, a waiting close is tried again. It still needs every condition in
// CarryOutWaitingClose.
void TMainForm::ModalEnded(TObject*) { CarryOutWaitingClose(); }
