// Throughput of the storage conversions on a generated 200,000-word manuscript: the whole
// book as one fragment, and scene by scene as saving and loading do it.

#include "manuscript_generator.h"

#include "content/content.h"

#include <benchmark/benchmark.h>

namespace {

// The function-local static is filled on the first call and returned from then on, so the
// benchmarks share one manuscript and the references handed out stay valid until the process ends.
const folio::bench::GeneratedManuscript& book() {
  static const auto generated = folio::bench::generateManuscript(200'000);
  return generated;
}

const std::string& bookHtml() {
  static const std::string html = book().joinedHtml();
  return html;
}

// Made from bookHtml() by the converter being measured, so BM_MarkdownToHtml reads Markdown as
// this library writes it.
const std::string& bookMarkdown() {
  static const std::string markdown = folio::content::htmlToMarkdown(bookHtml());
  return markdown;
}

void BM_HtmlToMarkdown(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(folio::content::htmlToMarkdown(bookHtml()));
  // Counts the HTML read, not the Markdown produced. BM_MarkdownToHtml counts Markdown bytes
  // instead, so the two rates have different bases.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bookHtml().size()));
}

void BM_MarkdownToHtml(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(folio::content::markdownToHtml(bookMarkdown()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bookMarkdown().size()));
}

void BM_RoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    // The result is otherwise unused; DoNotOptimize keeps the compiler from dropping the work.
    benchmark::DoNotOptimize(
        folio::content::markdownToHtml(folio::content::htmlToMarkdown(bookHtml())));
  }
}

// One iteration still goes through every scene, so its time covers a whole book while each
// conversion works on one small string.
void BM_RoundTripSceneByScene(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& chapter : book().chapters) {
      for (const auto& scene : chapter.scenes) {
        benchmark::DoNotOptimize(
            folio::content::markdownToHtml(folio::content::htmlToMarkdown(scene.html)));
      }
    }
  }
}

void BM_CountWords(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(folio::content::countWordsInHtml(bookHtml()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bookHtml().size()));
}

BENCHMARK(BM_HtmlToMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripSceneByScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountWords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
