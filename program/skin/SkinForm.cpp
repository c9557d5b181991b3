/*
 * A form whose frame, caption, caption buttons and outline are drawn from a skin item supplied by
 * the skin engine. LoadSkin, usually reached through DoLoadSkin on a skin-change message, resolves
 * inheritance and copies the frame part's margins, shape, padding and kept size into the form's
 * non-client metrics and two helper objects, then lays out named child controls. TSkinFormShape
 * and TExtendFrame keep a pointer to the form and call back on change: a shape change rebuilds the
 * window region, a frame change redraws the form. Painting draws the frame and caption states,
 * clips around the inner client rectangle left by the extended frame and keeps the window region
 * in step with the shape.
 */
#include "program/skin/SkinForm.h"

#include <algorithm>

#include "platform/gdi/DcGuards.h"
#include "program/core/FSXMLPersistent.h"
#include "program/skin/DrawUtils.h"
#include "program/skin/FSSkinEngine.h"
#include "vcl/Application.h"
#include "vcl/TypInfo.h"

// ---- TSkinFormShape ------------------------------------------------------------------------------

void TSkinFormShape::DescribeClass(TClassBuilder<TSkinFormShape>& c) {
  c.Property("Value1", &TSkinFormShape::Value1, &TSkinFormShape::SetValue1).Default(0);
  c.Property("Value2", &TSkinFormShape::Value2, &TSkinFormShape::SetValue2).Default(0);
  c.Property("ShapeType", &TSkinFormShape::ShapeType, &TSkinFormShape::SetShapeType).Default(fstNormal);
}

void TSkinFormShape::Assign(TPersistent* source) {
  // Copying another TSkinFormShape notifies the form; copying a skin TSkinControlShape does not,
  // and LoadSkin rebuilds the region itself after ApplySkinItem.
  if (auto* other = dynamic_cast<TSkinFormShape*>(source)) {
    FValue1 = other->FValue1;
    FValue2 = other->FValue2;
    FShapeType = other->FShapeType;
    Changed();
    return;
  }
  if (auto* shape = dynamic_cast<TSkinControlShape*>(source)) {
    FValue1 = shape->Width;
    FValue2 = shape->Height;
    FShapeType = shape->ShapeType;
    return;
  }
  inherited::Assign(source);
}

void TSkinFormShape::SetValue1(int value) {
  // An unchanged value returns early, so no region is rebuilt for it.
  if (FValue1 == value) return;
  FValue1 = value;
  Changed();
}

void TSkinFormShape::SetValue2(int value) {
  if (FValue2 == value) return;
  FValue2 = value;
  Changed();
}

void TSkinFormShape::SetShapeType(TControlShapeType value) {
  if (FShapeType == value) return;
  FShapeType = value;
  Changed();
}

void TSkinFormShape::Changed() {
  if (FForm) FForm->UpdateRegion(true);
}

// ---- TExtendFrame ----------------------------------------------------------------------------------

void TExtendFrame::DescribeClass(TClassBuilder<TExtendFrame>& c) {
  c.Property("Left", &TExtendFrame::Left, &TExtendFrame::SetLeft).Default(0);
  c.Property("Top", &TExtendFrame::Top, &TExtendFrame::SetTop).Default(0);
  c.Property("Right", &TExtendFrame::Right, &TExtendFrame::SetRight).Default(0);
  c.Property("Bottom", &TExtendFrame::Bottom, &TExtendFrame::SetBottom).Default(0);
}

void TExtendFrame::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TExtendFrame*>(source)) {
    FLeft = other->FLeft, FTop = other->FTop, FRight = other->FRight, FBottom = other->FBottom;
    Changed();
    return;
  }
  // A skin frame part's padding arrives as TBorderMargins; its four sides become the frame widths.
  if (auto* margins = dynamic_cast<TBorderMargins*>(source)) {
    FLeft = margins->Left, FTop = margins->Top, FRight = margins->Right, FBottom = margins->Bottom;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TExtendFrame::Clear() {
  FLeft = FTop = FRight = FBottom = 0;
  Changed();
}

// Writes the referenced side field and redraws the form only when the value differs.
void TExtendFrame::SetSide(int32_t& side, int value) {
  if (side == value) return;
  side = value;
  Changed();
}

void TExtendFrame::Changed() {
  // The frame widths decide PaintsClientFrame and GetInnerClientRect, so any change redraws the
  // whole form.
  if (FForm) FForm->RedrawAll();
}

// ---- construction ------------------------------------------------------------------------------------

TSkinForm::TSkinForm(TComponent* owner) : TBaseForm(owner) { InitSkinForm(); }

TSkinForm::TSkinForm(TComponent* owner, int dummy) : TBaseForm(owner, dummy) { InitSkinForm(); }

// Both constructors come here. FListening records whether the engine listener was added, so the
// destructor removes it only then; the helpers get this form as their owner.
void TSkinForm::InitSkinForm() {
  if (SkinEngine) FListening = SkinEngine->AddChangeListener(this, &TSkinForm::SkinEngineChanged);
  FFormShape = std::make_unique<TSkinFormShape>(this);
  FExtendFrame = std::make_unique<TExtendFrame>(this);
  FSkinEnabled = true;
  UpdateSystemMetrics();
}

TSkinForm::~TSkinForm() {
  if (FListening && SkinEngine) SkinEngine->RemoveChangeListener(this, &TSkinForm::SkinEngineChanged);
  FListening = false;
  Destroying();
  // The window goes while the shape and the frame it paints with still exist.
  if (FHandle) DestroyWindowHandle();
}

void TSkinForm::DescribeClass(TClassBuilder<TSkinForm>& c) {
  // Published form properties, several belonging to TBaseForm; the Stored predicates decide per
  // property whether it is written.
  c.Property("SkinName", &TSkinForm::SkinName, &TSkinForm::SetSkinName).Stored(&TSkinForm::IsSkinNameStored);
  c.Property("FormShape", &TSkinForm::FormShape, &TSkinForm::SetFormShape);
  c.Property("SkinEnabled", &TBaseForm::SkinEnabled, &TBaseForm::SetSkinEnabled).Default(1);
  c.Property("FullSkin", &TSkinForm::FullSkin, &TSkinForm::SetFullSkin).Default(0);
  c.Property("TaskIcon", &TBaseForm::TaskIcon, &TBaseForm::SetTaskIcon).Default(0);
  c.Property("ShowAnimate", &TBaseForm::ShowAnimate, &TBaseForm::SetShowAnimate).Default(1);
  c.Property("AnimateTime", &TBaseForm::AnimateTime, &TBaseForm::SetAnimateTime).Default(200);
  c.Property("KeepingSize", &TBaseForm::KeepingSize, &TBaseForm::SetKeepingSize).Default(kstUndefine);
  c.Property("AutoDock", &TBaseForm::AutoDock, &TBaseForm::SetAutoDock).Default(0);
  c.Property("DockPos", &TBaseForm::DockPos, &TBaseForm::SetDockPos).Default(dpNone);
  c.Property("OnLoadSkin", &TSkinForm::OnLoadSkin);
  c.Property("CloseButton", &TBaseForm::CloseButton, &TSkinForm::SetCloseButton).Stored(&TSkinForm::IsCloseButtonStored);
  c.Property("RestoreButton", &TBaseForm::RestoreButton, &TSkinForm::SetRestoreButton).Stored(&TSkinForm::IsRestoreButtonStored);
  c.Property("MaxButton", &TBaseForm::MaxButton, &TSkinForm::SetMaxButton).Stored(&TSkinForm::IsMaxButtonStored);
  c.Property("MinButton", &TBaseForm::MinButton, &TSkinForm::SetMinButton).Stored(&TSkinForm::IsMinButtonStored);
  c.Property("CustomButton", &TBaseForm::CustomButton, &TSkinForm::SetCustomButton);
  c.Property("SysMenuIcon", &TBaseForm::SysMenuIcon, &TSkinForm::SetSysMenuIcon);
  c.Property("NCMetrics", &TBaseForm::NCMetrics, &TBaseForm::SetNCMetrics);
  c.Property("ExtendFrame", &TSkinForm::ExtendFrame, &TSkinForm::SetExtendFrame);
}

// Size is stored when the kept size mode is the window size, or whenever the base form would store
// it.
bool TSkinForm::IsFormSizeStored() const { return FKeepingSize == kstWindow || inherited::IsFormSizeStored(); }

void TSkinForm::InitDesign() {
  // Nothing to load for TSkinForm itself or at design time. The global namespace write lock is
  // released on the error path before rethrowing, and again after a normal load.
  if (ClassType() == TSkinForm::StaticClass() || IsDesigning()) return;
  GlobalNameSpace().BeginWrite();
  try {
    FXMLFormFile = LoadXMLFormDesign(this, TSkinForm::StaticClass());
  } catch (...) {
    GlobalNameSpace().EndWrite();
    throw;
  }
  GlobalNameSpace().EndWrite();
}

void TSkinForm::SetName(const AnsiString& newName) {
  inherited::SetName(newName);
  // The skin file named after the form comes with the form.
  if (IsLoading() && !newName.empty() && SkinEngine) SkinEngine->LoadSkinFile(newName);
}

void TSkinForm::SetClientWidth(int value) {
  // While the form is read, the client size is only recorded; Loaded and DoLoadSkin apply it after
  // the skin may have changed the frame.
  if (ComponentState().Contains(csReading) || IsLoading()) FReadClientWidth = value;
  else inherited::SetClientWidth(value);
}

void TSkinForm::SetClientHeight(int value) {
  if (ComponentState().Contains(csReading) || IsLoading()) FReadClientHeight = value;
  else inherited::SetClientHeight(value);
}

void TSkinForm::Loaded() {
  inherited::Loaded();
  ApplyReadClientSize();
  SaveClientSize();
}

void TSkinForm::ApplyReadClientSize() {
  // A zero or negative recorded size means none was read and leaves that dimension alone.
  if (FReadClientWidth > 0) inherited::SetClientWidth(FReadClientWidth);
  if (FReadClientHeight > 0) inherited::SetClientHeight(FReadClientHeight);
}

void TSkinForm::CreateWnd() {
  inherited::CreateWnd();
  // The border style may have changed the system frame the metrics sit on.
  if (FSkinItem && FSystemMetrics->Top() != FNCMetrics->Top())
    if (TSkinItemPart* frame = FSkinItem->FindPart(0)) {
      ApplyFrameMetrics(frame);
      UpdateNonClient(true);
    }
}

// ---- skin ---------------------------------------------------------------------------------------------

void TSkinForm::SkinEngineChanged(TObject*, bool flag) {
  // Only a true flag broadcasts a skin change.
  if (flag) TFSSkinEngine::BroadcastSkinChanged(this);
}

void TSkinForm::SetSkinName(const AnsiString& value) {
  // During loading only the name is stored for DoLoadSkin. Otherwise the skin loads at once, a
  // form left without an active skin gets clBtnFace, and an existing window has its non-client
  // area and contents redrawn.
  if (FSkinName == value) return;
  FSkinName = value;
  if (IsLoading()) return;
  LoadSkin(FSkinName, false);
  if (!FSkinActive) SetColor(clBtnFace);
  if (FHandle) {
    UpdateNonClient(true);
    RedrawAll();
  }
}

// A borderless form or an extended frame that AnyCovering reports also counts as full skin.
bool TSkinForm::FullSkin() const { return FFullSkin || FBorderStyle == bsNone || FExtendFrame->AnyCovering(); }

void TSkinForm::SetFullSkin(bool value) {
  FFullSkin = value;
  RedrawAll();
}

bool TSkinForm::LoadSkin(const AnsiString& name, bool onlyIfFound) {
  // With onlyIfFound the item may well be absent (one named after the form): not a miss.
  TSkinItem* item = SkinEngine ? SkinEngine->GetSkinItem(name, onlyIfFound) : nullptr;
  // Inheritance is applied only when the base item differs from the item itself.
  if (item && !item->InheritFrom.empty() && SkinEngine)
    if (TSkinItem* base = SkinEngine->GetSkinItem(item->InheritFrom); base && base != item) item->ApplyInheritance(base);
  // An item without a frame part is no form item.
  if (item && !item->FindPart(0)) item = nullptr;
  // A found item becomes the skin name. A miss with onlyIfFound returns before anything changes; a
  // miss without it goes on with a null item, which ApplySkinItem treats as removing the skin.
  if (item) FSkinName = name;
  else if (onlyIfFound) return false;
  FSkinItem = item;
  ApplySkinItem(item);
  const bool before = FSkinActive;
  // The skin is active only when the frame part has states to draw.
  SetSkinActive(item && item->FindPart(0)->HasStates());
  // When the active flag stayed the same and a window exists, SWP_FRAMECHANGED recalculates the
  // frame here; the client size is saved first, pending messages run, then RestoreKeptSize puts it
  // back.
  if (FSkinActive == before && FHandle) {
    SaveClientSize();
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Application->ProcessMessages();
    RestoreKeptSize(1);
  }
  UpdateRegion(true);
  // The result is the active flag, not whether an item was found.
  return FSkinActive;
}

void TSkinForm::ApplySkinItem(TSkinItem* item) {
  if (item) {
    TSkinItemPart* frame = item->FindPart(0);
    if (!frame->Empty) frame->DrawOpaque = true;
    if (frame->KeepingSize != kstUndefine) FKeepingSize = frame->KeepingSize;
    FFormShape->Assign(&frame->Shape);
    // An empty padding keeps the current extended frame.
    if (!frame->Padding.IsEmpty()) FExtendFrame->Assign(&frame->Padding);
    ApplyFrameMetrics(frame);
    frame->ApplyToControl(this);
  } else if (FSkinActive) {
    FExtendFrame->Clear();
    FNCMetrics->Reset();
  }
  // Each button gets the item, or null, with its part number: 2 system menu icon, 3 restore, 4
  // minimize, 5 maximize, 6 close.
  FSysMenuIcon->SetSkin(item, 2);
  FRestoreButton->SetSkin(item, 3);
  FMinButton->SetSkin(item, 4);
  FMaxButton->SetSkin(item, 5);
  FCloseButton->SetSkin(item, 6);
  UpdateCaptionButtons();
  ArrangeCaptionButtons();
  ApplySkinControls(item);
}

void TSkinForm::ApplyFrameMetrics(TSkinItemPart* frame) {
  // The top edge stays the system's; the rest of the skin's top margin becomes caption height,
  // e.g. margin 30 with a system top of 4 gives 26.
  FNCMetrics->BeginUpdate();
  FNCMetrics->SetLeft(frame->Margins.Left);
  FNCMetrics->SetTop(FSystemMetrics->Top());
  FNCMetrics->SetRight(frame->Margins.Right);
  FNCMetrics->SetCaptionHeight(frame->Margins.Top - FSystemMetrics->Top());
  FNCMetrics->SetBottom(frame->Margins.Bottom);
  FNCMetrics->EndUpdate();
}

void TSkinForm::ApplySkinControls(TSkinItem* item) {
  if (!item) return;
  for (const auto& part : item->Parts) {
    // Parts numbered 7 and up that have a name and no states lay out the component of that name;
    // components that are not controls are skipped.
    if (part->Id < 7 || part->Name.empty() || part->HasStates()) continue;
    if (auto* control = dynamic_cast<TControl*>(FindComponent(part->Name))) part->ApplyToControl(control);
  }
}

void TSkinForm::DoLoadSkin() {
  // The skin named after the form is tried first; if the names differ a miss is allowed and
  // SkinName loads instead, if they match one load runs without onlyIfFound. Example: form
  // MainForm with SkinName Dark tries MainForm quietly, then Dark.
  const bool differs = Name() != FSkinName;
  if (!LoadSkin(Name(), differs) && differs) LoadSkin(FSkinName, false);
  FSkinLoaded = true;
  // A form read before its window exists keeps the client size of its file.
  if (!FHandle) ApplyReadClientSize();
  if (OnLoadSkin) OnLoadSkin(this);
  inherited::DoLoadSkin();
}

void TSkinForm::CMSkinChanged(TMessage& m) {
  // Design time also rearranges caption buttons and rebuilds the region.
  DefaultHandler(m);
  DoLoadSkin();
  if (IsDesigning()) {
    ArrangeCaptionButtons();
    UpdateRegion(true);
  }
  UpdateNonClient(true);
  RedrawAll();
}

void TSkinForm::Dispatch(TMessage& m) {
  if (m.Msg == CM_SKINCHANGED) {
    CMSkinChanged(m);
    return;
  }
  inherited::Dispatch(m);
}

// ---- painting -----------------------------------------------------------------------------------------

void TSkinForm::PrepareDC(HDC dc, bool excludeClient) {
  // Clips the client rectangle, translated by ClientToWindow, out of a window DC; without a handle
  // or excludeClient nothing happens.
  if (!excludeClient || !FHandle) return;
  const TPoint topLeft = ClientToWindow(TPoint(0, 0));
  RECT client{};
  GetClientRect(FHandle, &client);
  ExcludeClipRect(dc, topLeft.X, topLeft.Y, topLeft.X + client.right, topLeft.Y + client.bottom);
}

void TSkinForm::PaintFrame() {
  // The frame state follows non-client activation and covers the whole window rectangle; scroll
  // bars are drawn over it.
  TSkinItemState* state = FSkinItem ? FSkinItem->GetPartState(0, true, FNCActive, false) : nullptr;
  if (state) state->Draw(Canvas(), TRect(0, 0, FWidth, FHeight));
  FScrollBars->DrawNonClient(Canvas()->Handle(), nullptr);
}

int TSkinForm::CaptionTextReserve() const {
  const bool plain = FBorderStyle == bsSingle || FBorderStyle == bsSizeable;
  // Pixels kept free at the caption's right: 50 for single or sizeable borders showing minimize or
  // maximize, else 25.
  return plain && (FBorderIcons.Contains(biMinimize) || FBorderIcons.Contains(biMaximize)) ? 50 : 25;
}

void TSkinForm::PaintCaption() {
  PaintFrame();
  const bool plain = FBorderStyle == bsSingle || FBorderStyle == bsSizeable;
  TCanvas* canvas = Canvas();
  if (FBorderStyle != bsNone && FSkinItem) {
    TSkinItemPart* captionPart = FSkinItem->FindPart(1);
    TSkinItemState* state = FSkinItem->GetPartState(1, true, FNCActive, false);
    if (FShowCaptionText && state && captionPart && captionPart->Visible) {
      TRect text = captionPart->Position.CalcRect(TRect(0, 0, FWidth, FHeight));
      text.Right -= CaptionTextReserve();
      const TRect icon = FSysMenuIcon->BoundsRect();
      const bool iconEmpty = icon.Right <= icon.Left || icon.Bottom <= icon.Top;
      const bool iconHidden = (!FSysMenuIcon->Visible() && !iconEmpty) || !plain;
      // When the system menu icon is not shown (hidden but sized, or any non-plain border) and
      // sits on the text's row to its left, the text starts at the icon's horizontal middle.
      if (iconHidden && icon.Top == text.Top && icon.Right <= text.Left) text.Left = icon.Left + (icon.Right - icon.Left) / 2;
      // The state font overrides the form font only for this text; the form font is restored
      // afterwards.
      canvas->Font()->Assign(FFont.get());
      state->Font.ApplyToFont(canvas->Font());
      canvas->Brush()->SetStyle(bsClear);
      canvas->RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
      SetBkMode(canvas->Handle(), TRANSPARENT);
      static constexpr UINT kAlign[3] = {DT_LEFT, DT_RIGHT, DT_CENTER};
      // Alignment 0, 1 and 2 map to left, right and centre; other values fall back to left.
      const UINT align = state->Alignment < 3 ? kAlign[state->Alignment] : DT_LEFT;
      RECT r{text.Left, text.Top, text.Right, text.Bottom};
      const AnsiString caption = GetText();
      DrawTextA(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r,
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      canvas->Font()->Assign(FFont.get());
    }
  }
  // Without a system menu no icon or buttons are painted; the icon needs a single or sizeable
  // border.
  if (!FBorderIcons.Contains(biSystemMenu)) return;
  if (plain) FSysMenuIcon->Paint(canvas);
  for (TCaptionButton* b : {FMaxButton.get(), FRestoreButton.get(), FMinButton.get(), FCloseButton.get(), FCustomButton.get()})
    b->Paint(canvas);
}

HRGN TSkinForm::CreateFormRegion() {
  // A null result means no custom region: no handle, minimized, or skin disabled or inactive.
  if (!FHandle || IsIconic(FHandle) || !FSkinEnabled || !FSkinActive) return nullptr;
  TSkinItemState* state = FSkinItem ? FSkinItem->GetPartState(0, true, FNCActive, false) : nullptr;
  switch (FFormShape->ShapeType()) {
    case fstRect: return CreateRectRgn(0, 0, FWidth + 1, FHeight + 1);
    case fstRoundRect: return CreateRoundRectRgn(0, 0, FWidth + 1, FHeight + 1, FFormShape->Value1(), FFormShape->Value2());
    case fstEllipse: return CreateEllipticRgn(0, 0, FWidth + 1, FHeight + 1);
    case fstAuto: return state ? state->CreateRegion(FWidth, FHeight) : nullptr;
    default: return nullptr;
  }
}

void TSkinForm::UpdateRegion(bool repaint) {
  // FRegionGuard blocks nested calls while a region is being set.
  if (FRegionGuard || !FHandle) return;
  FRegionGuard = true;
  if (!IsIconic(FHandle)) {
    HRGN region = CreateFormRegion();
    // SetWindowRgn runs when there is a new region or an old one to remove; with neither, the
    // window is only invalidated.
    if (region || FHadRegion) {
      // After a successful SetWindowRgn the system owns the region, so it is deleted here only on
      // failure, which also drops the guard.
      if (!SetWindowRgn(FHandle, region, repaint ? TRUE : FALSE)) {
        if (region) DeleteObject(region);
        FRegionGuard = false;
        return;
      }
      if (repaint && PaintsClientFrame()) Invalidate();
    } else {
      Invalidate();
    }
    FHadRegion = region != nullptr;
  } else if (FHadRegion) {
    SetWindowRgn(FHandle, nullptr, repaint ? TRUE : FALSE);
    FHadRegion = false;
    if (repaint) Invalidate();
  }
  FRegionGuard = false;
}

// Unlike FullSkin, any nonzero extended frame side counts here.
bool TSkinForm::PaintsClientFrame() const { return FFullSkin || FBorderStyle == bsNone || !FExtendFrame->IsZero(); }

TRect TSkinForm::GetInnerClientRect(bool windowCoordinates) {
  // An empty rect means the whole client belongs to the skin. Otherwise the client shrinks by the
  // extended frame: 400x300 with 8 on each side gives (8,8,392,292); a frame wider than the client
  // also gives empty.
  if (FullSkin() || FBorderStyle == bsNone) return TRect(0, 0, 0, 0);
  TRect r = ClientRect();
  if (windowCoordinates) {
    const TPoint topLeft = ClientToWindow(TPoint(0, 0));
    r = TRect(topLeft.X, topLeft.Y, topLeft.X + r.Right, topLeft.Y + r.Bottom);
  }
  r.Left += FExtendFrame->Left();
  r.Top += FExtendFrame->Top();
  r.Right -= FExtendFrame->Right();
  r.Bottom -= FExtendFrame->Bottom();
  if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect(0, 0, 0, 0);
  return r;
}

void TSkinForm::WMEraseBkgnd(TWMEraseBkgnd& m) {
  if (!FHandle || IsIconic(FHandle) || !FSkinEnabled || !FSkinActive || !PaintsClientFrame()) {
    inherited::WMEraseBkgnd(m);
    return;
  }
  // When double buffered, an erase whose WParam and LParam differ is reported done without
  // painting.
  if (FDoubleBuffered && m.Message.WParam != static_cast<WPARAM>(m.Message.LParam)) {
    m.SetResult(1);
    return;
  }
  const TRect inner = GetInnerClientRect(false);
  // Only the inner rectangle is erased normally, under a clip that saved restores; the frame band
  // is left for Paint.
  if (!FullSkin() && inner.Right > inner.Left) {
    const platform::SavedDcState saved(m.DC);
    IntersectClipRect(m.DC, inner.Left, inner.Top, inner.Right, inner.Bottom);
    inherited::WMEraseBkgnd(m);
  }
  m.SetResult(1);
}

void TSkinForm::Paint() {
  if (FHandle && !IsIconic(FHandle) && FSkinEnabled && FSkinActive && PaintsClientFrame()) {
    HDC dc = Canvas()->Handle();
    const platform::SavedDcState saved(dc);
    const TRect inner = GetInnerClientRect(false);
    if (inner.Right > inner.Left) ExcludeClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
    // Shifting the window origin by the client's offset lets PaintCaption draw in window
    // coordinates: with the client at (8,30), window point (8,30) lands on client (0,0). The
    // origin is restored before the base Paint.
    const TPoint offset = ClientToWindow(TPoint(0, 0));
    POINT previous{};
    OffsetWindowOrgEx(dc, offset.X, offset.Y, &previous);
    const TRect client = ClientRect();
    BufferedPaint(dc, TRect(offset.X, offset.Y, offset.X + client.Right, offset.Y + client.Bottom),
                  static_cast<TPaintProc>(&TSkinForm::PaintCaption),
                  false, false);
    SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
  }
  inherited::Paint();
}

bool TSkinForm::SystemFrameExceedsSkin() const {
  const TNCMetrics& sys = *FSystemMetrics;
  const TNCMetrics& nc = *FNCMetrics;
  return sys.Left() > nc.Left() || sys.Top() > nc.Top() || sys.Right() > nc.Right() || sys.Bottom() > nc.Bottom();
}

void TSkinForm::WMNCActivate(TMessage& m) {
  inherited::WMNCActivate(m);
  if (!IsSkinActive()) return;
  RECT client{};
  GetClientRect(FHandle, &client);
  bool redrawn = false;
  TSkinItemPart* frame = FSkinItem ? FSkinItem->FindPart(0) : nullptr;
  // A frame part with one state looks the same either way; then only a system frame wider than the
  // skin needs repainting.
  if (PaintsClientFrame() && frame && frame->GetStateCount() > 1) {
    // The frame picture shows in the band between the client edge and the inner rectangle.
    RedrawRectDifference(FHandle, TRect(client.left, client.top, client.right, client.bottom), GetInnerClientRect(false),
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_NOFRAME);
    redrawn = true;
  } else if (SystemFrameExceedsSkin()) {
    const TNCMetrics& sys = *FSystemMetrics;
    const TNCMetrics& nc = *FNCMetrics;
    // covered comes from the differences between system and skin margins; the client outside it is
    // invalidated and erased.
    RECT covered{std::max(0, sys.Left() - nc.Left()), std::max(0, sys.Top() - nc.Top()),
                 std::max(0, FWidth - sys.Right() - nc.Left()), std::max(0, FHeight - sys.Bottom() - nc.Top())};
    HRGN band = CreateRectRgn(client.left, client.top, client.right, client.bottom);
    HRGN keep = CreateRectRgnIndirect(&covered);
    CombineRgn(band, band, keep, RGN_DIFF);
    RedrawWindow(FHandle, nullptr, band, RDW_INVALIDATE | RDW_ERASE);
    DeleteObject(keep);
    DeleteObject(band);
    redrawn = true;
  }
  // UpdateWindow paints the invalidated area at once rather than at the next paint message.
  if (redrawn) UpdateWindow(FHandle);
}
