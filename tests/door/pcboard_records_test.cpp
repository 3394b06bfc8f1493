/*
 * Checks the byte layout of the PCBoard records against tables of expected offsets, sizes and
 * record lengths. Each test builds its table with PLACE, which pairs the layout the compiler chose
 * with the wanted numbers, and hands it to ExpectPlaces, which walks it once from front to back.
 * Rows must stand in the order of the fields, because each one is also compared with the end of
 * the row before it. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "door/records/pcboard_records.h"

namespace brimwold {
namespace {

// The first two numbers come from the compiler, the want pair from the table, so a failure prints
// both.
struct FieldPlace {
  const char* name;
  std::size_t offset;
  std::size_t size;
  std::size_t wantOffset;
  std::size_t wantSize;
};

// The field's name becomes the text in failure messages, and sizeof on Record::Field needs no
// object.
#define PLACE(Record, Field, off, len) \
  FieldPlace { #Field, offsetof(Record, Field), sizeof(Record::Field), off, len }

// Every field in order, so a gap or an overlap shows up as well as a wrong place.
void ExpectPlaces(const std::vector<FieldPlace>& places, std::size_t recordSize) {
  // First byte not yet covered by a row. It starts at 0, so the first field must too; after
  // Display (0, 2) it is 2, where Printer has to begin.
  std::size_t next = 0;
  for (const FieldPlace& p : places) {
    EXPECT_EQ(p.offset, p.wantOffset) << p.name;
    EXPECT_EQ(p.size, p.wantSize) << p.name;
    // Fails when the table leaves out a field, even if each row it does have agrees with the
    // struct.
    EXPECT_EQ(p.offset, next) << p.name << " does not follow the field before it";
    next = p.offset + p.size;
  }
  // Catches padding at the tail or a last field without a row, which the loop can't notice.
  EXPECT_EQ(next, recordSize);
}

// The last row ends at 111 + 17 = 128. Two-byte fields lie at odd offsets such as 9, 23 and 61, so
// a member type that brings alignment padding would shift everything after it.
TEST(PcboardRecords, PcboardSysFieldsLieWherePcboardPutsThem) {
  ExpectPlaces({PLACE(PcboardSys, Display, 0, 2),
                PLACE(PcboardSys, Printer, 2, 2),
                PLACE(PcboardSys, PageBell, 4, 2),
                PLACE(PcboardSys, CallerAlarm, 6, 2),
                PLACE(PcboardSys, SysopNext, 8, 1),
                PLACE(PcboardSys, SpeedFlag, 9, 2),
                PLACE(PcboardSys, Graphics, 11, 1),
                PLACE(PcboardSys, Unused12, 12, 1),
                PLACE(PcboardSys, PortSpeed, 13, 5),
                PLACE(PcboardSys, Connect, 18, 5),
                PLACE(PcboardSys, UserRecordNo, 23, 2),
                PLACE(PcboardSys, PcbFirstName, 25, 15),
                PLACE(PcboardSys, Unused40, 40, 12),
                PLACE(PcboardSys, LogonMinute, 52, 2),
                PLACE(PcboardSys, AddMinutesA, 54, 2),
                PLACE(PcboardSys, LogonTime, 56, 5),
                PLACE(PcboardSys, MinutesAllowed, 61, 2),
                PLACE(PcboardSys, Unused63, 63, 2),
                PLACE(PcboardSys, Conference, 65, 1),
                PLACE(PcboardSys, Unused66, 66, 10),
                PLACE(PcboardSys, AddMinutesB, 76, 2),
                PLACE(PcboardSys, CreditMinutes, 78, 2),
                PLACE(PcboardSys, Language, 80, 4),
                PLACE(PcboardSys, UserName, 84, 25),
                PLACE(PcboardSys, MinutesLeft, 109, 2),
                PLACE(PcboardSys, Unused111, 111, 17)},
               sizeof(PcboardSys));
}

// Unused stretches need rows as well: without Unused224 the walk would expect UserFlags at 224,
// not 392. The record ends at 395 + 5 = 400.
TEST(PcboardRecords, UserRecordFieldsLieWherePcboardPutsThem) {
  ExpectPlaces({PLACE(UserRecord, Unused0, 0, 25),
                PLACE(UserRecord, City, 25, 24),
                PLACE(UserRecord, Password, 49, 12),
                PLACE(UserRecord, PhoneA, 61, 13),
                PLACE(UserRecord, PhoneB, 74, 13),
                PLACE(UserRecord, DateLastOn, 87, 6),
                PLACE(UserRecord, TimeLastOn, 93, 5),
                PLACE(UserRecord, Unused98, 98, 9),
                PLACE(UserRecord, SecurityLevel, 107, 1),
                PLACE(UserRecord, TimesOn, 108, 2),
                PLACE(UserRecord, PageLength, 110, 1),
                PLACE(UserRecord, Uploads, 111, 2),
                PLACE(UserRecord, Downloads, 113, 2),
                PLACE(UserRecord, Unused115, 115, 8),
                PLACE(UserRecord, Comment1, 123, 30),
                PLACE(UserRecord, Comment2, 153, 30),
                PLACE(UserRecord, MinutesToday, 183, 2),
                PLACE(UserRecord, ExpiryDate, 185, 6),
                PLACE(UserRecord, ExpiredLevel, 191, 1),
                PLACE(UserRecord, LastConference, 192, 1),
                PLACE(UserRecord, Unused193, 193, 15),
                PLACE(UserRecord, DownloadBytes, 208, 8),
                PLACE(UserRecord, UploadBytes, 216, 8),
                PLACE(UserRecord, Unused224, 224, 168),
                PLACE(UserRecord, UserFlags, 392, 1),
                PLACE(UserRecord, ConfByte, 393, 1),
                PLACE(UserRecord, ScratchByte, 394, 1),
                PLACE(UserRecord, Unused395, 395, 5)},
               sizeof(UserRecord));
}

// 29 + 24 gives an odd length of 53. Records stand back to back in the node file, so one byte of
// tail padding would misplace each record after the first.
TEST(PcboardRecords, NodeStatusFieldsLieWherePcboardPutsThem) {
  ExpectPlaces({PLACE(NodeStatusRecord, StatusLetter, 0, 1),
                PLACE(NodeStatusRecord, Unused1, 1, 1),
                PLACE(NodeStatusRecord, NodeNumber, 2, 2),
                PLACE(NodeStatusRecord, CallerName, 4, 25),
                PLACE(NodeStatusRecord, CallerCity, 29, 24)},
               sizeof(NodeStatusRecord));
}

#undef PLACE

}  // namespace
}  // namespace brimwold
