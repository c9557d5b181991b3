/*
 * Hosts a media engine's view window as a control and draws a crop frame over the picture. The
 * view adopts the window the player's CreateView makes, moves it into the control's parent, and
 * destroys it through that player, including the old player and view saved in fields while
 * RecreateFromOld runs. VideoRect and SourceSize tie view pixels to source pixels. The crop
 * control keeps the frame in view pixels (FCropRect) and in source pixels (FSourceRect),
 * converting between them through those two. Its four dotted lines and eight square handles are
 * child windows of the view, fed by the view's and the handles' mouse and key messages, and each
 * change ends in DoCropAreaChange.
 */
#include "program/job/MediaPlayerView.h"

#include <algorithm>
#include <cmath>

#include "platform/user/WinUser.h"
#include "rtl/Maths.h"
#include "vcl/Application.h"
#include "vcl/Canvas.h"
#include "vcl/Form.h"
#include "vcl/Screen.h"

namespace {

// Every mapping between source and view pixels below rounds through this one function.
int RoundHalfEven(double value) { return static_cast<int>(Round(value)); }

// As PtInRect: left and top edges inside, right and bottom outside.
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

void Shift(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// Indexed by handle kind in HandlePoint's order: 0 top-left, 1 top-middle, 2 top-right, 3
// left-middle, 4 right-middle, 5 bottom-left, 6 bottom-middle, 7 bottom-right. So corners get
// diagonal arrows and middles straight ones, e.g. kind 2 gets NE-SW.
constexpr TCursor kHandleCursors[8] = {crSizeNWSE, crSizeNS,   crSizeNESW, crSizeWE,
                                       crSizeWE,   crSizeNESW, crSizeNS,   crSizeNWSE};

// Lines and handles: no erase (they paint every pixel), no closing, no double clicks.
bool SwallowPartMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND: message.Result = 1; return true;
    case WM_SYSCOMMAND:
      // The low four bits of a system command's wParam are used by the system, so only the masked
      // value is compared with SC_CLOSE.
      if ((message.WParam & 0xFFF0) == SC_CLOSE) {
        message.Result = 0;
        return true;
      }
      return false;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: message.Result = 0; return true;
    default: return false;
  }
}

}  // namespace

// Makes size take the shape width/height = aspect, kept to at least minimum on the shorter side
// and within room. Example: size (300,100), Larger, aspect 2, room (400,400), minimum 10: width
// leads since 300 >= 200, giving (300,150). With room (250,400) the width cap gives (250,125).
TSize FitToShape(TSize size, TShapeLead lead, double aspect, TSize room, int minimum) {
  // The negated test also turns away NaN, which fails every comparison.
  if (!(aspect > 0) || !std::isfinite(aspect)) return size;
  auto heightOf = [aspect](LONG width) { return static_cast<LONG>(RoundHalfEven(width / aspect)); };
  auto widthOf = [aspect](LONG height) { return static_cast<LONG>(RoundHalfEven(height * aspect)); };
  // Under Larger, the width leads when it is at least the width the shape needs for the current
  // height, so the larger of the two candidate rectangles wins.
  const bool widthLeads = lead == TShapeLead::Width || (lead == TShapeLead::Larger && size.cx >= size.cy * aspect);
  TSize s = widthLeads ? TSize(size.cx, heightOf(size.cx)) : TSize(widthOf(size.cy), size.cy);
  // The smallest shape puts minimum on its shorter side: aspect 2, minimum 10 gives (20,10).
  const TSize smallest = aspect >= 1 ? TSize(widthOf(minimum), minimum) : TSize(minimum, heightOf(minimum));
  if (s.cx < smallest.cx || s.cy < smallest.cy) s = smallest;
  // The width cap comes first and the height cap second; after the height cap the width is derived
  // again and can only shrink, so both caps hold unless the room is too small for the shape.
  if (s.cx > room.cx) s = TSize(room.cx, heightOf(room.cx));
  if (s.cy > room.cy) s = TSize(widthOf(room.cy), room.cy);
  // A room too small for the shape at the smallest size: the sides are kept apart.
  s.cx = std::min<LONG>(std::max<LONG>(s.cx, minimum), room.cx);
  s.cy = std::min<LONG>(std::max<LONG>(s.cy, minimum), room.cy);
  return s;
}

// ---- handles ----------------------------------------------------------------------------------------

TMPVResizeHandler::TMPVResizeHandler(TMPVCropControl* crop, TMediaPlayerView* view, int kind)
    : TCustomControl(nullptr), FCrop(crop), FKind(kind) {
  // Capturing the mouse keeps moves coming to the handle while the pointer is outside the handle's
  // few pixels during a drag.
  FControlStyle.Exclude(csDoubleClicks);
  FControlStyle.Include(csCaptureMouse);
  SetBounds(0, 0, kSize, kSize);
  // kind must be 0..7: it indexes the cursor table here and the handle positions in HandlePoint.
  SetCursor(kHandleCursors[kind]);
  SetVisible(false);
  // The parent is the view, so Left() and Top() are in view client coordinates, the same as the
  // crop rectangle.
  SetParent(view);
}

void TMPVResizeHandler::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(HandleColor);
  canvas->Rectangle(0, 0, Width(), Height());
}

void TMPVResizeHandler::WndProc(TMessage& message) {
  if (SwallowPartMessage(message)) return;
  inherited::WndProc(message);
}

void TMPVResizeHandler::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  FDragging = true;
  // Handle coordinates plus the handle's own position give the point in view coordinates, which
  // the crop control works in.
  FCrop->BeginHandleDrag(TPoint(Left() + x, Top() + y));
}

void TMPVResizeHandler::MouseMove(TShiftState shift, int x, int y) {
  inherited::MouseMove(shift, x, y);
  if (!FDragging) return;
  const TPoint p(Left() + x, Top() + y);
  // DragHandle ends in PlaceParts, so after this call BoundsRect() is the handle's new place, not
  // the old one.
  FCrop->DragHandle(FKind, p.X, p.Y);
  // The handle may have stopped at a limit: the next step starts from where it is.
  if (!Inside(BoundsRect(), p.X, p.Y)) FCrop->SetDragStart(TPoint(Left(), Top()));
}

void TMPVResizeHandler::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseUp(button, shift, x, y);
  // EndHandleDrag clears FResizing, which lets SetSourceRect take outside rectangles again.
  if (!FDragging) return;
  FDragging = false;
  FCrop->EndHandleDrag();
}

// ---- lines ------------------------------------------------------------------------------------------

TMPVFrameLine::TMPVFrameLine(TMediaPlayerView* view, int kind) : TCustomControl(nullptr), FKind(kind) {
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 1, 1);
  SetVisible(false);
  SetParent(view);
}

// Fills the one-pixel line white, then draws black dots along it: kinds 0 and 2 are the left and
// right lines (vertical), 1 and 3 the top and bottom lines (horizontal).
void TMPVFrameLine::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, Width(), Height()));
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetStyle(psDot);
  canvas->Pen()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  if (FKind == 0 || FKind == 2) {
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, Height());
  } else {
    canvas->MoveTo(0, 0);
    canvas->LineTo(Width(), 0);
  }
}

void TMPVFrameLine::WndProc(TMessage& message) {
  if (message.Msg == WM_NCHITTEST) {
    // HTTRANSPARENT sends mouse input on the line to the window beneath it, the view, so a press
    // on the frame's edge reaches the view's MouseDown and can start a move.
    message.Result = HTTRANSPARENT;
    return;
  }
  if (SwallowPartMessage(message)) return;
  inherited::WndProc(message);
}

// ---- crop control -----------------------------------------------------------------------------------

TMPVCropControl::TMPVCropControl(TMediaPlayerView* view) : FView(view) {
  // The parts are owned here and deleted in the destructor; the view is only their parent window.
  for (int kind = 0; kind < 4; ++kind) FLines[kind] = new TMPVFrameLine(view, kind);
  for (int kind = 0; kind < 8; ++kind) FHandles[kind] = new TMPVResizeHandler(this, view, kind);
  // FCropRect is still empty here; the parts get their real places on the first SetCropRectEx.
  PlaceParts();
}

TMPVCropControl::~TMPVCropControl() {
  for (TMPVResizeHandler*& handle : FHandles) {
    delete handle;
    handle = nullptr;
  }
  for (TMPVFrameLine*& line : FLines) {
    delete line;
    line = nullptr;
  }
}

// Handles show only when both the frame and the handles are visible. Hiding also drops hover and
// any armed move, so a later press cannot continue an old move.
void TMPVCropControl::SetVisible(bool value) {
  FVisible = value;
  for (TMPVFrameLine* line : FLines) line->SetVisible(value);
  for (TMPVResizeHandler* handle : FHandles) handle->SetVisible(value && FHandlesVisible);
  if (!value) {
    FHover = false;
    FMoveArmed = false;
  }
}

void TMPVCropControl::SetHandlesVisible(bool value) {
  FHandlesVisible = value;
  for (TMPVResizeHandler* handle : FHandles) handle->SetVisible(value && FVisible);
}

// Offsets from FCropRect's top-left corner, halves rounding down, e.g. width 101 puts the middle
// handles at 50.
TPoint TMPVCropControl::HandlePoint(int kind) const {
  const int w = FCropRect.Width(), h = FCropRect.Height();
  switch (kind) {
    case 0: return {0, 0};
    case 1: return {w / 2, 0};
    case 2: return {w, 0};
    case 3: return {0, h / 2};
    case 4: return {w, h / 2};
    case 5: return {0, h};
    case 6: return {w / 2, h};
    default: return {w, h};
  }
}

// The right and bottom lines sit on r.Right and r.Bottom themselves, so the frame covers Right -
// Left + 1 columns. std::max keeps a line one pixel long even when the rectangle is empty. Handles
// are offset by 3 from their point.
void TMPVCropControl::PlaceParts() {
  const TRect& r = FCropRect;
  FLines[0]->SetBounds(r.Left, r.Top, 1, std::max(1, r.Height()));
  FLines[1]->SetBounds(r.Left, r.Top, std::max(1, r.Width()), 1);
  FLines[2]->SetBounds(r.Right, r.Top, 1, std::max(1, r.Height()));
  FLines[3]->SetBounds(r.Left, r.Bottom, std::max(1, r.Width()), 1);
  for (int kind = 0; kind < 8; ++kind) {
    const TPoint p = HandlePoint(kind);
    FHandles[kind]->SetBounds(r.Left + p.X - 3, r.Top + p.Y - 3, TMPVResizeHandler::kSize, TMPVResizeHandler::kSize);
  }
}

void TMPVCropControl::Notify() {
  // The source rectangle is brought up to date before the event fires, so a handler reading
  // SourceRect sees the new frame.
  FSourceRect = ViewToVideo(FCropRect);
  FView->DoCropAreaChange();
}

void TMPVCropControl::SetSourceRect(const TRect& rect) {
  // While the user moves or resizes, outside sets are dropped, including any that a handler of the
  // change event makes from within Notify; the frame stays where the user put it.
  if (FMoving || FResizing) return;
  FSourceRect = rect;
  ApplySourceRect();
}

void TMPVCropControl::ApplySourceRect() {
  // Re-maps the stored source rectangle onto the current picture rectangle after the client size,
  // resize mode, window or full screen state changes. Both flags are passed, so the frame is moved
  // back and, if it is too large, cut.
  SetCropRectEx(VideoToView(FSourceRect), kCropKeepByMoving | kCropKeepByCutting);
}

void TMPVCropControl::SetCropRectEx(TRect r, int flags) {
  const TRect bounds = FClipToVideo ? FView->VideoRect() : FView->ClientRect();
  // The smallest size is reached by growing the right and bottom sides, before any clipping.
  if (r.Width() < kMinSize) r.Right = r.Left + kMinSize;
  if (r.Height() < kMinSize) r.Bottom = r.Top + kMinSize;
  if (FClipToVideo) {
    // Moving comes before cutting: a rectangle that fits is brought back whole, so a move
    // against an edge never shrinks it (below the smallest size, even); only what is larger
    // than the picture is cut.
    if (flags & kCropKeepByMoving) {
      if (r.Width() > bounds.Width()) r.Right = r.Left + bounds.Width();
      if (r.Height() > bounds.Height()) r.Bottom = r.Top + bounds.Height();
      int dx = 0, dy = 0;
      if (r.Left < bounds.Left) dx = bounds.Left - r.Left;
      if (r.Top < bounds.Top) dy = bounds.Top - r.Top;
      // Keeping Right + 1 within bounds leaves the right line on the picture's last column.
      // Example: bounds (0,0,100,100), r (90,10,130,40): dx = 100 - 130 - 1 = -31, giving
      // (59,10,99,40).
      if (r.Right + 1 > bounds.Right) dx = bounds.Right - r.Right - 1;
      if (r.Bottom + 1 > bounds.Bottom) dy = bounds.Bottom - r.Bottom - 1;
      Shift(r, dx, dy);
    }
    if (flags & kCropKeepByCutting) {
      r.Left = std::max(r.Left, bounds.Left);
      r.Top = std::max(r.Top, bounds.Top);
      // As in moving, the right and bottom lines may go no further than the picture's last column
      // and row.
      r.Right = std::min(r.Right, bounds.Right - 1);
      r.Bottom = std::min(r.Bottom, bounds.Bottom - 1);
    }
  } else {
    // Without clipping to the picture, a frame lying wholly outside the client area is moved until
    // it touches the client edge again. Its near side is then set onto that edge, so part of it
    // always meets the client area.
    int dx = 0, dy = 0;
    if (bounds.Left >= r.Right) dx = bounds.Left - r.Right;
    if (bounds.Top >= r.Bottom) dy = bounds.Top - r.Bottom;
    if (bounds.Right <= r.Left) dx = bounds.Right - r.Left;
    if (bounds.Bottom <= r.Top) dy = bounds.Bottom - r.Top;
    Shift(r, dx, dy);
    if (bounds.Left > r.Right) r.Right = bounds.Left;
    if (bounds.Top > r.Bottom) r.Bottom = bounds.Top;
    if (bounds.Right <= r.Left) r.Left = bounds.Right;
    if (bounds.Bottom <= r.Top) r.Top = bounds.Bottom;
  }
  FCropRect = r;
  PlaceParts();
  // Only the view is invalidated; the line and handle windows were already moved by PlaceParts.
  FView->Invalidate();
}

double TMPVCropControl::ViewAspect() const {
  // FKeepAspect is a shape in source pixels; the rest of this method turns it into the shape in
  // view pixels.
  const double aspect = static_cast<double>(FKeepAspect.cx) / FKeepAspect.cy;
  int width = 0, height = 0, ratioX = 0, ratioY = 0;
  if (!FView->SourceSize(width, height, ratioX, ratioY) || width <= 0 || height <= 0) return aspect;
  const TRect vr = FView->VideoRect();
  if (vr.Width() <= 0 || vr.Height() <= 0) return aspect;
  // A source pixel shows vr.Width() / width view pixels wide and vr.Height() / height high.
  return aspect * (static_cast<double>(vr.Width()) / width) / (static_cast<double>(vr.Height()) / height);
}

void TMPVCropControl::ResizeKeepingAspect(int kind, const TRect& base, int dx, int dy, TShapeLead lead) {
  const TRect v = FView->VideoRect();
  const bool leftEdge = kind == 0 || kind == 3 || kind == 5;
  const bool topEdge = kind == 0 || kind == 1 || kind == 2;
  const bool rightEdge = kind == 2 || kind == 4 || kind == 7;
  const bool bottomEdge = kind == 5 || kind == 6 || kind == 7;
  // A middle handle moves only one side, so that side's axis leads: left and right middles lead by
  // width, top and bottom middles by height.
  if (kind == 3 || kind == 4) lead = TShapeLead::Width;
  if (kind == 1 || kind == 6) lead = TShapeLead::Height;
  // The lines cover the frame's edge columns and rows, so it spans Right - Left + 1 pixels
  // (its shape is the picture's when it lies around the whole picture), and its right and
  // bottom lines stay on the picture's last column and row.
  TSize wanted(base.Right - base.Left + 1, base.Bottom - base.Top + 1), room(v.Width(), v.Height());
  if (leftEdge) {
    wanted.cx -= dx;
    // room is how far the frame may reach from the side it keeps. Dragging the left side with
    // base.Right 400 on a picture from column 0 gives 401 columns (0..400). Dragging the right
    // side gives v.Right - base.Left, from base.Left up to the last column.
    room.cx = base.Right - v.Left + 1;
  } else if (rightEdge) {
    wanted.cx += dx;
    room.cx = v.Right - base.Left;
  }
  if (topEdge) {
    wanted.cy -= dy;
    room.cy = base.Bottom - v.Top + 1;
  } else if (bottomEdge) {
    wanted.cy += dy;
    room.cy = v.Bottom - base.Top;
  }
  // kMinSize + 1 because the frame spans Right - Left + 1 pixels, which matches SetCropRectEx's
  // rule that Right - Left is at least kMinSize.
  const TSize size = FitToShape(wanted, lead, ViewAspect(), room, kMinSize + 1);
  // One axis: the side the handle holds stays; with neither side held the frame grows or
  // shrinks about its middle and is brought back onto the picture.
  auto place = [](bool nearMoves, bool farMoves, int nearPos, int farPos, int span, int lowest, int highest) {
    int first;
    if (nearMoves)
      first = farPos - span + 1;
    else if (farMoves)
      first = nearPos;
    else {
      // Centred: near 100, far 199 (span 100) and a new span of 60 gives first 100 + 40/2 = 120,
      // last 179. The frame is then pulled back below highest, then raised to lowest.
      first = nearPos + (farPos - nearPos + 1 - span) / 2;
      first -= std::max(0, first + span - 1 - highest);
      first = std::max(first, lowest);
    }
    return std::pair{first, first + span - 1};
  };
  const auto [left, right] = place(leftEdge, rightEdge, base.Left, base.Right, size.cx, v.Left, v.Right - 1);
  const auto [top, bottom] = place(topEdge, bottomEdge, base.Top, base.Bottom, size.cy, v.Top, v.Bottom - 1);
  // Cutting only: the frame is already placed by its held side, and moving it would shift that
  // side.
  SetCropRectEx(TRect(left, top, right, bottom), kCropKeepByCutting);
}

void TMPVCropControl::DragHandle(int kind, int x, int y) {
  if (KeepsAspect()) {
    // From the press: the frame is a function of where the pointer is, whatever it passed.
    const TRect base = FResizing ? FResizeDownRect : FCropRect;
    const TPoint from = FResizing ? FResizeDownPoint : FDragStart;
    ResizeKeepingAspect(kind, base, x - from.X, y - from.Y, TShapeLead::Larger);
    // Kept up to date on this path too, so the handle's limit test and a later free drag start
    // from here.
    FDragStart = TPoint(x, y);
    Notify();
    return;
  }
  // The free path works step by step from the last drag point. Each moving side is first held to
  // the picture, and the left or top side moves only while the other span stays above FMinWidth or
  // FMinHeight, so the frame stops at its smallest size instead of turning over.
  int left = FCropRect.Left, top = FCropRect.Top, width = FCropRect.Width(), height = FCropRect.Height();
  int dx = x - FDragStart.X, dy = y - FDragStart.Y;
  const TRect v = FView->VideoRect();
  const bool leftEdge = kind == 0 || kind == 3 || kind == 5;
  const bool topEdge = kind == 0 || kind == 1 || kind == 2;
  const bool rightEdge = kind == 2 || kind == 4 || kind == 7;
  const bool bottomEdge = kind == 5 || kind == 6 || kind == 7;
  if (leftEdge && left + dx < v.Left) dx = v.Left - left;
  if (topEdge && top + dy < v.Top) dy = v.Top - top;
  if (rightEdge) {
    if (left + width + dx > v.Right) dx = v.Right - left - width;
    width += dx;
  }
  if (bottomEdge && top + height + dy > v.Bottom) dy = v.Bottom - top - height;
  // left + dx >= 0 keeps the frame from crossing the client's left column even where the picture
  // starts further left.
  if (leftEdge && left + dx >= 0 && width - dx > FMinWidth) {
    left += dx;
    width -= dx;
  }
  if (topEdge && top + dy >= 0 && height - dy > FMinHeight) {
    top += dy;
    height -= dy;
  }
  if (bottomEdge) height += dy;
  FDragStart = TPoint(x, y);
  SetCropRectEx(TRect(left, top, left + width, top + height), kCropKeepByCutting);
  Notify();
}

void TMPVCropControl::BeginHandleDrag(TPoint viewPoint) {
  FDragStart = viewPoint;
  // The press point and frame are kept for the aspect path, which always computes from them.
  // FResizing blocks SetSourceRect until EndHandleDrag.
  FResizeDownPoint = viewPoint;
  FResizeDownRect = FCropRect;
  FResizing = true;
}

void TMPVCropControl::EndHandleDrag() {
  FResizing = false;
  // Focus goes back to the view so its arrow keys move and resize the frame.
  if (FView->CanFocus()) FView->SetFocus();
}

// Half-open, so the pixels of the right and bottom lines count as outside.
bool TMPVCropControl::PtInCrop(int x, int y) const { return Inside(FCropRect, x, y); }

void TMPVCropControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A double click neither arms a move nor takes focus.
  if (shift.Contains(ssDouble)) return;
  if (FView->CanFocus()) FView->SetFocus();
  (void)button;
  // Any mouse button arms a move, but only when the press is on the visible frame. The move is
  // then computed from the press point and frame, not step by step.
  FMoveArmed = FVisible && PtInCrop(x, y);
  if (FMoveArmed) {
    FDownPoint = TPoint(x, y);
    FDownRect = FCropRect;
  }
}

void TMPVCropControl::MouseMove(TShiftState, int x, int y) {
  FHover = PtInCrop(x, y);
  if (!FMoveArmed) return;
  // FMoving is set only once the pointer moves, so a click without movement leaves MouseUp with
  // nothing to finish.
  FMoving = true;
  TRect r = FDownRect;
  Shift(r, x - FDownPoint.X, y - FDownPoint.Y);
  // Moving only, so while dragged against an edge the frame is pushed back whole and keeps its
  // size.
  SetCropRectEx(r, kCropKeepByMoving);
  Notify();
}

void TMPVCropControl::MouseUp(TMouseButton, TShiftState, int, int) {
  FMoveArmed = false;
  if (!FMoving) return;
  FMoving = false;
  // On release a last pass with cutting also trims anything still outside the picture.
  SetCropRectEx(FCropRect, kCropKeepByMoving | kCropKeepByCutting);
}

void TMPVCropControl::MoveBy(int dx, int dy) {
  // FMoving is held around the change so a SetSourceRect made from the change event is dropped.
  FMoving = true;
  TRect r = FCropRect;
  Shift(r, dx, dy);
  SetCropRectEx(r, kCropKeepByMoving | kCropKeepByCutting);
  Notify();
  FMoving = false;
}

void TMPVCropControl::ResizeBy(int dx, int dy) {
  FResizing = true;
  if (KeepsAspect()) {
    // The right or bottom edge leads, the top-left corner stays.
    ResizeKeepingAspect(7, FCropRect, dx, dy, dx != 0 ? TShapeLead::Width : TShapeLead::Height);
    Notify();
    FResizing = false;
    return;
  }
  TRect r = FCropRect;
  r.Right += dx;
  r.Bottom += dy;
  SetCropRectEx(r, kCropKeepByMoving | kCropKeepByCutting);
  Notify();
  FResizing = false;
}

// The picture rectangle and the source size are both needed; with either empty the scaled
// product has no meaning and the rectangle passes unchanged.
TRect TMPVCropControl::VideoToView(const TRect& source) const {
  int width = 0, height = 0, ratioX = 0, ratioY = 0;
  if (!FView->SourceSize(width, height, ratioX, ratioY) || width <= 0 || height <= 0) return source;
  const TRect vr = FView->VideoRect();
  if (vr.Width() <= 0 || vr.Height() <= 0) return source;
  // The small addend keeps the division finite. Right = width × sx + Left - 1 puts the frame's
  // right line on its last covered column: source (0,0,720,576) on a 720x576 picture at (10,20)
  // gives (10,20,729,595).
  const double sx = vr.Width() / (width + 0.000001), sy = vr.Height() / (height + 0.000001);
  TRect r;
  r.Left = RoundHalfEven(source.Left * sx) + vr.Left;
  r.Right = RoundHalfEven(source.Width() * sx) + r.Left - 1;
  r.Top = RoundHalfEven(source.Top * sy) + vr.Top;
  r.Bottom = RoundHalfEven(source.Height() * sy) + r.Top - 1;
  return r;
}

TRect TMPVCropControl::ViewToVideo(const TRect& rect) const {
  // Unlike VideoToView, this also passes the rectangle unchanged when there is no player.
  if (!FView->Player()) return rect;
  int width = 0, height = 0, ratioX = 0, ratioY = 0;
  if (!FView->SourceSize(width, height, ratioX, ratioY) || width <= 0 || height <= 0) return rect;
  const TRect vr = FView->VideoRect();
  if (vr.Width() <= 0 || vr.Height() <= 0) return rect;
  const double sx = width / (vr.Width() + 0.000001), sy = height / (vr.Height() + 0.000001);
  // The + 1 turns the frame's last covered column and row back into exclusive source edges: Right
  // 729 on a picture at 10 gives (729 - 10 + 1) × 1 = 720.
  return TRect(RoundHalfEven((rect.Left - vr.Left) * sx), RoundHalfEven((rect.Top - vr.Top) * sy),
               RoundHalfEven((rect.Right - vr.Left + 1) * sx), RoundHalfEven((rect.Bottom - vr.Top + 1) * sy));
}

// ---- the view ---------------------------------------------------------------------------------------

TMediaPlayerView::TMediaPlayerView(TComponent* owner) : TWinControl(owner) {
  // Accepting controls lets the crop lines and handles be children of this window.
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csCaptureMouse);
  SetBounds(0, 0, 400, 300);
  SetColor(clBlack);
  SetTabStop(true);
}

TMediaPlayerView::~TMediaPlayerView() {
  // The full-screen host and the crop parts (child windows of this one) go before the window
  // handle itself is destroyed.
  Destroying();
  FFullScreenHost.Release();
  FCropControl.reset();
  if (FHandle) DestroyWindowHandle();
}

void TMediaPlayerView::DescribeClass(TClassBuilder<TMediaPlayerView>& c) {
  c.Property("OnCropAreaChange", &TMediaPlayerView::OnCropAreaChange);
}

void TMediaPlayerView::SetPlayer(TMediaPlayer* player) {
  if (!player) {
    // The handle is destroyed while FPlayer is still set, so DestroyWindowHandle can destroy the
    // engine view through the player that made it.
    if (FPlayer && HandleAllocated()) DestroyHandle();
    FPlayer = nullptr;
    return;
  }
  // The old player and view are recorded so the recreation destroys the old engine view through
  // its own player, while CreateWindowHandle uses the new one.
  TMediaPlayer* oldPlayer = FPlayer;
  const TEngineHandle oldView = FViewHandle;
  FPlayer = player;
  RecreateFromOld(oldPlayer, oldView);
}

void TMediaPlayerView::RecreateFromOld(TMediaPlayer* oldPlayer, TEngineHandle oldView) {
  if (!HandleAllocated()) return;
  FOldPlayer = oldPlayer;
  FOldViewHandle = oldView;
  // DestroyWindowHandle and DestroyReplacedWindow read FRecreating and the old fields during
  // RecreateWnd. Both paths clear them, and an exception is passed on after clearing.
  FRecreating = true;
  try {
    RecreateWnd();
  } catch (...) {
    FRecreating = false;
    FOldPlayer = nullptr;
    FOldViewHandle = 0;
    throw;
  }
  FRecreating = false;
  FOldPlayer = nullptr;
  FOldViewHandle = 0;
  // The new window may place the picture differently, so the visible frame is re-mapped onto it.
  if (FCropControl && FCropControl->Visible()) FCropControl->ApplySourceRect();
}

void TMediaPlayerView::SetUseCustomSize(bool value) {
  // Ignored while an engine view exists, since that view was created with the old flag.
  if (FViewHandle) return;
  FUseCustomSize = value;
}

// A new size or shape needs a new engine view; the old one goes through the player that made it.
void TMediaPlayerView::SetCustomSize(int width, int height, int aspectX, int aspectY) {
  // Only a real change recreates the window; setting the same values again does nothing.
  const bool changed =
      width != CustomWidth || height != CustomHeight || aspectX != CustomAspectX || aspectY != CustomAspectY;
  CustomWidth = width;
  CustomHeight = height;
  CustomAspectX = aspectX;
  CustomAspectY = aspectY;
  if (changed && FViewHandle) RecreateFromOld(FPlayer, FViewHandle);
}

IntfPtr<TVideoMediaProcessor> TMediaPlayerView::GetVideoProcessor() const {
  if (!FPlayer || !FViewHandle) return {};
  return FPlayer->GetVideoProcessor(FViewHandle);
}

void TMediaPlayerView::SetDisplayResizeMode(int mode) {
  if (FPlayer && FViewHandle) FPlayer->SetDisplayResizeMode(FViewHandle, mode);
  if (FCropControl && FCropControl->Visible()) FCropControl->ApplySourceRect();
}

int TMediaPlayerView::GetDisplayResizeMode() const {
  return FPlayer && FViewHandle ? FPlayer->GetDisplayResizeMode(FViewHandle) : 0;
}

TMPVCropControl* TMediaPlayerView::CropControl() {
  // Created on first use, together with its twelve part windows.
  if (!FCropControl) FCropControl = std::make_unique<TMPVCropControl>(this);
  return FCropControl.get();
}

void TMediaPlayerView::SetCropVisible(bool visible) {
  // Hiding never creates a crop control; showing does.
  if (visible) CropControl();
  if (FCropControl) FCropControl->SetVisible(visible);
}

void TMediaPlayerView::SetCropRect(const TRect& rect) { CropControl()->SetSourceRect(rect); }

TRect TMediaPlayerView::GetCropRect() {
  // A visible frame answers with its own source rectangle; otherwise the engine's crop is read,
  // and without a player or view the answer is all zeros.
  if (FCropControl && FCropControl->Visible()) return FCropControl->SourceRect();
  RECT r{};
  if (FPlayer && FViewHandle) FPlayer->GetCropRect(FViewHandle, r);
  return TRect(r.left, r.top, r.right, r.bottom);
}

bool TMediaPlayerView::SourceSize(int& width, int& height, int& ratioX, int& ratioY) const {
  ratioX = ratioY = 0;
  // A custom size with both sides set wins over the engine's. Its ratio is used only when both
  // parts are positive; otherwise both are left at 0.
  if (FUseCustomSize && CustomWidth != 0 && CustomHeight != 0) {
    width = CustomWidth;
    height = CustomHeight;
    if (CustomAspectX > 0 && CustomAspectY > 0) {
      ratioX = CustomAspectX;
      ratioY = CustomAspectY;
    }
    return true;
  }
  width = height = 0;
  if (!FPlayer) return false;
  IntfPtr<TVideoMediaProcessor> processor = GetVideoProcessor();
  const TVideoInfo* info = processor ? processor->GetVideoInfo() : nullptr;
  // An open player with no video information yet returns true with a zero size, so callers also
  // check width and height for positive values.
  if (!info) return true;
  width = info->Width;
  height = info->Height;
  ratioX = info->xratio;
  ratioY = info->yratio;
  return true;
}

TRect TMediaPlayerView::VideoRect() {
  const TRect client = ClientRect();
  const int cw = client.Width(), ch = client.Height();
  int width = 0, height = 0, ratioX = 0, ratioY = 0;
  // No source, or one of no size (nothing open yet): the engine draws over the whole client
  // area, and so does the picture rectangle.
  if (!SourceSize(width, height, ratioX, ratioY) || width <= 0 || height <= 0) return client;
  // A view of a set frame shows the picture where its resize style places it in the frame (bars
  // beside it, or cut): the engine that placed it tells where.
  RECT placed{};
  if (FUseCustomSize && FPlayer && FViewHandle && FPlayer->GetPictureRect(FViewHandle, placed) &&
      placed.right > placed.left && placed.bottom > placed.top)
    return TRect(placed.left, placed.top, placed.right, placed.bottom);
  // Mode 0 fills the client's own shape, 2 is 16:9, 3 is 4:3, and others use the source ratio, or
  // else the source size.
  const int mode = GetDisplayResizeMode();
  const double clientAspect = cw / (ch + 0.000001);
  double aspect;
  if (mode == 0)
    aspect = clientAspect;
  else if (mode == 2)
    aspect = 16.0 / 9.0;
  else if (mode == 3)
    aspect = 4.0 / 3.0;
  else if (ratioY != 0)
    aspect = ratioX / (ratioY + 0.000001);
  else
    aspect = width / (height + 0.000001);
  // Example: client 800x450, mode 3: 1.778 is not below 1.333, so the width is 450 × 1.333 = 600
  // and left 100, giving (100,0,700,450). Mode 5 always keeps the full height and derives the
  // width.
  if (clientAspect < aspect && mode != 5) {
    const int h = RoundHalfEven(cw / aspect);
    const int top = client.Top + (ch - h) / 2;
    return TRect(client.Left, top, client.Right, top + h);
  }
  const int w = RoundHalfEven(ch * aspect);
  const int left = client.Left + (cw - w) / 2;
  return TRect(left, client.Top, left + w, client.Bottom);
}

void TMediaPlayerView::DoCropAreaChange() {
  if (OnCropAreaChange) OnCropAreaChange(this);
  // Each crop change also fires the player's OnComplete with the player as its argument.
  if (FPlayer && FPlayer->OnComplete) FPlayer->OnComplete(FPlayer);
}

// ---- window -----------------------------------------------------------------------------------------

void TMediaPlayerView::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Redraws the whole window when either side changes size.
  params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
  if (FPlayer) params.WinClassName = params.WinClassName + "X";
}

void TMediaPlayerView::CreateWindowHandle(const TCreateParams& params) {
  if (!FPlayer) {
    inherited::CreateWindowHandle(params);
    FWindowGone = false;
    return;
  }
  UnregisterClassA(params.WinClassName.c_str(), nullptr);
  // Without both aspect parts positive, the record gets 0 and 1 for the shape.
  const bool shaped = CustomAspectX > 0 && CustomAspectY > 0;
  const TPlayerSizeRecord size{CustomWidth, CustomHeight, shaped ? CustomAspectX : 0, shaped ? CustomAspectY : 1};
  const RECT rect{params.X, params.Y, params.X + params.Width, params.Y + params.Height};
  // The engine makes its own window for the view; FViewHandle stays 0 if it fails.
  FViewHandle = FPlayer->CreateView(params.WndParent, rect, FUseCustomSize, &size);
  HWND window = FViewHandle ? FPlayer->GetPlayerHwnd(FViewHandle) : nullptr;
  if (!window) {
    // Without a window the engine view is destroyed at once and no handle is adopted.
    if (FViewHandle) FPlayer->DestroyView(FViewHandle);
    FViewHandle = 0;
    return;  // CreateWnd reports the missing window
  }
  // Out of the engine's frame into our parent, where the control's bounds place it.
  if (HWND frame = GetParent(window); frame && frame != params.WndParent) {
    ::SetParent(window, params.WndParent);
    ShowWindow(frame, SW_HIDE);
  }
  // The engine's window takes the control's bounds and keeps its place in the z-order.
  SetWindowPos(window, nullptr, params.X, params.Y, params.Width, params.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  AdoptWindowHandle(window, params);
  FWindowGone = false;
}

void TMediaPlayerView::DestroyEngineView(TMediaPlayer* player, TEngineHandle view, HWND window) {
  player->DestroyView(view);
  // The engine destroys its frame; the window we took out of it goes here.
  if (window && IsWindow(window)) DestroyWindow(window);
}

void TMediaPlayerView::DestroyWindowHandle() {
  // During RecreateFromOld the window being destroyed belongs to the old player and view; at all
  // other times, to the current ones.
  TMediaPlayer* player = FRecreating && FOldPlayer ? FOldPlayer : FPlayer;
  const TEngineHandle view = FRecreating && FOldPlayer ? FOldViewHandle : FViewHandle;
  // Only an adopted engine window goes through the player; a plain control window takes the
  // inherited path.
  if (player && view && HasAdoptedWindow()) {
    HWND window = ReleaseWindowHandle();
    FViewHandle = 0;
    DestroyEngineView(player, view, window);
    return;
  }
  inherited::DestroyWindowHandle();
}

void TMediaPlayerView::DestroyReplacedWindow(HWND oldWindow) {
  // A window left over from a recreation goes through the old player when one is recorded.
  if (FOldPlayer && FOldViewHandle)
    DestroyEngineView(FOldPlayer, FOldViewHandle, oldWindow);
  else
    inherited::DestroyReplacedWindow(oldWindow);
}

void TMediaPlayerView::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SYSKEYDOWN:
      // Alt+F4 and the system menu's close are swallowed, so the view window cannot be closed on
      // its own.
      if (message.WParam == VK_F4) {
        message.Result = 0;
        return;
      }
      break;
    case WM_SYSCOMMAND:
      if ((message.WParam & 0xFFF0) == SC_CLOSE) {
        message.Result = 0;
        return;
      }
      break;
    // Claiming the arrow keys keeps them from moving dialog focus, so KeyDown can use them on the
    // crop frame.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case WM_DESTROY:
      FWindowGone = true;
      // From here on, while the component is being destroyed, the destroy paths see no current
      // player.
      if (ComponentState().Contains(csDestroying)) FPlayer = nullptr;
      inherited::WndProc(message);
      // The full-screen host is released only after the window has handled its own destruction.
      FFullScreenHost.Release();
      FFullScreen = false;
      return;
    case WM_NCDESTROY:
      FWindowGone = true;
      inherited::WndProc(message);
      // WM_NCDESTROY is the window's last message, so the view handle is cleared only after it.
      FViewHandle = 0;
      return;
    default: break;
  }
  inherited::WndProc(message);
}

void TMediaPlayerView::WMEraseBkgnd(TWMEraseBkgnd& m) {
  // While the engine's window is live, erasing goes to the default handler, not the control's
  // black background fill.
  if (!FWindowGone && FPlayer && FViewHandle) {
    DefaultHandler(m.Message);
    return;
  }
  inherited::WMEraseBkgnd(m);
}

void TMediaPlayerView::WMSize(TWMSize& m) {
  inherited::WMSize(m);
  if (FCropControl && FCropControl->Visible()) FCropControl->ApplySourceRect();
}

void TMediaPlayerView::WMSetCursor(TMessage& m) {
  // Only for this window's own client area: the handles and the area outside the frame keep their
  // cursors.
  if (reinterpret_cast<HWND>(m.WParam) == FHandle && LOWORD(m.LParam) == HTCLIENT && FCropControl &&
      FCropControl->Visible()) {
    POINT p{};
    GetCursorPos(&p);
    ::ScreenToClient(FHandle, &p);
    if (FCropControl->PtInCrop(p.x, p.y)) {
      ::SetCursor(Screen->Cursors(crSizeAll));
      m.Result = 1;
      return;
    }
  }
  inherited::WMSetCursor(m);
}

// In full screen the keys are the view's own: Esc and the other dialog keys reach OnKeyDown
// instead of the form's default or cancel button.
void TMediaPlayerView::CNKeyDown(TWMKey& m) { FFullScreen ? m.SetResult(0) : inherited::CNKeyDown(m); }
void TMediaPlayerView::CNKeyUp(TWMKey& m) { FFullScreen ? m.SetResult(0) : inherited::CNKeyUp(m); }
void TMediaPlayerView::CNChar(TWMKey& m) { FFullScreen ? m.SetResult(0) : inherited::CNChar(m); }

void TMediaPlayerView::KeyDown(WORD& key, TShiftState shift) {
  // Ctrl+arrow moves the frame and Shift+arrow resizes it; with both held, Ctrl wins. The key
  // always goes on to the inherited handler as well.
  if (FCropControl && FCropControl->Visible() && (shift.Contains(ssCtrl) || shift.Contains(ssShift))) {
    int dx = 0, dy = 0;
    switch (key) {
      case VK_LEFT: dx = -1; break;
      case VK_RIGHT: dx = 1; break;
      case VK_UP: dy = -1; break;
      case VK_DOWN: dy = 1; break;
      default: break;
    }
    if (dx || dy) {
      if (shift.Contains(ssCtrl))
        FCropControl->MoveBy(dx, dy);
      else
        FCropControl->ResizeBy(dx, dy);
    }
  }
  inherited::KeyDown(key, shift);
}

void TMediaPlayerView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseDown(button, shift, x, y);
  // With a crop control present it sets focus itself; otherwise the view takes focus here.
  if (shift.Contains(ssDouble)) return;
  if (FCropControl)
    FCropControl->MouseDown(button, shift, x, y);
  else if (CanFocus())
    SetFocus();
}

void TMediaPlayerView::MouseMove(TShiftState shift, int x, int y) {
  inherited::MouseMove(shift, x, y);
  if (FCropControl) FCropControl->MouseMove(shift, x, y);
}

void TMediaPlayerView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseUp(button, shift, x, y);
  if (FCropControl) FCropControl->MouseUp(button, shift, x, y);
}

void TMediaPlayerView::SetFullScreen(bool on) {
  if (on == FFullScreen || !HandleAllocated()) return;
  if (on) {
    // The bounds are read before the host takes over the window, and are restored when full screen
    // is left.
    const TRect bounds = BoundsRect();
    FFullScreenHost.Enter(FHandle, Caption());
    FFullScreen = true;
    m_restoreBounds = bounds;
  } else {
    // Cleared before Leave, so the key handlers pass keys on again while the window returns.
    FFullScreen = false;
    HWND parent = FParent ? FParent->Handle() : nullptr;
    FFullScreenHost.Leave(FHandle, parent, m_restoreBounds);
  }
  // The picture rectangle changes size, so the visible frame is re-mapped onto it.
  if (FCropControl && FCropControl->Visible()) FCropControl->ApplySourceRect();
}
