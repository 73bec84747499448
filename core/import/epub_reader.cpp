// EPUB books: container → package document → spine, each content document's body through the
// content parser to Markdown, its pictures carried into the project.

#include "import/readers.h"
#include "import/xml_reader.h"
#include "import/zip_reader.h"

#include "content/html_parser.h"
#include "content/markdown_writer.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace folio::importing {
namespace {

constexpr const char* kNotEpub = "This file is not an EPUB book or is damaged.";
constexpr const char* kDrm = "This EPUB is protected by DRM and cannot be imported.";
constexpr const char* kMissingContainer = "Invalid EPUB: missing META-INF/container.xml";
constexpr const char* kNoOpfPath = "Invalid EPUB: cannot find OPF path in container.xml";
constexpr const char* kMissingOpf = "Invalid EPUB: missing OPF file at ";
constexpr std::string_view kImagesFolder = "assets/images/";

std::string faultMessage(ZipFault fault) { return zipFaultMessage(fault, kNotEpub); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

/// An href's path part: without query and fragment, percent-decoded.
std::string hrefPath(std::string_view href) {
  const std::size_t cut = href.find_first_of("?#");
  return percentDecode(href.substr(0, cut));
}

pugi::xml_node findDescendant(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    if (localName(child.name()) == name)
      return child;
    if (pugi::xml_node found = findDescendant(child, name))
      return found;
  }
  return {};
}

/// True when the whitespace-separated `list` holds `token`.
bool hasToken(std::string_view list, std::string_view token) {
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of(" \t\n", start);
    if (end == std::string_view::npos)
      end = list.size();
    if (list.substr(start, end - start) == token)
      return true;
    start = end + 1;
  }
  return false;
}

/// The semantic role a note link plays: the `epub:type` (any prefix) or ARIA `role` value.
bool hasNoteRole(pugi::xml_node element, std::string_view epubType, std::string_view ariaRole) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    const bool typed = name.find(':') != std::string_view::npos && localName(a.name()) == "type";
    if ((typed && hasToken(a.value(), epubType)) ||
        (name == "role" && hasToken(a.value(), ariaRole))) {
      return true;
    }
  }
  return false;
}

/// EPUB 2 books carry no note roles; their notes are marked by class names instead.
bool hasClass(pugi::xml_node element, std::string_view token) {
  return hasToken(element.attribute("class").value(), token);
}

bool hasTocNav(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    if (localName(child.name()) == "nav") {
      if (hasToken(attributeByLocalName(child, "type").value(), "toc"))
        return true;
    }
    if (hasTocNav(child))
      return true;
  }
  return false;
}

bool isVoidElement(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kVoid = {
      "area",  "base", "br",   "col",    "embed", "hr", "img",
      "input", "link", "meta", "source", "track", "wbr"};
  return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
}

/// Writes the parsed XHTML back as HTML for the content parser. Character references were
/// left undecoded by the XML parser, so text and attribute values pass as written and the HTML
/// reader decodes every reference, HTML's named ones included.
void writeHtmlChildren(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
    case pugi::node_pcdata:
      out += child.value();
      break;
    case pugi::node_cdata:
      appendEscaped(out, child.value());
      break;
    case pugi::node_element: {
      const std::string name = lower(localName(child.name()));
      if (name == "head" || name == "script" || name == "style")
        break;
      // The rule a notes section opens with is not a scene break.
      if (name == "hr" &&
          (hasNoteRole(node, "footnotes", "doc-endnotes") ||
           hasNoteRole(node, "endnotes", "doc-endnotes") ||
           hasNoteRole(node, "rearnotes", "doc-endnotes") || hasClass(node, "footnotes"))) {
        break;
      }
      if (name == "a") {
        // A note's way back to its reference means nothing outside the book's pages; the
        // reference itself reads as "[1]", as in imported Word documents.
        if (hasNoteRole(child, "backlink", "doc-backlink") || hasClass(child, "footnote-back"))
          break;
        if (hasNoteRole(child, "noteref", "doc-noteref") || hasClass(child, "footnote-ref")) {
          out += '[';
          writeHtmlChildren(child, out);
          out += ']';
          break;
        }
      }
      out += '<';
      out += name;
      for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view attr = a.name();
        // Namespaced attributes (xml:lang, epub:type, xmlns) mean nothing to the content.
        if (attr.find(':') != std::string_view::npos || attr == "xmlns")
          continue;
        out += ' ';
        out += attr;
        out += "=\"";
        for (char c : std::string_view(a.value())) {
          if (c == '"')
            out += "&quot;";
          else if (c == '<')
            out += "&lt;";
          else
            out += c;
        }
        out += '"';
      }
      out += '>';
      if (isVoidElement(name))
        break;
      writeHtmlChildren(child, out);
      out += "</";
      out += name;
      out += '>';
      break;
    }
    default:
      break;
    }
  }
}

/// The body of a document that is not well-formed XML, found by its tags; the whole text when
/// it has no body tag.
std::string_view bodyOfHtml(std::string_view html) {
  const std::string lowered = lower(html);
  const std::size_t open = lowered.find("<body");
  if (open == std::string::npos)
    return html;
  const std::size_t start = lowered.find('>', open);
  if (start == std::string::npos)
    return {};
  const std::size_t close = lowered.find("</body", start);
  return html.substr(start + 1, (close == std::string::npos ? html.size() : close) - start - 1);
}

class EpubReader {
public:
  EpubReader(ZipArchive& zip, ReaderOutput& result) : zip_(zip), result_(result) {}

  /// The document's Markdown; empty when it is the table of contents or holds nothing.
  std::string convert(const std::string& docPath, const std::string& bytes);

  const std::string& fatal() const { return fatal_; }

private:
  void carryImages(std::vector<content::Node>& nodes, const std::string& docFolder);
  std::optional<std::string> importImage(const std::string& docFolder, const std::string& src);
  void warn(std::string text) {
    if (warned_.insert(text).second)
      result_.warnings.push_back(std::move(text));
  }

  ZipArchive& zip_;
  ReaderOutput& result_;
  std::string fatal_;
  std::unordered_map<std::string, std::string> imageNames_;
  std::unordered_set<std::string> warned_;
};

std::string EpubReader::convert(const std::string& docPath, const std::string& bytes) {
  std::string html;
  pugi::xml_document doc;
  XmlParseOptions options;
  options.doctype = DoctypePolicy::AllowWithoutSubset;
  options.decodeReferences = false;
  const XmlStatus status = parseXml(bytes, doc, options);
  if (status == XmlStatus::Refused) {
    fatal_ = kUnsafeMarkup;
    return {};
  }
  if (status == XmlStatus::Ok) {
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node body =
        localName(root.name()) == "body" ? root : findDescendant(root, "body");
    const pugi::xml_node content = body ? body : root;
    if (hasTocNav(content))
      return {};
    html.reserve(bytes.size());
    writeHtmlChildren(content, html);
  } else {
    const std::string_view body = bodyOfHtml(bytes);
    const std::string lowered = lower(body);
    // Without an XML tree, the table of contents is recognised by its markup alone.
    if (lowered.find("<nav") != std::string::npos &&
        (lowered.find("epub:type=\"toc\"") != std::string::npos ||
         lowered.find("epub:type='toc'") != std::string::npos)) {
      return {};
    }
    html = body;
  }
  content::ParseOptions parse;
  parse.ignoreStyles = true;
  content::Document document = content::parseHtml(html, parse);
  carryImages(document.blocks, archiveFolderOf(docPath));
  return content::writeMarkdown(document);
}

void EpubReader::carryImages(std::vector<content::Node>& nodes, const std::string& docFolder) {
  std::erase_if(nodes, [&](content::Node& node) {
    if (!fatal_.empty())
      return false;
    if (node.type != content::NodeType::Image) {
      // Decimal is every ordered list's default; saying so again would keep the list as raw
      // HTML in the Markdown.
      if (node.type == content::NodeType::OrderedList && node.listType == "1")
        node.listType.clear();
      carryImages(node.children, docFolder);
      return false;
    }
    auto name = importImage(docFolder, node.src);
    if (!name)
      return true;
    node.src = std::string(kImagesFolder) + *name;
    return false;
  });
  // Spacer paragraphs (empty, or only no-break spaces) and paragraphs that held only a picture
  // that could not be carried say nothing in a manuscript.
  std::erase_if(nodes, [](const content::Node& node) {
    if (!node.isTextBlock())
      return false;
    return std::all_of(node.children.begin(), node.children.end(), [](const content::Node& child) {
      if (child.type != content::NodeType::Text)
        return false;
      for (std::size_t i = 0; i < child.text.size(); ++i) {
        const char c = child.text[i];
        if (c == ' ')
          continue;
        if (c == '\xC2' && i + 1 < child.text.size() && child.text[i + 1] == '\xA0') {
          ++i;
          continue;
        }
        return false;
      }
      return true;
    });
  });
}

std::optional<std::string> EpubReader::importImage(const std::string& docFolder,
                                                   const std::string& src) {
  const auto path = resolveArchivePath(docFolder, hrefPath(src));
  if (!path)
    return std::nullopt; // remote, absolute or outside the book
  if (const auto known = imageNames_.find(*path); known != imageNames_.end())
    return known->second;
  if (!isImportableImageExtension(lowerExtension(*path)))
    return std::nullopt;
  ZipFault fault;
  auto bytes = zip_.read(*path, fault);
  if (!bytes) {
    if (fault == ZipFault::TooLarge)
      fatal_ = kTooLargeToImport;
    else
      warn("EPUB: The picture \"" + *path + "\" is missing from the book and was left out.");
    return std::nullopt;
  }
  std::string name = importedImageName(*path, *bytes);
  imageNames_.emplace(*path, name);
  const bool present =
      std::any_of(result_.images.begin(), result_.images.end(),
                  [&](const storage::ImportImage& i) { return i.fileName == name; });
  if (!present)
    result_.images.push_back({name, std::move(*bytes)});
  return name;
}

/// The archive paths that META-INF/encryption.xml marks as encrypted with something other
/// than font obfuscation (which only scrambles embedded fonts and is not DRM).
std::unordered_set<std::string> encryptedPaths(ZipArchive& zip) {
  std::unordered_set<std::string> out;
  ZipFault fault;
  auto bytes = zip.read("META-INF/encryption.xml", fault);
  if (!bytes)
    return out;
  pugi::xml_document doc;
  XmlParseOptions options;
  options.doctype = DoctypePolicy::AllowWithoutSubset;
  if (parseXml(*bytes, doc, options) != XmlStatus::Ok)
    return out;
  for (pugi::xml_node data = doc.document_element().first_child(); data;
       data = data.next_sibling()) {
    if (localName(data.name()) != "EncryptedData")
      continue;
    const std::string algorithm =
        attributeByLocalName(childByLocalName(data, "EncryptionMethod"), "Algorithm").value();
    if (algorithm == "http://www.idpf.org/2008/embedding" ||
        algorithm == "http://ns.adobe.com/pdf/enc#RC") {
      continue;
    }
    const pugi::xml_node reference = findDescendant(data, "CipherReference");
    if (auto path =
            resolveArchivePath("", hrefPath(attributeByLocalName(reference, "URI").value()))) {
      out.insert(*path);
    }
  }
  return out;
}

} // namespace

Result<ReaderOutput> readEpub(const std::filesystem::path& file) {
  ReaderOutput result;
  Result<std::unique_ptr<ZipArchive>> opened = openContainer(file, faultMessage);
  if (!opened)
    return opened.error();
  std::unique_ptr<ZipArchive> zip = std::move(opened).value();
  ZipFault fault;
  const auto fail = [](std::string message) -> Result<ReaderOutput> {
    return Error{codes::kUnreadableFile, std::move(message), {}};
  };

  auto containerBytes = zip->read("META-INF/container.xml", fault);
  if (!containerBytes) {
    return fail(fault == ZipFault::Missing ? kMissingContainer : faultMessage(fault));
  }
  XmlParseOptions xmlOptions;
  xmlOptions.doctype = DoctypePolicy::AllowWithoutSubset;
  pugi::xml_document container;
  std::string opfHref;
  const XmlStatus containerStatus = parseXml(*containerBytes, container, xmlOptions);
  if (containerStatus == XmlStatus::Refused)
    return fail(kUnsafeMarkup);
  if (containerStatus == XmlStatus::Ok) {
    // The package document of the first rendition; a rootfile of another media type (a PDF
    // rendition) is used only when it is the only one.
    for (pugi::xml_node rootfiles = findDescendant(container, "rootfiles"),
                        rf = rootfiles.first_child();
         rf; rf = rf.next_sibling()) {
      if (localName(rf.name()) != "rootfile")
        continue;
      const std::string fullPath = attributeByLocalName(rf, "full-path").value();
      if (fullPath.empty())
        continue;
      const std::string_view type = attributeByLocalName(rf, "media-type").value();
      if (type.empty() || type == "application/oebps-package+xml") {
        opfHref = fullPath;
        break;
      }
      if (opfHref.empty())
        opfHref = fullPath;
    }
  }
  if (opfHref.empty())
    return fail(kNoOpfPath);
  const auto opfPath = resolveArchivePath("", opfHref);
  if (!opfPath || !zip->contains(*opfPath))
    return fail(kMissingOpf + opfHref);

  auto opfBytes = zip->read(*opfPath, fault);
  if (!opfBytes)
    return fail(faultMessage(fault));
  pugi::xml_document opf;
  if (const XmlStatus status = parseXml(*opfBytes, opf, xmlOptions); status != XmlStatus::Ok) {
    return fail(status == XmlStatus::Refused ? kUnsafeMarkup : kNotEpub);
  }

  std::unordered_map<std::string, std::string> manifest; // id → href
  if (pugi::xml_node items = findDescendant(opf, "manifest")) {
    for (pugi::xml_node item = items.first_child(); item; item = item.next_sibling()) {
      if (localName(item.name()) != "item")
        continue;
      manifest.emplace(attributeByLocalName(item, "id").value(),
                       attributeByLocalName(item, "href").value());
    }
  }
  const std::string opfFolder = archiveFolderOf(*opfPath);
  std::vector<std::string> spine; // archive paths, reading order
  if (pugi::xml_node refs = findDescendant(opf, "spine")) {
    for (pugi::xml_node ref = refs.first_child(); ref; ref = ref.next_sibling()) {
      if (localName(ref.name()) != "itemref")
        continue;
      const auto item = manifest.find(attributeByLocalName(ref, "idref").value());
      if (item == manifest.end())
        continue;
      const std::string path = hrefPath(item->second);
      const std::string lowered = lower(path);
      if (!endsWith(lowered, "xhtml") && !endsWith(lowered, "html") && !endsWith(lowered, "htm") &&
          !endsWith(lowered, "xml")) {
        continue;
      }
      // Only documents inside the book: a path climbing out of it or an absolute one is not
      // part of this file.
      if (auto resolved = resolveArchivePath(opfFolder, path))
        spine.push_back(*resolved);
    }
  }

  const std::unordered_set<std::string> encrypted = encryptedPaths(*zip);
  for (const std::string& path : spine) {
    if (encrypted.count(path))
      return fail(kDrm);
  }

  EpubReader reader(*zip, result);
  std::string markdown;
  for (const std::string& path : spine) {
    auto bytes = zip->read(path, fault);
    if (!bytes) {
      if (fault == ZipFault::Missing)
        continue;
      return fail(faultMessage(fault));
    }
    std::string part = reader.convert(path, *bytes);
    if (!reader.fatal().empty())
      return fail(reader.fatal());
    if (part.empty())
      continue;
    if (!markdown.empty())
      markdown += "\n\n";
    markdown += part;
  }
  result.markdown = std::move(markdown);
  return result;
}

} // namespace folio::importing
