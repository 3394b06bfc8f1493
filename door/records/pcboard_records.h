// PCBoard's own records as the BBS lays them out: PCBOARD.SYS, one record of the USERS file, of
// the node-status file and of a users index. Blank-padded texts without a length byte,
// two-character flags, little-endian integers; every byte the door does not use is carried as
// read.
#pragma once

#include <cstdint>

#include "platform/base/record_fields.h"

namespace brimwold {

struct PcboardSys {
  FlagText Display;      // caller output echoed on the local screen
  FlagText Printer;      // log lines also printed
  FlagText PageBell;
  FlagText CallerAlarm;  // first character a blank: caller BELs are not sounded locally
  char SysopNext;        // ' ', 'N' or 'X'
  FlagText SpeedFlag;    // '-' first: "G" after the connect speed on the status line
  char Graphics;         // 'Y' graphics, '7' received bytes cut to 7 bits
  std::uint8_t Unused12[1];
  BlankText<5> PortSpeed;
  BlankText<5> Connect;  // "Local" makes a local caller
  Int16Le UserRecordNo;  // 1-based record of the USERS file
  BlankText<15> PcbFirstName;
  std::uint8_t Unused40[12];
  Int16Le LogonMinute;  // minutes since midnight at logon
  Int16Le AddMinutesA;
  BlankText<5> LogonTime;  // hh:mm
  Int16Le MinutesAllowed;
  std::uint8_t Unused63[2];
  std::uint8_t Conference;
  std::uint8_t Unused66[10];
  Int16Le AddMinutesB;
  Int16Le CreditMinutes;
  BlankText<4> Language;
  BlankText<25> UserName;
  Int16Le MinutesLeft;
  std::uint8_t Unused111[17];
};

static_assert(FixedRecord<PcboardSys>);
static_assert(sizeof(PcboardSys) == 128);

struct UserRecord {
  std::uint8_t Unused0[25];
  BlankText<24> City;
  BlankText<12> Password;  // carried, never shown
  BlankText<13> PhoneA;
  BlankText<13> PhoneB;
  BlankText<6> DateLastOn;  // yymmdd
  BlankText<5> TimeLastOn;  // hh:mm
  std::uint8_t Unused98[9];
  std::uint8_t SecurityLevel;
  Int16Le TimesOn;
  std::uint8_t PageLength;
  Int16Le Uploads;
  Int16Le Downloads;
  std::uint8_t Unused115[8];
  BlankText<30> Comment1;
  BlankText<30> Comment2;
  Int16Le MinutesToday;
  BlankText<6> ExpiryDate;  // yymmdd
  std::uint8_t ExpiredLevel;
  std::uint8_t LastConference;
  std::uint8_t Unused193[15];
  MbfReal8 DownloadBytes;
  MbfReal8 UploadBytes;
  std::uint8_t Unused224[168];
  std::uint8_t UserFlags;
  std::uint8_t ConfByte;
  std::uint8_t ScratchByte;
  std::uint8_t Unused395[5];
};

static_assert(FixedRecord<UserRecord>);
static_assert(sizeof(UserRecord) == 400);

struct NodeStatusRecord {
  char StatusLetter;
  std::uint8_t Unused1[1];
  BlankText<2> NodeNumber;  // a blank first character marks a record to pass over
  BlankText<25> CallerName;
  BlankText<24> CallerCity;
};

static_assert(FixedRecord<NodeStatusRecord>);
static_assert(sizeof(NodeStatusRecord) == 53);

// A users index "pcbndx." + letter holds one of these for every user whose name begins with
// that letter.
struct UserIndexRecord {
  std::uint8_t Unused0[2];
  BlankText<25> Name;
};

static_assert(FixedRecord<UserIndexRecord>);
static_assert(sizeof(UserIndexRecord) == 27);

}  // namespace brimwold
