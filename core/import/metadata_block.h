#pragma once
// The YAML metadata block that Markdown tools write at the top of a manuscript ("---", the
// YAML, then "---" or "..."): the book's title, subtitle and author come from it, and none of
// it is manuscript text.

#include <optional>
#include <string>
#include <string_view>

namespace folio::importing {

struct ManuscriptMetadata {
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  /// Several authors are joined as a byline: "A and B", "A, B and C".
  std::optional<std::string> author;
};

struct MetadataSplit {
  /// The text after the block; the whole text when no block was taken out.
  std::string body;
  ManuscriptMetadata metadata;
  /// A block was read and taken out of the text.
  bool found = false;
  /// Set when the text opens like a metadata block that cannot be read (the text is kept).
  std::optional<std::string> warning;
};

/// The block is recognised only at the start of the text (after a byte order mark and blank
/// lines): a line "---" followed by a non-blank line, and a later closing line "---" or "...".
/// A "---" followed by a blank line, or without a closing line, is a thematic break. The YAML
/// must be a mapping; keys other than title, subtitle and author are ignored. `filename` names
/// the file in the warning.
MetadataSplit splitMetadataBlock(std::string_view markdown, std::string_view filename);

} // namespace folio::importing
