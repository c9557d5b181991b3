#pragma once

// The clip editor's player view and its crop rectangle.
//
// TMediaPlayerView is a windowed control whose window is made by the player engine for a
// TMediaPlayer, so the engine draws the video straight into it. The engine makes each view as
// a frame window holding its player window; the control takes the player window out of the
// frame into its own parent (the empty frame stays hidden until the engine destroys the view)
// and adopts it, so that the control's bounds, children and mouse input are the window's. With
// no player the control has an ordinary window of its own.
//
// TMPVCropControl is a rectangle the user moves and resizes over the picture with the mouse
// or the keyboard: four dotted edge lines (TMPVFrameLine) and eight square handles
// (TMPVResizeHandler), child windows of the view. It is held in view pixels (FCropRect) and in
// the source video's pixels (FSourceRect); user changes are reported through the view's
// OnCropAreaChange. It may be told to keep a shape (SetKeepAspect): handle drags and Shift+arrow
// resizes then change the other side to match. The view also goes full screen by moving its window into a borderless
// topmost pop-up; there it keeps Esc and the other dialog keys for its own OnKeyDown.
//
// GUI thread only. The view owns its crop control, which owns its lines and handles; the
// player is the caller's and must outlive its use by the view.

#include <array>
#include <memory>

#include "program/engine/MediaPlayer.h"
#include "vcl/GraphicControl.h"
#include "vcl/WinControl.h"

class TMediaPlayerView;
class TMPVCropControl;

// One of the eight square handles: kind 0 top-left, 1 top-middle, 2 top-right, 3 middle-left,
// 4 middle-right, 5 bottom-left, 6 bottom-middle, 7 bottom-right.
class TMPVResizeHandler : public TCustomControl {
  BRANTWELL_CLASS(TMPVResizeHandler, TCustomControl)

 public:
  static constexpr int kSize = 7;
  TMPVResizeHandler(TMPVCropControl* crop, TMediaPlayerView* view, int kind);
  int Kind() const { return FKind; }
  bool Dragging() const { return FDragging; }
  TColor HandleColor = clBlack;

 protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TMPVCropControl* FCrop;
  int FKind;
  bool FDragging = false;
};

// One edge line, 1 pixel thick: kind 0 left, 1 top, 2 right, 3 bottom. Clicks go through it
// to the view.
class TMPVFrameLine : public TCustomControl {
  BRANTWELL_CLASS(TMPVFrameLine, TCustomControl)

 public:
  TMPVFrameLine(TMediaPlayerView* view, int kind);
  int Kind() const { return FKind; }

 protected:
  void Paint() override;
  void WndProc(TMessage& message) override;

 private:
  int FKind;
};

// Flags of SetCropRectEx.
constexpr int kCropKeepByMoving = 1;
constexpr int kCropKeepByCutting = 2;

// Which side of a frame that keeps its shape follows the user: the width, the height, or the
// one that makes the frame larger (a corner handle).
enum class TShapeLead { Width, Height, Larger };

// The size of shape `aspect` (width / height) nearest `size` along its leading side: never
// below `minimum` on either side (the leading side grows so that the other reaches it) and
// within `room` (the leading side shrinks so that the other fits). Only where the room cannot
// hold the shape at the smallest size does the shape give way.
TSize FitToShape(TSize size, TShapeLead lead, double aspect, TSize room, int minimum);

class TMPVCropControl {
 public:
  static constexpr int kMinSize = 16;

  explicit TMPVCropControl(TMediaPlayerView* view);
  ~TMPVCropControl();
  TMPVCropControl(const TMPVCropControl&) = delete;
  TMPVCropControl& operator=(const TMPVCropControl&) = delete;

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool HandlesVisible() const { return FHandlesVisible; }
  void SetHandlesVisible(bool value);
  bool ClipToVideo() const { return FClipToVideo; }
  void SetClipToVideo(bool value) { FClipToVideo = value; }
  // The shape to keep, as a width and height in source video pixels; an empty size keeps none.
  // Moving the rectangle and setting it from the program are not affected.
  TSize KeepAspect() const { return FKeepAspect; }
  void SetKeepAspect(TSize shape) { FKeepAspect = shape; }
  bool KeepsAspect() const { return FKeepAspect.cx > 0 && FKeepAspect.cy > 0; }

  // The rectangle in source video pixels. Ignored while the user moves or resizes it.
  const TRect& SourceRect() const { return FSourceRect; }
  void SetSourceRect(const TRect& rect);
  // Places the rectangle in the view from the source rectangle.
  void ApplySourceRect();
  // The rectangle in view client pixels.
  const TRect& CropRect() const { return FCropRect; }
  void SetCropRectEx(TRect rect, int flags);

  // X and Y in view pixels; the handle's reference point is the last drag position.
  void DragHandle(int kind, int x, int y);
  void BeginHandleDrag(TPoint viewPoint);
  void EndHandleDrag();
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void MoveBy(int dx, int dy);
  void ResizeBy(int dx, int dy);
  bool PtInCrop(int x, int y) const;
  bool Hover() const { return FHover; }
  bool Moving() const { return FMoving; }
  bool Resizing() const { return FResizing; }
  TPoint DragStart() const { return FDragStart; }
  void SetDragStart(TPoint value) { FDragStart = value; }

  TRect VideoToView(const TRect& source) const;
  TRect ViewToVideo(const TRect& rect) const;

  TMPVResizeHandler* Handler(int kind) const { return FHandles[kind]; }
  TMPVFrameLine* Line(int kind) const { return FLines[kind]; }
  // Where handle `kind` sits, relative to the rectangle's top-left corner.
  TPoint HandlePoint(int kind) const;

 private:
  void PlaceParts();
  void Notify();
  // The kept shape as width / height in view pixels.
  double ViewAspect() const;
  // Resizes `base` as handle `kind` moved by (dx, dy), keeping the shape; the sides the
  // handle does not move stay, and a side it moves neither way grows about its middle.
  void ResizeKeepingAspect(int kind, const TRect& base, int dx, int dy, TShapeLead lead);

  std::array<TMPVResizeHandler*, 8> FHandles{};
  std::array<TMPVFrameLine*, 4> FLines{};
  TMediaPlayerView* FView;
  bool FVisible = false;
  TRect FCropRect{0, 0, kMinSize, kMinSize};
  bool FHover = false;
  bool FMoveArmed = false;
  TPoint FDownPoint;
  TRect FDownRect;
  bool FMoving = false;
  bool FResizing = false;
  TPoint FDragStart;
  TRect FSourceRect{0, 0, kMinSize, kMinSize};
  int FMinHeight = kMinSize;
  int FMinWidth = kMinSize;
  bool FHandlesVisible = true;
  bool FClipToVideo = true;
  TSize FKeepAspect;
  // The press of a handle drag and the rectangle then: a drag that keeps the shape follows the
  // pointer from there, so that rounding never adds up.
  TPoint FResizeDownPoint;
  TRect FResizeDownRect;
};

class TMediaPlayerView : public TWinControl {
  BRANTWELL_CLASS(TMediaPlayerView, TWinControl)

 public:
  explicit TMediaPlayerView(TComponent* owner);
  ~TMediaPlayerView() override;
  static void DescribeClass(TClassBuilder<TMediaPlayerView>& c);

  TMediaPlayer* Player() const { return FPlayer; }
  // A new player recreates the window from it; null destroys the window and forgets the player.
  void SetPlayer(TMediaPlayer* player);
  TEngineHandle ViewHandle() const { return FViewHandle; }

  bool UseCustomSize() const { return FUseCustomSize; }
  // Only while the view has no engine view.
  void SetUseCustomSize(bool value);
  // The pictures of a custom size are placed by their resize style in a frame of width x height
  // shown at aspectX:aspectY (square pixels when either is 0), as a disc of that frame shows them.
  void SetCustomSize(int width, int height, int aspectX = 0, int aspectY = 0);
  int CustomWidth = 0;
  int CustomHeight = 0;
  int CustomAspectX = 0;
  int CustomAspectY = 0;

  // The player's processor of this view; the caller owns the object.
  IntfPtr<TVideoMediaProcessor> GetVideoProcessor() const;
  void SetDisplayResizeMode(int mode);
  int GetDisplayResizeMode() const;

  TMPVCropControl* CropControl();
  bool HasCropControl() const { return FCropControl != nullptr; }
  void SetCropVisible(bool visible);
  bool CropVisible() const { return FCropControl && FCropControl->Visible(); }
  void SetCropRect(const TRect& rect);
  // The crop control's source rectangle while it shows, else the player's crop of this view.
  TRect GetCropRect();

  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool on);
  HWND FullScreenWindow() const { return FFullScreenHost.Window(); }

  // The part of the client area where the picture is shown; with a custom size, where its
  // resize style places it in the frame (reaching past the frame where the style cuts it).
  TRect VideoRect();
  // The source's size and aspect numbers as the picture rectangle uses them; false when
  // there is no source to ask.
  bool SourceSize(int& width, int& height, int& ratioX, int& ratioY) const;

  void DoCropAreaChange();
  TNotifyEvent OnCropAreaChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void DestroyWindowHandle() override;
  void DestroyReplacedWindow(HWND oldWindow) override;

  void WndProc(TMessage& message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& m) override;
  void WMSize(TWMSize& m) override;
  void WMSetCursor(TMessage& m) override;
  void CNKeyDown(TWMKey& m) override;
  void CNKeyUp(TWMKey& m) override;
  void CNChar(TWMKey& m) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  // Makes the window again for the current player, destroying the old view through the
  // player (and view) it was made by.
  void RecreateFromOld(TMediaPlayer* oldPlayer, TEngineHandle oldView);
  void DestroyEngineView(TMediaPlayer* player, TEngineHandle view, HWND window);

  TMediaPlayer* FPlayer = nullptr;
  TMediaPlayer* FOldPlayer = nullptr;
  TEngineHandle FViewHandle = 0;
  TEngineHandle FOldViewHandle = 0;
  bool FUseCustomSize = false;
  bool FFullScreen = false;
  std::unique_ptr<TMPVCropControl> FCropControl;
  TFullScreenHost FFullScreenHost;
  bool FWindowGone = false;
  bool FRecreating = false;
  TRect m_restoreBounds;  // the control's bounds before full screen
};
