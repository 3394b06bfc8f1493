#include "door/serial_driver.h"

#include <algorithm>
#include <cstring>

namespace brimwold {
namespace {

constexpr int kWaitRoundMs = 500;  // a wait looks at the carrier and the layer this often
constexpr int kCtsRoundMs = 100;   // CTS raises no event: it is looked at this often
constexpr int kReceiveRounds = 4;  // reads of 1024 bytes in one receive step

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

DriverKind DriverFromConfigLine(std::string_view line) {
  if (line.empty()) return DriverKind::Bios;
  switch (line.front()) {
    case 'I': case 'i': case 'H': case 'h': return DriverKind::Interrupt;
    case 'P': case 'p': return DriverKind::BiosEcho;
    default: return DriverKind::Bios;
  }
}

bool SerialRing::Put(std::uint8_t byte) {
  if (Full()) return false;
  bytes_[tail_ - 1] = byte;
  tail_ = tail_ == kSize ? 1 : tail_ + 1;
  ++count_;
  return true;
}

std::optional<std::uint8_t> SerialRing::Take() {
  if (Empty()) return std::nullopt;
  std::uint8_t byte = bytes_[head_ - 1];
  Discard(1);
  return byte;
}

std::size_t SerialRing::PutRun(const std::uint8_t* data, std::size_t size) {
  std::size_t taken = std::min<std::size_t>(size, static_cast<std::size_t>(kSize - count_));
  std::size_t first = std::min<std::size_t>(taken, static_cast<std::size_t>(kSize - tail_ + 1));
  std::memcpy(bytes_.data() + tail_ - 1, data, first);
  std::memcpy(bytes_.data(), data + first, taken - first);
  tail_ = static_cast<std::int16_t>((tail_ - 1 + static_cast<int>(taken)) % kSize + 1);
  count_ = static_cast<std::int16_t>(count_ + static_cast<int>(taken));
  return taken;
}

SerialRing::Pieces SerialRing::Waiting() const {
  std::size_t first = static_cast<std::size_t>(std::min<int>(count_, kSize - head_ + 1));
  return {{bytes_.data() + head_ - 1, first},
          {bytes_.data(), static_cast<std::size_t>(count_) - first}};
}

void SerialRing::Discard(int n) {
  n = std::min<int>(n, count_);
  head_ = static_cast<std::int16_t>((head_ - 1 + n) % kSize + 1);
  count_ = static_cast<std::int16_t>(count_ - n);
}

std::string InputEchoErasure(std::uint8_t key) {
  if (key == kBs) return " ";
  if (key >= 32) return "\b \b";
  return {};
}

SerialDriver::SerialDriver(SerialLine& line, Clock& clock, DriverKind kind)
    : line_(line), clock_(clock), kind_(kind), echo_(kind == DriverKind::BiosEcho) {}

void SerialDriver::SerialOpen() {
  receive_.Clear();
  send_.Clear();
  paused_ = false;
  escapeLength_ = 0;
  outputMovedAt_ = clock_.Tick();
  line_.SetDtr(true);
  line_.SetRts(true);
  open_ = true;
}

void SerialDriver::SerialClose(LineModes modes) {
  if (!open_) return;
  if (Interrupt()) Drain();
  if (modes == LineModes::GiveBack) line_.Restore();
  open_ = false;
  kind_ = DriverKind::Bios;
}

bool SerialDriver::SerialSend(std::string_view text) {
  pauseChar_ = kPauseKey;
  if (!Interrupt()) return SendDirect(text);
  if (send_.Empty()) outputMovedAt_ = clock_.Tick();
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t queued = 0;
  bool gaveUp = false;
  while (true) {
    if (send_.Count() > kSendHighMark && !WaitOutputAtMost(kSendLowMark)) gaveUp = true;
    queued += send_.PutRun(data + queued, text.size() - queued);
    if (queued == text.size() || gaveUp) break;
  }
  // Texts are gathered into runs for the line: they leave at the marks, where NewLine and a long
  // send wait, and at every other wait, read and drain. A kick per text would be a write per text.
  return queued == text.size();
}

bool SerialDriver::SerialReady() {
  if (Interrupt()) {
    Service();
  } else {
    PollOnce();
  }
  return !receive_.Empty();
}

std::uint8_t SerialDriver::SerialRead() {
  if (!SerialReady()) {
    WaitFor([this] { return !receive_.Empty() || !line_.Carrier(); });
    if (receive_.Empty()) {
      paused_ = false;
      return kCarrierLost;
    }
  }
  std::uint8_t byte = *receive_.Take();
  if (Interrupt() && sevenBit_) byte &= 0x7F;
  return byte;
}

bool SerialDriver::CarrierPresent() {
  if (!Interrupt()) PollOnce();
  return line_.Carrier();
}

bool SerialDriver::Drain() { return WaitOutputAtMost(0); }

void SerialDriver::DtrLow() { line_.SetDtr(false); }

void SerialDriver::DtrHigh() {
  line_.SetDtr(true);
  line_.SetRts(true);
}

void SerialDriver::EraseInputEcho(std::uint8_t key) {
  if (!echo_ || !echoSink_) return;
  std::string erase = InputEchoErasure(key);
  if (!erase.empty()) echoSink_(erase);
}

bool SerialDriver::WaitOutputAtMost(int count) {
  if (!Interrupt()) return true;
  if (count > 0 && send_.Count() <= count) return true;  // below the mark: nothing to wait for
  return WaitFor([this, count] { return send_.Count() <= count; });
}

std::int64_t SerialDriver::MsOutputStuck() {
  if (send_.Empty() && !sendingDirect_) return 0;
  return clock_.Tick() - outputMovedAt_;
}

void SerialDriver::Delay(int ms, const std::function<bool()>& stop) {
  const std::int64_t end = clock_.Tick() + ms;
  while (true) {
    Service();
    std::int64_t left = end - clock_.Tick();
    if (left <= 0 || (stop && stop())) return;
    BlockOnce(static_cast<int>(std::min<std::int64_t>(left, kWaitRoundMs)), false);
  }
}

void SerialDriver::AddWaiters(std::vector<Waitable*>& sources) {
  sources.push_back(&line_.ReadWaiter());
  if (Interrupt() && CanTransmit()) sources.push_back(&line_.WriteWaiter());
}

// The interrupt handler: what the UART's interrupts did, run whenever the layer comes by.
void SerialDriver::Service() {
  if (servicing_) return;  // the abort handler may send
  servicing_ = true;
  if (Interrupt()) {
    ReceiveStep();
    TransmitStep();
  } else {
    PollOnce();
  }
  servicing_ = false;
}

// What has arrived, up to a bound: a caller sending without pause must not keep the door from
// its guards, which run between two steps.
void SerialDriver::ReceiveStep() {
  std::uint8_t chunk[1024];
  for (int round = 0; round < kReceiveRounds; ++round) {
    std::size_t n = line_.Read(chunk, sizeof chunk);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) Receive(chunk[i]);
  }
}

void SerialDriver::Receive(std::uint8_t byte) {
  if (paused_) {
    paused_ = false;  // the resuming key is not a key
    return;
  }
  // 255 is "no pause character": a caller's byte 255 is a byte like any other.
  if (pauseChar_ != kNoPauseChar && byte == pauseChar_) {
    paused_ = true;
    return;
  }
  if (byte == kAbortKey) {
    AbortOutput();
    if (abortHandler_) abortHandler_();
    return;
  }
  if (byte == kCarrierLost) return;
  receive_.Put(byte);  // a full ring drops it
}

bool SerialDriver::CanTransmit() {
  return !send_.Empty() && !paused_ && (noCtsWait_ || line_.Cts());
}

void SerialDriver::TransmitStep() {
  if (!CanTransmit()) return;
  SerialRing::Pieces waiting = send_.Waiting();
  // One write: what the line did not take waits until it has room again, which the waits poll.
  std::size_t taken = line_.WriteGathered(waiting.first.data(), waiting.first.size(),
                                          waiting.second.data(), waiting.second.size());
  send_.Discard(static_cast<int>(taken));
  if (taken > 0) outputMovedAt_ = clock_.Tick();
}

void SerialDriver::PollOnce() {
  std::uint8_t byte = 0;
  if (line_.Read(&byte, 1) == 0) return;
  if (echo_ && echoSink_) echoSink_(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  receive_.Put(byte);
}

bool SerialDriver::SendDirect(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t sent = 0;
  outputMovedAt_ = clock_.Tick();
  auto sendMore = [&] {
    std::size_t taken = line_.Write(data + sent, text.size() - sent);
    if (taken > 0) outputMovedAt_ = clock_.Tick();
    sent += taken;
    return sent == text.size();
  };
  bool complete = sendMore();
  if (!complete) {
    sendingDirect_ = true;
    complete = WaitFor(sendMore);
    sendingDirect_ = false;
  }
  if (echo_) EchoSent(text.substr(0, sent));
  return complete;
}

// The BIOS service echoed every byte it sent; the escape sequences it showed as characters are
// rubbed out again once each is complete.
void SerialDriver::EchoSent(std::string_view text) {
  if (!echoSink_ || text.empty()) return;
  std::string shown;
  for (char ch : text) {
    auto c = static_cast<std::uint8_t>(ch);
    shown += ch;
    if (escapeLength_ > 0) {
      ++escapeLength_;
      if (IsLetter(c)) {
        for (int i = 0; i < escapeLength_; ++i) shown += "\b \b";
        escapeLength_ = 0;
      }
    } else if (c == kEsc) {
      escapeLength_ = 1;
    }
  }
  echoSink_(shown);
}

bool SerialDriver::CarrierGoneTooLong() {
  if (line_.Carrier()) {
    carrierLostAt_.reset();
    return false;
  }
  std::int64_t now = clock_.Tick();
  if (!carrierLostAt_) carrierLostAt_ = now;
  return now - *carrierLostAt_ >= kCarrierGraceMs;
}

bool SerialDriver::WaitFor(const std::function<bool()>& done) {
  while (true) {
    Service();
    if (done()) return true;
    if (CarrierGoneTooLong() || stalling_) return false;
    if (stallHandler_) {
      stalling_ = true;
      StallResult result = stallHandler_();
      stalling_ = false;
      if (result == StallResult::GiveUp) return false;
      // What the handler sent goes out at the next round, which it makes ready at once.
      if (done()) return true;
    }
    int ms = kWaitRoundMs;
    if (Interrupt() && !send_.Empty() && !paused_ && !noCtsWait_ && !line_.Cts()) ms = kCtsRoundMs;
    if (int limit = roundLimit_ ? roundLimit_() : -1; limit >= 0) ms = std::min(ms, limit);
    if (carrierLostAt_) {
      std::int64_t left = *carrierLostAt_ + kCarrierGraceMs - clock_.Tick();
      ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, ms));
    }
    BlockOnce(ms, true);
  }
}

void SerialDriver::BlockOnce(int ms, bool withLayerSources) {
  std::vector<Waitable*> sources;
  if (withLayerSources) sources = waitSources_;
  AddWaiters(sources);
  if (sendingDirect_) sources.push_back(&line_.WriteWaiter());
  clock_.Wait(ms, sources);
}

}  // namespace brimwold
