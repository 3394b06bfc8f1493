// The layer's guards and output rules, driven in-process over the fake clock, keyboard and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "door/door_layer.h"
#include "tests/support/door_rig.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::FakeClock;
using testing::RemoteCallerBoard;
using testing::TestBoard;

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DoorGuards, KeyboardTimeOutAfterThreeMinutesWithItsBells) {
  DoorRig rig(RemoteCallerBoard());
  std::vector<std::int64_t> bellTicks;
  std::size_t seen = 0;
  rig.clock.onWait = [&](std::int64_t tick) {
    const std::string sent = rig.Sent();
    for (; seen < sent.size(); ++seen)
      if (sent[seen] == '\a') bellTicks.push_back(tick);
  };
  int key = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    seen = 0;
    key = door.GetKey();
  });
  EXPECT_EQ(key, kCarrierLost);
  EXPECT_TRUE(rig.layer->VisitOver);
  EXPECT_NE(rig.Sent().find("Keyboard Time Expired!"), std::string::npos);
  // Each bell was sent in the second it is due; the wait that followed reached the next second.
  std::vector<int> seconds;
  for (std::int64_t tick : bellTicks) seconds.push_back(static_cast<int>(tick / 1000) - 1);
  EXPECT_EQ(seconds, (std::vector<int>{55, 58, 62, 90, 115, 118, 122, 150, 175, 178}));
  EXPECT_NE(rig.File("PCB/CALLER").find("      Keyboard Time Expired!"), std::string::npos);
}

TEST(DoorGuards, NoTimeOutWhenTheBoardSetsNone) {
  TestBoard board = RemoteCallerBoard();
  board.dat[89] = "0";
  DoorRig rig(board);
  rig.line->Type("k", 10 * 60 * 1000);
  int key = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    key = door.GetKey();
  });
  EXPECT_EQ(key, 'k');
  EXPECT_FALSE(rig.layer->VisitOver);
  // 55 and 58 seconds, then four each minute (2, 30, 55, 58) until the key at ten minutes.
  EXPECT_EQ(Count(rig.Sent(), "\a"), 38u);
}

// A caller whose line takes nothing of the output for the keyboard time-out (three minutes) is
// gone: the wait for the line ends as a lost carrier would. A slow reader is not.
TEST(DoorGuards, ALineThatTakesNothingForTheKeyboardTimeOutIsAHangUp) {
  for (bool readsALittle : {false, true}) {
    SCOPED_TRACE(readsALittle);
    DoorRig rig(RemoteCallerBoard());
    std::int64_t stuckFrom = 0, over = -1;
    int code = rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      stuckFrom = rig.clock.Tick();
      rig.line->SetWriteRoom(0, stuckFrom);
      if (readsALittle) {
        for (int step = 1; step <= 8; ++step) rig.line->SetWriteRoom(100, stuckFrom + step * 150000);
      }
      // Enough to fill the send ring past the mark where sending waits.
      for (int i = 0; i < 40 && !door.VisitOver; ++i) door.DisplayLine(std::string(70, 'x'));
      if (door.VisitOver) over = rig.clock.Tick();
      door.DoorEnd();
    });
    EXPECT_EQ(code, 0);
    std::string log = rig.File("PCB/CALLER");
    if (readsALittle) {
      EXPECT_EQ(over, -1);
      EXPECT_GE(rig.clock.Tick() - stuckFrom, 1200000) << "it waited for each little read";
      EXPECT_EQ(log.find("Carrier Lost"), std::string::npos);
    } else {
      EXPECT_GE(over - stuckFrom, 180000);
      EXPECT_LT(over - stuckFrom, 185000);
      EXPECT_NE(log.find("      Carrier Lost ..."), std::string::npos) << log;
      EXPECT_NE(log.find("Off Abnormally"), std::string::npos) << "ended as cut short";
    }
  }
}

TEST(DoorGuards, MinutesLeftWarningAtFourAndOne) {
  TestBoard board = RemoteCallerBoard();
  board.sys.MinutesAllowed.Set(9);  // logged on 5 minutes ago: 4 left
  DoorRig rig(board);
  std::string first, second, third;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.line->Type("a\r");
    rig.ClearSent();
    std::string text;
    door.InputLine(text, 10);
    first = rig.Sent();
    rig.ClearSent();
    rig.line->Type("b\r");
    text.clear();
    door.InputLine(text, 10);
    second = rig.Sent();
    door.Pcb.MinutesAllowed.Set(6);
    rig.ClearSent();
    rig.line->Type("c\r");
    text.clear();
    door.InputLine(text, 10);
    third = rig.Sent();
  });
  EXPECT_NE(first.find("Warning: Automatic disconnect in (4) minutes!"), std::string::npos);
  EXPECT_EQ(second.find("Warning"), std::string::npos);
  EXPECT_NE(third.find("Warning: Automatic disconnect in (1) minute!"), std::string::npos);
}

TEST(DoorGuards, ShortLineDropIsIgnoredAndALongOneEndsTheVisit) {
  DoorRig rig(RemoteCallerBoard());
  bool overAfterBlip = true;
  int key = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    std::int64_t now = rig.clock.Tick();
    rig.line->SetCarrier(false, now + 1000);
    rig.line->SetCarrier(true, now + 2500);
    rig.line->Type("x", now + 4000);
    key = door.GetKey();
    overAfterBlip = door.VisitOver;
    rig.line->SetCarrier(false, rig.clock.Tick() + 500);
    door.GetKey();
  });
  EXPECT_EQ(key, 'x');
  EXPECT_FALSE(overAfterBlip);
  EXPECT_TRUE(rig.layer->VisitOver);
  EXPECT_NE(rig.File("PCB/CALLER").find("      Carrier Lost ..."), std::string::npos);
}

TEST(DoorGuards, HangupSignalEndsEveryVisitAsALostCarrier) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    const char* connect;
  };
  const Case cases[] = {
      {"remote", {}, "38400"},
      {"LOCAL mode", {"DOOR.CNF", "PCB", "LOCAL"}, "38400"},
      {"a local caller of the BBS", {}, "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board = RemoteCallerBoard();
    board.sys.Connect.Set(c.connect);
    DoorRig rig(board, c.parameters);
    rig.clock.onWait = [&](std::int64_t tick) {
      if (tick >= 5000) rig.hangup = 1;
    };
    int key = 0;
    std::int64_t endedAt = 0;
    int code = rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      key = door.GetKey();
      endedAt = rig.clock.Tick();
      door.DoorEnd();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(key, kCarrierLost);
    EXPECT_TRUE(rig.layer->VisitOver);
    EXPECT_LT(endedAt, 7000);  // at the signal, not at the keyboard time-out minutes later
  }
}

TEST(DoorGuards, TypingRules) {
  struct Case {
    const char* typed;
    std::size_t max;
    const char* text;
  } cases[] = {
      {"abc\b\bd\r", 10, "ad"},
      {"abcde\t\r", 20, "abcde   "},
      {"abcdefghijklmnopqr\t\r", 20, "abcdefghijklmnopqr  "},
      {"abc\x1b" "de\r", 10, "de"},
      {"abcd\r", 2, "ab"},
      {"a\x01" "b\r", 10, "ab"},
      {"a\x82" "b\r", 10, "ab"},
  };
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    std::string text;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      rig.line->Type(c.typed);
      door.InputLine(text, c.max);
    });
    EXPECT_EQ(text, c.text) << c.typed;
  }
}

TEST(DoorGuards, LineFullBellAndUnfilteredCharacters) {
  TestBoard board = RemoteCallerBoard();
  board.dat[71] = "-1";
  DoorRig rig(board);
  std::string text;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    rig.line->Type("a\x82" "bc\x01\r");
    door.InputLine(text, 3);
  });
  EXPECT_EQ(text, "a\x82" "b");
  // A key refused for a full line or a control key is a bell and nothing else, so the caller's
  // screen keeps showing what the door holds.
  EXPECT_EQ(rig.Sent(), "a\x82" "b\a\a");
}

// Cursor and editing keys arrive as escape sequences (CSI or SS3, whole or split between two
// packets); they are never typed. Left and Delete erase as Backspace does, the others are no keys,
// an Esc alone still clears the line. The echo shows the caller exactly what is stored.
TEST(DoorGuards, TheCallersCursorKeysAreNeverTyped) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::string>> typed;  // at a tick of the clock
    std::string text;
    std::string echo;
  };
  const Case cases[] = {
      {{{0, "abcd\x1b[D\x1b[A\x1b[1~\x1b[3~\r"}}, "ab", "abcd\b \b\b \b"},
      {{{0, "abc\x1bOD\x1bOA\x1bOH\x1b[1;5C\x1b[15~\x1b[5~\r"}}, "ab", "abc\b \b"},
      {{{0, "abc\x1b"}, {200, "[D"}, {300, "\x1b["}, {400, "A\r"}}, "ab", "abc\b \b"},
      {{{0, "abc\x1b"}, {600, "x\r"}}, "x", "abc\b \b\b \b\b \bx"},
      {{{0, "abc\x1b\x1b[Dx\r"}}, "x", "abc\b \b\b \b\b \bx"},
      {{{0, "a\x1b[?1;2c\x1b[12;40Rb\r"}}, "ab", "ab"},  // a terminal's reports
      {{{0, "ab\n"}}, "ab", "ab"},
  };
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    for (const auto& [tick, bytes] : c.typed) rig.line->Type(bytes, 1000 + tick);
    std::string text;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      rig.ClearSent();
      door.InputLine(text, 20);
    });
    EXPECT_EQ(text, c.text) << ::testing::PrintToString(c.typed);
    EXPECT_EQ(rig.Sent(), c.echo) << ::testing::PrintToString(c.typed);
  }
}

TEST(DoorGuards, AnLfBehindACrIsTheSameEnterAndAnLfAloneIsEnter) {
  DoorRig rig(RemoteCallerBoard());
  std::vector<std::string> answers;
  rig.line->Type("one\r\ntwo\nthree\r\r\n");
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    for (int i = 0; i < 4; ++i) {
      std::string text;
      door.InputLine(text, 20);
      answers.push_back(text);
    }
  });
  EXPECT_EQ(answers, (std::vector<std::string>{"one", "two", "three", ""}));
  EXPECT_EQ(rig.line->PendingInput(), 0u);
}

TEST(DoorGuards, NonStopSuffixOfAnAnswer) {
  DoorRig rig(RemoteCallerBoard());
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.line->Type("y ns\r");
    door.PromptInput("Continue?", "(Y/n)");
  });
  EXPECT_EQ(rig.layer->InputText, "Y");
  EXPECT_EQ(rig.layer->LineCount, kNonStop);
}

TEST(DoorGuards, CtrlKFromTheCallerEndsTheWaitingInput) {
  DoorRig rig(RemoteCallerBoard());
  std::string text;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.line->Type("ab");
    rig.line->Type("\x0b", rig.clock.Tick() + 1000);
    door.InputLine(text, 10);
  });
  EXPECT_EQ(text, "ab");
  EXPECT_GE(rig.layer->LineCount, 1);
}

TEST(DoorGuards, CtrlSAtAPromptIsAKey) {
  DoorRig rig(RemoteCallerBoard());
  int key = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.line->Type("\x13", rig.clock.Tick() + 100);
    key = door.GetKey();
  });
  EXPECT_EQ(key, 0x13);
}

TEST(DoorGuards, TimeLimitOnlyForDefaultAndNRunModes) {
  for (const char* mode : {"-", "N", "R", "G"}) {
    TestBoard board = RemoteCallerBoard();
    board.sys.MinutesAllowed.Set(5);  // used up
    std::vector<std::string> parameters = {"DOOR.CNF", "PCB"};
    if (std::string(mode) != "-") parameters.push_back(mode);
    DoorRig rig(board, parameters);
    rig.line->Type("z", 1000);
    int key = 0;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      key = door.GetKey();
    });
    bool enforced = std::string(mode) == "-" || std::string(mode) == "N";
    EXPECT_EQ(key, enforced ? kCarrierLost : 'z') << mode;
    EXPECT_EQ(rig.Sent().find("Time Limit Exceeded!") != std::string::npos, enforced) << mode;
  }
}

TEST(DoorGuards, EventAheadReducesTheTimeLimitOnce) {
  TestBoard board = RemoteCallerBoard();
  board.dat[112] = "-1";
  board.dat[113] = "10:30";
  board.dat[114] = "0";
  DoorRig rig(board);
  int left = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    left = door.TimeLeft();
    door.EventCheck(true);
  });
  EXPECT_EQ(left, 30);
  EXPECT_EQ(Count(rig.Sent(), "Time limit reduced because an event is scheduled in 30 minutes."),
            1u);
}

TEST(DoorOutput, ColoursAreSentOnceUntilAnotherIsChosen) {
  TestBoard board = RemoteCallerBoard();
  board.sys.Graphics = 'Y';
  DoorRig rig(board);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.ColourText(3, "a");
    door.ColourText(3, "b");
    door.ColourText(2, "c");
    door.ColourText(3, "d");
  });
  EXPECT_EQ(rig.Sent(), "\x1b[1;33ma" "b" "\x1b[1;32mc" "\x1b[1;33md");
}

TEST(DoorOutput, WithoutGraphicsNoColoursButScreenClears) {
  DoorRig rig(RemoteCallerBoard());
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.ColourText(3, "a");
    door.ClearScreen();
    door.GotoXY(5, 7);
  });
  // Today's terminals clear without moving the cursor: the home follows.
  EXPECT_EQ(rig.Sent(), "a\x1b[2J\x1b[H\x1b[7;5f");
}

std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(DoorOutput, MorePauseAtPageLengthAndItsAnswers) {
  struct Case {
    const char* answer;
    bool lastLineShown;
    int pauses;
  } cases[] = {{"\r", true, 2}, {"y\r", true, 2}, {"ns\r", true, 1}, {"n\r", false, 1}};
  for (const Case& c : cases) {
    DoorRig rig(RemoteCallerBoard());
    rig.dir.Write("LONG.TXT", NumberedLines(60));
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      rig.ClearSent();
      door.LineCount = 1;
      rig.line->Type(std::string(c.answer) + c.answer);
      door.DisplayFile("long.txt");
    });
    std::string sent = rig.Sent();
    EXPECT_EQ(Count(sent, "More:"), static_cast<std::size_t>(c.pauses)) << c.answer;
    EXPECT_EQ(sent.find("line 60\r\n") != std::string::npos, c.lastLineShown) << c.answer;
    // The first pause comes after the line that took the count above 23.
    std::size_t pause = sent.find("More:");
    EXPECT_NE(sent.rfind("line 23\r\n", pause), std::string::npos);
    EXPECT_EQ(sent.rfind("line 24\r\n", pause), std::string::npos) << c.answer;
  }
}

// A caller whose page length of 10 is never paused.
TestBoard ShortPageBoard() {
  TestBoard board = RemoteCallerBoard();
  board.users[1].PageLength = 10;
  return board;
}

TEST(DoorOutput, ShortPagesAreNeverPaused) {
  DoorRig rig(ShortPageBoard());
  rig.dir.Write("LONG.TXT", NumberedLines(60));
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.DisplayFile("LONG.TXT");
  });
  EXPECT_EQ(rig.Sent().find("More:"), std::string::npos);
}

// Empty lines and a last line to look for.
std::string ManyLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "\r\n";
  return text + "the last line\r\n";
}

// Counting line ends never looks like a stop or an abort: a caller who is never paused gets
// every line, and a key the sysop typed meanwhile still reaches the next input.
TEST(DoorOutput, FilesOfManyLinesArriveWholeWhenNeverPaused) {
  struct Case {
    const char* name;
    int pageLength;
    std::vector<std::string> parameters;
    std::string typed;
    int lines;
  } cases[] = {
      {"page length 10", 10, {}, "\r", 2100},
      {"-G", 23, {"DOOR.CNF", "PCB", "-G"}, "\r", 2100},
      {"non-stop at the first pause", 23, {}, "ns\r\r", 32100},
  };
  for (const Case& c : cases) {
    TestBoard board = RemoteCallerBoard();
    board.users[1].PageLength = static_cast<std::uint8_t>(c.pageLength);
    DoorRig rig(board, c.parameters);
    rig.dir.Write("LONG.TXT", ManyLines(c.lines));
    std::string answer;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      door.LineCount = 1;
      rig.line->Type(c.typed);
      if (c.typed == "\r") rig.keyboard.PushText("k");
      door.DisplayFile("LONG.TXT");
      door.InputLine(answer, 10);
    });
    EXPECT_NE(rig.Sent().find("\r\nthe last line\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(Count(rig.Sent(), "More:"), c.typed == "\r" ? 0u : 1u) << c.name;
    EXPECT_EQ(answer, c.typed == "\r" ? "k" : "") << c.name;
  }
}

TEST(DoorOutput, LongFilesStillStopForCtrlKAndTheSysopsKeys) {
  struct Case {
    const char* name;
    std::function<void(DoorRig&)> press;
  } cases[] = {
      {"caller's Ctrl-K", [](DoorRig& rig) { rig.line->Type("\x0b"); }},
      {"sysop's Ctrl-K", [](DoorRig& rig) { rig.keyboard.PushKey(11); }},
      {"node list", [](DoorRig& rig) { rig.keyboard.PushExtended(0x32); }},
  };
  for (const Case& c : cases) {
    DoorRig rig(ShortPageBoard());
    rig.dir.Write("LONG.TXT", ManyLines(2100));
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      door.LineCount = 1;
      c.press(rig);
      door.DisplayFile("LONG.TXT");
    });
    EXPECT_EQ(rig.Sent().find("the last line"), std::string::npos) << c.name;
    EXPECT_GE(rig.layer->LineCount, kLinesStopped) << c.name;
  }
}

// A modem that takes 1000 bytes every `everyMs` for the first minute.
void PaceLine(testing::FakeSerialLine& line, int everyMs) {
  for (std::int64_t tick = 0; tick < 60000; tick += everyMs) line.SetWriteRoom(1000, tick);
  line.SetWriteRoom(std::nullopt, 60000);
}

// 2100 lines of 60 characters: 130 KB, 1.3 seconds at 100 KB a second.
std::string WideLines() {
  std::string text;
  for (int i = 0; i < 2100; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    text += line + std::string(60 - line.size(), '.') + "\r\n";
  }
  return text + "the last line\r\n";
}

// When the screen model changed, and how long each change waited to be drawn. Time passes only
// while the door waits, so a change is as old as the end of the wait before it.
struct DrawWatch : ScreenView {
  DrawWatch(FakeClock& clock, LocalScreen& screen) {
    clock.onWait = [this, &screen](std::int64_t tick) {
      if (screen.Generation() != drawn && !changedAt) changedAt = lastTick;
      lastTick = tick;
    };
  }
  void Present(const LocalScreen& screen) override {
    if (changedAt) longestDelay = std::max(longestDelay, lastTick - *changedAt);
    changedAt.reset();
    drawn = screen.Generation();
    ++draws;
  }
  std::int64_t lastTick = 0;
  std::optional<std::int64_t> changedAt;
  std::uint64_t drawn = 0;
  std::int64_t longestDelay = 0;
  int draws = 0;
};

TEST(DoorOutput, TheSysopsKeysAreServedWhileALongOutputFlows) {
  DoorRig rig(ShortPageBoard());
  rig.dir.Write("WIDE.TXT", WideLines());
  PaceLine(*rig.line, 10);
  std::int64_t start = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    start = rig.clock.Tick();
    rig.keyboard.PushKey(11, start + 300);  // Ctrl-K
    door.DisplayFile("WIDE.TXT");
  });
  EXPECT_EQ(rig.Sent().find("the last line"), std::string::npos);
  // 300 ms of the line's 100 KB a second had gone out; the abort took the rest of the ring.
  EXPECT_GT(rig.Sent().size(), 29000u);
  EXPECT_LT(rig.Sent().size(), 32000u);
}

// However fast the line takes the output, what it shows is drawn within 100 ms; a fast line is
// not drawn at each of its waits.
TEST(DoorOutput, TheSysopsScreenIsKeptDrawnWhileOutputFlows) {
  for (int everyMs : {10, 300}) {
    DoorRig rig(ShortPageBoard());
    rig.dir.Write("WIDE.TXT", WideLines());
    PaceLine(*rig.line, everyMs);
    DrawWatch watch(rig.clock, rig.screen);
    std::int64_t start = 0, end = 0;
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      rig.screen.AttachView(&watch);
      watch.drawn = rig.screen.Generation();
      start = rig.clock.Tick();
      door.DisplayFile("WIDE.TXT");
      end = rig.clock.Tick();
      door.Serial()->Drain();
    });
    rig.screen.AttachView(nullptr);
    EXPECT_NE(rig.Sent().find("the last line"), std::string::npos) << everyMs;
    ASSERT_GT(end - start, 1200) << everyMs;
    EXPECT_LE(watch.longestDelay, 100) << everyMs;
    if (everyMs == 10) {
      EXPECT_LE(watch.draws, (end - start) / 80 + 2);
    }
  }
}

TEST(DoorOutput, LongFileLinesArriveWhole) {
  DoorRig rig(RemoteCallerBoard());
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine += static_cast<char>('A' + i % 26);
  rig.dir.Write("WIDE.TXT", longLine + "\r\nend\r\n");
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.DisplayFile("WIDE.TXT");
  });
  EXPECT_NE(rig.Sent().find(longLine + "\r\nend\r\n"), std::string::npos);
}

TEST(DoorOutput, GraphicsFileChosenFirstAndDollarCodesReplaced) {
  TestBoard board = RemoteCallerBoard();
  board.sys.Graphics = 'Y';
  board.dat[2] = "THE SYSOP";
  DoorRig rig(board);
  rig.dir.Write("TITLE", "plain\r\n");
  rig.dir.Write("TITLEG", "Hi $FIRST$, from $SYSOP$ on node $N$\r\n");
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.DisplayFile("TITLE");
  });
  EXPECT_NE(rig.Sent().find("Hi JOHN, from THE SYSOP on node 1\r\n"), std::string::npos);
  EXPECT_EQ(rig.Sent().find("plain"), std::string::npos);
}

TEST(DoorOutput, ScreenClearInAFileResetsTheLineCount) {
  DoorRig rig(RemoteCallerBoard());
  rig.dir.Write("CLS.TXT", "\x1b[2J" + NumberedLines(20));
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.LineCount = 22;
    door.DisplayFile("CLS.TXT");
  });
  EXPECT_EQ(rig.Sent().find("More:"), std::string::npos);
  EXPECT_FALSE(rig.layer->StatusShown && rig.screen.WindowBottom() == 25);
}

// The DOS console homed the cursor with a screen clear; a clear in a display file is followed by
// the home, also one cut between two 128-character pieces; a clear broken by a line end is none.
TEST(DoorOutput, ScreenClearsInAFileAreFollowedByTheHome) {
  const std::string x126(126, 'x');
  for (int mode : {1, 2}) {
    DoorRig rig(RemoteCallerBoard());
    rig.dir.Write("CLS.TXT",
                  "\x1b[2JA\r\n" + x126 + "\x1b[2JB\r\n\x1b[2\r\nJ\r\n\x1b\x1b[2JC\r\n");
    rig.Run([&](DoorLayer& door) {
      door.DoorStart();
      rig.ClearSent();
      door.DisplayFileMode("CLS.TXT", mode);
    });
    EXPECT_EQ(rig.Sent(), "\x1b[2J\x1b[HA\r\n" + x126 +
                              "\x1b[2J\x1b[HB\r\n\x1b[2\r\nJ\r\n\x1b\x1b[2J\x1b[HC\r\n")
        << mode;
  }
}

}  // namespace
}  // namespace brimwold

namespace brimwold {
namespace {

TEST(DoorOutput, LanguageFileIsChosenBeforeThePlainOne) {
  TestBoard board = RemoteCallerBoard();
  board.sys.Language.Set("FR");
  DoorRig rig(board);
  rig.dir.Write("NEWS", "plain\r\n");
  rig.dir.Write("NEWSFR", "francais\r\n");
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.DisplayFile("NEWS");
  });
  EXPECT_NE(rig.Sent().find("francais"), std::string::npos);
  EXPECT_EQ(rig.Sent().find("plain"), std::string::npos);
}

TEST(DoorOutput, LongTextsOnTheBottomRowsLeaveTheStatusLinesInPlace) {
  DoorRig rig(RemoteCallerBoard());
  std::string text(150, 'w');
  std::string row24, row25;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    row24 = rig.ScreenRow(24);
    row25 = rig.ScreenRow(25);
    door.LocalGotoXY(70, 23);
    rig.ClearSent();
    door.DisplayText(text);
  });
  EXPECT_EQ(rig.Sent(), text);  // the caller's bytes are the same, split or not
  EXPECT_EQ(rig.ScreenRow(24), row24);
  EXPECT_EQ(rig.ScreenRow(25), row25);
  // 10 characters to column 79, one at column 80 that wraps, 79 more and the wrap again, 59 left.
  EXPECT_EQ(rig.ScreenRow(22), std::string(80, 'w'));
  EXPECT_EQ(rig.ScreenRow(23), std::string(59, 'w') + std::string(21, ' '));
}

TEST(DoorOutput, FileFlagsAtThePause) {
  DoorRig rig(RemoteCallerBoard());
  rig.dir.Write("LONG.TXT", NumberedLines(60));
  rig.line->Type("f\rA.ZIP\rf b.zip\r\r\r");  // the last Enter for the second pause
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.LineCount = 1;
    door.DisplayFile("LONG.TXT");
  });
  EXPECT_NE(rig.Sent().find("Filename(s) to flag:"), std::string::npos);
  EXPECT_EQ(rig.layer->FlaggedFiles(), "A.ZIP B.ZIP");
  EXPECT_NE(rig.Sent().find("line 60\r\n"), std::string::npos);
}

}  // namespace
}  // namespace brimwold
