/*
 * Parses Markdown with cmark-gfm, renders it to HTML and lets parseHtml build the Document from
 * that. The parser and the node tree sit in owning pointers, so every early return releases them,
 * while the rendered text is a C buffer that is copied and freed by hand.
 */
#include "content/markdown_reader.h"

#include "content/html_parser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace folio::content {
namespace {

constexpr int kOptions =
    CMARK_OPT_UNSAFE | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink"};

void registerExtensions() {
  // The extension registry is shared by the process, so concurrent first calls must wait here
  // until it is filled.
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

struct ParserDeleter {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

} // namespace

std::string renderMarkdownHtml(std::string_view markdown) {
  if (markdown.empty())
    return {};
  registerExtensions();
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(kOptions));
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  // Declared after the parser so that it is destroyed first. The parser must still exist during
  // rendering, because it owns the extension list passed there.
  std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
  if (!root)
    return {};
  char* html =
      cmark_render_html(root.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get()));
  if (!html)
    return {};
  std::string out(html);
  std::free(html);
  return out;
}

Document readMarkdown(std::string_view markdown) { return parseHtml(renderMarkdownHtml(markdown)); }

} // namespace folio::content
