/*
 * Builds an XML document as one string in memory, escaping text and attribute values and dropping
 * what XML cannot hold. Opening an element leaves its start tag unfinished so that attributes can
 * follow; the next content completes the tag, while closing at once makes it self-closing. A stack
 * of open names supplies the end tags, so elements nest properly. Finishing closes whatever is
 * still open and moves the string out, so it comes last.
 */
#include "export/xml_writer.h"

#include <stdexcept>

namespace folio::exporting {

namespace {

// Length of the valid UTF-8 sequence at `s[i]` and its code point, or 0 when the bytes there
// are not valid UTF-8.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len = 0;
  // The smallest code point that needs this many bytes. It exposes overlong forms: C0 AF decodes
  // to 0x2F, below 0x80, and is refused.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size())
    return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

// Surrogates need no test here, since decodeUtf8 has already refused them.
bool allowedInXml(char32_t cp) {
  if (cp < 0x20)
    return cp == 0x9 || cp == 0xA || cp == 0xD;
  return cp != 0xFFFE && cp != 0xFFFF;
}

} // namespace

XmlWriter::XmlWriter(bool declaration) {
  if (declaration)
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlWriter::appendEscaped(std::string& out, std::string_view value, bool attribute) {
  for (std::size_t i = 0; i < value.size();) {
    char32_t cp = 0;
    const std::size_t len = decodeUtf8(value, i, cp);
    if (len == 0) {
      // Skips a single byte, so decoding picks up again at the next one: in E2 41 the E2 is
      // dropped and the "A" kept.
      ++i;
      continue;
    }
    if (!allowedInXml(cp)) {
      i += len;
      continue;
    }
    switch (cp) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    // Escaped in text as well, so the sequence "]]>", which XML forbids there, cannot appear.
    case '>':
      out += "&gt;";
      break;
    case '"':
      if (attribute)
        out += "&quot;";
      else
        out += '"';
      break;
    case '\'':
      if (attribute)
        out += "&apos;";
      else
        out += '\'';
      break;
    // Attribute-value normalisation would fold these into spaces; keep them as references.
    case '\t':
      if (attribute)
        out += "&#9;";
      else
        out += '\t';
      break;
    case '\n':
      if (attribute)
        out += "&#10;";
      else
        out += '\n';
      break;
    case '\r':
      // A reference even in text, because a parser turns a literal carriage return into a line
      // feed.
      out += "&#13;";
      break;
    default:
      out.append(value.substr(i, len));
    }
    i += len;
  }
}

std::string XmlWriter::escape(std::string_view value, bool attribute) {
  std::string out;
  out.reserve(value.size());
  appendEscaped(out, value, attribute);
  return out;
}

bool XmlWriter::isValidName(std::string_view name) {
  if (name.empty())
    return false;
  const char first = name.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_'))
    return false;
  int colons = 0;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == ':';
    if (!ok)
      return false;
    if (c == ':')
      ++colons;
  }
  // One colon may separate a prefix, so "a:b" passes while "a:b:c" and "a:" fail; the
  // first-character test has already ruled out a leading colon.
  return colons <= 1 && name.back() != ':';
}

void XmlWriter::closeStartTag() {
  if (startTagOpen_) {
    out_ += '>';
    startTagOpen_ = false;
  }
}

XmlWriter& XmlWriter::open(std::string_view name) {
  // Checked before anything is written, so a throw leaves the output and the stack as they were.
  if (!isValidName(name))
    throw std::invalid_argument("invalid XML element name");
  closeStartTag();
  out_ += '<';
  out_.append(name);
  stack_.emplace_back(name);
  startTagOpen_ = true;
  return *this;
}

XmlWriter& XmlWriter::attr(std::string_view name, std::string_view value) {
  // Attributes must directly follow open or another attr; even text with an empty value completes
  // the tag and makes this throw.
  if (!startTagOpen_)
    throw std::logic_error("XML attribute outside a start tag");
  if (!isValidName(name))
    throw std::invalid_argument("invalid XML attribute name");
  out_ += ' ';
  out_.append(name);
  out_ += "=\"";
  appendEscaped(out_, value, true);
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::close() {
  if (stack_.empty())
    throw std::logic_error("no XML element to close");
  if (startTagOpen_) {
    out_ += "/>";
    startTagOpen_ = false;
  } else {
    out_ += "</";
    out_ += stack_.back();
    out_ += '>';
  }
  stack_.pop_back();
  return *this;
}

XmlWriter& XmlWriter::text(std::string_view value) {
  closeStartTag();
  appendEscaped(out_, value, false);
  return *this;
}

XmlWriter& XmlWriter::element(std::string_view name, std::string_view value) {
  open(name);
  // Skipping empty text leaves the start tag open, so close writes `<name/>` rather than a pair of
  // tags.
  if (!value.empty())
    text(value);
  return close();
}

XmlWriter& XmlWriter::raw(std::string_view markup) {
  closeStartTag();
  // Goes in unescaped, and tags inside it never reach the stack, so the markup must balance by
  // itself.
  out_.append(markup);
  return *this;
}

XmlWriter& XmlWriter::newline() {
  closeStartTag();
  out_ += '\n';
  return *this;
}

std::string XmlWriter::finish() {
  while (!stack_.empty())
    close();
  return std::move(out_);
}

} // namespace folio::exporting
