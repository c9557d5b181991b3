/*
 * Keeps a tree of node objects alongside a native tree-view window and keeps the two in step.
 * TTreeNodes owns the nodes in nested vectors (roots, then each node's children); each node also
 * holds the window item made from it, and every item's lParam points back at its node. When the
 * window is destroyed, SaveNodes copies window-only state into the nodes and clears their item
 * ids; CreateWnd then re-inserts every node through RestoreNodes. FDestroyingWindow and
 * FExpandingByNode are flags the view shares with the nodes, so that window notifications caused
 * by this code are not turned into node deletions or duplicate events.
 */
#include "vcl/TreeView.h"

#include <algorithm>
#include <functional>

#include "platform/comctl/TreeView.h"
#include "vcl/Canvas.h"
#include "vcl/Colors.h"
#include "vcl/ImageListLink.h"
#include "rtl/Strings.h"
#include "rtl/Format.h"

using namespace platform;

namespace {

// The window's text form is UTF-16; the view asks for it once its window exists.
std::u16string Wide(const AnsiString& text) { return UTF8ToWide(text); }

}  // namespace

// ---- TTreeNode -------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

TTreeNode::~TTreeNode() = default;

// Every node reaches its view through the TTreeNodes collection that created it.
TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

TTreeNode* TTreeNode::Item(int index) const {
  // The valid range is 0 to Count() - 1. Any other index, including any index on a node with no
  // children, throws EListError.
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FChildren[static_cast<size_t>(index)];
}

int TTreeNode::Index() const {
  // Roots have no parent, so their siblings are the collection's root list. If the node is not
  // found, the result equals the sibling count.
  const auto& siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Counts the ancestors: a root is level 0 and a child of a root is level 1.
int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* p = FParent; p; p = p->FParent) ++level;
  return level;
}

// Walks the whole tree in pre-order from the first node, so the cost grows with the tree size.
// Example: with roots A (children A1, A2) and B, the order is A, A1, A2, B, so B's index is 3.
int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  for (const TTreeNode* n = FOwner->GetFirstNode(); n && n != this; n = n->GetNext()) ++index;
  return index;
}

// Looks at every ancestor, not only the direct parent. A node is never reported as its own parent.
bool TTreeNode::HasAsParent(const TTreeNode* value) const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (p == value) return true;
  return false;
}

// This calls Index(), which searches the sibling list, so each call costs a linear search.
TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  const int i = Index() + 1;
  return i < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const auto& siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  const int i = Index() - 1;
  return i >= 0 ? siblings[static_cast<size_t>(i)] : nullptr;
}

// Pre-order successor. The first child comes first if there is one. Otherwise the next sibling of
// the nearest node on the ancestor chain, starting with this node, is used. Returns null after the
// last node.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// Pre-order predecessor: the deepest last descendant of the previous sibling, or the parent when
// there is no previous sibling. Example: for B after A (children A1, A2), the result is A2.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return FParent;
  while (!prev->FChildren.empty()) prev = prev->FChildren.back();
  return prev;
}

// A node counts as visible when every ancestor is expanded. Scrolling is not considered, and a
// root is always visible.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->Expanded()) return false;
  return true;
}

// Same walk as GetNext, except that it descends into children only when this node is expanded. The
// first loop returns its start value at once, or does nothing when the value is null.
TTreeNode* TTreeNode::GetNextVisible() const {
  for (TTreeNode* n = (Expanded() && !FChildren.empty()) ? FChildren.front() : nullptr; n;) return n;
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// Mirrors GetPrev, except that it descends only through expanded previous siblings, so collapsed
// branches are skipped.
TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return FParent;
  while (prev->Expanded() && !prev->FChildren.empty()) prev = prev->FChildren.back();
  return prev;
}

// Builds the item state used when inserting. A negative overlay or state index means none is set,
// so that part of the state is left out. Overlay and state image indexes go in the bit fields set
// by the standard Win32 mask macros.
UINT TTreeNode::StateBits() const {
  UINT state = 0;
  if (FBold) state |= TVIS_BOLD;
  if (FCut) state |= TVIS_CUT;
  if (FOverlayIndex >= 0) state |= INDEXTOOVERLAYMASK(static_cast<UINT>(FOverlayIndex));
  if (FStateIndex >= 0) state |= INDEXTOSTATEIMAGEMASK(static_cast<UINT>(FStateIndex));
  return state;
}

// Puts the node (and its children) into the window after `after` under its parent's item.
HTREEITEM TTreeNode::Insert(HTREEITEM after) {
  // The wide text buffer must outlive the TVM_INSERTITEMW call, because the window reads pszText
  // during the message.
  TCustomTreeView* view = TreeView();
  std::u16string text = Wide(FText);
  TVINSERTSTRUCTW insert{};
  // A root goes under TVI_ROOT. A child uses its parent's item, so the parent has to be inserted
  // before its children.
  insert.hParent = FParent ? FParent->FItemId : TVI_ROOT;
  insert.hInsertAfter = after;
  insert.itemex.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  insert.itemex.pszText = text.data();
  // Storing the node pointer in lParam lets GetNode and CNNotify map any window item back to its
  // node.
  insert.itemex.lParam = reinterpret_cast<LPARAM>(this);
  insert.itemex.iImage = FImageIndex;
  insert.itemex.iSelectedImage = FSelectedIndex;
  insert.itemex.state = StateBits();
  // The mask covers bold and cut every time, but overlay and state-image bits only when an index
  // is set. That way an unset index leaves the window's own value alone.
  insert.itemex.stateMask = TVIS_BOLD | TVIS_CUT | (FOverlayIndex >= 0 ? TVIS_OVERLAYMASK : 0) |
                            (FStateIndex >= 0 ? TVIS_STATEIMAGEMASK : 0);
  if (FHasChildren) {
    insert.itemex.mask |= TVIF_CHILDREN;
    // Setting cChildren to 1 makes the window show an expand button even when the node has no
    // child objects yet.
    insert.itemex.cChildren = 1;
  }
  FItemId = reinterpret_cast<HTREEITEM>(view->Perform(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // Children are added only after this node's item id is known, because each child's Insert reads
  // FItemId from its parent.
  for (TTreeNode* child : FChildren) child->Insert(TVI_LAST);
  if (FExpanded && FItemId) {
    // Expansion is restored only after the children exist. The flag makes CNNotify ignore the
    // expand notifications, so restoring does not fire OnExpanding or OnExpanded.
    view->FExpandingByNode = true;
    view->Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(FItemId));
    view->FExpandingByNode = false;
  }
  return FItemId;
}

// Before the window goes: what only the window knows (expansion, the state image).
void TTreeNode::ReadFromWindow() {
  if (!FItemId) return;
  TCustomTreeView* view = TreeView();
  // Reads the current state, because the user may have expanded or checked items in the window
  // since insertion.
  const auto state = static_cast<UINT>(view->Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId),
                                                     TVIS_EXPANDED | TVIS_STATEIMAGEMASK));
  FExpanded = (state & TVIS_EXPANDED) != 0;
  // The state image index sits in bits 12 to 15. Example: a state of 0x3000 gives index 3.
  FStateIndex = static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
  for (TTreeNode* child : FChildren) child->ReadFromWindow();
  // Clearing the id is what marks the branch as windowless. After this, getters such as Expanded()
  // and StateIndex() return the stored fields.
  FItemId = nullptr;
}

// The field is always updated. The window item changes only if the node has one.
void TTreeNode::SetText(const AnsiString& value) {
  FText = value;
  if (!FItemId) return;
  std::u16string text = Wide(value);
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = FItemId;
  item.pszText = text.data();
  TreeView()->Perform(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

namespace {

// Shared by the setters below: it updates only the fields named in mask and does nothing when the
// node has no window item. The unused value arguments default to 0.
void SetWindowItem(TCustomTreeView* view, HTREEITEM id, UINT mask, UINT state, UINT stateMask, int image = 0, int selected = 0,
                   int children = 0) {
  if (!id) return;
  TVITEMW item{};
  item.mask = mask;
  item.hItem = id;
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.iSelectedImage = selected;
  item.cChildren = children;
  view->Perform(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void TTreeNode::SetImageIndex(int value) {
  FImageIndex = value;
  SetWindowItem(TreeView(), FItemId, TVIF_IMAGE, 0, 0, value);
}

void TTreeNode::SetSelectedIndex(int value) {
  FSelectedIndex = value;
  SetWindowItem(TreeView(), FItemId, TVIF_SELECTEDIMAGE, 0, 0, 0, value);
}

// With an item, the index comes from the window, since the user may have changed it there. Without
// an item, the stored field is returned.
int TTreeNode::StateIndex() const {
  if (!FItemId) return FStateIndex;
  const auto state = static_cast<UINT>(
      TreeView()->Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_STATEIMAGEMASK));
  return static_cast<int>(state >> 12);
}

void TTreeNode::SetStateIndex(int value) {
  FStateIndex = value;
  // A negative value is sent as 0 (no state image). The field keeps the negative value, so a later
  // insert leaves the state image out.
  SetWindowItem(TreeView(), FItemId, TVIF_STATE, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(std::max(value, 0))),
                TVIS_STATEIMAGEMASK);
}

void TTreeNode::SetOverlayIndex(int value) {
  FOverlayIndex = value;
  SetWindowItem(TreeView(), FItemId, TVIF_STATE, INDEXTOOVERLAYMASK(static_cast<UINT>(std::max(value, 0))),
                TVIS_OVERLAYMASK);
}

// True when there are child objects, or when the flag was set to show a button for children not
// yet added.
bool TTreeNode::HasChildren() const { return FHasChildren || !FChildren.empty(); }

void TTreeNode::SetHasChildren(bool value) {
  FHasChildren = value;
  SetWindowItem(TreeView(), FItemId, TVIF_CHILDREN, 0, 0, 0, 0, value ? 1 : 0);
}

void TTreeNode::SetBold(bool value) {
  FBold = value;
  SetWindowItem(TreeView(), FItemId, TVIF_STATE, value ? TVIS_BOLD : 0, TVIS_BOLD);
}

void TTreeNode::SetCut(bool value) {
  FCut = value;
  SetWindowItem(TreeView(), FItemId, TVIF_STATE, value ? TVIS_CUT : 0, TVIS_CUT);
}

// Compares against the window's drop-highlighted item. Without a window the view returns null, so
// this is false.
bool TTreeNode::DropTarget() const { return TreeView()->DropTarget() == this; }

void TTreeNode::SetDropTarget(bool value) {
  // Passing false clears the highlight only when this node holds it, so another node's highlight
  // is left alone.
  if (value) TreeView()->SetDropTarget(this);
  else if (DropTarget()) TreeView()->SetDropTarget(nullptr);
}

bool TTreeNode::Expanded() const {
  // With an item, the window's TVIS_EXPANDED bit is the authority. Without one, the stored flag is
  // used.
  if (!FItemId) return FExpanded;
  return TreeView()->Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_EXPANDED) != 0;
}

void TTreeNode::SetExpanded(bool value) {
  if (value) Expand(false);
  else Collapse(false);
}

// The node asks the view's events itself, so the window's notifications for its own expansion
// are not passed on a second time.
void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* view = TreeView();
  // CanExpand fires OnExpanding, which can veto. A node without children, or one already expanded,
  // is not asked again, but recursion still goes on below it.
  if (HasChildren() && !Expanded() && view->CanExpand(this)) {
    FExpanded = true;
    if (FItemId) {
      view->FExpandingByNode = true;
      // FExpandingByNode keeps CNNotify from firing the events a second time for this expansion.
      view->Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(FItemId));
      view->FExpandingByNode = false;
    }
    // OnExpanded fires even without a window, after FExpanded is set, so the new state is applied
    // when the node is next inserted.
    view->Expand(this);
  }
  if (recurse)
    for (TTreeNode* child : std::vector<TTreeNode*>(FChildren)) child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* view = TreeView();
  // Unlike Expand, there is no children check: any expanded node can be asked to collapse.
  if (Expanded() && view->CanCollapse(this)) {
    FExpanded = false;
    if (FItemId) {
      view->FExpandingByNode = true;
      view->Perform(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
      view->FExpandingByNode = false;
    }
    view->Collapse(this);
  }
  if (recurse)
    for (TTreeNode* child : std::vector<TTreeNode*>(FChildren)) child->Collapse(true);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool value) {
  // Passing false clears the selection only when this node is the selected one.
  if (value) TreeView()->SetSelected(this);
  else if (Selected()) TreeView()->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() {
  // With a window, the window scrolls and expands as needed. Without one, each ancestor's stored
  // flag is set so the branch opens on insertion.
  if (FItemId) TreeView()->Perform(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
  else
    for (TTreeNode* p = FParent; p; p = p->FParent) p->FExpanded = true;
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  if (!FItemId) return TRect();
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = FItemId;
  if (!TreeView()->Perform(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r))) return TRect();
  return TRect(r);
}

bool TTreeNode::EditText() {
  TCustomTreeView* view = TreeView();
  // Without an item, HandleNeeded is called first. The item check is then repeated, so the result
  // is false if the node still has no item.
  if (!FItemId) view->HandleNeeded();
  return FItemId && view->Perform(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(FItemId)) != 0;
}

void TTreeNode::EndEdit(bool cancel) {
  // Ends any label edit in the view, not only one on this node. When cancel is true, the typed
  // text is discarded.
  if (TreeView()->HandleAllocated()) TreeView()->Perform(TVM_ENDEDITLABELNOW, cancel, 0);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FOwner->Delete(FChildren.back());
  FHasChildren = false;
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  // Moving a node onto itself or into its own branch would create a cycle, so the call is ignored.
  if (destination == this || (destination && destination->HasAsParent(this))) return;
  TCustomTreeView* view = TreeView();
  // The selection is read before the item goes, since deleting the item would lose it. It is
  // restored at the end.
  const bool selected = Selected();
  if (HTREEITEM old = FItemId) {
    // The branch's window items go; its nodes stay and come back in their new place.
    ReadFromWindow();
    // With the flag set, the TVN_DELETEITEM handler returns early, so the branch's node objects
    // are kept.
    view->FDestroyingWindow = true;
    view->Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(old));
    view->FDestroyingWindow = false;
  }
  auto& siblings = FOwner->SiblingsOf(FParent);
  // The node leaves its old list before the target position is worked out, so positions are
  // counted without it.
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  TTreeNode* parent;
  size_t position;
  if (mode == naAddChild || mode == naAddChildFirst) {
    parent = destination;
    // Example: with naAddChild under a parent with 2 children, the position is 2 (last). With
    // naAddChildFirst it is 0.
    position = mode == naAddChildFirst ? 0 : FOwner->SiblingsOf(parent).size();
  } else {
    parent = destination ? destination->FParent : nullptr;
    auto& target = FOwner->SiblingsOf(parent);
    const size_t at = destination
                          ? static_cast<size_t>(std::find(target.begin(), target.end(), destination) - target.begin())
                          : target.size();
    // naInsert puts the node before destination. Example: siblings A, B, C with destination B give
    // position 1. naAddFirst gives 0, and any other mode appends. A null destination means the
    // root list.
    position = mode == naAddFirst ? 0 : mode == naInsert ? at : target.size();
  }
  FParent = parent;
  auto& target = FOwner->SiblingsOf(parent);
  position = std::min(position, target.size());
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(position), this);
  // The branch is re-inserted only when its new parent is in the window (or it is a root).
  // Otherwise it stays windowless until its parent is inserted.
  if (view->HandleAllocated() && (!parent || parent->FItemId)) {
    Insert(position == 0 ? TVI_FIRST : target[position - 1]->FItemId);
    // The parent is expanded so the moved branch can be seen at its new place.
    if (parent && parent->FItemId) view->Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent->FItemId));
  }
  if (selected) view->SetSelected(this);
}

bool TTreeNode::AlphaSort(bool recurse) {
  // The node list is sorted with the same text comparison used everywhere in this file. The stable
  // sort keeps equal texts in their current order.
  std::stable_sort(FChildren.begin(), FChildren.end(),
                   [](TTreeNode* a, TTreeNode* b) { return AnsiCompareText(a->FText, b->FText) < 0; });
  if (recurse)
    for (TTreeNode* child : FChildren) child->AlphaSort(true);
  // The window's children are sorted separately with TVM_SORTCHILDREN, and recursion goes down
  // when recurse is set. The result is always true.
  if (FItemId) TreeView()->Perform(TVM_SORTCHILDREN, recurse, reinterpret_cast<LPARAM>(FItemId));
  return true;
}

// ---- TTreeNodes ------------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}

TTreeNodes::~TTreeNodes() {
  // Frees the whole forest depth-first. This reaches neither the window nor OnDeletion, so it is
  // meant for the end of the view's life.
  std::function<void(TTreeNode*)> free = [&](TTreeNode* node) {
    for (TTreeNode* child : node->FChildren) free(child);
    delete node;
  };
  for (TTreeNode* root : FRoots) free(root);
}

// Walks every node in pre-order, so this is linear in the tree size. It is not a stored count.
int TTreeNodes::Count() const {
  int count = 0;
  for (const TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
  TTreeNode* n = GetFirstNode();
  // Pre-order lookup, the inverse of AbsoluteIndex.
  for (int i = 0; n && i < index; ++i) n = n->GetNext();
  // A negative index never moves the cursor but still throws. So does any index at or past the
  // count, and so does any index on an empty tree.
  if (!n || index < 0) throw EListError(Format("List index out of bounds (%d)", {index}));
  return n;
}

TTreeNode* TTreeNodes::GetNode(HTREEITEM item) const {
  // Without a window there are no items to map, so the result is null. A failed TVM_GETITEMW also
  // gives null.
  if (!item || !FOwner->HandleAllocated()) return nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!FOwner->Perform(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  // lParam was set to the node pointer in TTreeNode::Insert.
  return reinterpret_cast<TTreeNode*>(tv.lParam);
}

// Every Add and Insert function ends here. The node is always placed in the list; a window item is
// made only when the parent already has one. A position past the end is clamped, so appending and
// inserting share this path.
TTreeNode* TTreeNodes::Attach(TTreeNode* parent, size_t position, const AnsiString& text, void* data) {
  auto node = std::make_unique<TTreeNode>(this);
  node->FText = text;
  node->FData = data;
  node->FParent = parent;
  auto& siblings = SiblingsOf(parent);
  position = std::min(position, siblings.size());
  // Ownership goes to the sibling list as a raw pointer. It is freed in Delete, in the
  // TVN_DELETEITEM handler, or in the collection's destructor.
  TTreeNode* raw = node.release();
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), raw);
  if (FOwner->HandleAllocated() && (!parent || parent->FItemId)) {
    // The item goes after its previous sibling's item. If that sibling has no item, the null value
    // becomes TVI_LAST below.
    HTREEITEM after = position == 0 ? TVI_FIRST : siblings[position - 1]->FItemId;
    // When the view keeps text order, the window places the item itself.
    if (FOwner->FSortType == stText || FOwner->FSortType == stBoth) after = TVI_SORT;
    // When insertion fails, the node is unlinked and freed before throwing, so the list never
    // holds a node the window rejected.
    if (!raw->Insert(after ? after : TVI_LAST)) {
      siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(position));
      delete raw;
      throw EInvalidOperation("Failed to create tree view item");
    }
    if (after == TVI_SORT) {
      // Keep the node list in the window's order.
      std::stable_sort(siblings.begin(), siblings.end(),
                       [](TTreeNode* a, TTreeNode* b) { return AnsiCompareText(a->FText, b->FText) < 0; });
    }
  }
  return raw;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, void* data) {
  // A null sibling means the root list. The new node is appended as that sibling's last sibling.
  TTreeNode* parent = sibling ? sibling->FParent : nullptr;
  return Attach(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* sibling, const AnsiString& text, void* data) {
  return Attach(sibling ? sibling->FParent : nullptr, 0, text, data);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, void* data) {
  return Attach(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* parent, const AnsiString& text, void* data) {
  return Attach(parent, 0, text, data);
}

TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& text, void* data) {
  // A null sibling appends to the roots. Otherwise the new node takes the sibling's index, which
  // puts it just before the sibling.
  if (!sibling) return AddObject(nullptr, text, data);
  return Attach(sibling->FParent, static_cast<size_t>(sibling->Index()), text, data);
}

void TTreeNodes::Delete(TTreeNode* node) {
  // FDeleting stops the node from being deleted twice when deletion re-enters through events or
  // notifications.
  if (!node || node->FDeleting) return;
  if (node->FItemId && FOwner->HandleAllocated()) {
    // The window's TVN_DELETEITEM for each item takes the node objects down (children first).
    FOwner->Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->FItemId));
    // Returns at once: by the time the message returns, the handler has already freed the node.
    return;
  }
  // Without a window: the branch goes here, children first, each reported.
  while (!node->FChildren.empty()) Delete(node->FChildren.back());
  node->FDeleting = true;
  // OnDeletion fires while the node is still linked in and its data can still be read.
  FOwner->Delete(node);
  auto& siblings = SiblingsOf(node->FParent);
  siblings.erase(std::find(siblings.begin(), siblings.end(), node));
  // Saved pointers are cleared so that RestoreNodes never uses a freed node.
  if (FOwner->FSavedSelected == node) FOwner->FSavedSelected = nullptr;
  if (FOwner->FSavedTop == node) FOwner->FSavedTop = nullptr;
  delete node;
}

void TTreeNodes::Clear() {
  // Redraw is held off during the clear, so a large tree is not repainted after every deletion.
  BeginUpdate();
  while (!FRoots.empty()) Delete(FRoots.back());
  EndUpdate();
}

void TTreeNodes::BeginUpdate() {
  // The counter nests: only the first BeginUpdate turns redraw off, and only the matching last
  // EndUpdate turns it back on.
  if (FUpdateCount++ == 0 && FOwner->HandleAllocated()) FOwner->Perform(WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
  // An unmatched EndUpdate is ignored, so the counter never goes below zero.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner->HandleAllocated()) FOwner->Perform(WM_SETREDRAW, TRUE, 0);
}

// ---- TCustomTreeView ------------------------------------------------------------------------

void TCustomTreeView::DescribeClass(TClassBuilder<TCustomTreeView>& c) {
  // Registers the published properties and their default values. Indent, Images and StateImages
  // have no default. The event properties are registered with getters only.
  c.Property("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(1);
  c.Property("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(1);
  c.Property("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(1);
  c.Property("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(0);
  c.Property("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(1);
  c.Property("HotTrack", &TCustomTreeView::HotTrack, &TCustomTreeView::SetHotTrack).Default(0);
  c.Property("RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(0);
  c.Property("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(0);
  c.Property("ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(1);
  c.Property("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect).Default(0);
  c.Property("BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle);
  c.Property("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent);
  c.Property("SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType).Default(stNone);
  c.Property("ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay).Default(0);
  c.Property("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages);
  c.Property("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages);
  c.Property("OnChanging", &TCustomTreeView::OnChanging);
  c.Property("OnChange", &TCustomTreeView::OnChange);
  c.Property("OnExpanding", &TCustomTreeView::OnExpanding);
  c.Property("OnExpanded", &TCustomTreeView::OnExpanded);
  c.Property("OnCollapsing", &TCustomTreeView::OnCollapsing);
  c.Property("OnCollapsed", &TCustomTreeView::OnCollapsed);
  c.Property("OnEditing", &TCustomTreeView::OnEditing);
  c.Property("OnEdited", &TCustomTreeView::OnEdited);
  c.Property("OnDeletion", &TCustomTreeView::OnDeletion);
  c.Property("OnCompare", &TCustomTreeView::OnCompare);
  c.Property("OnCustomDraw", &TCustomTreeView::OnCustomDraw);
  c.Property("OnCustomDrawItem", &TCustomTreeView::OnCustomDrawItem);
  c.Property("OnClick", &TCustomTreeView::OnClick);
  c.Property("OnDblClick", &TCustomTreeView::OnDblClick);
}

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TWinControl(owner),
      FTreeNodes(std::make_unique<TTreeNodes>(this)),
      FCanvas(std::make_unique<TCanvas>()),
      FImageChangeLink(std::make_unique<TChangeLink>()),
      FStateChangeLink(std::make_unique<TChangeLink>()) {
  // Keeps the current position and sets the default size of 121 by 97.
  SetBounds(Left(), Top(), 121, 97);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // Both change links call the same handler, since either list changing means both are sent to the
  // window again.
  FImageChangeLink->OnChange = TNotifyEvent([this](TObject* sender) { ImageListChange(sender); });
  FStateChangeLink->OnChange = TNotifyEvent([this](TObject* sender) { ImageListChange(sender); });
}

TCustomTreeView::~TCustomTreeView() {
  // Unregistering first stops image lists that outlive the view from calling back into it.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  if (FStateImages) FStateImages->UnRegisterChanges(FStateChangeLink.get());
  // The window goes first, quietly: the node objects are freed with the list.
  if (HandleAllocated()) {
    // The flag stays set for the rest of destruction, so notifications from the dying window free
    // no nodes. The FTreeNodes member frees them afterwards.
    FDestroyingWindow = true;
    DestroyHandle();
  }
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  InitCommonControls();
  inherited::CreateParams(params);
  // Subclasses the standard tree-view window class. CS_DBLCLKS is needed for the window to get
  // double-click messages.
  CreateSubClass(params, WC_TREEVIEWA);
  params.WindowClass.style |= CS_DBLCLKS;
  if (FShowButtons) params.Style |= TVS_HASBUTTONS;
  if (FShowLines) params.Style |= TVS_HASLINES;
  if (FShowRoot) params.Style |= TVS_LINESATROOT;
  // Several properties are inverted window styles: ReadOnly turns off TVS_EDITLABELS,
  // HideSelection turns off TVS_SHOWSELALWAYS, and ToolTips turns off TVS_NOTOOLTIPS.
  if (!FReadOnly) params.Style |= TVS_EDITLABELS;
  if (!FHideSelection) params.Style |= TVS_SHOWSELALWAYS;
  if (FHotTrack) params.Style |= TVS_TRACKSELECT;
  if (FRowSelect) params.Style |= TVS_FULLROWSELECT;
  if (FAutoExpand) params.Style |= TVS_SINGLEEXPAND;
  if (!FToolTips) params.Style |= TVS_NOTOOLTIPS;
  if (FBorderStyle == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomTreeView::CreateWnd() {
  inherited::CreateWnd();
  // Unicode format makes the window send the W notifications that CNNotify handles and accept the
  // W item messages.
  Perform(CCM_SETUNICODEFORMAT, TRUE, 0);
  // The colours are sent only when they differ from the system defaults the window already uses.
  if (FColor != clWindow) Perform(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
  if (FFont->Color() != clWindowText) Perform(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FFont->Color())));
  Perform(TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
  SendImageLists();
  // The nodes are inserted last, so the image lists and indent are already in place.
  RestoreNodes();
}

void TCustomTreeView::DestroyWnd() {
  // The window-only state has to be read while the window still exists.
  SaveNodes();
  // With the flag set, the TVN_DELETEITEM notifications sent while the window is destroyed leave
  // the nodes alone. The flag is reset even when destruction throws.
  FDestroyingWindow = true;
  try {
    inherited::DestroyWnd();
  } catch (...) {
    FDestroyingWindow = false;
    throw;
  }
  FDestroyingWindow = false;
}

void TCustomTreeView::SaveNodes() {
  FSavedSelected = Selected();
  FSavedTop = TopItem();
  // Saves the window's live indent, so a value the window changed survives re-creation.
  FIndent = Indent();
  for (TTreeNode* root : FTreeNodes->FRoots) root->ReadFromWindow();
}

void TCustomTreeView::RestoreNodes() {
  if (FTreeNodes->FRoots.empty()) return;
  // Redraw is held off while every node is re-inserted.
  Perform(WM_SETREDRAW, FALSE, 0);
  for (TTreeNode* root : FTreeNodes->FRoots) root->Insert(TVI_LAST);
  if (FSavedSelected && FSavedSelected->FItemId)
    Perform(TVM_SELECTITEM, TVGN_CARET | TVSI_NOSINGLEEXPAND, reinterpret_cast<LPARAM>(FSavedSelected->FItemId));
  if (FSavedTop && FSavedTop->FItemId) Perform(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(FSavedTop->FItemId));
  // The saved pointers apply to one re-creation only. Once restored they are cleared.
  FSavedSelected = FSavedTop = nullptr;
  // Redraw is turned back on only when no BeginUpdate is still pending.
  if (FTreeNodes->FUpdateCount == 0) Perform(WM_SETREDRAW, TRUE, 0);
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // Dropping an image list that is being removed keeps the view from holding a dangling pointer.
  if (component == FImages) SetImages(nullptr);
  if (component == FStateImages) SetStateImages(nullptr);
}

TTreeNode* TCustomTreeView::Selected() const {
  // Without a window, the selection lives in FSavedSelected, which RestoreNodes applies once the
  // window exists.
  if (!HandleAllocated()) return FSavedSelected;
  auto self = const_cast<TCustomTreeView*>(this);
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(self->Perform(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value) {
  if (!HandleAllocated()) {
    FSavedSelected = value;
    return;
  }
  // A null node, or a node without an item, sends a null item, which clears the selection.
  Perform(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(value ? value->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() const {
  if (!HandleAllocated()) return FSavedTop;
  auto self = const_cast<TCustomTreeView*>(this);
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(self->Perform(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
  if (!HandleAllocated()) {
    FSavedTop = value;
    return;
  }
  // With a window, a null value is ignored, so the top item cannot be cleared this way.
  if (value) Perform(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(value->FItemId));
}

TTreeNode* TCustomTreeView::DropTarget() const {
  // There is no saved drop target, so without a window the result is always null.
  if (!HandleAllocated()) return nullptr;
  auto self = const_cast<TCustomTreeView*>(this);
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(self->Perform(TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* value) {
  if (HandleAllocated())
    Perform(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(value ? value->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) {
  TVHITTESTINFO info{POINT{x, y}, 0, nullptr};
  Perform(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  // Only hits on an item's own parts count. Above, below, nowhere, or to the side give null.
  if (!(info.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))) return nullptr;
  return FTreeNodes->GetNode(info.hItem);
}

THitTests TCustomTreeView::GetHitTestInfoAt(int x, int y) {
  TVHITTESTINFO info{POINT{x, y}, 0, nullptr};
  Perform(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  THitTests result;
  // Each window hit flag is mapped to one hit-test value. Several can apply at once.
  const std::pair<UINT, THitTest> map[] = {
      {TVHT_ABOVE, htAbove},           {TVHT_BELOW, htBelow},         {TVHT_NOWHERE, htNowhere},
      {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},   {TVHT_ONITEMINDENT, htOnIndent},
      {TVHT_ONITEMLABEL, htOnLabel},   {TVHT_ONITEMRIGHT, htOnRight}, {TVHT_ONITEMSTATEICON, htOnStateIcon},
      {TVHT_TOLEFT, htToLeft},         {TVHT_TORIGHT, htToRight}};
  for (const auto& [flag, hit] : map)
    if (info.flags & flag) result.Include(hit);
  // TVHT_ONITEM combines the icon, label and state-icon flags, so htOnItem is added when any of
  // them is set.
  if (info.flags & TVHT_ONITEM) result.Include(htOnItem);
  return result;
}

bool TCustomTreeView::IsEditing() const {
  // The window has an edit control only while a label is being edited.
  return HandleAllocated() && const_cast<TCustomTreeView*>(this)->Perform(TVM_GETEDITCONTROL) != 0;
}

void TCustomTreeView::FullExpand() {
  FTreeNodes->BeginUpdate();
  // Iterates over a copy of the roots, since expand handlers may change the list.
  for (TTreeNode* root : std::vector<TTreeNode*>(FTreeNodes->FRoots)) root->Expand(true);
  FTreeNodes->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  FTreeNodes->BeginUpdate();
  for (TTreeNode* root : std::vector<TTreeNode*>(FTreeNodes->FRoots)) root->Collapse(true);
  FTreeNodes->EndUpdate();
}

bool TCustomTreeView::AlphaSort(bool recurse) {
  // Roots are sorted in the node list first, then in the window under TVI_ROOT, so the two orders
  // match. The result is always true.
  std::stable_sort(FTreeNodes->FRoots.begin(), FTreeNodes->FRoots.end(),
                   [](TTreeNode* a, TTreeNode* b) { return AnsiCompareText(a->FText, b->FText) < 0; });
  if (recurse)
    for (TTreeNode* root : FTreeNodes->FRoots) root->AlphaSort(true);
  if (HandleAllocated()) Perform(TVM_SORTCHILDREN, recurse, reinterpret_cast<LPARAM>(TVI_ROOT));
  return true;
}

bool TCustomTreeView::CustomSort(PFNTVCOMPARE compare, LPARAM data, bool recurse) {
  // A null comparator sorts nothing and returns false.
  if (!compare) return false;
  // The node lists follow the window's order once it is sorted.
  std::function<void(std::vector<TTreeNode*>&)> sort = [&](std::vector<TTreeNode*>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [&](TTreeNode* a, TTreeNode* b) {
      // The comparator gets node pointers as LPARAMs, which are also the items' lParam values in
      // the window. So the same function orders both the node lists and the window items.
      return compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data) < 0;
    });
    if (recurse)
      for (TTreeNode* n : nodes) sort(n->FChildren);
  };
  sort(FTreeNodes->FRoots);
  // Without a window only the node lists are sorted. RestoreNodes later inserts them in this
  // order.
  if (!HandleAllocated()) return true;
  TVSORTCB cb{TVI_ROOT, compare, data};
  return Perform(TVM_SORTCHILDRENCB, recurse, reinterpret_cast<LPARAM>(&cb)) != 0;
}

void TCustomTreeView::UpdateStyle(DWORD bit, bool on) {
  // Without a window nothing happens here. The field already set by the caller is applied by
  // CreateParams when the window is made.
  if (!HandleAllocated()) return;
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE, on ? (style | static_cast<LONG_PTR>(bit)) : (style & ~static_cast<LONG_PTR>(bit)));
}

void TCustomTreeView::SetShowButtons(bool value) {
  if (FShowButtons == value) return;
  FShowButtons = value;
  UpdateStyle(TVS_HASBUTTONS, value);
}

void TCustomTreeView::SetShowLines(bool value) {
  if (FShowLines == value) return;
  FShowLines = value;
  UpdateStyle(TVS_HASLINES, value);
}

void TCustomTreeView::SetShowRoot(bool value) {
  if (FShowRoot == value) return;
  FShowRoot = value;
  UpdateStyle(TVS_LINESATROOT, value);
}

void TCustomTreeView::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  // ReadOnly is the opposite of the edit-labels style, so the bit is set when value is false.
  UpdateStyle(TVS_EDITLABELS, !value);
}

void TCustomTreeView::SetHideSelection(bool value) {
  if (FHideSelection == value) return;
  FHideSelection = value;
  UpdateStyle(TVS_SHOWSELALWAYS, !value);
}

void TCustomTreeView::SetHotTrack(bool value) {
  if (FHotTrack == value) return;
  FHotTrack = value;
  UpdateStyle(TVS_TRACKSELECT, value);
}

void TCustomTreeView::SetRowSelect(bool value) {
  if (FRowSelect == value) return;
  FRowSelect = value;
  UpdateStyle(TVS_FULLROWSELECT, value);
}

void TCustomTreeView::SetAutoExpand(bool value) {
  if (FAutoExpand == value) return;
  FAutoExpand = value;
  UpdateStyle(TVS_SINGLEEXPAND, value);
}

void TCustomTreeView::SetToolTips(bool value) {
  if (FToolTips == value) return;
  FToolTips = value;
  UpdateStyle(TVS_NOTOOLTIPS, !value);
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  // WS_EX_CLIENTEDGE is set only in CreateParams, so the window has to be re-created.
  RecreateWnd();
}

int TCustomTreeView::Indent() const {
  // With a window, its live indent is read. Without one, the stored value that CreateWnd will send
  // is used.
  if (!HandleAllocated()) return FIndent;
  return static_cast<int>(const_cast<TCustomTreeView*>(this)->Perform(TVM_GETINDENT));
}

void TCustomTreeView::SetIndent(int value) {
  FIndent = value;
  if (HandleAllocated()) Perform(TVM_SETINDENT, static_cast<WPARAM>(value), 0);
}

void TCustomTreeView::SetSortType(TSortType value) {
  if (FSortType == value) return;
  FSortType = value;
  // Switching to text order sorts the whole tree at once. Switching to stNone leaves the current
  // order as it is.
  if (value == stText || value == stBoth) AlphaSort(true);
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
  // The window gets the lists again only when the relink helper returns true.
  if (vcl::detail::RelinkImageList(FImages, value, FImageChangeLink.get(), this)) SendImageLists();
}

void TCustomTreeView::SetStateImages(TCustomImageList* value) {
  if (vcl::detail::RelinkImageList(FStateImages, value, FStateChangeLink.get(), this)) SendImageLists();
}

void TCustomTreeView::SendImageLists() {
  if (!HandleAllocated()) return;
  // A null list sends a null handle, which removes that image list from the window.
  Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  Perform(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(FStateImages ? FStateImages->Handle() : nullptr));
}

void TCustomTreeView::ImageListChange(TObject*) {
  SendImageLists();
  // Invalidate repaints the items with the changed images.
  Invalidate();
}

void TCustomTreeView::CMColorChanged(TMessage& m) {
  inherited::CMColorChanged(m);
  if (HandleAllocated()) Perform(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
}

void TCustomTreeView::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  if (HandleAllocated()) Perform(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FFont->Color())));
}

// ---- events ---------------------------------------------------------------------------------

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  // With no handler, the change is allowed.
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) {
  if (OnExpanded) OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(this, node);
}

bool TCustomTreeView::CanEdit(TTreeNode* node) {
  // A read-only view refuses editing without asking OnEditing.
  bool allow = !FReadOnly;
  if (allow && OnEditing) OnEditing(this, node, allow);
  return allow;
}

void TCustomTreeView::Edit(TTreeNode* node, AnsiString& text) {
  if (OnEdited) OnEdited(this, node, text);
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}

bool TCustomTreeView::CustomDraw(const TRect& rect, DWORD stage) {
  bool defaultDraw = true;
  // The event fires only at the pre-paint stage. The result tells the caller whether the window
  // should still draw its default.
  if (stage == CDDS_PREPAINT && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, DWORD stage) {
  bool defaultDraw = true;
  if (stage == CDDS_ITEMPREPAINT && OnCustomDrawItem) OnCustomDrawItem(this, node, state, defaultDraw);
  return defaultDraw;
}

void TCustomTreeView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Tree notifications are handled here and are not passed to the inherited handler.
    case CN_NOTIFY: { TWMNotify v(m); CNNotify(v); return; }
    case WM_RBUTTONDOWN:
      // The node under the pointer is selected before the window and the events hear the press.
      if (FRightClickSelect) {
        // When the flag is set, selecting here means OnChanging and OnChange fire before the press
        // goes on to the window.
        if (TTreeNode* node = GetNodeAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam))) SetSelected(node);
      }
      inherited::Dispatch(m);
      return;
    default: inherited::Dispatch(m); return;
  }
}

void TCustomTreeView::CNNotify(TWMNotify& m) {
  NMHDR* header = m.NMHdr;
  auto* tv = reinterpret_cast<NMTREEVIEWW*>(header);
  auto nodeOf = [&](const TVITEMW& item) { return reinterpret_cast<TTreeNode*>(item.lParam); };
  switch (header->code) {
    case TVN_SELCHANGINGW:
      // A non-zero result vetoes the change. During destruction, or when the new item is null, the
      // change is always allowed.
      m.SetResult(FDestroyingWindow || !tv->itemNew.hItem ? 0 : !CanChange(nodeOf(tv->itemNew)));
      return;
    case TVN_SELCHANGEDW:
      if (!FDestroyingWindow) Change(tv->itemNew.hItem ? nodeOf(tv->itemNew) : nullptr);
      return;
    case TVN_ITEMEXPANDINGW: {
      // Expansions started by TTreeNode already asked for permission and fire their events
      // themselves, so those notifications are skipped here.
      if (FExpandingByNode || FDestroyingWindow) return;
      TTreeNode* node = nodeOf(tv->itemNew);
      const bool allow = tv->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node);
      m.SetResult(!allow);
      return;
    }
    case TVN_ITEMEXPANDEDW: {
      if (FExpandingByNode || FDestroyingWindow) return;
      TTreeNode* node = nodeOf(tv->itemNew);
      // Keeps the stored flag in step with expansion done by the user.
      node->FExpanded = tv->action == TVE_EXPAND;
      if (tv->action == TVE_EXPAND) Expand(node);
      else Collapse(node);
      return;
    }
    case TVN_DELETEITEMW: {
      TTreeNode* node = nodeOf(tv->itemOld);
      // A null node, or the window being destroyed, leaves the node in place. Otherwise the window
      // is deleting the item (children first), and the node is freed here.
      if (FDestroyingWindow || !node) return;  // the nodes outlive the window
      // Clearing the id first stops the deletion code from sending TVM_DELETEITEM again for this
      // item.
      node->FItemId = nullptr;
      node->FDeleting = true;
      // OnDeletion fires before the node is unlinked and freed, as in the windowless path of
      // TTreeNodes::Delete.
      Delete(node);
      auto& siblings = FTreeNodes->SiblingsOf(node->FParent);
      siblings.erase(std::find(siblings.begin(), siblings.end(), node));
      if (FSavedSelected == node) FSavedSelected = nullptr;
      if (FSavedTop == node) FSavedTop = nullptr;
      delete node;
      return;
    }
    case TVN_BEGINLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(header);
      // A non-zero result cancels the edit. The lParam is the node pointer set at insertion.
      m.SetResult(!CanEdit(reinterpret_cast<TTreeNode*>(di->item.lParam)));
      return;
    }
    case TVN_ENDLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(header);
      // A null text means the user cancelled the edit, so nothing changes.
      if (!di->item.pszText) return;
      TTreeNode* node = reinterpret_cast<TTreeNode*>(di->item.lParam);
      AnsiString text = WideToUTF8(di->item.pszText);
      // OnEdited gets the text by reference and may change it before it is stored.
      Edit(node, text);
      node->SetText(text);
      m.SetResult(FALSE);  // SetText has put it in already
      return;
    }
    case NM_CLICK:
      if (OnClick) OnClick(this);
      return;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return;
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
      // The default result lets the window draw normally when no handler is assigned or the stage
      // is not handled.
      m.SetResult(CDRF_DODEFAULT);
      if (!OnCustomDraw && !OnCustomDrawItem) return;
      // The depth counter is raised while the canvas is bound to the window's device context. The
      // handle is released before returning.
      ++FCustomDrawDepth;
      FCanvas->SetHandle(cd->nmcd.hdc);
      FCanvas->Font()->Assign(FFont.get());
      FCanvas->Brush()->SetColor(FColor);
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // If OnCustomDraw asks for no default drawing, the window skips it. Otherwise per-item
        // notifications are requested only when an item handler exists.
        if (!CustomDraw(TRect(cd->nmcd.rc), cd->nmcd.dwDrawStage)) m.SetResult(CDRF_SKIPDEFAULT);
        else if (OnCustomDrawItem) m.SetResult(CDRF_NOTIFYITEMDRAW);
      } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        TCustomDrawState state;
        const UINT s = cd->nmcd.uItemState;
        if (s & CDIS_SELECTED) state.Include(cdsSelected);
        if (s & CDIS_FOCUS) state.Include(cdsFocused);
        if (s & CDIS_HOT) state.Include(cdsHot);
        if (s & CDIS_DISABLED) state.Include(cdsDisabled);
        if (s & CDIS_DROPHILITED) state.Include(cdsDropHilited);
        // The node comes from the item's lParam, which Insert set to the node pointer.
        TTreeNode* node = reinterpret_cast<TTreeNode*>(cd->nmcd.lItemlParam);
        // The handler may set the canvas's font colour and brush for the default drawing.
        FCanvas->Font()->SetColor(static_cast<TColor>(cd->clrText));
        FCanvas->Brush()->SetColor(static_cast<TColor>(cd->clrTextBk));
        if (!CustomDrawItem(node, state, cd->nmcd.dwDrawStage)) {
          m.SetResult(CDRF_SKIPDEFAULT);
        } else {
          // Colours the handler changed are written back, and its font is selected into the DC.
          // CDRF_NEWFONT tells the window to use them.
          cd->clrText = ColorToRGB(FCanvas->Font()->Color());
          cd->clrTextBk = ColorToRGB(FCanvas->Brush()->Color());
          SelectObject(cd->nmcd.hdc, FCanvas->Font()->Handle());
          m.SetResult(CDRF_NEWFONT);
        }
      }
      FCanvas->SetHandle(nullptr);
      --FCustomDrawDepth;
      return;
    }
    default: return;
  }
}
