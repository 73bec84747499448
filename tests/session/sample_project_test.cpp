// The built-in sample novel made into a project through the Markdown import, read back from
// disk: its chapters, every scene's title and words as the shipped manuscript has them, no
// heading left inside a scene, and its EPUB and PDF checked by epubcheck and pdftotext. A second
// sample in the same folder fails with a sentence and leaves the first one alone.

#include "../typeset/pdf_tools.h"
#include "session_fixture.h"

#include "app/commands/onboarding_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "content/plain_text.h"
#include "storage/folder_format.h"

#include <cctype>
#include <cstdlib>

namespace folio::session_testing {
namespace {

using typeset::testing::quoted;
using typeset::testing::run;

// What the shipped manuscript says a scene should be, to be compared with the imported one.
struct BuiltInScene {
  std::string title;
  int words = 0;
  // The text before the first ".", "?" or "!" of the scene's first line, without the mark. It
  // serves as the phrase to look for in the PDF.
  std::string firstSentence;
};
struct BuiltInChapter {
  std::string title;
  std::vector<BuiltInScene> scenes;
};

/// The shipped manuscript read line by line, independently of the importer.
std::vector<BuiltInChapter> builtInChapters(const std::string& markdown) {
  std::vector<BuiltInChapter> chapters;
  std::istringstream in(markdown);
  std::string line;
  while (std::getline(in, line)) {
    // A scene heading does not match here, since its second character is "#" and not a space.
    if (line.rfind("# ", 0) == 0) {
      chapters.push_back({line.substr(2), {}});
    } else if (line.rfind("## ", 0) == 0) {
      // Relies on the manuscript's order: a chapter heading has to come before the first scene
      // heading, and a scene heading before the first line of text, because back() needs a
      // non-empty list.
      chapters.back().scenes.push_back({line.substr(3), 0, {}});
    } else if (!line.empty() && line != "* * *") {
      // Blank lines and "* * *" breaks are skipped, so they count for no words and cannot become
      // the first sentence.
      BuiltInScene& scene = chapters.back().scenes.back();
      // Counts add up line by line, so a scene of several paragraphs gets the sum of them all.
      scene.words += content::countWordsInText(line);
      if (scene.firstSentence.empty()) {
        const std::size_t end = line.find_first_of(".?!");
        // For "It rained. She left." this keeps "It rained". A line without an end mark is taken
        // whole.
        scene.firstSentence = line.substr(0, end == std::string::npos ? line.size() : end);
      }
    }
  }
  return chapters;
}

/// Letters and digits only, lower-cased: what survives quotes, hyphenation and line breaks.
std::string letters(const std::string& text) {
  std::string out;
  // Read as unsigned char because std::isalnum is undefined for negative values, which the bytes
  // of non-ASCII characters can be. "Don't stop" becomes "dontstop".
  for (unsigned char c : text) {
    if (std::isalnum(c))
      out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// Keeps usage events in the order they arrive and ignores persistence reports and errors, so a
// test can compare the exact sequence.
class RecordingSink final : public platform::TelemetrySink {
public:
  void trackEvent(std::string_view name, const nlohmann::json& properties) override {
    // The name is copied into a string, since the view may not outlive the call.
    events.push_back({std::string(name), properties});
  }
  void reportPersistence(std::string_view, std::string_view, const nlohmann::json&) override {}
  void captureError(std::string_view, const nlohmann::json&) override {}
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Replaces the fixture's session with one that reports to a recording sink, and registers the
// commands that build the sample project from the resources in the source tree.
class SampleProjectTest : public SessionTest {
protected:
  SampleProjectTest() {
    // The same session as the fixture's, with its usage events kept.
    app::Session::Options options;
    options.services = services.get();
    options.events = &events;
    options.timers = &timers;
    options.telemetry = &sink;
    options.defaultBackupDirectory = scratch.path() / "backups";
    options.homeDirectory = (scratch.path() / "home").string();
    options.platform = "linux";
    options.log = [this](const std::string& line) { logs.push_back(line); };
    // The new session has to be in place before any command is registered, because the
    // registrations below are given the session object itself.
    session = std::make_unique<app::Session>(options);
    app::registerSessionCommands(dispatcher, *session);
    app::registerOnboardingCommands(dispatcher, *session, &events,
                                    fs::path(FOLIO_SOURCE_DIR) / "resources");
    app::installPathGuard(dispatcher, *session);
    // The one folder these tests may create samples in. Other folders stay ungranted, which the
    // last test relies on.
    fs::create_directories(container());
    grant(container());
  }
  fs::path container() const { return scratch.path() / "home" / "Books"; }

  RecordingSink sink;
  app::Dispatcher dispatcher;
};

TEST_F(SampleProjectTest, ReadBackFromDiskItIsTheShippedNovel) {
  auto sample = app::readSampleManuscript(fs::path(FOLIO_SOURCE_DIR) / "resources");
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample.value().author, "Sample Project");
  const std::vector<BuiltInChapter> expected = builtInChapters(sample.value().markdown);
  // A fixed number, so that a parser that found no chapters could not agree with an equally empty
  // project.
  ASSERT_EQ(expected.size(), 3u);

  app::CommandResult created =
      dispatcher.dispatch("onboardingStore.loadSampleProject", {{"container", container()}});
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_EQ(created.value(), true);
  // The project folder is named after the slug of the sample's title, inside the container that
  // was passed in.
  const fs::path folder = container() / storage::slugify(sample.value().title);
  EXPECT_EQ(session->projectPath(), folder.string());

  // From the files, not from memory.
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(folder.string()));
  // Taken after the reopen, so it refers to the manuscript just loaded.
  const model::Manuscript& m = state().manuscript();
  EXPECT_EQ(m.project.projectTitle, sample.value().title);
  EXPECT_EQ(m.project.projectAuthor, "Sample Project");
  ASSERT_EQ(m.chapters.size(), expected.size());
  int total = 0;
  for (std::size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(m.chapters[c].title, expected[c].title);
    // The manuscript keeps the scenes of all chapters in one list. They are picked out by chapter
    // id and sorted by their order field, so the position in that list does not matter.
    std::vector<const model::Scene*> scenes;
    for (const model::Scene& scene : m.scenes) {
      if (scene.chapterId == m.chapters[c].id)
        scenes.push_back(&scene);
    }
    std::sort(scenes.begin(), scenes.end(),
              [](const model::Scene* a, const model::Scene* b) { return a->order < b->order; });
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(scenes.size(), expected[c].scenes.size()) << expected[c].title;
    for (std::size_t s = 0; s < scenes.size(); ++s) {
      const BuiltInScene& want = expected[c].scenes[s];
      EXPECT_EQ(scenes[s]->title, want.title);
      EXPECT_EQ(scenes[s]->wordCount, want.words) << want.title;
      // Catches each heading level at once. It also matches "<hr", so a scene break may not be
      // stored as a rule element either.
      EXPECT_EQ(scenes[s]->content.find("<h"), std::string::npos) << want.title;
      EXPECT_EQ(scenes[s]->content.find("##"), std::string::npos) << want.title;
      EXPECT_EQ(scenes[s]->content.find("* * *"), std::string::npos) << want.title;
      total += scenes[s]->wordCount;
    }
  }
  // Guards against a vacuous match, where the expected and the imported word counts are both zero.
  EXPECT_GT(total, 1000);

  // The sample exports cleanly (through the command line, which a build without the host
  // lacks: the sanitizer build).
  const fs::path binary = fs::path(FOLIO_BUILD_DIR) / "bin" / "folioforge";
  // Skipping ends the test here and marks it as skipped, but the checks above have already run.
  if (!fs::exists(binary))
    GTEST_SKIP() << binary << " is not part of this build";
  const fs::path out = fs::path(FOLIO_BUILD_DIR) / "test-output" / "sample-project";
  // Clears the output of earlier runs, so a stale book cannot stand in for an export that produced
  // nothing.
  fs::remove_all(out);
  fs::create_directories(out);
  for (const char* format : {"epub", "pdf"}) {
    const fs::path file = out / (std::string("sample.") + format);
    // Paths are quoted for the shell. Both output streams go to export.log, which is printed if
    // the export fails.
    const std::string command = quoted(binary) + " export " + quoted(folder) + " --format " +
                                format + " --output " + quoted(file) + " >" +
                                quoted(out / "export.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << format << ": " << readBytes(out / "export.log");
  }
  const std::string epubcheck =
      run("java -jar /usr/share/java/epubcheck.jar " + quoted(out / "sample.epub") + " 2>&1");
  // The verdict is read from the tool's output, and the whole output is shown when the sentence is
  // missing.
  EXPECT_NE(epubcheck.find("No errors or warnings detected"), std::string::npos) << epubcheck;
  // Both the PDF text and the sentence searched for are reduced to letters and digits, so a phrase
  // broken over two lines or hyphenated in the layout is still found.
  const std::string pdf = letters(run("pdftotext " + quoted(out / "sample.pdf") + " -"));
  for (const BuiltInChapter& chapter : expected) {
    for (const BuiltInScene& scene : chapter.scenes)
      EXPECT_NE(pdf.find(letters(scene.firstSentence)), std::string::npos) << scene.firstSentence;
  }
}

// Walks the welcome from its start to the sample, then checks the result in three places: the
// command's state, the events sent, and the settings on disk.
TEST_F(SampleProjectTest, TheSampleCountsAsTheFirstImportOnceAndEndsTheWelcome) {
  ASSERT_TRUE(dispatcher.dispatch("onboardingStore.initialize", app::Json::object()).ok());
  ASSERT_TRUE(dispatcher.dispatch("onboardingStore.startOnboarding", app::Json::object()).ok());
  ASSERT_TRUE(
      dispatcher.dispatch("onboardingStore.loadSampleProject", {{"container", container()}}).ok());
  const app::Json state =
      dispatcher.dispatch("onboardingStore.getState", app::Json::object()).value();
  EXPECT_EQ(state["checkpoints"]["manuscriptImported"], true);
  EXPECT_EQ(state["isActivated"], true);
  EXPECT_EQ(state["showsWelcome"], false);
  std::vector<std::string> names;
  for (const auto& [name, properties] : sink.events)
    names.push_back(name);
  // The sample's own report, not that of an opened project.
  EXPECT_EQ(names, (std::vector<std::string>{"onboarding_started", "manuscript_imported",
                                             "activation_complete"}));
  // Fatal, because the events are read by index below.
  ASSERT_EQ(sink.events.size(), 3u);
  EXPECT_EQ(sink.events[1].second["fileType"], "sample");
  EXPECT_GT(sink.events[1].second["wordCount"].get<int>(), 1000);
  // The duration depends on the run, so only its type is checked.
  EXPECT_TRUE(sink.events[2].second["durationMs"].is_number());
  // Opening it again later is no new milestone.
  const std::string folder = session->projectPath();
  // The path is saved before the close, because it is needed to open the same project again.
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(folder));
  EXPECT_EQ(sink.events.size(), 3u);
  // The state lives in the data folder's settings store.
  ASSERT_TRUE(services->flush());
  // Read from the file after the flush, so this checks what was stored and not what the services
  // hold in memory.
  const auto settings = nlohmann::json::parse(readBytes(services->settings().file()));
  EXPECT_EQ(settings["onboarding"]["isActivated"], true);
}

TEST_F(SampleProjectTest, ASecondSampleInTheSameFolderFailsWithASentence) {
  ASSERT_TRUE(
      dispatcher.dispatch("onboardingStore.loadSampleProject", {{"container", container()}}).ok());
  // Remembered before the second attempt, so the check on the first project does not depend on
  // what the failed call does to the session.
  const std::string first = session->projectPath();
  app::CommandResult again =
      dispatcher.dispatch("onboardingStore.loadSampleProject", {{"container", container()}});
  ASSERT_FALSE(again.ok());
  EXPECT_FALSE(again.error().message.empty());
  // The message is shown to the user, so it has to be a full sentence with a final period.
  EXPECT_EQ(again.error().message.back(), '.');
  // The failure has to reach the log as well as the caller.
  EXPECT_TRUE(logged("Failed to load sample project:"));
  // The manifest of the first sample must still exist: the failed attempt may not clean up a
  // folder that was there before it.
  EXPECT_TRUE(fs::exists(fs::path(first) / "project.json"));
  // A folder nobody granted is refused before anything is written.
  EXPECT_FALSE(dispatcher
                   .dispatch("onboardingStore.loadSampleProject",
                             {{"container", (scratch.path() / "elsewhere").string()}})
                   .ok());
  // The refusal has to come before the container is created, so not even an empty folder may
  // remain.
  EXPECT_FALSE(fs::exists(scratch.path() / "elsewhere"));
}

} // namespace
} // namespace folio::session_testing
