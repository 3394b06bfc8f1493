#include "platform/console/key_decoder.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/control_bytes.h"
#include "platform/base/cp437.h"

namespace brimwold {
namespace {

// A longer "sequence" is noise; it is dropped rather than waited for.
constexpr std::size_t kLongestSequence = 32;

constexpr int kAltLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
Modifiers ModifiersFrom(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0};
}

// How a source's bytes are read. The sysop's terminal: Alt+letter is ESC and the letter, and
// characters may be UTF-8. A caller's line: only CSI and SS3 begin a sequence (a caller has no
// Alt keys, so ESC and a letter that arrive together stay two keys), and every other byte is a
// key as it came (the line has translated the character set already); an extended key is one
// code there, so that a NUL the caller sends stays a key of its own.
struct Dialect {
  bool utf8;
  bool altKeys;
  bool extendedAsOne;
};

void PushExtended(std::vector<int>& codes, int scanCode, Dialect d) {
  if (d.extendedAsOne) {
    codes.push_back(kCallerExtendedKey + scanCode);
    return;
  }
  codes.push_back(0);
  codes.push_back(scanCode);
}

int FunctionKey(int number, bool shift) { return (shift ? scan::kShiftF1 : scan::kF1) + number - 1; }

// ESC [ n ~ and its relatives.
int TildeKey(int n, Modifiers m) {
  switch (n) {
    case 1:
    case 7:
      return m.ctrl ? scan::kCtrlHome : scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return m.ctrl ? scan::kCtrlEnd : scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15:
      return FunctionKey(n - 10, m.shift);
    case 17: case 18: case 19: case 20: case 21:
      return FunctionKey(n - 11, m.shift);
    // The Linux console and rxvt number the shifted function keys on from F11.
    case 23: case 24: case 25: case 26:
      return FunctionKey(n - 22, true);
    case 28: case 29:
      return FunctionKey(n - 23, true);
    case 31: case 32: case 33: case 34:
      return FunctionKey(n - 24, true);
    default:
      return 0;
  }
}

// The letter-final keys shared by ESC [ and ESC O.
int LetterKey(char final, Modifiers m) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return m.ctrl ? scan::kCtrlRight : scan::kRight;
    case 'D': return m.ctrl ? scan::kCtrlLeft : scan::kLeft;
    case 'H': return m.ctrl ? scan::kCtrlHome : scan::kHome;
    case 'F': return m.ctrl ? scan::kCtrlEnd : scan::kEnd;
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, m.shift);
    case 'Z': return scan::kShiftTab;
    case 'c': return scan::kCtrlRight;  // rxvt's ESC O c and ESC O d
    case 'd': return scan::kCtrlLeft;
    default: return 0;
  }
}

// The numbers of a parameter text such as "1;5"; empty ones count as 1.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  int n = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      if (n > 9999) n = 9999;
    } else if (c == ';') {
      numbers.push_back(n < 0 ? 1 : n);
      n = -1;
    }
  }
  numbers.push_back(n < 0 ? 1 : n);
  return numbers;
}

int SequenceKey(char introducer, std::string_view parameters, char final) {
  // Private parameters and lower-case finals after CSI are terminal reports, not keys.
  if (parameters.find_first_of("<=>?") != std::string_view::npos) return 0;
  if (introducer == '[' && final >= 'a' && final <= 'z') return 0;
  std::vector<int> p = Parameters(parameters);
  Modifiers m = ModifiersFrom(p.size() > 1 ? p[1] : 1);
  if (final == '~') return TildeKey(p[0], m);
  if (final == '^') return TildeKey(p[0], {false, true});  // rxvt's Ctrl variants
  if (final == '$') return TildeKey(p[0], {});           // and its Shift variants
  if (parameters.empty() || p[0] == 1) return LetterKey(final, m);
  // ESC O 2 P: old xterm's modifier in first place
  if (p.size() == 1) return LetterKey(final, ModifiersFrom(p[0]));
  return 0;
}

bool IsFinal(char c) {
  auto ch = static_cast<unsigned char>(c);
  return (ch >= 0x40 && ch <= 0x7E) || ch == '$';
}

// ESC [ and ESC O sequences (b[1] is '[' or 'O'): the bytes used, 0 when more must come.
std::size_t DecodeSequence(std::string_view b, bool final, std::vector<int>& codes, Dialect d) {
  char second = b[1];
  // The Linux console's F1-F5: ESC [ [ A-E
  if (second == '[' && b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4) return final ? (codes.push_back(27), 1) : 0;
    if (b[3] >= 'A' && b[3] <= 'E') PushExtended(codes, FunctionKey(b[3] - 'A' + 1, false), d);
    return 4;
  }
  std::size_t end = 2;
  while (end < b.size() && !IsFinal(b[end]) && static_cast<unsigned char>(b[end]) >= 0x20) ++end;
  if (end == b.size()) {
    if (b.size() > kLongestSequence) return b.size();
    if (!final) return 0;
    if (d.altKeys && b.size() == 2 && second == 'O') {  // Alt-Shift-O typed on its own
      PushExtended(codes, AltScanCode('O'), d);
      return 2;
    }
    codes.push_back(27);
    return 1;
  }
  if (static_cast<unsigned char>(b[end]) < 0x20) {  // broken by a control key
    codes.push_back(27);
    return 1;
  }
  if (int key = SequenceKey(second, b.substr(2, end - 2), b[end])) PushExtended(codes, key, d);
  return end + 1;
}

// Sequences after ESC: returns the bytes used, 0 when more must come.
std::size_t DecodeEscape(std::string_view b, bool final, std::vector<int>& codes, Dialect d) {
  if (b.size() < 2) {
    if (!final) return 0;
    codes.push_back(27);
    return 1;
  }
  char second = b[1];
  if (second == '[' || second == 'O') return DecodeSequence(b, final, codes, d);
  if (int alt = d.altKeys ? AltScanCode(second) : 0) {
    PushExtended(codes, alt, d);
    return 2;
  }
  codes.push_back(27);  // ESC ESC, or ESC and a key of its own
  return 1;
}

// A typed UTF-8 character: its CP437 byte, or kNoPcCharacter for one the PC set has no form for
// and for bytes that are no UTF-8 (a sequence broken off ends before the byte that broke it).
std::size_t DecodeUtf8(std::string_view b, bool final, std::vector<int>& codes) {
  Utf8Decoder decoder;
  std::u32string decoded;
  std::size_t used = 0;
  while (decoded.empty()) {
    if (used == b.size()) {
      if (!final) return 0;
      codes.push_back(kNoPcCharacter);
      return used;
    }
    auto byte = static_cast<std::uint8_t>(b[used]);
    if (decoder.Pending() && (byte & 0xC0) != 0x80) {
      codes.push_back(kNoPcCharacter);
      return used;
    }
    decoder.Feed(byte, decoded);
    ++used;
  }
  std::optional<std::uint8_t> pc = Cp437FromCodePoint(decoded.front());
  codes.push_back(pc ? *pc : kNoPcCharacter);
  return used;
}

std::size_t DecodeOne(std::string_view b, bool final, std::vector<int>& codes, Dialect d) {
  auto ch = static_cast<unsigned char>(b[0]);
  if (ch == kEsc) return DecodeEscape(b, final, codes, d);
  if (ch == kRubout) {
    codes.push_back(kBs);
  } else if (ch >= 0x80 && d.utf8) {
    return DecodeUtf8(b, final, codes);
  } else {
    codes.push_back(ch);
  }
  return 1;
}

std::size_t Decode(std::string_view bytes, bool final, std::vector<int>& codes, Dialect d) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    std::size_t n = DecodeOne(bytes.substr(used), final, codes, d);
    if (n == 0) break;
    used += n;
  }
  return used;
}

}  // namespace

int AltScanCode(char ch) {
  if (ch >= 'a' && ch <= 'z') return kAltLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kAltLetters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return 0x78 + (ch - '1');
  if (ch == '0') return 0x81;
  return 0;
}

std::size_t DecodeKeys(std::string_view bytes, bool final, std::vector<int>& codes, bool utf8) {
  return Decode(bytes, final, codes, {utf8, true, false});
}

std::size_t DecodeCallerKeys(std::string_view bytes, bool final, std::vector<int>& codes) {
  return Decode(bytes, final, codes, {false, false, true});
}

}  // namespace brimwold
