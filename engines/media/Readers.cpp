#include "engines/media/Readers.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

namespace engines::media {
namespace {

// FFmpeg names the reader of MP4, QuickTime, 3GP and M4A files by all of them.
constexpr const char* kMovieReader = "mov,mp4,m4a,3gp,3g2,mj2";

// The extensions the program takes files of, each with FFmpeg's readers of such files: the
// import's videos and photos ("VF_VideoFilter" of the language files) and the menus' music
// ("VF_AudioFilter"). A photo is read by FFmpeg's picture reader of its kind, or by the
// image reader that goes by the name (a picture the former does not recognise, to be called
// damaged by its decoder).
const std::vector<std::pair<std::string, std::vector<std::string>>>& ReaderTable() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      // Videos.
      {".avi", {"avi"}},
      {".mpg", {"mpeg", "mpegvideo", "mpegts"}},
      {".mpeg", {"mpeg", "mpegvideo", "mpegts"}},
      {".mp4", {kMovieReader}},
      {".m4v", {kMovieReader, "m4v"}},
      {".mov", {kMovieReader}},
      {".mkv", {"matroska,webm"}},
      {".wmv", {"asf"}},
      {".asf", {"asf"}},
      {".flv", {"flv", "live_flv"}},
      {".webm", {"matroska,webm"}},
      {".vob", {"mpeg"}},
      {".ts", {"mpegts"}},
      {".m2ts", {"mpegts"}},
      {".mts", {"mpegts"}},
      {".3gp", {kMovieReader}},
      {".dv", {"dv"}},
      {".ogv", {"ogg"}},
      {".swf", {"swf"}},
      // Photos.
      {".jpg", {"jpeg_pipe", "image2"}},
      {".jpeg", {"jpeg_pipe", "image2"}},
      {".png", {"png_pipe", "apng", "image2"}},
      {".bmp", {"bmp_pipe", "image2"}},
      {".gif", {"gif", "gif_pipe", "image2"}},
      {".tif", {"tiff_pipe", "image2"}},
      {".tiff", {"tiff_pipe", "image2"}},
      // Music.
      {".mp3", {"mp3"}},
      {".wav", {"wav"}},
      {".wma", {"asf"}},
      {".ogg", {"ogg"}},
      {".m4a", {kMovieReader}},
      {".aac", {"aac"}},
      {".ac3", {"ac3", "eac3"}},
      {".flac", {"flac"}},
  };
  return table;
}

// What the readers that users' files are most often mistaken for are, in words.
const char* KindInWords(const char* reader) {
  static const std::pair<const char*, const char*> kinds[] = {
      {"hls", "an HLS playlist"},
      {"dash", "a DASH playlist"},
      {"concat", "a list of files to join"},
      {"libgme", "game music or a compressed file"},
      {"libmodplug", "a tracker module"},
      {"libopenmpt", "a tracker module"},
      {"svg_pipe", "an SVG drawing"},
      {"tty", "a text file"},
      {"subviewer", "a subtitle file"},
      {"srt", "a subtitle file"},
      {"ass", "a subtitle file"},
      {"webvtt", "a subtitle file"},
      {"webp_pipe", "a WebP picture"},
      {"data", "a data file"},
      {"bin", "a data file"},
      {"ffmetadata", "an FFmpeg metadata file"},
      {"sdp", "a session description for a network stream"},
      {"rtsp", "a network stream"},
      {"imf", "an IMF composition"},
  };
  for (const auto& [name, words] : kinds)
    if (std::strcmp(name, reader) == 0) return words;
  return nullptr;
}

}  // namespace

const std::vector<std::string>& ReadableExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> all;
    for (const auto& [extension, readers] : ReaderTable()) all.push_back(extension);
    return all;
  }();
  return extensions;
}

std::vector<std::string> ReadersOf(std::string_view extension) {
  for (const auto& [known, readers] : ReaderTable())
    if (known == extension) return readers;
  return {};
}

const std::string& ReaderWhitelist() {
  static const std::string whitelist = [] {
    std::vector<std::string> names;
    for (const auto& [extension, readers] : ReaderTable()) {
      for (const std::string& reader : readers) {
        // A reader this FFmpeg was built without is left out: its files are not read.
        if (std::find(names.begin(), names.end(), reader) != names.end() || !av_find_input_format(reader.c_str()))
          continue;
        names.push_back(reader);
      }
    }
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
  }();
  return whitelist;
}

bool IsReadableFormat(const AVInputFormat* format) {
  return format && format->name && av_match_list(format->name, ReaderWhitelist().c_str(), ',') > 0;
}

std::string UnreadableKindRefusal(const std::string& path, const AVInputFormat* format) {
  const char* words = format && format->name ? KindInWords(format->name) : nullptr;
  std::string kind;
  if (words) {
    kind = words;
  } else if (format && format->long_name && *format->long_name) {
    kind = std::string("a file of the kind FFmpeg calls \"") + format->long_name + "\"";
  } else {
    kind = std::string("a file of the kind FFmpeg calls \"") + (format && format->name ? format->name : "?") + "\"";
  }
  return "'" + path + "' is " + kind + ", not a kind of file this program reads";
}

}  // namespace engines::media
