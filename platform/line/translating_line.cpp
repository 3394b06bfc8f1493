#include "platform/line/translating_line.h"

#include <algorithm>
#include <vector>

namespace brimwold {
namespace {

// Bytes translated per write: a run of the send ring at most, and a bound on the work.
constexpr std::size_t kWriteChunk = 1024;
constexpr std::size_t kReadChunk = 1024;

}  // namespace

TranslatingLine::TranslatingLine(std::unique_ptr<SerialLine> inner) : inner_(std::move(inner)) {}

void TranslatingLine::SendOwn(std::string_view bytes) {
  own_.append(bytes);
  // The replies to a chunk of input go out together once it is decoded.
  if (!decoding_) FlushPending();
}

bool TranslatingLine::FlushPending() {
  for (std::string* pending : {&owed_, &own_}) {
    if (pending == &own_ && !owed_.empty()) return false;  // never inside a translation
    if (pending->empty()) continue;
    std::size_t n =
        inner_->Write(reinterpret_cast<const std::uint8_t*>(pending->data()), pending->size());
    pending->erase(0, n);
  }
  return owed_.empty() && own_.empty();
}

std::size_t TranslatingLine::Write(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool owedWasPending = owedFor_.has_value();
  if (!FlushPending()) return 0;
  std::size_t consumed = 0;
  if (owedWasPending) {
    // The byte whose translation is now complete is still at the head, unless the sender
    // dropped its queue meanwhile (the caller's Ctrl-K).
    if (data[0] == *owedFor_) consumed = 1;
    owedFor_.reset();
  }
  std::size_t count = std::min(size - consumed, kWriteChunk);
  std::string wire;
  std::vector<std::size_t> ends;  // where each byte's translation ends in `wire`
  ends.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Encode(data[consumed + i], wire);
    ends.push_back(wire.size());
  }
  if (wire.empty()) return consumed + count;
  std::size_t taken = inner_->Write(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
  std::size_t whole = static_cast<std::size_t>(
      std::upper_bound(ends.begin(), ends.end(), taken) - ends.begin());
  std::size_t start = whole == 0 ? 0 : ends[whole - 1];
  if (whole < count && taken > start) {
    owed_ = wire.substr(taken, ends[whole] - taken);
    owedFor_ = data[consumed + whole];
  }
  return consumed + whole;
}

std::size_t TranslatingLine::Read(std::uint8_t* data, std::size_t size) {
  std::string out;
  std::uint8_t chunk[kReadChunk];
  FlushPending();
  // Bytes that decode to nothing (telnet commands) are read past, so a read gives what the
  // caller typed whenever the inner line had any; but a flood of them ends the round, so the
  // door gets back to its guards.
  std::size_t taken = 0;
  while (out.empty() && size > 0 && taken < kReadRound && !BackedUp()) {
    std::size_t n = inner_->Read(chunk, std::min(size, sizeof chunk));
    if (n == 0) break;
    taken += n;
    decoding_ = true;
    for (std::size_t i = 0; i < n; ++i) Decode(chunk[i], out);
    decoding_ = false;
    FlushPending();  // replies the input asked for
  }
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

Waitable& TranslatingLine::ReadWaiterOf::Chosen() const {
  return line_.BackedUp() ? line_.inner_->WriteWaiter() : line_.inner_->ReadWaiter();
}

}  // namespace brimwold
