// project-dump: prints a project file as the project engine reads it, or writes a sample
// project with every field set and prints that.
//
//   project-dump FILE
//   project-dump --write-sample FILE
//
// Exit code 0 after a listing; 1 with the engine's error on standard error.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "engines/common/EncodeParam.h"
#include "engines/common/EngineLog.h"
#include "platform/kernel/Unicode.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"
#include "program/engine/ProjectDoc.h"

namespace {

// to_chars with no format gives the shortest text that reads back to the same double. For example,
// 2.5 gives "2.5", and 0.1+0.2 gives "0.30000000000000004". 64 characters hold any such text.
std::string Number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}


// A text in quotes, with quotes, backslashes and what a terminal would not show escaped.
std::string Quoted(const WideString& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A pair needs a high surrogate followed by a low one. A high surrogate at the end of the
    // text, or one followed by anything else, falls to the escape branch.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) {
      out += platform::Utf16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      // Any other single unit is converted on its own.
      out += platform::Utf16ToUtf8(std::u16string_view(&text[i], 1));
    }
  }
  return out + "\"";
}

// Units is deduced from the fixed-size array, so any record text field can be passed directly.
template <size_t Units>
std::string Text(const char16_t (&field)[Units]) {
  return Quoted(RecordText(field));
}

// transitionLength is null when the project holds only whole seconds for this clip. The temporary
// " length=" string in the third printf lives until that printf returns, so its c_str stays valid.
void PrintClip(int number, const TProjectClipInfo& c, const double* transitionLength) {
  std::printf("  clip %d type=%d begin=%s length=%s physicalBegin=%s file=%s fadeIn=%s fadeOut=%s volume=%d mute=%d "
              "brightness=%d contrast=%d saturation=%d effects=%d deinterlace=%d flip=%d resize=%d\n",
              number, c.ClipType, Number(c.BeginTime).c_str(), Number(c.Length).c_str(),
              Number(c.PhysicalBegin).c_str(), Text(c.FileName).c_str(), Number(c.AudioFadeIn).c_str(),
              Number(c.AudioFadeOut).c_str(), c.Volume, c.AudioMute, c.Brightness, c.Contrast, c.Saturation,
              c.FilterFlag, c.Deinterlace, c.FlipFlag, c.ResizeStyle);
  std::printf("    crop present=%d left=%d top=%d right=%d bottom=%d\n", c.CropPresent, c.CropRect.left,
              c.CropRect.top, c.CropRect.right, c.CropRect.bottom);
  // The exact length beside the whole seconds, when the project has one.
  std::printf("    transition id=%s seconds=%u%s\n", Text(c.TransitionID).c_str(), c.TransitionLength,
              transitionLength ? (" length=" + Number(*transitionLength)).c_str() : "");
  const TProjectWaterMark& w = c.WaterMark;
  std::printf("    watermark enabled=%d kind=%d image=%s text=%s colour=%d font=%s fontSize=%d style=%d "
              "transparency=%d left=%d top=%d width=%d height=%d\n",
              w.Enabled, w.Kind, Text(w.ImageFile).c_str(), Text(w.Text).c_str(), w.TextColor,
              Text(w.FontName).c_str(), w.FontSize, w.TextStyle, w.Transparency, w.Left, w.Top, w.Width, w.Height);
  const TClipSubPicRec& s = c.SubPicRec;
  std::printf("    subtitle shown=%d stream=%d ownStyle=%d font=%s fontSize=%d style=%d colour=%d x=%d y=%d "
              "transparency=%d\n",
              s.shown, s.streamId, s.ownStyle, Text(s.fontName).c_str(), s.fontSize, s.textStyle, s.textColor, s.x,
              s.y, s.transparency);
}

void PrintBurner(const TDVDBurnerParam& b) {
  std::printf("burner tempFolder=%s dvdFolder=%s isoFile=%s volumeLabel=%s iso=%d dvdFolderOutput=%d tvStandard=%d "
              "aspect=%d discType=%d quality=%d\n",
              Text(b.TempPath).c_str(), Text(b.DVDFolder).c_str(), Text(b.ISOFile).c_str(),
              Text(b.VolumeLabel).c_str(), b.IsISO, b.IsDVDFolder, b.TVStandard, b.AspectRatio, b.DiscType,
              b.Quality);
}

// Prints the engine's error on standard error and returns exit code 1.
int Fail(const WideString& error) {
  std::fprintf(stderr, "project-dump: %s\n", platform::Utf16ToUtf8(error).c_str());
  return 1;
}

// Titles and clips are numbered from 1 in the listing. The exact transition length is asked for
// before the clip info, and a clip whose info cannot be read is skipped without a line. The menu
// count printed is one less than the size GetMenuXml reports, or 0 without a menu.
int Dump(const WideString& fileName) {
  TProjectDoc document;
  if (!document.LoadFromFile(fileName)) return Fail(document.ErrorText());
  const int32_t titles = document.GetSlideshowCount();
  std::printf("project %s: %d titles\n", Quoted(fileName).c_str(), titles);
  for (int32_t t = 0; t < titles; ++t) {
    const int32_t clips = document.GetClipCount(t);
    std::printf("title %d: %d clips\n", t + 1, clips);
    for (int32_t c = 0; c < clips; ++c) {
      TProjectClipInfo clip;
      double length = 0;
      const bool exact = document.GetClipTransitionLength(t, c, length);
      if (document.GetClipInfo(t, c, clip)) PrintClip(c + 1, clip, exact ? &length : nullptr);
    }
  }
  PrintBurner(*document.GetDvdBurnerParam());
  std::unique_ptr<char16_t[]> menu;
  int32_t size = 0;
  const bool hasMenu = document.GetMenuXml(menu, size);
  std::printf("menu %d characters\n", hasMenu ? size - 1 : 0);
  return 0;
}

// A clip with every field off its default; `seed` tells the clips apart.
TProjectClipInfo SampleClip(TProjectDoc& document, int seed) {
  // InitClipInfo fills the defaults, then every field below is overwritten. BeginTime gives 8, 16
  // and 24 for seeds 1 to 3. PhysicalBegin is 0.1+0.2, which is not exactly 0.3, so the listing
  // shows whether the full double survived the file.
  TProjectClipInfo c;
  document.InitClipInfo(c);
  c.ClipType = 1;
  c.BeginTime = 8.0 * seed;
  c.Length = 7.966666666666667;
  c.PhysicalBegin = 0.1 + 0.2;
  // The file name holds a non-ASCII character, the seed digit and a character outside the basic
  // plane. The last is stored as a surrogate pair, which Quoted must print whole.
  SetRecordText(c.FileName, u"/media/Holiday ☀ " + std::u16string(1, static_cast<char16_t>(u'0' + seed)) + u" \U0001F3D6.mp4");
  SetRecordText(c.TransitionID, u"CrossFade");
  c.AudioFadeIn = 0.5;
  c.AudioFadeOut = 1.25;
  c.Volume = 120;
  c.AudioMute = -1;
  c.Brightness = -10;
  c.Contrast = 15;
  c.Saturation = 20;
  c.FilterFlag = 0x21;
  c.Deinterlace = 1;
  c.FlipFlag = 2;
  c.CropPresent = -1;
  c.CropRect = {8, 4, 712, 572};
  c.ResizeStyle = 4;
  c.TransitionLength = 2;
  c.WaterMark.Enabled = 1;
  c.WaterMark.Kind = 1;
  SetRecordText(c.WaterMark.ImageFile, u"/pictures/logo.png");
  // Quotes, a tab and unit 0x01 exercise each escape branch of Quoted.
  SetRecordText(c.WaterMark.Text, u"Summer \"26\"\tline\x01two");
  c.WaterMark.TextColor = 0x0080FF;
  SetRecordText(c.WaterMark.FontName, u"DejaVu Sans");
  c.WaterMark.FontSize = 28;
  c.WaterMark.TextStyle = 1 | 4;
  c.WaterMark.Transparency = 40;
  c.WaterMark.Left = 32;
  c.WaterMark.Top = 24;
  c.WaterMark.Width = 240;
  c.WaterMark.Height = 48;
  c.SubPicRec.shown = -1;
  c.SubPicRec.streamId = 2;
  c.SubPicRec.ownStyle = 0;
  SetRecordText(c.SubPicRec.fontName, u"Liberation Serif");
  c.SubPicRec.fontSize = 20;
  c.SubPicRec.textStyle = 2;
  c.SubPicRec.textColor = 0xFFFFFF;
  c.SubPicRec.x = 60;
  c.SubPicRec.y = 400;
  c.SubPicRec.transparency = 10;
  return c;
}

// The encode block records its own size. The same block is used for all three titles, and clips go
// only to titles 0 and 2.
int WriteSample(const WideString& fileName) {
  TProjectDoc document;
  DvdEncodeParam block{};
  block.size = sizeof block;
  block.width = 720;
  block.height = 576;
  block.frameRate = 25.0;
  block.videoBitrate = 6000000;
  block.rateControl = kEncodeRateVariable;
  block.maxBitrate = 9000000;
  block.aspect = kEncodeAspect16x9;
  block.audioCodec = kEncodeAudioAc3;
  block.audioBitrate = 192000;
  block.sampleRate = 48000;
  block.channels = 2;
  block.menuSeconds = 1;
  // Three titles; the second has no clips.
  for (int title = 0; title < 3; ++title) document.AddSlideshow(&block);
  document.AddClip(0, SampleClip(document, 1));
  document.AddClip(0, SampleClip(document, 2));
  document.AddClip(2, SampleClip(document, 3));
  // The first clip's transition was given 2.5 s; the others have whole seconds only, as an
  // older version saved them.
  document.SetClipTransitionLength(0, 0, 2.5);
  TDVDBurnerParam burner{};
  SetRecordText(burner.TempPath, u"/tmp/brantwell");
  SetRecordText(burner.DVDFolder, u"/home/user/DVD");
  SetRecordText(burner.ISOFile, u"/home/user/Holiday.iso");
  SetRecordText(burner.VolumeLabel, u"HOLIDAY");
  burner.IsISO = -1;
  burner.TVStandard = 1;
  burner.AspectRatio = 1;
  burner.DiscType = 1;
  burner.Quality = 2;
  document.SetDvdBurnerParam(burner);
  // The menu text mixes CRLF and LF line ends with quotes, an ampersand and a less-than sign. The
  // dump shows only its length.
  PDSetMenuXml(document.Handle(), u"<menu version=\"1\">\r\n  <page template=\"sea1\" note=\"a & b < c\"/>\n</menu>");
  // After saving, Dump reloads the file from disk, so the listing shows what was read back rather
  // than what was set.
  if (!document.SaveToFile(fileName)) return Fail(document.ErrorText());
  return Dump(fileName);
}

}  // namespace

int main(int argc, char** argv) {
  // The engine's reason is printed once, by Fail; its log lines stay quiet.
  engines::SetLogHook([](const char*) {});
  // With two arguments, anything but --write-sample is dumped. --write-sample without a file, or
  // any other argument count, prints the usage and returns 2.
  const std::string usage = "usage: project-dump FILE | project-dump --write-sample FILE";
  if (argc == 2 && std::strcmp(argv[1], "--write-sample") != 0) return Dump(platform::Utf8ToUtf16(argv[1]));
  if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) return WriteSample(platform::Utf8ToUtf16(argv[2]));
  std::fprintf(stderr, "%s\n", usage.c_str());
  return 2;
}
