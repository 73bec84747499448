/*
 * Limits how deeply elements can nest by cutting tags out of the raw HTML before a parser sees it.
 * One forward scan tracks the names of the open elements and imitates the implied end tags of
 * common HTML, so that unclosed items and paragraphs do not pile up as depth. A start tag that
 * would pass the limit is noted as a cut, and so is an end tag later left without a partner; the
 * text between them stays. The result is put together only if something was cut.
 */
#include "content/html_parser.h"

#include "base/ascii.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace folio::content {
namespace {

bool isVoidElement(std::string_view name) {
  static constexpr std::string_view kVoid[] = {
      "area",  "base",   "br",    "col", "embed", "hr",     "img",      "input",   "link", "meta",
      "param", "source", "track", "wbr", "image", "keygen", "basefont", "bgsound", "frame"};
  return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

bool isRawTextElement(std::string_view name) {
  static constexpr std::string_view kRaw[] = {"script",   "style",    "textarea", "title",
                                              "xmp",      "iframe",   "noembed",  "noframes",
                                              "noscript", "plaintext"};
  return std::find(std::begin(kRaw), std::end(kRaw), name) != std::end(kRaw);
}

bool closesParagraph(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "address", "article", "aside", "blockquote", "center",     "details", "dialog",
      "dir",     "div",     "dl",    "fieldset",   "figcaption", "figure",  "footer",
      "form",    "h1",      "h2",    "h3",         "h4",         "h5",      "h6",
      "header",  "hgroup",  "hr",    "li",         "main",       "menu",    "nav",
      "ol",      "p",       "pre",   "section",    "summary",    "table",   "ul"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

} // namespace

std::optional<std::string> capNestingDepth(std::string_view s, int maxDepth) {
  // Every open element needs a "<" of its own, so text with no more of them than the limit cannot
  // pass it. An empty result tells the caller to go on using its input.
  if (std::count(s.begin(), s.end(), '<') <= maxDepth)
    return std::nullopt;

  std::vector<std::string> open;
  // Per name, the start tags cut so far whose end tags have not yet been cut.
  std::unordered_map<std::string, int> removedOpen;
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  const std::size_t n = s.size();
  std::size_t i = 0;

  // Removes entries up to and including the nearest `name`, but a stop met first ends the search
  // with nothing removed. So a new "li" closes the previous item of its own list, not the item
  // that holds the list.
  auto popTo = [&](std::string_view name, std::initializer_list<std::string_view> stops) {
    for (std::size_t k = open.size(); k > 0; --k) {
      if (open[k - 1] == name) {
        open.resize(k - 1);
        return;
      }
      if (std::find(stops.begin(), stops.end(), open[k - 1]) != stops.end())
        return;
    }
  };

  while ((i = s.find('<', i)) != std::string_view::npos) {
    if (s.compare(i, 4, "<!--") == 0) {
      const std::size_t e = s.find("-->", i + 4);
      i = e == std::string_view::npos ? n : e + 3;
      continue;
    }
    if (i + 1 >= n)
      break;
    const bool isEnd = s[i + 1] == '/';
    std::size_t p = i + (isEnd ? 2 : 1);
    if (s[i + 1] == '!' || s[i + 1] == '?') {
      const std::size_t e = s.find('>', i);
      i = e == std::string_view::npos ? n : e + 1;
      continue;
    }
    if (p >= n || !ascii::isAlpha(s[p])) {
      ++i;
      continue;
    }
    std::size_t q = p;
    while (q < n && !ascii::isSpace(s[q]) && s[q] != '/' && s[q] != '>')
      ++q;
    const std::string name = ascii::lower(s.substr(p, q - p));
    std::size_t k = q;
    char quote = 0;
    // Quotes are tracked so that a ">" inside an attribute value does not end the tag.
    while (k < n) {
      const char c = s[k];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
      ++k;
    }
    const std::size_t tagEnd = k < n ? k + 1 : n;
    const bool selfClosing = k < n && k > q && s[k - 1] == '/';

    if (isEnd) {
      auto it = std::find(open.rbegin(), open.rend(), name);
      // With ul, li, b open and "</li>" read, rend() - it is 2, so the resize keeps one entry: the
      // unclosed b goes along with its item.
      if (it != open.rend()) {
        open.resize(static_cast<std::size_t>(open.rend() - it) - 1);
      } else if (auto r = removedOpen.find(name); r != removedOpen.end() && r->second > 0) {
        // With a limit of 2, three nested divs lose the third start tag. The first two "</div>"
        // close the kept ones, and the last finds none open and is cut.
        --r->second;
        cuts.emplace_back(i, tagEnd);
      }
      i = tagEnd;
      continue;
    }
    if (isRawTextElement(name)) {
      // Their content is text, not markup; jump to the matching end tag.
      std::size_t e = tagEnd;
      while (e < n) {
        e = s.find("</", e);
        if (e == std::string_view::npos) {
          e = n;
          break;
        }
        if (ascii::istartsWith(s.substr(e + 2), name))
          break;
        e += 2;
      }
      // Stops at the end tag itself, which the next round steps over, since raw text elements are
      // not put in `open`.
      i = e;
      continue;
    }
    if (!isVoidElement(name) && !selfClosing) {
      // The implied end tags that ordinary, well-meant HTML relies on.
      if (name == "li")
        popTo("li", {"ul", "ol"});
      else if (name == "dt" || name == "dd") {
        popTo("dt", {"dl"});
        popTo("dd", {"dl"});
      } else if (name == "tr")
        popTo("tr", {"table"});
      else if (name == "td" || name == "th") {
        popTo("td", {"tr", "table"});
        popTo("th", {"tr", "table"});
      } else if (name == "option")
        popTo("option", {"select"});
      if (closesParagraph(name) && !open.empty() && open.back() == "p")
        open.pop_back();

      if (static_cast<int>(open.size()) >= maxDepth) {
        ++removedOpen[name];
        cuts.emplace_back(i, tagEnd);
      } else {
        open.push_back(name);
      }
    }
    i = tagEnd;
  }

  if (cuts.empty())
    return std::nullopt;
  std::string out;
  out.reserve(n);
  std::size_t from = 0;
  // The cuts are in ascending order and do not overlap, because the scan only moves forward.
  for (const auto& [start, end] : cuts) {
    out.append(s.substr(from, start - from));
    from = end;
  }
  out.append(s.substr(from));
  return out;
}

} // namespace folio::content
