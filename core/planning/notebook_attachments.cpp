/*
 * Turns the bytes of a research file into HTML that the notebook can show. attachmentContentHtml
 * repairs the UTF-8, picks a conversion by MIME type and passes the result of each branch through
 * sanitizeNoteHtml. A web archive first goes through webArchiveHtml, which finds the multipart
 * boundary in the top headers, walks the parts in order and decodes the first one that is HTML.
 * The small parsers above it work on views of the archive and share no state.
 */
#include "planning/notebook_attachments.h"

#include "base/ascii.h"
#include "content/content.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/utf8.h"
#include "storage/base64.h"

#include <optional>

namespace folio::planning {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Turns "=XX" into one byte and drops soft line breaks, so "=C3=A9" becomes the two UTF-8 bytes of
// "é". An "=" that starts neither is kept as it stands, and the characters after it are copied as
// ordinary text.
std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\n') {
      i += 1; // soft line break
      continue;
    }
    if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 2;
      continue;
    }
    if (i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "=41" this is 4 * 16 + 1 = 65, the letter A. The loop's own step skips the "=", so
        // only the two digits are added to i.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += '=';
  }
  return out;
}

/// The end of a header block: the first empty line.
std::optional<std::size_t> headerEnd(std::string_view text, std::size_t from) {
  // Both line-ending styles are searched and the earlier one wins, since the body may hold blank
  // lines of the other style. The result points past the blank line: for "A: b\r\n\r\nX" it is 8,
  // the index of X.
  const std::size_t crlf = text.find("\r\n\r\n", from);
  const std::size_t lf = text.find("\n\n", from);
  if (crlf == std::string_view::npos && lf == std::string_view::npos)
    return std::nullopt;
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf))
    return crlf + 4;
  return lf + 2;
}

std::string headerValue(std::string_view headers, std::string_view name) {
  const std::string lowered = ascii::lower(headers);
  const std::string key = ascii::lower(name) + ":";
  std::size_t at = 0;
  while ((at = lowered.find(key, at)) != std::string::npos) {
    // A name counts only at the start of a line, so "X-Content-Type:" is not taken for
    // "Content-Type:". Lowering ASCII keeps the length, so offsets found in the lowered copy are
    // valid in the original.
    if (at == 0 || lowered[at - 1] == '\n') {
      const std::size_t start = at + key.size();
      std::size_t end = start;
      // Folded header lines continue with white space.
      while (end < headers.size()) {
        const std::size_t nl = headers.find('\n', end);
        if (nl == std::string_view::npos) {
          end = headers.size();
          break;
        }
        end = nl + 1;
        if (end >= headers.size() || (headers[end] != ' ' && headers[end] != '\t'))
          break;
      }
      return std::string(ascii::trim(headers.substr(start, end - start)));
    }
    at += key.size();
  }
  return {};
}

std::string boundaryOf(std::string_view contentType) {
  const std::string lowered = ascii::lower(contentType);
  const std::size_t at = lowered.find("boundary=");
  if (at == std::string::npos)
    return {};
  // The value is cut from the original text, not the lowered copy, because boundaries are
  // case-sensitive. The 9 is the length of "boundary=".
  std::string_view value = contentType.substr(at + 9);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  // An unquoted value also ends at a line break, because headerValue leaves the breaks of folded
  // lines in its result.
  return std::string(value.substr(0, value.find_first_of("; \r\n")));
}

std::string plainTextHtml(std::string_view text) {
  std::string html;
  std::size_t start = 0;
  // The "<=" lets an empty text give one empty paragraph, and a text ending in a line break give
  // an empty last one: "a\n" becomes "<p>a</p><p></p>".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    html += "<p>";
    content::appendEscapedText(html, line);
    html += "</p>";
    start = end + 1;
  }
  return html;
}

} // namespace

std::string webArchiveHtml(std::string_view archive) {
  const auto top = headerEnd(archive, 0);
  if (!top)
    return std::string(archive);
  const std::string boundary = boundaryOf(headerValue(archive.substr(0, *top), "Content-Type"));
  // Without a boundary there are no parts to look through, so everything after the headers is
  // taken as the body.
  if (boundary.empty())
    return std::string(archive.substr(*top));
  const std::string delimiter = "--" + boundary;
  std::size_t at = archive.find(delimiter, *top);
  while (at != std::string_view::npos) {
    const std::size_t partStart = at + delimiter.size();
    // The delimiter followed by "--" closes the multipart, and whatever comes after it is ignored.
    if (archive.substr(partStart, 2) == "--")
      break;
    const std::size_t next = archive.find(delimiter, partStart);
    const std::string_view part = archive.substr(
        partStart, next == std::string_view::npos ? std::string_view::npos : next - partStart);
    if (const auto bodyAt = headerEnd(part, 0)) {
      const std::string_view headers = part.substr(0, *bodyAt);
      // A prefix test, because the header often goes on with parameters such as a charset. The
      // first HTML part ends the search.
      if (ascii::lower(headerValue(headers, "Content-Type")).starts_with("text/html")) {
        const std::string encoding =
            ascii::lower(headerValue(headers, "Content-Transfer-Encoding"));
        const std::string_view body = part.substr(*bodyAt);
        if (encoding == "quoted-printable")
          return decodeQuotedPrintable(body);
        if (encoding == "base64") {
          // Base64 bodies are wrapped into lines, so white space is taken out before decoding. A
          // body that fails to decode gives an empty result, not the encoded text.
          std::string compact;
          for (char c : body) {
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
              compact += c;
          }
          if (auto decoded = storage::decodeBase64(compact))
            return *decoded;
          return {};
        }
        return std::string(body);
      }
    }
    at = next;
  }
  return {};
}

std::string attachmentContentHtml(std::string_view mimeType, std::string_view bytes) {
  // The type is compared exactly, in the form researchMimeType returns. An unlisted type falls
  // through to the last line and is shown as plain text.
  const std::string text = content::utf8::sanitize(bytes);
  if (mimeType == "text/html")
    return content::sanitizeNoteHtml(text);
  // The UTF-8 is repaired a second time because decoding quoted-printable or base64 can bring in
  // bytes that the first pass never saw.
  if (mimeType == "message/rfc822")
    return content::sanitizeNoteHtml(content::utf8::sanitize(webArchiveHtml(text)));
  if (mimeType == "text/markdown")
    return content::sanitizeNoteHtml(content::markdownToHtml(text));
  return content::sanitizeNoteHtml(plainTextHtml(text));
}

} // namespace folio::planning
