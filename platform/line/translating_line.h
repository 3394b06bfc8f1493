// A caller's line laid over another one, translating the bytes both ways (telnet, UTF-8), so the
// drivers above see the same line whatever travels on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/line/serial_line.h"

namespace brimwold {

class TranslatingLine : public SerialLine {
 public:
  static constexpr std::size_t kOwnBacklog = 1024;
  static constexpr std::size_t kReadRound = 4096;

  explicit TranslatingLine(std::unique_ptr<SerialLine> inner);

  // Each byte sent becomes its translation on the inner line. A byte whose translation the
  // inner line took only in part is not counted as sent; its rest goes out first at the next
  // write, so a full line neither loses nor doubles a byte, and a drain still waits for it.
  std::size_t Write(const std::uint8_t* data, std::size_t size) override;
  // Reads at most `size` bytes of the inner line, and at most kReadRound of them in one call;
  // what they decode to (never more bytes than were read, so nothing is held back from the
  // waits). While kOwnBacklog or more bytes of the translation's own replies wait for the line,
  // nothing is read: a client that sends requests and never reads is held up by its own
  // connection instead of filling the door's memory, and the read waiter then waits for room.
  std::size_t Read(std::uint8_t* data, std::size_t size) override;
  bool Carrier() override { return inner_->Carrier(); }
  bool Cts() override { return inner_->Cts(); }
  void SetDtr(bool high) override { inner_->SetDtr(high); }
  void SetRts(bool high) override { inner_->SetRts(high); }
  Waitable& ReadWaiter() override { return readWaiter_; }
  Waitable& WriteWaiter() override { return inner_->WriteWaiter(); }
  void Restore() override { inner_->Restore(); }
  bool NetworkConnection() const override { return inner_->NetworkConnection(); }
  // The own bytes the inner line has not taken yet.
  std::size_t Backlog() const { return own_.size(); }

 protected:
  // Appends the inner line's bytes for one byte sent.
  virtual void Encode(std::uint8_t byte, std::string& wire) = 0;
  // Appends what one byte read from the inner line completes: at most one byte.
  virtual void Decode(std::uint8_t byte, std::string& out) = 0;
  // Bytes of the translation's own (telnet replies), sent between two translated bytes.
  void SendOwn(std::string_view bytes);

 private:
  // The inner line's read waiter, or its write waiter while the own bytes are backed up.
  class ReadWaiterOf final : public Waitable {
   public:
    explicit ReadWaiterOf(TranslatingLine& line) : line_(line) {}
    int WaitDescriptor() const override { return Chosen().WaitDescriptor(); }
    int WakeDescriptor() const override { return Chosen().WakeDescriptor(); }
    short WaitEvents() const override { return Chosen().WaitEvents(); }
    std::optional<std::int64_t> ReadyAtTick() const override { return Chosen().ReadyAtTick(); }
    void BeforeWait() override { Chosen().BeforeWait(); }

   private:
    Waitable& Chosen() const;
    TranslatingLine& line_;
  };

  bool FlushPending();  // true when nothing is owed any more
  bool BackedUp() const { return own_.size() >= kOwnBacklog; }

  std::unique_ptr<SerialLine> inner_;
  std::string owed_;                      // the rest of a translation taken in part ...
  std::optional<std::uint8_t> owedFor_;   // ... and the byte it translates
  std::string own_;
  bool decoding_ = false;
  ReadWaiterOf readWaiter_{*this};
};

}  // namespace brimwold
