/*
 * Flattens the text blocks of a content tree into runs for searching and writes replacements back
 * into those runs. Both directions number blocks through walkTextBlocks and runs through
 * splitRuns, so a block and run pair from collectRuns names the same text in applyReplacements as
 * long as the tree has not changed in between. The byte offsets of an edit count within the run's
 * joined text, not within a single node. rebuildRun makes new nodes from one run and its sorted
 * edits, and applyReplacements splices them in between the untouched children.
 */
#include "editing/text_runs.h"

#include "content/utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <utility>

namespace folio::editing {
namespace {

using content::Node;
using content::NodeType;

/// A run inside a paragraph's inline list: children [first, last).
struct InlineRun {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t start16 = 0;
};

// The children "ab", bold "c", a line break and "d" give two runs: [0, 2) at offset 0 and [3, 4)
// at offset 4, which is three units of text plus one for the break.
std::vector<InlineRun> splitRuns(const std::vector<Node>& inlines) {
  std::vector<InlineRun> runs;
  std::size_t offset16 = 0;
  std::size_t i = 0;
  while (i < inlines.size()) {
    if (inlines[i].type != NodeType::Text) {
      ++offset16; // an atom is one position
      ++i;
      continue;
    }
    InlineRun run{i, i, offset16};
    while (i < inlines.size() && inlines[i].type == NodeType::Text) {
      offset16 += utf16Length(inlines[i].text);
      ++i;
    }
    run.last = i;
    runs.push_back(run);
  }
  return runs;
}

bool isTextBlock(const Node& block) {
  return block.type == NodeType::Paragraph || block.type == NodeType::Heading ||
         block.type == NodeType::CodeBlock;
}

// The index goes through the recursion by reference, so text blocks inside quotes and lists are
// numbered in one sequence with the top-level ones. Other block types are skipped with their
// children and take no number.
template <class Blocks, class OnBlock>
void walkTextBlocks(Blocks& blocks, int& index, OnBlock& on) {
  for (auto& block : blocks) {
    if (isTextBlock(block)) {
      on(block, index++);
      continue;
    }
    switch (block.type) {
    case NodeType::Blockquote:
    case NodeType::BulletList:
    case NodeType::OrderedList:
    case NodeType::ListItem:
      walkTextBlocks(block.children, index, on);
      break;
    default:
      break;
    }
  }
}

/// Run [first, last) of `inlines` rebuilt with `edits` (sorted, non-overlapping) applied.
std::vector<Node> rebuildRun(const std::vector<Node>& inlines, const InlineRun& run,
                             const std::vector<const RunReplacement*>& edits) {
  std::string text;
  std::vector<std::size_t> starts;
  for (std::size_t k = run.first; k < run.last; ++k) {
    starts.push_back(text.size());
    text += inlines[k].text;
  }
  std::vector<Node> out;
  auto overlapping = [&](std::size_t from, std::size_t to, auto&& each) {
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t nodeStart = starts[k];
      const std::size_t nodeEnd = nodeStart + inlines[run.first + k].text.size();
      if (nodeEnd <= from || nodeStart >= to)
        continue;
      each(inlines[run.first + k], std::max(from, nodeStart), std::min(to, nodeEnd));
    }
  };
  auto emitOriginal = [&](std::size_t from, std::size_t to) {
    overlapping(from, to, [&](const Node& node, std::size_t a, std::size_t b) {
      out.push_back(content::text(text.substr(a, b - a), node.marks));
    });
  };
  std::size_t pos = 0;
  for (const RunReplacement* edit : edits) {
    // Clamping keeps the substr calls inside the text. An edit whose `to` lies before its `from`
    // becomes an insertion at `from`.
    const std::size_t from = std::min(edit->from, text.size());
    const std::size_t to = std::min(std::max(edit->to, from), text.size());
    if (from < pos)
      continue; // overlaps the previous edit
    emitOriginal(pos, from);
    if (!edit->text.empty()) {
      content::MarkSet marks;
      // An insertion replaces no text, so it borrows the marks of the node that holds the
      // following byte; at the very end of the run there is none and the new text is unmarked.
      overlapping(from, to == from ? std::min(from + 1, text.size()) : to,
                  [&](const Node& node, std::size_t, std::size_t) {
                    for (const content::Mark& mark : node.marks) {
                      // Of several marks of one type, the one from the earliest node is kept.
                      if (!content::hasMark(marks, mark.type))
                        content::addMark(marks, mark);
                    }
                  });
      out.push_back(content::text(edit->text, std::move(marks)));
    }
    pos = to;
  }
  emitOriginal(pos, text.size());
  return out;
}

} // namespace

bool isWordCharacter(char32_t cp) {
  if (cp == '_')
    return true;
  if (cp < 0x80)
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  const auto c = static_cast<UChar32>(cp);
  const std::uint32_t mask = U_GET_GC_MASK(c);
  if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK))
    return true;
  // The property test adds what the category mask leaves out, such as the Roman numeral U+2160,
  // which is alphabetic but a letter number by category, and the zero-width joiners.
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Continuation bytes add nothing, so a two-byte "é" counts 1 and a four-byte emoji counts 2.
    if ((c & 0xC0) != 0x80)
      n += c >= 0xF0 ? 2 : 1; // four-byte sequences are surrogate pairs
  }
  return n;
}

std::vector<TextRun> collectRuns(const content::Document& document) {
  std::vector<TextRun> runs;
  int index = 0;
  auto on = [&](const Node& block, int blockIndex) {
    // A code block keeps its text in the block itself instead of in children, so it is a single
    // run with one unmarked piece.
    if (block.type == NodeType::CodeBlock) {
      if (!block.text.empty())
        runs.push_back(TextRun{blockIndex, 0, 0, block.text, {RunPiece{0, 0, {}}}});
      return;
    }
    int runIndex = 0;
    for (const InlineRun& r : splitRuns(block.children)) {
      TextRun run;
      run.block = blockIndex;
      run.run = runIndex++;
      run.start16 = r.start16;
      std::size_t offset16 = 0;
      for (std::size_t k = r.first; k < r.last; ++k) {
        run.pieces.push_back(RunPiece{run.text.size(), offset16, block.children[k].marks});
        run.text += block.children[k].text;
        offset16 += utf16Length(block.children[k].text);
      }
      runs.push_back(std::move(run));
    }
  };
  walkTextBlocks(document.blocks, index, on);
  return runs;
}

int applyReplacements(content::Document& document, std::vector<RunReplacement> edits) {
  std::map<std::pair<int, int>, std::vector<const RunReplacement*>> byRun;
  for (const RunReplacement& edit : edits)
    byRun[{edit.block, edit.run}].push_back(&edit);
  for (auto& [key, list] : byRun) {
    std::sort(list.begin(), list.end(),
              [](const RunReplacement* a, const RunReplacement* b) { return a->from < b->from; });
  }
  int applied = 0;
  int index = 0;
  auto on = [&](Node& block, int blockIndex) {
    // The lower bound lands on the block's first edited run, or on a later block if it has none;
    // such a block returns before its children are touched.
    auto first = byRun.lower_bound({blockIndex, 0});
    if (first == byRun.end() || first->first.first != blockIndex)
      return;
    if (block.type == NodeType::CodeBlock) {
      auto it = byRun.find({blockIndex, 0});
      if (it == byRun.end())
        return;
      // Wrapping the text in a temporary node lets rebuildRun serve code blocks too; only the text
      // of its result is kept.
      std::vector<Node> piece{content::text(block.text)};
      std::vector<Node> rebuilt = rebuildRun(piece, InlineRun{0, 1, 0}, it->second);
      block.text.clear();
      for (const Node& node : rebuilt)
        block.text += node.text;
      applied += static_cast<int>(it->second.size());
      return;
    }
    const std::vector<InlineRun> runs = splitRuns(block.children);
    std::vector<Node> out;
    std::size_t next = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      auto it = byRun.find({blockIndex, static_cast<int>(r)});
      if (it == byRun.end())
        continue;
      // Moves over whatever lies between the last rebuilt run and this one, atoms and unedited
      // runs included. It stops at the run's first child, so the nodes that rebuildRun copies from
      // have not been moved away.
      for (; next < runs[r].first; ++next)
        out.push_back(std::move(block.children[next]));
      for (Node& node : rebuildRun(block.children, runs[r], it->second))
        out.push_back(std::move(node));
      applied += static_cast<int>(it->second.size());
      next = runs[r].last;
    }
    for (; next < block.children.size(); ++next)
      out.push_back(std::move(block.children[next]));
    block.children = std::move(out);
  };
  walkTextBlocks(document.blocks, index, on);
  return applied;
}

} // namespace folio::editing
