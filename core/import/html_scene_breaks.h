#pragma once
// How a manuscript paragraph says "scene break" when its author typed the break as text:
// asterisms, hash rows, tildes, dash rows, a lone section sign. Readers turn such paragraphs
// into horizontal rules before the text becomes Markdown.

#include <string_view>

namespace folio::importing {

/// True when `text` (a paragraph's whole text; surrounding white space ignored) is a scene
/// break: "* * *" or "# # #" (spaces optional), three or more "*", "#", "~", "-" or em dashes,
/// "⁂" or "§".
bool isSceneBreakText(std::string_view text);

/// True for the single ornament characters a centred paragraph may hold as a break:
/// * # ~ — – -.
bool isCenteredBreakText(std::string_view text);

} // namespace folio::importing
