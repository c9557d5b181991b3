// The effect page on the headless display with the real engines: the catalogue in PVEffect,
// the button states, the preview, applying a transition to every slot and random ones, the
// empty catalogue, and dragging a transition onto the timeline.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engines/TransMgr/TransMgrApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/controls/FSPhotoView.h"
#include "program/controls/PhotoItems.h"
#include "vcl/Application.h"
#include "vcl/HintWindow.h"

// The timeline selection the storyboard's callbacks keep.
struct TransitionsTestAccess {
  static void SetSelIsTransition(TMainForm* form, bool value) { form->FSelIsTransition = value; }
};

namespace {

namespace fs = std::filesystem;
using platform::testing::RunUntilIdle;
using player_test::BoxCounter;

// The catalogue in the transition manager's order.
std::vector<std::string> CatalogueIds() {
  std::vector<std::string> ids;
  for (int type = 0; type < TMGetTransTypeCount(); ++type)
    for (int index = 0; index < TMGetTransCount(type); ++index) ids.emplace_back(TMGetTransID(type, index));
  return ids;
}

// A title of `count` clips (no files: only their times matter here), each but the last with a
// tail transition "CrossFade".
std::vector<EngineHandle> MakeTitle(TMainForm* form, int count) {
  const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  std::vector<EngineHandle> slots;
  for (int i = 0; i < count; ++i) {
    const EngineHandle clip = TCCreate(kTimelineVideoClip);
    TCSetPhysicalBegin(clip, 0.0);
    TCSetPhysicalLength(clip, 4.0);
    TTInsertClipIndex(track, clip, -1);
    if (i + 1 < count) slots.push_back(TTSetClipTailTransID(track, clip, u"CrossFade", 2.0));
  }
  return slots;
}

std::string SlotId(EngineHandle slot) { return platform::Utf16ToUtf8(TRGetTransID(slot)); }

class EffectPage : public player_test::PlayerWindowTest {};

// The catalogue in the manager's order, each with its picture; a name shows as words, so its
// label breaks between them, and resting the pointer on an item shows the name whole.
TEST_F(EffectPage, TheCatalogueIsListedInOrderWithPicturesAndReadableNames) {
  ASSERT_EQ(Run([](TMainForm* form) {
              const std::vector<std::string> ids = CatalogueIds();
              ASSERT_FALSE(ids.empty());
              TFSPhotoList* items = form->PVEffect->PhotoItems();
              ASSERT_EQ(items->Count(), static_cast<int>(ids.size()));
              for (int i = 0; i < items->Count(); ++i) {
                EXPECT_EQ(TMainForm::TransitionIdOf(items->GetItem(i)), ids[size_t(i)]) << i;
                ASSERT_NE(items->GetItem(i)->Picture(), nullptr) << ids[size_t(i)];
                EXPECT_FALSE(items->GetItem(i)->Picture()->Empty()) << ids[size_t(i)];
              }
              const std::pair<const char*, const char*> names[] = {
                  {"FadeThroughBlack", "Fade Through Black"}, {"WipeFromBottomRight", "Wipe From Bottom Right"},
                  {"ZoomIn", "Zoom In"}, {"Dissolve", "Dissolve"}, {"Box3D", "Box3D"}};
              for (const auto& [id, name] : names) EXPECT_EQ(TMainForm::TransitionDisplayName(id), name);

              form->acEffectExecute(form->btnEffect);
              ASSERT_TRUE(RunUntilIdle());
              int fade = -1;
              for (int i = 0; i < items->Count(); ++i)
                if (TMainForm::TransitionIdOf(items->GetItem(i)) == "FadeThroughBlack") fade = i;
              ASSERT_GE(fade, 0);
              TFSListItem* item = items->GetItem(fade);
              EXPECT_EQ(item->Caption(), "Fade Through Black");
              item->MakeVisible(false);
              ASSERT_TRUE(RunUntilIdle());
              const TRect label = item->DisplayRect(drLabel);
              THintInfo hint{};
              hint.CursorPos = TPoint((label.Left + label.Right) / 2, (label.Top + label.Bottom) / 2);
              form->PVEffect->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&hint));
              EXPECT_EQ(hint.HintStr, "Fade Through Black");
            }),
            0);
}

TEST_F(EffectPage, ButtonsFollowTheTitleTheSelectionAndTheTimeline) {
  ASSERT_EQ(Run([](TMainForm* form) {
              const std::string first = CatalogueIds().at(0);
              // An empty title: nothing to apply; the preview names the first transition.
              form->acEffectExecute(form->btnEffect);
              EXPECT_EQ(form->Page(), kPageEffect);
              EXPECT_TRUE(form->PVEffect->Visible());
              EXPECT_EQ(form->lblSlideInfo->Caption(), platform::Utf8ToUtf16(TMainForm::TransitionDisplayName(first)));
              for (TFSButton* button : {form->btnAppTrans, form->btnAppallTrans, form->btnRandomall})
                EXPECT_FALSE(button->Enabled()) << button->Name();

              const EngineHandle slot = MakeTitle(form, 2).at(0);
              struct Case {
                bool selectItem;
                bool transitionSelected;
                bool apply, applyAll, random;
              };
              const Case cases[] = {{false, false, false, false, true},
                                    {true, false, false, true, true},
                                    {true, true, true, true, true},
                                    {false, true, false, false, true}};
              for (const Case& c : cases) {
                form->PVEffect->SetSelected(c.selectItem ? form->PVEffect->Items()->Item(1) : nullptr);
                TransitionsTestAccess::SetSelIsTransition(form, c.transitionSelected);
                form->UpdateTransitionButtons();
                EXPECT_EQ(form->btnAppTrans->Enabled(), c.apply) << c.selectItem << c.transitionSelected;
                EXPECT_EQ(form->btnAppallTrans->Enabled(), c.applyAll) << c.selectItem << c.transitionSelected;
                EXPECT_EQ(form->btnRandomall->Enabled(), c.random) << c.selectItem << c.transitionSelected;
                form->pmTransPopup(form->pmTrans);
                EXPECT_EQ(form->miApplyTrans->Enabled(), c.applyAll);
                EXPECT_EQ(form->miApplyAllTrans->Enabled(), c.applyAll);
                EXPECT_EQ(form->miRandomAllTrans->Enabled(), c.random);
              }
              // A click on an item, or the keyboard moving the selection, sets the buttons for the
              // item now selected.
              form->PVEffect->SetSelected(nullptr);
              TransitionsTestAccess::SetSelIsTransition(form, false);
              form->UpdateTransitionButtons();
              ASSERT_FALSE(form->btnAppallTrans->Enabled());
              const TRect item = form->PVEffect->Items()->Item(1)->DisplayRect(drBounds);
              platform::testing::Click(platform::testing::ScreenPoint(
                  form->PVEffect->Handle(), (item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2));
              ASSERT_TRUE(platform::testing::RunUntilIdle());
              ASSERT_EQ(form->PVEffect->Selected(), form->PVEffect->Items()->Item(1));
              EXPECT_TRUE(form->btnAppallTrans->Enabled()) << "after a click";
              form->PVEffect->SetFocus();
              platform::testing::KeyPress(VK_RIGHT);
              ASSERT_TRUE(platform::testing::RunUntilIdle());
              ASSERT_EQ(form->PVEffect->Selected(), form->PVEffect->Items()->Item(2));
              form->PVEffect->SetSelected(nullptr);
              EXPECT_FALSE(form->btnAppallTrans->Enabled()) << "without a selection";

              // The timeline's selection: a slot with a transition chosen allows Apply; a clip
              // selected after it, or the selection cleared, does not. The slot's name is in
              // words and its length shows while it is selected, and only then.
              EXPECT_FALSE(form->lblTransLength->Visible()) << "no slot selected";
              EXPECT_FALSE(form->lblTransLen->Visible()) << "no slot selected";
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(slot));
              const AnsiString slotId = SlotId(slot);
              EXPECT_EQ(form->lblSlideInfo->Caption(),
                        u"Titleset1 : " + platform::Utf8ToUtf16(TMainForm::TransitionDisplayName(slotId)));
              EXPECT_TRUE(form->lblTransLength->Visible());
              EXPECT_TRUE(form->lblTransLen->Visible());
              EXPECT_FALSE(form->lblTransLen->Caption().empty());
              // A click on a catalogue item (not the one clicked above: no double click) then
              // names the item: the slot stays selected for Apply, but its length no longer
              // stands under the item's name.
              TFSListItem* clicked = form->PVEffect->Items()->Item(3);
              const TRect listed = clicked->DisplayRect(drBounds);
              platform::testing::Click(platform::testing::ScreenPoint(
                  form->PVEffect->Handle(), (listed.Left + listed.Right) / 2, (listed.Top + listed.Bottom) / 2));
              ASSERT_TRUE(platform::testing::RunUntilIdle());
              ASSERT_EQ(form->PVEffect->Selected(), clicked);
              EXPECT_EQ(form->lblSlideInfo->Caption(), platform::Utf8ToUtf16(clicked->Caption()));
              EXPECT_TRUE(form->btnAppTrans->Enabled()) << "the slot stays selected";
              EXPECT_FALSE(form->lblTransLength->Visible()) << "a catalogue item named";
              EXPECT_FALSE(form->lblTransLen->Visible()) << "a catalogue item named";
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(slot));
              EXPECT_TRUE(form->lblTransLen->Visible()) << "the slot selected again";
              const EngineHandle clip = TTGetClip(TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0), 0);
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(clip));
              EXPECT_FALSE(form->btnAppTrans->Enabled()) << "a clip selected";
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(slot));
              form->PVEffect->SetSelected(form->PVEffect->Items()->Item(1));
              ASSERT_TRUE(form->btnAppTrans->Enabled());
              form->TimelineEvent(kTimelineEventSelectionCleared, 0, 0);
              EXPECT_FALSE(form->btnAppTrans->Enabled()) << "the selection cleared";
              EXPECT_FALSE(form->lblTransLen->Visible()) << "the selection cleared";
              // A double click on the slot plays it beside the catalogue: the page keeps its
              // list and its buttons, and the library's stay hidden. The slot is named as its
              // selection names it, and so does the player's play button.
              const WideString slotName = u"Titleset1 : " + platform::Utf8ToUtf16(TMainForm::TransitionDisplayName(slotId));
              form->TimelineEvent(kTimelineEventDoubleClicked, 0, static_cast<intptr_t>(slot));
              EXPECT_EQ(form->lblSlideInfo->Caption(), slotName) << "played by a double click";
              form->acStop->Execute();
              form->lblSlideInfo->SetCaption(u"");
              form->acPlayExecute(form->btnPlayer);
              EXPECT_EQ(form->lblSlideInfo->Caption(), slotName) << "played by the play button";
              form->TimelineEvent(kTimelineEventDoubleClicked, 0, static_cast<intptr_t>(slot));
              EXPECT_TRUE(form->PVEffect->Visible());
              EXPECT_TRUE(form->pnlTransButtons->Visible());
              EXPECT_FALSE(form->pvTessaly->Visible());
              EXPECT_FALSE(form->pnlSourceButtons->Visible());
              EXPECT_FALSE(form->btnLoadFile->Visible());
              form->acStop->Execute();
              form->acEffectExecute(form->btnEffect);

              // Choosing an item previews it and makes the catalogue the play target.
              form->PVEffect->SetSelected(form->PVEffect->Items()->Item(2));
              EXPECT_EQ(form->PlaySource(), 1);
              EXPECT_EQ(form->lblSlideInfo->Caption(),
                        platform::Utf8ToUtf16(TMainForm::TransitionDisplayName(CatalogueIds().at(2))));
            }),
            0);
}

TEST_F(EffectPage, ApplyToAllAndRandomGiveEverySlotATransition) {
  ASSERT_EQ(Run([](TMainForm* form) {
              BoxCounter boxes;
              const std::vector<std::string> ids = CatalogueIds();
              const std::set<std::string> known(ids.begin(), ids.end());
              // A title of one clip has no slots: nothing changes, nothing is said.
              MakeTitle(form, 1);
              form->PVEffect->SetSelected(form->PVEffect->Items()->Item(3));
              form->acAppAllTransExecute(form->btnAppallTrans);
              form->acRandomallExecute(form->btnRandomall);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(boxes.Shown(), 0);

              const std::vector<EngineHandle> slots = MakeTitle(form, 4);
              ASSERT_EQ(slots.size(), 3u);
              form->acAppAllTransExecute(form->btnAppallTrans);
              for (EngineHandle slot : slots) EXPECT_EQ(SlotId(slot), ids[3]);
              // Applying to the selected slots needs a transition selected in the timeline.
              form->PVEffect->SetSelected(form->PVEffect->Items()->Item(4));
              form->acAppTransExecute(form->btnAppTrans);
              form->PVEffectDblClick(form->PVEffect);
              for (EngineHandle slot : slots) EXPECT_EQ(SlotId(slot), ids[3]);

              form->acRandomallExecute(form->btnRandomall);
              for (EngineHandle slot : slots) EXPECT_EQ(known.count(SlotId(slot)), 1u) << SlotId(slot);
              // A missing slot is named.
              form->ApplyTransition(0, false);
              ASSERT_TRUE(platform::testing::RunUntil([&] { return boxes.Shown() == 1; }, 5000));
            }),
            0);
}

TEST_F(EffectPage, AnEmptyCatalogueHasNothingToPreviewOrApply) {
  ASSERT_EQ(Run([](TMainForm* form) {
              BoxCounter boxes;
              const std::vector<EngineHandle> slots = MakeTitle(form, 3);
              // The catalogue empties: the manager stops and the list is cleared.
              int released = 0;
              while (TMUninitTransMgr() == 1) ++released;
              form->PVEffect->PhotoItems()->Clear();
              form->acEffectExecute(form->btnEffect);
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"");
              form->acAppAllTransExecute(form->btnAppallTrans);
              form->acRandomallExecute(form->btnRandomall);
              form->acAppTransExecute(form->btnAppTrans);
              for (EngineHandle slot : slots) EXPECT_EQ(SlotId(slot), "CrossFade");
              EXPECT_FALSE(form->btnAppTrans->Enabled());
              EXPECT_FALSE(form->btnAppallTrans->Enabled());
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(boxes.Shown(), 0);
              for (int i = 0; i < released; ++i) TMInitTransMgr();
            }),
            0);
}

TEST_F(EffectPage, ATransitionDraggedOntoAClipBecomesItsTailTransition) {
  ASSERT_EQ(Run([](TMainForm* form) {
              const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
              const EngineHandle clip = TCCreate(kTimelineVideoClip);
              TCSetPhysicalBegin(clip, 0.0);
              TCSetPhysicalLength(clip, 600.0);
              TTInsertClipIndex(track, clip, -1);
              const HWND timeline = GetTimelineHwnd(form->Timelines().at(0));
              UpdateTimeline(form->Timelines().at(0));
              form->acEffectExecute(form->btnEffect);
              ASSERT_TRUE(RunUntilIdle());
              TFSListItem* item = form->PVEffect->Items()->Item(2);
              form->PVEffect->SetSelected(item);
              const TRect at = item->DisplayRect(drBounds);
              RECT client{};
              GetClientRect(timeline, &client);
              const POINT from = platform::testing::ScreenPoint(form->PVEffect->Handle(), (at.Left + at.Right) / 2, (at.Top + at.Bottom) / 2);
              // The press and the moves past the drag distance start the drag; the rest of the
              // gesture waits in the queue.
              platform::testing::Drag(from, platform::testing::ScreenPoint(timeline, 60, client.bottom / 2), 6);
              ASSERT_TRUE(RunUntilIdle());
              const EngineHandle tail = TCGetClipTailTrans(clip);
              ASSERT_NE(tail, 0u);
              EXPECT_EQ(SlotId(tail), CatalogueIds().at(2));
            }),
            0);
}

// A click on the catalogue's selected transition is a click: it describes and plays that
// transition again (after a slot of the timeline was described, say) and drags nothing.
TEST_F(EffectPage, AClickOnTheSelectedTransitionDescribesItAgain) {
  ASSERT_EQ(Run([](TMainForm* form) {
              MakeTitle(form, 2);
              form->acEffectExecute(form->btnEffect);
              ASSERT_TRUE(RunUntilIdle());
              TFSListItem* item = form->PVEffect->Items()->Item(2);
              form->PVEffect->SetSelected(item);
              ASSERT_TRUE(RunUntilIdle());
              // What a click on a slot of the timeline leaves in the header.
              form->lblSlideInfo->SetCaption(u"the slot");
              const TRect at = item->DisplayRect(drBounds);
              platform::testing::Click(platform::testing::ScreenPoint(form->PVEffect->Handle(), (at.Left + at.Right) / 2,
                                                                      (at.Top + at.Bottom) / 2));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(platform::Utf16ToUtf8(form->lblSlideInfo->Caption()), item->Caption());
              EXPECT_EQ(form->PVEffect->Selected(), item);
              // A second click, after the first, is taken too (beside the first: not its double click).
              form->lblSlideInfo->SetCaption(u"the slot");
              platform::testing::Click(platform::testing::ScreenPoint(
                  form->PVEffect->Handle(), (at.Left + at.Right) / 2 + GetSystemMetrics(SM_CXDOUBLECLK) + 2,
                  (at.Top + at.Bottom) / 2));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(platform::Utf16ToUtf8(form->lblSlideInfo->Caption()), item->Caption());
            }),
            0);
}

// The header over the information panel names the selected slot's transition whole (it takes
// a second line when it needs one), and a name too long even for that shows whole in the
// header's tip.
TEST_F(EffectPage, TheSelectedSlotsHeaderShowsItsWholeNameOrATipWithIt) {
  ASSERT_EQ(Run([](TMainForm* form) {
              TFSLabel* header = form->lblSlideInfo;
              // The header as the panel shows it; `uncut` shows it with nothing left out.
              auto shown = [&](bool uncut) {
                header->SetEllipsisPosition(uncut ? epNone : epEndEllipsis);
                header->Invalidate();
                EXPECT_TRUE(RunUntilIdle());
                const platform::testing::Image panel = platform::testing::ReadWindow(form->pnlInfo->Handle());
                std::vector<uint32_t> pixels;
                for (int y = header->Top(); y < header->Top() + header->Height(); ++y)
                  for (int x = header->Left(); x < header->Left() + header->Width(); ++x) pixels.push_back(panel.At(x, y));
                header->SetEllipsisPosition(epEndEllipsis);
                return pixels;
              };
              const std::vector<EngineHandle> slots = MakeTitle(form, 2);
              const EngineHandle clip = TTGetClip(TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0), 0);
              TCSetFileName(clip, u"/videos/Our summer holiday by the sea, the whole first week.mp4");
              UpdateTimeline(form->Timelines().at(0));
              form->acEffectExecute(form->btnEffect);
              ASSERT_TRUE(RunUntilIdle());
              // The longest names of the catalogue.
              for (const char16_t* id : {u"FadeThroughWhite", u"BarnDoorsHorizontal", u"WipeFromBottomRight"}) {
                TRSetTransID(slots[0], id);
                form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(slots[0]));
                const WideString name = u"Titleset1 : " + platform::Utf8ToUtf16(TMainForm::TransitionDisplayName(
                                                              platform::Utf16ToUtf8(id)));
                ASSERT_EQ(header->Caption(), name);
                EXPECT_EQ(shown(false), shown(true)) << "the header cuts " << platform::Utf16ToUtf8(name);
              }
              platform::testing::SaveWindowPng(form->Handle(), BRANTWELL_TEST_BIN_DIR "/effect-page-slot-header.png");

              // The clip's name does not fit: the pointer resting on the header shows it whole.
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(clip));
              const AnsiString whole = "Titleset1 : Our summer holiday by the sea, the whole first week.mp4";
              ASSERT_EQ(header->Caption(), UTF8ToWide(whole));
              EXPECT_NE(shown(false), shown(true)) << "the long name fits after all: the tip is not needed";
              const TPoint centre = header->ClientToScreen(TPoint(header->Width() / 2, header->Height() / 2));
              platform::testing::MouseMove(POINT{centre.X - 10, centre.Y});
              platform::testing::MouseMove(POINT{centre.X, centre.Y});
              EXPECT_TRUE(platform::testing::RunUntil([&] {
                return Application->HintShowing() && Application->HintWindow()->Caption() == whole;
              })) << "no tip with the whole name: "
                  << (Application->HintShowing() ? Application->HintWindow()->Caption() : AnsiString("(none)"));
            }),
            0);
}

}  // namespace
