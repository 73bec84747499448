#pragma once
// The book-wide choices the project settings offer: the genre (which selects the benchmarks of
// the analysis dashboards) and the trim size of the printed page. Each is one table here; the
// settings screen lists them and the editor state accepts only what they hold.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

/// Low, typical and high values of one measure for a genre.
struct BenchmarkRange {
  double low = 0;
  double typical = 0;
  double high = 0;
};

/// What a genre usually looks like, for comparing a manuscript with its genre.
struct GenreBenchmarks {
  BenchmarkRange dialogueRatio;
  BenchmarkRange sceneWords;
  BenchmarkRange chapterWords;
  /// One sentence on the usual shape of the tension.
  std::string tensionShape;
  /// Usual shares of fast, medium and slow pacing.
  double pacingFast = 0;
  double pacingMedium = 0;
  double pacingSlow = 0;
};

struct Genre {
  /// Stored in project.json.
  std::string key;
  /// Shown to the author.
  std::string label;
  GenreBenchmarks benchmarks;
};

/// The genres in display order.
const std::vector<Genre>& genres();

/// The genre stored under `key`; none for an unknown key (imports bring free text).
const Genre* findGenre(std::string_view key);

struct TrimSize {
  std::string id;
  std::string label;
};

/// The trim sizes in display order.
const std::vector<TrimSize>& trimSizes();

bool isTrimSize(std::string_view id);

} // namespace folio::model
