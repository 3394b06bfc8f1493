/*
 * Maps errno values to DOS numbers and those numbers to words; a value neither switch lists passes
 * through as a number.
 */
#include "platform/dos/dos_error.h"

#include <cerrno>

namespace brimwold {

int DosErrorFromErrno(int err) {
  switch (err) {
    // Errno alone cannot tell a missing file from a missing folder; ErrorForPath in dos_file.cpp
    // checks the disk for that first.
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    default:
      return err;
  }
}

std::string DosErrorReason(int dosError) {
  switch (dosError) {
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "dir not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    default:
      return std::to_string(dosError);
  }
}

}  // namespace brimwold
