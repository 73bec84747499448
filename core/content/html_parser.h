#pragma once
// The one reader of HTML into the content tree, and with it the sanitiser: every HTML string
// that enters the system (files, import, paste, model output, the Markdown reader's output)
// becomes content only through parseHtml.

#include "content/node.h"

#include <optional>
#include <string>
#include <string_view>

namespace folio::content {

struct ParseOptions {
  /// Ignore every `style` attribute: alignment, marks read from styles and font families
  /// given only by a style. Used on freshly imported content.
  bool ignoreStyles = false;
  /// Well-formed HTML of the system's own forms is read by a fast strict reader; anything
  /// else by the full HTML5 parser. Tests turn this off to check both agree.
  bool allowStrictReader = true;
  /// The note vocabulary: task lists and the note font sizes are kept; comment and font-family
  /// spans are not (notes carry neither).
  bool note = false;
};

/// The font sizes a note may carry, smallest first.
inline constexpr const char* kNoteFontSizes[] = {"11px", "12px", "16px", "18px", "20px"};

/// A note's HTML reduced to the note vocabulary and written in its canonical form.
std::string sanitizeNoteHtml(std::string_view html);

/// Reads any HTML (HTML5 rules) into the content vocabulary: the written forms and the forms
/// readers meet are kept; scripts, event attributes and everything outside the vocabulary are
/// dropped, and unknown elements keep only their text. Invalid UTF-8 is replaced, nesting is
/// capped, and links keep only http, https and mailto targets. Never fails.
Document parseHtml(std::string_view html, const ParseOptions& options = {});

/// Deepest element nesting handed to the HTML5 parser. The parser frees its tree recursively,
/// so hostile input must not reach it with unbounded depth.
inline constexpr int kMaxHtmlNestingDepth = 200;

/// `html` with the start and end tags beyond `maxDepth` open elements removed (their text is
/// kept), or nothing when no element is that deep.
std::optional<std::string> capNestingDepth(std::string_view html, int maxDepth);

/// True for a link target the content may keep: http, https or mailto.
bool isAllowedLinkTarget(std::string_view href);

} // namespace folio::content
