/*
 * Checks TProjectDoc and the records it shares with the project engine. SAME_FIELD makes the
 * compiler hold each program record field to the engine record's offset and size, so the two can
 * be treated as the same bytes, as the memcmp checks below assume. The fixture gives each test its
 * own temporary folder. Tests save a document there, load it into a second document and compare
 * the two. Other tests check that failures answer false with the engine's error text, that bad
 * indexes never reach the engine, and that menu XML and record texts are copied whole.
 */
#include "program/engine/ProjectDoc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"

// The program's records against the engine's own, field by field.
#define SAME_FIELD(Ours, ourField, Theirs, theirField)                          \
  static_assert(offsetof(Ours, ourField) == offsetof(Theirs, theirField) &&     \
                sizeof(Ours::ourField) == sizeof(Theirs::theirField), #ourField)

// A failing check reports the program field's name, made into a string by the # operator.
SAME_FIELD(TProjectClipInfo, ClipType, PDClipRecord, type);
SAME_FIELD(TProjectClipInfo, BeginTime, PDClipRecord, beginTime);
SAME_FIELD(TProjectClipInfo, Length, PDClipRecord, length);
SAME_FIELD(TProjectClipInfo, PhysicalBegin, PDClipRecord, physicalBegin);
SAME_FIELD(TProjectClipInfo, FileName, PDClipRecord, fileName);
SAME_FIELD(TProjectClipInfo, TransitionID, PDClipRecord, transitionId);
SAME_FIELD(TProjectClipInfo, AudioFadeIn, PDClipRecord, audioFadeIn);
SAME_FIELD(TProjectClipInfo, AudioFadeOut, PDClipRecord, audioFadeOut);
SAME_FIELD(TProjectClipInfo, Volume, PDClipRecord, volume);
SAME_FIELD(TProjectClipInfo, AudioMute, PDClipRecord, audioMute);
SAME_FIELD(TProjectClipInfo, Brightness, PDClipRecord, brightness);
SAME_FIELD(TProjectClipInfo, Contrast, PDClipRecord, contrast);
SAME_FIELD(TProjectClipInfo, Saturation, PDClipRecord, saturation);
SAME_FIELD(TProjectClipInfo, FilterFlag, PDClipRecord, effectFlags);
SAME_FIELD(TProjectClipInfo, Deinterlace, PDClipRecord, deinterlace);
SAME_FIELD(TProjectClipInfo, FlipFlag, PDClipRecord, flipFlags);
SAME_FIELD(TProjectClipInfo, CropPresent, PDClipRecord, cropPresent);
SAME_FIELD(TProjectClipInfo, CropRect, PDClipRecord, crop);
SAME_FIELD(TProjectClipInfo, ResizeStyle, PDClipRecord, resizeStyle);
SAME_FIELD(TProjectClipInfo, TransitionLength, PDClipRecord, transitionSeconds);
SAME_FIELD(TProjectClipInfo, WaterMark, PDClipRecord, waterMark);
SAME_FIELD(TProjectClipInfo, SubPicRec, PDClipRecord, subtitle);
SAME_FIELD(TProjectWaterMark, Enabled, PDWaterMark, enabled);
SAME_FIELD(TProjectWaterMark, Kind, PDWaterMark, kind);
SAME_FIELD(TProjectWaterMark, ImageFile, PDWaterMark, imageFile);
SAME_FIELD(TProjectWaterMark, Text, PDWaterMark, text);
SAME_FIELD(TProjectWaterMark, TextColor, PDWaterMark, textColor);
SAME_FIELD(TProjectWaterMark, FontName, PDWaterMark, fontName);
SAME_FIELD(TProjectWaterMark, FontSize, PDWaterMark, fontSize);
SAME_FIELD(TProjectWaterMark, TextStyle, PDWaterMark, textStyle);
SAME_FIELD(TProjectWaterMark, Transparency, PDWaterMark, transparency);
SAME_FIELD(TProjectWaterMark, Left, PDWaterMark, left);
SAME_FIELD(TProjectWaterMark, Top, PDWaterMark, top);
SAME_FIELD(TProjectWaterMark, Width, PDWaterMark, width);
SAME_FIELD(TProjectWaterMark, Height, PDWaterMark, height);
SAME_FIELD(TClipSubPicRec, shown, PDSubtitle, shown);
SAME_FIELD(TClipSubPicRec, streamId, PDSubtitle, streamId);
SAME_FIELD(TClipSubPicRec, ownStyle, PDSubtitle, ownStyle);
SAME_FIELD(TClipSubPicRec, fontName, PDSubtitle, fontName);
SAME_FIELD(TClipSubPicRec, fontSize, PDSubtitle, fontSize);
SAME_FIELD(TClipSubPicRec, textStyle, PDSubtitle, textStyle);
SAME_FIELD(TClipSubPicRec, textColor, PDSubtitle, textColor);
SAME_FIELD(TClipSubPicRec, x, PDSubtitle, x);
SAME_FIELD(TClipSubPicRec, y, PDSubtitle, y);
SAME_FIELD(TClipSubPicRec, transparency, PDSubtitle, transparency);
SAME_FIELD(TDVDBurnerParam, TempPath, PDBurnerRecord, tempFolder);
SAME_FIELD(TDVDBurnerParam, DVDFolder, PDBurnerRecord, dvdFolder);
SAME_FIELD(TDVDBurnerParam, ISOFile, PDBurnerRecord, isoFile);
SAME_FIELD(TDVDBurnerParam, VolumeLabel, PDBurnerRecord, volumeLabel);
SAME_FIELD(TDVDBurnerParam, IsISO, PDBurnerRecord, isoOutput);
SAME_FIELD(TDVDBurnerParam, IsDVDFolder, PDBurnerRecord, dvdFolderOutput);
SAME_FIELD(TDVDBurnerParam, TVStandard, PDBurnerRecord, tvStandard);
SAME_FIELD(TDVDBurnerParam, AspectRatio, PDBurnerRecord, aspect);
SAME_FIELD(TDVDBurnerParam, DiscType, PDBurnerRecord, discType);
SAME_FIELD(TDVDBurnerParam, Quality, PDBurnerRecord, quality);

namespace {

namespace fs = std::filesystem;

class ProjectDocTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so pattern must be a
  // writable buffer. The folder is removed with all its contents in TearDown.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "projectdoc-program-XXXXXX").string();
    folder = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder); }
  WideString File(const std::string& name) const {
    const std::string path = folder + "/" + name;
    return WideString(path.begin(), path.end());
  }
  std::string folder;
};

// InitClipInfo fills the defaults first, so the fields not set here hold known values and the byte
// comparison after loading covers them too. The watermark text has a non-ASCII letter, so UTF-16
// beyond ASCII must survive the file.
TProjectClipInfo Clip(TProjectDoc& document, const std::u16string& file) {
  TProjectClipInfo clip;
  document.InitClipInfo(clip);
  clip.ClipType = 1;
  clip.BeginTime = 2.5;
  EXPECT_TRUE(SetRecordText(clip.FileName, file));
  EXPECT_TRUE(SetRecordText(clip.TransitionID, u"Wipe"));
  clip.TransitionLength = 2;
  clip.CropPresent = -1;
  clip.CropRect = {1, 2, 3, 4};
  clip.WaterMark.Enabled = 1;
  EXPECT_TRUE(SetRecordText(clip.WaterMark.Text, u"Ĥello"));
  clip.SubPicRec.shown = -1;
  clip.SubPicRec.x = 17;
  return clip;
}

TEST_F(ProjectDocTest, SavesAndLoadsThroughTheEngine) {
  // Aggregate initialization zeroes the bytes not listed, so the block is the six given bytes
  // followed by zeros up to kProjectEncodeBlockBytes.
  const unsigned char block[kProjectEncodeBlockBytes] = {7, 0, 0, 0, 0xD0, 0x02};
  TDVDBurnerParam burner{};
  ASSERT_TRUE(SetRecordText(burner.ISOFile, u"/home/user/disc.iso"));
  burner.IsISO = -1;
  burner.Quality = 2;

  TProjectDoc saved;
  ASSERT_NE(saved.Handle(), 0u);
  // AddSlideshow returns the new title count: 1, then 2, then 3.
  for (int title = 0; title < 3; ++title) EXPECT_EQ(saved.AddSlideshow(block), title + 1);
  const TProjectClipInfo first = Clip(saved, u"/media/one.mp4");
  const TProjectClipInfo second = Clip(saved, u"/media/two \U0001F600.mp4");
  // Clips go to titles 0 and 2, leaving title 1 empty for the count and GetClipInfo checks after
  // loading.
  EXPECT_EQ(saved.AddClip(0, first), 1);
  EXPECT_EQ(saved.AddClip(2, second), 1);
  EXPECT_EQ(saved.SetDvdBurnerParam(burner), 1);
  ASSERT_TRUE(saved.SaveToFile(File("p.kzm")));
  EXPECT_TRUE(saved.ErrorText().empty());

  TProjectDoc loaded;
  ASSERT_TRUE(loaded.LoadFromFile(File("p.kzm")));
  ASSERT_EQ(loaded.GetSlideshowCount(), 3);
  EXPECT_EQ(loaded.GetClipCount(0), 1);
  EXPECT_EQ(loaded.GetClipCount(1), 0);
  EXPECT_EQ(loaded.GetClipCount(2), 1);
  TProjectClipInfo read;
  ASSERT_TRUE(loaded.GetClipInfo(2, 0, read));
  // memcmp compares the whole record, padding included. The second file name also carries a
  // character outside the basic plane, stored as a surrogate pair.
  EXPECT_EQ(std::memcmp(&read, &second, sizeof read), 0);
  EXPECT_EQ(RecordText(read.FileName), u"/media/two \U0001F600.mp4");
  EXPECT_FALSE(loaded.GetClipInfo(1, 0, read));
  const auto burnerRead = loaded.GetDvdBurnerParam();
  EXPECT_EQ(std::memcmp(burnerRead.get(), &burner, sizeof burner), 0);
}

TEST_F(ProjectDocTest, AFailedLoadOrSaveAnswersFalseAndKeepsTheEnginesText) {
  // The file opens a title that never closes, so parsing fails.
  std::ofstream(folder + "/bad.kzm") << "<BrantwellProject format=\"1\"><Title>";
  TProjectDoc document;
  EXPECT_FALSE(document.LoadFromFile(File("bad.kzm")));
  const std::string error(document.ErrorText().begin(), document.ErrorText().end());
  // rfind at position 0 tests that the text begins with the quoted path followed by "is damaged".
  // The failed load leaves the document with no titles.
  EXPECT_EQ(error.rfind("'" + folder + "/bad.kzm' is damaged: line 1, column", 0), 0u) << error;
  EXPECT_EQ(document.GetSlideshowCount(), 0);

  // A save into a missing folder fails with the system's message and does not create the folder,
  // and an empty name also fails. A later good save clears the error text.
  EXPECT_FALSE(document.SaveToFile(File("missing/p.kzm")));
  EXPECT_NE(document.ErrorText().find(u"No such file or directory"), WideString::npos);
  EXPECT_FALSE(document.SaveToFile(u""));
  EXPECT_FALSE(fs::exists(folder + "/missing"));

  EXPECT_TRUE(document.SaveToFile(File("p.kzm")));
  EXPECT_TRUE(document.ErrorText().empty());
}

TEST_F(ProjectDocTest, NegativeIndexesAndAMissingBlockDoNotReachTheEngine) {
  TProjectDoc document;
  TProjectClipInfo clip = Clip(document, u"/a.mp4");
  // A negative title index and a null block are refused before any engine call, each answering 0.
  EXPECT_EQ(document.GetClipCount(-1), 0);
  EXPECT_EQ(document.AddClip(-1, clip), 0);
  EXPECT_EQ(document.AddSlideshow(nullptr), 0);
  // The engine would have said why it refused these.
  EXPECT_EQ(PDGetLastError(document.Handle(), nullptr, 0), 0);
  EXPECT_EQ(document.AddClip(0, clip), 0);  // this one reaches it: there is no title 1
  // The engine's refusal leaves an error whose length, asked for with a null buffer, is above
  // zero.
  EXPECT_GT(PDGetLastError(document.Handle(), nullptr, 0), 0);
}

TEST_F(ProjectDocTest, TheMenuTextTravelsWholeBetweenMenuManagersAndTheFile) {
  const EngineHandle source = MGCreateMenuMgr();
  const EngineHandle target = MGCreateMenuMgr();
  ASSERT_NE(source, 0u);
  // A null buffer with size 0 returns the text's length without its terminator. The copy below
  // passes length + 1, so the terminator fits in the string's own terminating slot.
  const int32_t length = MGGetXmlText(source, nullptr, 0);
  ASSERT_GT(length, 0);
  std::u16string text(static_cast<size_t>(length), u'\0');
  MGGetXmlText(source, text.data(), length + 1);

  TProjectDoc saved;
  saved.SaveMenuXml(source);
  ASSERT_TRUE(saved.SaveToFile(File("p.kzm")));
  TProjectDoc loaded;
  ASSERT_TRUE(loaded.LoadFromFile(File("p.kzm")));
  std::unique_ptr<char16_t[]> buffer;
  int32_t size = 0;
  ASSERT_TRUE(loaded.GetMenuXml(buffer, size));
  // GetMenuXml's size counts the terminator, hence length + 1.
  EXPECT_EQ(size, length + 1);
  EXPECT_TRUE(std::u16string(buffer.get()) == text);  // the last character included
  EXPECT_TRUE(loaded.RestoreMenuXml(target));
  std::u16string restored(static_cast<size_t>(MGGetXmlText(target, nullptr, 0)), u'\0');
  MGGetXmlText(target, restored.data(), static_cast<int32_t>(restored.size()) + 1);
  EXPECT_TRUE(restored == text);

  // A manager without a text leaves the document's as it was.
  loaded.SaveMenuXml(0);
  ASSERT_TRUE(loaded.GetMenuXml(buffer, size));
  EXPECT_TRUE(std::u16string(buffer.get()) == text);
  MGDestroyMenuMgr(source);
  MGDestroyMenuMgr(target);
}

TEST_F(ProjectDocTest, WithoutMenuTextNothingIsHandedOut) {
  TProjectDoc document;
  // With no menu text, GetMenuXml must leave the caller's buffer in place, checked by keeping its
  // address. RestoreMenuXml with handle 0 also answers false.
  auto buffer = std::make_unique<char16_t[]>(4);
  const char16_t* before = buffer.get();
  int32_t size = -1;
  EXPECT_FALSE(document.GetMenuXml(buffer, size));
  EXPECT_EQ(buffer.get(), before);
  EXPECT_FALSE(document.RestoreMenuXml(0));
}

TEST(ProjectRecords, TextsAreCopiedWithTheirTerminatorOrNotAtAll) {
  TProjectClipInfo clip{};
  const std::u16string longest(511, u'p');
  // FileName takes 511 characters with a terminator at index 511. A 512-character text is refused
  // and leaves the old text. TransitionID takes 63 characters but not 64.
  EXPECT_TRUE(SetRecordText(clip.FileName, longest));
  EXPECT_EQ(clip.FileName[511], 0);
  EXPECT_FALSE(SetRecordText(clip.FileName, longest + u"p"));
  EXPECT_TRUE(RecordText(clip.FileName) == longest);  // untouched by the refused copy
  EXPECT_FALSE(SetRecordText(clip.TransitionID, std::u16string(64, u't')));
  EXPECT_TRUE(SetRecordText(clip.TransitionID, std::u16string(63, u't')));
  // A field without a terminator is read to its end, never past it.
  std::fill(std::begin(clip.WaterMark.FontName), std::end(clip.WaterMark.FontName), u'f');
  EXPECT_EQ(RecordText(clip.WaterMark.FontName).size(), 128u);
}

}  // namespace
