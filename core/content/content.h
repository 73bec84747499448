#pragma once
// The content helpers every feature calls on content fragments (HTML strings). Each is a thin
// function over the content tree: parse once, then write the form asked for.

#include <string>
#include <string_view>
#include <vector>

namespace folio::content {

/// The storage form of a fragment (Markdown). "" and "<p></p>" give "".
std::string htmlToMarkdown(std::string_view html);

/// A fragment from its storage form, in the Markdown reader's forms (unstyled paragraphs,
/// `del`, `hr`), sanitised. "" gives "".
std::string markdownToHtml(std::string_view markdown);

/// Words of the fragment's text (two words joined by a no-break space are one).
int countWordsInHtml(std::string_view html);

/// The fragment's text on one line: blocks, line breaks and atoms become single spaces.
std::string htmlToPlainText(std::string_view html);

/// The fragment's text with paragraphs separated by a blank line and line breaks kept.
std::string htmlToPlainTextPreserveParas(std::string_view html);

/// The fragment without any style attribute (freshly imported content only).
std::string stripInlineStyles(std::string_view html);

/// For imported sections that are not display pages: quotations unwrapped, headings turned
/// into paragraphs with the same alignment.
std::string normalizeSectionHtml(std::string_view html);

/// Scene fragments joined with a scene break between each two.
std::string joinScenesAsHtml(const std::vector<std::string>& scenes);

/// The pieces between the top-level horizontal rules; empty pieces are kept, "" gives one
/// empty piece.
std::vector<std::string> splitHtmlAtSceneBreaks(std::string_view html);

/// The pieces of a Markdown body between lines of "---" (outside fenced code), trimmed, empty
/// ones dropped; at least one piece.
std::vector<std::string> splitMarkdownAtSceneBreaks(std::string_view markdown);

inline constexpr std::string_view kSceneBreakHtml = "<hr class=\"scene-break\">";

} // namespace folio::content
