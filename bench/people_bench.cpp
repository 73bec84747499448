// Characters and locations: opening 1,000 character and 300 location files into their stores
// against nlohmann alone parsing the same files, and duplicate detection over 2,000 characters
// with five aliases each through the name index against the pair-by-pair rule (same output,
// checked before timing).

#include "planning/characters.h"
#include "planning/locations.h"
#include "planning/reference_files.h"
#include "storage/project_side_files.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using folio::planning::CharacterNames;

// The first call writes the files and later calls return the same path, so the file benchmarks
// read one set that is generated once.
fs::path projectWithCast() {
  static const fs::path root = [] {
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("folio-people-bench-{}", ::getpid());
    // An output stream does not create missing folders, so both must exist before the first file
    // is written.
    fs::create_directories(dir / "reference/characters");
    fs::create_directories(dir / "reference/locations");
    for (int i = 0; i < 1000; ++i) {
      // nlohmann turns a braced list into an object when every entry is a two-item list starting
      // with a string, and into an array otherwise. So profile and aiObservations become objects,
      // while aliases and appearances, lists of plain strings, become arrays.
      nlohmann::ordered_json c = {
          {"id", fmt::format("char-{:06}", i)},
          {"type", "character"},
          {"name", fmt::format("Character {}", i)},
          {"aliases", {fmt::format("C{}", i), fmt::format("Nick {}", i)}},
          {"created", "2024-01-02T08:00:00.000Z"},
          {"modified", "2024-01-02T08:00:00.000Z"},
          {"source", "user-created"},
          {"confirmed", true},
          {"profile", {{"description", std::string(400, 'd')}, {"notes", std::string(300, 'n')}}},
          {"appearances", {"scene-1", "scene-2", "scene-3"}},
          {"lastAnalyzedAt", nullptr},
          {"aiSummary", std::string(200, 's')},
          {"aiObservations", {{"physical_traits", {"tall", "grey eyes"}}}},
          {"aiAliases", {fmt::format("The {}", i)}}};
      // The stream is a temporary, so the file is flushed and closed at the end of this statement.
      std::ofstream(dir / fmt::format("reference/characters/character-{}.json", i)) << c.dump(2);
    }
    for (int i = 0; i < 300; ++i) {
      nlohmann::ordered_json l = {
          {"id", fmt::format("loc-{:06}", i)},     {"type", "location"},
          {"name", fmt::format("Place {}", i)},    {"description", std::string(300, 'p')},
          {"created", "2024-01-02T08:00:00.000Z"}, {"modified", "2024-01-02T08:00:00.000Z"}};
      std::ofstream(dir / fmt::format("reference/locations/place-{}.json", i)) << l.dump(2);
    }
    return dir;
  }();
  // The generated folder goes when the run ends.
  static const struct Cleanup {
    fs::path dir;
    // Runs at normal program exit. The error_code form of remove_all reports a file error through
    // ec instead of throwing, which from a destructor would end the process.
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{root};
  return root;
}

// The path is fetched before the loop, so writing the files is not timed. Every pass builds a new
// folder, report and pair of stores, so none starts with records from the pass before.
void BM_OpenIntoStores(benchmark::State& state) {
  const fs::path root = projectWithCast();
  for (auto _ : state) {
    folio::storage::ProjectFolder folder;
    folder.root = root;
    folio::storage::LoadReport report;
    // Needs folder.root set, and comes before the takeReferenceRecords calls, which get their
    // records from this same folder object.
    folio::storage::loadSideFiles(folder, report);
    folio::planning::CharacterStore characters;
    folio::planning::LocationStore locations;
    characters.loadCharacters(
        folio::planning::takeReferenceRecords(folder, folio::storage::SideKind::Character).records);
    locations.loadLocations(
        folio::planning::takeReferenceRecords(folder, folio::storage::SideKind::Location).records);
    benchmark::DoNotOptimize(characters.records().size() + locations.records().size());
  }
}
BENCHMARK(BM_OpenIntoStores)->Unit(benchmark::kMillisecond);

// The baseline for BM_OpenIntoStores: listing the folders and reading the files count towards its
// time, as well as the parsing.
void BM_NlohmannAlone(benchmark::State& state) {
  const fs::path root = projectWithCast();
  for (auto _ : state) {
    std::size_t n = 0;
    for (const char* dir : {"reference/characters", "reference/locations"}) {
      for (const auto& entry : fs::directory_iterator(root / dir)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // size() counts top-level keys, 14 for a character and 6 for a location, so the generated
        // files add up to 14,000 + 1,800 = 15,800. The order in which the directory is listed does
        // not matter to a sum.
        n += nlohmann::ordered_json::parse(text.str()).size();
      }
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_NlohmannAlone)->Unit(benchmark::kMillisecond);

const std::vector<CharacterNames>& cast() {
  static const std::vector<CharacterNames> people = [] {
    // The fixed seed makes the same cast on every run.
    std::mt19937 random(7);
    std::vector<CharacterNames> out;
    for (int i = 0; i < 2000; ++i) {
      CharacterNames c{fmt::format("c{}", i), fmt::format("Person {}", i), {}, {}};
      for (int a = 0; a < 5; ++a) {
        // Now and then an alias names another character.
        const unsigned pick = random() % 2000;
        // About 200 of the 10,000 aliases take the first form. Its small "person" matches a name
        // such as "Person 12" only when case is ignored. The second form holds both i and a, so it
        // does not repeat.
        c.aliases.push_back(random() % 50 == 0 ? fmt::format("person {}", pick)
                                               : fmt::format("Alias {}-{}", i, a));
      }
      out.push_back(std::move(c));
    }
    // A mismatch ends the process, so no timing is reported for two functions that give different
    // answers.
    if (folio::planning::findDuplicates(out) != folio::planning::findDuplicatesPairwise(out)) {
      std::cerr << "the name index and the pairwise rule disagree\n";
      std::abort();
    }
    return out;
  }();
  return people;
}

void BM_DuplicatesIndex(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(folio::planning::findDuplicates(cast()));
}
BENCHMARK(BM_DuplicatesIndex)->Unit(benchmark::kMillisecond);

// Gets the same cached cast as BM_DuplicatesIndex, so the two times differ by method and not by
// input.
void BM_DuplicatesPairwise(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(folio::planning::findDuplicatesPairwise(cast()));
}
BENCHMARK(BM_DuplicatesPairwise)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
