#include "app/commands/storage_commands.h"

#include "storage/asset_url.h"
#include "storage/chapter_bundle.h"
#include "storage/file_system.h"
#include "storage/paths.h"
#include "storage/temp_sweep.h"
#include "storage/transaction.h"

namespace folio::storage {

using app::Affinity;
using app::CommandContext;
using app::CommandFailure;
using app::Json;

namespace {

template <class T> T unwrap(Result<T> result) {
  if (!result) throw CommandFailure(result.error().code, result.error().message);
  return std::move(result).value();
}

void unwrap(Status status) {
  if (!status) throw CommandFailure(status.error().code, status.error().message);
}

Json optionalString(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json optionalList(const std::optional<std::vector<std::string>>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string projectDirArg(const Json& args) { return app::stringArg(args, "projectDir"); }
std::string pathArg(const Json& args) { return app::stringArg(args, "path"); }

std::string keyArg(const Json& args) {
  std::string key = app::stringArg(args, "key");
  if (key.empty())
    throw CommandFailure("invalid_argument", "The argument \"key\" must not be empty.");
  return key;
}

std::string bytesArg(const Json& args) {
  auto bytes = decodeBase64(app::stringArg(args, "bytes"));
  if (!bytes)
    throw CommandFailure("invalid_argument", "The argument \"bytes\" must be base64 text.");
  return *bytes;
}

} // namespace

StorageServices::StorageServices(const std::filesystem::path& dataDirectory,
                                 SettingsOptions options, DialogHost* dialogs)
    : settings_(dataDirectory / settingsFileName(), options), recent_(settings_),
      pickers_(recent_, dialogs) {}

void registerStorageCommands(app::Dispatcher& d, StorageServices& services) {
  // The chapter bundle answers its own tagged errors: the kind is the code.
  d.add("read_chapter_bundle", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    auto outcome = readChapterBundle(app::stringArg(args, "projectPath"),
                                     app::stringArg(args, "chapterDirname"));
    if (auto* error = std::get_if<ChapterBundleError>(&outcome))
      throw CommandFailure(error->kind, error->message(), error->toJson());
    return std::get<ChapterBundle>(outcome).toJson();
  });

  // Project-relative files.
  d.add("fileSystem.readFile", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    return unwrap(readFile(projectDirArg(args), pathArg(args)));
  });
  d.add("fileSystem.writeFile", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    unwrap(writeFile(projectDirArg(args), pathArg(args), app::stringArg(args, "content")));
    return nullptr;
  });
  d.add("fileSystem.readBinaryFile", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          return encodeBase64(unwrap(readBinaryFile(projectDirArg(args), pathArg(args))));
        });
  d.add("fileSystem.writeBinaryFile", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          unwrap(writeBinaryFile(projectDirArg(args), pathArg(args), bytesArg(args)));
          return nullptr;
        });
  d.add("fileSystem.fileExists", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    return unwrap(fileExists(projectDirArg(args), pathArg(args)));
  });
  d.add("fileSystem.ensureDirectory", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          unwrap(ensureDirectory(projectDirArg(args), pathArg(args)));
          return nullptr;
        });
  d.add("fileSystem.listDirectory", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          return unwrap(listDirectory(projectDirArg(args), pathArg(args)));
        });
  d.add("fileSystem.listSubdirectories", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          return unwrap(listSubdirectories(projectDirArg(args), pathArg(args)));
        });
  d.add("fileSystem.listDirectories", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          return unwrap(listDirectories(projectDirArg(args), pathArg(args)));
        });
  d.add("fileSystem.deleteFile", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    unwrap(deleteFile(projectDirArg(args), pathArg(args)));
    return nullptr;
  });
  d.add("fileSystem.deleteDirectory", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          unwrap(deleteDirectory(projectDirArg(args), pathArg(args)));
          return nullptr;
        });
  d.add("fileSystem.renameEntry", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    unwrap(renameEntry(projectDirArg(args), app::stringArg(args, "oldPath"),
                       app::stringArg(args, "newPath")));
    return nullptr;
  });
  d.add("fileSystem.readProjectJson", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          return Json(unwrap(readProjectJson(projectDirArg(args))));
        });
  d.add("fileSystem.writeProjectJson", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          const Json& project = app::requireArg(args, "project");
          if (!project.is_object())
            throw CommandFailure("invalid_argument", "The argument \"project\" must be an object.");
          unwrap(writeProjectJson(projectDirArg(args), OrderedJson(project)));
          return nullptr;
        });
  d.add("fileSystem.getAssetUrl", Affinity::Session, [](const Json& args, CommandContext&) -> Json {
    return unwrap(getAssetUrl(projectDirArg(args), pathArg(args)));
  });

  // Absolute paths that only read or create a folder.
  d.add("fileSystem.directoryExists", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json { return directoryExists(pathArg(args)); });
  d.add("fileSystem.createProjectDirectory", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          return unwrap(services.recentProjects().createProjectDirectory(pathArg(args)));
        });

  // Transactions and the sweep.
  d.add("fileSystem.beginTransaction", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          auto it = args.find("metadata");
          OrderedJson metadata = it == args.end() ? OrderedJson::object() : OrderedJson(*it);
          if (!metadata.is_object() && !metadata.is_null()) {
            throw CommandFailure("invalid_argument",
                                 "The argument \"metadata\" must be an object.");
          }
          unwrap(beginTransaction(projectDirArg(args), metadata));
          return nullptr;
        });
  d.add("fileSystem.endTransaction", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          unwrap(endTransaction(projectDirArg(args)));
          return nullptr;
        });
  d.add("fileSystem.readInterruptedTransaction", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          auto marker = readInterruptedTransaction(projectDirArg(args));
          return marker ? Json(*marker) : Json(nullptr);
        });
  d.add("fileSystem.clearInterruptedTransaction", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          unwrap(clearInterruptedTransaction(projectDirArg(args)));
          return nullptr;
        });
  d.add("fileSystem.cleanupStaleTempFiles", Affinity::Session,
        [](const Json& args, CommandContext&) -> Json {
          std::optional<std::vector<std::string>> subdirs;
          if (auto it = args.find("scanSubdirs"); it != args.end() && !it->is_null()) {
            if (!it->is_array())
              throw CommandFailure("invalid_argument",
                                   "The argument \"scanSubdirs\" must be a list.");
            subdirs.emplace();
            for (const auto& sub : *it) {
              if (!sub.is_string()) {
                throw CommandFailure("invalid_argument",
                                     "The argument \"scanSubdirs\" must list folder paths.");
              }
              subdirs->push_back(sub.get<std::string>());
            }
          }
          return cleanupStaleTempFiles(projectDirArg(args), subdirs);
        });

  // Recent projects and the folders last used.
  d.add("fileSystem.getRecentProjects", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          Json out = Json::array();
          for (const auto& project : services.recentProjects().getRecentProjects())
            out.push_back(Json(project.toJson()));
          return out;
        });
  d.add("fileSystem.removeRecentProject", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          services.recentProjects().removeRecentProject(pathArg(args));
          return nullptr;
        });
  d.add("fileSystem.updateRecentProjectTitle", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          services.recentProjects().updateRecentProjectTitle(pathArg(args),
                                                             app::stringArg(args, "title"));
          return nullptr;
        });
  d.add("fileSystem.getLastProjectHandle", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.recentProjects().getLastProjectHandle());
        });
  d.add("fileSystem.reopenProject", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          return optionalString(services.recentProjects().reopenProject(pathArg(args)));
        });
  d.add("fileSystem.reopenLastProject", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.recentProjects().reopenLastProject());
        });
  d.add("fileSystem.getLastProjectDirectory", Affinity::Session,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.recentProjects().getLastProjectDirectory());
        });

  // Pickers: native dialogs belong to the GUI thread.
  d.add("fileSystem.openProjectDirectory", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openProjectDirectory());
        });
  d.add("fileSystem.openContainerDirectory", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openContainerDirectory());
        });
  d.add("fileSystem.openFilesForImport", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalList(services.pickers().openFilesForImport());
        });
  d.add("fileSystem.openFolderForImport", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalList(services.pickers().openFolderForImport());
        });
  d.add("fileSystem.openImageFile", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openImageFile());
        });
  d.add("fileSystem.openArchiveFile", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openArchiveFile());
        });
  d.add("fileSystem.openRestoreLocation", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openRestoreLocation());
        });
  d.add("fileSystem.openBackupDirectory", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openBackupDirectory());
        });
  d.add("fileSystem.openResearchFile", Affinity::Gui,
        [&services](const Json&, CommandContext&) -> Json {
          return optionalString(services.pickers().openResearchFile());
        });

  // The settings store.
  d.add("settings.get", Affinity::Session, [&services](const Json& args, CommandContext&) -> Json {
    auto value = services.settings().get(keyArg(args));
    return value ? Json(*value) : Json(nullptr);
  });
  d.add("settings.set", Affinity::Session, [&services](const Json& args, CommandContext&) -> Json {
    std::string key = keyArg(args);
    auto it = args.find("value");
    if (it == args.end())
      throw CommandFailure("invalid_argument", "The argument \"value\" is missing.");
    services.settings().set(key, OrderedJson(*it));
    return nullptr;
  });
  d.add("settings.remove", Affinity::Session,
        [&services](const Json& args, CommandContext&) -> Json {
          return services.settings().remove(keyArg(args));
        });
}

} // namespace folio::storage
