// The player file and the question file as `vornutil list` and `vornutil questions` print
// them: as text for the sysop's terminal, in the layout of the menus' List users and Print
// Question file, or as CSV and JSON for scripts. The names, questions and answers are outside
// input (callers typed them): CSV quotes them as RFC 4180 does, JSON escapes them, and text shows
// every control byte as "?".
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

enum class ListingForm { Text, Csv, Json };

// The players of a player file's bytes in file order, free records left out. Text: List users'
// heading and lines (uncut) in the locale's characters (`utf8`), then the count. CSV (a heading
// line, LF line ends) and JSON in UTF-8, with the keys of the README.
std::string PlayerListing(std::string_view playerFile, ListingForm form, bool utf8);

// The questions behind the header of a question file's bytes, numbered from 1. Text: the lines
// Print Question file prints, then the count. CSV and JSON in UTF-8.
std::string QuestionListing(std::string_view questionFile, ListingForm form, bool utf8);

}  // namespace brimwold
