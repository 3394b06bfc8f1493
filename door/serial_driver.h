// The serial drivers over the caller's line: the interrupt driver, whose send and receive rings
// are filled and emptied by one service step (the "interrupt handler") run at every kick, send,
// wait and read, and the BIOS driver, which sends directly and polls once per call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/control_bytes.h"
#include "platform/line/serial_line.h"

namespace brimwold {

// What a read gives once the carrier is gone; never a key the caller typed.
inline constexpr int kCarrierLost = 227;
inline constexpr std::uint8_t kPauseKey = kCtrlS;
inline constexpr std::uint8_t kNoPauseChar = 255;
inline constexpr std::uint8_t kAbortKey = kCtrlK;

enum class DriverKind { Interrupt, Bios, BiosEcho };
enum class LineModes { GiveBack, Keep };

// From the first letter of the configuration file's first line: I or H the interrupt driver,
// P the BIOS driver with its own local echo, anything else the BIOS driver.
DriverKind DriverFromConfigLine(std::string_view line);

// 3000 bytes with 1-based head (next to take) and tail (next to fill) indices and a count.
class SerialRing {
 public:
  static constexpr int kSize = 3000;

  void Clear() { head_ = tail_ = 1, count_ = 0; }
  // The waiting bytes in order: from the head up to the wrap (or the tail), then on from the
  // ring's start.
  struct Pieces {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
  };

  bool Put(std::uint8_t byte);  // false when full
  // As much of the bytes as there is room for, copied in at most two pieces; the count taken.
  std::size_t PutRun(const std::uint8_t* data, std::size_t size);
  std::optional<std::uint8_t> Take();
  Pieces Waiting() const;
  void Discard(int n);  // gives up the first n waiting bytes
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == kSize; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
  std::int16_t head_ = 1;
  std::int16_t tail_ = 1;
  std::int16_t count_ = 0;
};

// What the layer does while the driver waits (serve the local keyboard, the guards); called once
// per blocking round, and a round lasts at most half a second (a tenth while CTS holds output).
// GiveUp ends the wait: the visit is over or the line is dead. Without a handler a wait still
// ends once the carrier has been gone for 2 seconds.
enum class StallResult { KeepWaiting, GiveUp };
using StallHandler = std::function<StallResult()>;

class SerialDriver {
 public:
  static constexpr int kSendHighMark = 2700;  // above it SerialSend waits ...
  static constexpr int kSendLowMark = 2400;   // ... until this many or fewer wait
  static constexpr int kCarrierGraceMs = 2000;

  SerialDriver(SerialLine& line, Clock& clock, DriverKind kind);
  SerialDriver(const SerialDriver&) = delete;
  SerialDriver& operator=(const SerialDriver&) = delete;

  // The layer's hooks. The abort handler runs when the caller sends Ctrl-K during output (after
  // the send ring is emptied); the echo sink is the local-screen device the BIOS driver with
  // echo writes its echo to; wait sources (the local keyboard) end a blocking round of a wait,
  // and the stall handler must take what made them ready. Inside the stall handler the driver
  // never waits: a send queues what fits and drops the rest.
  void SetAbortHandler(std::function<void()> handler) { abortHandler_ = std::move(handler); }
  void SetStallHandler(StallHandler handler) { stallHandler_ = std::move(handler); }
  void SetEchoSink(std::function<void(std::string_view)> sink) { echoSink_ = std::move(sink); }
  // The longest the next blocking round of a wait may last, in ms (negative: no limit), so that
  // the layer can draw the sysop's screen while output waits for the line.
  void SetRoundLimit(std::function<int()> limit) { roundLimit_ = std::move(limit); }
  void AddWaitSource(Waitable* source) { waitSources_.push_back(source); }

  void SetPauseChar(std::uint8_t ch) { pauseChar_ = ch; }
  void SetNoCtsWait(bool on) { noCtsWait_ = on; }
  void SetSevenBit(bool on) { sevenBit_ = on; }

  void SerialOpen();
  // Drains and gives the line back in its old modes, or leaves them to the program's end (the
  // fatal path); the BIOS driver (with the same echo) is used afterwards.
  void SerialClose(LineModes modes = LineModes::GiveBack);
  // Queues (interrupt) or sends (BIOS) the text. False when a wait gave up and the bytes that
  // did not fit were dropped.
  bool SerialSend(std::string_view text);
  bool SerialReady();
  std::uint8_t SerialRead();  // waits for a byte; 227 when the carrier is gone
  bool CarrierPresent();
  bool Drain();  // false when the wait gave up with bytes still queued
  void DtrLow();
  void DtrHigh();  // DTR and RTS
  void AbortOutput() { send_.Clear(); }
  // With echo, takes the driver's echo of a key from the port off the local screen.
  void EraseInputEcho(std::uint8_t key);

  // NewLine holds back while more than `count` bytes wait to be sent.
  bool WaitOutputAtMost(int count);
  int BytesWaiting() const { return send_.Count(); }
  // How long output has waited without the line taking a byte of it (paused, CTS low, or a
  // caller who does not read); 0 while nothing waits.
  std::int64_t MsOutputStuck();
  // A timed wait that keeps the line served (the delays of hanging up). It ends by itself, or
  // once `stop` says so (a signal ends the round it waits in), so it neither calls the stall
  // handler nor wakes on the layer's wait sources.
  void Delay(int ms, const std::function<bool()>& stop = {});
  // One receive and one transmit step, for the layer's own waits ...
  void Kick() { Service(); }
  // ... to which it adds what the driver waits on now.
  void AddWaiters(std::vector<Waitable*>& sources);

  DriverKind Kind() const { return kind_; }
  bool EchoesLocally() const { return echo_; }
  bool IsOpen() const { return open_; }
  bool Paused() const { return paused_; }
  std::uint8_t PauseChar() const { return pauseChar_; }

 private:
  bool Interrupt() const { return kind_ == DriverKind::Interrupt; }
  void Service();
  void ReceiveStep();
  void Receive(std::uint8_t byte);
  void TransmitStep();
  bool CanTransmit();
  void PollOnce();
  bool SendDirect(std::string_view text);
  void EchoSent(std::string_view text);
  bool CarrierGoneTooLong();
  // Service and block until `done`, calling the stall handler each round; false when it gave up
  // or the carrier has been gone for 2 seconds.
  bool WaitFor(const std::function<bool()>& done);
  void BlockOnce(int ms, bool withLayerSources);

  SerialLine& line_;
  Clock& clock_;
  DriverKind kind_;
  bool echo_;
  bool open_ = false;
  SerialRing receive_;
  SerialRing send_;
  bool paused_ = false;
  std::uint8_t pauseChar_ = kPauseKey;
  bool noCtsWait_ = false;
  bool sevenBit_ = false;
  bool servicing_ = false;
  bool stalling_ = false;
  bool sendingDirect_ = false;  // a BIOS send waits for room
  std::optional<std::int64_t> carrierLostAt_;
  std::int64_t outputMovedAt_ = 0;  // the line last took output, or output began to wait
  int escapeLength_ = 0;  // of the escape sequence being sent, for the echo erasure
  std::function<void()> abortHandler_;
  StallHandler stallHandler_;
  std::function<int()> roundLimit_;
  std::function<void(std::string_view)> echoSink_;
  std::vector<Waitable*> waitSources_;
};

// What the BIOS driver with echo must write on the local screen once a key arrived from the
// port: a printable byte it echoed is erased, after a BS (which only moved the cursor) the
// character is blanked.
std::string InputEchoErasure(std::uint8_t key);

}  // namespace brimwold
