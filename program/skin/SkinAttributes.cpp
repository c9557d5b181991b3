/*
 * Skin attribute records read from XML elements and copied between each other and platform font,
 * pen and brush objects. Each record reads its fields through the Attr helpers, usually with a
 * fallback per attribute, and some pass pixel values through ScaleToScreenDPIVar and
 * ClampSkinValue. Assign copies from the same record type (and, for font, pen and brush, from the
 * platform object) and hands any other source to the base class; AssignTo and ApplyToFont push
 * values the other way. TSkinItemPos turns its rule and offsets either into a rectangle inside a
 * parent rectangle or into anchors and bounds on a control.
 */
#include "program/skin/SkinAttributes.h"

#include <algorithm>
#include <cstdint>

#include "program/skin/DrawUtils.h"
#include "program/skin/SkinXml.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Control.h"
#include "vcl/WinControl.h"

using namespace skin;

// ---- TBorderMargins -------------------------------------------------------------------------

void TBorderMargins::Assign(TPersistent* source) {
  // Copies every field from another TBorderMargins; any other source goes to the base class
  // Assign.
  if (auto* other = dynamic_cast<TBorderMargins*>(source)) {
    Left = other->Left;
    Right = other->Right;
    Top = other->Top;
    Bottom = other->Bottom;
    Scale = other->Scale;
    ScaleDefault = other->ScaleDefault;
    return;
  }
  inherited::Assign(source);
}

void TBorderMargins::ReadXML(const IXMLNodePtr& element) {
  // Scale falls back to whatever ScaleDefault holds, so an element without the attribute follows
  // the owner's default.
  Scale = AttrBool(element, "Scale", ScaleDefault);
  Left = AttrInt(element, "Left", 0);
  Top = AttrInt(element, "Top", 0);
  Right = AttrInt(element, "Right", 0);
  Bottom = AttrInt(element, "Bottom", 0);
  // Only scaled margins are clamped; unscaled ones keep the raw attribute values.
  if (Scale)
    for (int32_t* value : {&Left, &Top, &Right, &Bottom}) {
      ScaleToScreenDPIVar(*value);
      *value = ClampSkinValue(*value);
    }
}

// ---- TSkinItemPos ---------------------------------------------------------------------------

void TSkinItemPos::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinItemPos*>(source)) {
    RelPos = other->RelPos;
    X = other->X;
    Y = other->Y;
    X2 = other->X2;
    Y2 = other->Y2;
    Width = other->Width;
    Height = other->Height;
    Scale = other->Scale;
    return;
  }
  inherited::Assign(source);
}

// RelPos below NoRule counts as a rule even with all offsets zero; otherwise the position counts
// only when some offset or size is nonzero.
bool TSkinItemPos::IsDefined() const {
  return RelPos < NoRule || X != 0 || Y != 0 || X2 != 0 || Y2 != 0 || Width != 0 || Height != 0;
}

// X and Y offset from the edges each rule anchors to, Width and Height size the free sides, and X2
// and Y2 inset the far edge of a stretched side. Example for rule 1 with p (0,0,200,100), X 10, Y
// 5, Width 20, Height 16: left 200-10-20=170, top 5, right 190, bottom 21. A value outside 1..8 is
// placed from the top-left like rule 0.
TRect TSkinItemPos::CalcRect(const TRect& p) const {
  switch (RelPos) {
    case 1: return TRect(p.Right - X - Width, p.Top + Y, p.Right - X, p.Top + Y + Height);
    case 2: return TRect(p.Left + X, p.Bottom - Y - Height, p.Left + X + Width, p.Bottom - Y);
    case 3: return TRect(p.Right - X - Width, p.Bottom - Y - Height, p.Right - X, p.Bottom - Y);
    case 4: return TRect(p.Left + X, p.Top + Y, p.Left + X + Width, p.Bottom - Y2);
    case 5: return TRect(p.Left + X, p.Top + Y, p.Right - X2, p.Top + Y + Height);
    case 6: return TRect(p.Right - X - Width, p.Top + Y, p.Right - X, p.Bottom - Y2);
    case 7: return TRect(p.Left + X, p.Bottom - Y - Height, p.Right - X2, p.Bottom - Y);
    case 8: return TRect(p.Left + X, p.Top + Y, p.Right - X2, p.Bottom - Y2);
    default: return TRect(p.Left + X, p.Top + Y, p.Left + X + Width, p.Top + Y + Height);
  }
}

// A null control is ignored. With a parent and a defined position the control is re-anchored and
// moved; otherwise only a nonzero Width or Height is applied and the position stays.
void TSkinItemPos::ApplyToControl(TControl* control) const {
  if (!control) return;
  TWinControl* parent = control->Parent();
  if (parent && IsDefined()) {
    int l = control->Left(), t = control->Top(), w = control->Width(), h = control->Height();
    if (Width != 0) w = Width;
    if (Height != 0) h = Height;
    // Values above 8 (the 255 stored for an unreadable RelPos) skip anchoring, keeping the current
    // left and top with any fixed size.
    if (RelPos <= 8) {
      static const TAnchors kAnchors[9] = {
          TAnchors{akLeft, akTop},         TAnchors{akTop, akRight},          TAnchors{akLeft, akBottom},
          TAnchors{akRight, akBottom},     TAnchors{akLeft, akTop, akBottom}, TAnchors{akLeft, akTop, akRight},
          TAnchors{akTop, akRight, akBottom}, TAnchors{akLeft, akRight, akBottom},
          TAnchors{akLeft, akTop, akRight, akBottom}};
      // One anchor set per RelPos 0..8, matching the edges CalcRect ties each rule to.
      const TAnchors anchors = kAnchors[RelPos];
      control->SetAnchors(anchors);
      const int parentWidth = parent->ClientWidth(), parentHeight = parent->ClientHeight();
      if (anchors.Contains(akLeft)) l = X;
      if (anchors.Contains(akTop)) t = Y;
      // Both horizontal anchors stretch the control between X and X2 from the parent's client
      // edges: a client width of 300 with X 10 and X2 20 gives left 10, width 270. A right anchor
      // alone keeps the width and puts the right edge X from the client's right side.
      if (anchors.Contains(akRight)) {
        if (anchors.Contains(akLeft)) {
          l = X;
          w = parentWidth - X2 - X;
        } else {
          l = parentWidth - w - X;
        }
      }
      // Vertical placement follows the same rules with Y, Y2 and the parent's client height.
      if (anchors.Contains(akBottom)) {
        if (anchors.Contains(akTop)) {
          t = Y;
          h = parentHeight - Y2 - Y;
        } else {
          t = parentHeight - h - Y;
        }
      }
    }
    control->SetBounds(l, t, w, h);
  } else if (Width != 0 || Height != 0) {
    control->SetBounds(control->Left(), control->Top(), Width != 0 ? Width : control->Width(),
                       Height != 0 ? Height : control->Height());
  }
}

void TSkinItemPos::ReadXML(const IXMLNodePtr& element) {
  bool present = false;
  // present tells a missing attribute from a bad one: missing gives NoRule, while text that is
  // empty, not a number or outside 0..8 gives 255.
  const AnsiString relPos = Trim(Attr(element, "RelPos", &present));
  if (!present) {
    RelPos = NoRule;
  } else {
    Integer value = 0;
    RelPos = TryStrToInt(relPos, value) && value >= 0 && value <= 8 ? static_cast<uint8_t>(value) : 255;
  }
  // Unlike TBorderMargins, positions are scaled unless the element sets Scale to false.
  Scale = AttrBool(element, "Scale", true);
  X = AttrInt(element, "X", 0);
  Y = AttrInt(element, "Y", 0);
  X2 = AttrInt(element, "X2", 0);
  Y2 = AttrInt(element, "Y2", 0);
  Width = AttrInt(element, "Width", 0);
  Height = AttrInt(element, "Height", 0);
  if (Scale)
    for (int32_t* value : {&X, &Y, &X2, &Y2, &Width, &Height}) {
      ScaleToScreenDPIVar(*value);
      *value = ClampSkinValue(*value);
    }
}

// ---- TSkinFont ------------------------------------------------------------------------------

void TSkinFont::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinFont*>(source)) {
    Name = other->Name;
    Size = other->Size;
    Color = other->Color;
    Style = other->Style;
    Charset = other->Charset;
    Loaded = other->Loaded;
    // Copying from another TSkinFont or from a TFont marks the style as set, so a later
    // ApplyToFont writes it.
    StyleSet = true;
    return;
  }
  if (auto* font = dynamic_cast<TFont*>(source)) {
    Name = font->Name();
    Size = font->Size();
    Color = font->Color();
    Style = font->Style();
    Charset = font->Charset();
    StyleSet = true;
    return;
  }
  inherited::Assign(source);
}

// Only fields that carry a value are written: an empty name, clNone colour, zero size or charset
// and an unset style leave the font's own value.
void TSkinFont::ApplyToFont(TFont* font) const {
  if (!font) return;
  if (!Name.empty()) font->SetName(Name);
  if (Color != clNone) font->SetColor(Color);
  if (Size != 0) font->SetSize(Size);
  if (StyleSet) font->SetStyle(Style);
  if (Charset != 0) font->SetCharset(Charset);
}

void TSkinFont::AssignTo(TPersistent* dest) {
  if (auto* font = dynamic_cast<TFont*>(dest)) {
    ApplyToFont(font);
    return;
  }
  inherited::AssignTo(dest);
}

void TSkinFont::ReadXML(const IXMLNodePtr& element) {
  Name = Attr(element, "Name");
  Size = AttrInt(element, "Size", 0);
  // Point sizes are for 96 pixels per inch; the platform's fonts stay at 96.
  ScaleToScreenDPIVar(Size);
  Color = AttrColor(element, "Color", clNone);
  // A charset identifier is tried first, then a plain number; anything else, including an empty
  // attribute, gives 0, which ApplyToFont treats as leaving the font's charset alone.
  const AnsiString charset = Trim(Attr(element, "Charset"));
  Int64 value = 0;
  Integer number = 0;
  if (IdentToCharset(charset, value)) Charset = static_cast<uint8_t>(value);
  else if (TryStrToInt(charset, number)) Charset = static_cast<uint8_t>(number);
  else Charset = 0;
  // Style words are matched as substrings of the lower-cased text, so "Bold Italic" and
  // "bolditalic" both set two styles; only an empty attribute leaves StyleSet false.
  const AnsiString style = LowerCase(Attr(element, "Style"));
  StyleSet = !style.empty();
  Style = TFontStyles();
  if (style.find("bold") != AnsiString::npos) Style.Include(fsBold);
  if (style.find("italic") != AnsiString::npos) Style.Include(fsItalic);
  if (style.find("underline") != AnsiString::npos) Style.Include(fsUnderline);
  if (style.find("strikeout") != AnsiString::npos) Style.Include(fsStrikeOut);
  Loaded = true;
}

// ---- TSkinPen, TSkinBrush -------------------------------------------------------------------

namespace {

// Returns the enum value equal to the position of the first name matching the trimmed text
// regardless of case, e.g. "Dash" gives 1 with kPenStyles; no match gives fallback.
template <class E, size_t N> E Keyword(const AnsiString& text, const char* const (&names)[N], E fallback) {
  const AnsiString trimmed = Trim(text);
  for (size_t i = 0; i < N; ++i)
    if (SameText(trimmed, names[i])) return static_cast<E>(i);
  return fallback;
}

const char* const kPenStyles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot",
                                  "clear", "insideframe", "userstyle", "alternate"};
const char* const kBrushStyles[] = {"solid", "clear", "horizontal", "vertical",
                                    "fdiagonal", "bdiagonal", "cross", "diagcross"};

}  // namespace

void TSkinPen::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinPen*>(source)) {
    Style = other->Style;
    Width = other->Width;
    Color = other->Color;
    return;
  }
  if (auto* pen = dynamic_cast<TPen*>(source)) {
    Style = pen->Style();
    Width = pen->Width();
    Color = pen->Color();
    return;
  }
  inherited::Assign(source);
}

void TSkinPen::AssignTo(TPersistent* dest) {
  if (auto* pen = dynamic_cast<TPen*>(dest)) {
    // clNone leaves the pen's colour; style and width are always written.
    if (Color != clNone) pen->SetColor(Color);
    pen->SetStyle(Style);
    pen->SetWidth(Width);
    return;
  }
  inherited::AssignTo(dest);
}

void TSkinPen::ReadXML(const IXMLNodePtr& element) {
  // A missing colour keeps the current one; a missing or unknown style becomes psSolid and a
  // missing width becomes 1.
  Color = AttrColor(element, "Color", Color);
  Style = Keyword<TPenStyle>(Attr(element, "Style"), kPenStyles, psSolid);
  Width = AttrInt(element, "Width", 1);
}

void TSkinBrush::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinBrush*>(source)) {
    Color = other->Color;
    Style = other->Style;
    return;
  }
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    Color = brush->Color();
    Style = brush->Style();
    return;
  }
  inherited::Assign(source);
}

void TSkinBrush::AssignTo(TPersistent* dest) {
  if (auto* brush = dynamic_cast<TBrush*>(dest)) {
    if (Color != clNone) brush->SetColor(Color);
    brush->SetStyle(Style);
    return;
  }
  inherited::AssignTo(dest);
}

void TSkinBrush::ReadXML(const IXMLNodePtr& element) {
  Color = AttrColor(element, "Color", Color);
  // Style changes only when the attribute exists; an unknown word then gives bsSolid.
  if (HasAttr(element, "Style")) Style = Keyword<TBrushStyle>(Attr(element, "Style"), kBrushStyles, bsSolid);
}

// ---- TSkinFrames, TSkinShadow, TSkinControlShape, TSkinAnimation ----------------------------

void TSkinFrames::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinFrames*>(source)) {
    Left = other->Left;
    Top = other->Top;
    Right = other->Right;
    Bottom = other->Bottom;
    return;
  }
  inherited::Assign(source);
}

void TSkinFrames::ReadXML(const IXMLNodePtr& element) {
  Left = AttrBool(element, "left", false);
  Top = AttrBool(element, "top", false);
  Right = AttrBool(element, "right", false);
  Bottom = AttrBool(element, "bottom", false);
}

void TSkinShadow::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinShadow*>(source)) {
    X = other->X;
    Y = other->Y;
    X2 = other->X2;
    Y2 = other->Y2;
    Color = other->Color;
    Color2 = other->Color2;
    Style = other->Style;
    return;
  }
  inherited::Assign(source);
}

bool TSkinShadow::ReadXML(const IXMLNodePtr& element) {
  const AnsiString style = Trim(Attr(element, "style"));
  // An empty or "offset" style gives Offset, "double" gives Double and any other word gives None.
  Style = style.empty() || SameText(style, "offset") ? Offset : SameText(style, "double") ? Double : None;
  X = AttrInt(element, "X", 0);
  Y = AttrInt(element, "Y", 0);
  X2 = AttrInt(element, "X2", 0);
  Y2 = AttrInt(element, "Y2", 0);
  Color = AttrColor(element, "Color", Color);
  Color2 = AttrColor(element, "Color2", Color2);
  // The result tells whether the shadow is displaced; X2, Y2 and the style do not affect it.
  return X != 0 || Y != 0;
}

void TSkinControlShape::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinControlShape*>(source)) {
    Width = other->Width;
    Height = other->Height;
    ShapeType = other->ShapeType;
    return;
  }
  inherited::Assign(source);
}

void TSkinControlShape::ReadXML(const IXMLNodePtr& element) {
  const AnsiString type = Trim(Attr(element, "type"));
  ShapeType = SameText(type, "Rect")        ? fstRect
              : SameText(type, "RoundRect") ? fstRoundRect
              : SameText(type, "Ellipse")   ? fstEllipse
              : SameText(type, "Auto")      ? fstAuto
                                            : fstNormal;
  // Corner sizes are read only for RoundRect; other shapes keep the Width and Height already
  // stored.
  if (ShapeType == fstRoundRect) {
    Width = AttrInt(element, "width", 0);
    Height = AttrInt(element, "height", 0);
  }
}

void TSkinAnimation::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSkinAnimation*>(source)) {
    FrameCount = other->FrameCount;
    FrameDelay = other->FrameDelay;
    Arrange = other->Arrange;
    return;
  }
  inherited::Assign(source);
}

// Steps the rect by whole frame sizes: index times the rect's height when Arrange is 1, else times
// its width. Example: a horizontal strip with rect (0,0,32,32) and index 2 gives (64,0,96,32).
// Fewer than two frames or an index out of range returns rect unchanged.
TRect TSkinAnimation::FrameRect(int index, const TRect& rect) const {
  if (FrameCount < 2 || index < 0 || index >= FrameCount) return rect;
  // The strip's frames lie in the image; a frame far outside it (a hostile count or size)
  // draws nothing instead of wrapping around.
  auto moved = [](LONG value, int64_t by) {
    // The sum is taken in 64 bits and kept within half the 32-bit range each way.
    const int64_t result = static_cast<int64_t>(value) + by;
    return static_cast<LONG>(std::clamp<int64_t>(result, INT32_MIN / 2, INT32_MAX / 2));
  };
  TRect result = rect;
  if (Arrange == 1) {
    const int64_t dy = static_cast<int64_t>(index) * (static_cast<int64_t>(rect.Bottom) - rect.Top);
    result.Top = moved(rect.Top, dy);
    result.Bottom = moved(rect.Bottom, dy);
  } else {
    const int64_t dx = static_cast<int64_t>(index) * (static_cast<int64_t>(rect.Right) - rect.Left);
    result.Left = moved(rect.Left, dx);
    result.Right = moved(rect.Right, dx);
  }
  return result;
}

void TSkinAnimation::ReadXML(const IXMLNodePtr& element) {
  FrameCount = AttrInt(element, "FrameCount", 1);
  FrameDelay = AttrInt(element, "FrameDelay", 10);
  const AnsiString arrange = Trim(Attr(element, "Arrange"));
  // An empty or "Horizontal" value gives 0; any other text gives 1, which FrameRect steps
  // vertically.
  Arrange = arrange.empty() || SameText(arrange, "Horizontal") ? 0 : 1;
}
