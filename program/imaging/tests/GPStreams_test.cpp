/*
 * Tests the adapters that expose a program stream as a COM IStream, and TOleStream, which wraps an
 * IStream as a program stream. The GDI+ adapter counts positions and sizes from where the wrapped
 * stream stood when the adapter was made. Its block interface reads and sizes the whole underlying
 * stream instead. The plain adapter refuses that interface and answers fixed codes for calls it
 * does not support. The image loader refuses a stream whose reported size is over the picture
 * limit before reading any of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/kernel/WinError.h"
#include "program/imaging/GPStreams.h"

namespace {

// Fills a new stream so that each byte holds its own offset cut to 8 bits, and rewinds it. The
// tests hand the result to an adapter with soOwned.
TMemoryStream* StreamOf(int size) {
  auto* stream = new TMemoryStream;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  stream->WriteBuffer(bytes.data(), size);
  stream->SetPosition(0);
  return stream;
}

TEST(GPStreamAdapter, PositionsCountFromWhereTheStreamStood) {
  TMemoryStream* stream = StreamOf(300);
  // With the stream at 100, seeking the adapter to 0 reports 0 but leaves the stream at 100, so
  // the first byte read is 100.
  stream->SetPosition(100);
  TComRef<TGPStreamAdapter> adapter(new TGPStreamAdapter(stream, soOwned));
  LARGE_INTEGER move;
  move.QuadPart = 0;
  ULARGE_INTEGER position;
  position.QuadPart = 99;
  ASSERT_EQ(adapter->Seek(move, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 0u);
  EXPECT_EQ(stream->Position(), 100);
  uint8_t byte = 0;
  ULONG read = 0;
  ASSERT_EQ(adapter->Read(&byte, 1, &read), S_OK);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(byte, 100);

  // From the end, 300 - 100 = 200 bytes are visible, so -10 lands at 190.
  move.QuadPart = -10;
  ASSERT_EQ(adapter->Seek(move, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 190u);

  STATSTG stat{};
  ASSERT_EQ(adapter->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize.QuadPart, 200u);
  EXPECT_EQ(stat.grfLocksSupported, 1u);
  EXPECT_EQ(adapter->Stat(nullptr, 0), S_OK);

  ULARGE_INTEGER size;
  // A size of 50 past the start point of 100 cuts the stream to 150 bytes.
  size.QuadPart = 50;
  ASSERT_EQ(adapter->SetSize(size), S_OK);
  EXPECT_EQ(stream->Size(), 150);

  // The block interface reads at absolute positions and leaves the position alone.
  IGPStreamData* data = nullptr;
  ASSERT_EQ(adapter->QueryInterface(IID_IGPStreamData, reinterpret_cast<void**>(&data)), S_OK);
  const int64_t before = stream->Position();
  void* block = nullptr;
  // Offset 5 yields byte 5, not 105, and GetSize below gives the whole 150: the block interface
  // ignores the start point.
  ASSERT_EQ(data->ReadBlock(5, 3, &block), S_OK);
  EXPECT_EQ(static_cast<uint8_t*>(block)[0], 5);
  EXPECT_EQ(static_cast<uint8_t*>(block)[2], 7);
  EXPECT_EQ(stream->Position(), before);
  data->FreeBlock(block);
  DWORD total = 0;
  data->GetSize(&total);
  EXPECT_EQ(total, 150u);
  // QueryInterface counted a reference for data, which this call gives back.
  data->Release();
}

TEST(GPStreamAdapter, AnswersOfTheUnsupportedAndTheInvalid) {
  TMemoryStream stream;
  TComRef<TStreamAdapter> adapter(new TStreamAdapter(&stream, soReference));
  ULARGE_INTEGER any;
  any.QuadPart = 0;
  LARGE_INTEGER move;
  move.QuadPart = 0;
  // clone starts non-null so the test can see Clone clear it when it fails.
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(adapter->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  // Origin 3 is none of STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END.
  EXPECT_EQ(adapter->Seek(move, 3, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->Commit(0), S_OK);
  EXPECT_EQ(adapter->Revert(), STG_E_REVERTED);
  EXPECT_EQ(adapter->LockRegion(any, any, 1), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->UnlockRegion(any, any, 1), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  void* other = nullptr;
  EXPECT_EQ(adapter->QueryInterface(IID_IGPStreamData, &other), E_NOINTERFACE);
}

TEST(GPStreamAdapter, CopyToMovesTheBytes) {
  // The 3,000,000 bytes exceed the count, so the copy must stop at 2,500,000.
  TComRef<TStreamAdapter> source(new TStreamAdapter(StreamOf(3000000), soOwned));
  TMemoryStream target;
  TComRef<TStreamAdapter> sink(new TStreamAdapter(&target, soReference));
  ULARGE_INTEGER count, read, written;
  count.QuadPart = 2500000;
  ASSERT_EQ(source->CopyTo(sink.get(), count, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 2500000u);
  EXPECT_EQ(written.QuadPart, 2500000u);
  ASSERT_EQ(target.Size(), 2500000);
  // The last byte copied sits at offset 2,499,999 and holds that number cut to 8 bits.
  EXPECT_EQ(static_cast<uint8_t*>(target.Memory())[2499999], static_cast<uint8_t>(2499999));
}

// A stream of zeros that says it holds one byte more than a picture may have, and counts what
// is read of it.
class OversizedStream : public TStream {
 public:
  // Counts every byte handed out; the refusal test needs it to stay 0.
  int64_t bytesRead = 0;
  int32_t Read(void* buffer, int32_t count) override {
    // Gives at most the span between the position and the reported size, all of it zeros.
    const int32_t got = static_cast<int32_t>(std::min<int64_t>(count, GetSize() - m_position));
    std::memset(buffer, 0, static_cast<size_t>(got));
    m_position += got;
    bytesRead += got;
    return got;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, Word origin) override {
    // Seeks from the start, from the reported size or from the current position.
    m_position = (origin == soFromBeginning ? 0 : origin == soFromEnd ? GetSize() : m_position) + offset;
    return m_position;
  }
  // One byte over the picture limit; no buffer of this size is made, because Read only zeroes the
  // caller's buffer.
  int64_t GetSize() override { return static_cast<int64_t>(platform::kMaxPictureFileBytes) + 1; }

 private:
  int64_t m_position = 0;
};

// A picture read through a stream is refused by the size the stream gives before any of it is
// read: reading a quarter of a gigabyte first only to refuse it held the caller for seconds.
TEST(GPStreamAdapter, AStreamLargerThanAPictureIsRefusedUnread) {
  OversizedStream stream;
  TComRef<TStreamAdapter> adapter(new TStreamAdapter(&stream, soReference));
  GpImage* image = nullptr;
  // Cleared first so that the check below sees only the error the loader set.
  SetLastError(0);
  EXPECT_EQ(GdipLoadImageFromStream(adapter.get(), &image), OutOfMemory);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(image, nullptr);
  // Nothing was read, so the refusal rests on the reported size alone.
  EXPECT_EQ(stream.bytesRead, 0);
}

TEST(OleStream, ReadsWritesAndSeeksAnIStream) {
  IStream* memory = platform::CreateMemoryStream("abcdef", 6);
  {
    TOleStream stream(memory);
    char buffer[3] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Seeking -1 from the end of 6 bytes lands at 5, so writing 2 bytes there grows the stream to
    // 7.
    EXPECT_EQ(stream.Seek(-1, soFromEnd), 5);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Size(), 7);
    // A failing call raises with the system's text.
    EXPECT_THROW(stream.Seek(0, 7), EStreamError);
  }
  // Released after the block, so the TOleStream is gone before the test gives up its own
  // reference.
  memory->Release();
}

}  // namespace
