/*
 * Runs SerialDriver against a fake line and a fake clock, so that waits can be checked to the
 * exact tick. A test first scripts the line (typed bytes, write room, CTS, carrier), with a tick
 * for changes that come later, and then calls the driver, whose waiting moves the clock on to
 * them. The fixture opens the driver before the test body runs and installs a stall handler that
 * notes each call and decides whether the wait goes on. With the interrupt driver, output passes
 * through a ring that a service step empties; the BIOS drivers write straight to the line.
 */
#include "door/serial_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_line.h"

namespace brimwold {
namespace {

using testing::ControlChange;
using testing::FakeClock;
using testing::FakeSerialLine;

// The kind is fixed when the driver is built, so the other kinds get derived fixtures that pass it
// up.
class SerialDriverTest : public ::testing::Test {
 protected:
  explicit SerialDriverTest(DriverKind kind = DriverKind::Interrupt) : driver(line, clock, kind) {
    // The tick is noted before the comparison, so maxStalls = 4 gives three KeepWaiting answers
    // and a GiveUp on the fourth call, leaving four ticks in the list.
    driver.SetStallHandler([this] {
      stallTicks.push_back(clock.Tick());
      if (onStall) return onStall();
      return stallTicks.size() < maxStalls ? StallResult::KeepWaiting : StallResult::GiveUp;
    });
    driver.SerialOpen();
  }

  // Queues `count` bytes of 'x' in sends of at most 255 bytes, as DisplayText does.
  void Queue(int count) {
    // 2701 bytes go as ten sends of 255 and one of 151. A failed ASSERT leaves only this helper,
    // not the test that called it.
    while (count > 0) {
      int n = std::min(count, 255);
      ASSERT_TRUE(driver.SerialSend(std::string(n, 'x')));
      count -= n;
    }
  }

  // The order of these three matters: the line is built from the clock, and the driver from both.
  FakeClock clock;
  FakeSerialLine line{clock};
  SerialDriver driver;
  std::vector<std::int64_t> stallTicks;
  // Bounds a wait that nothing else ends. It counts all entries in stallTicks, so a test with two
  // waits must clear the list to get the full number again.
  std::size_t maxStalls = 1000;
  // When set, it decides alone and maxStalls no longer applies.
  std::function<StallResult()> onStall;
};

class BiosDriverTest : public SerialDriverTest {
 protected:
  BiosDriverTest() : SerialDriverTest(DriverKind::Bios) {}
};

class EchoDriverTest : public SerialDriverTest {
 protected:
  // The base constructor has already opened the driver here, so only output after opening can
  // reach the sink.
  EchoDriverTest() : SerialDriverTest(DriverKind::BiosEcho) {
    driver.SetEchoSink([this](std::string_view text) { echoed += text; });
  }
  std::string echoed;
};

// Backspace, blank, backspace: the cursor steps onto the character, overwrites it and steps back
// again.
std::string Erasures(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\b \b";
  return s;
}

// Case doesn't matter, but blanks are not skipped: " I" starts with a space and so gets the BIOS
// driver, like an empty line or an unknown word.
TEST(DriverChoice, FirstLetterOfTheDriverLine) {
  const std::pair<const char*, DriverKind> cases[] = {
      {"I", DriverKind::Interrupt}, {"interrupt", DriverKind::Interrupt},
      {"H", DriverKind::Interrupt}, {"hardware", DriverKind::Interrupt},
      {"P", DriverKind::BiosEcho},  {"p", DriverKind::BiosEcho},
      {"BIOS", DriverKind::Bios},   {"NONE", DriverKind::Bios},
      {"", DriverKind::Bios},       {" I", DriverKind::Bios},
  };
  for (const auto& [line, kind] : cases) EXPECT_EQ(DriverFromConfigLine(line), kind) << line;
}

TEST(SerialRingTest, WrapsFrom3000To1KeepingOrderAndRefusesWhenFull) {
  SerialRing ring;
  // Filling and discarding 2999 bytes leaves the ring empty with its position on the last slot, so
  // of the next five bytes one lies before the wrap and four after it.
  for (int i = 0; i < 2999; ++i) ASSERT_TRUE(ring.Put(0));
  ring.Discard(2999);
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(ring.Put(static_cast<std::uint8_t>(i)));
  EXPECT_EQ(ring.Waiting().first.size(), 1u) << "one byte before the wrap";
  EXPECT_EQ(ring.Waiting().second.size(), 4u);
  ring.Discard(1);
  EXPECT_EQ(ring.Waiting().first.size(), 4u);
  EXPECT_TRUE(ring.Waiting().second.empty());
  EXPECT_EQ(*ring.Take(), 2);
  EXPECT_EQ(ring.Count(), 3);

  ring.Clear();
  // Values are cut to eight bits, so 256 is stored as 0; the check below applies the same cast.
  for (int i = 0; i < SerialRing::kSize; ++i) ASSERT_TRUE(ring.Put(static_cast<std::uint8_t>(i)));
  EXPECT_TRUE(ring.Full());
  EXPECT_FALSE(ring.Put(9));
  for (int i = 0; i < SerialRing::kSize; ++i) ASSERT_EQ(*ring.Take(), static_cast<std::uint8_t>(i));
  EXPECT_FALSE(ring.Take());

  // A run copied in across the wrap, and only as much as there is room for.
  std::uint8_t run[SerialRing::kSize + 10];
  // Since 7 is odd, the pattern runs through all 256 values before it repeats, and a shifted byte
  // shows.
  for (std::size_t i = 0; i < sizeof run; ++i) run[i] = static_cast<std::uint8_t>(i * 7);
  ring.Clear();
  // Counts on Clear having put the position back to the start: 2995 in and out leaves five slots
  // before the wrap, so a run of 12 splits into 5 and 7.
  ring.PutRun(run, 2995);
  ring.Discard(2995);
  EXPECT_EQ(ring.PutRun(run, 12), 12u);
  EXPECT_EQ(ring.Waiting().first.size(), 5u);
  EXPECT_EQ(ring.Waiting().second.size(), 7u);
  // 2998 bytes are offered but only 2988 slots are free. The ring then holds exactly the first
  // 3000 bytes of the run.
  EXPECT_EQ(ring.PutRun(run + 12, sizeof run - 12), static_cast<std::size_t>(SerialRing::kSize - 12));
  EXPECT_EQ(ring.PutRun(run, 1), 0u);
  for (int i = 0; i < SerialRing::kSize; ++i) ASSERT_EQ(*ring.Take(), run[i]) << i;
}

TEST_F(SerialDriverTest, OpenRaisesDtrAndRtsAndSendsGoOutAtTheNextKick) {
  // Each entry is the line's letter, its new level and the tick; DTR comes up before RTS.
  EXPECT_EQ(line.Controls(), (std::vector<ControlChange>{{'D', true, 0}, {'R', true, 0}}));
  EXPECT_TRUE(driver.SerialSend("hello"));
  EXPECT_EQ(line.Sent(), "");  // a short text waits in the ring for the next service step
  driver.Kick();
  EXPECT_EQ(line.Sent(), "hello");
  EXPECT_EQ(driver.BytesWaiting(), 0);
  EXPECT_TRUE(stallTicks.empty());
}

// Ctrl-S takes effect when a service step reads it, here in Kick, before that step sends anything.
TEST_F(SerialDriverTest, CtrlSPausesAndTheNextKeyResumesWithoutBeingAKey) {
  line.Type("\x13");
  driver.SerialSend("abc");
  driver.Kick();
  EXPECT_TRUE(driver.Paused());
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(driver.BytesWaiting(), 3);

  // Polling for a key is a service step too: it reads the x, ends the pause and sends the ring
  // without a Kick.
  line.Type("x");
  EXPECT_FALSE(driver.SerialReady()) << "the resuming key is swallowed";
  EXPECT_FALSE(driver.Paused());
  EXPECT_EQ(line.Sent(), "abc");
}

// The send finds 2701 bytes waiting, one over the mark, and blocks until the g at tick 5000 ends
// the pause. Then its four bytes join the rest, 2705 in all.
TEST_F(SerialDriverTest, PausedOutputAboveTheMarkWaitsForTheResumingKey) {
  line.Type("\x13");
  Queue(2701);
  line.Type("go", 5000);
  EXPECT_TRUE(driver.SerialSend("more"));
  EXPECT_EQ(clock.Tick(), 5000);
  EXPECT_FALSE(stallTicks.empty());
  driver.Kick();
  EXPECT_EQ(line.Sent().size(), 2705u);
  EXPECT_TRUE(driver.SerialReady()) << "only the first key after the pause is swallowed";
  EXPECT_EQ(driver.SerialRead(), 'o');
}

TEST_F(SerialDriverTest, CtrlKEmptiesTheSendRingAndCallsTheAbortHandler) {
  int aborts = 0;
  driver.SetAbortHandler([&] { ++aborts; });
  // With no write room the 200 bytes stay in the ring, so that emptying it can be seen.
  line.SetWriteRoom(0);
  driver.SerialSend(std::string(200, 'x'));
  line.Type("\x0b");
  EXPECT_FALSE(driver.SerialReady()) << "Ctrl-K is not a key";
  EXPECT_EQ(driver.BytesWaiting(), 0);
  EXPECT_EQ(aborts, 1);
}

TEST_F(SerialDriverTest, PauseChar255MakesCtrlSAnOrdinaryKey) {
  driver.SetPauseChar(kNoPauseChar);
  // The literal is split because the a would otherwise be read as a third hex digit of the escape.
  line.Type("\x13\xff" "a");
  ASSERT_TRUE(driver.SerialReady());
  EXPECT_EQ(driver.SerialRead(), 19);
  EXPECT_EQ(driver.SerialRead(), 255) << "255 is no pause character";
  EXPECT_EQ(driver.SerialRead(), 'a');
  EXPECT_FALSE(driver.Paused());
  driver.SerialSend("x");
  EXPECT_EQ(driver.PauseChar(), kPauseKey) << "output brings Ctrl-S back";
}

// The tick may overshoot the return of CTS by at most 100, and five or more stall calls in that
// time show that the layer isn't shut out while the line is held.
TEST_F(SerialDriverTest, CtsLowHoldsOutputWhileTheLayerKeepsBeingServed) {
  line.SetCts(false);
  line.SetCts(true, 1000);
  driver.SerialSend("abc");
  EXPECT_EQ(line.Sent(), "");
  EXPECT_TRUE(driver.Drain());
  EXPECT_EQ(line.Sent(), "abc");
  EXPECT_GE(clock.Tick(), 1000);
  EXPECT_LE(clock.Tick(), 1100) << "CTS is looked at often";
  EXPECT_GE(stallTicks.size(), 5u);
}

TEST_F(SerialDriverTest, CtsThatNeverReturnsEndsWhenTheLayerGivesUp) {
  line.SetCts(false);
  maxStalls = 4;
  driver.SerialSend("abc");
  EXPECT_FALSE(driver.Drain());
  EXPECT_EQ(stallTicks.size(), 4u);
  EXPECT_EQ(driver.BytesWaiting(), 3) << "the bytes stay queued";
}

TEST_F(SerialDriverTest, NoCtsWaitSendsDespiteCtsLow) {
  line.SetCts(false);
  driver.SetNoCtsWait(true);
  driver.SerialSend("abc");
  driver.Kick();
  EXPECT_EQ(line.Sent(), "abc");
}

// The two marks keep a wait from ending after a single byte. 2701 - 300 = 2401 is still too many;
// the one byte at tick 6000 brings it to 2400, the wait ends, and the z makes 2401 again.
TEST_F(SerialDriverTest, SendWaitsAbove2700UntilAtMost2400Wait) {
  line.SetWriteRoom(0);
  Queue(2701);  // the mark is looked at before appending, so these all queue
  EXPECT_TRUE(stallTicks.empty());
  EXPECT_EQ(driver.BytesWaiting(), 2701);

  line.SetWriteRoom(300, 3000);  // 2401 left: still above the low mark
  line.SetWriteRoom(1, 6000);
  EXPECT_TRUE(driver.SerialSend("z"));
  EXPECT_EQ(clock.Tick(), 6000);
  EXPECT_EQ(driver.BytesWaiting(), 2401);
  EXPECT_FALSE(stallTicks.empty());
  EXPECT_EQ(line.Sent().size(), 301u);
}

TEST_F(SerialDriverTest, NewLineHoldsBackAbove2400AndAGiveUpDropsOnlyWhatDoesNotFit) {
  line.SetWriteRoom(0);
  Queue(2401);
  maxStalls = 2;
  EXPECT_FALSE(driver.WaitOutputAtMost(SerialDriver::kSendLowMark));
  EXPECT_EQ(stallTicks.size(), 2u);

  // Goes as 255 and 145 bytes, which find 2401 and 2656 waiting, so neither send stalls.
  Queue(400);  // 2801 now: the next send waits, gives up, and queues what fits
  // Without this the two old entries would make the very first stall give up.
  stallTicks.clear();
  // 2801 + 250 is 51 more than the ring holds; those are dropped, and false reports the loss.
  EXPECT_FALSE(driver.SerialSend(std::string(250, 'y')));
  EXPECT_EQ(driver.BytesWaiting(), 3000);
  EXPECT_FALSE(driver.SerialSend("lost"));
  EXPECT_EQ(driver.BytesWaiting(), 3000);
}

// The text is over twice the size of the ring, so one send has to feed it in pieces. Twenty
// openings of 500 bytes make room for 10000, enough for all 7000.
TEST_F(SerialDriverTest, ALongTextIsSentWholeInOrder) {
  std::string text;
  for (int i = 0; i < 7000; ++i) text += static_cast<char>('a' + i % 26);
  line.SetWriteRoom(0);
  for (int t = 1; t <= 20; ++t) line.SetWriteRoom(500, t * 100);
  EXPECT_TRUE(driver.SerialSend(text));
  EXPECT_TRUE(driver.Drain());
  EXPECT_EQ(line.Sent(), text);
}

TEST_F(SerialDriverTest, SendsInsideTheStallHandlerQueueWithoutWaiting) {
  line.SetWriteRoom(0);
  Queue(2800);
  bool nestedQueued = false;
  // Called from within the outer send's wait. The nested send sees 2800 bytes, above the mark, yet
  // must append its six without stalling, or the handler would call itself again. The outer text
  // then finds 194 free slots for 255 bytes.
  onStall = [&] {
    nestedQueued = driver.SerialSend("status");
    return StallResult::GiveUp;
  };
  EXPECT_FALSE(driver.SerialSend(std::string(255, 'y')));
  EXPECT_TRUE(nestedQueued);
  EXPECT_EQ(stallTicks.size(), 1u) << "no second stall from inside the first";
  EXPECT_EQ(driver.BytesWaiting(), 3000);
}

// A wait source tells the driver the tick at which it becomes ready, and the wait round is cut to
// end there. The handler must therefore be called at exactly 700, not at the next regular round.
TEST_F(SerialDriverTest, ALocalKeyEndsTheWaitRoundAtOnce) {
  struct Key final : Waitable {
    std::optional<std::int64_t> at;
    std::optional<std::int64_t> ReadyAtTick() const override { return at; }
  } key;
  key.at = 700;
  driver.AddWaitSource(&key);
  onStall = [&] {
    if (clock.Tick() >= 700) key.at.reset();  // the layer takes the key
    return clock.Tick() >= 1200 ? StallResult::GiveUp : StallResult::KeepWaiting;
  };
  line.SetWriteRoom(0);
  driver.SerialSend("abc");
  EXPECT_FALSE(driver.Drain());
  EXPECT_NE(std::find(stallTicks.begin(), stallTicks.end(), 700), stallTicks.end());
}

// Both bytes are typed before the switch, so the setting counts when a byte is read: 0xC1 loses
// its top bit and gives 0x41.
TEST_F(SerialDriverTest, SevenBitCutsTheTopBitOnRead) {
  line.Type("\xc1\xc1");
  EXPECT_EQ(driver.SerialRead(), 0xC1);
  driver.SetSevenBit(true);
  EXPECT_EQ(driver.SerialRead(), 0x41);
}

// 0xE3 is 227, the value that reports a lost carrier. The caller's own 227 is skipped, so the
// result has one meaning. A blocked read ends at the tick the carrier goes, and the pause is
// lifted with it.
TEST_F(SerialDriverTest, ReadGives227WhenTheCarrierGoesAndNeverDeliversACaller227) {
  line.Type("\xe3" "a");
  EXPECT_EQ(driver.SerialRead(), 'a');

  line.Type("\x13");
  driver.SerialSend("x");
  driver.Kick();
  ASSERT_TRUE(driver.Paused());
  line.SetCarrier(false, 1500);
  EXPECT_EQ(driver.SerialRead(), kCarrierLost);
  EXPECT_EQ(clock.Tick(), 1500);
  EXPECT_FALSE(driver.Paused());
}

// The newest bytes are lost and the oldest kept: after 3000 times a, no b turns up.
TEST_F(SerialDriverTest, ReceiveRingFullDropsFurtherBytes) {
  line.Type(std::string(3000, 'a') + "bbb");
  EXPECT_TRUE(driver.SerialReady());
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(driver.SerialRead(), 'a');
  EXPECT_FALSE(driver.SerialReady());
}

// The limit counts bytes taken off the line, not bytes kept; the receive ring has room for only
// 3000.
TEST_F(SerialDriverTest, AStepTakesAtMostFourKilobytesOfAFlood) {
  line.Type(std::string(100000, 'a'));
  driver.Kick();
  EXPECT_EQ(line.PendingInput(), 100000u - 4096u) << "the rest waits for the next step";
}

TEST_F(SerialDriverTest, NoWaitOutlivesACarrierGoneForTwoSeconds) {
  // The layer never gives up here, so only the carrier rule can end the wait: gone at 100, over at
  // 2100.
  onStall = [] { return StallResult::KeepWaiting; };
  line.SetWriteRoom(0);
  line.SetCarrier(false, 100);
  driver.SerialSend("abc");
  EXPECT_FALSE(driver.Drain());
  EXPECT_EQ(clock.Tick(), 2100);
  EXPECT_FALSE(driver.Drain()) << "a later wait on the same dead line ends at once";
  EXPECT_EQ(clock.Tick(), 2100);
}

// The carrier is away for 1800 ticks, under the limit of 2000. Room comes only at 4000, so the
// count must have stopped when the carrier returned.
TEST_F(SerialDriverTest, AShortCarrierDropIsRiddenOut) {
  onStall = [] { return StallResult::KeepWaiting; };
  line.SetWriteRoom(0);
  line.SetCarrier(false, 100);
  line.SetCarrier(true, 1900);
  line.SetWriteRoom(std::nullopt, 4000);
  driver.SerialSend("abc");
  EXPECT_TRUE(driver.Drain());
  EXPECT_EQ(line.Sent(), "abc");
}

// A delay serves the line as a wait does, but isn't a stall, so the handler stays uncalled.
TEST_F(SerialDriverTest, DelayKeepsSendingAndEndsOnTime) {
  line.SetWriteRoom(0);
  line.SetWriteRoom(std::nullopt, 300);
  driver.SerialSend("abc");
  driver.Delay(800);
  EXPECT_EQ(line.Sent(), "abc");
  EXPECT_EQ(clock.Tick(), 800);
  EXPECT_TRUE(stallTicks.empty());
}

// Closing waits for the ring to empty before it restores the port, then changes the kind to BIOS,
// so a late message still gets out without a ring or service steps.
TEST_F(SerialDriverTest, CloseDrainsThenSendsGoStraightOut) {
  line.SetWriteRoom(0);
  line.SetWriteRoom(std::nullopt, 1000);
  driver.SerialSend("bye");
  driver.SerialClose();
  EXPECT_EQ(line.Sent(), "bye");
  EXPECT_EQ(line.Restores(), 1);
  driver.SerialClose();
  EXPECT_EQ(line.Restores(), 1) << "closing twice gives back once";
  EXPECT_EQ(driver.Kind(), DriverKind::Bios);
  EXPECT_FALSE(driver.IsOpen());
  line.Type("\x13");
  driver.SerialSend("fatal");
  EXPECT_EQ(line.Sent(), "byefatal") << "the BIOS driver knows no pause";
}

// DtrLow drops DTR alone, while DtrHigh raises RTS along with it, as opening does.
TEST_F(SerialDriverTest, DtrLowAndHigh) {
  driver.DtrLow();
  driver.DtrHigh();
  EXPECT_EQ(line.Controls(), (std::vector<ControlChange>{
                                 {'D', true, 0}, {'R', true, 0}, {'D', false, 0},
                                 {'D', true, 0}, {'R', true, 0}}));
  EXPECT_FALSE(driver.CarrierPresent()) << "the modem hung up";
}

// The seven-bit setting has no effect on this driver either: 0xC1 arrives whole.
TEST_F(BiosDriverTest, SendsDirectlyAndReadsOneBytePerPollWithoutPauseOrAbortKeys) {
  line.Type("\x13\x0b\xc1");
  EXPECT_TRUE(driver.SerialSend("abc"));
  EXPECT_EQ(line.Sent(), "abc");
  EXPECT_EQ(driver.BytesWaiting(), 0);
  driver.SetSevenBit(true);
  EXPECT_TRUE(driver.SerialReady());
  EXPECT_EQ(driver.SerialRead(), 0x13);
  EXPECT_EQ(driver.SerialRead(), 0x0b);
  EXPECT_EQ(driver.SerialRead(), 0xC1);
  EXPECT_FALSE(driver.Paused());
}

// One byte goes at once; the other two wait within the send until tick 400, as there is no ring to
// leave them in.
TEST_F(BiosDriverTest, ASendToAStalledModemWaitsForRoom) {
  line.SetWriteRoom(1);
  line.SetWriteRoom(std::nullopt, 400);
  EXPECT_TRUE(driver.SerialSend("abc"));
  EXPECT_EQ(clock.Tick(), 400);
  EXPECT_EQ(line.Sent(), "abc");
}

TEST_F(BiosDriverTest, ReadGives227WhenTheCarrierGoes) {
  line.SetCarrier(false, 300);
  EXPECT_EQ(driver.SerialRead(), kCarrierLost);
  EXPECT_EQ(clock.Tick(), 300);
}

// The sequence counts seven characters from ESC to m, so seven erasures follow, and only once its
// final letter is out. Split over two sends it still counts four, so the driver keeps its place
// between calls.
TEST_F(EchoDriverTest, EscapeSequencesEchoedBySendingAreRubbedOut) {
  driver.SerialSend("A\x1b[1;31mB");
  EXPECT_EQ(line.Sent(), "A\x1b[1;31mB");
  EXPECT_EQ(echoed, "A\x1b[1;31m" + Erasures(7) + "B");

  echoed.clear();
  driver.SerialSend("\x1b[0");  // a sequence split over two sends
  driver.SerialSend("mX");
  EXPECT_EQ(echoed, "\x1b[0m" + Erasures(4) + "X");
}

// The echo happens as the key is polled, before it is read; the erasure needs the key to know what
// was drawn.
TEST_F(EchoDriverTest, KeysFromThePortAreEchoedAndTheErasureTakesThemOff) {
  line.Type("k");
  EXPECT_TRUE(driver.SerialReady());
  EXPECT_EQ(echoed, "k");
  driver.EraseInputEcho(driver.SerialRead());
  EXPECT_EQ(echoed, "k\b \b");
}

// A backspace has drawn nothing but moved the cursor left, so one blank moves it back. A carriage
// return gets no erasure.
TEST(InputEchoErasureTest, PrintableRubbedOutBackspaceBlanked) {
  EXPECT_EQ(InputEchoErasure('a'), "\b \b");
  EXPECT_EQ(InputEchoErasure(200), "\b \b");
  EXPECT_EQ(InputEchoErasure(8), " ");
  EXPECT_EQ(InputEchoErasure(13), "");
}

TEST_F(BiosDriverTest, NoEchoWithoutThePDriver) {
  std::string echoed;
  driver.SetEchoSink([&](std::string_view text) { echoed += text; });
  line.Type("k");
  driver.SerialSend("\x1b[0m");
  driver.EraseInputEcho(driver.SerialRead());
  EXPECT_EQ(echoed, "");
  EXPECT_FALSE(driver.EchoesLocally());
}

}  // namespace
}  // namespace brimwold
