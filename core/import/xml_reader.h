#pragma once
// XML from outside (DOCX parts, EPUB package and content documents) parsed without any DTD
// processing: no entity is ever declared, expanded or fetched, and nesting is bounded so no
// walk over the tree can exhaust the stack.

#include <pugixml.hpp>

#include <string_view>

namespace folio::importing {

enum class DoctypePolicy {
  /// Any document type declaration rejects the document (DOCX parts never carry one).
  Refuse,
  /// A plain declaration such as XHTML's public identifier is skipped; one with an internal
  /// subset, where entities would be declared, rejects the document.
  AllowWithoutSubset,
};

inline constexpr int kMaxXmlDepth = 512;

struct XmlParseOptions {
  DoctypePolicy doctype = DoctypePolicy::Refuse;
  /// Decode character references. Off for XHTML, whose references (HTML's named ones included)
  /// are left for the HTML reader to decode.
  bool decodeReferences = true;
};

inline constexpr const char* kUnsafeMarkup =
    "This file contains markup that cannot be imported safely.";

enum class XmlStatus {
  Ok,
  /// Not well-formed XML (or no root element).
  Malformed,
  /// Well-formed perhaps, but declares what the policy refuses or nests deeper than
  /// kMaxXmlDepth: a hostile document, never to be read by a laxer route either.
  Refused,
};

/// Parses `bytes` into `doc`.
XmlStatus parseXml(std::string_view bytes, pugi::xml_document& doc,
                   const XmlParseOptions& options = {});

/// The element or attribute name without its namespace prefix ("p" for "w:p").
std::string_view localName(const char* qualifiedName);

/// The first child element with that local name, or an empty handle.
pugi::xml_node childByLocalName(pugi::xml_node parent, std::string_view name);

/// The attribute with that local name ("val" finds "w:val"), or an empty handle.
pugi::xml_attribute attributeByLocalName(pugi::xml_node node, std::string_view name);

} // namespace folio::importing
