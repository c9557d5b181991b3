#pragma once

// The image lists a control shows without owning them: a change link that hears of every
// change to the list, and a free notification that clears the control's pointer when the
// list goes first. Setting another list moves both.
//
// GUI thread only, like every component.

#include <utility>

#include "vcl/ImageList.h"

namespace vcl::detail {

// Points `slot` at `value`: `link` and `owner`'s free notification leave the list held before
// and join the new one. False, changing nothing, when `slot` holds `value` already.
inline bool RelinkImageList(TCustomImageList*& slot, TCustomImageList* value, TChangeLink* link, TComponent* owner) {
  if (slot == value) return false;
  if (TCustomImageList* old = std::exchange(slot, value)) {
    old->UnRegisterChanges(link);
    old->RemoveFreeNotification(owner);
  }
  if (value) {
    value->RegisterChanges(link);
    value->FreeNotification(owner);
  }
  return true;
}

}  // namespace vcl::detail
