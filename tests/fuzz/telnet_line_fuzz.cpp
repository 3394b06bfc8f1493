// The telnet decoder as a client might drive it: any bytes, in any pieces, with a wire that takes
// the door's output in pieces of any size. What the door reads is never more than arrived, its
// own answers stay bounded and follow the telnet rules, and what it sends decodes back to what it
// meant to send.
#include <array>
#include <memory>

#include "platform/line/telnet_line.h"
#include "tests/fuzz/fuzz_line.h"

namespace {

using namespace brimwold;
using namespace brimwold::telnet;
using fuzz::InputBytes;
using fuzz::MemoryLine;
using fuzz::ReadAll;
using fuzz::WriteAsTheSendRingDoes;

// What a decoder gives for bytes a TelnetLine sent: IAC IAC is one 255, a CR NUL or CR LF one CR.
std::string AsDecoded(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\0')) ++i;
  }
  return out;
}

// The door's answers on the wire: whole commands, and for each side of an option never the same
// answer twice in a row, as only a change is answered.
void CheckAnswers(const std::string& wire, std::array<std::uint8_t, 512>& last) {
  FUZZ_CHECK(wire.size() % 3 == 0);
  for (std::size_t i = 0; i < wire.size(); i += 3) {
    auto verb = static_cast<std::uint8_t>(wire[i + 1]);
    auto option = static_cast<std::uint8_t>(wire[i + 2]);
    FUZZ_CHECK(static_cast<std::uint8_t>(wire[i]) == kIac && verb >= kWill && verb <= kDont);
    std::size_t side = (verb == kWill || verb == kWont ? 0 : 256) + option;
    FUZZ_CHECK(last[side] != verb);
    last[side] = verb;
  }
}

void Negotiating(InputBytes& in) {
  auto owned = std::make_unique<MemoryLine>();
  MemoryLine& wire = *owned;
  TelnetLine line(std::move(owned), TelnetStart::Fresh);
  FUZZ_CHECK(wire.sent == "\xff\xfb\x01\xff\xfb\x03");
  wire.sent.clear();
  std::array<std::uint8_t, 512> last{};
  std::size_t arrived = 0, read = 0;
  while (!in.Empty()) {
    std::string piece = in.Take(1 + in.Next() % 64);
    wire.incoming += piece;
    arrived += piece.size();
    std::uint8_t room = in.Next();
    wire.room = room % 4 == 0 ? 0 : room % 4 == 1 ? room / 4 : -1;
    std::uint8_t buffer[64];
    std::size_t want = 1 + in.Next() % sizeof buffer;
    std::size_t n = line.Read(buffer, want);
    FUZZ_CHECK(n <= want);
    read += n;
    FUZZ_CHECK(line.Backlog() <= TranslatingLine::kOwnBacklog + 1024);
    std::size_t whole = wire.sent.size() - wire.sent.size() % 3;
    CheckAnswers(wire.sent.substr(0, whole), last);
    wire.sent.erase(0, whole);
  }
  FUZZ_CHECK(read <= arrived);
}

void Sending(InputBytes& in) {
  auto owned = std::make_unique<MemoryLine>();
  MemoryLine& wire = *owned;
  TelnetLine line(std::move(owned), TelnetStart::Negotiated);
  const std::string meant = WriteAsTheSendRingDoes(line, wire, in, 8);
  auto decoderWire = std::make_unique<MemoryLine>();
  decoderWire->incoming = wire.sent;
  TelnetLine decoder(std::move(decoderWire), TelnetStart::Negotiated);
  const std::string got = ReadAll(decoder);
  FUZZ_CHECK(got == AsDecoded(meant));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputBytes in(data, size);
  if (in.Next() % 2 == 0) {
    Negotiating(in);
  } else {
    Sending(in);
  }
  return 0;
}
