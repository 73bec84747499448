// Process entry: the desktop window, browser mode, and the command line.

#include "app/application.h"
#include "app/bridge.h"
#include "app/commands/storage_commands.h"
#include "browser_server.h"
#include "cli.h"
#include "core_services.h"
#include "crash_handler.h"
#include "deep_link.h"
#include "host_paths.h"
#include "main_window.h"
#include "platform/data_directory.h"
#include "qt_dialog_host.h"
#include "scheme_handler.h"
#include "single_instance.h"
#include "webchannel_transport.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QWebEngineProfile>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace folio;

// A connected socket pair: the handler writes to end 1 and the event loop watches end 0. It has
// file scope because a signal handler receives no context pointer.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  char byte = 1;
  // Only async-signal-safe work here; the event loop reads the pipe.
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

/// SIGINT and SIGTERM end the event loop cleanly, so the bridge finishes its work.
void quitOnSignals(QCoreApplication& app) {
  // If the pair cannot be made, no handler is installed and both signals keep the behaviour they
  // had.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    // One byte is taken per wake-up. The exit call only asks the loop to stop, so the code after
    // exec() still runs its teardown.
    char byte;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

/// Opens the project in `folder` before any page connects, so the page's first look at the core
/// finds it open. Nothing else runs commands yet, so running this one here cannot race the
/// session thread. The folder was named on the command line, which is the author's own choice, so
/// it counts as chosen with a picker. False, with the reason on standard error, when it cannot be
/// opened.
bool openStartupProject(app::Application& application, storage::StorageServices& storage,
                        const std::string& folder) {
  if (folder.empty())
    return true;
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(folder, ec);
  // Normalising works on the text alone and does not follow symbolic links: `drafts/../novel`
  // started from /work becomes /work/novel. If no absolute path can be formed, the text is used as
  // typed. The grant and the command below get this same string.
  const std::string shown = ec ? folder : path.lexically_normal().string();
  storage.grants().grant(shown, storage::GrantScope::Exact);
  const app::CommandResult result =
      application.dispatcher().dispatch("persistenceStore.openProject", {{"path", shown}});
  // The command can succeed and still answer something other than true; that counts as not opened,
  // and the message then gives no reason.
  if (result.ok() && result.value() == true)
    return true;
  std::cerr << "The project in " << folder << " could not be opened"
            << (result.ok() ? std::string(".") : ": " + result.error().message) << '\n';
  return false;
}

/// The crash handler follows the native switch; a report an earlier run left goes out now.
void startCrashReporting(app::Application& application, host::CoreServices& core) {
  const std::filesystem::path data = core.storage.settings().file().parent_path();
  host::installCrashHandler(data);
  application.onNativeTelemetryChanged([](bool enabled) { host::setCrashCaptureEnabled(enabled); });
  host::setCrashCaptureEnabled(application.nativeTelemetryEnabled());
  host::sendPendingCrashReport(core.telemetry, data);
}

// Runs browser mode until the event loop ends. The server takes the HostFace role that the window
// has on the desktop, and no dialog host is set here. Returns 1 when the project or the port
// cannot be opened, else the loop's exit code.
int runServe(int argc, char** argv, quint16 port, const std::string& projectFolder) {
  QCoreApplication qtApp(argc, argv);
  QCoreApplication::setApplicationName(app::kProductName);
  QCoreApplication::setApplicationVersion(app::kVersion);
  quitOnSignals(qtApp);

  app::Application application;
  host::CoreServices core(application);
  startCrashReporting(application, core);
  app::Bridge bridge(application.dispatcher(), application.events(), host::postToQtThread);
  host::BrowserServer server(application, bridge, host::uiDirectory(), host::resourceDirectory());
  host::registerHostCommands(application, server);
  host::registerNotebookHostCommands(application, core.session, server);
  // Opened before listen, so no page can connect while the project is still loading.
  if (!openStartupProject(application, core.storage, projectFolder)) {
    bridge.shutdown();
    core.finish();
    return 1;
  }

  QString error;
  if (!server.listen(port, &error)) {
    std::cerr << "Folioforge could not listen on 127.0.0.1:" << port << ": " << error.toStdString()
              << '\n';
    return 1;
  }
  if (!QDir(host::uiDirectory()).exists("index.html")) {
    std::cerr << "The built interface is missing from " << host::uiDirectory().toStdString()
              << "; build it with scripts/build.\n";
  }
  // std::endl flushes, so the address appears before exec() blocks even when output goes to a
  // pipe.
  std::cout << "Folioforge is running at " << server.url().toStdString() << std::endl;
  const int code = qtApp.exec();
  bridge.shutdown();
  core.finish();
  return code;
}

// Picks the links out of a mixed argument list and logs what became of each. With no pending state
// passed, even a complete callback ends as NoPendingSignIn.
void handleDeepLinks(const QStringList& arguments) {
  for (const QString& arg : arguments) {
    if (!arg.startsWith("folioforge:", Qt::CaseInsensitive))
      continue;
    // No account service is configured in this build, so no sign-in can be pending.
    const auto decision = host::decideDeepLink(arg, std::nullopt);
    std::cerr << host::describeDeepLink(decision).toStdString() << '\n';
  }
}

int runDesktop(int argc, char** argv, const std::string& projectFolder) {
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    // Chromium refuses to start its sandbox as root.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // The scheme and the shared-context attribute must be in place before the QApplication is built,
  // because Qt needs them while starting up.
  host::registerAppScheme();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(app::kProductName);
  QApplication::setApplicationDisplayName(app::kProductName);
  QApplication::setApplicationVersion(app::kVersion);
  QApplication::setOrganizationDomain("folioforge.app");
  QApplication::setDesktopFileName("folioforge");
  quitOnSignals(qtApp);

  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  host::SingleInstance instance(host::dataDirectory());
  // Claimed before the core is built, so a second start leaves without setting up storage or a
  // window.
  if (instance.claim(arguments) == host::SingleInstance::Outcome::NotifiedRunningInstance) {
    return 0;
  }

  app::Application application;
  host::CoreServices core(application);
  startCrashReporting(application, core);
  app::Bridge bridge(application.dispatcher(), application.events(), host::postToQtThread);

  // The profile has no parent and is deleted by hand below, since it must outlive the window's
  // page.
  auto* profile = new QWebEngineProfile(QStringLiteral("folioforge"));
  profile->setPersistentStoragePath(QDir(host::dataDirectory()).filePath("webengine"));
  profile->setCachePath(QDir(host::dataDirectory()).filePath("webengine-cache"));
  profile->installUrlSchemeHandler(
      host::kSchemeName, new host::SchemeHandler(host::uiDirectory(), host::resourceDirectory(),
                                                 application.events(), profile));

  auto window = std::make_unique<host::MainWindow>(application, bridge, profile);
  host::registerHostCommands(application, *window);
  host::registerNotebookHostCommands(application, core.session, *window);
  host::QtDialogHost dialogs(window.get());
  core.storage.setDialogHost(&dialogs);
  if (!openStartupProject(application, core.storage, projectFolder)) {
    bridge.shutdown();
    core.storage.setDialogHost(nullptr);
    window.reset();
    delete profile;
    core.finish();
    return 1;
  }
  // The window is the connection's context, so the connection ends with it and the lambda cannot
  // run after window.reset().
  QObject::connect(&instance, &host::SingleInstance::activated, window.get(),
                   [&window](const QStringList& args) {
                     window->bringToFront();
                     handleDeepLinks(args);
                   });
  window->applyInitialSize();
  window->loadUi();
  // A link that started this process is handled here; one given to a later start arrives through
  // activated.
  handleDeepLinks(arguments);

  const int code = qtApp.exec();
  // The teardown order matters: the bridge shuts down while the window and dialogs still exist,
  // then the storage drops its pointer to the dialog host, whose window goes next. The core
  // finishes last.
  bridge.shutdown();
  core.storage.setDialogHost(nullptr);
  window.reset(); // the page goes before its profile
  delete profile;
  core.finish();
  return code;
}

// Looks only at the environment and opens no connection. QT_QPA_PLATFORM counts because a platform
// such as offscreen needs no display server.
bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

// Picks the mode from the first argument: version, help and command-line commands return first,
// then serve, then the desktop. Exit code 2 marks wrong usage here.
int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--version" || first == "-v") {
    std::cout << folio::app::kProductName << ' ' << folio::app::kVersion << '\n';
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << folio::host::helpText();
    return 0;
  }
  if (folio::host::isCliCommand(first)) {
    return folio::host::runCli(first, std::vector<std::string>(argv + 2, argv + argc), std::cout,
                               std::cerr);
  }
  if (first == "serve") {
    long port = 0;
    std::string projectFolder;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      // An option given last without its value fails this test and is reported as unknown.
      if (arg == "--project" && i + 1 < argc) {
        projectFolder = argv[++i];
      } else if (arg == "--port" && i + 1 < argc) {
        char* end = nullptr;
        port = std::strtol(argv[++i], &end, 10);
        // `80x` stops at the x and is refused; a number too large for long is clamped by strtol
        // and fails the upper bound. The later cast to quint16 therefore loses nothing.
        if (*end != '\0' || port < 0 || port > 65535) {
          std::cerr << "The port must be a number from 0 to 65535.\n";
          return 2;
        }
      } else {
        std::cerr << "Unknown option \"" << arg << "\" for serve. Run folioforge --help.\n";
        return 2;
      }
    }
    return runServe(argc, argv, static_cast<quint16>(port), projectFolder);
  }
  std::string projectFolder;
  if (first == "open") {
    if (argc != 3) {
      std::cerr << "Usage: folioforge open DIR\n";
      return 2;
    }
    projectFolder = argv[2];
  }
  // Links and dash options pass this test: runDesktop handles the links, and the options reach
  // QApplication through argv.
  if (!first.empty() && first != "open" && first.rfind("folioforge:", 0) != 0 &&
      first.rfind("-", 0) != 0) {
    std::cerr << "Unknown command \"" << first << "\". Run folioforge --help.\n";
    return 2;
  }
  if (!hasDisplay()) {
    std::cerr << "No display was found, so Folioforge starts in browser mode.\n";
    // Port 0 by socket convention lets the system choose a free one; runServe prints the resulting
    // address.
    return runServe(argc, argv, 0, projectFolder);
  }
  return runDesktop(argc, argv, projectFolder);
}
