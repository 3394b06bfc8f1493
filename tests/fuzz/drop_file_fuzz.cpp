// DOOR32.SYS, DOOR.SYS and PCBOARD.SYS as a board, or someone who can write the board's files,
// might hand them over: whatever the text, the door takes a caller it can show and store, or
// refuses the file with a message.
#include <cstring>

#include "door/drop_files.h"
#include "door/pcboard_files.h"
#include "platform/base/text_utils.h"
#include "tests/fuzz/fuzz_line.h"

namespace {

using namespace brimwold;

bool HoldsControlBytes(const std::string& text) {
  for (char c : text) {
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

void CheckPcboardSys(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[sizeof(PcboardSys)] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  PcboardSys sys = RecordFromBytes<PcboardSys>(bytes);
  if (!PcboardSysValid(sys)) return;
  std::string name = NameFromOutside(sys.UserName.Trimmed());
  FUZZ_CHECK(!name.empty() && !HoldsControlBytes(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint8_t kind = data[0] % 3;
  if (kind == 2) {
    CheckPcboardSys(data + 1, size - 1);
    return 0;
  }
  DropFileKind dropKind = kind == 0 ? DropFileKind::Door32Sys : DropFileKind::DoorSys;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  DropFileCaller caller;
  ExchangeStatus status = ParseDropFile(dropKind, text, "drop.sys", caller);
  if (!status.Ok()) {
    FUZZ_CHECK(status.Fault == ExchangeFault::ErrorStop && !status.Message.empty());
    return 0;
  }
  FUZZ_CHECK(!caller.Name.empty());
  for (const std::string* field : {&caller.Name, &caller.City, &caller.SysopName}) {
    FUZZ_CHECK(!HoldsControlBytes(*field));
    FUZZ_CHECK(field->empty() || (field->front() != ' ' && field->back() != ' '));
  }
  FUZZ_CHECK(caller.SecurityLevel >= 0 && caller.SecurityLevel <= 255);
  FUZZ_CHECK(caller.PageLength >= -1 && caller.PageLength <= 255);
  FUZZ_CHECK(caller.RecordNo >= 1 && caller.Port >= 0 && caller.Port <= 1);
  FUZZ_CHECK(!caller.Handle || *caller.Handle >= 0);
  // The picture the rest of the door works from holds the name as taken.
  PcboardSys sys;
  UserRecord user;
  PcboardDat dat;
  FillCallerPicture(caller, LocalTime{2026, 12, 22, 23, 59, 59, 999}, sys, user, dat);
  std::string name = NameFromOutside(sys.UserName.Trimmed());
  FUZZ_CHECK(!name.empty() && !HoldsControlBytes(sys.UserName.Get()));
  FUZZ_CHECK(!HoldsControlBytes(sys.PcbFirstName.Get()) && !HoldsControlBytes(user.City.Get()));
  return 0;
}
