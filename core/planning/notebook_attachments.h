#pragma once
// What the notebook shows of a research file that is text: its words as content in the note
// vocabulary. Web pages and web archives are read, never run: their scripts, styles and
// anything else outside the vocabulary are dropped on the way.

#include <string>
#include <string_view>

namespace folio::planning {

/// The content to show for a research file of `mimeType` holding `bytes`; plain text for any
/// type that is not a web page, web archive or Markdown.
std::string attachmentContentHtml(std::string_view mimeType, std::string_view bytes);

/// The HTML part of a web archive (MIME multipart, quoted-printable or base64 bodies); the
/// whole text when it holds no such part.
std::string webArchiveHtml(std::string_view archive);

} // namespace folio::planning
