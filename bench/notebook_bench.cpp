// The notebook at size: 5,000 notes read into the store at open, side by side with nlohmann
// parsing the same files alone, and a filter query over all of them (the target is under 20 ms
// a query). Bodies are read at their first use: the first query after open reads them all,
// unless the background slices after open did so first.

#include "planning/notebook_store.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using folio::planning::LoadedItem;
using folio::planning::NotebookStore;
using folio::planning::OrderedJson;

constexpr int kNotes = 5000;

/// A note of about 200 words, with the marks, lists and sizes notes carry.
std::string noteContent(int n) {
  std::string html;
  for (int p = 0; p < 8; ++p) {
    html += fmt::format(
        "<p>Note {} paragraph {} about the <strong>harbour</strong> and the <em>lighthouse</em> "
        "keeper who counted <span style=\"font-size: 18px\">ships</span> at dusk, writing "
        "down each name in a ledger kept under the stairs for the winter.</p>",
        n, p);
  }
  html +=
      R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Check the tide tables</p></li></ul>)";
  return html;
}

const std::vector<std::string>& files() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (int n = 0; n < kNotes; ++n) {
      OrderedJson v = {{"id", fmt::format("note{:017}", n)},
                       {"title", fmt::format("Research note {}", n)},
                       {"content", noteContent(n)},
                       {"tags", n % 7 == 0 ? OrderedJson::array({"setting", "todo"})
                                           : OrderedJson::array({"setting"})},
                       {"linkedSceneIds", OrderedJson::array()},
                       {"folderId", nullptr},
                       {"order", n},
                       {"createdAt", "2026-01-01T00:00:00.000Z"},
                       {"modifiedAt", "2026-01-01T00:00:00.000Z"}};
      out.push_back(v.dump(2));
    }
    return out;
  }();
  return texts;
}

NotebookStore::Options options() {
  return {[] { return std::string("now"); }, [] { return std::string("id"); }};
}

void BM_NlohmannParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<OrderedJson> parsed;
    parsed.reserve(files().size());
    for (const std::string& text : files())
      parsed.push_back(OrderedJson::parse(text));
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_NlohmannParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadIntoStore(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<LoadedItem> loaded;
    loaded.reserve(files().size());
    for (std::size_t i = 0; i < files().size(); ++i)
      loaded.push_back(
          {fmt::format("knowledge/notebook/n-{}.json", i), OrderedJson::parse(files()[i])});
    NotebookStore store(options());
    benchmark::DoNotOptimize(store.load(std::move(loaded), nullptr));
  }
}
BENCHMARK(BM_LoadIntoStore)->Unit(benchmark::kMillisecond);

void BM_FilterQuery(benchmark::State& state) {
  NotebookStore store(options());
  std::vector<LoadedItem> loaded;
  for (std::size_t i = 0; i < files().size(); ++i)
    loaded.push_back(
        {fmt::format("knowledge/notebook/n-{}.json", i), OrderedJson::parse(files()[i])});
  store.load(std::move(loaded), nullptr);
  const char* queries[] = {"ledger", "note 4999 paragraph", "nowhere at all", "SHIPS"};
  std::size_t q = 0;
  store.toggleFilterTag("setting");
  for (auto _ : state) {
    store.setSearchQuery(queries[q++ % 4]);
    benchmark::DoNotOptimize(store.getFilteredItems());
  }
}
BENCHMARK(BM_FilterQuery)->Unit(benchmark::kMillisecond);

/// The first query after opening also extracts every note's words once.
void BM_FirstQueryAfterOpen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NotebookStore store(options());
    std::vector<LoadedItem> loaded;
    for (std::size_t i = 0; i < files().size(); ++i)
      loaded.push_back(
          {fmt::format("knowledge/notebook/n-{}.json", i), OrderedJson::parse(files()[i])});
    store.load(std::move(loaded), nullptr);
    store.setSearchQuery("ledger");
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.getFilteredItems());
  }
}
BENCHMARK(BM_FirstQueryAfterOpen)->Unit(benchmark::kMillisecond);

/// One slice of the background reading after open: how long the session is held at a time.
void BM_BackgroundSearchSlice(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NotebookStore store(options());
    std::vector<LoadedItem> loaded;
    for (std::size_t i = 0; i < files().size(); ++i)
      loaded.push_back(
          {fmt::format("knowledge/notebook/n-{}.json", i), OrderedJson::parse(files()[i])});
    store.load(std::move(loaded), nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.prepareSearch(250));
  }
}
BENCHMARK(BM_BackgroundSearchSlice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
