/*
 * Runs the export_epub command and gathers the project files an EPUB needs. The handler checks its
 * arguments, builds the book from the open session, collects images, cover and font overrides into
 * EpubOptions, then calls exportEpub. Fatal problems are thrown as CommandFailure, while a cover
 * that cannot be read only adds a warning. The approved-cover test is shared between live session
 * settings and a project.json read from disk.
 */
#include "export/epub_commands.h"

#include "app/granted_paths.h"
#include "export/book_builder.h"
#include "export/export_commands.h"
#include "export/style_commands.h"
#include "storage/file_io.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>

namespace folio::exporting {

namespace {

using app::CommandFailure;

// Walks the whole tree, so nested images are found too. The set drops duplicates, and each file is
// read once however often it appears.
void collectSources(const std::vector<content::Node>& nodes, std::set<std::string, std::less<>>& out) {
  for (const content::Node& n : nodes) {
    if (n.type == content::NodeType::Image && !n.src.empty()) out.insert(n.src);
    collectSources(n.children, out);
  }
}

bool isRemote(std::string_view src) {
  return src.find("://") != std::string_view::npos || src.starts_with("data:") || src.starts_with("//");
}

} // namespace

EpubOptions epubProjectFiles(const BookData& book, const std::filesystem::path& projectDir,
                             bool approvedCover, std::vector<std::string>& warnings) {
  EpubOptions options;
  // Without a project folder there is nothing to resolve against, so the options stay empty and no
  // warning is added.
  if (projectDir.empty()) return options;
  std::set<std::string, std::less<>> sources;
  for (const auto* list : {&book.frontMatter, &book.backMatter})
    for (const SectionData& s : *list) collectSources(s.content.blocks, sources);
  for (const ChapterData& c : book.chapters)
    for (const BookScene& s : c.scenes) collectSources(s.content.blocks, sources);
  const std::string root = projectDir.string();
  for (const std::string& src : sources) {
    if (isRemote(src)) continue; // the writer reports it as not in the project
    auto resolved = storage::resolveProjectPath(root, src);
    if (!resolved) continue;
    auto bytes = storage::readFileBytes(resolved.value().path, resolved.value().relative);
    // The key is the source string exactly as the content has it, not the resolved path. Images
    // that fail to resolve or read are simply absent from the map.
    if (bytes) options.images.emplace(src, std::move(bytes.value()));
  }
  if (approvedCover) {
    auto resolved = storage::resolveProjectPath(root, "assets/covers/final-cover.png");
    // A failed resolve is wrapped as a failed read, so both cases reach the same warning below.
    auto bytes = resolved ? storage::readFileBytes(resolved.value().path, resolved.value().relative)
                          : storage::Result<std::string>(resolved.error());
    if (bytes) options.coverPng = std::move(bytes.value());
    else warnings.push_back("The approved cover could not be read; the book is written without it.");
  }
  return options;
}

bool hasApprovedCover(const editing::ProjectSettings& settings) {
  auto it = settings.aiResults.find("approvedCoverId");
  // The type check must come before get_ref, which throws on a non-string value. Null, a number or
  // "" all count as no approved cover.
  return it != settings.aiResults.end() && it->is_string() &&
         !it->get_ref<const std::string&>().empty();
}

bool folderHasApprovedCover(const std::filesystem::path& projectDir) {
  auto text = storage::readTextFile(projectDir / "project.json", "project.json");
  if (!text)
    return false;
  // Passing false turns parse exceptions off; malformed text yields a discarded value, which fails
  // the is_object test.
  const Json project = Json::parse(text.value(), nullptr, false);
  if (!project.is_object())
    return false;
  const auto settings = project.find("settings");
  if (settings == project.end() || !settings->is_object())
    return false;
  return hasApprovedCover(editing::readStoredSettings(*settings).project);
}

EpubOptions epubExportOptions(const BookData& book, const BookSource& source, bool approvedCover,
                              std::vector<std::string>& warnings) {
  EpubOptions options = epubProjectFiles(book, source.projectDir, approvedCover, warnings);
  options.fontFamilyOverrides = fontFamilyOverrides(source.styles);
  return options;
}

void registerEpubCommands(app::Dispatcher& dispatcher, app::Session& session) {
  dispatcher.add(
      "export_epub", app::Affinity::Job, [&session](const Json& args, app::CommandContext& context) -> Json {
        const std::string outputPath = app::stringArg(args, "outputPath");
        // A relative path would depend on the process's working directory, so it is refused.
        if (outputPath.empty() || !std::filesystem::path(outputPath).is_absolute())
          throw CommandFailure("invalid_argument", "Choose a full path for the EPUB file.");
        (void)app::grantedPathArg(session, args, "outputPath");
        // Json::value throws on anything but an object, so other argument types are replaced by
        // null first.
        auto selected = selectionFromJson(args.is_object() ? args.value("selection", Json()) : Json());
        if (!selected.selection) throw CommandFailure("invalid_argument", selected.error);
        // Created after the argument checks and held until the handler returns or throws, covering
        // both build and write.
        ExportSlot slot;

        auto source = bookSourceFromSession(session);
        if (!source) throw CommandFailure("no_project", "No project is open.");
        const bool approvedCover = session.read(
            [](const editing::EditorState& s) { return hasApprovedCover(s.projectSettings()); });
        BookBuild built = buildBookData(*source, *selected.selection, "ebook");
        if (!built.book) throw CommandFailure("export_failed", built.error);
        const BookData& book = *built.book;
        if (book.chapters.empty() && book.frontMatter.empty() && book.backMatter.empty())
          throw CommandFailure("nothing_selected", "Select at least one section to export.");
        // Only the warnings are moved out; book still refers into built, which must stay alive
        // until the export ends.
        std::vector<std::string> warnings = std::move(built.warnings);
        EpubOptions options = epubExportOptions(book, *source, approvedCover, warnings);
        // Cancellation is noticed at each progress call and leaves the export by exception. Step 3
        // of 12 reports 0.25, and a total of zero reports -1.
        options.progress = [&context](int current, int total, const std::string& label) {
          context.throwIfCancelled();
          if (context.progress) context.progress(total > 0 ? double(current) / total : -1.0, label);
        };
        EpubExport exported = exportEpub(book, options, outputPath);
        if (!exported.ok) throw CommandFailure("export_failed", exported.error);
        // Writer warnings follow those from the build and the cover.
        warnings.insert(warnings.end(), exported.warnings.begin(), exported.warnings.end());
        return Json{{"warnings", warnings}, {"fileName", std::filesystem::path(outputPath).filename().string()}};
      });
}

} // namespace folio::exporting
