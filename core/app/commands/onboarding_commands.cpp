/*
 * Connects the first-run welcome to the dispatcher and builds the sample project. Registration
 * creates one onboarding store, shared by the handlers and by the session's project-opened
 * listener, and gives it settings, telemetry, a log and a way to publish changes. Loading the
 * sample reads a manifest and its Markdown file, sends the text through the import's parser, and
 * has the session create a project from the result. Only after that succeeds are the checkpoint
 * completed and the welcome dismissed.
 */
#include "app/commands/onboarding_commands.h"

#include "app/session_internal.h"
#include "design/resources.h"
#include "import/mapping.h"
#include "import/structure.h"
#include "model/ids.h"
#include "platform/onboarding.h"
#include "storage/file_io.h"
#include "storage/folder_format.h"

#include <fmt/format.h>

#include <memory>

namespace folio::app {

namespace fs = std::filesystem;

// Reports trouble as an Error and does not throw for a missing file or broken JSON: "not_found"
// when a file cannot be read, "invalid_sample" when the manifest's content is unusable.
Result<SampleManuscript> readSampleManuscript(const fs::path& resourceDir) {
  const fs::path folder = resourceDir / "sample";
  auto manifestText = storage::readTextFile(folder / "sample.json", "sample.json");
  if (!manifestText)
    return Error{"not_found", "The sample project is missing from this installation.", {}};
  // With exceptions switched off, broken JSON gives a discarded value. That is not an object, so
  // the test below catches it.
  const Json manifest = Json::parse(manifestText.value(), nullptr, false);
  // The object test must come first, because value() throws on anything else. A missing key yields
  // null, which fails is_string just as a wrong type does.
  if (!manifest.is_object() || !manifest.value("title", Json()).is_string() ||
      !manifest.value("manuscript", Json()).is_string()) {
    return Error{"invalid_sample", "The sample project in this installation is damaged.", {}};
  }
  const std::string file = manifest["manuscript"].get<std::string>();
  // Rebuilds the name from its stem and demands an exact match, so only a plain slug with ".md" is
  // accepted. For "a/novel.md" the stem is "novel"; the folder part is gone from the rebuilt name,
  // and the manifest is refused.
  if (storage::slugify(fs::path(file).stem().string()) + ".md" != file)
    return Error{"invalid_sample", "The sample project in this installation is damaged.", {}};
  auto markdown = storage::readTextFile(folder / file, file);
  if (!markdown)
    return Error{"not_found", "The sample project is missing from this installation.", {}};
  SampleManuscript sample;
  sample.title = manifest["title"].get<std::string>();
  // A manifest without an author falls back to this text, while a missing genre stays unset.
  sample.author = manifest.value("author", "Sample Project");
  if (manifest.value("genre", Json()).is_string())
    sample.genre = manifest["genre"].get<std::string>();
  sample.markdown = std::move(markdown.value());
  return sample;
}

storage::ImportData sampleImportData(const SampleManuscript& sample, const std::string& timestamp) {
  using importing::Format;
  // The order matters: normalisation works on the parsed structure, and the mapping takes the
  // normalised one.
  importing::ParsedStructure structure =
      importing::parseStructure(sample.markdown, Format::Markdown);
  structure = importing::normalizeStructure(std::move(structure), Format::Markdown);
  storage::ImportData data = importing::mapToProjectData(structure, Format::Markdown, timestamp);
  // Set after the mapping, so the manifest's author, genre and title replace whatever the mapping
  // put in these fields.
  data.author = sample.author;
  data.genre = sample.genre;
  data.suggestedTitle = sample.title;
  return data;
}

void registerOnboardingCommands(Dispatcher& d, Session& session, EventBus* events,
                                fs::path resourceDir) {
  // Resolved before the handlers are made, since the sample command keeps its own copy of this
  // path.
  if (resourceDir.empty())
    resourceDir = design::resourceDirectory();
  platform::OnboardingStore::Options options;
  // Looked up once, at registration, so the session's services must already exist for the state to
  // be kept in the settings.
  options.settings = session.services() ? &session.services()->settings() : nullptr;
  options.telemetry = &session.telemetry();
  options.log = [&session](const std::string& line) { session.logLine(line); };
  // `events` may be null; changes are then simply not announced.
  options.changed = [events](const platform::OnboardingState& state) {
    if (events)
      events->publish(events::kOnboardingChanged, platform::onboardingPageJson(state));
  };
  // Owned jointly by the handlers and the listener below, so it lives as long as any of them is
  // kept.
  auto store = std::make_shared<platform::OnboardingStore>(std::move(options));
  session.setProjectOpenedListener(
      [store](bool hasManuscript, int words) { store->noteProjectOpened(hasManuscript, words); });

  const auto row = [&d](std::string name, std::vector<ArgSpec> args, std::string result,
                        Handler handler) {
    d.add(CommandRow{std::move(name), Affinity::Session, std::move(args), std::move(result),
                     std::move(handler)});
  };
  // For operations without arguments or answer. `row` is referenced because this helper is used
  // only during registration, but `op` is copied into the handler that stays.
  const auto simple = [&row, store](std::string name, std::function<void()> op) {
    row(std::move(name), {}, "void", [op](const Json&, CommandContext&) -> Json {
      op();
      return nullptr;
    });
  };

  row("onboardingStore.initialize", {}, "OnboardingState",
      [store](const Json&, CommandContext&) -> Json {
        // Answers the state right after initialising, so the caller needs no second command to get
        // it.
        store->initialize();
        return store->toJson();
      });
  row("onboardingStore.getState", {}, "OnboardingState",
      [store](const Json&, CommandContext&) -> Json { return store->toJson(); });
  simple("onboardingStore.startOnboarding", [store] { store->startOnboarding(); });
  simple("onboardingStore.advanceStep", [store] { store->advanceStep(); });
  simple("onboardingStore.dismissOnboarding", [store] { store->dismissOnboarding(); });
  simple("onboardingStore.dismissCelebration", [store] { store->dismissCelebration(); });
  row("onboardingStore.setStep", {whole("step")}, "void",
      [store](const Json& args, CommandContext&) -> Json {
        store->setStep(static_cast<int>(intArg(args, "step")));
        return nullptr;
      });
  row("onboardingStore.completeCheckpoint", {text("name", "'manuscriptImported' | 'analysisRun'")},
      "void", [store](const Json& args, CommandContext&) -> Json {
        // The store knows the valid names; an unknown one makes it return false.
        if (!store->completeCheckpoint(stringArg(args, "name")))
          throw CommandFailure("invalid_argument", "There is no such checkpoint.");
        return nullptr;
      });

  // The page asks for the container with the "Select Project Location" picker first (a cancel
  // never gets here); the project folder is the container plus the slug of the sample's title.
  row("onboardingStore.loadSampleProject", {path("container", PathClass::Granted)}, "boolean",
      [store, &session, resourceDir](const Json& args, CommandContext&) -> Json {
        // Logs and then throws, so it never really returns. The Json return type lets the handler
        // write `return failed(...)` and end the path visibly.
        const auto failed = [&session](const Error& error) -> Json {
          session.logLine("Failed to load sample project: " + error.message);
          throw CommandFailure(error);
        };
        auto sample = readSampleManuscript(resourceDir);
        if (!sample)
          return failed(sample.error());
        const std::string slug = storage::slugify(sample.value().title);
        const fs::path folder = fs::path(stringArg(args, "container")) / slug;
        // Kept in a local because the scenes are needed again after the project has been created.
        const storage::ImportData data = sampleImportData(sample.value(), model::nowTimestamp());
        // The flag is up only while the project is being created, and it is lowered before the
        // result is examined, so a returned error does not leave it set.
        store->setCreatingSample(true);
        Status created =
            session.createProjectFromImport(data, sample.value().title, folder.string());
        store->setCreatingSample(false);
        if (!created)
          return failed(created.error());
        // The total is added up from the scenes: two scenes of 1200 and 800 words are reported as
        // 2000.
        int words = 0;
        for (const model::Scene& scene : data.scenes)
          words += scene.wordCount;
        session.telemetry().trackEvent("manuscript_imported",
                                       {{"fileType", "sample"}, {"wordCount", words}});
        // Reached only when the project exists, so a failed attempt leaves the welcome open for
        // another try.
        store->completeCheckpoint("manuscriptImported");
        store->dismissOnboarding();
        return true;
      });
}

} // namespace folio::app
