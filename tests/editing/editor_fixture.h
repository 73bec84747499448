/*
 * Sets up an EditorState that runs on a settable clock and can load a fixed manuscript. The free
 * functions build single model records with fixed 2023 times, sampleProject joins them into a
 * project, and EditorTest owns the clock and the state built on it. A test calls load() first,
 * with its own data if it needs other records, then acts on state and reads the result through the
 * small helpers. The fake clock's times fall in 2024, so a time stamped by an edit differs from
 * those of the loaded records.
 */
#pragma once
// A small manuscript and a clock the tests control, shared by the editor state's tests.

#include "editing/editor_state.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folio::editing::testing {

/// Timestamps "2024-01-01T00:00:00.001Z", ".002Z", ... and a monotonic time set by the test.
struct FakeClock {
  int ticks = 0;
  std::int64_t ms = 1'000;

  // Gives the next time without using it up, so a test can work out the stamp an edit will get.
  // Tick 61001 gives minute 1, second 1 and 001 milliseconds. The hour is fixed, so the text is a
  // valid time only below 3600000 ticks.
  std::string peekNext() const {
    const int n = ticks + 1;
    return fmt::format("2024-01-01T00:{:02}:{:02}.{:03}Z", n / 60000, (n / 1000) % 60, n % 1000);
  }
};

// Both functions hold a share of the same FakeClock, which keeps it alive for as long as they
// exist and lets the test change ticks or ms later.
inline Clock clockOf(std::shared_ptr<FakeClock> fake) {
  return Clock{[fake] {
                 std::string next = fake->peekNext();
                 ++fake->ticks;
                 return next;
               },
               [fake] { return fake->ms; }};
}

inline model::Part part(std::string id, std::string title, int order) {
  model::Part p;
  p.id = std::move(id);
  p.title = std::move(title);
  p.order = order;
  p.createdAt = p.modifiedAt = "2023-01-01T00:00:00.000Z";
  return p;
}

inline model::Chapter chapter(std::string id, std::optional<std::string> partId,
                              std::string dirname = {}) {
  model::Chapter c;
  c.id = std::move(id);
  c.partId = std::move(partId);
  // Read from c.id, because the parameter has already been moved from.
  c.title = c.id;
  if (!dirname.empty())
    c.dirname = std::move(dirname);
  c.createdAt = c.modifiedAt = "2023-01-01T00:00:00.000Z";
  return c;
}

inline model::Scene scene(std::string id, std::optional<std::string> chapterId, int order,
                          std::string content = {}) {
  model::Scene s;
  s.id = std::move(id);
  s.chapterId = std::move(chapterId);
  s.order = order;
  s.content = std::move(content);
  // Order 0 gives 001--untitled.md; the two fixed zeros keep the number at three digits only up to
  // order 8.
  s.filename = "00" + std::to_string(order + 1) + "--untitled.md";
  s.createdAt = s.modifiedAt = "2023-01-01T00:00:00.000Z";
  return s;
}

inline model::Section section(std::string id, std::string type, model::SectionCategory category,
                              int order) {
  model::Section s;
  s.id = std::move(id);
  s.type = std::move(type);
  s.category = category;
  s.order = order;
  s.createdAt = s.modifiedAt = "2023-01-01T00:00:00.000Z";
  return s;
}

/// Two parts: P1 holds chapters A (scenes a1, a2, a3) and B (b1); P2 holds C (c1, c2).
/// Chapter directories are "a", "b" and "c"; one unassigned scene u1. Two front-matter and
/// one back-matter section.
inline ProjectData sampleProject() {
  ProjectData data;
  data.project.projectId = "project-1";
  data.project.projectTitle = "The Book";
  data.parts = std::vector<model::Part>{part("P1", "One", 0), part("P2", "Two", 1)};
  data.chapters = {chapter("A", "P1", "a"), chapter("B", "P1", "b"), chapter("C", "P2", "c")};
  data.scenes = {scene("a1", "A", 0, "<p>One two</p>"),
                 scene("a2", "A", 1, "<p>Three</p>"),
                 scene("a3", "A", 2),
                 scene("b1", "B", 0, "<p>Four five six</p>"),
                 scene("c1", "C", 0),
                 scene("c2", "C", 1),
                 scene("u1", std::nullopt, 0)};
  // Set by hand, as scene() does not count words. The indexes follow the list above, so 0, 1 and 3
  // are a1, a2 and b1.
  data.scenes[0].wordCount = 2;
  data.scenes[1].wordCount = 1;
  data.scenes[3].wordCount = 3;
  data.frontMatter = {section("f1", "title-page", model::SectionCategory::Front, 0),
                      section("f2", "dedication", model::SectionCategory::Front, 1)};
  data.backMatter = {section("k1", "afterword", model::SectionCategory::Back, 0)};
  return data;
}

class EditorTest : public ::testing::Test {
protected:
  EditorTest() : fake(std::make_shared<FakeClock>()), state(clockOf(fake)) {}

  // A failing ASSERT leaves only this helper; the failure is recorded, but the calling test goes
  // on.
  void load(const ProjectData& data = sampleProject()) {
    ASSERT_TRUE(state.loadProject(data).ok());
  }

  /// Scene ids of a chapter (none: the unassigned scenes) in `order`.
  std::vector<std::string> sceneIds(std::optional<std::string> chapterId) const {
    std::vector<std::string> out;
    const auto scenes =
        chapterId ? state.getScenesByChapter(*chapterId) : state.getUnassignedScenes();
    for (const model::Scene* s : scenes)
      out.push_back(s->id);
    return out;
  }

  std::vector<int> sceneOrders(std::optional<std::string> chapterId) const {
    std::vector<int> out;
    const auto scenes =
        chapterId ? state.getScenesByChapter(*chapterId) : state.getUnassignedScenes();
    for (const model::Scene* s : scenes)
      out.push_back(s->order);
    return out;
  }

  std::vector<std::string> chapterIds() const {
    std::vector<std::string> out;
    for (const auto& c : state.manuscript().chapters)
      out.push_back(c.id);
    return out;
  }

  std::set<std::string> dirtyScenes() const { return state.dirty().dirtySceneIds; }

  // Declared before state, since members are built in declaration order and state's clock is made
  // from it.
  std::shared_ptr<FakeClock> fake;
  EditorState state;
};

using Ids = std::vector<std::string>;
using IdSet = std::set<std::string>;

} // namespace folio::editing::testing
