#pragma once

// The kinds of file the program reads, and FFmpeg's readers (demuxers) of them. FFmpeg picks a
// reader by what a file holds, whatever its name, out of hundreds: playlists that open the
// files they list (the file itself again and again, or any other file of the user's), scripts
// that join other files, a game-music reader that inflates any gzip file whole, an SVG reader
// that draws at whatever size the drawing asks for. The program reads the videos and photos
// its import takes and the music its menus take, and nothing else: every open gives FFmpeg
// just their readers as its format whitelist, and the file protocol as its only protocol, so
// that nothing reaches past the one file the user chose. A file FFmpeg would read otherwise is
// refused with what it is. Any thread.

#include <string>
#include <string_view>
#include <vector>

struct AVInputFormat;

namespace engines::media {

// The extensions of the files the program reads (lower case, with the dot): the videos and
// photos the import takes, and the music the menus take.
const std::vector<std::string>& ReadableExtensions();
// FFmpeg's readers of files with `extension` (as ReadableExtensions gives it), whether or not
// this FFmpeg has them; empty for an extension the program does not read.
std::vector<std::string> ReadersOf(std::string_view extension);
// Every reader of a readable extension that this FFmpeg has, separated by commas: the format
// whitelist of every input. A reader FFmpeg lacks is left out (and its files are not read).
const std::string& ReaderWhitelist();
// Whether a file FFmpeg takes for `format` is one the program reads.
bool IsReadableFormat(const AVInputFormat* format);
// Why a file that FFmpeg takes for `format` is not read: "'x.mp4' is an HLS playlist, not a
// kind of file this program reads".
std::string UnreadableKindRefusal(const std::string& path, const AVInputFormat* format);

}  // namespace engines::media
