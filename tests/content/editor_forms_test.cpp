// The editor opens and writes content in the UI; the core reads it everywhere else. Both read
// one table of cases (tests/fixtures/editor_forms.json, also run by the UI's tests), so the
// two can never disagree about what a fragment becomes once the editor has opened it.

#include "content/editor_form.h"
#include "content/html_parser.h"
#include "content/html_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace folio::content {
namespace {

struct FormCase {
  std::string name;
  std::string input;
  std::string expected;
};

std::vector<FormCase> loadCases() {
  std::ifstream file(std::string(FOLIO_FIXTURES_DIR) + "/editor_forms.json");
  std::vector<FormCase> cases;
  if (!file)
    return cases;
  const nlohmann::json table = nlohmann::json::parse(file);
  for (const auto& entry : table) {
    // A case may give the core's own result where it legitimately differs from the editor's.
    const char* key = entry.contains("coreExpected") ? "coreExpected" : "expected";
    cases.push_back({entry.at("name").get<std::string>(), entry.at("input").get<std::string>(),
                     entry.at(key).get<std::string>()});
  }
  return cases;
}

TEST(EditorForms, TableIsPresent) { EXPECT_GE(loadCases().size(), 20u); }

TEST(EditorForms, OpeningGivesTheEditorsWrittenForm) {
  for (const FormCase& c : loadCases()) {
    EXPECT_EQ(writeHtml(toEditorForm(parseHtml(c.input))), c.expected) << c.name;
  }
}

TEST(EditorForms, WrittenFormsReadBackUnchanged) {
  for (const FormCase& c : loadCases()) {
    EXPECT_EQ(writeHtml(parseHtml(c.expected)), c.expected) << c.name;
  }
}

} // namespace
} // namespace folio::content
