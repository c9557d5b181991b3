// The main window's texts by key from the language engine, and the Language menu.

#include <algorithm>
#include <cctype>

#include "engines/QM_DVDBurner/DVDBurner.h"
#include "platform/kernel/FileApi.h"
#include "program/app/Language.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/Startup.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "vcl/ToolBar.h"

namespace {

// Converts a language text to UTF-8 for the controls whose captions and hints take narrow strings.
AnsiString Text(const char16_t* key) { return WideToUTF8(LanguageText(key)); }

// Each call covers controls of a single class; every pair gets the language text of its key as its
// caption, in the order listed.
template <class Control>
void SetCaptions(std::initializer_list<std::pair<Control*, const char16_t*>> captions) {
  for (const auto& [control, key] : captions) control->SetCaption(Text(key));
}

}  // namespace

// Sets every caption, hint and list text of the window from the current language, keeps the list
// selections by index where it reads them back, then rebuilds the Language menu and the time
// label. acChangeLanguageExecute calls it again after each change of language.
void TMainForm::ApplyLanguage() {
  // The caption is the product's full name as the start-up read it (its default when the
  // settings give none), so the window never goes without a title.
  FAppTitle = ProductFullName().empty() ? UTF8ToWide(AppConfig.ReadStringA("System", "FullName", "")) : ProductFullName();
  SetCaption(WideToUTF8(FAppTitle));
  lblSlideInfo->SetCaption(u"");

  // Some keys serve more than one control: btnDVDOutDir and btnISOOutDir share one caption.
  SetCaptions<TFSButton>({{btnAddtext, u"BTN_AddText_Caption"}, {btnEdit, u"BTN_Edit_Caption"},
                          {btnEffect, u"BTN_Effect_Caption"}, {btnMenu, u"BTN_Menu_Caption"},
                          {btnPreview, u"BTN_Preview_Caption"}, {btnBurn, u"BTN_Burner_Caption"},
                          {btnLoadFile, u"ChildFile_Load"}, {btnPreviewslide, u"BTN_PlaySlide_Hint"},
                          {btnClipEdit, u"BTN_ClipEdit_Caption"}, {btnAddSShow, u"BTN_AddSlide_Caption"},
                          {btnRmvVidFile, u"BTN_RemoveVid_Caption"}, {btnAddall, u"BTN_AASlide_Caption"},
                          {btnClearall, u"BTN_ClearVid_Caption"}, {btnFileInfo, u"BTN_VidPerproty_Caption"},
                          {btnAppTrans, u"BTN_ApplyTrans_Caption"}, {btnAppallTrans, u"BTN_ApplyAllTrans_Caption"},
                          {btnRandomall, u"BTN_RandomTrans_Caption"}, {btnAddThumb, u"BTN_AddThumb_Caption"},
                          {btnAddPicture, u"BTN_AddPic_Caption"}, {btnDownload, u"Info_DownloadTemp"},
                          {btnStart, u"BTN_Start_Caption"}, {btnDVDOutDir, u"BTN_DVDOutDir_Caption"},
                          {btnISOOutDir, u"BTN_DVDOutDir_Caption"}});
  // The music buttons carry glyphs; their texts are their hints.
  btnChangeMusic->SetHint(Text(u"BTN_ChangeMusic_Hint"));
  btnclearMusic->SetHint(Text(u"BTN_ClearMusic_Hint"));
  SetCaptions<TFSRadioButton>(
      {{rbDVD, u"RB_DVD_Cpation"}, {rbDVDFolder, u"RB_DVDFolder_Cpation"}, {rbISO, u"RB_ISO_Cpation"}});
  SetCaptions<TFSGroupBox>({{gbDVDOptions, u"GB_DVDOptions_Caption"},
                            {gbISOOptions, u"GB_ISOOptions_Caption"},
                            {gbDVDFolder, u"GB_DVDFolderOptions_Caption"}});

  // The hints are set through TControl, so buttons of different classes share one list; the play,
  // pause and stop keys each serve several players.
  const std::pair<TControl*, const char16_t*> hints[] = {
      {btnBold, u"BTN_Bold_Hint"},           {btnItalic, u"BTN_Italic_Hint"},
      {btnUnderline, u"BTN_Underline_Hint"}, {btnStrikeout, u"BTN_Strikeout_Hint"},
      {btnPlayer, u"BTN_Play_Hint"},         {btnMusicPlay, u"BTN_Play_Hint"},
      {btnMenuPlay, u"BTN_Play_Hint"},       {btnPause, u"BTN_Pause_Hint"},
      {btnMenuPause, u"BTN_Pause_Hint"},     {btnStop, u"BTN_Stop_Hint"},
      {btnMusicStop, u"BTN_Stop_Hint"},      {btnMenuStop, u"BTN_Stop_Hint"},
      {btnCapture, u"BTN_Photo_Hint"},       {btnOpen, u"BTN_Open_Hint"},
      {btnAddSlide, u"BTN_AddTitle_Hint"},   {btnDelSlide, u"BTN_DelTitle_Hint"},
      {btnPreSlide, u"BTN_PlaySlide_Hint"},  {btnClearSlide, u"NClearClip"},
      {btnRemoveSlide, u"NRemoveClip"},      {btnEditBtn, u"BTN_ClipEdit_Caption"},
      {btnPrevMenuPage, u"BTN_MenuPrev_Hint"}, {btnPrev, u"BTN_MenuPrev_Hint"},
      {btnNextMenuPage, u"BTN_MenuNext_Hint"}, {btnNext, u"BTN_MenuNext_Hint"},
      {btnBack, u"BTN_MenuPlayBack_Hint"}};
  for (const auto& [control, key] : hints) control->SetHint(Text(key));

  SetCaptions<TMenuItem>(
      {{miPlayFile, u"btnPlay_Hint"}, {miAddFiles, u"BTN_AddSlide_Hint"}, {miDelfiles, u"BTN_DelSlide_Hint"},
       {miLoadFiles, u"ChildFile_Load"}, {miLoadProj, u"ChildFile_LoadProj"}, {miSaveProj, u"INF_SaveProj"},
       {miSaveProjAs, u"INF_SaveProjAs"}, {miexit, u"ChildFile_Exit"}, {miUpdate, u"BTN_CheckUpdate_Hint"},
       {miPrefer, u"ChildSet_Perfer"}, {miContent, u"ChildHelp_Content"}, {miSupport, u"ChildHelp_Support"},
       {miProducePage, u"ChildHelp_ProducePage"}, {miAbout, u"ChildHelp_About"},
       {miAddtoSlideShow, u"miAddtoSlideShow"}, {miAddAlltoSlideShow, u"miAddAlltoSlideShow"},
       {miRemovePhotoView, u"miRemovePhotoView"}, {miClearPhotoView, u"miClearPhotoView"},
       {miPhotoViewProperty, u"miPhotoViewProperty"}, {miApplyTrans, u"miApplyTrans"},
       {miApplyAllTrans, u"miApplyAllTrans"}, {miRandomAllTrans, u"miRandomAllTrans"},
       {NAddSlideShow, u"NAddSlideShow"}, {NRemoveSlideShow, u"NRemoveSlideShow"},
       {NPlaySideShow, u"NPlaySideShow"}, {NRemoveClip, u"NRemoveClip"}, {NClearClip, u"NClearClip"},
       {NEditClip, u"BTN_Edit_Caption"}, {miLanguage, u"MainMu_Language"}});

  // The top menu's buttons, found by their menu items (the bar's order is its own).
  const std::pair<TMenuItem*, const char16_t*> topMenu[] = {
      {miFile, u"MainMu_Files"}, {miOptions, u"MainMu_Options"}, {miHelp, u"MainMu_Help"}};
  // The text goes through CenterInSevenChars once, and that same caption goes both on the menu
  // item and on every toolbar button bound to it. The button is found by its MenuItem, not by
  // position, so reordering the bar needs no change here.
  for (const auto& [item, key] : topMenu) {
    const AnsiString caption = CenterInSevenChars(Text(key));
    item->SetCaption(caption);
    for (int i = 0; i < tbMenu->ButtonCount(); ++i)
      if (tbMenu->Buttons(i)->MenuItem() == item) tbMenu->Buttons(i)->SetCaption(caption);
  }

  const std::pair<TFSLabel*, const char16_t*> labels[] = {
      {lblSname, u"LBL_SlideName_Caption"},      {lblSLength, u"LBL_SlideLength_Caption"},
      {lblCsource, u"LBL_ClipSource_Caption"},   {lblcLength, u"LBL_ClipLength_Caption"},
      {lblEffectInfo, u"LBL_EffInfo_Caption"},   {lblTransLength, u"LBL_TransLen_Caption"},
      {lblVideoInfo, u"LBL_VidInfo_Caption"},    {lblVidSource, u"LBL_FileName_Caption"},
      {lblDuration, u"LBL_Media_Length"},        {lblRes, u"LBL_Reso_Caption"},
      {lblLeadinfo, u"LBL_LeadInfo_Caption"},    {lblAddItemInfo, u"LBL_AddItemInfo_Caption"},
      {lblCustomMusic, u"LBL_CustomMusic_Caption"}, {lblText, u"LBL_Text_Cpation"},
      {lblContent, u"LBL_TextContent_Cpation"},  {lblFont, u"LBL_TextFont_Cpation"},
      {lblColor, u"LBL_TextColor_Cpation"},      {lblSize, u"LBL_TextSize_Cpation"},
      {lblDVDLabel, u"LBL_DVDLabel_Cpation"},    {lblBurnType, u"LBL_Burntype_Cpation"},
      {lblDriverID, u"LBL_DriverID_Cpation"},    {lblBurnengine, u"LBL_Burnengine_Cpation"},
      {lblISONeedSpace, u"LBL_NeedSpace_Cpation"}, {lblDVDNeedSpace, u"LBL_NeedSpace_Cpation"},
      {lblISOSpareSpace, u"LBL_SpareSpace_Cpation"}, {lblDVDSpareSpace, u"LBL_SpareSpace_Cpation"},
      {lblDirverInfo, u"INF_NotDVDDriver"},      {lblDVDFolderInfo, u"INF_IsFullDiskSpace"},
      {lblISOInfo, u"INF_IsFullDiskSpace"},      {lblDVDFolder, u"LBL_DVDFolder_Cpation"},
      {lblSaveISO, u"LBL_SaveISO_Cpation"},      {lblTVStand, u"LBL_TVStand_Cpation"},
      {lblVidRatio, u"LBL_VidRatio_Cpation"},    {lblwarnInfo, u"LBL_WarnInfo_Caption"},
      {lblClipVideoName, u"LBL_ClipName_Caption"},
      // The window's own section titles and the empty library's note.
      {lblStartInfo, u"LBL_StartInfo_Caption"},  {lblSubTips, u"LBL_SubTips_Caption"},
      {lblTitles, u"LBL_Titles_Caption"},        {lblStoryBoard, u"LBL_StoryBoard_Caption"},
      {lblPlayer, u"LBL_Player_Caption"},        {lblTemplates, u"LBL_Templates_Caption"},
      {lblMenuDesign, u"LBL_MenuDesign_Caption"}, {lblBackground, u"LBL_Background_Caption"},
      {lblSettings, u"LBL_DiscSettings_Caption"},
      {lblDVDDesc, u"LBL_DVDDesc_Caption"},      {lblDVDFolderDesc, u"LBL_DVDFolderDesc_Caption"},
      {lblISODesc, u"LBL_ISODesc_Caption"}};
  // Labels take the wide text straight from LanguageText, without the UTF-8 conversion the buttons
  // get.
  for (const auto& [label, key] : labels) label->SetCaption(LanguageText(key));
  // A photo the panel describes stays described as a picture.
  if (FVideoLibrary && pvTessaly->ItemIndex() >= 0 && pvTessaly->ItemIndex() < FVideoLibrary->GetCount())
    ShowSourceInfo(pvTessaly->ItemIndex());
  // The burning engine's label names the engine after its caption.
  char16_t engine[64] = {};
  // The engine's name is written into a 64-character buffer; a result of 0 leaves the plain
  // caption set in the labels loop above.
  if (BNGetBurnEngineName(engine, 64) > 0)
    lblBurnengine->SetCaption(LanguageText(u"LBL_Burnengine_Cpation") + u" " + engine);

  // The time label (made again below, in the new language) is white on the status band.
  lblTimerInfo->Font()->SetColor(static_cast<TColor>(0xFFFFFF));

  // The explorer list is rebuilt with its index at 0; acChangeLanguageExecute then sets the index
  // from the control's Tag.
  cbExplorer->Items()->Clear();
  cbExplorer->Items()->Add(Text(u"Gb_Collections_Caption"));
  cbExplorer->Items()->Add(Text(u"GB_Trans_Caption"));
  cbExplorer->SetItemIndex(0);

  // Index 0 is the lowest rate (4000 kbit/s) and 2 the highest: the item texts follow the
  // rates, which stay with their indices.
  int quality = cbVideoquality->ItemIndex();
  // The quality index is read before the items are cleared, so the chosen rate keeps its position;
  // a negative index, meaning no item, becomes 0, the lowest rate.
  cbVideoquality->Items()->Clear();
  cbVideoquality->Items()->Add(Text(u"GB_Videoquality_Low"));
  cbVideoquality->Items()->Add(Text(u"GB_Videoquality_Normal"));
  cbVideoquality->Items()->Add(Text(u"GB_Videoquality_Highest"));
  cbVideoquality->SetItemIndex(quality < 0 ? 0 : quality);

  // The four template kinds are rebuilt in this fixed order, and the index chosen below depends on
  // that order.
  cbTemplates->Items()->Clear();
  for (const char16_t* key : {u"CB_Menu_Templates", u"CB_Frame_Templates", u"CB_Button_Templates", u"CB_Text_Templates"})
    cbTemplates->Items()->Add(Text(key));
  // PictureKind maps to the list as 0 to 0, 1 to 1, 2 to 4 to 2 and 5 to 3; a kind of 3, for
  // example, selects the button templates. With no FMenu, or any other kind, no index is set after
  // the clear.
  if (FMenu) {
    const uint8_t kind = FMenu->PictureKind;
    if (kind == 0) cbTemplates->SetItemIndex(0);
    else if (kind == 1) cbTemplates->SetItemIndex(1);
    else if (kind >= 2 && kind <= 4) cbTemplates->SetItemIndex(2);
    else if (kind == 5) cbTemplates->SetItemIndex(3);
  }

  // The volume gauge's three hints are plain fields, set here with the rest of the texts.
  gbDVDVolume->D5Hint = Text(u"INF_D5Hint");
  gbDVDVolume->D9Hint = Text(u"INF_D9Hint");
  gbDVDVolume->OutHint = Text(u"INF_OutHint");

  // The menu is rebuilt last so that its check mark follows the DefLanguage setting; the time
  // label is made again in the new language.
  BuildLanguageMenu();
  UpdateTimeLabel(0);
}

// Clears the Language submenu and adds one radio item per language file, with this form as the
// owner of each item.
void TMainForm::BuildLanguageMenu() {
  miLanguage->Clear();
  // An empty DefLanguage setting means the default language file is the one checked.
  const AnsiString current = AppConfig.ReadStringA("System", "DefLanguage", "");
  for (const TLanguageFile& file : LanguageFiles()) {
    const AnsiString& name = file.DisplayName;
    auto* item = new TMenuItem(this);
    // "English(&E)": the accelerator is the name's first letter.
    item->SetCaption(name.empty() ? name : name + "(&" + AnsiString(1, static_cast<char>(std::toupper(name[0]))) + ")");
    item->SetRadioItem(true);
    // The comparisons use SameText, so case does not matter; the setting may hold either the
    // display name or the file name.
    item->SetChecked(current.empty() ? SameText(file.FileName, kDefaultLanguage)
                                     : SameText(current, name) || SameText(current, file.FileName));
    // Every item shares one handler, which tells the languages apart by the item's caption.
    item->OnClick = TNotifyEvent(this, &TMainForm::acChangeLanguageExecute);
    miLanguage->Add(item);
  }
}

// Runs when a Language menu item is clicked. Senders that are not menu items are ignored;
// otherwise the item's caption, including the accelerator suffix built above, goes to
// ChooseLanguage.
void TMainForm::acChangeLanguageExecute(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // The language already in use is left as it is: nothing loaded, nothing written.
  if (!ChooseLanguage(item->Caption())) return;
  // ApplyLanguage runs only after ChooseLanguage reports a change, so all texts are rebuilt once
  // per switch.
  ApplyLanguage();
  // ApplyLanguage reset the explorer list to its first item; the index is then set from the
  // control's Tag.
  cbExplorer->SetItemIndex(static_cast<int>(cbExplorer->Tag()));
}
