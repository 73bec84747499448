/*
 * Builds a project of fixed shape from generated prose. The generated chapters and scenes are
 * dissolved into one run of blocks, which is dealt out in order to the project's own scenes by
 * word count and written back to HTML. Cuts fall between blocks, never inside one.
 */
#include "generated_project.h"

#include "manuscript_generator.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/plain_text.h"
#include "model/ids.h"

#include <fmt/format.h>

namespace folio::bench {

/// The generated book cut into 1,000 scenes of about equal length, block by block.
folio::editing::ProjectData generateProject() {
  const auto book = folio::bench::generateManuscript(kWords, 11);
  std::vector<folio::content::Node> blocks;
  for (const auto& chapter : book.chapters) {
    for (const auto& scene : chapter.scenes) {
      auto doc = folio::content::parseHtml(scene.html);
      for (auto& block : doc.blocks)
        blocks.push_back(std::move(block));
    }
  }
  const int totalScenes = kChapters * kScenesPerChapter;
  std::vector<std::vector<folio::content::Node>> pieces(totalScenes);
  long long words = 0;
  for (const auto& block : blocks) {
    folio::content::Document one;
    one.blocks.push_back(block);
    words += folio::content::countWords(one);
  }
  // The added 1 makes up for integer division: 200,300 words over 1,000 scenes give a target of
  // 201.
  const long long perScene = words / totalScenes + 1;
  std::size_t at = 0;
  for (int i = 0; i < totalScenes; ++i) {
    long long sum = 0;
    // A scene closes after the block that reaches the target, so it may run over by part of a
    // block. The last scene has no target and takes whatever is left.
    while (at < blocks.size() && (sum < perScene || i == totalScenes - 1)) {
      folio::content::Document one;
      // Counted from a copy, and before the block itself is moved into its scene.
      one.blocks.push_back(blocks[at]);
      sum += folio::content::countWords(one);
      pieces[static_cast<std::size_t>(i)].push_back(std::move(blocks[at++]));
    }
  }

  folio::editing::ProjectData data;
  data.project.projectId = folio::model::newId();
  data.project.projectTitle = "Benchmark Book";
  data.parts.emplace();
  data.parts->push_back(folio::model::createPart("Part One", 0));
  for (int c = 0; c < kChapters; ++c) {
    auto chapter =
        folio::model::createChapter(fmt::format("Chapter {}", c + 1), data.parts->front().id);
    for (int s = 0; s < kScenesPerChapter; ++s) {
      auto scene = folio::model::createScene(chapter.id, s);
      scene.title = fmt::format("Scene {}", s + 1);
      scene.content = folio::content::writeHtmlBlocks(
          pieces[static_cast<std::size_t>(c * kScenesPerChapter + s)]);
      // Counted from the HTML just written, so the stored count belongs to the stored content.
      scene.wordCount = folio::content::countWords(folio::content::parseHtml(scene.content));
      data.scenes.push_back(std::move(scene));
    }
    data.chapters.push_back(std::move(chapter));
  }
  return data;
}

} // namespace folio::bench
