#pragma once
// The first-run welcome as commands: "onboardingStore.*" (the state kept in the application
// settings store) and "onboardingStore.loadSampleProject", which makes the built-in sample
// novel into a new project through the Markdown import. Changes go out as
// "onboardingStore.changed" with the whole state.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"

#include <filesystem>

namespace folio::app {

/// The built-in sample manuscript: its title, author and genre, and the Markdown document.
struct SampleManuscript {
  std::string title;
  std::string author;
  std::optional<std::string> genre;
  std::string markdown;
};

/// Reads the sample from `resources/sample` below `resourceDir`.
Result<SampleManuscript> readSampleManuscript(const std::filesystem::path& resourceDir);

/// The sample as import data: one Markdown document through the import's parser,
/// normalisation and mapping.
storage::ImportData sampleImportData(const SampleManuscript& sample, const std::string& timestamp);

/// The handlers keep references to `session` and `events`: both must outlive the dispatcher's use
/// of them. The session must have storage services. `resourceDir` holds the sample (the shipped
/// resources when empty).
void registerOnboardingCommands(Dispatcher& dispatcher, Session& session, EventBus* events,
                                std::filesystem::path resourceDir = {});

} // namespace folio::app
