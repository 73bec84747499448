/*
 * Parses XML in three steps: the bytes are brought to UTF-8, the prolog is checked against the
 * document type policy, and only then does pugixml build the tree, whose depth is measured last.
 * The order matters, because the check has to see the same text that the parser gets. The lookup
 * helpers below ignore namespace prefixes, so callers need not know which prefix a document chose.
 */
#include "import/xml_reader.h"

#include "content/utf8.h"

#include <cstring>
#include <optional>
#include <string>

namespace folio::importing {
namespace {

/// UTF-16 text (recognised by its byte order mark or by the "<" of the declaration) as UTF-8,
/// so the prolog check below reads every document in one encoding. Nothing for other input.
std::optional<std::string> utf16AsUtf8(std::string_view bytes) {
  if (bytes.size() < 2)
    return std::nullopt;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool bigEndian;
  // Stays 0 when the "<" gave the byte order away, as that character belongs to the text; a byte
  // order mark is skipped.
  std::size_t start = 0;
  if (b(0) == 0xFE && b(1) == 0xFF)
    bigEndian = true, start = 2;
  else if (b(0) == 0xFF && b(1) == 0xFE)
    bigEndian = false, start = 2;
  else if (b(0) == 0x00 && b(1) == '<')
    bigEndian = true;
  else if (b(0) == '<' && b(1) == 0x00)
    bigEndian = false;
  else
    return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  // Stops before an odd last byte, which cannot form a unit.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    char32_t unit = bigEndian ? (b(i) << 8 | b(i + 1)) : (b(i + 1) << 8 | b(i));
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = bigEndian ? (b(i + 2) << 8 | b(i + 3)) : (b(i + 3) << 8 | b(i + 2));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of 2 skips the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; the unit after it is not consumed and is decoded on its
        // own in the next round.
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    content::utf8::append(out, unit);
  }
  return out;
}

// `at` must not exceed s.size(), since the subtraction is unsigned and would wrap.
bool startsWith(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

/// Walks the prolog (declaration, processing instructions, comments, white space) and checks
/// any document type declaration it holds against the policy.
bool prologAllowed(std::string_view s, DoctypePolicy policy) {
  std::size_t i = startsWith(s, 0, "\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
      ++i;
    // Comments have to be tested before "<!", which is also how they begin. Anything that is none
    // of the three ends the prolog, normally the root element.
    if (startsWith(s, i, "<?")) {
      const std::size_t end = s.find("?>", i + 2);
      if (end == std::string_view::npos)
        return true; // not well-formed; the parser says so
      i = end + 2;
    } else if (startsWith(s, i, "<!--")) {
      const std::size_t end = s.find("-->", i + 4);
      if (end == std::string_view::npos)
        return true;
      i = end + 3;
    } else if (startsWith(s, i, "<!")) {
      // "<!DOCTYPE" in any case: a lenient parser might accept other spellings.
      if (policy == DoctypePolicy::Refuse)
        return false;
      // Whichever comes first decides: "[" opens an internal subset, ">" closes a plain
      // declaration. Reaching the end without either is refused.
      for (std::size_t j = i + 2; j < s.size(); ++j) {
        if (s[j] == '[')
          return false;
        if (s[j] == '>')
          return true;
      }
      return false;
    } else {
      return true;
    }
  }
}

// The document's own children have depth 0, so levels 0 to 511 pass and a node at 512 ends the
// walk. Text nodes count as well as elements.
class DepthCheck : public pugi::xml_tree_walker {
public:
  bool for_each(pugi::xml_node&) override {
    if (depth() >= kMaxXmlDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
  bool tooDeep = false;
};

} // namespace

XmlStatus parseXml(std::string_view bytes, pugi::xml_document& doc,
                   const XmlParseOptions& options) {
  // Must live as long as `text`, which views into it.
  std::optional<std::string> converted = utf16AsUtf8(bytes);
  const std::string_view text = converted ? std::string_view(*converted) : bytes;
  if (!prologAllowed(text, options.doctype))
    return XmlStatus::Refused;

  // Whitespace-only text is kept, because a lone space between two elements can be the gap between
  // two words.
  unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata;
  if (!options.decodeReferences)
    flags &= ~pugi::parse_escapes;
  // The encoding is fixed rather than detected, so the parser reads the text just as the prolog
  // check did.
  const pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result)
    return XmlStatus::Malformed;
  DepthCheck check;
  doc.traverse(check);
  if (check.tooDeep) {
    // Empties the document, so a caller cannot walk the tree that was found too deep.
    doc.reset();
    return XmlStatus::Refused;
  }
  return doc.document_element() ? XmlStatus::Ok : XmlStatus::Malformed;
}

// The result points into the argument and is valid only as long as that string.
std::string_view localName(const char* qualifiedName) {
  const char* colon = std::strchr(qualifiedName, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(qualifiedName);
}

pugi::xml_node childByLocalName(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && localName(child.name()) == name)
      return child;
  }
  return {};
}

// With both "id" and "r:id" present, whichever comes first in the element is returned for "id".
pugi::xml_attribute attributeByLocalName(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (localName(a.name()) == name)
      return a;
  }
  return {};
}

} // namespace folio::importing
