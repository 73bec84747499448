#pragma once
// The manuscript records: project identity, parts, chapters, scenes and front- and back-matter
// sections. The manuscript is flat: three lists linked by ids, not a tree. A chapter is only a
// container; all text lives in scenes and sections (as content fragments).
//
// JSON uses the stored camelCase keys. Keys a record does not know are kept in `extra` and
// written back, so a file from a newer version loses nothing when an older one saves it.

#include "base/result.h"
#include "model/labels.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio::model {

using Json = nlohmann::json;

namespace codes {
/// A record's JSON is not an object, lacks its id or holds a field of the wrong type.
inline constexpr const char* kInvalidRecord = "invalid_record";
} // namespace codes

struct Part {
  std::string id;
  std::string title;
  int order = 0;
  std::string createdAt;
  std::string modifiedAt;
  Json extra = Json::object();

  bool operator==(const Part&) const = default;
};

struct Chapter {
  std::string id;
  std::optional<std::string> partId; // none: a chapter outside every part
  std::string title;
  std::string chapterType = "chapter";
  std::string synopsis;
  std::string status = "draft";
  std::optional<std::string> pov;
  std::optional<std::string> timelineDate;
  Json ornamentOverrides = nullptr;

  // Chapter analysis results, kept as the analysis wrote them.
  Json arcSummary = nullptr;
  Json pacing = nullptr;
  Json narrativeVoice = nullptr;
  Json pacingClassification = nullptr;
  Json chapterStyleSummary = nullptr;
  Json tensionPlot = Json::array();
  Json continuityFlags = Json::array();
  Json continuityFacts = Json::array();
  Json tone = Json::array();
  Json anomalies = Json::array();
  Json characterTracking = Json::object();
  std::optional<double> styleConsistency;
  std::optional<std::string> lastAnalyzedAt; // none: needs analysis
  Json previousAnalysis = nullptr;

  std::string createdAt;
  std::string modifiedAt;
  std::optional<std::string> dirname; // `_dirname`: where the chapter was last written
  Json extra = Json::object();

  bool operator==(const Chapter&) const = default;
};

struct Scene {
  std::string id;
  std::optional<std::string> chapterId; // none: an unassigned scene
  std::string title;
  std::string content; // a content fragment
  std::string synopsis;
  int wordCount = 0;
  std::string status = "draft";
  std::optional<std::string> pov;
  std::optional<std::string> locationId;
  std::optional<std::string> timelineDate;
  std::optional<std::string> timelineLabel;
  std::vector<std::string> characters;
  std::vector<std::string> purpose;
  std::optional<std::string> timelineType;
  std::optional<std::string> chapterSubtitle;
  /// Header fields mapped to false are hidden for this scene.
  std::optional<std::map<std::string, bool>> headerVisibility;

  // Scene analysis results.
  std::optional<double> tensionLevel;
  Json narrativeBeats = Json::array();
  Json continuityFlags = Json::array();
  Json continuityFacts = Json::array();
  std::optional<std::string> inferredLocation;
  std::optional<std::string> inferredDate;
  std::optional<std::string> inferredTimelinePosition;
  std::optional<std::string> lastAnalyzedAt;
  std::optional<std::string> lastAnalyzedContentHash;

  std::optional<long long> lastCursorPos;
  int order = 0;
  std::string createdAt;
  std::string modifiedAt;
  std::optional<std::string> filename; // `_filename`
  Json extra = Json::object();

  bool operator==(const Scene&) const = default;
};

enum class SectionCategory { Front, Back };

struct Section {
  std::string id;
  std::string type;
  SectionCategory category = SectionCategory::Front;
  std::string content;
  int wordCount = 0;
  int order = 0;
  std::string createdAt;
  std::string modifiedAt;
  std::optional<std::string> filename; // `_filename`
  Json extra = Json::object();

  bool operator==(const Section&) const = default;
};

/// The project-level identity fields of the open manuscript.
struct ProjectInfo {
  std::optional<std::string> projectId;
  std::string projectTitle = "Untitled Project";
  std::optional<std::string> projectSubtitle;
  std::optional<std::string> projectAuthor;
  std::optional<std::string> projectGenre;
  std::string trimSize = "5.5x8.5";
  bool facingPages = false;
  std::optional<StructuralLabels> projectLabels;
  std::optional<std::vector<std::string>> sceneHeaderOrder;
  std::optional<std::map<std::string, bool>> sceneHeaderVisibility;
  bool showSceneNumbers = false;

  bool operator==(const ProjectInfo&) const = default;
};

/// The whole open manuscript, as the editor state holds it.
struct Manuscript {
  ProjectInfo project;
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  std::vector<Scene> scenes;
  std::vector<Section> frontMatter;
  std::vector<Section> backMatter;
};

/// New records: a new id, both timestamps now, every other field at its default.
Part createPart(std::string title, int order);
Chapter createChapter(std::string title, std::optional<std::string> partId);
Scene createScene(std::optional<std::string> chapterId, int order);

const char* sectionCategoryName(SectionCategory category);
std::optional<SectionCategory> parseSectionCategory(std::string_view name);

Json toJson(const Part& part);
Json toJson(const Chapter& chapter);
Json toJson(const Scene& scene);
Json toJson(const Section& section);
/// Only the identity fields; the storage layer adds the rest of the project file.
Json toJson(const ProjectInfo& project);

/// Missing keys and nulls take the field's default (timestamps: now); a key of the wrong type
/// is an error naming the record and the key; a record without an id is an error.
Result<Part> partFromJson(const Json& json);
Result<Chapter> chapterFromJson(const Json& json);
Result<Scene> sceneFromJson(const Json& json);
Result<Section> sectionFromJson(const Json& json);
Result<ProjectInfo> projectInfoFromJson(const Json& json);

} // namespace folio::model
