/*
 * Tests the project document's C entry points end to end: a document is filled through the PDAdd
 * and PDSet calls, saved to and loaded from real files in a temporary folder, and read back
 * through the PDGet calls, with records compared byte for byte by memcmp. ProjectContent describes
 * a project once: Document::Fill builds it in a document and ExpectContent checks a document
 * against it, so each round-trip case only edits that description. Damaged files are made by
 * editing the text of a valid save, and PDCompareXmlDocs is checked against single changed fields.
 * Saving is tested against permissions, links, read-only targets, a full file system and leftover
 * temporary files.
 */
#include "engines/QM_ProjectDoc/ProjectDocApi.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engines/common/EncodeParam.h"
#include "platform/testing/FifoWait.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Fixtures.

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X's in place with a unique suffix, which is why the pattern is a
    // modifiable string passed by pattern.data().
    std::string pattern = (fs::temp_directory_path() / "projectdoc-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code overload keeps the destructor from throwing, whatever a test left behind
    // (links, read-only files, a FIFO).
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Each char becomes one UTF-16 unit, so only ASCII widens correctly: the two UTF-8 bytes of "ä"
// would become two units. Paths that hold non-ASCII characters are widened with
// fs::path(...).u16string() instead.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string ReadBytes(const std::string& path) {
  // Reads to the end of the file; a file that cannot be opened gives an empty string, not an
  // error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // trunc makes a shorter text replace the whole of an older file, so nothing of the earlier bytes
  // stays at its end.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <size_t Units>
void SetText(char16_t (&field)[Units], const std::u16string& text) {
  // Leaves room for the terminator: a field of 512 units takes at most 511. A failed ASSERT
  // returns from SetText only, and the calling test goes on.
  ASSERT_LT(text.size(), Units);
  // The whole field is zeroed first, so every unit past the text is zero, which is what the engine
  // hands back after a load; memcmp over whole records depends on that.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
}

// A text of exactly `length` units cycling through ASCII, Latin, CJK and an astral character
// (a surrogate pair never split at the end).
std::u16string LongText(size_t length) {
  // Five units a cycle: 'a', 'Ä', a CJK character, and an astral character that takes a high and a
  // low surrogate.
  const std::u16string pieces = u"aÄ日\U0001F600";
  std::u16string text;
  while (text.size() < length) {
    for (char16_t c : pieces) text += c;
  }
  text.resize(length);
  // resize can cut between the two surrogates; then the last unit is a high surrogate and becomes
  // 'z'. Length 4 keeps "aÄ日" plus the high surrogate, which is replaced; length 511 (511 mod 5 =
  // 1) ends on 'a' and needs no change.
  if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u'z';
  return text;
}

// A clip record with every named field off its default and each text non-empty.
PDClipRecord FullClip(int seed) {
  PDClipRecord clip;
  // Starts from what PDInitClipInfo gives, so bytes that no field names are zero, as a loaded
  // record's are.
  PDInitClipInfo(&clip);
  clip.type = 1;
  // The seed changes the begin time and the texts, so two clips always differ; the comparison's
  // clip-order case swaps two clips and needs that difference.
  clip.beginTime = 1.25 + seed;
  clip.length = 7.5;
  clip.physicalBegin = 0.040000000000000001;
  SetText(clip.fileName, u"/media/Ünïcødé clip " + Wide(std::to_string(seed)) + u".mp4");
  SetText(clip.transitionId, u"Fade" + Wide(std::to_string(seed)));
  clip.audioFadeIn = 0.5;
  clip.audioFadeOut = 1.75;
  clip.volume = 150;
  clip.audioMute = -1;
  clip.brightness = -20;
  clip.contrast = 30;
  clip.saturation = 40;
  clip.effectFlags = 0x11;
  clip.deinterlace = 2;
  clip.flipFlags = 3;
  clip.cropPresent = -1;
  clip.crop[0] = 10;
  clip.crop[1] = 20;
  clip.crop[2] = 700;
  clip.crop[3] = 560;
  clip.resizeStyle = 4;
  clip.transitionSeconds = 2;
  clip.waterMark.enabled = 1;
  clip.waterMark.kind = 1;
  SetText(clip.waterMark.imageFile, u"/pictures/logo.png");
  SetText(clip.waterMark.text, u"© Brantwell");
  clip.waterMark.textColor = 0x00FF8040;
  SetText(clip.waterMark.fontName, u"DejaVu Sans");
  clip.waterMark.fontSize = 24;
  clip.waterMark.textStyle = 5;
  clip.waterMark.transparency = 60;
  clip.waterMark.left = 12;
  clip.waterMark.top = 14;
  clip.waterMark.width = 200;
  clip.waterMark.height = 50;
  clip.subtitle.shown = -1;
  clip.subtitle.streamId = 3;
  clip.subtitle.ownStyle = -1;
  SetText(clip.subtitle.fontName, u"Liberation Serif");
  clip.subtitle.fontSize = 18;
  clip.subtitle.textStyle = 2;
  clip.subtitle.textColor = 0x00FFFFFF;
  clip.subtitle.x = 40;
  clip.subtitle.y = 420;
  clip.subtitle.transparency = 10;
  return clip;
}

PDBurnerRecord FullBurner() {
  // Value-initialised, so every byte of the record, reserved ones included, starts at zero.
  PDBurnerRecord burner{};
  SetText(burner.tempFolder, u"/tmp/brantwell work");
  SetText(burner.dvdFolder, u"/home/user/DVD Folder");
  SetText(burner.isoFile, u"/home/user/disc.iso");
  SetText(burner.volumeLabel, u"MY_DISC");
  burner.isoOutput = -1;
  burner.dvdFolderOutput = 0;
  burner.tvStandard = 1;
  burner.aspect = 1;
  burner.discType = 1;
  burner.quality = 2;
  return burner;
}

DvdEncodeParam FullBlock(int seed) {
  DvdEncodeParam block;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&block);
  // Every byte gets (seed * 7 + i) mod 256, so the blocks of different titles differ at every
  // offset: seed 1 gives 7, 8, 9, ... and seed 2 gives 14, 15, 16, ... A change at any offset of
  // the block is then visible after a round trip.
  for (size_t i = 0; i < sizeof block; ++i) bytes[i] = static_cast<uint8_t>(seed * 7 + i);
  // frameRate is set after the byte fill, so that field holds an ordinary double rather than the
  // fill pattern.
  block.frameRate = 30000.0 / 1001.0;
  return block;
}

// What a project holds, to build one in a document and compare one read back.
struct ProjectContent {
  // The same length as `clips`: one encoding block per title, added in order.
  std::vector<DvdEncodeParam> blocks;
  std::vector<std::vector<PDClipRecord>> clips;  // per title
  // Keys are zero-based (title, clip); only the clips listed here get an exact length.
  std::map<std::pair<int, int>, double> transitionLengths;  // exact, by title and clip
  PDBurnerRecord burner{};
  std::u16string menu;
};

// Three titles, the second without clips; a menu with every character XML escapes.
ProjectContent FullContent() {
  ProjectContent content;
  // The second title has no clips, so empty titles must survive a save; only clips (0,0) and (2,0)
  // get exact lengths, so clip (0,1) tests a clip without one.
  content.blocks = {FullBlock(1), FullBlock(2), FullBlock(3)};
  content.clips = {{FullClip(1), FullClip(2)}, {}, {FullClip(3)}};
  content.transitionLengths = {{{0, 0}, 2.5}, {{2, 0}, 0.25}};
  content.burner = FullBurner();
  // Holds CR LF, a tab, both quote kinds, "&", "<", ">" and "]]>", which a writer must escape or
  // keep unit for unit.
  content.menu = u"<menu version=\"1\">\r\n\t<text value='a &amp; b' note=\"<&>\"/>]]>\n</menu>";
  return content;
}

class Document {
 public:
  // The handle is destroyed exactly once, by the destructor; copies are deleted so no second
  // destroy can happen.
  Document() : handle(PDCreateProjDoc()) {}
  ~Document() { PDDestroyProjDoc(handle); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  void Fill(const ProjectContent& content) {
    for (size_t t = 0; t < content.blocks.size(); ++t) {
      // PDAddSlideshow answers the new number of titles, so the addition of zero-based title t
      // answers t + 1. A failed ASSERT returns from Fill only.
      ASSERT_EQ(PDAddSlideshow(handle, &content.blocks[t]), static_cast<int32_t>(t + 1));
      for (const PDClipRecord& clip : content.clips[t]) ASSERT_NE(PDAddClip(handle, static_cast<int32_t>(t), &clip), 0);
    }
    // Lengths are set after every clip is added, because a length is refused for a clip that is
    // not there yet.
    for (const auto& [at, seconds] : content.transitionLengths)
      ASSERT_EQ(PDSetClipTransitionLength(handle, at.first, at.second, seconds), 1);
    ASSERT_EQ(PDSetDvdBurnerParam(handle, &content.burner), 1);
    // An empty menu is never set, so the document keeps no menu and PDGetMenuXml answers 0, as a
    // loaded project without menu text does.
    if (!content.menu.empty()) {
      ASSERT_EQ(PDSetMenuXml(handle, content.menu.c_str()), 1);
    }
  }

  std::u16string Menu() const {
    // A null buffer of size 0 asks for the size, counted in units with the terminator: "<menu/>"
    // answers 8.
    const int32_t size = PDGetMenuXml(handle, nullptr, 0);
    if (size <= 0) return {};
    // Filled with '#' so a terminator the call failed to write shows in the check below.
    std::vector<char16_t> buffer(static_cast<size_t>(size), u'#');
    EXPECT_EQ(PDGetMenuXml(handle, buffer.data(), size), size);
    EXPECT_EQ(buffer.back(), 0);  // the terminator is counted, so the whole text fits
    return std::u16string(buffer.data());
  }

  std::string LastError() const {
    char16_t buffer[1024];
    // At most 1023 units and a terminator come back; each unit outside ASCII turns into '?', so
    // the compared messages must be ASCII, and the tests' error paths are.
    PDGetLastError(handle, buffer, 1024);
    std::string text;
    for (const char16_t* c = buffer; *c; ++c) text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text;
  }

  // Both entry points answer 1 on success. Wide limits the paths to ASCII, which the temporary
  // paths are.
  bool Save(const std::string& path) { return PDSaveToFile(handle, Wide(path).c_str()) == 1; }
  bool Load(const std::string& path) { return PDLoadFromFile(handle, Wide(path).c_str()) == 1; }

  // Expects the document to hold exactly `content`, byte for byte.
  void ExpectContent(const ProjectContent& content) const {
    ASSERT_EQ(PDGetSlideshowCount(handle), static_cast<int32_t>(content.clips.size()));
    for (size_t t = 0; t < content.clips.size(); ++t) {
      ASSERT_EQ(PDGetClipCount(handle, static_cast<int32_t>(t)), static_cast<int32_t>(content.clips[t].size()));
      for (size_t c = 0; c < content.clips[t].size(); ++c) {
        PDClipRecord clip;
        ASSERT_EQ(PDGetClipInfo(handle, static_cast<int32_t>(t), static_cast<int32_t>(c), &clip), 1);
        // The whole record is compared, reserved bytes included, so the expected content must hold
        // zeros where a loaded record holds zeros.
        EXPECT_EQ(std::memcmp(&clip, &content.clips[t][c], sizeof clip), 0) << "clip " << c << " of title " << t;
        double seconds = -1;
        const auto exact = content.transitionLengths.find({int(t), int(c)});
        // 1 when an exact length was set for this clip, 0 when not; the length is then compared
        // with ==, so the file must carry each double exactly.
        EXPECT_EQ(PDGetClipTransitionLength(handle, int32_t(t), int32_t(c), &seconds),
                  exact != content.transitionLengths.end() ? 1 : 0);
        if (exact != content.transitionLengths.end()) {
          EXPECT_EQ(seconds, exact->second);
        }
      }
    }
    PDBurnerRecord burner;
    ASSERT_EQ(PDGetDvdBurnerParam(handle, &burner), 1);
    EXPECT_EQ(std::memcmp(&burner, &content.burner, sizeof burner), 0);
    EXPECT_TRUE(Menu() == content.menu);
  }

  void ExpectEmpty() const {
    EXPECT_EQ(PDGetSlideshowCount(handle), 0);
    EXPECT_EQ(PDGetClipCount(handle, 0), 0);
    // After a refused load the document holds no titles, no clip for title 0, no menu and an
    // all-zero burner record: nothing of the document it held before remains.
    EXPECT_EQ(PDGetMenuXml(handle, nullptr, 0), 0);
    PDBurnerRecord burner;
    PDBurnerRecord zero{};
    PDGetDvdBurnerParam(handle, &burner);
    EXPECT_EQ(std::memcmp(&burner, &zero, sizeof burner), 0);
  }

  uintptr_t handle;
};

// ---------------------------------------------------------------------------------------------
// Round trips.

struct RoundTripCase {
  const char* name;
  // Edits a fresh FullContent before it is saved; each case changes only what it tests.
  std::function<void(ProjectContent&)> change;
};

const RoundTripCase kRoundTrips[] = {
    {"every field set", [](ProjectContent&) {}},
    {"longest texts, non-ASCII and astral",
     [](ProjectContent& p) {
       PDClipRecord& clip = p.clips[0][0];
       // Each text is one unit shorter than its field, the longest SetText accepts: file and the
       // burner's folders 511, transition 63, watermark image and text 1023, fonts 127.
       SetText(clip.fileName, LongText(511));
       SetText(clip.transitionId, LongText(63));
       SetText(clip.waterMark.imageFile, LongText(1023));
       SetText(clip.waterMark.text, LongText(1023));
       SetText(clip.waterMark.fontName, LongText(127));
       SetText(clip.subtitle.fontName, LongText(127));
       SetText(p.burner.tempFolder, LongText(511));
       SetText(p.burner.dvdFolder, LongText(511));
       SetText(p.burner.isoFile, LongText(511));
       SetText(p.burner.volumeLabel, LongText(63));
     }},
    {"control characters, lone surrogates and non-characters",
     [](ProjectContent& p) {
       PDClipRecord& clip = p.clips[0][1];
       // Control characters and lone surrogates cannot be XML characters; the save writes such
       // texts in hexadecimal, and the round trip needs them back unit for unit.
       SetText(clip.fileName, u"/a\x01" u"b\x1F\t\r\n" u"c");
       SetText(clip.transitionId, std::u16string(u"x") + char16_t(0xD800) + u"y");
       SetText(clip.waterMark.text, std::u16string(u"end") + char16_t(0xDC00));
       SetText(clip.waterMark.fontName, std::u16string(1, char16_t(0xFFFE)) + char16_t(0xFFFF));
       SetText(clip.subtitle.fontName, u"\x7F\x85 ok");
       SetText(p.burner.volumeLabel, u"\x02LABEL");
       p.menu = std::u16string(u"<m>") + char16_t(0x0B) + char16_t(0xDBFF) + u"</m>";
     }},
    {"whitespace only, leading and trailing blanks",
     [](ProjectContent& p) {
       // A parser turns literal tab, CR and LF in an attribute value into spaces, so these texts
       // come back only when the writer escapes them; the blanks at both ends must also stay.
       SetText(p.clips[0][0].fileName, u"  /spaced name  ");
       SetText(p.clips[0][0].waterMark.text, u" \t\r\n ");
       SetText(p.burner.isoFile, u"");
       p.menu = u"  \r\n  ";
     }},
    {"signed and unsigned extremes",
     [](ProjectContent& p) {
       PDClipRecord& clip = p.clips[2][0];
       // The extremes of each kind: transitionSeconds takes UINT32_MAX and refuses a sign, the
       // signed fields take INT32_MIN and INT32_MAX, and one byte deep in the encoding block is
       // changed too.
       clip.type = INT32_MIN;
       clip.volume = INT32_MAX;
       clip.brightness = INT32_MIN;
       clip.crop[3] = INT32_MIN;
       clip.transitionSeconds = UINT32_MAX;
       clip.waterMark.textColor = -1;
       clip.subtitle.x = INT32_MIN;
       p.burner.quality = INT32_MIN;
       p.burner.discType = INT32_MAX;
       p.blocks[1].videoBitrate = INT32_MIN;
       p.blocks[1].reserved92[4] = -1;
     }},
    {"doubles with long fractions and at the ends of their range",
     [](ProjectContent& p) {
       PDClipRecord& clip = p.clips[0][0];
       // 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant digits; denorm_min and DBL_MAX
       // test the ends of the range; -0.0 keeps its sign only when written with it, and memcmp
       // tells -0.0 from 0.0.
       clip.beginTime = 0.1 + 0.2;
       clip.length = 1.0 / 3.0;
       clip.physicalBegin = std::numeric_limits<double>::denorm_min();
       clip.audioFadeIn = DBL_MAX;
       clip.audioFadeOut = -0.0;
       p.blocks[0].frameRate = -DBL_MIN;
       p.blocks[2].frameRate = std::numeric_limits<double>::infinity();
     }},
    {"no menu text and no clips at all",
     [](ProjectContent& p) {
       p.menu.clear();
       // With no clips left, the transition lengths must go too, since Fill would otherwise set a
       // length on a clip that is not there and fail.
       p.clips = {{}, {}, {}};
       p.transitionLengths.clear();
     }},
    {"transition lengths with fractions, under a second and whole",
     [](ProjectContent& p) {
       // A length of 0 on a clip whose whole seconds are also 0, a fraction that needs every
       // digit, and a whole number.
       p.transitionLengths = {{{0, 0}, 1.0 / 3.0}, {{0, 1}, 0.0}, {{2, 0}, 2.0}};
       p.clips[0][1].transitionSeconds = 0;
     }},
};

class ProjectRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProjectRoundTrip, SaveAndLoadGiveBackEveryField) {
  TempFolder folder;
  ProjectContent content = FullContent();
  // GetParam().change edits the content before Fill, so the saved project and the expected one are
  // the same object.
  GetParam().change(content);
  Document saved;
  saved.Fill(content);
  ASSERT_TRUE(saved.Save(folder.File("x.kzm"))) << saved.LastError();

  Document loaded;
  // Loaded into a fresh document, so nothing in it can come from the saving one.
  ASSERT_TRUE(loaded.Load(folder.File("x.kzm"))) << loaded.LastError();
  loaded.ExpectContent(content);
  // Saving what was loaded gives the same project again.
  ASSERT_TRUE(loaded.Save(folder.File("again.kzm")));
  // PDCompareXmlDocs answers 0 for the same project, so the second save must hold the same content
  // as the first.
  EXPECT_EQ(PDCompareXmlDocs(Wide(folder.File("x.kzm")).c_str(), Wide(folder.File("again.kzm")).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                           // Test names may hold only letters and digits: "every field set"
                           // becomes "everyfieldset".
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(ProjectDoc, BytesNoFieldNamesComeBackAsInitMakesThem) {
  TempFolder folder;
  ProjectContent content = FullContent();
  PDClipRecord& clip = content.clips[0][0];
  // Bytes that no field names are set before the save; the reader gives zeros there, as
  // PDInitClipInfo makes them.
  clip.reserved4[0] = 0x55;
  clip.waterMark.reserved1008 = 7;
  clip.subtitle.unused118[3] = 9;
  SetText(clip.fileName, u"/short");
  // "/short" takes units 0-5 with its terminator at 6, so unit 10 is past the terminator and is
  // not kept.
  clip.fileName[10] = u'!';  // past the terminator
  content.burner.reservedC88 = 3;
  Document saved;
  saved.Fill(content);
  ASSERT_TRUE(saved.Save(folder.File("x.kzm")));

  Document loaded;
  ASSERT_TRUE(loaded.Load(folder.File("x.kzm")));
  // The expected record is the saved one with exactly those bytes zeroed; memcmp over the whole
  // record then proves that nothing else changed.
  PDClipRecord expected = content.clips[0][0];
  std::memset(expected.reserved4, 0, sizeof expected.reserved4);
  expected.waterMark.reserved1008 = 0;
  expected.subtitle.unused118[3] = 0;
  expected.fileName[10] = 0;
  PDClipRecord read;
  ASSERT_EQ(PDGetClipInfo(loaded.handle, 0, 0, &read), 1);
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
  PDBurnerRecord burner;
  PDGetDvdBurnerParam(loaded.handle, &burner);
  EXPECT_EQ(burner.reservedC88, 0);
}

TEST(ProjectDoc, TextsXmlCannotCarryAreWrittenAsMarkedHexUnits) {
  TempFolder folder;
  ProjectContent content = FullContent();
  // A single control character makes the whole file name go out in hexadecimal.
  SetText(content.clips[0][0].fileName, u"/a\x01" u"b");
  Document saved;
  saved.Fill(content);
  ASSERT_TRUE(saved.Save(folder.File("x.kzm")));
  const std::string text = ReadBytes(folder.File("x.kzm"));
  // Four hex digits per UTF-16 unit: "/", "a", 0x01, "b" give 002F 0061 0001 0062, and the hex
  // attribute names the field written that way.
  EXPECT_NE(text.find("file=\"002F006100010062\""), std::string::npos);
  EXPECT_NE(text.find("hex=\"file\""), std::string::npos);
  // rfind(..., 0) == 0 means the file starts with the declaration, a newline and the root with
  // format 1.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrantwellProject format=\"1\">", 0), 0u);
}

// ---------------------------------------------------------------------------------------------
// Comparison.

// One byte of each named field, by its offset in its record.
struct FieldAt {
  // name is reported when a change is missed; offset is that of the field's first byte in its
  // record.
  const char* name;
  size_t offset;
};

// Each comparison case flips the low bit of one field's first byte, so even the smallest change to
// any named clip field must make the projects differ.
const FieldAt kClipFieldOffsets[] = {
    {"type", offsetof(PDClipRecord, type)},
    {"begin", offsetof(PDClipRecord, beginTime)},
    {"length", offsetof(PDClipRecord, length)},
    {"physicalBegin", offsetof(PDClipRecord, physicalBegin)},
    {"file", offsetof(PDClipRecord, fileName)},
    {"transition", offsetof(PDClipRecord, transitionId)},
    {"fadeIn", offsetof(PDClipRecord, audioFadeIn)},
    {"fadeOut", offsetof(PDClipRecord, audioFadeOut)},
    {"volume", offsetof(PDClipRecord, volume)},
    {"mute", offsetof(PDClipRecord, audioMute)},
    {"brightness", offsetof(PDClipRecord, brightness)},
    {"contrast", offsetof(PDClipRecord, contrast)},
    {"saturation", offsetof(PDClipRecord, saturation)},
    {"effects", offsetof(PDClipRecord, effectFlags)},
    {"deinterlace", offsetof(PDClipRecord, deinterlace)},
    {"flip", offsetof(PDClipRecord, flipFlags)},
    {"cropPresent", offsetof(PDClipRecord, cropPresent)},
    {"crop.left", offsetof(PDClipRecord, crop) + 0},
    {"crop.top", offsetof(PDClipRecord, crop) + 4},
    {"crop.right", offsetof(PDClipRecord, crop) + 8},
    {"crop.bottom", offsetof(PDClipRecord, crop) + 12},
    {"resize", offsetof(PDClipRecord, resizeStyle)},
    {"transitionSeconds", offsetof(PDClipRecord, transitionSeconds)},
    {"watermark.enabled", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, enabled)},
    {"watermark.kind", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, kind)},
    {"watermark.image", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, imageFile)},
    {"watermark.text", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, text)},
    {"watermark.colour", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, textColor)},
    {"watermark.font", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, fontName)},
    {"watermark.fontSize", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, fontSize)},
    {"watermark.style", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, textStyle)},
    {"watermark.transparency", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, transparency)},
    {"watermark.left", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, left)},
    {"watermark.top", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, top)},
    {"watermark.width", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, width)},
    {"watermark.height", offsetof(PDClipRecord, waterMark) + offsetof(PDWaterMark, height)},
    {"subtitle.shown", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, shown)},
    {"subtitle.stream", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, streamId)},
    {"subtitle.ownStyle", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, ownStyle)},
    {"subtitle.font", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, fontName)},
    {"subtitle.fontSize", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, fontSize)},
    {"subtitle.style", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, textStyle)},
    {"subtitle.colour", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, textColor)},
    {"subtitle.x", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, x)},
    {"subtitle.y", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, y)},
    {"subtitle.transparency", offsetof(PDClipRecord, subtitle) + offsetof(PDSubtitle, transparency)},
};

// tempFolder is not listed: the comparison is expected to ignore it (checked separately below).
const FieldAt kBurnerFieldOffsets[] = {
    {"dvdFolder", offsetof(PDBurnerRecord, dvdFolder)},
    {"isoFile", offsetof(PDBurnerRecord, isoFile)},        {"volumeLabel", offsetof(PDBurnerRecord, volumeLabel)},
    {"iso", offsetof(PDBurnerRecord, isoOutput)},          {"dvdFolderOutput", offsetof(PDBurnerRecord, dvdFolderOutput)},
    {"tvStandard", offsetof(PDBurnerRecord, tvStandard)},  {"aspect", offsetof(PDBurnerRecord, aspect)},
    {"discType", offsetof(PDBurnerRecord, discType)},      {"quality", offsetof(PDBurnerRecord, quality)},
};

class ProjectCompare : public ::testing::Test {
 protected:
  // Saves `content` and answers PDCompareXmlDocs against the unchanged project.
  int32_t CompareWithBase(const ProjectContent& content) {
    Document document;
    document.Fill(content);
    EXPECT_TRUE(document.Save(folder.File("changed.kzm")));
    return PDCompareXmlDocs(Wide(base).c_str(), Wide(folder.File("changed.kzm")).c_str());
  }
  void SetUp() override {
    Document document;
    document.Fill(FullContent());
    ASSERT_TRUE(document.Save(base));
  }
  TempFolder folder;
  // Initialised after `folder`, which is declared first, so the folder exists when this name is
  // built.
  std::string base = folder.File("base.kzm");
};

TEST_F(ProjectCompare, TheSameProjectSavedTwiceIsTheSame) {
  EXPECT_EQ(CompareWithBase(FullContent()), 0);
  // Content counts, not bytes: attributes in another order and other indentation are the same.
  std::string text = ReadBytes(base);
  // The burner's first attribute is moved after the others, an unknown attribute and a line break
  // are put in its place, and the file must still compare equal to the one it came from.
  const std::string from = "<Burner tempFolder=\"/tmp/brantwell work\" ";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "<Burner\n    future=\"ignored\" ");
  // Inserted before the first "isoFile=", which only the burner element has.
  text.replace(text.find("isoFile="), 0, "tempFolder=\"/tmp/brantwell work\" ");
  WriteBytes(folder.File("reordered.kzm"), text);
  EXPECT_EQ(PDCompareXmlDocs(Wide(base).c_str(), Wide(folder.File("reordered.kzm")).c_str()), 0);
}

TEST_F(ProjectCompare, AnyOneChangedFieldDiffers) {
  for (const FieldAt& field : kClipFieldOffsets) {
    ProjectContent content = FullContent();
    // Changes the clip of the third title, whose only clip is clips[2][0].
    reinterpret_cast<uint8_t*>(&content.clips[2][0])[field.offset] ^= 1;
    EXPECT_NE(CompareWithBase(content), 0) << field.name;
  }
  for (const FieldAt& field : kBurnerFieldOffsets) {
    ProjectContent content = FullContent();
    reinterpret_cast<uint8_t*>(&content.burner)[field.offset] ^= 1;
    EXPECT_NE(CompareWithBase(content), 0) << field.name;
  }
  // The temporary folder is the saving computer's setting, not a part of the project.
  ProjectContent elsewhere = FullContent();
  // Another temporary folder compares equal: that folder is not part of what PDCompareXmlDocs
  // compares.
  SetText(elsewhere.burner.tempFolder, u"/home/another/.cache/BrantwellTemp/");
  EXPECT_EQ(CompareWithBase(elsewhere), 0) << "temporary folder";
  // Every fourth byte of the second title's block is changed in turn; each change must make the
  // projects differ.
  for (size_t offset = 0; offset < sizeof(DvdEncodeParam); offset += 4) {
    ProjectContent content = FullContent();
    reinterpret_cast<uint8_t*>(&content.blocks[1])[offset] ^= 1;
    EXPECT_NE(CompareWithBase(content), 0) << "encoding block offset " << offset;
  }
  ProjectContent menu = FullContent();
  // A single trailing space in the menu counts: the menu is compared as text.
  menu.menu += u" ";
  EXPECT_NE(CompareWithBase(menu), 0) << "menu";
  ProjectContent longer = FullContent();
  // 2.5000000000000004 is the next double above 2.5, so the exact length is compared exactly, not
  // rounded.
  longer.transitionLengths[{0, 0}] = 2.5000000000000004;
  EXPECT_NE(CompareWithBase(longer), 0) << "exact transition length";
  ProjectContent wholeOnly = FullContent();
  wholeOnly.transitionLengths.erase({0, 0});
  EXPECT_NE(CompareWithBase(wholeOnly), 0) << "exact transition length left out";
  ProjectContent moved = FullContent();
  // Swapping the two clips of the first title changes their order only, and order counts.
  std::swap(moved.clips[0][0], moved.clips[0][1]);
  EXPECT_NE(CompareWithBase(moved), 0) << "clip order";
  ProjectContent fewer = FullContent();
  fewer.blocks.pop_back();
  fewer.clips.pop_back();
  fewer.transitionLengths.erase({2, 0});
  EXPECT_NE(CompareWithBase(fewer), 0) << "a title less";
}

TEST_F(ProjectCompare, AnUnreadableFileDiffers) {
  WriteBytes(folder.File("garbage.kzm"), "not a project");
  // Text that is no project never compares equal to one.
  EXPECT_NE(PDCompareXmlDocs(Wide(base).c_str(), Wide(folder.File("garbage.kzm")).c_str()), 0);
  // A missing file compared with itself answers nonzero: an unreadable file is never the same as
  // anything.
  EXPECT_NE(PDCompareXmlDocs(Wide(folder.File("missing.kzm")).c_str(), Wide(folder.File("missing.kzm")).c_str()), 0);
}

// ---------------------------------------------------------------------------------------------
// Files that are refused.

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // When the fixture lacks `from`, the answer is a text that is no project, so the case fails
  // showing this message in the error instead of passing on an unchanged, valid file.
  const size_t at = text.find(from);
  if (at == std::string::npos) return "(fixture does not contain " + from + ")";
  return text.replace(at, from.size(), to);
}

struct DamagedCase {
  const char* name;
  std::function<std::string(const std::string&)> damage;
  // Only this part has to appear in the error, after the "'PATH' is damaged: " prefix.
  const char* message;  // a part of the error text
};

// `valid` with its titles replaced by `count` titles, each with the first title's encoding block.
std::string TitlesOf(const std::string& valid, int count) {
  // The first <Encoding .../> element, up to and including "/>", becomes the only content of each
  // new title, so these titles have no clips.
  const size_t start = valid.find("<Encoding ");
  const std::string title = "<Title>" + valid.substr(start, valid.find("/>", start) + 2 - start) + "</Title>";
  std::string text = valid.substr(0, valid.find("<Title"));
  for (int i = 0; i < count; ++i) text += title;
  // Keeps what comes before the first "<Title" and after the last "</Title>" (8 characters long),
  // so the burner and the menu stay.
  return text + valid.substr(valid.rfind("</Title>") + 8);
}

// One more title than a DVD holds.
std::string ManyTitles(const std::string& valid) { return TitlesOf(valid, 100); }

// Each case edits a valid save; its message shows where the reader reports the damage.
const DamagedCase kDamaged[] = {
    {"empty", [](const std::string&) { return std::string(); }, "the file is empty"},
    {"garbage", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe garbage", 16); }, "line 1, column 1:"},
    {"truncated early", [](const std::string& v) { return v.substr(0, 60); }, "line 2, column"},
    {"truncated in a clip", [](const std::string& v) { return v.substr(0, v.find("<Watermark") + 20); }, ", column"},
    {"truncated before the end", [](const std::string& v) { return v.substr(0, v.size() - 8); }, ", column"},
    {"wrong root", [](const std::string&) { return std::string("<Project format=\"1\"/>"); },
     "line 1: the root element is not <BrantwellProject>"},
    {"no format", [](const std::string& v) { return Replace(v, " format=\"1\"", ""); }, "the project has no format"},
    {"file missing", [](const std::string& v) { return Replace(v, "file=\"/media/", "name=\"/media/"); },
     "clip 1 of title 1 has no file"},
    {"no burner", [](const std::string& v) { return Replace(v, "<Burner ", "<Burned "); }, "the project has no Burner"},
    {"no encoding block", [](const std::string& v) { return Replace(v, "<Encoding ", "<Encodink "); },
     "title 1 has no Encoding"},
    {"no watermark", [](const std::string& v) { return Replace(v, "<Watermark ", "<Watermork "); },
     "clip 1 of title 1 has no Watermark"},
    {"not a number", [](const std::string& v) { return Replace(v, "volume=\"150\"", "volume=\"loud\""); },
     "volume=\"loud\" of clip 1 of title 1 is not a 32-bit integer"},
    {"number out of range", [](const std::string& v) { return Replace(v, "volume=\"150\"", "volume=\"2147483648\""); },
     "is not a 32-bit integer"},
    {"signed transition length", [](const std::string& v) { return Replace(v, "seconds=\"2\"", "seconds=\"-2\""); },
     "seconds=\"-2\" of the transition of clip 1 of title 1 is not an unsigned 32-bit integer"},
    {"negative exact transition length",
     [](const std::string& v) { return Replace(v, "seconds=\"2\" length=\"2.5\"", "seconds=\"2\" length=\"-2.5\""); },
     "length=\"-2.5\" of the transition of clip 1 of title 1 is not a length in seconds"},
    {"exact transition length not finite",
     [](const std::string& v) { return Replace(v, "seconds=\"2\" length=\"2.5\"", "seconds=\"2\" length=\"inf\""); },
     "is not a length in seconds"},
    {"program folder not a folder",
     [](const std::string& v) { return Replace(v, "<Menu programFolder=\"", "<Menu programFolder=\"relative/"); },
     "of the menu is not a folder"},
    {"double with trailing text", [](const std::string& v) { return Replace(v, "length=\"7.5\"", "length=\"7.5s\""); },
     "is not a number"},
    {"text too long",
     [](const std::string& v) { return Replace(v, "file=\"/media/", "file=\"/" + std::string(511, 'x')); },
     "file of clip 1 of title 1 is longer than 511 characters"},
    {"bad hex", [](const std::string& v) { return Replace(v, "<Burner ", "<Burner hex=\"volumeLabel\" "); },
     "volumeLabel of the burner settings is not UTF-16 units in hexadecimal"},
    {"document type",
     [](const std::string& v) { return Replace(v, "<BrantwellProject", "<!DOCTYPE BrantwellProject [<!ENTITY e \"x\">]>\n<BrantwellProject"); },
     "a project carries no document type"},
    {"external entity",
     [](const std::string& v) {
       // Only "is damaged" is asked for: the file must be refused, whatever reason is given.
       return Replace(Replace(v, "<BrantwellProject", "<!DOCTYPE BrantwellProject [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n<BrantwellProject"),
                      "<Menu>", "<Menu>&e;");
     },
     "is damaged"},
    {"long encoding name",
     [](const std::string& v) {
       // The quoted declaration is shortened to "xxx...", so the message stays short (checked
       // below against the path's length plus 400).
       return "<?xml version=\"1.0\" encoding=\"" + std::string(5000, 'x') + "\"?>\n" + v.substr(v.find("<BrantwellProject"));
     },
     "xxx..."},
    {"too many titles", ManyTitles, "the project has more than 99 titles (a DVD holds at most 99)"},
};

class DamagedProject : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedProject, IsRefusedWithWhatAndWhereAndLeavesTheDocumentEmpty) {
  TempFolder folder;
  Document saved;
  saved.Fill(FullContent());
  ASSERT_TRUE(saved.Save(folder.File("good.kzm")));
  const std::string path = folder.File("x.kzm");
  WriteBytes(path, GetParam().damage(ReadBytes(folder.File("good.kzm"))));

  Document document;
  // The first load fills the document, so the refused load must also empty what was there before.
  ASSERT_TRUE(document.Load(folder.File("good.kzm")));  // not empty before
  EXPECT_FALSE(document.Load(path));
  const std::string error = document.LastError();
  // rfind at position 0: the error begins with the quoted path and "is damaged".
  EXPECT_EQ(error.rfind("'" + path + "' is damaged: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  // What the file holds is quoted at a length a message box can show.
  EXPECT_LT(error.size(), path.size() + 400) << error;
  document.ExpectEmpty();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedProject, ::testing::ValuesIn(kDamaged), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
});

TEST(ProjectDoc, TooManyClipsInATitleAreRefused) {
  TempFolder folder;
  Document saved;
  saved.Fill(FullContent());
  ASSERT_TRUE(saved.Save(folder.File("good.kzm")));
  const std::string valid = ReadBytes(folder.File("good.kzm"));
  // The whole first clip of title 1, from "<Clip " to the end of "</Clip>" (7 characters).
  const size_t start = valid.find("<Clip ");
  const size_t end = valid.find("</Clip>", start) + 7;
  std::string clips;
  // PD_MAX_CLIPS + 1 copies replace the first clip; the second clip stays, so title 1 holds two
  // clips more than the limit the message names.
  for (int i = 0; i <= PD_MAX_CLIPS; ++i) clips += valid.substr(start, end - start);
  WriteBytes(folder.File("x.kzm"), valid.substr(0, start) + clips + valid.substr(end));
  Document document;
  EXPECT_FALSE(document.Load(folder.File("x.kzm")));
  EXPECT_NE(document.LastError().find("title 1 has more than 10000 clips"), std::string::npos) << document.LastError();
  document.ExpectEmpty();
}

TEST(ProjectDoc, AProjectOfAsManyTitlesAsADvdHoldsIsRead) {
  TempFolder folder;
  Document saved;
  saved.Fill(FullContent());
  ASSERT_TRUE(saved.Save(folder.File("good.kzm")));
  // Exactly 99 titles are read, the count at which ManyTitles' 100 is refused.
  WriteBytes(folder.File("x.kzm"), TitlesOf(ReadBytes(folder.File("good.kzm")), 99));
  Document document;
  ASSERT_TRUE(document.Load(folder.File("x.kzm"))) << document.LastError();
  EXPECT_EQ(PDGetSlideshowCount(document.handle), 99);
}

TEST(ProjectDoc, ANewerFormatIsRefusedAndLaterAdditionsOfOursAreIgnored) {
  TempFolder folder;
  Document saved;
  saved.Fill(FullContent());
  ASSERT_TRUE(saved.Save(folder.File("good.kzm")));
  const std::string valid = ReadBytes(folder.File("good.kzm"));

  WriteBytes(folder.File("x.kzm"), Replace(valid, "format=\"1\"", "format=\"2\""));
  Document newer;
  EXPECT_FALSE(newer.Load(folder.File("x.kzm")));
  // A newer format gets its own message, naming both formats, instead of "is damaged".
  EXPECT_EQ(newer.LastError(), "'" + folder.File("x.kzm") +
                                   "' was saved by a newer version of Brantwell (project format 2); this version "
                                   "reads format 1");
  newer.ExpectEmpty();

  // An unknown attribute, an unknown element between the titles and the burner, and an unknown
  // element inside a title are all skipped: the project reads as if they were absent.
  std::string extended = Replace(valid, "<Clip ", "<Clip rating=\"5\" ");
  extended = Replace(extended, "<Burner ", "<Chapters count=\"3\"><Chapter at=\"1.5\"/></Chapters>\n<Burner ");
  extended = Replace(extended, "</Title>", "<Notes>text</Notes></Title>");
  WriteBytes(folder.File("later.kzm"), extended);
  Document later;
  ASSERT_TRUE(later.Load(folder.File("later.kzm"))) << later.LastError();
  later.ExpectContent(FullContent());
}

// ---------------------------------------------------------------------------------------------
// Saving.

TEST(ProjectDoc, SaveReplacesTheFileWholeAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.File("x.kzm");
  // Longer than the saved project, so a write in place that did not truncate would leave old bytes
  // at the end and the load would fail.
  WriteBytes(path, std::string(100000, 'o'));  // longer than the project: nothing of it may stay
  chmod(path.c_str(), 0640);
  Document document;
  document.Fill(FullContent());
  ASSERT_TRUE(document.Save(path));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The replaced file keeps the 0640 it had, not the mode a new file would get.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  Document loaded;
  ASSERT_TRUE(loaded.Load(path));
  loaded.ExpectContent(FullContent());
  // One entry: no temporary file remains beside the project.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ProjectDoc, SaveIntoAMissingFolderFailsAndSaysWhy) {
  TempFolder folder;
  Document document;
  document.Fill(FullContent());
  const std::string path = folder.File("no such folder/x.kzm");
  EXPECT_FALSE(document.Save(path));
  // The reason after the path is the system's text for the error.
  EXPECT_EQ(document.LastError(), "cannot save '" + path + "': No such file or directory");
  EXPECT_FALSE(document.Save(""));
  // An empty path is refused before anything is tried.
  EXPECT_EQ(document.LastError(), "cannot save a project without a file name");
  Document reader;
  EXPECT_FALSE(reader.Load(folder.File("missing.kzm")));
  EXPECT_EQ(reader.LastError(), "cannot open '" + folder.File("missing.kzm") + "': No such file or directory");
}

// A save onto a full file system: a small tmpfs in a private mount namespace (a child process
// makes it, so the test process keeps its own mounts). The save must fail, say so, leave the
// old file byte-equal and leave no temporary file behind.
TEST(ProjectDoc, SaveOntoAFullFileSystemLeavesTheOldFileUntouched) {
  TempFolder folder;
  const std::string mountPoint = folder.File("small");
  ASSERT_TRUE(fs::create_directory(mountPoint));
  // The mounts are made in a child so the test process keeps its own namespace; the child reports
  // only through its exit code.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    int flags = CLONE_NEWNS;
    // An unprivileged process may make a mount namespace only inside a new user namespace.
    if (uid != 0) flags |= CLONE_NEWUSER;  // root needs no user namespace for its own mounts
    if (unshare(flags) != 0) _exit(10);
    if (uid != 0) {
      // The kernel accepts a gid_map from an unprivileged process only after setgroups is denied;
      // the maps then make this user root inside the namespace, which mounting needs.
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Makes every mount private first, so the tmpfs mounted next does not reach the parent's
    // namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(11);
    // 64 KiB: small enough to fill in a few writes.
    if (mount("none", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(12);
    const std::string path = mountPoint + "/x.kzm";
    const std::string old = "old project bytes\n";
    // The old file is written before the filler, so it has its blocks.
    WriteBytes(path, old);
    {
      // Fill the file system to the last block.
      std::ofstream filler(mountPoint + "/filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), block.size())) filler.flush();
    }
    Document document;
    document.Fill(FullContent());
    // A menu of 20000 units makes the project larger than any space left after the filler.
    PDSetMenuXml(document.handle, std::u16string(20000, u'm').c_str());
    if (document.Save(path)) _exit(13);
    if (document.LastError() != "cannot save '" + path + "': No space left on device") _exit(14);
    if (ReadBytes(path) != old) _exit(15);
    // Two entries, x.kzm and filler: the save's temporary file is gone.
    if (std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()) != 2) _exit(16);
    // _exit skips destructors and exit handlers, so the child removes no folder and runs nothing
    // of the test framework.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails when the child ended by a signal and never reached an exit code.
  ASSERT_TRUE(WIFEXITED(status));
  // 10-12: the namespace or the tmpfs could not be made; 13: the save succeeded; 14: the error
  // text is not the one expected; 15: the old file changed; 16: a temporary file was left.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Saving through a symbolic link replaces the file it leads to, beside that file, and keeps the
// link; a chain of links and a relative link lead the same way.
TEST(ProjectDoc, SaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
  TempFolder folder;
  fs::create_directory(folder.File("real"));
  fs::create_directory(folder.File("links"));
  const std::string real = folder.File("real/project.kzm");
  WriteBytes(real, "old");
  // A relative link, resolved from the links folder; the second link is absolute and leads to the
  // first, making a chain of two.
  fs::create_symlink("../real/project.kzm", folder.File("links/first.kzm"));
  fs::create_symlink(folder.File("links/first.kzm"), folder.File("links/second.kzm"));
  for (const char* link : {"links/first.kzm", "links/second.kzm"}) {
    Document document;
    document.Fill(FullContent());
    // The menu holds the link's name, so loading the real file shows which save wrote it.
    PDSetMenuXml(document.handle, Wide(link).c_str());
    ASSERT_TRUE(document.Save(folder.File(link))) << document.LastError();
    EXPECT_TRUE(fs::is_symlink(folder.File(link))) << link;
    Document loaded;
    ASSERT_TRUE(loaded.Load(real));
    EXPECT_EQ(loaded.Menu(), Wide(link));
  }
  // The save left the relative link's text as it was.
  EXPECT_EQ(fs::read_symlink(folder.File("links/first.kzm")), "../real/project.kzm");
  // One entry in the real folder: the file was replaced beside itself and no temporary file
  // remains; the links folder still holds just its two links.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("real")), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("links")), fs::directory_iterator()), 2);

  // A link to nothing yet makes its target.
  fs::create_symlink("made.kzm", folder.File("real/dangling.kzm"));
  Document document;
  document.Fill(FullContent());
  ASSERT_TRUE(document.Save(folder.File("real/dangling.kzm"))) << document.LastError();
  EXPECT_TRUE(fs::is_symlink(folder.File("real/dangling.kzm")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.File("real/made.kzm"))));
}

// A read-only project is not replaced: the save fails naming it, directly or through a link.
TEST(ProjectDoc, AReadOnlyProjectIsRefusedAndKeptAsItWas) {
  TempFolder folder;
  const std::string path = folder.File("kept.kzm");
  WriteBytes(path, "old bytes");
  // The save is refused because no write bit is set, even for a process that could rename over the
  // file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  fs::create_symlink(path, folder.File("link.kzm"));
  Document document;
  document.Fill(FullContent());
  EXPECT_FALSE(document.Save(path));
  EXPECT_EQ(document.LastError(), "cannot save '" + path + "': it is read-only");
  EXPECT_FALSE(document.Save(folder.File("link.kzm")));
  // Through the link, the message names the link and then the read-only file it leads to.
  EXPECT_EQ(document.LastError(), "cannot save '" + folder.File("link.kzm") + "': '" + path + "' is read-only");
  EXPECT_EQ(ReadBytes(path), "old bytes");
  // Two entries, the file and the link: no temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// The process id of a process that has ended (started and waited for here).
pid_t EndedProcess() {
  const pid_t child = fork();
  // The child ends at once; once waitpid reaps it, its process id names no running process unless
  // the system reuses it.
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// A save killed between writing its temporary file and renaming it leaves ".NAME.PID.N.tmp"
// beside the project. The next save or open of that project removes those whose process no
// longer runs (this process's own too, when it is not writing them), and nothing else: not
// another project's, not a running writer's (another copy of the program), not a name of
// another shape, not a folder or a link.
TEST(ProjectDoc, SaveAndOpenRemoveWhatSavesThatNeverFinishedLeftOfTheProject) {
  TempFolder folder;
  const std::string project = folder.File("Urlaub 2026.kzm");
  {
    Document document;
    document.Fill(FullContent());
    ASSERT_TRUE(document.Save(project)) << document.LastError();
  }
  // getppid names a process that runs while the test does, standing for another writer of the same
  // project.
  const std::string ended = std::to_string(EndedProcess()), running = std::to_string(getppid()),
                    self = std::to_string(getpid());
  // Equal ids would demand that one leftover be both removed and kept.
  ASSERT_NE(ended, running);
  struct Leftover {
    std::string name;
    bool removed;
    enum class Kind { File, Folder, Link } kind = Kind::File;
  };
  // Only the exact ".NAME.PID.N.tmp" shape with a PID that no longer runs, or this process's own,
  // is removed; another name, another shape, a PID of 0, a running PID, a folder or a link is
  // kept.
  const std::vector<Leftover> leftovers = {
      {".Urlaub 2026.kzm." + ended + ".0.tmp", true},
      {".Urlaub 2026.kzm." + ended + ".17.tmp", true},
      {".Urlaub 2026.kzm." + self + ".999999.tmp", true},
      {".Urlaub 2026.kzm." + running + ".3.tmp", false},
      {".Other.kzm." + ended + ".0.tmp", false},
      {".Urlaub.kzm." + ended + ".0.tmp", false},
      {".Urlaub 2026.kzm.x." + ended + ".0.tmp", false},
      {"Urlaub 2026.kzm." + ended + ".0.tmp", false},
      {".Urlaub 2026.kzm." + ended + ".0.tmp.kept", false},
      {".Urlaub 2026.kzm." + ended + ".tmp", false},
      {".Urlaub 2026.kzm." + ended + ".1.2.tmp", false},
      {".Urlaub 2026.kzm.-" + ended + ".0.tmp", false},
      {".Urlaub 2026.kzm.0.0.tmp", false},
      {".Urlaub 2026.kzm." + ended + ".4.tmp", false, Leftover::Kind::Folder},
      {".Urlaub 2026.kzm." + ended + ".5.tmp", false, Leftover::Kind::Link},
  };
  const std::string linked = folder.File("linked");
  // Both a save and an open must remove the leftovers; each pass first puts back what the last
  // pass removed.
  for (const char* step : {"save", "open"}) {
    SCOPED_TRACE(step);
    WriteBytes(linked, "the file a link names");
    for (const Leftover& leftover : leftovers) {
      const std::string path = folder.File(leftover.name);
      // symlink_status counts a link as present even when its target is gone, so an existing link
      // is not made twice.
      if (fs::exists(fs::symlink_status(path))) continue;
      if (leftover.kind == Leftover::Kind::Folder)
        fs::create_directory(path);
      else if (leftover.kind == Leftover::Kind::Link)
        fs::create_symlink(linked, path);
      else
        WriteBytes(path, "half a project");
    }
    Document document;
    if (std::string(step) == "save") {
      document.Fill(FullContent());
      ASSERT_TRUE(document.Save(project)) << document.LastError();
    } else {
      ASSERT_TRUE(document.Load(project)) << document.LastError();
    }
    for (const Leftover& leftover : leftovers)
      EXPECT_EQ(fs::exists(fs::symlink_status(folder.File(leftover.name))), !leftover.removed) << leftover.name;
    // The link leftover leads to this file, whose content must stay: removing leftovers never
    // follows a link.
    EXPECT_EQ(ReadBytes(linked), "the file a link names");
  }
}

// What a project names may be anything: only a regular file is read, and nothing waits on a
// FIFO or reads a device without end.
TEST(ProjectDoc, OnlyARegularFileIsReadAsAProject) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo.kzm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A link to a device: open follows it, and the check on the opened descriptor refuses it.
  fs::create_symlink("/dev/zero", folder.File("zero.kzm"));
  fs::create_directory(folder.File("folder.kzm"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {fifo, "it is not a file"},
      {"/dev/zero", "it is not a file"},
      {folder.File("zero.kzm"), "it is not a file"},
      {folder.File("folder.kzm"), "it is a folder"},
  };
  for (const auto& c : cases) {
    Document document;
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto loaded = platform::testing::UnlessItWaitsOn(fifo, [&] { return document.Load(c.path); });
    // An empty answer means the helper found the call waiting on the FIFO; the case is then left
    // unchecked.
    if (!loaded) continue;
    EXPECT_FALSE(*loaded) << c.path;
    // The reason comes from what the opened descriptor names, after the file is opened without
    // waiting.
    EXPECT_EQ(document.LastError(), "cannot open '" + c.path + "': " + c.reason);
    // A path that is not a file never compares equal, not even to itself.
    EXPECT_NE(PDCompareXmlDocs(Wide(c.path).c_str(), Wide(c.path).c_str()), 0) << c.path;
  }
}

// ---------------------------------------------------------------------------------------------
// The entries' own rules.

TEST(ProjectDoc, RecordsWithUnterminatedTextsOrUnknownTitlesAreRefused) {
  Document document;
  DvdEncodeParam block = FullBlock(1);
  PDClipRecord clip = FullClip(1);
  // Titles in messages count from 1: index 0 is "title 1", and there is no title yet.
  EXPECT_EQ(PDAddClip(document.handle, 0, &clip), 0);
  EXPECT_EQ(document.LastError(), "there is no title 1 to add a clip to");
  ASSERT_EQ(PDAddSlideshow(document.handle, &block), 1);
  // A null encoding block adds no title and answers 0.
  EXPECT_EQ(PDAddSlideshow(document.handle, nullptr), 0);
  // Every unit of the 64-unit field is 'x', so the text has no terminator and the clip is refused;
  // the clip count stays 0.
  std::fill(std::begin(clip.transitionId), std::end(clip.transitionId), u'x');
  EXPECT_EQ(PDAddClip(document.handle, 0, &clip), 0);
  EXPECT_EQ(document.LastError(), "the transition of clip 1 of title 1 does not end within its 64 characters");
  EXPECT_EQ(PDGetClipCount(document.handle, 0), 0);
  PDBurnerRecord burner = FullBurner();
  std::fill(std::begin(burner.volumeLabel), std::end(burner.volumeLabel), u'L');
  EXPECT_EQ(PDSetDvdBurnerParam(document.handle, &burner), 0);
  // One unit over PD_MAX_MENU_UNITS is refused.
  EXPECT_NE(PDSetMenuXml(document.handle, std::u16string(PD_MAX_MENU_UNITS + 1, u'x').c_str()), 1);

  // An unknown clip gives the defaults, never what the buffer held.
  PDClipRecord read = FullClip(2);
  PDClipRecord defaults;
  PDInitClipInfo(&defaults);
  EXPECT_EQ(PDGetClipInfo(document.handle, 0, 5, &read), 0);
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);
}

// A transition's exact length is written beside its whole seconds, which an older version
// reads; a project of such a version has whole seconds only, and the exact length is absent.
TEST(ProjectDoc, ATransitionKeepsItsExactLengthBesideTheWholeSeconds) {
  TempFolder folder;
  Document saved;
  saved.Fill(FullContent());
  ASSERT_TRUE(saved.Save(folder.File("x.kzm")));
  const std::string text = ReadBytes(folder.File("x.kzm"));
  // The first clip has an exact length, written beside its whole seconds; the second has none, and
  // its element has no length attribute.
  EXPECT_NE(text.find("<Transition id=\"Fade1\" seconds=\"2\" length=\"2.5\"/>"), std::string::npos);
  EXPECT_NE(text.find("<Transition id=\"Fade2\" seconds=\"2\"/>"), std::string::npos);

  // Without the length attribute the clip keeps only its whole seconds, and no exact length is
  // reported.
  WriteBytes(folder.File("older.kzm"), Replace(text, " length=\"2.5\"", ""));
  Document older;
  ASSERT_TRUE(older.Load(folder.File("older.kzm"))) << older.LastError();
  double seconds = -1;
  EXPECT_EQ(PDGetClipTransitionLength(older.handle, 0, 0, &seconds), 0);
  // A clip without a length leaves the output untouched.
  EXPECT_EQ(seconds, -1);
  PDClipRecord clip;
  ASSERT_EQ(PDGetClipInfo(older.handle, 0, 0, &clip), 1);
  EXPECT_EQ(clip.transitionSeconds, 2u);

  // Only a clip that is there takes a length, and only a length in seconds from 0 up.
  EXPECT_EQ(PDSetClipTransitionLength(older.handle, 0, 2, 1.0), 0);
  EXPECT_EQ(older.LastError(), "there is no clip 3 of title 1");
  // Title index 1 exists but holds no clips.
  EXPECT_EQ(PDSetClipTransitionLength(older.handle, 1, 0, 1.0), 0);
  // Negative, NaN and infinite lengths are refused, and a refused set leaves the clip without an
  // exact length.
  for (const double bad : {-0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(PDSetClipTransitionLength(older.handle, 0, 0, bad), 0) << bad;
  EXPECT_EQ(PDGetClipTransitionLength(older.handle, 0, 0, &seconds), 0);
  // A null output answers 0.
  EXPECT_EQ(PDGetClipTransitionLength(older.handle, 0, 0, nullptr), 0);
}

// Sets the program folder for the life of the object (the engine asks for it on every save and
// load), as a program folder that moved would answer.
class ProgramFolderAs {
 public:
  explicit ProgramFolderAs(const std::string& folder) {
    // The old value, if any, is kept so the destructor puts it back; without one the variable is
    // removed again.
    if (const char* old = std::getenv("BRANTWELL_PROGRAM_DIR")) m_old = old;
    setenv("BRANTWELL_PROGRAM_DIR", folder.c_str(), 1);
  }
  ~ProgramFolderAs() {
    if (m_old)
      setenv("BRANTWELL_PROGRAM_DIR", m_old->c_str(), 1);
    else
      unsetenv("BRANTWELL_PROGRAM_DIR");
  }

 private:
  std::optional<std::string> m_old;
};

// The menu names template pictures in the program folder: a project opened by a program folder
// that moved (or by another computer's) finds them in its own folder. Paths elsewhere, texts
// and names that only begin like the folder stay as they are.
TEST(ProjectDoc, MenuPathsInsideTheProgramFolderFollowTheProgramFolder) {
  TempFolder folder;
  // Builds a menu naming the program folder in several ways: inside it (a folder, files, the
  // folder itself), a look-alike name that only begins with the folder's name followed by "x", a
  // text that names it after other words, and paths elsewhere.
  const auto menu = [](const std::u16string& program) {
    return u"<menu version=\"1\"><page><template folder=\"" + program + u"/templates/Modern/slate/\" frame=\"" +
           program + u"/templates/Modern/slate/frame.png\"/><background path=\"" + program +
           u"/templates/Landscape/sea1/midbackgnd.jpg\"/><audio path=\"/home/u/Music/sea &amp; sun.mp3\"/>"
           u"<frame path=\"" + program + u"x/frame.png\"/><button kind=\"play\" path=\"" + program +
           u"\"/><text text=\"Pictures: " + program + u"/templates\" font=\"DejaVu Sans\"/></page>"
           u"<thumbnail path=\"/home/u/Documents/Brantwell/Thumbnail/a.jpg\"/></menu>\n";
  };
  const std::string saved = folder.File("old program"), moved = folder.File("new program ä");
  ProjectContent content = FullContent();
  // Wide is enough for the old folder's ASCII name; the new folder's name holds "ä" and is widened
  // through fs::path.
  content.menu = menu(Wide(saved));
  {
    ProgramFolderAs program(saved);
    Document document;
    document.Fill(content);
    ASSERT_TRUE(document.Save(folder.File("x.kzm")));
    Document same;
    ASSERT_TRUE(same.Load(folder.File("x.kzm")));
    // Read by the same program folder, the menu comes back as it was saved.
    EXPECT_EQ(same.Menu(), content.menu);  // the same folder: the text as it was
  }
  ProgramFolderAs program(moved);
  Document document;
  ASSERT_TRUE(document.Load(folder.File("x.kzm"))) << document.LastError();
  // Every path inside the old folder now names the same place in the new one.
  std::u16string expected = menu(fs::path(moved).u16string());
  // The text item's text and the look-alike folder keep the old name.
  for (const char16_t* keep : {u"x/frame.png", u"/templates\""}) {
    const size_t at = expected.find(fs::path(moved).u16string() + keep);
    ASSERT_NE(at, std::u16string::npos);
    expected.replace(at, fs::path(moved).u16string().size(), Wide(saved));
  }
  EXPECT_EQ(document.Menu(), expected);
  // Saved again from the new folder, it is the same project as before, read there.
  ASSERT_TRUE(document.Save(folder.File("again.kzm")));
  // Saved again from the new folder, the file still compares equal to the one saved from the old
  // folder.
  EXPECT_EQ(PDCompareXmlDocs(Wide(folder.File("x.kzm")).c_str(), Wide(folder.File("again.kzm")).c_str()), 0);
  // The new save records the new program folder beside the menu.
  EXPECT_NE(ReadBytes(folder.File("again.kzm")).find("programFolder=\"" + moved + "\""), std::string::npos);
}

TEST(ProjectDoc, MenuTextIsSizedWithItsTerminatorThenFilled) {
  Document document;
  EXPECT_EQ(PDGetMenuXml(document.handle, nullptr, 0), 0);
  ASSERT_EQ(PDSetMenuXml(document.handle, u"<menu/>"), 1);
  // Seven characters and the terminator.
  EXPECT_EQ(PDGetMenuXml(document.handle, nullptr, 0), 8);
  char16_t buffer[8];
  // A buffer of exactly the size asked for takes the whole text with its terminator.
  EXPECT_EQ(PDGetMenuXml(document.handle, buffer, 8), 8);
  EXPECT_EQ(std::u16string(buffer), u"<menu/>");
}

TEST(ProjectDoc, AStaleHandleDoesNothing) {
  const uintptr_t handle = PDCreateProjDoc();
  // After destroy the handle is stale: every call answers 0 and changes nothing.
  PDDestroyProjDoc(handle);
  DvdEncodeParam block = FullBlock(1);
  EXPECT_EQ(PDAddSlideshow(handle, &block), 0);
  EXPECT_EQ(PDGetSlideshowCount(handle), 0);
  EXPECT_EQ(PDSaveToFile(handle, u"/tmp/never.kzm"), 0);
  // A save through a stale handle writes no file.
  EXPECT_FALSE(fs::exists("/tmp/never.kzm"));
}

}  // namespace
