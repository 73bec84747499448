#pragma once
// A small streaming XML writer. Documents come out well-formed by construction: every text and
// attribute value is escaped, characters XML 1.0 forbids are dropped, names are checked, and
// elements close in order. Writers that build EPUB and DOCX parts stream through it instead of
// concatenating markup by hand.

#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

class XmlWriter {
public:
  /// Starts the document with the XML declaration (UTF-8) unless told not to.
  explicit XmlWriter(bool declaration = true);

  /// Opens an element; attributes follow with `attr` until content or another element starts.
  XmlWriter& open(std::string_view name);
  XmlWriter& attr(std::string_view name, std::string_view value);
  /// Closes the innermost open element (as `<x/>` when it has no content).
  XmlWriter& close();
  /// Escaped character data.
  XmlWriter& text(std::string_view value);
  /// An element holding only text: `<name>value</name>`.
  XmlWriter& element(std::string_view name, std::string_view value);
  /// Markup already known to be well-formed (a fragment produced by another XmlWriter).
  XmlWriter& raw(std::string_view markup);
  /// A line break between elements, to keep documents readable; never inside text runs.
  XmlWriter& newline();

  std::size_t depth() const { return stack_.size(); }
  /// Closes every open element and returns the document.
  std::string finish();

  /// Escapes `value` for element content or a double-quoted attribute value, dropping
  /// characters XML 1.0 does not allow (C0 controls other than tab, newline, carriage return,
  /// lone surrogates, U+FFFE/U+FFFF) and invalid UTF-8 bytes.
  static void appendEscaped(std::string& out, std::string_view value, bool attribute);
  static std::string escape(std::string_view value, bool attribute = false);
  /// True when `name` is usable as an element or attribute name (ASCII letters, digits, '_',
  /// '-', '.', one ':' for a prefix, not starting with a digit, '-' or '.').
  static bool isValidName(std::string_view name);

private:
  void closeStartTag();

  std::string out_;
  std::vector<std::string> stack_;
  bool startTagOpen_ = false;
};

} // namespace folio::exporting
