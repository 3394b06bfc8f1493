/*
 * Checks how text is escaped for HTML, JSON and CSV, where characters with a meaning in the format
 * are changed or quoted and the bytes of a UTF-8 letter pass through as they are.
 */
#include "platform/base/web_text.h"

#include <gtest/gtest.h>

namespace brimwold {
namespace {

TEST(WebText, HtmlEscapesEveryCharacterThatCouldOpenMarkupOrEndAnAttribute) {
  EXPECT_EQ(HtmlEscaped("<script>alert('x')</script>"),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
  // An ampersand that the escaping itself writes must not be escaped a second time.
  EXPECT_EQ(HtmlEscaped("TOM & JERRY \"T&J\""), "TOM &amp; JERRY &quot;T&amp;J&quot;");
  EXPECT_EQ(HtmlEscaped("&amp;"), "&amp;amp;");  // a reference typed as a name stays text
  EXPECT_EQ(HtmlEscaped("CAF\xC3\xA9"), "CAF\xC3\xA9");
  EXPECT_EQ(HtmlEscaped(""), "");
}

TEST(WebText, JsonQuotesAndEscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(JsonQuoted("ANN LEE"), "\"ANN LEE\"");
  EXPECT_EQ(JsonQuoted("say \"hi\" C:\\PCB"), "\"say \\\"hi\\\" C:\\\\PCB\"");
  // The explicit length of 7 takes in the final NUL, which must come out as an escape instead of
  // ending the text.
  EXPECT_EQ(JsonQuoted(std::string("\x1b[2J\n\x7f\0", 7)), "\"\\u001b[2J\\u000a\\u007f\\u0000\"");
  EXPECT_EQ(JsonQuoted("</script> CAF\xC3\xA9"), "\"</script> CAF\xC3\xA9\"");
  EXPECT_EQ(JsonQuoted(""), "\"\"");
}

TEST(WebText, CsvQuotesAFieldThatHoldsACommaAQuoteOrALineEnd) {
  // A field in need of quotes is wrapped whole and its inner quotes are doubled; a lone LF is
  // reason enough.
  struct Case {
    std::string text;
    std::string field;
  } cases[] = {
      {"ANN LEE", "ANN LEE"},
      {"", ""},
      {"LEE, ANN", "\"LEE, ANN\""},
      {"THE \"BOSS\"", "\"THE \"\"BOSS\"\"\""},
      {"TWO\r\nLINES", "\"TWO\r\nLINES\""},
      {"ONE\nLF", "\"ONE\nLF\""},
      {"=1+1 ;'", "=1+1 ;'"},
      {"CAF\xC3\xA9", "CAF\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

}  // namespace
}  // namespace brimwold
