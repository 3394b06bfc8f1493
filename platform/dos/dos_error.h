// DOS error numbers, as the programs report them, made from the errno of a failed call.
#pragma once

#include <string>

namespace brimwold {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosLockViolation = 33;  // another program holds the file's lock

// Run-time error numbers of the sysop programs and the door's run-time error path.
inline constexpr int kRunErrorReadPastEnd = 100;
inline constexpr int kRunErrorWrite = 101;
inline constexpr int kRunErrorDivision = 200;
inline constexpr int kRunErrorOutOfMemory = 203;
inline constexpr int kRunErrorMemoryAccess = 216;
inline constexpr int kRunErrorOther = 217;

// 2 file not found, 3 dir not found, 4 too many open files, 5 access denied (read-only file
// systems and directories included); any other errno is reported as its own number.
int DosErrorFromErrno(int err);

// The reason text of a DOS error line: "file not found", ... or the number in decimal.
std::string DosErrorReason(int dosError);

}  // namespace brimwold
