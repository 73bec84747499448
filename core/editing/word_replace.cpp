#include "editing/word_replace.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "editing/find_pattern.h"
#include "editing/find_text.h"

#include <utility>
#include <vector>

namespace folio::editing {

WordReplacement replaceWholeWordInHtml(std::string_view html, std::string_view needle,
                                       std::string_view replacement) {
  WordReplacement result;
  result.html = std::string(html);
  if (needle.empty() || html.empty())
    return result;
  std::string error;
  const std::unique_ptr<FindPattern> pattern =
      FindPattern::compile(needle, FindOptions{true, true, false}, error);
  if (!pattern)
    return result;

  content::Document doc = content::parseHtml(html);
  std::vector<RunReplacement> edits;
  // A literal needle is linear to search: no time budget applies.
  const Deadline never = Deadline::max();
  for (const SearchRun& run : searchableText(doc).runs) {
    std::vector<ByteRange> found;
    (void)pattern->findAll(run.nfc, found, never);
    for (const ByteRange& m : found) {
      edits.push_back({run.block, run.run, run.originalByte(m.start, false),
                       run.originalByte(m.end, true), std::string(replacement)});
    }
  }
  if (edits.empty())
    return result;
  result.count = applyReplacements(doc, std::move(edits));
  // Reading the written tree back restores the tree's invariants (merged runs, no empty or
  // doubled spaces) that a replacement may have broken, and gives the canonical markup.
  result.html = content::writeHtml(content::parseHtml(content::writeHtml(doc)));
  return result;
}

} // namespace folio::editing
