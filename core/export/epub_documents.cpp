/*
 * Builds the XHTML documents of an EPUB from a BookData: parts, chapters, and front and back
 * matter sections. The prepare methods of Writer must run first, since they fill the ornament
 * tables, the packed picture paths and the opening settings that the const document methods read.
 * A document method resolves its styles with fallbacks, writes its body in a callback run by
 * xhtmlDocument, and returns a DocEntry. A local svg flag goes by pointer through the ornament
 * calls and is copied into the entry once the body is written.
 */
#include "export/epub_documents.h"

#include "content/html_writer.h"
#include "export/stylesheet.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::exporting::epub_build {

namespace {

// ---------------------------------------------------------------------------------------------
// Styles.

const ResolvedStyle& styleOf(const BookData& book, std::string_view target) {
  // A static empty style stands in for a missing target, so the returned reference stays valid and
  // lookups on it fall through to the callers' defaults.
  static const ResolvedStyle empty;
  auto it = book.styles.find(target);
  return it == book.styles.end() ? empty : it->second;
}

std::string str(const ResolvedStyle& s, std::string_view group, std::string_view property,
                std::string_view fallback = {}) {
  auto v = s.string(group, property);
  // A property set to an empty string counts as unset and takes the fallback too.
  return v && !v->empty() ? *v : std::string(fallback);
}

// A size for the exact position wins over the shared ornamentSize; with neither set the result is
// empty and the choice is left to the ornament markup.
std::optional<double> positionSize(const ResolvedStyle& s, std::string_view key) {
  if (auto v = s.number("ornamentation", key))
    return v;
  return s.number("ornamentation", "ornamentSize");
}

} // namespace

// Merges the style with a chapter's own choices. An override replaces the ornament id alone, and
// just when it is not empty; sizes, spacing, alignment and flips still come from the style. Parts
// pass a null pointer because they have no overrides.
TitleOrnaments titleOrnaments(const ResolvedStyle& s, const ChapterOrnamentOverrides* o) {
  const std::string_view g = "ornamentation";
  TitleOrnaments t;
  t.above = str(s, g, "ornamentAbove");
  t.below = str(s, g, "ornamentBelow");
  t.left = str(s, g, "ornamentLeft");
  t.right = str(s, g, "ornamentRight");
  if (o) {
    if (!o->ornamentAbove.empty())
      t.above = o->ornamentAbove;
    if (!o->ornamentBelow.empty())
      t.below = o->ornamentBelow;
    if (!o->ornamentLeft.empty())
      t.left = o->ornamentLeft;
    if (!o->ornamentRight.empty())
      t.right = o->ornamentRight;
  }
  t.sizeAbove = positionSize(s, "ornamentSizeAbove");
  t.sizeBelow = positionSize(s, "ornamentSizeBelow");
  t.sizeLeft = positionSize(s, "ornamentSizeLeft");
  t.sizeRight = positionSize(s, "ornamentSizeRight");
  t.spacingAbove = str(s, g, "ornamentSpacingAbove");
  t.spacingBelow = str(s, g, "ornamentSpacingBelow");
  t.spacingLeft = str(s, g, "ornamentSpacingLeft", "0.75em");
  t.spacingRight = str(s, g, "ornamentSpacingRight", "0.75em");
  t.horizontal = str(s, g, "ornamentHorizontalAlignment", "center");
  t.vertical = str(s, g, "ornamentVerticalAlignment", "middle");
  auto flag = [&](std::string_view k) { return s.boolean(g, k).value_or(false); };
  t.aboveH = flag("ornamentAboveFlipH");
  t.aboveV = flag("ornamentAboveFlipV");
  t.belowH = flag("ornamentBelowFlipH");
  t.belowV = flag("ornamentBelowFlipV");
  t.leftH = flag("ornamentLeftFlipH");
  t.leftV = flag("ornamentLeftFlipV");
  t.rightH = flag("ornamentRightFlipH");
  t.rightV = flag("ornamentRightFlipV");
  return t;
}

namespace {

// Serves both flex axes, which is why top and left share a branch, as do bottom and right. Other
// values, "middle" and "center" among them, give center.
const char* flexOf(std::string_view a) {
  if (a == "top" || a == "left")
    return "flex-start";
  if (a == "bottom" || a == "right")
    return "flex-end";
  return "center";
}

/// The section type's style target (back matter has its own acknowledgments and also-by).
std::string sectionStyleTarget(std::string_view type, bool back) {
  static const std::map<std::string_view, std::string_view> table = {
      {"half-title-page", "half_title_page"},
      {"title-page", "title_page"},
      {"copyright", "copyright_page"},
      {"dedication", "dedication"},
      {"epigraph", "epigraph"},
      {"foreword", "foreword"},
      {"preface", "preface"},
      {"introduction", "introduction"},
      {"table-of-contents", "table_of_contents"},
      {"acknowledgments", "fm_acknowledgments"},
      {"also-by", "fm_also_by"},
      {"appendix", "appendix"},
      {"endnotes", "endnotes"},
      {"glossary", "glossary"},
      {"bibliography", "bibliography"},
      {"index", "index"},
      {"about-author", "about_author"}};
  auto it = table.find(type);
  if (it == table.end())
    return {};
  std::string target(it->second);
  if (back && target == "fm_acknowledgments")
    return "bm_acknowledgments";
  if (back && target == "fm_also_by")
    return "bm_also_by";
  return target;
}

/// A class name made of the type: white space as hyphens, nothing a class cannot hold.
std::string classToken(std::string_view type) {
  // A type such as "My Notes!" becomes "My-Notes". Bytes outside ASCII letters, digits, hyphen and
  // underscore are dropped, so the result adds exactly one class to the attribute.
  std::string out;
  for (char c : type) {
    if (c == ' ' || c == '\t' || c == '\n')
      out += '-';
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '-' || c == '_')
      out += c;
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures.

std::optional<PictureKind> pictureKind(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
    return PictureKind{"png", "image/png"};
  if (bytes.starts_with("\xFF\xD8\xFF"))
    return PictureKind{"jpg", "image/jpeg"};
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    return PictureKind{"gif", "image/gif"};
  // RIFF is a container shared with other formats, so the tag at offset 8 has to match as well.
  // The size test comes first because substr throws when its start lies beyond the end.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return PictureKind{"webp", "image/webp"};
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Documents.

std::string xhtmlDocument(std::string_view title, const std::function<void(XmlWriter&)>& body) {
  // The callback runs before this function returns, so it may capture the caller's locals by
  // reference. It must close each element it opens: the closes after it are meant for body and
  // html.
  XmlWriter w;
  w.raw("<!DOCTYPE html>\n");
  w.open("html")
      .attr("xmlns", kXhtmlNs)
      .attr("xmlns:epub", kOpsNs)
      .attr("lang", "en")
      .attr("xml:lang", "en");
  w.newline().open("head").newline();
  w.element("title", title.empty() ? std::string_view("Untitled") : title).newline();
  w.open("link")
      .attr("rel", "stylesheet")
      .attr("type", "text/css")
      .attr("href", "styles.css")
      .close();
  w.newline().close().newline();
  w.open("body").newline();
  body(w);
  w.close().newline().close().newline();
  return w.finish();
}

// The flag is raised but not cleared, so one bool can gather the answer over many calls. It may be
// null when the caller does not need to know.
std::string Writer::ornamentHtml(const OrnamentMarkupRequest& r, bool* svg) const {
  std::string html = generateOrnamentHtml(r, ornaments, ornamentImages);
  if (svg && html.find("<svg") != std::string::npos)
    *svg = true;
  return html;
}

// Works in two passes. The first copies the whole library into ornaments, with SVG markup replaced
// by the result of ornamentSvg. The second packs picture files, and just for ornaments the book
// uses, so unused ones do not add to its size.
void Writer::prepareOrnaments() {
  for (const auto& [id, o] : book.ornamentLibrary) {
    OrnamentData copy = o;
    if (o.type == "svg") {
      // Markup that is not a safe drawing is not placed in the book.
      if (auto clean = ornamentSvg(o))
        copy.imageData = std::move(*clean);
      else
        copy.imageData.reset();
    }
    ornaments.emplace(id, std::move(copy));
  }
  const auto used = collectUsedOrnamentIds(book.styles, book);
  for (const std::string& id : used) {
    auto it = book.ornamentLibrary.find(id);
    if (it == book.ornamentLibrary.end() || it->second.type != "image")
      continue;
    // The id becomes part of a file path and of the entry's own id below, so one that fails the
    // check is skipped, without a warning.
    if (!design::isValidOrnamentId(id))
      continue;
    const OrnamentData& o = it->second;
    if (!o.imageData || o.imageData->empty()) {
      warnings.push_back(
          fmt::format("The picture of ornament {} could not be read; it is left out.", id));
      continue;
    }
    auto kind = pictureKind(*o.imageData);
    if (!kind) {
      warnings.push_back(fmt::format(
          "The picture of ornament {} is not a PNG, JPEG or GIF image; it is left out.", id));
      continue;
    }
    if (kind->ext == "webp") {
      warnings.push_back(fmt::format("The picture of ornament {} is a WebP image, which "
                                     "e-readers may not show; it is left out.",
                                     id));
      continue;
    }
    // An ornament "leaf" holding a PNG is packed as images/leaf.png with the id img-leaf. The
    // entry is given the address of the bytes in the book's library, so the library must stay
    // unchanged while pictures is in use.
    const std::string path = "images/" + id + "." + kind->ext;
    ornamentImages.emplace(id, path);
    pictures.push_back({path, "img-" + id, kind->mediaType, &*o.imageData});
  }
}

// Walks the tree depth first and packs a source the first time it appears. During this walk
// sceneImages doubles as the list of sources already seen, where an empty path means left out;
// prepareImages removes those entries at the end.
void Writer::collectImages(const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    if (n.type == NodeType::Image && !n.src.empty() && !sceneImages.contains(n.src)) {
      // The record's pictures were read once for every format, WebP already turned into PNG.
      auto own = book.images.find(n.src);
      if (own == book.images.end()) {
        warnings.push_back(
            fmt::format("The image {} could not be found in the project; it is left out.", n.src));
        sceneImages.emplace(n.src, std::string()); // remembered, so it is reported once
      } else if (own->second.leftOut()) {
        sceneImages.emplace(n.src, std::string()); // the builder has reported it
      } else if (auto kind = pictureKind(own->second.bytes); kind && kind->ext != "webp") {
        // Counted up just for pictures that are packed, so the numbers have no gaps. If the second
        // one accepted is a JPEG, it becomes images/image-2.jpg.
        ++sceneImageCount;
        const std::string path = fmt::format("images/image-{}.{}", sceneImageCount, kind->ext);
        pictures.push_back(
            {path, fmt::format("image-{}", sceneImageCount), kind->mediaType, &own->second.bytes});
        sceneImages.emplace(n.src, path);
      } else {
        warnings.push_back(
            fmt::format("The image {} is not a PNG, JPEG or GIF image; it is left out.", n.src));
        sceneImages.emplace(n.src, std::string());
      }
    }
    collectImages(n.children);
  }
}

// The order of the three walks sets the picture numbers: front matter, chapters, back matter. A
// picture used in several places keeps the number of its first use.
void Writer::prepareImages() {
  for (const SectionData& s : book.frontMatter)
    collectImages(s.content.blocks);
  for (const ChapterData& c : book.chapters)
    for (const BookScene& scene : c.scenes)
      collectImages(scene.content.blocks);
  for (const SectionData& s : book.backMatter)
    collectImages(s.content.blocks);
  // The content writer takes presence in this map to mean the picture is packed. An empty path
  // left behind would come out as an img with an empty src.
  std::erase_if(sceneImages, [](const auto& e) { return e.second.empty(); });
}

void Writer::prepareOpening() {
  // Without a first_paragraph style the defaults below enable nothing, and treatment then returns
  // no value for any scene.
  const ResolvedStyle& s = styleOf(book, "first_paragraph");
  const std::string_view g = "openingScene";
  opening.dropCap = s.boolean(g, "dropCapEnabled").value_or(false);
  opening.raisedInitial = s.boolean(g, "raisedInitialEnabled").value_or(false);
  opening.indentSuppression = s.boolean(g, "indentSuppression").value_or(false);
  opening.tracking = str(s, g, "openingLineTracking");
  opening.transformType = str(s, g, "textTransformType", "none");
  opening.scope = str(s, g, "textTransformScope", "firstPhrase");
  // The cast drops the fraction, so a stored 2.9 means 2 words.
  opening.wordCount = static_cast<int>(s.number(g, "textTransformWordCount").value_or(3));
}

// The context points at this Writer's own tables and must not outlive it. Its sceneBreak stays
// empty, so a horizontal rule in a section comes out as a plain hr; chapterDocument fills the
// field in for chapters.
EpubContentContext Writer::contentContext(bool* svg) const {
  EpubContentContext c;
  c.ornaments = &ornaments;
  c.ornamentImages = &ornamentImages;
  c.sceneImages = &sceneImages;
  c.usesSvg = svg;
  return c;
}

// Returns finished markup as a string, because the same break is used between scenes and for each
// horizontal rule inside them.
std::string Writer::sceneBreak(const std::string& overrideId, bool* svg) const {
  const ResolvedStyle& s = styleOf(book, "scene_break");
  const std::string_view g = "ornamentation";
  OrnamentMarkupRequest r;
  r.id = overrideId.empty() ? str(s, g, "ornament") : overrideId;
  auto it = ornaments.find(r.id);
  r.size = s.number(g, "ornamentSize");
  // The style's size comes first, then the ornament's own default. A default of 0 or less becomes
  // 1.0, and an id that is not in the table leaves the size unset.
  if (!r.size && it != ornaments.end())
    r.size = it->second.defaultSize > 0 ? it->second.defaultSize : 1.0;
  r.flipH = s.boolean(g, "ornamentFlipH").value_or(false);
  r.flipV = s.boolean(g, "ornamentFlipV").value_or(false);
  const std::string html = ornamentHtml(r, svg);
  XmlWriter w(false);
  w.open("div")
      .attr("class", "scene-break")
      .attr("style", fmt::format("text-align: {}; margin-top: {}; margin-bottom: {}",
                                 str(s, g, "ornamentHorizontalAlignment", "center"),
                                 str(s, "spacing", "marginTop", "12pt"),
                                 str(s, "spacing", "marginBottom", "12pt")));
  // With no ornament chosen, or none that gives markup, three asterisks mark the break, so the
  // scenes do not run together.
  if (!html.empty())
    w.raw(html);
  else
    w.open("div")
        .attr("class", "ornament")
        .attr("style", "font-size: 0.75em; letter-spacing: 0.5em")
        .text("***")
        .close();
  return w.finish();
}

void Writer::positionedOrnament(XmlWriter& w, const TitleOrnaments& t, bool above,
                                bool* svg) const {
  OrnamentMarkupRequest r;
  r.id = above ? t.above : t.below;
  if (r.id.empty())
    return;
  r.size = above ? t.sizeAbove : t.sizeBelow;
  r.spacing = above ? t.spacingAbove : t.spacingBelow;
  r.position = above ? "above" : "below";
  r.flipH = above ? t.aboveH : t.belowH;
  r.flipV = above ? t.aboveV : t.belowV;
  const std::string html = ornamentHtml(r, svg);
  // An id can be set and still give no markup; returning here avoids an empty div around the
  // title.
  if (html.empty())
    return;
  w.open("div");
  // Centre is the default alignment and gets no inline style.
  if (t.horizontal != "center")
    w.attr("style", "text-align: " + t.horizontal);
  w.raw(html).close().newline();
}

// Returns the markup and leaves the writing to heading, which has to know about both sides before
// it can choose its layout.
std::string Writer::sideOrnament(const TitleOrnaments& t, bool left, bool* svg) const {
  OrnamentMarkupRequest r;
  r.id = left ? t.left : t.right;
  if (r.id.empty())
    return {};
  r.size = left ? t.sizeLeft : t.sizeRight;
  r.horizontalSpacing = left ? t.spacingLeft : t.spacingRight;
  r.position = left ? "left" : "right";
  r.flipH = left ? t.leftH : t.rightH;
  r.flipV = left ? t.leftV : t.rightV;
  return ornamentHtml(r, svg);
}

void Writer::heading(XmlWriter& w, const TitleOrnaments& t, std::string_view text,
                     const char* h1Class, bool* svg) const {
  const std::string left = sideOrnament(t, true, svg);
  const std::string right = sideOrnament(t, false, svg);
  auto h1 = [&] {
    w.open("h1");
    if (h1Class)
      w.attr("class", h1Class);
    w.text(text).close();
  };
  // The flex row exists to set ornaments beside the title. Without any, the h1 is written alone,
  // so it stays an ordinary block.
  if (left.empty() && right.empty()) {
    h1();
    w.newline();
    return;
  }
  w.open("div")
      .attr("class", "ornament-row")
      .attr("style", fmt::format("display: flex; align-items: {}; justify-content: {}",
                                 flexOf(t.vertical), flexOf(t.horizontal)));
  w.raw(left);
  h1();
  w.raw(right);
  w.close().newline();
}

// Gives the text of the h1. Label "Chapter 1" and title "The Road" with separator ":" make
// "Chapter 1: The Road", and without a separator "Chapter 1 The Road". In the stacked layout the
// label stands alone, and the caller writes the title as an element of its own below it.
std::string Writer::headingText(std::string_view label, std::string_view title,
                                std::string_view layout, std::string_view separator) {
  if (layout == "stacked" || title.empty())
    return std::string(label);
  if (separator.empty())
    return fmt::format("{} {}", label, title);
  return fmt::format("{}{} {}", label, separator, title);
}

DocEntry Writer::partDocument(const PartData& part, int n) const {
  DocEntry d{fmt::format("part-{}", n), fmt::format("part-{}.xhtml", n), {}, false};
  const TitleOrnaments t = titleOrnaments(styleOf(book, "part_title"), nullptr);
  const std::string label = part.headingLabel.empty() ? part.title : part.headingLabel;
  const std::string layout = part.headingLayout.empty() ? "stacked" : part.headingLayout;
  const std::string text = headingText(label, part.headingTitle, layout, part.headingSeparator);
  bool svg = false;
  d.body = xhtmlDocument(part.title.empty() ? text : part.title, [&](XmlWriter& w) {
    w.open("div").attr("class", "part-title").newline();
    positionedOrnament(w, t, true, &svg);
    heading(w, t, text, nullptr, &svg);
    // A heading title such as "Part One" would merely repeat the label, so it is not shown as a
    // second line.
    if (layout == "stacked" && !part.headingTitle.empty() && !isPartWord(part.headingTitle)) {
      w.open("div").attr("class", t.below.empty() ? "stacked-part-title"
                                                  : "stacked-part-title has-below-ornament");
      w.text(part.headingTitle).close().newline();
    }
    positionedOrnament(w, t, false, &svg);
    w.close().newline();
  });
  // Read after xhtmlDocument has returned, since the callback is what sets the flag.
  d.svg = svg;
  return d;
}

// True for "part" followed by a single word, whatever the case and extra spaces: "Part One"
// matches. "Part of the Sea" does not, because "of the sea" still holds a space, and "Party" lacks
// the space after "part".
bool Writer::isPartWord(std::string_view title) {
  std::string lower;
  for (char c : title)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("part "))
    return false;
  std::string_view rest = std::string_view(lower).substr(5);
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ')
    rest.remove_suffix(1);
  return !rest.empty() && rest.find(' ') == std::string_view::npos;
}

DocEntry Writer::chapterDocument(const ChapterData& ch, int n) const {
  DocEntry d{fmt::format("chapter-{}", n), fmt::format("chapter-{}.xhtml", n), {}, false};
  const ResolvedStyle& titleStyle = styleOf(book, "chapter_title");
  const TitleOrnaments t = titleOrnaments(titleStyle, &ch.ornamentOverrides);
  const std::string label = ch.headingLabel.empty() ? ch.title : ch.headingLabel;
  const std::string layout = ch.headingLayout.empty() ? "stacked" : ch.headingLayout;
  const std::string text = headingText(label, ch.headingTitle, layout, ch.headingSeparator);
  // Verso and recto are treated alike here: both put a page break after the heading.
  const bool titlePageMode = ch.headingTitlePage == "verso" || ch.headingTitlePage == "recto";
  bool svg = false;
  EpubContentContext ctx = contentContext(&svg);
  // Set before the body is written, because the callback uses it between scenes and
  // writeEpubBlocks uses it for horizontal rules.
  ctx.sceneBreak = sceneBreak(ch.ornamentOverrides.sceneBreakOrnament, &svg);
  d.body = xhtmlDocument(ch.title.empty() ? text : ch.title, [&](XmlWriter& w) {
    std::string style = fmt::format("margin-top: {}; margin-bottom: {}",
                                    str(titleStyle, "spacing", "marginTop", "144pt"),
                                    str(titleStyle, "spacing", "marginBottom", "36pt"));
    if (titlePageMode)
      style += "; page-break-after: always";
    w.open("div")
        .attr("class", titlePageMode ? "chapter-heading title-page-mode" : "chapter-heading")
        .attr("style", style)
        .newline();
    positionedOrnament(w, t, true, &svg);
    heading(w, t, text,
            layout != "stacked" && !ch.headingTitle.empty() ? "inline-heading" : nullptr, &svg);
    // Sits between the h1 and the lower ornament, so the ornament closes off the whole title. The
    // extra class depends on an ornament id being set, not on whether it gave markup.
    if (layout == "stacked" && !ch.headingTitle.empty()) {
      w.open("p").attr("class", t.below.empty() ? "stacked-heading-title"
                                                : "stacked-heading-title has-below-ornament");
      w.text(ch.headingTitle).close().newline();
    }
    positionedOrnament(w, t, false, &svg);
    w.close().newline();
    if (!ch.subtitle.empty()) {
      w.open("div").attr("class", "chapter-subtitle");
      // Collects the optional declarations and joins them with a semicolon; a right-aligned title
      // in title page mode gives "text-align: right; page-break-after: always". With neither, no
      // style attribute is written.
      std::string s;
      if (t.horizontal != "center")
        s = "text-align: " + t.horizontal;
      if (titlePageMode)
        s += (s.empty() ? "" : "; ") + std::string("page-break-after: always");
      if (!s.empty())
        w.attr("style", s);
      w.text(ch.subtitle).close().newline();
    }
    for (std::size_t i = 0; i < ch.scenes.size(); ++i) {
      const BookScene& scene = ch.scenes[i];
      // A break goes between scenes and so is skipped before the first one.
      if (i > 0)
        w.raw(ctx.sceneBreak).newline();
      if (!scene.header.empty()) {
        w.open("div").attr("class", "scene-header");
        if (scene.header.number)
          w.open("p")
              .attr("class", "scene-header-number")
              .text(fmt::format("Scene {}", *scene.header.number))
              .close();
        for (const model::HeaderLine& line : scene.header.lines)
          w.open("p")
              .attr("class", std::string("scene-header-") + model::headerFieldName(line.field))
              .text(line.value)
              .close();
        w.close().newline();
      }
      // The first scene gets the chapter opening treatment, and each later one the form for a
      // scene after a break, which can keep a transform that a drop cap displaces in the first.
      writeEpubBlocks(w, scene.content.blocks, ctx, opening.treatment(i == 0));
    }
  });
  d.svg = svg;
  return d;
}

// Brings a paragraph into a form that can be compared with the title and author: lower case, runs
// of white space as one space, none at either end. "  Night   SEA " becomes "night sea".
std::string Writer::normalizedText(const Node& paragraph) {
  std::string raw = inlineText(paragraph.children);
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A no-break space takes two bytes in UTF-8. The extra step here and the one in the loop
    // header pass over both.
    if (raw.compare(i, 2, "\xC2\xA0") == 0) {
      space = true;
      ++i;
      continue;
    }
    const char c = raw[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = true;
      continue;
    }
    // The space is held back until another character follows, which removes leading and trailing
    // white space without a separate trim.
    if (space && !out.empty())
      out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string Writer::lower(std::string_view s) {
  std::string out;
  for (char c : s)
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The number n is joined to the side, so front and back sections can be counted separately:
// front-1 and back-1 do not clash.
DocEntry Writer::sectionDocument(const SectionData& s, bool back, int n) const {
  DocEntry d{fmt::format("{}-{}", back ? "back" : "front", n),
             fmt::format("{}-{}.xhtml", back ? "back" : "front", n),
             {},
             false};
  bool svg = false;
  const EpubContentContext ctx = contentContext(&svg);
  const std::string type = s.sectionType;
  const std::string label = s.label.empty() ? "Untitled" : s.label;
  d.body = xhtmlDocument(label, [&](XmlWriter& w) {
    w.open("div").attr("class",
                       std::string(back ? "back-matter " : "front-matter ") + classToken(type));
    std::string corners;
    if (const std::string target = sectionStyleTarget(type, back); !target.empty()) {
      const ResolvedStyle& st = styleOf(book, target);
      if (auto id = st.string("ornamentation", "cornerOrnament"); id && !id->empty()) {
        corners = generateCornerOrnamentHtml(*id, st.number("ornamentation", "cornerOrnamentSize"),
                                             ornaments, ornamentImages);
        // Corner ornaments do not pass through ornamentHtml, so the flag has to be raised here as
        // well.
        if (corners.find("<svg") != std::string::npos)
          svg = true;
      }
    }
    // The relative position makes this div the reference box for absolutely positioned children,
    // and the minimum height stretches it over the full viewport. The attribute must come before
    // the raw markup, while the start tag is still open.
    if (!corners.empty())
      w.attr("style", "position: relative; min-height: 100vh; box-sizing: border-box").raw(corners);
    w.newline();
    const std::string& bookTitle = book.title;
    if (type == "title-page") {
      w.element("h1", bookTitle.empty() ? label : bookTitle).newline();
      // The book's own subtitle is used on a front title page when there is one. Otherwise the
      // section's paragraphs are searched for subtitle text, and other kinds of block are passed
      // over.
      if (!back && !book.subtitle.empty()) {
        w.open("div").attr("class", "subtitle").text(book.subtitle).close();
      } else {
        std::vector<Node> kept;
        const std::string t = lower(bookTitle);
        const std::string a = book.author ? lower(*book.author) : std::string();
        for (const Node& b : s.content.blocks) {
          if (b.type != NodeType::Paragraph)
            continue;
          const std::string text = normalizedText(b);
          // Title, author and byline are written by this method itself, so paragraphs that repeat
          // them are dropped. For a book titled "Night Sea", the paragraphs "NIGHT SEA" and "by"
          // go, while "A Novel" is kept.
          if (text.empty() || text == t || (book.author && (text == a || text == "by " + a)) ||
              text == "by")
            continue;
          Node copy = b;
          // Without its own alignment the paragraph gets no inline style and follows the subtitle
          // block around it. The change is made on a copy, as the book is not altered.
          copy.textAlign.reset();
          kept.push_back(std::move(copy));
        }
        if (!kept.empty()) {
          w.open("div").attr("class", "subtitle");
          writeEpubBlocks(w, kept, ctx);
          w.close();
        }
      }
      if (book.author) {
        w.newline().open("p").attr("class", "byline").text("by").close().newline();
        w.open("p").attr("class", "author").text(*book.author).close().newline();
      }
    } else if (type == "half-title-page") {
      w.element("h1", bookTitle.empty() ? label : bookTitle).newline();
      writeEpubBlocks(w, s.content.blocks, ctx);
    } else if (type == "copyright" || type == "dedication" || type == "epigraph") {
      writeEpubBlocks(w, s.content.blocks, ctx);
    } else {
      w.element("h1", label).newline();
      writeEpubBlocks(w, s.content.blocks, ctx);
    }
    w.close().newline();
  });
  d.svg = svg;
  return d;
}

} // namespace folio::exporting::epub_build
