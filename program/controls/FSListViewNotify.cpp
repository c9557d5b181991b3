// The list view's answers to its window and the window's header: reflected notifications,
// display information, owner data, check boxes, clicks, info tips, and the one message switch
// of the class.

#include <algorithm>
#include <cstring>

#include "platform/comctl/Header.h"
#include "platform/comctl/OwnerDraw.h"
#include "platform/user/ScrollBars.h"
#include "program/controls/FSListView.h"
#include "program/controls/SkinnedControl.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Drag.h"

using namespace platform;

namespace {

// Copies text into a window's buffer of `capacity` characters (bytes of UTF-8 here), cut so
// that a character is never split.
void CopyText(const AnsiString& text, LPSTR buffer, int capacity) {
  // A negative capacity or a null buffer writes nothing, and one byte is always kept for the
  // terminator. Example: with capacity 4 and the text "abé" (four bytes), the length starts at 3.
  // Byte 3 is a continuation byte of the form 10xxxxxx, so the loop backs off to 2 and the buffer
  // gets "ab".
  if (!buffer || capacity <= 0) return;
  size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// Header notifications arrive in the A or the W form; the view treats them alike.
UINT HeaderCode(UINT code) {
  // Folding the W codes into the A codes lets HeaderNotify use a single switch on the A values for
  // both forms.
  switch (code) {
    case HDN_ITEMCHANGEDW: return HDN_ITEMCHANGEDA;
    case HDN_ITEMCLICKW: return HDN_ITEMCLICKA;
    case HDN_DIVIDERDBLCLICKW: return HDN_DIVIDERDBLCLICKA;
    case HDN_BEGINTRACKW: return HDN_BEGINTRACKA;
    case HDN_ENDTRACKW: return HDN_ENDTRACKA;
    case HDN_TRACKW: return HDN_TRACKA;
    default: return code;
  }
}

// The width a header notification carries (HDI_WIDTH), or -1.
int HeaderWidth(const NMHDR* header) {
  // A negative result means the notification carries no width, either because there is no item
  // pointer or because the mask lacks HDI_WIDTH. Callers use that to skip any width handling.
  const auto* nm = reinterpret_cast<const NMHEADERA*>(header);
  if (!nm->pitem || !(nm->pitem->mask & HDI_WIDTH)) return -1;
  return nm->pitem->cxy;
}

}  // namespace

// ---- the message switch ----------------------------------------------------------------------

void TFSCustomListView::WndProc(TMessage& m) {
  // While the item collection reports FinishingUpdate, paint and erase messages are dropped here,
  // before Dispatch ever sees them.
  if ((m.Msg == WM_PAINT || m.Msg == WM_ERASEBKGND) && FListItems && FListItems->FinishingUpdate()) return;
  inherited::WndProc(m);
}

void TFSCustomListView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: {
      TWMNotify v(m);
      CNNotify(v);
      // ItemOfRow records in FOwnerDataItem the item it resolved for one notification. The record
      // is cleared once that reflected notification has been handled.
      FOwnerDataItem = nullptr;
      return;
    }
    case WM_NOTIFY: {
      TWMNotify v(m);
      // Child notifications go to HeaderNotify. It handles only the subclassed header's own
      // messages and passes the rest to the inherited dispatch.
      HeaderNotify(v);
      return;
    }
    case WM_PARENTNOTIFY:
      // The first header child that is created gets subclassed. Once FHeaderHandle is set, later
      // creations are only passed on. The class name is read into a zeroed 32-byte buffer before
      // the comparison.
      if (LOWORD(m.WParam) == WM_CREATE && !FHeaderHandle) {
        char name[32] = {};
        auto* child = reinterpret_cast<HWND>(m.LParam);
        GetClassNameA(child, name, sizeof(name));
        if (std::strcmp(name, WC_HEADERA) == 0) SubclassHeader(child);
      }
      inherited::Dispatch(m);
      return;
    case CN_DRAWITEM: {
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      // The DC state is saved and restored around the drawing. The canvas is locked, given the
      // item's DC, and detached again before unlocking, so it keeps no borrowed handle. An itemID
      // of -1 has no row and only gets the background filled. A result of 1 marks the item as
      // drawn.
      const int saved = SaveDC(draw->hDC);
      FCanvas->Lock();
      FCanvas->SetHandle(draw->hDC);
      FCanvas->Font()->Assign(FFont.get());
      FCanvas->Brush()->Assign(FBrush.get());
      const TRect rect(draw->rcItem);
      if (static_cast<int>(draw->itemID) == -1) FCanvas->FillRect(rect);
      else DrawItem(ItemFromIndex(static_cast<int>(draw->itemID)), rect, OwnerDrawStateOf(draw->itemState));
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
      RestoreDC(draw->hDC, saved);
      m.Result = 1;
      return;
    }
    case WM_PAINT:
      // The csCustomPaint flag is raised only for the inherited paint. Work areas are drawn
      // afterwards, on top, and only in icon and small icon views.
      FControlState.Include(csCustomPaint);
      inherited::Dispatch(m);
      FControlState.Exclude(csCustomPaint);
      if ((FViewStyle == vsIcon || FViewStyle == vsSmallIcon) && FShowWorkAreas) DrawWorkAreas(nullptr);
      return;
    case WM_ERASEBKGND: {
      TWMEraseBkgnd v(m);
      // When EraseTransparentBackground reports that it erased, the inherited erase is skipped.
      if (EraseTransparentBackground(this, v)) return;
      inherited::Dispatch(m);
      return;
    }
    case WM_NCPAINT: NCPaint(m); return;
    case WM_PRINT: PrintWindow(m); return;
    case WM_STYLECHANGED:
      inherited::Dispatch(m);
      UpdateItemSpacing();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TWMMouse v(m);
      // A click on a check box is consumed here, for double clicks too, so the default handling
      // never toggles it a second time.
      if (CheckBoxClick(v)) return;
      LeftButtonDown(m);
      return;
    }
    case WM_TIMER:
      // Only the auto-scroll timer is handled here; any other timer id goes to the inherited
      // dispatch.
      if (m.WParam == kAutoScrollTimer) {
        AutoScrollTimer();
        return;
      }
      inherited::Dispatch(m);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      inherited::Dispatch(m);
      // Scrolling or wheeling always ends any label edit in progress, after the window has
      // scrolled.
      EndEdit(false);
      return;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
      // Auto sizing runs only when the size really changed and the component is not loading. It
      // runs before the inherited handling.
      if (!ComponentState().Contains(csLoading) && !(pos->flags & SWP_NOSIZE)) DoAutoSize();
      inherited::Dispatch(m);
      return;
    }
    case WM_CONTEXTMENU:
      if (!ComponentState().Contains(csDesigning) && CanFocus()) SetFocus();
      // An LParam of -1 is a keyboard-invoked menu. The position is replaced by the screen
      // coordinates of the centre of the selected item's select bounds. With no selection, the -1
      // is passed on unchanged.
      if (m.LParam == static_cast<LPARAM>(-1)) {
        if (TFSListItem* item = Selected()) {
          const TRect r = item->DisplayRect(drSelectBounds);
          POINT p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
          ::ClientToScreen(Handle(), &p);
          m.LParam = MAKELPARAM(p.x, p.y);
        }
      }
      inherited::Dispatch(m);
      return;
    case WM_CTLCOLOREDIT:
      // The edit control's colour request goes straight to the default window procedure and
      // bypasses the inherited dispatch.
      m.Result = DefWindowProcA(Handle(), m.Msg, m.WParam, m.LParam);
      return;
    case WM_DESTROY:
      // With FGroupView set, group view is switched off before the window goes away.
      if (FGroupView) Perform(LVM_ENABLEGROUPVIEW, 0, 0);
      inherited::Dispatch(m);
      return;
    case CM_SKINCHANGED:
      inherited::Dispatch(m);
      UpdateHeaderSkin();
      return;
    case CM_COLORCHANGED:
      inherited::Dispatch(m);
      if (HandleAllocated()) {
        // With a parent background, CLR_NONE is sent, so both the text background and the
        // background are left unpainted. Otherwise both get the control colour.
        const LPARAM colour = ParentBackground() ? static_cast<LPARAM>(CLR_NONE) : static_cast<LPARAM>(ColorToRGB(FColor));
        Perform(LVM_SETTEXTBKCOLOR, 0, colour);
        Perform(LVM_SETBKCOLOR, 0, colour);
      }
      return;
    case CM_FONTCHANGED:
      inherited::Dispatch(m);
      if (HandleAllocated()) {
        Perform(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FFont->Color())));
        InvalidateHeader();
      }
      return;
    case CM_CTL3DCHANGED:
      // A Ctl3D change recreates the window only for a single border, before the inherited
      // handling runs.
      if (FBorderStyle == bsSingle) RecreateIfAllocated();
      inherited::Dispatch(m);
      return;
    case CM_HINTSHOW: HintShow(m); return;
    case CM_DRAG: DragMessage(m); return;
    case LVM_EDITLABELA: m.Result = EditLabel(m.WParam, m.LParam); return;
    case LVM_GETEDITCONTROL: m.Result = GetEditControl(); return;
    case LVM_GETNEXTITEM:
      // In owner-data mode, a query for cut or drop-highlighted rows is answered by asking the
      // window for the masked state of each row, starting from row 0. The answer is the first row
      // whose state is nonzero, or -1. Example: with 5 rows and only row 3 drop-highlighted, the
      // result is 3.
      if (FOwnerData && (m.LParam & (LVNI_CUT | LVNI_DROPHILITED))) {
        m.Result = -1;
        const int count = Items()->Count();
        const UINT mask = static_cast<UINT>(m.LParam) & (LVNI_CUT | LVNI_DROPHILITED);
        for (int row = 0; row < count; ++row)
          if (Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask) != 0) {
            m.Result = row;
            break;
          }
        return;
      }
      inherited::Dispatch(m);
      return;
    default: inherited::Dispatch(m); return;
  }
}

// ---- notifications ---------------------------------------------------------------------------

TFSListItem* TFSCustomListView::ItemOfRow(int row, int subItem, const LVITEMA* request) {
  // A negative row gives no item.
  if (row < 0) return nullptr;
  TFSListItems* items = Items();
  TFSListItem* item = nullptr;
  // With an internal list, the row indexes it directly. In owner-data mode, every row shares one
  // scratch item.
  if (items->HasInternalList()) {
    item = items->Item(row);
  } else {
    item = items->ScratchItem();
    // The scratch item is refilled only for column 0 or when there is no request. For a sub-item
    // request it keeps what the last refill put there.
    if (subItem == 0 || !request) {
      // Refill the scratch item for this row and let the owner fill in the rest.
      TItemRequest wanted;
      // The LVIF flags of the request become the TItemRequest set that OnwerDataFetch receives.
      // With no request, that set is empty.
      const UINT mask = request ? request->mask : 0;
      if (mask & LVIF_TEXT) wanted.Include(irText);
      if (mask & LVIF_IMAGE) wanted.Include(irImage);
      if (mask & LVIF_PARAM) wanted.Include(irParam);
      if (mask & LVIF_STATE) wanted.Include(irState);
      if (mask & LVIF_INDENT) wanted.Include(irIndent);
      if (mask & LVIF_GROUPID) wanted.Include(irGroupID);
      item->FIndexCache = row;
      item->FData = request ? static_cast<intptr_t>(request->lParam) : 0;
      item->FSubItems->Clear();
      // The caption comes from the request only when text was asked for and the pointer holds real
      // text rather than the callback marker. Otherwise the caption is emptied.
      item->FCaption = (wanted.Contains(irText) && request->pszText && request->pszText != LPSTR_TEXTCALLBACKA)
                           ? AnsiString(request->pszText)
                           : AnsiString();
      if (wanted.Contains(irImage)) item->FImageIndex = request->iImage;
      if (wanted.Contains(irIndent)) item->FIndent = request->iIndent;
      if (wanted.Contains(irGroupID)) item->FGroupID = request->iGroupId;
      // FFetching counts nested fetches. The decrement also runs when OwnerDataFetch throws, and
      // the exception is then rethrown.
      ++FFetching;
      try {
        OwnerDataFetch(item, wanted);
      } catch (...) {
        --FFetching;
        throw;
      }
      --FFetching;
    }
  }
  if (item) {
    FOwnerDataItem = item;
    item->FIndexCache = row;
  }
  return item;
}

// Outside owner-data mode, a nonzero lParam is taken as the item pointer, and otherwise the row
// indexes the list. Owner data passes the sub-item and the whole request on to ItemOfRow.
TFSListItem* TFSCustomListView::NotifyItem(const LVITEMA& info) {
  if (!FOwnerData) {
    if (info.lParam) return reinterpret_cast<TFSListItem*>(info.lParam);
    return info.iItem >= 0 ? Items()->Item(info.iItem) : nullptr;
  }
  return ItemOfRow(info.iItem, info.iSubItem, &info);
}

void TFSCustomListView::CNNotify(TWMNotify& m) {
  NMHDR* header = m.NMHdr;
  auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
  // This differs from NotifyItem in owner-data mode. Here no request is passed, so the scratch
  // item is refilled with an empty request: empty caption and zero data.
  auto itemOf = [&](const NMLISTVIEW* list) -> TFSListItem* {
    if (!FOwnerData) {
      if (list->lParam) return reinterpret_cast<TFSListItem*>(list->lParam);
      return list->iItem >= 0 ? Items()->Item(list->iItem) : nullptr;
    }
    return ItemOfRow(list->iItem, 0, nullptr);
  };
  switch (header->code) {
    case NM_CUSTOMDRAW: CustomDrawNotify(m); return;
    case NM_CLICK:
      // FClicked tells LeftButtonDown that the window completed a click while handling the button
      // press.
      FClicked = true;
      if (OnClick) OnClick(this);
      return;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return;
    case NM_RCLICK: FRClicked = true; return;
    case LVN_ITEMCHANGING:
      // A result of 1 vetoes the change when CanChange refuses it.
      if (!CanChange(itemOf(nm), nm->uChanged)) m.SetResult(1);
      return;
    case LVN_ITEMCHANGED: {
      TFSListItem* item = itemOf(nm);
      Change(item, nm->uChanged);
      // Only pure state changes fire the selection and check events, each once per direction of
      // change.
      if (nm->uChanged == LVIF_STATE) {
        const bool wasSelected = nm->uOldState & LVIS_SELECTED, isSelectedNow = nm->uNewState & LVIS_SELECTED;
        if (OnSelectItem && wasSelected && !isSelectedNow) OnSelectItem(this, item, false);
        if (OnSelectItem && !wasSelected && isSelectedNow) OnSelectItem(this, item, true);
        // The window's own toggles (Space) reach the stored mark, which display information reports.
        const UINT image = (nm->uNewState & LVIS_STATEIMAGEMASK) >> 12;
        if (item && !FOwnerData && ((nm->uOldState ^ nm->uNewState) & LVIS_STATEIMAGEMASK) && image != 0)
          item->FChecked = image == 2;
        const bool wasChecked = nm->uOldState & 0x2000, isChecked = nm->uNewState & 0x2000;
        if (OnItemChecked && wasChecked && !isChecked) OnItemChecked(this, item, false);
        if (OnItemChecked && !wasChecked && isChecked) OnItemChecked(this, item, true);
      }
      // The action link runs on every item change outside design time, not only on state changes.
      if (FActionLink && !ComponentState().Contains(csDesigning)) FActionLink->Execute(this);
      return;
    }
    case LVN_INSERTITEM:
      InsertItem(itemOf(nm));
      return;
    case LVN_DELETEITEM: {
      // FRowsGoing is raised while an item is freed. The returned 1 is set as the result.
      ++FRowsGoing;
      Delete(reinterpret_cast<TFSListItem*>(nm->lParam));
      --FRowsGoing;
      m.SetResult(1);
      return;
    }
    case LVN_DELETEALLITEMS: {
      TFSListItems* items = Items();
      // Gather first: freeing an item must not ask the window for rows it is removing.
      std::vector<TFSListItem*> all;
      const int count = items->Count();
      for (int i = 0; i < count; ++i) all.push_back(items->Item(i));
      ++FRowsGoing;
      // Items are freed last first, from a copy gathered beforehand. A nonzero result for the
      // delete-all notification stops the per-item delete notifications.
      for (auto it = all.rbegin(); it != all.rend(); ++it) Delete(*it);
      --FRowsGoing;
      m.SetResult(1);
      return;
    }
    case LVN_BEGINLABELEDITA:
      BeginLabelEdit(m, reinterpret_cast<NMLVDISPINFOA*>(header));
      return;
    case LVN_ENDLABELEDITA:
      EndLabelEdit(reinterpret_cast<NMLVDISPINFOA*>(header));
      return;
    case LVN_COLUMNCLICK:
      // The clicked sub-item is matched against each column's OrderTag. Only the first match gets
      // ColClick.
      for (int i = 0; i < FListColumns->Count(); ++i)
        if (FListColumns->Items(i)->OrderTag() == nm->iSubItem) {
          ColClick(FListColumns->Items(i));
          break;
        }
      return;
    // The drag's row is only recorded here.
    case LVN_BEGINDRAG: FDragIndex = nm->iItem; return;
    case LVN_ODCACHEHINT: {
      auto* hint = reinterpret_cast<NMLVCACHEHINT*>(header);
      OwnerDataHint(hint->iFrom, hint->iTo);
      return;
    }
    case LVN_ODSTATECHANGED: {
      auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
      OwnerDataStateChange(change->iFrom, change->iTo, ItemStatesFromWord(change->uOldState),
                           ItemStatesFromWord(change->uNewState));
      return;
    }
    case LVN_GETDISPINFOA: {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
      if (TFSListItem* item = NotifyItem(info->item)) GetDispInfo(item, info->item);
      return;
    }
    case LVN_ODFINDITEMA: {
      auto* find = reinterpret_cast<NMLVFINDITEMA*>(header);
      const UINT flags = find->lvfi.flags;
      // LVFI_PARAM wins over the other flags, then LVFI_PARTIAL, LVFI_STRING and LVFI_NEARESTXY in
      // that order. With no flag, the search is by data. Only the data kind passes lParam, only
      // the string kinds pass text, and only the nearest kind passes a point and direction.
      TItemFind kind = ifData;
      if (flags & LVFI_PARAM) kind = ifData;
      else if (flags & LVFI_PARTIAL) kind = ifPartialString;
      else if (flags & LVFI_STRING) kind = ifExactString;
      else if (flags & LVFI_NEARESTXY) kind = ifNearest;
      void* data = kind == ifData ? reinterpret_cast<void*>(find->lvfi.lParam) : nullptr;
      AnsiString text;
      if ((kind == ifPartialString || kind == ifExactString) && find->lvfi.psz) text = find->lvfi.psz;
      TPoint position{0, 0};
      TSearchDirection direction = sdAll;
      if (kind == ifNearest) {
        position = TPoint{find->lvfi.pt.x, find->lvfi.pt.y};
        switch (find->lvfi.vkDirection) {
          case VK_LEFT: direction = sdLeft; break;
          case VK_UP: direction = sdAbove; break;
          case VK_RIGHT: direction = sdRight; break;
          case VK_DOWN: direction = sdBelow; break;
          default: direction = sdAll; break;
        }
      }
      // The row that OwnerDataFind returns is the answer to the window's find request.
      m.SetResult(OwnerDataFind(kind, text, position, data, find->iStart, direction, (flags & LVFI_WRAP) != 0));
      return;
    }
    case LVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(header);
      // In owner-data mode, the tip text is written into the window's buffer. Column 0 uses the
      // caption and later columns use their sub-item. A column past the sub-items gives empty
      // text.
      if (FOwnerData) {
        LVITEMA probe{};
        probe.iItem = tip->iItem;
        probe.iSubItem = tip->iSubItem;
        probe.lParam = tip->lParam;
        if (TFSListItem* item = ItemOfRow(tip->iItem, 0, &probe)) {
          tip->dwFlags = 1;
          AnsiString text;
          if (tip->iSubItem == 0) text = item->Caption();
          else if (tip->iSubItem - 1 < item->SubItems()->Count()) text = item->SubItems()->Get(tip->iSubItem - 1);
          CopyText(text, tip->pszText, tip->cchTextMax);
        }
      }
      // The tip of OnInfoTip is the program's hint, shown where the pointer rests (CM_HINTSHOW
      // asks for its text).
      if (OnInfoTip) Application->ActivateHint(Mouse->CursorPos());
      return;
    }
    default: return;
  }
}

// The fields are filled only for the mask bits the window set. The check state below may be added
// even without LVIF_STATE.
void TFSCustomListView::GetDispInfo(TFSListItem* item, LVITEMA& info) {
  if (info.mask & LVIF_TEXT) {
    AnsiString text;
    // Column k above 0 shows SubItems[k-1], or nothing when the item has fewer sub-items. While
    // FEditSubItem is nonzero, column 0 reports empty text.
    if (info.iSubItem > 0) {
      if (info.iSubItem - 1 < item->SubItems()->Count()) text = item->SubItems()->Get(info.iSubItem - 1);
    } else if (FEditSubItem == 0) {
      text = item->Caption();
    }
    CopyText(text, info.pszText, info.cchTextMax);
  }
  if (info.mask & LVIF_IMAGE) {
    if (info.iSubItem > 0) {
      if (info.iSubItem - 1 < item->SubItems()->Count()) {
        int image = item->SubItemImages(info.iSubItem - 1);
        // The sub-item image can be replaced by OnGetSubItemImage before it is reported.
        if (OnGetSubItemImage) OnGetSubItemImage(this, item, info.iSubItem - 1, image);
        info.iImage = image;
      }
    } else {
      GetImageIndex(item);
      // The icon view uses ImageIndex. Other views use SmallImageIndex unless it is -1, and then
      // fall back to ImageIndex.
      if (FViewStyle == vsIcon) info.iImage = item->ImageIndex();
      else info.iImage = item->SmallImageIndex() != -1 ? item->SmallImageIndex() : item->ImageIndex();
      if (FStateImages) {
        info.mask |= LVIF_STATE;
        // The state index shifts up by one into bits 12 to 15. Example: index 0 becomes 0x1000.
        info.state = static_cast<UINT>(item->GetStateIndex() + 1) << 12;
        info.stateMask = LVIS_STATEIMAGEMASK;
      }
    }
  }
  // With check boxes and no state images, the stored mark is reported as image 2 (0x2000) for
  // checked or image 1 (0x1000) for unchecked. A zero state mask makes the window ignore it for
  // items that hide their check box.
  if (!FStateImages && ((info.mask & LVIF_STATE) || FCheckboxes)) {
    info.state = item->StoredChecked() ? 0x2000 : 0x1000;
    info.stateMask = item->ShowCheckbox() ? LVIS_STATEIMAGEMASK : 0;
  }
  if (info.mask & LVIF_INDENT) info.iIndent = item->Indent();
  if (info.mask & LVIF_GROUPID) info.iGroupId = item->GroupID();
}

void TFSCustomListView::Delete(TFSListItem* item) {
  // The collection itself, not Items(): while the view frees it, no new one may be made.
  if (!item || item->FProcessedDeleting || (FListItems && FListItems->Moving())) return;
  // A label edit on this very item is cancelled first.
  if (FEditingIndex != -1 && FEditingItem == item) Perform(LVM_EDITLABELA, static_cast<WPARAM>(-1), 0);
  if (OnDeletion) OnDeletion(this, item);
  // The item is flagged before it is freed, so notifications raised during the free return early.
  item->FProcessedDeleting = true;
  item->Delete();
}

// ---- header notifications --------------------------------------------------------------------

void TFSCustomListView::HeaderNotify(TWMNotify& m) {
  NMHDR* header = m.NMHdr;
  // Notifications from anything but the subclassed header go to the inherited dispatch untouched.
  if (!header || !FHeaderHandle || header->hwndFrom != FHeaderHandle) {
    inherited::Dispatch(m.Message);
    return;
  }
  const UINT code = HeaderCode(header->code);
  // Without column resizing, divider double clicks are swallowed entirely, and starting a drag is
  // vetoed with 1.
  if (!FAllowColumnResize && code == HDN_DIVIDERDBLCLICKA) return;
  if (code == HDN_BEGINTRACKA && !FAllowColumnResize) {
    m.SetResult(1);
    return;
  }
  auto* nm = reinterpret_cast<NMHEADERA*>(header);
  auto columnOf = [&](int headerItem) -> TFSListColumn* {
    for (int i = 0; i < FListColumns->Count(); ++i)
      if (FListColumns->Items(i)->OrderTag() == headerItem) return FListColumns->Items(i);
    return nullptr;
  };
  // Limits of a width being dragged: the header answers the clamped width at once.
  if (code == HDN_TRACKA) {
    const int width = HeaderWidth(header);
    if (TFSListColumn* column = columnOf(nm->iItem); column && width >= 0) {
      // Example: with MinWidth 40, a drag to 30 answers 40. With MaxWidth 200, a drag to 250
      // answers 200. A MaxWidth below 1 means no upper limit.
      if (column->MinWidth() >= width) nm->pitem->cxy = column->MinWidth();
      else if (column->MaxWidth() >= 1 && column->MaxWidth() <= width) nm->pitem->cxy = column->MaxWidth();
    }
  }
  // The inherited handling runs after the clamp, so it sees the clamped width.
  inherited::Dispatch(m.Message);
  switch (code) {
    case HDN_ITEMCLICKA:
      EndEdit(false);
      if (TFSListColumn* column = columnOf(nm->iItem)) {
        // A header click ends editing, clears the other columns' sort marks and flips this
        // column's mark.
        FListColumns->ClearSortMarks(column);
        column->ToggleSortMark();
      }
      return;
    case HDN_ITEMCHANGEDA:
      // Only width changes are handled here.
      if (HeaderWidth(header) < 0) return;
      EndEdit(false);
      // Without double buffering, grid lines would leave stale pixels. The resized section's strip
      // is repainted over the full client height, shifted by the horizontal scroll.
      if (FViewStyle == vsReport && (FColLines || FRowLines) && !FDoubleBuffered && !FSysDoubleBuffered) {
        RECT section{};
        const int index = static_cast<int>(SendMessageA(FHeaderHandle, HDM_ORDERTOINDEX, static_cast<WPARAM>(nm->iItem), 0));
        SendMessageA(FHeaderHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&section));
        const int scroll = GetScrollPos(Handle(), SB_HORZ);
        const TRect client = ClientRect();
        RECT strip{section.left - scroll, client.Top, section.right - scroll, client.Bottom};
        InvalidateRect(Handle(), &strip, TRUE);
      }
      return;
    case NM_RCLICK: {
      // The click point comes from the message position, converted into header coordinates. The
      // hit test adds the horizontal scroll, while ColRightClick gets the unscrolled header point.
      const DWORD pos = GetMessagePos();
      POINT screen{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
      POINT point = screen;
      ::ScreenToClient(FHeaderHandle, &point);
      HDHITTESTINFO hit{};
      hit.pt = POINT{point.x + GetScrollPos(Handle(), SB_HORZ), point.y};
      const int item = static_cast<int>(SendMessageA(FHeaderHandle, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (item >= 0)
        if (TFSListColumn* column = columnOf(item)) ColRightClick(column, TPoint{point.x, point.y});
      return;
    }
    case HDN_DIVIDERDBLCLICKA:
      EndEdit(false);
      if (TFSListColumn* column = columnOf(nm->iItem)) {
        // After a double click on the divider, the column reads back the width that the list view
        // chose.
        column->FWidth = static_cast<int>(Perform(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nm->iItem)));
        if (IsCustomDrawn(dtControl, cdPrePaint)) Invalidate();
      }
      return;
    // A finished column drag only raises FUpdatingColumnOrder.
    case HDN_ENDDRAG: FUpdatingColumnOrder = true; return;
    case HDN_TRACKA: EndEdit(false); return;
    case HDN_ENDTRACKA: {
      EndEdit(false);
      // The final width gets the same limits as the track clamp above, and is then stored through
      // SetWidth.
      int width = HeaderWidth(header);
      if (TFSListColumn* column = columnOf(nm->iItem); column && width >= 0) {
        if (width < column->MinWidth()) width = column->MinWidth();
        if (column->MaxWidth() >= 1 && width > column->MaxWidth()) width = column->MaxWidth();
        column->SetWidth(width);
      }
      return;
    }
    default: return;
  }
}

// ---- check boxes and clicks ------------------------------------------------------------------

void TFSCustomListView::ReadCheckMarks() {
  // The window's state images are copied into each item's FChecked. This runs only with a handle
  // and outside owner-data mode. An image of 0 leaves the stored mark as it was.
  if (!HandleAllocated() || FOwnerData) return;
  TFSListItems* items = Items();
  const int count = items->Count();
  for (int i = 0; i < count; ++i)
    if (TFSListItem* item = items->Item(i)) {
      const auto image = static_cast<UINT>(Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK)) >> 12;
      if (image != 0) item->FChecked = image == 2;
    }
}

void TFSCustomListView::RestoreCheckMarks() {
  if (!HandleAllocated()) return;
  TFSListItems* items = Items();
  const int count = items->Count();
  for (int i = 0; i < count; ++i)
    if (TFSListItem* item = items->Item(i)) {
      // A saved mark is used when FHasSavedChecks is set and the row is within FSavedChecks.
      // Otherwise the item's own FChecked is re-applied. The saved list is always cleared
      // afterwards.
      const bool checked =
          FHasSavedChecks && i < static_cast<int>(FSavedChecks.size()) ? FSavedChecks[static_cast<size_t>(i)] : item->FChecked;
      item->SetChecked(checked);
    }
  FSavedChecks.clear();
  FHasSavedChecks = false;
}

bool TFSCustomListView::CheckBoxClick(TWMMouse& m) {
  // Only plain check boxes are toggled here; with state images, the default handling runs.
  if (!FCheckboxes || FStateImages || !HandleAllocated()) return false;
  LVHITTESTINFO hit{};
  hit.pt = POINT{m.XPos, m.YPos};
  Perform(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Only a hit exactly on a row's state icon counts.
  if (hit.flags != LVHT_ONITEMSTATEICON || hit.iItem < 0) return false;
  LVITEMA probe{};
  probe.iItem = hit.iItem;
  probe.iSubItem = hit.iSubItem;
  TFSListItem* item = FOwnerData ? ItemOfRow(hit.iItem, 0, &probe) : Items()->Item(hit.iItem);
  // The click is handled outside any notification, so the owner-data item resolved above is
  // forgotten at once.
  FOwnerDataItem = nullptr;
  if (!item || !item->ShowCheckbox()) return false;
  const bool checked = !item->Checked();
  item->SetChecked(checked);
  // In owner-data mode, OnItemChecked is fired here directly after the toggle.
  if (FOwnerData && OnItemChecked) OnItemChecked(this, item, checked);
  return true;
}

void TFSCustomListView::LeftButtonDown(TMessage& m) {
  // The control takes focus before the default handling.
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !Focused()) SetFocus();
  FClicked = false;
  FDragIndex = -1;
  // Only a plain button press in automatic drag mode takes the path below. Double clicks and other
  // modes get the default handling alone.
  if (DragMode() != dmAutomatic || m.Msg != WM_LBUTTONDOWN) {
    inherited::Dispatch(m);
    return;
  }
  // In automatic drag mode a drag starts only from a selected item, once the pointer has moved
  // past the threshold, so that clicks and marquees still select.
  SetDragMode(dmManual);
  try {
    inherited::Dispatch(m);
  } catch (...) {
    SetDragMode(dmAutomatic);
    throw;
  }
  SetDragMode(dmAutomatic);
  const TShiftState shift = KeysToShiftState(m.WParam);
  const bool adding = shift.Contains(ssShift) || shift.Contains(ssCtrl);
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  // When FClicked was set by NM_CLICK, a button-up is posted at the cursor position. It goes to
  // the capture window while dragging, and otherwise to the control.
  if (FClicked) {
    // The control has finished the click itself: the release it took is given back.
    POINT p{};
    GetCursorPos(&p);
    HWND capture = Dragging() ? GetCapture() : Handle();
    ::ScreenToClient(capture, &p);
    PostMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    FClicked = false;
    return;
  }
  // Shift or Ctrl in a multi-select view never starts a drag.
  if (FMultiSelect && adding) return;
  // BeginDrag(false) starts the drag only from an already selected item under the press point, and
  // waits for the pointer to pass the threshold.
  if (TFSListItem* item = GetItemAt(x, y); item && item->Selected()) BeginDrag(false);
}

// ---- info tips -------------------------------------------------------------------------------

void TFSCustomListView::HintShow(TMessage& m) {
  // Without OnInfoTip, or when no item is under the pointer, the standard hint is shown.
  if (!OnInfoTip) {
    inherited::Dispatch(m);
    return;
  }
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  if (TFSListItem* item = GetItemAt(info->CursorPos.X, info->CursorPos.Y)) {
    // The tip starts as the caption, and DoInfoTip may change it. The hint stays valid over the
    // whole client area, as wide as the client, and a result of 0 lets it show.
    AnsiString tip = item->Caption();
    DoInfoTip(item, tip);
    info->CursorRect = ClientRect();
    info->HintStr = tip;
    info->HintMaxWidth = ClientWidth();
    m.Result = 0;
    return;
  }
  inherited::Dispatch(m);
}
