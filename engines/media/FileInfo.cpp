/*
 * Describes a media file's format, its chosen video and audio streams and its subtitle streams, in
 * plain records whose pointers lead into one heap block per answer. Handed-out blocks are owned by
 * a global map, keyed by the address of their info record, until FreeFileInfo releases them.
 * Answers are cached by file identity, and each one handed out is a clone whose pointers are aimed
 * at its own members. A block can also be flattened to bytes, with its pointers dropped, and
 * rebuilt into a cache entry by KeepFileInfoBytes.
 */
#include "engines/media/FileInfo.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "engines/media/FileSource.h"
#include "engines/media/MediaLog.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"

namespace engines::media {
namespace {

// The records live together so that info and program can point at sibling members. A plain copy
// still points into the source, which is why Clone exists.
struct FileInfoBlock {
  TMediaFileInfo info{};
  TMediaProgram program{};
  TStreamDescription video{};
  TStreamDescription audio{};
  std::vector<TSubStreamInfo> subStreams;
};

// Guards Blocks(), which owns every block handed out and not yet freed, keyed by the address of
// its info record.
std::mutex g_blocksMutex;
std::map<TMediaFileInfo*, std::unique_ptr<FileInfoBlock>>& Blocks() {
  static std::map<TMediaFileInfo*, std::unique_ptr<FileInfoBlock>> blocks;
  return blocks;
}

// The answers already read, by the identity of the file they describe: a file used by many
// clips is opened once, and a file changed since (rewritten, replaced, touched) has another
// identity and is read again. Reached from any thread; g_cacheMutex guards the map, and a
// file is read outside it, so one slow file does not hold the others.
using IdentityKey = std::tuple<unsigned long long, unsigned long long, unsigned long long, long long, long long>;
// Device and inode come first in the key, so every cached state of one file forms a single
// contiguous range that Remember can erase.
IdentityKey KeyOf(const platform::FileIdentity& identity) {
  return {identity.device, identity.inode, identity.size, identity.modifiedNs, identity.changedNs};
}

std::mutex g_cacheMutex;
// Cached blocks are shared and const: they are only cloned from, so a reader may keep one after
// the lock is released.
std::map<IdentityKey, std::shared_ptr<const FileInfoBlock>>& Cache() {
  static std::map<IdentityKey, std::shared_ptr<const FileInfoBlock>> cache;
  return cache;
}

// Counts calls to ReadFileInfo plus blocks accepted by KeepFileInfoBytes; cache hits do not count.
std::atomic<uint64_t> g_reads{0};

// A copy of a block whose pointers lead into the copy.
std::unique_ptr<FileInfoBlock> Clone(const FileInfoBlock& source) {
  auto block = std::make_unique<FileInfoBlock>(source);
  block->info.programs = &block->program;
  // An absent description stays null in the clone.
  block->program.video = source.program.video ? &block->video : nullptr;
  block->program.audio = source.program.audio ? &block->audio : nullptr;
  block->program.subStreams = block->subStreams.empty() ? nullptr : block->subStreams.data();
  return block;
}

// The returned shared_ptr keeps the block alive even if Remember erases or clears its entry
// meanwhile.
std::shared_ptr<const FileInfoBlock> Cached(const platform::FileIdentity& identity) {
  std::lock_guard lock(g_cacheMutex);
  auto found = Cache().find(KeyOf(identity));
  return found == Cache().end() ? nullptr : found->second;
}

void Remember(const platform::FileIdentity& identity, std::shared_ptr<const FileInfoBlock> block) {
  std::lock_guard lock(g_cacheMutex);
  auto& cache = Cache();
  // An earlier state of the same file is of no more use.
  for (auto it = cache.lower_bound({identity.device, identity.inode, 0, LLONG_MIN, LLONG_MIN});
       it != cache.end() && std::get<0>(it->first) == identity.device && std::get<1>(it->first) == identity.inode;)
    it = cache.erase(it);
  // A run that meets more files than this starts over rather than grow without end.
  constexpr size_t kMaxFiles = 4096;
  // Once 4096 files are cached, the whole cache is emptied, not just the oldest entry.
  if (cache.size() >= kMaxFiles) cache.clear();
  cache.emplace(KeyOf(identity), std::move(block));
}

// The address is taken before the move; moving the unique_ptr leaves the block where it is, so the
// pointer stays valid until FreeFileInfo.
TMediaFileInfo* HandOut(std::unique_ptr<FileInfoBlock> block) {
  TMediaFileInfo* result = &block->info;
  std::lock_guard lock(g_blocksMutex);
  Blocks().emplace(result, std::move(block));
  return result;
}

// A missing key or a null value gives an empty string.
std::string Metadata(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// streamId is the index plus one, so stream 0 gets id 1. A bit rate above INT32_MAX, such as
// 3000000000, is stored as 2147483647. Every stream that is not video is described as audio.
void Describe(const AVFormatContext* format, const AVStream* stream, TStreamDescription& out) {
  out.streamIndex = stream->index;
  out.streamId = stream->index + 1;
  CopyToField(avcodec_get_name(stream->codecpar->codec_id), out.codecName, std::size(out.codecName));
  CopyToField(Metadata(stream->metadata, "title"), out.title, std::size(out.title));
  out.bitRate = int32_t(std::min<int64_t>(stream->codecpar->bit_rate, INT32_MAX));
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    out.video = DescribeVideo(format, stream);
  } else {
    out.audio = DescribeAudio(format, stream);
  }
}

}  // namespace

// Converts UTF-8 to UTF-16, copies at most capacity-1 units and zero-fills the rest, so the field
// always ends with a terminator. If the cut would keep a high surrogate without its pair, that
// unit is dropped too: with capacity 4 and a high surrogate as the third unit, two units are kept,
// followed by two zeros.
void CopyToField(const std::string& text, char16_t* field, size_t capacity) {
  if (capacity == 0) return;
  std::u16string wide = platform::Utf8ToUtf16(text);
  size_t count = std::min(wide.size(), capacity - 1);
  if (count > 0 && count < wide.size() && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
  std::copy_n(wide.data(), count, field);
  std::fill(field + count, field + capacity, u'\0');
}

namespace {

std::unique_ptr<FileInfoBlock> ReadFileInfo(const std::string& path, std::string& error) {
  ++g_reads;
  InputContextPtr format = OpenInput(path, error);
  if (!format) return nullptr;
  auto block = std::make_unique<FileInfoBlock>();
  TMediaFileInfo& info = block->info;
  // The size field records the struct size, and BlockFromBytes checks it.
  info.size = sizeof(TMediaFileInfo);
  CopyToField(format->iformat->name, info.formatName, std::size(info.formatName));
  CopyToField(Metadata(format->metadata, "title"), info.title, std::size(info.title));
  info.duration = FileDuration(format.get());
  info.bitRate = int32_t(std::min<int64_t>(format->bit_rate, INT32_MAX));

  TMediaProgram& program = block->program;
  program.duration = info.duration;
  // Counts every stream, including cover art and subtitles, unlike the video and audio counts
  // below.
  program.streamCount = int32_t(format->nb_streams);
  // The streams described are those the decoders read.
  const int videoIndex = ChosenStream(format.get(), AVMEDIA_TYPE_VIDEO);
  const int audioIndex = ChosenStream(format.get(), AVMEDIA_TYPE_AUDIO);
  const AVStream* firstVideo = nullptr;
  // Audio is taken straight from the chosen index, while video is only taken in the loop below,
  // where cover art is skipped.
  const AVStream* firstAudio = audioIndex >= 0 ? format->streams[audioIndex] : nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    switch (stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // Cover art inside an audio file is not a video stream.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) break;
        ++program.videoStreamCount;
        if (int(i) == videoIndex) firstVideo = stream;
        break;
      case AVMEDIA_TYPE_AUDIO:
        ++program.audioStreamCount;
        break;
      case AVMEDIA_TYPE_SUBTITLE: {
        TSubStreamInfo sub{};
        sub.kind = kSubStreamSubtitle;
        sub.streamId = stream->index + 1;
        CopyToField(avcodec_get_name(stream->codecpar->codec_id), sub.codecName, std::size(sub.codecName));
        std::string language = Metadata(stream->metadata, "language");
        CopyToField(language, sub.language, std::size(sub.language));
        std::string name = Metadata(stream->metadata, "title");
        if (name.empty()) name = language;
        // A name comes from the title, then the language, then the position among subtitle
        // streams: a third subtitle with neither title nor language becomes "Subtitle 3".
        if (name.empty()) name = "Subtitle " + std::to_string(block->subStreams.size() + 1);
        CopyToField(name, sub.name, std::size(sub.name));
        block->subStreams.push_back(sub);
        break;
      }
      default:
        break;
    }
  }
  if (!firstVideo && !firstAudio) {
    error = "no video or audio stream in '" + path + "'";
    LogLine(error);
    return nullptr;
  }
  if (firstVideo) {
    Describe(format.get(), firstVideo, block->video);
    program.video = &block->video;
  }
  if (firstAudio) {
    Describe(format.get(), firstAudio, block->audio);
    program.audio = &block->audio;
  }
  program.subStreamCount = int32_t(block->subStreams.size());
  // This points into the vector, which must not grow after this line.
  program.subStreams = block->subStreams.empty() ? nullptr : block->subStreams.data();
  info.programCount = 1;
  info.programs = &block->program;
  return block;
}

}  // namespace

// When the file's identity can be read and is cached, a clone is returned without opening the
// file. Otherwise the file is read every time. The result must be given back to FreeFileInfo.
TMediaFileInfo* CreateFileInfo(const std::string& path, std::string& error) {
  platform::FileIdentity before;
  const bool known = platform::IdentityOf(path, before);
  if (known)
    if (std::shared_ptr<const FileInfoBlock> cached = Cached(before)) return HandOut(Clone(*cached));
  std::unique_ptr<FileInfoBlock> block = ReadFileInfo(path, error);
  if (!block) return nullptr;
  // Kept only when the file did not change while it was read: the answer then describes
  // exactly that identity.
  platform::FileIdentity after;
  if (known && platform::IdentityOf(path, after) && after == before)
    Remember(before, std::shared_ptr<const FileInfoBlock>(Clone(*block)));
  return HandOut(std::move(block));
}

namespace {

// A block's records in a row, pointers left out (they are made again on the other side): the
// file's record, the program's, a byte each for a video and an audio description, those
// descriptions, and the sub-stream records.
std::string BlockBytes(const FileInfoBlock& block) {
  // Copies with the pointers nulled, so the bytes carry no addresses of this process.
  TMediaFileInfo info = block.info;
  info.programs = nullptr;
  TMediaProgram program = block.program;
  program.video = program.audio = nullptr;
  program.subStreams = nullptr;
  std::string bytes;
  const auto put = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
  put(&info, sizeof(info));
  put(&program, sizeof(program));
  const char video = block.program.video ? 1 : 0, audio = block.program.audio ? 1 : 0;
  put(&video, 1);
  put(&audio, 1);
  // Both descriptions are always written, even when absent, so the fixed part always has the same
  // length.
  put(&block.video, sizeof(block.video));
  put(&block.audio, sizeof(block.audio));
  put(block.subStreams.data(), block.subStreams.size() * sizeof(TSubStreamInfo));
  return bytes;
}

std::unique_ptr<FileInfoBlock> BlockFromBytes(const std::string& bytes) {
  constexpr size_t kFixed = sizeof(TMediaFileInfo) + sizeof(TMediaProgram) + 2 + 2 * sizeof(TStreamDescription);
  // The length must be the fixed part plus a whole number of sub-stream records; anything else is
  // refused.
  if (bytes.size() < kFixed || (bytes.size() - kFixed) % sizeof(TSubStreamInfo) != 0) return nullptr;
  auto block = std::make_unique<FileInfoBlock>();
  const char* at = bytes.data();
  const auto take = [&](void* data, size_t size) {
    // No sub-streams: an empty vector's data may be null, which memcpy may not be given.
    if (size == 0) return;
    std::memcpy(data, at, size);
    at += size;
  };
  take(&block->info, sizeof(block->info));
  take(&block->program, sizeof(block->program));
  char video = 0, audio = 0;
  take(&video, 1);
  take(&audio, 1);
  take(&block->video, sizeof(block->video));
  take(&block->audio, sizeof(block->audio));
  block->subStreams.resize((bytes.size() - kFixed) / sizeof(TSubStreamInfo));
  take(block->subStreams.data(), block->subStreams.size() * sizeof(TSubStreamInfo));
  // A block whose size field, program count or sub-stream count disagrees with the bytes is
  // refused.
  if (block->info.size != int32_t(sizeof(TMediaFileInfo)) || block->info.programCount != 1 ||
      block->program.subStreamCount != int32_t(block->subStreams.size()))
    return nullptr;
  block->info.programs = &block->program;
  block->program.video = video ? &block->video : nullptr;
  block->program.audio = audio ? &block->audio : nullptr;
  block->program.subStreams = block->subStreams.empty() ? nullptr : block->subStreams.data();
  return block;
}

}  // namespace

// Always reads the file; it neither consults nor fills the cache.
bool FileInfoBytes(const std::string& path, std::string& bytes, std::string& error) {
  std::unique_ptr<FileInfoBlock> block = ReadFileInfo(path, error);
  if (!block) return false;
  bytes = BlockBytes(*block);
  return true;
}

bool KeepFileInfoBytes(const platform::FileIdentity& identity, const std::string& bytes) {
  std::unique_ptr<FileInfoBlock> block = BlockFromBytes(bytes);
  if (!block) return false;
  ++g_reads;
  // The caller supplies the identity; the bytes are cached under it just as a fresh read would be.
  Remember(identity, std::shared_ptr<const FileInfoBlock>(Clone(*block)));
  return true;
}

uint64_t FileInfoReadCount() { return g_reads.load(); }

// A null pointer, or one not handed out (for example, one already freed), is ignored. The block is
// taken out under the lock and destroyed after the lock is released.
void FreeFileInfo(TMediaFileInfo* info) {
  if (!info) return;
  std::unique_ptr<FileInfoBlock> block;
  {
    std::lock_guard lock(g_blocksMutex);
    auto found = Blocks().find(info);
    if (found == Blocks().end()) return;
    block = std::move(found->second);
    Blocks().erase(found);
  }
}

}  // namespace engines::media
