#pragma once
// Small book records for the Typst generator tests.

#include "content/html_parser.h"
#include "export/book_data.h"

#include <string>
#include <utility>
#include <vector>

namespace folio::exporting::testing {

inline BookScene scene(std::string_view html, SceneHeader header = {}) {
  return BookScene{std::move(header), content::parseHtml(html)};
}

inline ChapterData chapter(std::string id, std::string label, std::string title,
                           std::vector<BookScene> scenes) {
  ChapterData c;
  c.id = std::move(id);
  c.headingLabel = std::move(label);
  c.headingTitle = std::move(title);
  c.title = c.headingTitle.empty() ? c.headingLabel : c.headingLabel + ": " + c.headingTitle;
  c.scenes = std::move(scenes);
  return c;
}

inline BookData book(std::vector<ChapterData> chapters = {}) {
  BookData b;
  b.title = "The Book";
  b.chapters = std::move(chapters);
  return b;
}

inline void setStyle(BookData& b, const std::string& target, Json groups) {
  b.styles[target] = ResolvedStyle(std::move(groups));
}

inline OrnamentData glyph(std::string value, std::string type = "glyph") {
  OrnamentData o;
  o.type = std::move(type);
  o.value = std::move(value);
  o.previewText = o.value;
  return o;
}

/// `text` between the first occurrence of `from` and the next occurrence of `to` after it.
inline std::string between(const std::string& text, const std::string& from,
                           const std::string& to) {
  auto a = text.find(from);
  if (a == std::string::npos)
    return {};
  auto b = text.find(to, a + from.size());
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

/// Unescaped square brackets of markup that holds no string literals, opened minus closed.
inline int bracketBalance(const std::string& markup) {
  int depth = 0;
  for (std::size_t i = 0; i < markup.size(); ++i) {
    if (markup[i] == '\\') {
      ++i;
      continue;
    }
    if (markup[i] == '[')
      ++depth;
    else if (markup[i] == ']')
      --depth;
  }
  return depth;
}

} // namespace folio::exporting::testing
