/*
 * Brush.cpp keeps a fill's colour, style and optional pattern bitmap, and builds the GDI brush
 * from them only when Handle is asked for. The setters and Assign change the fields under the
 * owner's lock and then call Change. Change drops the cached handle and notifies the listener. The
 * next Handle call builds a new brush from the fields. SetHandle goes the other way: it reads an
 * existing brush's description back into the fields and keeps that handle as its own.
 */
#include "vcl/Brush.h"

#include "vcl/Bitmap.h"

TBrush::~TBrush() { DeleteGdiObject(FHandle); }

void TBrush::DescribeClass(TClassBuilder<TBrush>& c) {
  c.Property("Color", &TBrush::Color, &TBrush::SetColor).Type(ColorTypeInfo()).Default(clWhite);
  c.Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

// Changed runs while the old brush still exists and no longer sits in FHandle. A listener can
// therefore take it out of a DC, as the canvas does with a stock brush, before it is deleted. A
// listener that calls Handle gets a new brush.
void TBrush::Change() {
  HBRUSH old = FHandle;
  FHandle = nullptr;
  Changed();
  DeleteGdiObject(old);
}

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    if (brush == this) return;
    TGraphicsObjectLock lock(OwnerCriticalSection());
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    FBitmap = brush->FBitmap;
    Change();
    return;
  }
  inherited::Assign(source);
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    // A non-empty bitmap outranks both style and colour, and the brush becomes a pattern of that
    // bitmap.
    if (FBitmap && !FBitmap->Empty()) {
      FHandle = CreatePatternBrush(FBitmap->Handle());
    } else if (FStyle == bsClear) {
      LOGBRUSH brush{BS_NULL, 0, 0};
      FHandle = CreateBrushIndirect(&brush);
    } else if (FStyle == bsSolid) {
      FHandle = CreateSolidBrush(ColorToRGB(FColor));
    } else {
      // The hatch styles are taken to follow bsHorizontal in the order of the HS_ constants, the
      // same mapping SetHandle reverses. For example, bsHorizontal gives HS_HORIZONTAL.
      FHandle = CreateHatchBrush(FStyle - bsHorizontal + HS_HORIZONTAL, ColorToRGB(FColor));
    }
    // On failure FHandle stays null, so the next call tries again after the exception.
    if (!FHandle) throw EOutOfResources("Cannot create a brush");
  }
  return FHandle;
}

void TBrush::SetHandle(HBRUSH value) {
  LOGBRUSH brush{};
  if (!value || GetObjectA(value, sizeof(brush), &brush) != sizeof(brush))
    throw EInvalidGraphic("Invalid brush handle");
  TGraphicsObjectLock lock(OwnerCriticalSection());
  FColor = static_cast<TColor>(brush.lbColor);
  FBitmap = nullptr;
  // Only hatch numbers up to HS_DIAGCROSS map to a hatch style. Any other brush kind reads back as
  // solid in the handle's colour.
  if (brush.lbStyle == BS_NULL)
    FStyle = bsClear;
  else if (brush.lbStyle == BS_HATCHED && brush.lbHatch <= HS_DIAGCROSS)
    FStyle = static_cast<TBrushStyle>(bsHorizontal + brush.lbHatch);
  else
    FStyle = bsSolid;
  // Change has to come first, because it deletes the previous handle. FHandle then takes value,
  // and the destructor or a later Change deletes it.
  Change();
  FHandle = value;
}

void TBrush::SetColor(TColor value) {
  TGraphicsObjectLock lock(OwnerCriticalSection());
  // Choosing a colour makes a clear brush solid again, also when the colour stays: a fill
  // after a transparent text must paint.
  if (FColor == value && FStyle != bsClear) return;
  // For example, SetColor(clRed) on a clear brush that is already red still runs Change, and the
  // style becomes bsSolid.
  FColor = value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Change();
}

void TBrush::SetStyle(TBrushStyle value) {
  TGraphicsObjectLock lock(OwnerCriticalSection());
  if (FStyle == value) return;
  FStyle = value;
  Change();
}

void TBrush::SetBitmap(TBitmap* value) {
  TGraphicsObjectLock lock(OwnerCriticalSection());
  if (FBitmap == value) return;
  FBitmap = value;
  Change();
}
