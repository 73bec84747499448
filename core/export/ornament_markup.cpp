/*
 * Renders an ornament as a small piece of XHTML and, for page corners, as four mirrored copies of
 * it. generateOrnamentHtml looks the id up, settles the scale and then branches by type: a picture
 * becomes an `img`, an SVG is sanitised, resized and inserted as markup, and everything else is
 * escaped text. Spacing and flips turn into inline CSS on the wrapping element. An empty string
 * means there is nothing to draw, and the corner function relies on that to leave out empty boxes.
 */
#include "export/ornament_markup.h"

#include "design/svg.h"
#include "export/xml_writer.h"

#include <cmath>
#include <vector>

namespace folio::exporting {

namespace {

// The pointer refers into the table, so it is valid only as long as the table's entry is.
const OrnamentData* lookup(const OrnamentTable& ornaments, std::string_view id) {
  if (id.empty())
    return nullptr;
  auto it = ornaments.find(id);
  return it == ornaments.end() ? nullptr : &it->second;
}

// The margin goes on the side facing the content: "1em" with "above" gives "margin-bottom: 1em".
// Any other position gives "margin: 1em 0", which also sets the side margins to 0.
std::string spacingPart(const OrnamentMarkupRequest& r) {
  if (r.spacing.empty())
    return {};
  if (r.position == "above")
    return "margin-bottom: " + r.spacing;
  if (r.position == "below")
    return "margin-top: " + r.spacing;
  return "margin: " + r.spacing + " 0";
}

std::string flipPart(bool h, bool v) {
  // Both flips must share one declaration, because a second `transform` would replace the first.
  if (h && v)
    return "transform: scaleX(-1) scaleY(-1)";
  if (h)
    return "transform: scaleX(-1)";
  if (v)
    return "transform: scaleY(-1)";
  return {};
}

std::string wrapperStyle(const OrnamentMarkupRequest& r) {
  std::vector<std::string> parts;
  if (auto s = spacingPart(r); !s.empty())
    parts.push_back(std::move(s));
  // This has to follow the spacing part: in CSS the later declaration wins, and "margin: 1em 0"
  // placed after it would reset the side margins.
  if (!r.horizontalSpacing.empty())
    parts.push_back("margin-inline: " + r.horizontalSpacing);
  if (auto f = flipPart(r.flipH, r.flipV); !f.empty())
    parts.push_back(std::move(f));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i)
    out += (i ? "; " : "") + parts[i];
  return out;
}

std::string ornamentElement(const OrnamentMarkupRequest& r, std::string_view style,
                            std::string_view inner, bool innerIsMarkup) {
  XmlWriter w(false);
  w.open(r.inlineSpan ? "span" : "div").attr("class", "ornament");
  if (r.inlineSpan)
    w.attr("style",
           style.empty() ? std::string("color: inherit") : "color: inherit; " + std::string(style));
  else if (!style.empty())
    w.attr("style", style);
  // Raw insertion is for the sanitised SVG only; ornament text takes the other branch, where it is
  // escaped.
  if (innerIsMarkup)
    w.raw(inner);
  else
    w.text(inner);
  return w.finish();
}

// Unlike std::isdigit, this depends on no locale and is defined for negative char values.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::string> ornamentSvg(const OrnamentData& ornament) {
  if (ornament.type != "svg")
    return std::nullopt;
  // Only `imageData` counts as the drawing; an SVG ornament without it yields nothing, even if its
  // value holds text.
  const std::string* markup = nullptr;
  if (ornament.imageData && !ornament.imageData->empty())
    markup = &*ornament.imageData;
  if (!markup)
    return std::nullopt;
  // Sanitising happens on every call, because the caller places the result into the document
  // unescaped.
  auto clean = design::sanitizeSvg(*markup);
  if (!clean.ok())
    return std::nullopt;
  return std::move(clean.value());
}

std::string scaleSvgMarkup(std::string_view svg, double scale) {
  // Anything before the root element, such as an XML declaration, is kept. Without a complete root
  // tag the markup is returned unchanged.
  const auto start = svg.find("<svg");
  if (start == std::string_view::npos)
    return std::string(svg);
  const auto end = svg.find('>', start);
  if (end == std::string_view::npos)
    return std::string(svg);
  std::string out(svg);
  // Replace height first so the width's replacement does not move its position.
  for (std::string_view name : {std::string_view(" height=\""), std::string_view(" width=\"")}) {
    // The leading space in the name keeps "stroke-width" from matching as "width", and a match
    // beyond the root tag belongs to a child element and is left alone.
    const auto at = out.find(name, start);
    if (at == std::string::npos || at > end)
      continue;
    const std::size_t valueStart = at + name.size();
    std::size_t i = valueStart;
    while (i < out.size() && isDigit(out[i]))
      ++i;
    // Only plain integers are scaled. In "100%", "24px" or "12.5" the digits are not followed by
    // the closing quote, so the value stays as it is.
    if (i == valueStart || i >= out.size() || out[i] != '"')
      continue;
    const double value = std::stod(out.substr(valueStart, i - valueStart));
    // A width of 33 at scale 0.5 is 16.5 and becomes 17, since lround rounds halves away from
    // zero.
    const long scaled = std::lround(value * scale);
    out.replace(valueStart, i - valueStart, std::to_string(scaled));
  }
  return out;
}

std::string generateOrnamentHtml(const OrnamentMarkupRequest& request,
                                 const OrnamentTable& ornaments, const ImageAssets& images) {
  const OrnamentData* o = lookup(ornaments, request.id);
  if (!o)
    return {};
  // A requested size is used as given, even 0; the ornament's default counts only when it is
  // positive, and otherwise the scale is 1.
  const double scale = request.size ? *request.size : (o->defaultSize > 0 ? o->defaultSize : 1.0);

  if (o->type == "image") {
    std::string src = o->value;
    // The path under which the output stores the picture takes precedence over the ornament's own
    // value.
    if (auto it = images.find(request.id); it != images.end())
      src = it->second;
    if (src.empty())
      return {};
    XmlWriter w(false);
    w.open(request.inlineSpan ? "span" : "div").attr("class", "ornament");
    const std::string style = wrapperStyle(request);
    if (request.inlineSpan)
      w.attr("style", style.empty() ? "color: inherit" : "color: inherit; " + style);
    else if (!style.empty())
      w.attr("style", style);
    // The height is 1.5em at scale 1, so scale 2 gives 3em. The automatic width keeps the
    // proportions.
    w.open("img")
        .attr("src", src)
        .attr("alt", o->previewText)
        .attr("style", "height: " + formatDecimal(1.5 * scale) + "em; width: auto; max-width: 100%")
        .close();
    return w.finish();
  }
  if (o->type == "svg") {
    auto svg = ornamentSvg(*o);
    if (!svg)
      return {};
    return ornamentElement(request, wrapperStyle(request), scaleSvgMarkup(*svg, scale), true);
  }
  const std::string& text = o->value.empty() ? o->previewText : o->value;
  if (text.empty())
    return {};
  // Text is sized through `font-size`, so the style is assembled here and not by wrapperStyle.
  // Each part ends in a semicolon: spacing "1em" above with a horizontal flip at scale 1 gives
  // "margin-bottom: 1em; transform: scaleX(-1);".
  std::string style;
  if (auto s = spacingPart(request); !s.empty())
    style += s + ";";
  if (!request.horizontalSpacing.empty())
    style += "margin-inline: " + request.horizontalSpacing + ";";
  if (scale != 1.0)
    style += " font-size: " + formatDecimal(scale, 4) + "em;";
  if (auto f = flipPart(request.flipH, request.flipV); !f.empty())
    style += " " + f + ";";
  // The size and flip parts start with a space, which is left at the front when no margin came
  // before them.
  if (!style.empty() && style.front() == ' ')
    style.erase(0, 1);
  return ornamentElement(request, style, text, false);
}

std::string generateCornerOrnamentHtml(std::string_view id, std::optional<double> size,
                                       const OrnamentTable& ornaments, const ImageAssets& images) {
  if (id.empty())
    return {};
  struct Corner {
    const char* name;
    bool h, v;
  };
  static constexpr Corner corners[] = {{"corner-tl", false, false},
                                       {"corner-tr", true, false},
                                       {"corner-bl", false, true},
                                       {"corner-br", true, true}};
  std::string out;
  // The request carries no spacing, so a corner's inner element gets at most a flip and, for text,
  // a font size.
  for (const Corner& c : corners) {
    OrnamentMarkupRequest request;
    request.id = std::string(id);
    request.size = size;
    request.flipH = c.h;
    request.flipV = c.v;
    const std::string inner = generateOrnamentHtml(request, ornaments, images);
    if (inner.empty())
      continue;
    XmlWriter w(false);
    w.open("div").attr("class", std::string("corner-ornament ") + c.name).raw(inner);
    // Separates the corners by a line break and four blanks, with none before the first or after
    // the last.
    if (!out.empty())
      out += "\n    ";
    out += w.finish();
  }
  return out;
}

} // namespace folio::exporting
