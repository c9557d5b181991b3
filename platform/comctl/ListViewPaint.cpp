// The list view's painting: background, items in the four views, report cells, group
// headers, check boxes, the insert mark and the marquee; custom draw and owner draw; drag
// images.

#include <algorithm>

#include "platform/comctl/ListViewControl.h"
#include "platform/comctl/OwnerDraw.h"
#include "platform/gdi/DcGuards.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/DrawControls.h"

namespace platform::listview_detail {

namespace {

// Horizontal inset on each side of a label's text; the highlight, focus and drag-image widths add
// 2 * kLabelPad + 4 to the label width to match it.
constexpr int kLabelPad = 2;

// True only when the two rectangles share area; IntersectRect returns zero for an empty result, so
// rectangles that merely touch at an edge do not overlap.
bool Overlaps(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != 0;
}

}  // namespace

// CLR_NONE is passed through to mean no fill, and CLR_DEFAULT resolves to the system window
// colour; any other value is returned as set.
COLORREF ListView::BackColor() const {
  if (m_bkColor == CLR_NONE) return CLR_NONE;
  return m_bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_bkColor;
}

// A disabled control always uses the gray text colour, whatever text colour was set.
COLORREF ListView::TextColor() const {
  if (!IsWindowEnabled(m_hwnd)) return GetSysColor(COLOR_GRAYTEXT);
  return m_textColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_textColor;
}

void ListView::EraseBackground(HDC dc, const RECT* area) {
  // CLR_NONE leaves what the parent drew.
  const COLORREF back = BackColor();
  if (back == CLR_NONE) return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  // A null area fills the whole client rectangle.
  detail::FillSolid(dc, area ? *area : client, back);
}

// The state images of the control's own check boxes: 1 empty, 2 checked.
void ListView::PaintCheckBox(HDC dc, const RECT& r, int stateImage) {
  if (stateImage <= 0) return;
  // Centres a 13 by 13 box in r: for r 20 pixels wide starting at 0, left is (20 - 13) / 2 = 3 and
  // the box spans 3 to 16. When r is smaller than 13 the offset goes negative and the box extends
  // past r.
  RECT box{r.left + (r.right - r.left - 13) / 2, r.top + (r.bottom - r.top - 13) / 2, 0, 0};
  box.right = box.left + 13;
  box.bottom = box.top + 13;
  // Only state image 2 draws checked; any other positive value draws an empty box.
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (stateImage == 2 ? DFCS_CHECKED : 0));
}

void ListView::PaintGroupHeader(HDC dc, int groupIndex, const RECT& band) {
  // The group is looked up by index before anything else, so the caller must pass an index within
  // m_groups.
  const Group& group = m_groups[static_cast<size_t>(groupIndex)];
  if (band.bottom <= band.top) return;
  SavedDcState state(dc);
  SelectObject(dc, Font());
  SetBkMode(dc, TRANSPARENT);
  const COLORREF accent = RGB(0x1E, 0x39, 0x87);
  SetTextColor(dc, accent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The caption line is one text height tall, inset 8 pixels from each side and 2 from the band's
  // top.
  RECT text{band.left + 8, band.top + 2, band.right - 8, band.top + 2 + tm.tmHeight};
  UINT align = DT_LEFT;
  // When both header flags are set, centre wins over right.
  if (group.align & LVGA_HEADER_CENTER) align = DT_CENTER;
  else if (group.align & LVGA_HEADER_RIGHT) align = DT_RIGHT;
  int x = text.left;
  // The title image always sits at the band's left inset, whatever the alignment; the text then
  // starts the icon width plus 4 pixels further right.
  if (m_groupImages && group.titleImage >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(m_groupImages, &cx, &cy);
    ImageList_Draw(m_groupImages, group.titleImage, dc, x, band.top + 2, ILD_TRANSPARENT);
    text.left += cx + 4;
  }
  (void)x;
  SIZE size{};
  // The measured caption width is used only to start a left-aligned rule after the caption.
  GetTextExtentPoint32W(dc, group.header.c_str(), static_cast<int>(group.header.size()), &size);
  DrawTextW(dc, group.header.c_str(), static_cast<int>(group.header.size()), &text,
            align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The rule after the caption, to the right edge.
  const int ruleY = text.top + tm.tmHeight / 2 + 1;
  // With left alignment the rule starts 6 pixels after the caption, capped at the band's right
  // edge: text.left 8 and a 100-pixel caption give a rule from 114 to band.right - 8.
  const int ruleFrom = align == DT_LEFT ? std::min<int>(text.left + size.cx + 6, band.right) : band.left + 8;
  RECT rule{ruleFrom, ruleY, band.right - 8, ruleY + 1};
  // With centred or right alignment the rule runs the whole inner width, one pixel below the
  // caption line instead of beside it.
  if (align != DT_LEFT) rule = RECT{band.left + 8, text.bottom + 1, band.right - 8, text.bottom + 2};
  detail::FillSolid(dc, rule, RGB(0xB6, 0xC4, 0xE6));
  int y = text.bottom + 2;
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Subtitle, then top description, each on its own line below the rule; an empty line is skipped
  // without moving y, and a line that would cross the band's bottom is not drawn.
  for (const std::u16string* line : {&group.subtitle, &group.descriptionTop}) {
    if (line->empty() || y + tm.tmHeight > band.bottom) continue;
    RECT r{text.left, y, band.right - 8, y + tm.tmHeight};
    DrawTextW(dc, line->c_str(), static_cast<int>(line->size()), &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    y += tm.tmHeight;
  }
}

// Paints one pass in a fixed order: the control-wide prepaint notification, the choice of rows
// that meet the clip, a cache hint, the items, report grid lines, the insert mark, the marquee,
// and then the postpaint notification. Later steps draw over earlier ones, so the mark and the
// marquee always lie on top of the items.
void ListView::Paint(HDC dc, const RECT& clip) {
  // The slot, band and icon-cell tables read below come from the layout, so the layout must be
  // current first.
  EnsureLayout();
  SavedDcState state(dc);
  SelectObject(dc, Font());
  RECT client;
  GetClientRect(m_hwnd, &client);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  // The parent's answer governs the whole pass: CDRF_SKIPDEFAULT skips all default painting,
  // CDRF_NOTIFYITEMDRAW is handed on to each PaintItem call, and CDRF_NOTIFYPOSTPAINT asks for the
  // closing notification.
  const LRESULT controlAnswer = Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  if (!(controlAnswer & CDRF_SKIPDEFAULT)) {
    const DWORD view = View();
    const int count = Count();
    std::vector<int> rows;
    if (view == LVS_REPORT) {
      const int rh = RowHeight();
      const int headerHeight = HeaderHeight();
      // Report slots are row-height units of the scrolled content below the header, with m_scrollY
      // counted in rows. Example: header 20, row height 16, m_scrollY 10, clip.top 52 gives (52 -
      // 20) / 16 = 2, so first slot 12; clip.bottom 100 gives 80 / 16 = 5, so last slot 15.
      const int firstSlot = m_scrollY + std::max(0, static_cast<int>(clip.top) - headerHeight) / rh;
      const int lastSlot = m_scrollY + std::max(0, static_cast<int>(clip.bottom) - headerHeight) / rh;
      if (!GroupedLayout()) {
        // Without groups a row's slot is its index, so the slot range is the row range, cut to the
        // item count.
        for (int row = std::max(0, firstSlot); row <= lastSlot && row < count; ++row) rows.push_back(row);
      } else {
        // With groups every row is checked through m_rowSlot, because rows and slots no longer
        // match one to one.
        for (int row = 0; row < count; ++row) {
          const int slot = m_rowSlot[static_cast<size_t>(row)];
          if (slot >= firstSlot && slot <= lastSlot) rows.push_back(row);
        }
        for (const Band& band : m_bands) {
          // Bands are measured in slots here too; empty bands and bands wholly outside the slot
          // range are skipped.
          if (band.height == 0 || band.top + band.height < firstSlot || band.top > lastSlot) continue;
          // Converts the band's slots back to pixels below the header, across the full client
          // width.
          const RECT r{0, headerHeight + (band.top - m_scrollY) * rh, client.right,
                       headerHeight + (band.top + band.height - m_scrollY) * rh};
          if (band.header) {
            PaintGroupHeader(dc, band.group, r);
          } else {
            const Group& group = m_groups[static_cast<size_t>(band.group)];
            // A footer band shows the group's footer, or its bottom description when the footer is
            // empty.
            const std::u16string& text = group.footer.empty() ? group.descriptionBottom : group.footer;
            RECT t{r.left + 8, r.top, r.right - 8, r.bottom};
            UINT align = (group.align & LVGA_FOOTER_CENTER) ? DT_CENTER : (group.align & LVGA_FOOTER_RIGHT) ? DT_RIGHT : DT_LEFT;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
          }
        }
      }
    } else if (view == LVS_LIST) {
      const int perColumn = RowsPerListColumn();
      const int width = std::max(1, ListColumnWidth());
      // In list view m_scrollX counts columns and rows fill column by column. Example: 10 rows per
      // column, width 100, m_scrollX 2, clip from 150 to 320 gives columns 3 to 5, so rows 30 to
      // 59.
      const int firstColumn = m_scrollX + std::max(0, static_cast<int>(clip.left)) / width;
      const int lastColumn = m_scrollX + std::max(0, static_cast<int>(clip.right)) / width;
      for (int row = firstColumn * perColumn; row < count && row < (lastColumn + 1) * perColumn; ++row) rows.push_back(row);
    } else {
      // In the icon views the group headers are drawn before the items, with band positions taken
      // as pixels rather than slots.
      if (GroupedLayout())
        for (const Band& band : m_bands)
          if (band.header && band.height > 0) {
            const RECT r{0, band.top - m_scrollY + HeaderHeight(), client.right, band.top - m_scrollY + band.height + HeaderHeight()};
            if (Overlaps(r, clip)) PaintGroupHeader(dc, band.group, r);
          }
      const SIZE spacing = IconSpacing(view == LVS_SMALLICON);
      // Large icons get six extra row heights so that a label hanging below the icon spacing still
      // counts as meeting the clip.
      const int extra = view == LVS_ICON ? 6 * RowHeight() : 0;
      for (int row = 0; row < count; ++row) {
        // Under grouping a row with a negative band is not laid out and is not painted.
        if (GroupedLayout() && m_rowBand[static_cast<size_t>(row)] < 0) continue;
        const POINT p = m_iconCells[static_cast<size_t>(row)];
        // The cell reaches 4 pixels beyond the spacing on each side.
        const RECT cell{p.x - m_scrollX - 4, p.y - m_scrollY, p.x - m_scrollX + spacing.cx + 4,
                        p.y - m_scrollY + spacing.cy + extra};
        if (Overlaps(cell, clip)) rows.push_back(row);
      }
    }
    // The hint spans from the first to the last collected row, which in the scanning views can
    // include rows that are not painted.
    if (!rows.empty()) CacheHint(rows.front(), rows.back());
    // An unfolded focused label lies over the items after it: paint it last.
    if (view == LVS_ICON && Valid(m_focus)) {
      auto it = std::find(rows.begin(), rows.end(), m_focus);
      if (it != rows.end()) {
        rows.erase(it);
        rows.push_back(m_focus);
      }
    }
    for (int row : rows) {
      if (!Valid(row)) break;  // a notification may have changed the rows
      // Rows in range that ShowsRow rejects are passed over without drawing.
      if (!ShowsRow(row)) continue;
      PaintItem(dc, row, controlAnswer);
    }
    // Grid lines between rows and columns.
    if (view == LVS_REPORT && (m_exStyle & LVS_EX_GRIDLINES)) {
      const int rh = RowHeight();
      const COLORREF line = GetSysColor(COLOR_BTNFACE);
      // One line along the bottom pixel of each row, from below the header down to the client's
      // bottom, even past the last item.
      for (int y = HeaderHeight() + rh - 1; y < client.bottom; y += rh) detail::FillSolid(dc, RECT{0, y, client.right, y + 1}, line);
      int x = -m_scrollX;
      // Vertical lines at each column's right edge in display order, shifted by the horizontal
      // scroll in pixels.
      for (int c : ColumnOrder()) {
        x += m_columns[static_cast<size_t>(c)].width;
        detail::FillSolid(dc, RECT{x - 1, HeaderHeight(), x, client.bottom}, line);
      }
    }
    if (Valid(m_insertMark)) {
      const RECT mark = InsertMarkRect();
      detail::FillSolid(dc, mark, m_insertMarkColor);
      // Small bars across both ends, so that the mark reads as a caret.
      if (View() == LVS_REPORT || View() == LVS_LIST) {
        detail::FillSolid(dc, RECT{mark.left, mark.top - 2, mark.left + 1, mark.bottom + 2}, m_insertMarkColor);
        detail::FillSolid(dc, RECT{mark.right - 1, mark.top - 2, mark.right, mark.bottom + 2}, m_insertMarkColor);
      } else {
        detail::FillSolid(dc, RECT{mark.left - 2, mark.top, mark.right + 2, mark.top + 1}, m_insertMarkColor);
        detail::FillSolid(dc, RECT{mark.left - 2, mark.bottom - 1, mark.right + 2, mark.bottom}, m_insertMarkColor);
      }
    }
    if (m_marquee) {
      // The marquee's two corners may be in any order; min and max normalise them, and the stored
      // points are shifted by the scroll into client coordinates.
      RECT r{std::min(m_marqueeFrom.x, m_marqueeTo.x) - m_scrollX, std::min(m_marqueeFrom.y, m_marqueeTo.y) - m_scrollY,
             std::max(m_marqueeFrom.x, m_marqueeTo.x) - m_scrollX, std::max(m_marqueeFrom.y, m_marqueeTo.y) - m_scrollY};
      HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FrameRect(dc, &r, frame);
      DeleteObject(frame);
    }
  }
  // The postpaint stage is sent even when the parent skipped default painting.
  if (controlAnswer & CDRF_NOTIFYPOSTPAINT) {
    NMLVCUSTOMDRAW post{};
    post.nmcd.dwDrawStage = CDDS_POSTPAINT;
    post.nmcd.hdc = dc;
    post.nmcd.rc = client;
    Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &post.nmcd.hdr);
  }
}

// Builds the item's custom-draw record, asks the parent when the control-wide answer requested
// item notifications, then takes one of three paths: owner draw for an owner-draw report,
// PaintReportRow for any other report, or the icon, small-icon and list drawing here. The item
// post-paint follows on all three.
void ListView::PaintItem(HDC dc, int row, LRESULT controlAnswer) {
  const ItemGeometry g = Geometry(row);
  const UINT state = StateOf(row);
  const DWORD style = Style();
  const bool selected = (state & LVIS_SELECTED) != 0;
  // Selection is shown only while the control has focus, unless LVS_SHOWSELALWAYS is set.
  const bool showSelection = selected && (m_focused || (style & LVS_SHOWSELALWAYS));
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = g.bounds;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  cd.nmcd.lItemlParam = ParamOf(row);
  if (selected) cd.nmcd.uItemState |= CDIS_SELECTED;
  // The focus flag is reported only while the control itself has focus.
  if ((state & LVIS_FOCUSED) && m_focused) cd.nmcd.uItemState |= CDIS_FOCUS;
  if (row == m_hot) cd.nmcd.uItemState |= CDIS_HOT;
  if (state & LVIS_DROPHILITED) cd.nmcd.uItemState |= CDIS_DROPHILITED;
  // The parent may change these colours in its answer; the label and cells read them back from cd.
  cd.clrText = TextColor();
  cd.clrTextBk = m_textBkColor;
  SavedDcState dcState(dc);
  LRESULT answer = CDRF_DODEFAULT;
  if (controlAnswer & CDRF_NOTIFYITEMDRAW) {
    answer = Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    // After the notification the row is checked again, since the parent may have changed the items
    // while handling it.
    if (answer & CDRF_SKIPDEFAULT) return;
    if (!Valid(row)) return;
  }
  // For an owner-draw report the parent draws the whole row through WM_DRAWITEM; nothing is drawn
  // here when the control has no parent.
  if (View() == LVS_REPORT && (style & LVS_OWNERDRAWFIXED)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTVIEW;
    di.CtlID = static_cast<UINT>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
    di.itemID = static_cast<UINT>(row);
    di.itemAction = ODA_DRAWENTIRE;
    if (selected) di.itemState |= ODS_SELECTED;
    if ((state & LVIS_FOCUSED) && m_focused) di.itemState |= ODS_FOCUS;
    di.hwndItem = m_hwnd;
    di.hDC = dc;
    di.rcItem = g.bounds;
    di.itemData = static_cast<ULONG_PTR>(ParamOf(row));
    HWND parent = GetParent(m_hwnd);
    if (parent) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  } else if (View() == LVS_REPORT) {
    PaintReportRow(dc, row, answer, cd);
  } else {
    // CDRF_NEWFONT means the parent selected its own font, which is then kept.
    if (!(answer & CDRF_NEWFONT)) SelectObject(dc, Font());
    // State image (check box), then the image with its overlay, then the label.
    UINT stateBits = state;
    bool showStateImage = true;
    // With owner data, check boxes, or state-image bits in the callback mask, the state is fetched
    // through FillDispInfo. If that answer carries no state-image bits and check boxes are on, no
    // box is drawn; otherwise the fetched image bits replace the stored ones.
    if (OwnerData() || HasCheckBoxes() || (m_callbackMask & LVIS_STATEIMAGEMASK)) {
      if (OwnerData() || (ParamOf(row) != 0 || true)) {
        FillDispInfo(row, 0, LVIF_STATE, nullptr, nullptr, nullptr);
        if ((m_dispStateMask & LVIS_STATEIMAGEMASK) == 0 && HasCheckBoxes()) showStateImage = false;
        else stateBits = (stateBits & ~LVIS_STATEIMAGEMASK) | (m_dispState & LVIS_STATEIMAGEMASK);
      }
    }
    // The state image index is in bits 12 to 15; 0 means none, and the image list is indexed from
    // 0, so index 1 draws image 0.
    const int stateImage = static_cast<int>((stateBits & LVIS_STATEIMAGEMASK) >> 12);
    if (showStateImage && stateImage > 0 && g.state.right > g.state.left) {
      if (m_stateImages) ImageList_Draw(m_stateImages, stateImage - 1, dc, g.state.left, g.state.top, ILD_TRANSPARENT);
      else PaintCheckBox(dc, g.state, stateImage);
    }
    // Every view but large icons uses the small image list.
    const bool small = View() != LVS_ICON;
    HIMAGELIST images = small ? m_smallImages : m_normalImages;
    const int image = images ? ImageOf(row, 0) : I_IMAGENONE;
    const UINT overlay = (stateBits & LVIS_OVERLAYMASK);
    const bool borderSelect = (m_exStyle & LVS_EX_BORDERSELECT) && View() == LVS_ICON;
    if (images && image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(images, &cx, &cy);
      // Large icons are inset 2 pixels; small ones are centred vertically in the icon rectangle.
      const int x = small ? g.icon.left : g.icon.left + 2;
      const int y = small ? g.icon.top + (g.icon.bottom - g.icon.top - cy) / 2 : g.icon.top + 2;
      UINT flags = ILD_TRANSPARENT | overlay;
      // A shown selection tints the picture only without border select; drop highlighting and cut
      // state always tint it.
      if ((showSelection && !borderSelect) || (state & LVIS_DROPHILITED)) flags |= ILD_BLEND50;
      if (state & LVIS_CUT) flags |= ILD_BLEND50;
      ImageList_DrawEx(images, image, dc, x, y, 0, 0, CLR_NONE, CLR_DEFAULT, flags);
    }
    if (borderSelect) {
      // A frame around the picture instead of a tinted picture: the selection's colour for a
      // selected item, the hot colour for the hot one, and a thin outline in the outline colour
      // for every other.
      const bool active = m_focused || (state & LVIS_DROPHILITED);
      // The selected or hot item gets a second frame one pixel inside the first, so its border is
      // two pixels wide.
      const bool marked = showSelection || row == m_hot;
      const COLORREF colour = showSelection ? GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE)
                              : row == m_hot ? GetSysColor(COLOR_HOTLIGHT)
                                             : m_outlineColor;
      HBRUSH frame = CreateSolidBrush(colour);
      RECT r = g.icon;
      FrameRect(dc, &r, frame);
      if (marked) {
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, frame);
      }
      DeleteObject(frame);
    }
    if (!(m_exStyle & LVS_EX_HIDELABELS)) {
      const std::u16string text = TextOf(row, 0);
      RECT label = g.label;
      COLORREF textColour = cd.clrText;
      COLORREF back = cd.clrTextBk;
      // A drop-highlighted item is drawn as selected; without focus or drop highlighting the
      // selection uses the button-face colours.
      if (showSelection || (state & LVIS_DROPHILITED)) {
        const bool active = m_focused || (state & LVIS_DROPHILITED);
        back = GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        textColour = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
      }
      // The label is filled only with a real colour that differs from the control's background, or
      // always when the selection is shown.
      if (back != CLR_NONE && back != CLR_DEFAULT && (back != BackColor() || showSelection)) detail::FillSolid(dc, label, back);
      // The hot colour applies only with track select, underline-hot or one-click activate, and
      // never over a shown selection.
      const bool hotLook = row == m_hot && (m_exStyle & (LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE));
      HFONT underline = nullptr;
      if (hotLook && !showSelection) {
        textColour = GetSysColor(COLOR_HOTLIGHT);
        if (m_exStyle & (LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE)) {
          LOGFONTW lf{};
          GetObjectW(Font(), sizeof lf, &lf);
          lf.lfUnderline = TRUE;
          // The underlined font is made for this item alone and deleted once the label is drawn.
          underline = CreateFontIndirectW(&lf);
          SelectObject(dc, underline);
        }
      }
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, textColour);
      RECT t = label;
      InflateRect(&t, -kLabelPad, 0);
      if (View() == LVS_ICON) {
        // Large-icon labels wrap by words unless LVS_NOLABELWRAP is set; every other view draws
        // one centred line.
        const bool wrap = !(Style() & LVS_NOLABELWRAP);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                  DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS | (wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
      } else {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
      if (underline) {
        SelectObject(dc, Font());
        DeleteObject(underline);
      }
      // No focus rectangle is drawn for the row under edit.
      if ((state & LVIS_FOCUSED) && m_focused && row != m_editRow) DrawFocusRect(dc, &label);
    }
  }
  // The item post-paint is driven by the item prepaint answer, so it is sent on all three paths.
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

// Paints one report row cell by cell in display order, with an optional subitem custom-draw round
// for each cell, then the focus rectangle over all cells.
void ListView::PaintReportRow(HDC dc, int row, LRESULT answer, NMLVCUSTOMDRAW& cd) {
  const ItemGeometry g = Geometry(row);
  const UINT state = StateOf(row);
  const bool selected = (state & LVIS_SELECTED) != 0;
  // Here a drop-highlighted row counts as a shown selection.
  const bool showSelection = (selected && (m_focused || (Style() & LVS_SHOWSELALWAYS))) || (state & LVIS_DROPHILITED);
  const bool active = m_focused || (state & LVIS_DROPHILITED);
  const bool fullRow = (m_exStyle & LVS_EX_FULLROWSELECT) != 0;
  const COLORREF selectBack = GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  const COLORREF selectText = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  if (!(answer & CDRF_NEWFONT)) SelectObject(dc, Font());
  UINT stateBits = state;
  bool showStateImage = true;
  if (OwnerData() || HasCheckBoxes() || (m_callbackMask & LVIS_STATEIMAGEMASK)) {
    FillDispInfo(row, 0, LVIF_STATE, nullptr, nullptr, nullptr);
    if ((m_dispStateMask & LVIS_STATEIMAGEMASK) == 0 && HasCheckBoxes()) showStateImage = false;
    else stateBits = (stateBits & ~LVIS_STATEIMAGEMASK) | (m_dispState & LVIS_STATEIMAGEMASK);
  }
  const std::vector<int> order = ColumnOrder();
  // With no columns the loop still runs once, as column 0.
  const int columns = std::max(1, ColumnCount());
  for (int i = 0; i < columns; ++i) {
    const int column = m_columns.empty() ? 0 : order[static_cast<size_t>(i)];
    RECT cell = SubItemRect(row, column, LVIR_BOUNDS);
    // Column 0's cell is built from its left edge, width and the row bounds rather than from
    // SubItemRect.
    if (column == 0 && !m_columns.empty()) {
      const int left = ColumnLeft(0) - m_scrollX;
      cell = RECT{left, g.bounds.top, left + m_columns[0].width, g.bounds.bottom};
    }
    // Cells of zero or negative width are skipped.
    if (cell.right <= cell.left) continue;
    // Each cell starts from a fresh copy of the item record, so a parent's changes to one cell's
    // colours do not carry into the next cell.
    NMLVCUSTOMDRAW sub = cd;
    LRESULT subAnswer = CDRF_DODEFAULT;
    if (answer & CDRF_NOTIFYSUBITEMDRAW) {
      sub.nmcd.dwDrawStage = CDDS_SUBITEM | CDDS_ITEMPREPAINT;
      sub.iSubItem = column;
      sub.nmcd.rc = cell;
      subAnswer = Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &sub.nmcd.hdr);
      // The parent may have removed the row while answering; then the rest of the row is
      // abandoned.
      if (!Valid(row)) return;
      if (subAnswer & CDRF_SKIPDEFAULT) continue;
      // The control's font is restored unless the cell's or the item's answer asked to keep the
      // parent's font.
      if (!(subAnswer & CDRF_NEWFONT) && !(answer & CDRF_NEWFONT)) SelectObject(dc, Font());
    }
    // Without full-row select only column 0 is highlighted.
    const bool highlighted = showSelection && (fullRow || column == 0);
    COLORREF textColour = highlighted ? selectText : sub.clrText;
    COLORREF back = sub.clrTextBk;
    // The cell: its background first, then in column 0 the item's state image, indent and image,
    // then the text. A full-row highlight starts at the label, so the check box and the icon
    // stay visible on a selected row.
    if (highlighted) {
      RECT fill = column == 0 ? g.label : cell;
      if (column == 0 && fullRow) fill.right = cell.right;
      // Without full-row select the column 0 highlight covers the text plus padding: a label width
      // of 60 gives label.left + 60 + 4 + 4, that is 68 pixels.
      if (column == 0 && !fullRow) fill.right = std::min<int>(fill.right, fill.left + LabelWidth(row) + 2 * kLabelPad + 4);
      detail::FillSolid(dc, fill, selectBack);
    } else if (back != CLR_NONE && back != CLR_DEFAULT && back != BackColor()) {
      detail::FillSolid(dc, column == 0 ? g.label : cell, back);
    }
    int x = cell.left + 2;
    RECT textRect = cell;
    if (column == 0) {
      const int stateImage = static_cast<int>((stateBits & LVIS_STATEIMAGEMASK) >> 12);
      if (showStateImage && stateImage > 0 && g.state.right > g.state.left) {
        if (m_stateImages) ImageList_Draw(m_stateImages, stateImage - 1, dc, g.state.left, g.state.top, ILD_TRANSPARENT);
        else PaintCheckBox(dc, g.state, stateImage);
      }
      if (m_smallImages) {
        const int image = ImageOf(row, 0);
        if (image >= 0) {
          int cx = 0, cy = 0;
          ImageList_GetIconSize(m_smallImages, &cx, &cy);
          UINT flags = ILD_TRANSPARENT | (stateBits & LVIS_OVERLAYMASK);
          // The icon is tinted when the selection is shown, including drop highlighting, or when
          // the item is cut.
          if (showSelection || (state & LVIS_CUT)) flags |= ILD_BLEND50;
          ImageList_DrawEx(m_smallImages, image, dc, g.icon.left, g.icon.top + (g.icon.bottom - g.icon.top - cy) / 2, 0, 0,
                           CLR_NONE, CLR_DEFAULT, flags);
        }
      }
      textRect = g.label;
      x = g.label.left;
    } else if ((m_exStyle & LVS_EX_SUBITEMIMAGES) && m_smallImages) {
      const int image = ImageOf(row, column);
      if (image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(m_smallImages, &cx, &cy);
        ImageList_Draw(m_smallImages, image, dc, x, cell.top + (cell.bottom - cell.top - cy) / 2, ILD_TRANSPARENT);
        x += cx + 2;
      }
      textRect.left = x;
    }
    const std::u16string text = TextOf(row, column);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    RECT t = textRect;
    // Subitem text gets 4 more pixels of left inset than column 0.
    t.left += kLabelPad + (column == 0 ? 0 : 4);
    t.right -= kLabelPad + 2;
    UINT align = DT_LEFT;
    // Column 0 is always left aligned; other columns follow their format's justification.
    if (column > 0 && column < ColumnCount()) {
      const int fmt = m_columns[static_cast<size_t>(column)].fmt & LVCFMT_JUSTIFYMASK;
      if (fmt == LVCFMT_RIGHT) align = DT_RIGHT;
      else if (fmt == LVCFMT_CENTER) align = DT_CENTER;
    }
    if (!text.empty() && t.right > t.left)
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (subAnswer & CDRF_NOTIFYPOSTPAINT) {
      sub.nmcd.dwDrawStage = CDDS_SUBITEM | CDDS_ITEMPOSTPAINT;
      Notify(NM_CUSTOMDRAW, NM_CUSTOMDRAW, &sub.nmcd.hdr);
    }
  }
  // The focus rectangle is drawn after every cell so no cell background covers it; without
  // full-row select it is cut to the text width as the highlight is.
  if ((state & LVIS_FOCUSED) && m_focused && row != m_editRow) {
    RECT focus = fullRow ? g.bounds : g.label;
    if (!fullRow) focus.right = std::min<int>(focus.right, focus.left + LabelWidth(row) + 2 * kLabelPad + 4);
    DrawFocusRect(dc, &focus);
  }
}

// Paints the row into a 32-bit top-down bitmap with PaintItem and returns a one-image list holding
// it; the caller owns the list. An invalid row yields null.
HIMAGELIST ListView::CreateDragImage(int row, POINT* upperLeft) {
  if (!Valid(row)) return nullptr;
  const ItemGeometry g = Geometry(row);
  // A report drag image runs from the icon to the label, cut to the text width plus padding; other
  // views use the item bounds.
  RECT r = View() == LVS_REPORT ? RECT{g.icon.left, g.bounds.top, g.label.right, g.bounds.bottom} : g.bounds;
  if (View() == LVS_REPORT) r.right = std::min<int>(r.right, g.label.left + LabelWidth(row) + 2 * kLabelPad + 4);
  // Sizes are at least 1 by 1 pixel.
  const int w = std::max(1, static_cast<int>(r.right - r.left)), h = std::max(1, static_cast<int>(r.bottom - r.top));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so row 0 of the pixels is the top line.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // A transparent control background is replaced by the window colour, since the bitmap needs
  // opaque pixels.
  detail::FillSolid(mem, RECT{0, 0, w, h}, BackColor() == CLR_NONE ? GetSysColor(COLOR_WINDOW) : BackColor());
  // The viewport shift puts the item's client coordinates at the bitmap's origin.
  SetViewportOrgEx(mem, -r.left, -r.top, nullptr);
  {
    // The item as it looks unselected, without custom draw.
    const UINT saved = StateOf(row);
    const bool focused = m_focused;
    // Selection, focus state and control focus are cleared only for the PaintItem call below and
    // restored right after it; CDRF_DODEFAULT means no item custom-draw notification is sent.
    m_focused = false;
    if (OwnerData()) m_ownerStates[static_cast<size_t>(row)] &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    else m_rows[static_cast<size_t>(row)].state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    PaintItem(mem, row, CDRF_DODEFAULT);
    if (OwnerData()) m_ownerStates[static_cast<size_t>(row)] = saved;
    else m_rows[static_cast<size_t>(row)].state = saved;
    m_focused = focused;
  }
  SetViewportOrgEx(mem, 0, 0, nullptr);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // Make the pixels opaque: GDI left their alpha at 0.
  if (bits) {
    auto* px = static_cast<DWORD*>(bits);
    // Sets the alpha byte of every pixel to 0xFF.
    for (int i = 0; i < w * h; ++i) px[i] |= 0xFF000000u;
  }
  // ImageList_Add copies the bitmap, which is why it can be deleted right after.
  HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32, 1, 1);
  ImageList_Add(list, bitmap, nullptr);
  DeleteObject(bitmap);
  // The upper-left corner is the drawn rectangle's corner in client coordinates.
  if (upperLeft) *upperLeft = POINT{r.left, r.top};
  return list;
}

}  // namespace platform::listview_detail
