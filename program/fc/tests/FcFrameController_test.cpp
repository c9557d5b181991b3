/*
 * Tests the frame controller, which pushes frame settings to the controls registered with it,
 * along with the custom colour list and the settings-location component. A control is updated in
 * one of two ways: its published properties are written by name, as with TProbeFramed, where
 * properties of another type are skipped, or it gets a FrameSettingsChanged call through
 * IFrameSettingsReceiver and reads the settings itself. A changed setting is sent at once unless a
 * BeginUpdate is open, and the matching last EndUpdate then sends one full update. A control's
 * FrameControllerNotifications mask chooses which properties are written, and form files with
 * older frame property names are still read.
 */
#include <gtest/gtest.h>

#include "program/fc/FcCustomColors.h"
#include "program/fc/FcFrameController.h"
#include "program/fc/FcRegIniFile.h"
#include "rtl/Exceptions.h"
#include "vcl/GraphicControl.h"
#include "vcl/Reader.h"
#include "vcl/Classes.h"
#include "vcl/Writer.h"

namespace {

// A control that takes the settings through its published properties, with one property of
// a wrong kind ("FlatButtons" as text) and one it lacks ("FrameHotColor").
class TProbeFramed : public TGraphicControl {
  BRANTWELL_CLASS(TProbeFramed, TGraphicControl)

 public:
  explicit TProbeFramed(TComponent* owner) : TGraphicControl(owner) {}
  // Registers each published property by name, either through a getter and setter (FocusColor,
  // typed as a colour) or directly on a field; the controller finds the properties by these names.
  static void DescribeClass(TClassBuilder<TProbeFramed>& c) {
    c.Property("FocusColor", &TProbeFramed::GetFocusColor, &TProbeFramed::SetFocusColor).Type(ColorTypeInfo());
    c.Property("FrameStyle", &TProbeFramed::FFrameStyle);
    c.Property("FrameHotStyle", &TProbeFramed::FFrameHotStyle);
    c.Property("FrameSides", &TProbeFramed::FFrameSides);
    c.Property("FrameVisible", &TProbeFramed::FFrameVisible);
    c.Property("FlatButtons", &TProbeFramed::FFlatButtons);
    c.Property("FramingPreference", &TProbeFramed::FFraming);
    c.Property("FrameControllerNotifications", &TProbeFramed::FNotifications);
  }
  TColor GetFocusColor() const { return FFocusColor; }
  // focusWrites counts setter calls, so a test can check how often the controller wrote
  // FocusColor.
  void SetFocusColor(TColor value) {
    FFocusColor = value;
    ++focusWrites;
  }

  // The starting values differ from the controller's own settings, so each write the controller
  // makes is visible.
  TColor FFocusColor = clRed;
  TFrameStyleEx FFrameStyle = fsRaised;
  int FFrameHotStyle = 77;  // an integer, not the style enumeration
  TSides FFrameSides{TSide::sdLeft};
  bool FFrameVisible = false;
  AnsiString FFlatButtons = "text";
  TFramingPreference FFraming = fpCustomFraming;
  // Starts with every notification bit set, so the controller may write every setting until a test
  // excludes some.
  TFcFrameControllerNotifications FNotifications = TFcFrameControllerNotifications::FromBits(AllFrameNotifications);
  int focusWrites = 0;
};

// A control that reads the controller itself.
class TProbeReceiver : public TGraphicControl, public IFrameSettingsReceiver {
  BRANTWELL_CLASS(TProbeReceiver, TGraphicControl)

 public:
  explicit TProbeReceiver(TComponent* owner) : TGraphicControl(owner) {}
  // Counts each notification, so a test can compare it after each change.
  void FrameSettingsChanged() override { ++calls; }
  int calls = 0;
};

}  // namespace

TEST(FcFrameController, RegistrationHandsEverySettingOnce) {
  TComponent owner(nullptr);
  auto* controller = new TFcFrameController(&owner);
  auto* receiver = new TProbeReceiver(&owner);
  auto* probe = new TProbeFramed(&owner);
  controller->AddControl(receiver);
  // A second AddControl of the same control neither adds it again nor sends another update.
  controller->AddControl(receiver);
  EXPECT_EQ(receiver->calls, 1) << "registering twice updates once";
  EXPECT_EQ(controller->ControlCount(), 1);

  controller->AddControl(probe);
  // Each of these values differs from the probe's starting value, so registration wrote every
  // matching property.
  EXPECT_EQ(probe->FFrameStyle, fsFlat);
  EXPECT_EQ(probe->FFrameSides, AllSides);
  EXPECT_EQ(probe->FFocusColor, clWindow);
  EXPECT_EQ(probe->Color(), clWindow);
  EXPECT_FALSE(probe->ParentColor());
  EXPECT_EQ(probe->FFraming, fpXPThemes);
  // Properties of another kind are left alone.
  EXPECT_EQ(probe->FFlatButtons, "text");
  EXPECT_EQ(probe->FFrameHotStyle, 77);

  controller->SetFrameStyle(fsLowered);
  EXPECT_EQ(probe->FFrameStyle, fsLowered);
  EXPECT_EQ(receiver->calls, 2);
  controller->SetFrameStyle(fsLowered);
  EXPECT_EQ(receiver->calls, 2) << "an unchanged value sends nothing";

  // After RemoveControl the receiver gets no more calls, while the probe still does.
  controller->RemoveControl(receiver);
  controller->SetFrameVisible(true);
  EXPECT_EQ(receiver->calls, 2);
  EXPECT_TRUE(probe->FFrameVisible);

  // A registered control that is freed drops out of the list.
  controller->FreeNotification(probe);
  delete probe;
  EXPECT_EQ(controller->ControlCount(), 0);
  controller->SetFrameColor(clRed);
}

TEST(FcFrameController, UpdateBracketsSendOneFullUpdate) {
  TComponent owner(nullptr);
  auto* controller = new TFcFrameController(&owner);
  auto* receiver = new TProbeReceiver(&owner);
  auto* probe = new TProbeFramed(&owner);
  controller->AddControl(receiver);
  controller->AddControl(probe);
  probe->focusWrites = 0;

  // Two BeginUpdate calls need two EndUpdate calls: after the first one, the receiver still has
  // only its registration call and the probe keeps its old style.
  controller->BeginUpdate();
  controller->BeginUpdate();
  controller->SetFrameStyle(fsGroove);
  controller->SetFocusColor(clYellow);
  controller->SetFrameVisible(true);
  controller->EndUpdate();
  EXPECT_EQ(receiver->calls, 1);
  EXPECT_EQ(probe->FFrameStyle, fsFlat) << "held while an update is open";
  // The closing EndUpdate sends one full update with the latest values, so three changes cost one
  // receiver call and one FocusColor write.
  controller->EndUpdate();
  EXPECT_EQ(receiver->calls, 2);
  EXPECT_EQ(probe->FFrameStyle, fsGroove);
  EXPECT_EQ(probe->FFocusColor, clYellow);
  EXPECT_EQ(probe->focusWrites, 1);

  // An unmatched EndUpdate settles at zero and still sends.
  controller->EndUpdate();
  EXPECT_EQ(receiver->calls, 3);
  controller->SetFrameColor(clRed);
  EXPECT_EQ(receiver->calls, 4);

  // Assign copies every setting and sends them once.
  TFcFrameController other(nullptr);
  other.SetFrameStyle(fsBump);
  other.SetColor(clAqua);
  other.SetFrameSides(TSides{TSide::sdTop});
  // Assign from another controller copies every setting and sends one receiver call for all of
  // them.
  controller->Assign(&other);
  EXPECT_EQ(receiver->calls, 5);
  EXPECT_EQ(probe->FFrameStyle, fsBump);
  EXPECT_EQ(probe->Color(), clAqua);
  EXPECT_EQ(probe->FFrameSides, TSides{TSide::sdTop});
}

TEST(FcFrameController, NotificationMasksChooseTheSettings) {
  TComponent owner(nullptr);
  auto* controller = new TFcFrameController(&owner);
  auto* probe = new TProbeFramed(&owner);
  // Exclude returns the set, so both bits are cleared in one chain. The probe then keeps its own
  // FrameStyle and Color through registration and through later changes to those two, while
  // FrameSides, still in the mask, is written.
  probe->FNotifications.Exclude(fcpFrameStyle).Exclude(fcpColor);
  probe->SetColor(clGreen);
  controller->AddControl(probe);
  EXPECT_EQ(probe->FFrameStyle, fsRaised) << "not taken with the full update";
  EXPECT_EQ(probe->Color(), clGreen);
  EXPECT_EQ(probe->FFrameSides, AllSides);
  controller->SetFrameStyle(fsBump);
  controller->SetColor(clRed);
  EXPECT_EQ(probe->FFrameStyle, fsRaised);
  EXPECT_EQ(probe->Color(), clGreen);
  controller->SetFrameSides(TSides{TSide::sdBottom});
  EXPECT_EQ(probe->FFrameSides, TSides{TSide::sdBottom});

  // The receiver is told whatever its mask; it reads the mask itself.
  auto* receiver = new TProbeReceiver(&owner);
  controller->AddControl(receiver);
  controller->SetFrameStyle(fsFlat);
  // One call from AddControl and one from SetFrameStyle make 2.
  EXPECT_EQ(receiver->calls, 2);
}

TEST(FcFrameController, ParentColorAndColour) {
  TComponent owner(nullptr);
  auto* controller = new TFcFrameController(&owner);
  auto* probe = new TProbeFramed(&owner);
  probe->SetColor(clGreen);

  // Colour carries the focus colour along while they were equal, and clears ParentColor.
  controller->SetColor(clYellow);
  // FocusColor followed the colour because the two were equal before, both clWindow at the start;
  // once SetFocusColor makes them differ, a new colour leaves FocusColor alone.
  EXPECT_EQ(controller->FocusColor(), clYellow);
  controller->SetFocusColor(clRed);
  controller->SetColor(clAqua);
  EXPECT_EQ(controller->FocusColor(), clRed);

  // With ParentColor on, registration sets the probe's ParentColor, and FocusColor is still
  // written.
  controller->SetParentColor(true);
  controller->AddControl(probe);
  EXPECT_TRUE(probe->ParentColor());
  EXPECT_EQ(probe->FFocusColor, clRed);
  controller->SetParentColor(false);
  EXPECT_FALSE(probe->ParentColor());
  EXPECT_EQ(probe->Color(), clAqua) << "leaving ParentColor sends the colour too";
  // Setting a colour while ParentColor is on turns ParentColor off in the controller and in the
  // probe.
  controller->SetParentColor(true);
  controller->SetColor(clLime);
  EXPECT_FALSE(controller->ParentColor());
  EXPECT_FALSE(probe->ParentColor());
  EXPECT_EQ(probe->Color(), clLime);

  // Hot tracking makes the frame visible on every side.
  controller->SetFrameSides(TSides{TSide::sdLeft});
  // Turning hot tracking on also turns on FrameVisible and resets the sides to all four, replacing
  // the left-only sides set just before.
  controller->SetFrameHotTrack(true);
  EXPECT_TRUE(controller->FrameVisible());
  EXPECT_EQ(controller->FrameSides(), AllSides);
}

namespace {

// Writes the frame properties that older form files carry.
class TLegacyFramed : public TComponent {
  BRANTWELL_CLASS(TLegacyFramed, TComponent)

 public:
  explicit TLegacyFramed(TComponent* owner) : TComponent(owner) {}

 protected:
  // Each property has no reader, a lambda writer and true for "has data", so the stream carries
  // the three properties the way older files do.
  void DefineProperties(TFiler* filer) override {
    filer->DefineProperty("FrameFlat", nullptr, [](TWriter* w) { w->WriteBoolean(true); }, true);
    filer->DefineProperty("FrameFocusStyle", nullptr, [](TWriter* w) { w->WriteIdent("fsRaised"); }, true);
    filer->DefineProperty("FrameFlatStyle", nullptr, [](TWriter* w) { w->WriteIdent("fsBump"); }, true);
  }
};

}  // namespace

TEST(FcFrameController, OldFramePropertiesAreRead) {
  TLegacyFramed legacy(nullptr);
  legacy.SetName("Frames");
  TStringStream stream;
  {
    TWriter writer(&stream, 4096);
    // The writer is closed at the end of the block, so its buffer reaches the stream before the
    // reader starts from position 0.
    writer.WriteRootComponent(&legacy);
  }
  TFcFrameController controller(nullptr);
  stream.SetPosition(0);
  TReader reader(&stream, 4096);
  // The stream carries only FrameFlat, FrameFocusStyle and FrameFlatStyle, yet after reading, hot
  // tracking and FrameVisible are on, FrameStyle is fsStatus and FrameHotStyle is fsRaised.
  reader.ReadRootComponent(&controller);
  EXPECT_TRUE(controller.FrameHotTrack());
  EXPECT_TRUE(controller.FrameVisible());
  EXPECT_EQ(controller.FrameStyle(), fsStatus);
  EXPECT_EQ(controller.FrameHotStyle(), fsRaised) << "FrameFocusStyle is read after FrameFlat";
}

// A new list has 16 lines, ColorA to ColorP, each set to FFFFFF.
TEST(FcCustomColors, SixteenWhiteEntriesAndNormalisedLines) {
  TFcCustomColors colors(nullptr);
  ASSERT_EQ(colors.Colors()->Count(), 16);
  EXPECT_EQ(colors.Colors()->Strings(0), "ColorA=FFFFFF");
  EXPECT_EQ(colors.Colors()->Strings(15), "ColorP=FFFFFF");

  TStringList lines;
  lines.Add("ColorA=ff");
  lines.Add("ColorB=1234abcd");
  lines.Add("ColorC=0");
  // SetColors replaces the whole list with normalised copies: each value is read as hex and
  // written as six upper-case digits, so "ff" becomes 0000FF, "1234abcd" keeps its low 24 bits as
  // 34ABCD and "0" becomes 000000.
  colors.SetColors(&lines);
  ASSERT_EQ(colors.Colors()->Count(), 3);
  EXPECT_EQ(colors.Colors()->Strings(0), "ColorA=0000FF");
  EXPECT_EQ(colors.Colors()->Strings(1), "ColorB=34ABCD");
  EXPECT_EQ(colors.Colors()->Strings(2), "ColorC=000000");
  EXPECT_EQ(lines.Strings(0), "ColorA=ff") << "the caller's lines are not changed";

  // A bad line reaches the caller and leaves the kept colours whole.
  TStringList bad;
  bad.Add("ColorA=00FF00");
  bad.Add("ColorB=green");
  // "green" is not hex, so SetColors throws EConvertError, and although the line before it was
  // valid, the list keeps its three old entries.
  EXPECT_THROW(colors.SetColors(&bad), EConvertError);
  ASSERT_EQ(colors.Colors()->Count(), 3);
  EXPECT_EQ(colors.Colors()->Strings(0), "ColorA=0000FF");

  // The settings location is dropped when it goes.
  auto* location = new TFcRegIniFile(nullptr);
  // Deleting the location clears the pointer that colors holds.
  colors.SetRegIniFile(location);
  delete location;
  EXPECT_EQ(colors.RegIniFile(), nullptr);
}

TEST(FcRegIniFile, DefaultsAndChanges) {
  TFcRegIniFile file(nullptr);
  // A new file defaults to an ini-file path, the current-user key and full access, and reports
  // itself changed before any path is set.
  EXPECT_EQ(file.PathType(), ptIniFile);
  EXPECT_EQ(file.RegKey(), hkeyCurrentUser);
  EXPECT_EQ(file.RegAccess(), TFcRegAccess{keyAllAccess});
  EXPECT_TRUE(file.Changed());
  file.SetPath("Software\\Brantwell");
  EXPECT_EQ(file.Path(), "Software\\Brantwell");
}
