// `export … --verify`, the help text, and `serve --project DIR`: the check's sentences and exit
// status on a real project, the help drawn from the export table, and a browser-mode start that
// has the project open before the page asks.

#include "cli_run.h"
#include "qt_app.h"

#include "../storage/storage_test_support.h"
#include "export/export_pipeline.h"
#include "import/readers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QProcess>
#include <QWebSocket>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using folio::storage::testing::ScratchDir;

using folio::host::testing::cli;
using folio::host::testing::CliRun;

class CliVerify : public ::testing::Test {
protected:
  // Points the program at the resources and fonts of the source and build trees. The final 0
  // leaves a variable alone if it is already set, so the environment can choose other folders.
  static void SetUpTestSuite() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
    ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  }
  void SetUp() override {
    fs::copy(FOLIO_FIXTURES_DIR "/project_format/complete", project, fs::copy_options::recursive);
  }

  ScratchDir scratch;
  // Declared after scratch because its initialiser needs the scratch path.
  const fs::path project = scratch.path() / "book";
};

TEST_F(CliVerify, EachFormatReadBackHoldsEveryWord) {
  // Pairs the name given on the command line, also used as file extension, with the name the
  // report prints.
  const std::vector<std::pair<std::string, std::string>> formats = {
      {"pdf", "PDF"}, {"epub", "EPUB"}, {"docx", "DOCX"}};
  for (const auto& [format, shown] : formats) {
    // The formats share the same checks, so the trace is what tells which of them failed.
    SCOPED_TRACE(format);
    const fs::path output = scratch.path() / ("book." + format);
    const CliRun run = cli(
        "export", {project.string(), "--format", format, "--output", output.string(), "--verify"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // The newline in front requires the sentence to start a line of its own. The fixture's 56
    // words must be found in each format alike.
    EXPECT_NE(run.out.find("\nEvery one of the book's 56 words is in the " + shown + ".\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(output));
  }
}

TEST_F(CliVerify, WithoutTheOptionNothingIsChecked) {
  const fs::path output = scratch.path() / "book.epub";
  const CliRun run =
      cli("export", {project.string(), "--format", "epub", "--output", output.string()});
  EXPECT_EQ(run.code, 0) << run.err;
  // The verification sentence contains "words", so its absence shows that the check did not run.
  EXPECT_EQ(run.out.find("words"), std::string::npos) << run.out;
}

TEST(CliHelp, NamesEveryFaceAndTheExportTablesFormats) {
  const std::string help = folio::host::helpText();
  // Fixes the order of the names as well, since the help line below spells out the same string.
  EXPECT_EQ(folio::host::exportFormatNames(), "pdf|docx|epub");
  for (const char* line : {"  open DIR ", "  serve [--port N] [--project DIR]\n",
                           "  export DIR --format pdf|docx|epub --output FILE [--verify]\n",
                           "--verify reads the written file back"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  // The unknown format is turned down as a usage error, although "x" is no project either.
  const CliRun run = cli("export", {"x", "--format", "odt", "--output", "y"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("--format pdf|docx|epub --output FILE [--verify]"), std::string::npos)
      << run.err;
}

TEST(CliHelp, ComesFromTheCommandWriterAndReaderTables) {
  const std::string help = folio::host::helpText();
  const std::vector<std::string> commands = folio::host::cliCommandNames();
  // These names must be present, but the table may hold more; the loop below covers whatever it
  // holds.
  for (const char* name : {"open", "serve", "archive", "restore", "import", "export", "check"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << name;
  for (const std::string& name : commands) {
    EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
    // Each command's usage is the table's, in help and in its own usage message alike.
    const std::string usage = folio::host::usageText(name);
    // Asserted because the slice below counts on this prefix.
    ASSERT_EQ(usage.rfind("Usage: folioforge " + name + " ", 0), 0u) << usage;
    // Cuts out the first usage line without its 18-character prefix "Usage: folioforge ". The
    // second argument of substr is a length, hence the subtraction: a newline at position 40
    // leaves 22 characters. With no newline the length is huge and substr stops at the end of the
    // text.
    EXPECT_NE(help.find(usage.substr(std::string("Usage: folioforge ").size(),
                                     usage.find('\n') - std::string("Usage: folioforge ").size())),
              std::string::npos)
        << name;
  }
  for (const char* format : {"pdf", "epub", "docx"})
    EXPECT_NE(folio::exporting::findExportWriter(format), nullptr) << format;
  // Walks the tables themselves, so a new writer or import format has to show up in the help too.
  for (const folio::exporting::ExportWriter& writer : folio::exporting::exportWriters())
    EXPECT_NE(help.find(writer.name), std::string::npos) << writer.name;
  const auto& imports = folio::importing::importFormats();
  ASSERT_GE(imports.size(), 4u);
  for (const folio::importing::ImportFormat& format : imports)
    EXPECT_NE(help.find(format.name), std::string::npos) << format.name;
  EXPECT_NE(help.find("(Markdown, text, DOCX, EPUB)"), std::string::npos) << help;
  EXPECT_EQ(folio::host::usageText("no-such-command"), "");
}

/// `folioforge serve --project DIR`, its bridge asked for the persistence state.
nlohmann::json persistenceAfterServe(const std::vector<QString>& extra, const fs::path& data,
                                     QString* stderrText) {
  // Comes first because the socket's signals below need a running Qt application. The function
  // then starts the built program, reads the page address from its output, asks one question over
  // the bridge and stops it. The result stays null if no address was printed or no answer came, so
  // callers check for an object and show the error text.
  qtApp();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A data folder of its own keeps the run apart from the user's settings and from other runs.
  env.insert("FOLIOFORGE_DATA_DIR", QString::fromStdString(data.string()));
  process.setProcessEnvironment(env);
  // Port 0 lets the system choose a free port, so the real one has to be read from the printed
  // address.
  QStringList args = {"serve", "--port", "0"};
  for (const QString& arg : extra)
    args << arg;
  process.start(FOLIO_BUILD_DIR "/bin/folioforge", args);
  QString url;
  // Ends when an address is found or the process has stopped, so a failed start does not use up
  // the full 20 seconds.
  spinUntil(
      [&] {
        process.waitForReadyRead(50);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const int at = out.indexOf("http://");
        if (at >= 0)
          url = out.mid(at).trimmed();
        return !url.isEmpty() || process.state() == QProcess::NotRunning;
      },
      20000);
  nlohmann::json state;
  if (!url.isEmpty()) {
    const QUrl page(url);
    // Takes everything after the first equals sign of the query: "k=abc" gives "abc".
    const QString token = page.query().section('=', 1);
    QWebSocket ws(QStringLiteral("http://127.0.0.1:%1").arg(page.port()));
    bool connected = false;
    QObject::connect(&ws, &QWebSocket::connected, [&] { connected = true; });
    QStringList messages;
    QObject::connect(&ws, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { messages << m; });
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/bridge?token=%2").arg(page.port()).arg(token)));
    spinUntil([&] { return connected; });
    ws.sendTextMessage(
        R"({"type":"request","id":"1","command":"persistenceStore.getState","args":{}})");
    // Other messages may arrive on the same socket, so the wait looks for the reply with the
    // request's id.
    spinUntil([&] {
      for (const QString& m : messages)
        if (m.contains("\"id\":\"1\""))
          return true;
      return false;
    });
    for (const QString& m : messages) {
      // The false turns parse exceptions off; text that is not JSON gives a discarded value, which
      // fails the object test and is skipped.
      const auto message = nlohmann::json::parse(m.toStdString(), nullptr, false);
      if (message.is_object() && message.value("id", "") == "1")
        state = message["result"];
    }
  }
  // Asks the program to stop and gives it up to ten seconds before its error output is collected.
  if (process.state() != QProcess::NotRunning) {
    process.terminate();
    process.waitForFinished(10000);
  }
  *stderrText = QString::fromUtf8(process.readAllStandardError());
  return state;
}

TEST_F(CliVerify, ServeWithAProjectHasItOpenBeforeThePageAsks) {
  QString err;
  const nlohmann::json state = persistenceAfterServe(
      {"--project", QString::fromStdString(project.string())}, scratch.path() / "data", &err);
  ASSERT_TRUE(state.is_object()) << err.toStdString();
  // Compared with the canonical path because the temporary directory may be reached through a
  // symbolic link.
  EXPECT_EQ(state.value("projectHandle", nlohmann::json()), fs::canonical(project).string())
      << state.dump();

  QString none;
  // The control run: without the option no project is open. It gets a second data folder so that
  // nothing saved by the first run can carry over.
  const nlohmann::json closed = persistenceAfterServe({}, scratch.path() / "data2", &none);
  ASSERT_TRUE(closed.is_object()) << none.toStdString();
  EXPECT_TRUE(closed.value("projectHandle", nlohmann::json()).is_null()) << closed.dump();
}

TEST_F(CliVerify, ServeWithAFolderThatHoldsNoProjectSaysSoAndStops) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FOLIOFORGE_DATA_DIR", QString::fromStdString((scratch.path() / "data").string()));
  process.setProcessEnvironment(env);
  const fs::path empty = scratch.path() / "empty";
  // The folder exists but is empty, so the failure comes from the missing project and not from a
  // bad path.
  fs::create_directories(empty);
  process.start(FOLIO_BUILD_DIR "/bin/folioforge",
                {"serve", "--port", "0", "--project", QString::fromStdString(empty.string())});
  // The test never asks the process to stop; serve has to end by itself instead of waiting for a
  // page.
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 1);
  const std::string err = process.readAllStandardError().toStdString();
  EXPECT_NE(err.find("The project in " + empty.string() + " could not be opened"),
            std::string::npos)
      << err;
}

} // namespace
