#pragma once
// Which kind of text an ingested file holds.

#include <string>
#include <string_view>

namespace folio::importing {

struct IngestedFile;

/// "markdown", "plaintext", or "ulysses": Markdown with an outline app's inline annotations.
enum class Format { Markdown, Plaintext, Ulysses };

const char* formatName(Format format);

Format detectFormat(const IngestedFile& file);
Format detectFormat(std::string_view extension, std::string_view content);

/// Text between double vertical bars, double percent signs or double colons (on one line).
bool hasUlyssesAnnotation(std::string_view content);
bool hasMarkdownSign(std::string_view content);
/// Annotations removed: "||note||" goes away whole, "%%x%%" and "::x::" keep their text.
std::string stripUlyssesAnnotations(std::string_view content);

} // namespace folio::importing
