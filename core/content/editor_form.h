#pragma once
// What the scene editor makes of a fragment when it opens it: reader forms become editor
// forms. The editor itself does this in the UI; the core needs the same result to compare
// content "as the editor will see it" (storage round trips, dirty checks).

#include "content/node.h"

namespace folio::content {

/// Unstyled paragraphs and headings become left-aligned; h4-h6 become paragraphs; `del`
/// becomes `s`; horizontal rules are dropped; images leave their paragraphs; every list item
/// and quotation starts with a paragraph; the document ends with a paragraph and is never
/// empty.
Document toEditorForm(const Document& document);

} // namespace folio::content
