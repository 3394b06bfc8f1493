// The UTF-8 line both ways: any bytes a caller's terminal sends decode to at most as many PC
// characters, and any PC text the door sends, through a wire that takes it in pieces of any size,
// arrives whole and decodes back to itself.
#include <memory>

#include "platform/line/utf8_line.h"
#include "tests/fuzz/fuzz_line.h"

namespace {

using namespace brimwold;
using fuzz::InputBytes;
using fuzz::MemoryLine;
using fuzz::ReadAll;
using fuzz::WriteAsTheSendRingDoes;

void Receiving(InputBytes& in) {
  auto owned = std::make_unique<MemoryLine>();
  MemoryLine& wire = *owned;
  Utf8Line line(std::move(owned));
  std::size_t arrived = 0, read = 0;
  while (!in.Empty()) {
    std::string piece = in.Take(1 + in.Next() % 16);
    wire.incoming += piece;
    arrived += piece.size();
    std::uint8_t buffer[32];
    std::size_t want = 1 + in.Next() % sizeof buffer;
    std::size_t n = line.Read(buffer, want);
    FUZZ_CHECK(n <= want);
    read += n;
  }
  FUZZ_CHECK(read <= arrived);
}

void RoundTrip(InputBytes& in) {
  auto owned = std::make_unique<MemoryLine>();
  MemoryLine& wire = *owned;
  Utf8Line line(std::move(owned));
  const std::string meant = WriteAsTheSendRingDoes(line, wire, in, 6);
  auto decoderWire = std::make_unique<MemoryLine>();
  decoderWire->incoming = wire.sent;
  Utf8Line decoder(std::move(decoderWire));
  const std::string got = ReadAll(decoder);
  // Every PC character has a glyph of its own, and only the control range's glyphs are not
  // taken back: those bytes travel as themselves.
  FUZZ_CHECK(got == meant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputBytes in(data, size);
  if (in.Next() % 2 == 0) {
    Receiving(in);
  } else {
    RoundTrip(in);
  }
  return 0;
}
