// Texts for readers outside the board, in UTF-8: the escapes of an HTML page, of a JSON text and
// of a CSV field.
#pragma once

#include <string>
#include <string_view>

namespace brimwold {

// For an HTML page's text and attribute values: & < > " and ' as character references, so a
// name like "<script>" shows as text. The rest stays as it is.
std::string HtmlEscaped(std::string_view utf8);

// A JSON string: the text in double quotes, with " and \ escaped and every control character
// (below 32, and DEL) as \uXXXX. The text must already be UTF-8; it is not checked.
std::string JsonQuoted(std::string_view utf8);

// A field of a CSV line (RFC 4180): as it is, or in double quotes with each " doubled when it
// holds a comma, a double quote, a CR or an LF.
std::string CsvField(std::string_view utf8);

}  // namespace brimwold
