/*
 * Pins the Typst source generated for two sample books: each test passes its document to one
 * helper, which compares it with a stored file or overwrites that file.
 */
#include "export/typst_generator.h"

#include "typst_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace folio::exporting {
namespace {

using namespace testing;

const std::filesystem::path goldenDir =
    std::filesystem::path(FOLIO_FIXTURES_DIR) / "export" / "typst";

/// Compares with the golden file; FOLIO_UPDATE_GOLDENS=1 rewrites it instead.
void expectGolden(const std::string& name, const std::string& actual) {
  const auto path = goldenDir / name;
  // Any value other than exactly "1" still compares; rewriting returns before any expectation
  // runs.
  if (const char* update = std::getenv("FOLIO_UPDATE_GOLDENS");
      update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // Binary mode here and in the rewrite keeps line endings untranslated, so the comparison is byte
  // for byte.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << name;
}

TEST(TypstGolden, MinimalBook) {
  expectGolden("minimal.typ", generateTypstDocument(minimalBook()));
}

TEST(TypstGolden, ClassicBook) {
  expectGolden("classic.typ", generateTypstDocument(classicBook()));
}

} // namespace
} // namespace folio::exporting
