/*
 * Checks the XML writer on its own, without a book: escaping, dropped characters, refused names
 * and the closing of open elements. One test reads the output back with pugixml; the others
 * compare exact strings.
 */
#include "export/xml_writer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace folio::exporting {
namespace {

TEST(XmlWriter, EscapesTextAndAttributesAndRoundTripsThroughAParser) {
  const std::string hostile = "Tom & \"Jerry\" <b>'s</b>\tend\nline";
  XmlWriter w;
  w.open("root").attr("title", hostile).text(hostile).open("empty").close();
  const std::string xml = w.finish();
  EXPECT_EQ(xml.find("<b>"), std::string::npos);
  EXPECT_NE(xml.find("<empty/>"), std::string::npos);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  // An XML parser turns a raw tab or line break in an attribute into a space, so this equality
  // holds only if both were written as character references.
  EXPECT_EQ(std::string(doc.child("root").attribute("title").value()), hostile);
  EXPECT_EQ(std::string(doc.child("root").text().get()), hostile);
}

TEST(XmlWriter, DropsCharactersXmlForbidsAndInvalidUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Literals are split after a hex escape because a following "b" or "c" would be read as a
  // further digit of it.
  const Case cases[] = {
      {std::string("a\x01"
                   "b\x1f"
                   "c",
                   5),
       "abc"},
      {std::string("x\0y", 3), "xy"},
      {"\xEF\xBF\xBE"
       "z",
       "z"}, // U+FFFE
      {"\xED\xA0\x80"
       "q",
       "q"},             // lone surrogate
      {"\xC3\x28", "("}, // broken two-byte sequence
      {"caf\xC3\xA9 \xF0\x9F\x93\x96", "caf\xC3\xA9 \xF0\x9F\x93\x96"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XmlWriter::escape(c.in), c.out) << c.in;
}

TEST(XmlWriter, RejectsBadNamesAndClosesEverythingOnFinish) {
  XmlWriter w(false);
  EXPECT_THROW(w.open("1x"), std::invalid_argument);
  EXPECT_THROW(w.open("a b"), std::invalid_argument);
  w.open("html").attr("xmlns:epub", "u").open("p").text("t");
  // Text has already ended the start tag, so an attribute comes too late.
  EXPECT_THROW(w.attr("x", "y"), std::logic_error);
  EXPECT_EQ(w.finish(), "<html xmlns:epub=\"u\"><p>t</p></html>");
}

} // namespace
} // namespace folio::exporting
