#include "export/epub_writer.h"

#include "content/html_writer.h"
#include "design/ornament.h"
#include "export/epub_content.h"
#include "export/ornament_collection.h"
#include "export/ornament_markup.h"
#include "export/stylesheet.h"
#include "export/xml_writer.h"
#include "storage/file_io.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <zip.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <stdexcept>

namespace folio::exporting {

namespace {

using content::Node;
using content::NodeType;

constexpr std::string_view kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kOpsNs = "http://www.idpf.org/2007/ops";

// ---------------------------------------------------------------------------------------------
// Styles.

const ResolvedStyle& styleOf(const BookData& book, std::string_view target) {
  static const ResolvedStyle empty;
  auto it = book.styles.find(target);
  return it == book.styles.end() ? empty : it->second;
}

std::string str(const ResolvedStyle& s, std::string_view group, std::string_view property,
                std::string_view fallback = {}) {
  auto v = s.string(group, property);
  return v && !v->empty() ? *v : std::string(fallback);
}

/// The chapter_title (or part_title) ornamentation merged with a chapter's overrides.
struct TitleOrnaments {
  std::string above, below, left, right;
  std::optional<double> sizeAbove, sizeBelow, sizeLeft, sizeRight;
  std::string spacingAbove, spacingBelow, spacingLeft, spacingRight;
  std::string horizontal = "center", vertical = "middle";
  bool aboveH = false, aboveV = false, belowH = false, belowV = false;
  bool leftH = false, leftV = false, rightH = false, rightV = false;
};

std::optional<double> positionSize(const ResolvedStyle& s, std::string_view key) {
  if (auto v = s.number("ornamentation", key))
    return v;
  return s.number("ornamentation", "ornamentSize");
}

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

// ---------------------------------------------------------------------------------------------
// Pictures.

/// Kind and media type of picture bytes; nothing for bytes that are no picture we pack.
struct PictureKind {
  std::string ext;
  std::string mediaType;
};
std::optional<PictureKind> pictureKind(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
    return PictureKind{"png", "image/png"};
  if (bytes.starts_with("\xFF\xD8\xFF"))
    return PictureKind{"jpg", "image/jpeg"};
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    return PictureKind{"gif", "image/gif"};
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return PictureKind{"webp", "image/webp"};
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Documents.

struct DocEntry {
  std::string id;   // manifest id
  std::string href; // relative to OEBPS
  std::string body; // the XHTML
  bool svg = false;
};

std::string xhtmlDocument(std::string_view title, const std::function<void(XmlWriter&)>& body) {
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

struct Writer {
  const BookData& book;
  const EpubOptions& options;
  std::vector<std::string>& warnings;

  ImageAssets ornamentImages;                                  // id → images/…
  std::map<std::string, std::string, std::less<>> sceneImages; // project path → images/…
  struct Packed {
    std::string path; // inside OEBPS
    std::string id;
    std::string mediaType;
    const std::string* bytes;
  };
  std::vector<Packed> pictures;
  int sceneImageCount = 0;
  OrnamentTable ornaments; // the library with SVG markup sanitised once
  OpeningScene opening;

  std::string ornamentHtml(const OrnamentMarkupRequest& r, bool* svg) const {
    std::string html = generateOrnamentHtml(r, ornaments, ornamentImages);
    if (svg && html.find("<svg") != std::string::npos)
      *svg = true;
    return html;
  }

  void prepareOrnaments() {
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
      const std::string path = "images/" + id + "." + kind->ext;
      ornamentImages.emplace(id, path);
      pictures.push_back({path, "img-" + id, kind->mediaType, &*o.imageData});
    }
  }

  void collectImages(const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
      if (n.type == NodeType::Image && !n.src.empty() && !sceneImages.contains(n.src)) {
        // The record's pictures come first: the builder read them once for every format and
        // already turned WebP into PNG.
        auto it = options.images.find(n.src);
        if (auto own = book.images.find(n.src); own != book.images.end()) {
          it = options.images.end();
          const std::string* bytes = &own->second.bytes;
          if (own->second.leftOut()) {
            sceneImages.emplace(n.src, std::string()); // the builder has reported it
          } else if (auto kind = pictureKind(*bytes); kind && kind->ext != "webp") {
            ++sceneImageCount;
            const std::string path = fmt::format("images/image-{}.{}", sceneImageCount, kind->ext);
            pictures.push_back(
                {path, fmt::format("image-{}", sceneImageCount), kind->mediaType, bytes});
            sceneImages.emplace(n.src, path);
          } else {
            warnings.push_back(fmt::format(
                "The image {} is not a PNG, JPEG or GIF image; it is left out.", n.src));
            sceneImages.emplace(n.src, std::string());
          }
        } else if (it == options.images.end()) {
          warnings.push_back(fmt::format(
              "The image {} could not be found in the project; it is left out.", n.src));
          sceneImages.emplace(n.src, std::string()); // remembered, so it is reported once
        } else if (auto kind = pictureKind(it->second); !kind || kind->ext == "webp") {
          warnings.push_back(
              kind ? fmt::format("The image {} is a WebP image, which e-readers may not show; it "
                                 "is left out.",
                                 n.src)
                   : fmt::format("The image {} is not a PNG, JPEG or GIF image; it is left out.",
                                 n.src));
          sceneImages.emplace(n.src, std::string());
        } else {
          ++sceneImageCount;
          const std::string path = fmt::format("images/image-{}.{}", sceneImageCount, kind->ext);
          pictures.push_back(
              {path, fmt::format("image-{}", sceneImageCount), kind->mediaType, &it->second});
          sceneImages.emplace(n.src, path);
        }
      }
      collectImages(n.children);
    }
  }

  void prepareImages() {
    for (const SectionData& s : book.frontMatter)
      collectImages(s.content.blocks);
    for (const ChapterData& c : book.chapters)
      for (const BookScene& scene : c.scenes)
        collectImages(scene.content.blocks);
    for (const SectionData& s : book.backMatter)
      collectImages(s.content.blocks);
    std::erase_if(sceneImages, [](const auto& e) { return e.second.empty(); });
  }

  void prepareOpening() {
    const ResolvedStyle& s = styleOf(book, "first_paragraph");
    const std::string_view g = "openingScene";
    opening.dropCap = s.boolean(g, "dropCapEnabled").value_or(false);
    opening.raisedInitial = s.boolean(g, "raisedInitialEnabled").value_or(false);
    opening.indentSuppression = s.boolean(g, "indentSuppression").value_or(false);
    opening.tracking = str(s, g, "openingLineTracking");
    opening.transformType = str(s, g, "textTransformType", "none");
    opening.scope = str(s, g, "textTransformScope", "firstPhrase");
    opening.wordCount = static_cast<int>(s.number(g, "textTransformWordCount").value_or(3));
  }

  EpubContentContext contentContext(bool* svg) const {
    EpubContentContext c;
    c.ornaments = &ornaments;
    c.ornamentImages = &ornamentImages;
    c.sceneImages = &sceneImages;
    c.usesSvg = svg;
    return c;
  }

  /// The scene-break element of the book, or of a chapter that overrides its ornament.
  std::string sceneBreak(const std::string& overrideId, bool* svg) const {
    const ResolvedStyle& s = styleOf(book, "scene_break");
    const std::string_view g = "ornamentation";
    OrnamentMarkupRequest r;
    r.id = overrideId.empty() ? str(s, g, "ornament") : overrideId;
    auto it = ornaments.find(r.id);
    r.size = s.number(g, "ornamentSize");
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

  /// Above or below ornament, wrapped in a div aligned unless centred.
  void positionedOrnament(XmlWriter& w, const TitleOrnaments& t, bool above, bool* svg) const {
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
    if (html.empty())
      return;
    w.open("div");
    if (t.horizontal != "center")
      w.attr("style", "text-align: " + t.horizontal);
    w.raw(html).close().newline();
  }

  std::string sideOrnament(const TitleOrnaments& t, bool left, bool* svg) const {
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

  /// The heading: a plain h1, or a flex row with its side ornaments.
  void heading(XmlWriter& w, const TitleOrnaments& t, std::string_view text, const char* h1Class,
               bool* svg) const {
    const std::string left = sideOrnament(t, true, svg);
    const std::string right = sideOrnament(t, false, svg);
    auto h1 = [&] {
      w.open("h1");
      if (h1Class)
        w.attr("class", h1Class);
      w.text(text).close();
    };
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

  static std::string headingText(std::string_view label, std::string_view title,
                                 std::string_view layout, std::string_view separator) {
    if (layout == "stacked" || title.empty())
      return std::string(label);
    if (separator.empty())
      return fmt::format("{} {}", label, title);
    return fmt::format("{}{} {}", label, separator, title);
  }

  DocEntry partDocument(const PartData& part, int n) const {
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
      if (layout == "stacked" && !part.headingTitle.empty() && !isPartWord(part.headingTitle)) {
        w.open("div").attr("class", t.below.empty() ? "stacked-part-title"
                                                    : "stacked-part-title has-below-ornament");
        w.text(part.headingTitle).close().newline();
      }
      positionedOrnament(w, t, false, &svg);
      w.close().newline();
    });
    d.svg = svg;
    return d;
  }

  /// "Part" followed by one word ("Part One", "part 2").
  static bool isPartWord(std::string_view title) {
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

  DocEntry chapterDocument(const ChapterData& ch, int n) const {
    DocEntry d{fmt::format("chapter-{}", n), fmt::format("chapter-{}.xhtml", n), {}, false};
    const ResolvedStyle& titleStyle = styleOf(book, "chapter_title");
    const TitleOrnaments t = titleOrnaments(titleStyle, &ch.ornamentOverrides);
    const std::string label = ch.headingLabel.empty() ? ch.title : ch.headingLabel;
    const std::string layout = ch.headingLayout.empty() ? "stacked" : ch.headingLayout;
    const std::string text = headingText(label, ch.headingTitle, layout, ch.headingSeparator);
    const bool titlePageMode = ch.headingTitlePage == "verso" || ch.headingTitlePage == "recto";
    bool svg = false;
    EpubContentContext ctx = contentContext(&svg);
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
      if (layout == "stacked" && !ch.headingTitle.empty()) {
        w.open("p").attr("class", t.below.empty() ? "stacked-heading-title"
                                                  : "stacked-heading-title has-below-ornament");
        w.text(ch.headingTitle).close().newline();
      }
      positionedOrnament(w, t, false, &svg);
      w.close().newline();
      if (!ch.subtitle.empty()) {
        w.open("div").attr("class", "chapter-subtitle");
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
        writeEpubBlocks(w, scene.content.blocks, ctx, opening.treatment(i == 0));
      }
    });
    d.svg = svg;
    return d;
  }

  static std::string normalizedText(const Node& paragraph) {
    std::string raw = inlineText(paragraph.children);
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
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
      if (space && !out.empty())
        out += ' ';
      space = false;
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
  }

  static std::string lower(std::string_view s) {
    std::string out;
    for (char c : s)
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  DocEntry sectionDocument(const SectionData& s, bool back, int n) const {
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
          corners = generateCornerOrnamentHtml(
              *id, st.number("ornamentation", "cornerOrnamentSize"), ornaments, ornamentImages);
          if (corners.find("<svg") != std::string::npos)
            svg = true;
        }
      }
      if (!corners.empty())
        w.attr("style", "position: relative; min-height: 100vh; box-sizing: border-box")
            .raw(corners);
      w.newline();
      const std::string& bookTitle = book.title;
      if (type == "title-page") {
        w.element("h1", bookTitle.empty() ? label : bookTitle).newline();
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
            if (text.empty() || text == t || (book.author && (text == a || text == "by " + a)) ||
                text == "by")
              continue;
            Node copy = b;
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
};

// ---------------------------------------------------------------------------------------------
// ZIP.

class ZipBuilder {
public:
  ZipBuilder() {
    zip_error_init(&error_);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
    if (!source_)
      throw std::runtime_error("could not create the archive in memory");
    zip_source_keep(source_);
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
    if (!archive_) {
      zip_source_free(source_);
      throw std::runtime_error("could not create the archive in memory");
    }
  }
  ~ZipBuilder() {
    if (archive_)
      zip_discard(archive_);
    if (source_)
      zip_source_free(source_);
    zip_error_fini(&error_);
  }
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;

  void add(const std::string& name, std::string bytes, bool store = false) {
    data_.push_back(std::move(bytes));
    const std::string& kept = data_.back();
    zip_source_t* s = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!s)
      fail();
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(s);
      fail();
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // 2000-01-01 00:00:00 in MS-DOS form.
    constexpr zip_uint16_t dosDate = (20 << 9) | (1 << 5) | 1;
    if (zip_set_file_compression(archive_, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : 9) < 0 ||
        zip_file_set_dostime(archive_, i, 0, dosDate, 0) < 0)
      fail();
  }

  std::string finish() {
    if (zip_close(archive_) < 0)
      fail();
    archive_ = nullptr;
    if (zip_source_open(source_) < 0)
      throw std::runtime_error("could not read the archive back");
    zip_source_seek(source_, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source_);
    zip_source_seek(source_, 0, SEEK_SET);
    std::string out(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)), '\0');
    const zip_int64_t read = zip_source_read(source_, out.data(), out.size());
    zip_source_close(source_);
    if (read != size)
      throw std::runtime_error("could not read the archive back");
    return out;
  }

private:
  [[noreturn]] void fail() {
    const char* text = zip_error_strerror(zip_get_error(archive_));
    throw std::runtime_error(text ? text : "ZIP error");
  }

  zip_error_t error_;
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::deque<std::string> data_;
};

// ---------------------------------------------------------------------------------------------

std::string containerXml() {
  XmlWriter w;
  w.open("container")
      .attr("version", "1.0")
      .attr("xmlns", "urn:oasis:names:tc:opendocument:xmlns:container");
  w.newline().open("rootfiles").newline();
  w.open("rootfile")
      .attr("full-path", "OEBPS/content.opf")
      .attr("media-type", "application/oebps-package+xml")
      .close();
  w.newline().close().newline().close().newline();
  return w.finish();
}

struct Clock {
  std::string date; // YYYY-MM-DD
  int year = 2000;
};

Clock clockFor(const EpubOptions& options) {
  const std::int64_t ms =
      options.nowMilliseconds ? *options.nowMilliseconds : storage::nowMilliseconds();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return {fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
          tm.tm_year + 1900};
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!cur.empty())
        out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty())
    out.push_back(std::move(cur));
  return out;
}

} // namespace

std::string epubIdentifier(const BookData& book) {
  std::string text;
  auto add = [&](std::string_view s) {
    text.append(s);
    text += '\0';
  };
  add(book.title);
  add(book.author.value_or(""));
  for (const ChapterData& c : book.chapters) {
    add(c.title);
    std::string body;
    for (const BookScene& s : c.scenes) {
      for (const model::HeaderLine& l : s.header.lines)
        body += l.value + "\n";
      body += content::writeHtml(s.content);
    }
    add(body);
  }
  for (const auto* list : {&book.frontMatter, &book.backMatter}) {
    for (const SectionData& s : *list) {
      add(s.label.empty() ? s.sectionType : s.label);
      add(content::writeHtml(s.content));
    }
  }
  text.pop_back();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (int i = 0; i < 16; ++i)
    hex += fmt::format("{:02x}", digest[i]);
  return fmt::format("urn:uuid:{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4),
                     hex.substr(12, 4), hex.substr(16, 4), hex.substr(20, 12));
}

std::string epubFileNameFor(std::string_view title) {
  std::string out;
  bool hyphen = false;
  for (char raw : title) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (hyphen && !out.empty())
        out += '-';
      hyphen = false;
      out += c;
    } else {
      hyphen = true;
    }
  }
  return (out.empty() ? std::string("book") : out) + ".epub";
}

EpubResult writeEpub(const BookData& book, const EpubOptions& options) {
  EpubResult result;
  // What the caller's progress callback throws (a cancellation) is the caller's to handle.
  std::exception_ptr fromCallback;
  try {
    Writer wr{book, options, result.warnings, {}, {}, {}, 0, {}, {}};
    wr.prepareOrnaments();
    wr.prepareImages();
    wr.prepareOpening();

    // Front matter always opens with a title page.
    std::vector<SectionData> front = book.frontMatter;
    const bool hasTitlePage = std::any_of(front.begin(), front.end(), [](const SectionData& s) {
      return s.sectionType == "title-page";
    });
    if (!hasTitlePage)
      front.insert(front.begin(),
                   SectionData{"generated-title-page", "Title Page", "title-page", {}});

    const bool partPages = book.parts.size() >= 2;
    const int total =
        static_cast<int>(front.size() + book.chapters.size() + book.backMatter.size() +
                         (partPages ? book.parts.size() : 0));
    int done = 0;
    auto progress = [&](const std::string& label) {
      if (!options.progress)
        return;
      try {
        options.progress(++done, total, label);
      } catch (...) {
        fromCallback = std::current_exception();
        throw;
      }
    };

    std::vector<DocEntry> frontDocs, partDocs, chapterDocs, backDocs;
    for (std::size_t i = 0; i < front.size(); ++i) {
      frontDocs.push_back(wr.sectionDocument(front[i], false, static_cast<int>(i + 1)));
      progress(front[i].label);
    }
    if (partPages) {
      for (std::size_t i = 0; i < book.parts.size(); ++i) {
        partDocs.push_back(wr.partDocument(book.parts[i], static_cast<int>(i + 1)));
        progress(book.parts[i].title);
      }
    }
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
      chapterDocs.push_back(wr.chapterDocument(book.chapters[i], static_cast<int>(i + 1)));
      progress(book.chapters[i].title);
    }
    for (std::size_t i = 0; i < book.backMatter.size(); ++i) {
      backDocs.push_back(wr.sectionDocument(book.backMatter[i], true, static_cast<int>(i + 1)));
      progress(book.backMatter[i].label);
    }

    // Body order: chapters keep their reading position; with part pages, a part's page and
    // all its chapters come where its first chapter stands.
    struct BodyItem {
      const DocEntry* doc;
      std::string title;
      std::vector<std::pair<const DocEntry*, std::string>> children;
    };
    std::vector<BodyItem> body;
    if (partPages) {
      std::map<std::string, std::size_t, std::less<>> partIndex;
      for (std::size_t i = 0; i < book.parts.size(); ++i)
        partIndex.emplace(book.parts[i].id, i);
      std::vector<bool> placed(book.parts.size(), false);
      for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        const ChapterData& ch = book.chapters[i];
        auto it = ch.partId ? partIndex.find(*ch.partId) : partIndex.end();
        if (it == partIndex.end()) {
          body.push_back({&chapterDocs[i], ch.title, {}});
          continue;
        }
        if (placed[it->second])
          continue;
        placed[it->second] = true;
        BodyItem item{&partDocs[it->second], book.parts[it->second].title, {}};
        for (std::size_t j = i; j < book.chapters.size(); ++j)
          if (book.chapters[j].partId == ch.partId)
            item.children.emplace_back(&chapterDocs[j], book.chapters[j].title);
        body.push_back(std::move(item));
      }
      for (std::size_t p = 0; p < book.parts.size(); ++p)
        if (!placed[p])
          body.push_back({&partDocs[p], book.parts[p].title, {}});
    } else {
      for (std::size_t i = 0; i < book.chapters.size(); ++i)
        body.push_back({&chapterDocs[i], book.chapters[i].title, {}});
    }

    // Cover.
    std::string coverDoc;
    if (options.coverPng) {
      if (pictureKind(*options.coverPng).value_or(PictureKind{}).ext != "png") {
        result.warnings.push_back("The cover is not a PNG image; the book is written without it.");
      } else {
        XmlWriter w;
        w.raw("<!DOCTYPE html>\n");
        w.open("html")
            .attr("xmlns", kXhtmlNs)
            .attr("xmlns:epub", kOpsNs)
            .attr("lang", "en")
            .attr("xml:lang", "en");
        w.open("head").element("title", "Cover").close();
        w.open("body").attr("style", "margin: 0; padding: 0; text-align: center");
        w.open("img")
            .attr("src", "images/cover.png")
            .attr("alt", "Cover")
            .attr("style", "max-width: 100%; max-height: 100%")
            .close();
        w.close().close().newline();
        coverDoc = w.finish();
      }
    }
    const bool cover = !coverDoc.empty();

    // Navigation document.
    std::string nav = xhtmlDocument(
        (book.title.empty() ? "Untitled" : book.title) + " - Table of Contents", [&](XmlWriter& w) {
          w.open("nav").attr("epub:type", "toc").attr("id", "toc").newline();
          w.element("h1", "Table of Contents").newline();
          w.open("ol").newline();
          auto item = [&](const DocEntry& d, std::string_view title) {
            w.open("li")
                .open("a")
                .attr("href", d.href)
                .text(title.empty() ? "Untitled" : title)
                .close();
          };
          int entries = 0;
          for (std::size_t i = 0; i < front.size(); ++i) {
            if (front[i].sectionType == "title-page")
              continue;
            item(frontDocs[i], front[i].label);
            w.close().newline();
            ++entries;
          }
          for (const BodyItem& b : body) {
            item(*b.doc, b.title);
            if (!b.children.empty()) {
              w.open("ol");
              for (const auto& [doc, title] : b.children) {
                item(*doc, title);
                w.close();
              }
              w.close();
            }
            w.close().newline();
            ++entries;
          }
          for (std::size_t i = 0; i < book.backMatter.size(); ++i) {
            item(backDocs[i], book.backMatter[i].label);
            w.close().newline();
            ++entries;
          }
          // A navigation list must not be empty: a book of nothing but its title page lists it.
          if (entries == 0) {
            item(frontDocs.front(), front.front().label);
            w.close().newline();
          }
          w.close().newline().close().newline();
        });

    // Style sheet.
    StyleSheetSource sheet;
    sheet.styles = &book.styles;
    sheet.fontFamilyOverrides = options.fontFamilyOverrides;
    sheet.ornaments = &wr.ornaments;
    std::string css = generateStylesheet(sheet, "ebook") + "\n";

    // Package document.
    const Clock clock = clockFor(options);
    XmlWriter opf;
    opf.open("package")
        .attr("xmlns", "http://www.idpf.org/2007/opf")
        .attr("version", "3.0")
        .attr("unique-identifier", "pub-id")
        .attr("xml:lang", "en")
        .newline();
    opf.open("metadata").attr("xmlns:dc", "http://purl.org/dc/elements/1.1/").newline();
    opf.open("dc:identifier").attr("id", "pub-id").text(epubIdentifier(book)).close().newline();
    opf.element("dc:title", book.title.empty() ? "Untitled" : book.title).newline();
    const std::string author = book.author && !book.author->empty() ? *book.author : std::string();
    opf.open("dc:creator")
        .attr("id", "creator")
        .text(author.empty() ? "Unknown Author" : author)
        .close()
        .newline();
    opf.open("meta")
        .attr("refines", "#creator")
        .attr("property", "role")
        .attr("scheme", "marc:relators")
        .text("aut")
        .close()
        .newline();
    opf.element("dc:language", "en").newline();
    opf.open("meta")
        .attr("property", "dcterms:modified")
        .text("2000-01-01T00:00:00Z")
        .close()
        .newline();
    if (const auto names = words(author); names.size() >= 2) {
      std::string fileAs = names.back() + ",";
      for (std::size_t i = 0; i + 1 < names.size(); ++i)
        fileAs += " " + names[i];
      opf.open("meta")
          .attr("refines", "#creator")
          .attr("property", "file-as")
          .text(fileAs)
          .close()
          .newline();
    }
    opf.element("dc:publisher", "Folioforge").newline();
    if (!author.empty())
      opf.element("dc:rights", fmt::format("Copyright \u00A9 {} {}", clock.year, author)).newline();
    opf.element("dc:date", clock.date).newline();
    if (cover)
      opf.open("meta").attr("name", "cover").attr("content", "cover-image").close().newline();
    opf.close().newline();

    opf.open("manifest").newline();
    auto manifestItem = [&](std::string_view id, std::string_view href, std::string_view type,
                            std::string_view properties = {}) {
      opf.open("item").attr("id", id).attr("href", href).attr("media-type", type);
      if (!properties.empty())
        opf.attr("properties", properties);
      opf.close().newline();
    };
    manifestItem("nav", "nav.xhtml", "application/xhtml+xml", "nav");
    manifestItem("styles", "styles.css", "text/css");
    if (cover) {
      manifestItem("cover-image", "images/cover.png", "image/png", "cover-image");
      manifestItem("cover-page", "cover.xhtml", "application/xhtml+xml");
    }
    for (const auto* docs : {&frontDocs, &partDocs, &chapterDocs, &backDocs})
      for (const DocEntry& d : *docs)
        manifestItem(d.id, d.href, "application/xhtml+xml", d.svg ? "svg" : "");
    for (const auto& p : wr.pictures)
      manifestItem(p.id, p.path, p.mediaType);
    opf.close().newline();

    opf.open("spine").newline();
    auto itemref = [&](std::string_view id) {
      opf.open("itemref").attr("idref", id).close().newline();
    };
    if (cover)
      itemref("cover-page");
    for (const DocEntry& d : frontDocs)
      itemref(d.id);
    for (const BodyItem& b : body) {
      itemref(b.doc->id);
      for (const auto& c : b.children)
        itemref(c.first->id);
    }
    for (const DocEntry& d : backDocs)
      itemref(d.id);
    opf.close().newline();
    opf.close().newline();

    ZipBuilder zip;
    zip.add("mimetype", "application/epub+zip", true);
    zip.add("META-INF/container.xml", containerXml());
    zip.add("OEBPS/content.opf", opf.finish());
    zip.add("OEBPS/nav.xhtml", std::move(nav));
    zip.add("OEBPS/styles.css", std::move(css));
    for (const auto& p : wr.pictures)
      if (p.id.starts_with("img-"))
        zip.add("OEBPS/" + p.path, *p.bytes);
    if (cover) {
      zip.add("OEBPS/images/cover.png", *options.coverPng);
      zip.add("OEBPS/cover.xhtml", std::move(coverDoc));
    }
    for (const auto& p : wr.pictures)
      if (!p.id.starts_with("img-"))
        zip.add("OEBPS/" + p.path, *p.bytes);
    for (auto* docs : {&frontDocs, &partDocs, &chapterDocs, &backDocs})
      for (DocEntry& d : *docs)
        zip.add("OEBPS/" + d.href, std::move(d.body));
    result.bytes = zip.finish();
  } catch (const std::exception& e) {
    if (fromCallback)
      std::rethrow_exception(fromCallback);
    result.bytes.clear();
    result.error = fmt::format("The EPUB could not be built ({}).", e.what());
  }
  return result;
}

EpubExport exportEpub(const BookData& book, const EpubOptions& options,
                      const std::filesystem::path& outputPath) {
  EpubResult built = writeEpub(book, options);
  if (!built.error.empty())
    return {false, built.error, std::move(built.warnings)};
  const storage::Status written =
      storage::atomicWriteFile(outputPath, built.bytes, outputPath.filename().string());
  if (!written)
    return {false, written.error().message, std::move(built.warnings)};
  return {true, {}, std::move(built.warnings)};
}

} // namespace folio::exporting
