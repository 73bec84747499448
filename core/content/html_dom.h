#pragma once
// A small element tree between HTML text and the content tree. Two readers fill it: a strict
// one for the well-formed HTML this system writes (and the Markdown reader renders), which is
// fast, and the full HTML5 parser for everything else. Only the content parser uses it.

#include <gumbo.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::content::dom {

inline constexpr int kNone = -1;

struct DomNode {
  bool isText = false;
  bool foreign = false; // SVG or MathML content
  GumboTag tag = GUMBO_TAG_UNKNOWN;
  int parent = kNone;
  int indexInParent = 0;
  std::vector<int> children;
  std::string text;                                       // text nodes
  std::vector<std::pair<std::string, std::string>> attrs; // lower-case names, first wins
};

struct Dom {
  std::vector<DomNode> nodes; // nodes[0] is the fragment's root

  const DomNode& at(int i) const { return nodes[static_cast<std::size_t>(i)]; }
  const char* attribute(int i, std::string_view name) const {
    for (const auto& [key, value] : at(i).attrs) {
      if (key == name)
        return value.c_str();
    }
    return nullptr;
  }
};

/// Reads HTML that is well formed in the way this system writes it: known elements only,
/// every element closed in order, no block inside a paragraph or inline element, and only the
/// common character references. Nothing when the input needs the full HTML5 rules.
std::optional<Dom> readStrictHtml(std::string_view html);

/// Reads any HTML as a fragment with the HTML5 rules (gumbo). `html` must be valid UTF-8 with
/// its nesting already capped.
Dom readHtml5(std::string_view html);

} // namespace folio::content::dom
