/*
 * Drives the file and folder pickers against a scripted dialog host, so no real dialog opens. Each
 * test queues an answer, calls a picker, then checks three things: the path handed back, the
 * request the host was shown, and the directory that RecentProjects now remembers. That stored
 * directory is the state the tests share between calls, because it becomes the default path of a
 * later dialog. An answer has to be queued before the picker runs, since the host counts an empty
 * script as a failing dialog.
 */
#include "platform/pickers.h"
#include "platform/scripted_dialog_host.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using testing::ScratchDir;
using testing::writeBytes;
using Kind = ScriptedDialogHost::Kind;
namespace fs = std::filesystem;

class StoragePickers : public ::testing::Test {
protected:
  // Members are built in this order and each one uses those above it: the settings path needs the
  // scratch folder, recent needs settings, and pickers needs recent and the host.
  ScratchDir scratch;
  SettingsStore settings{scratch / "folioforge-settings.json"};
  RecentProjects recent{settings};
  ScriptedDialogHost dialogs;
  Pickers pickers{recent, &dialogs};

  // Returns a copy of the newest request. At least one dialog must have been shown, because back()
  // on an empty list is undefined.
  ScriptedDialogHost::Shown lastShown() { return dialogs.shown().back(); }
};

TEST_F(StoragePickers, ProjectDirectoryRemembersItsParentAndRecordsTheProject) {
  // Backslashes become slashes and the trailing one is dropped, so the answer is C:/Books/Novel
  // and the remembered parent is C:/Books, not C:/Books/Novel.
  dialogs.choose("C:\\Books\\Novel\\");
  EXPECT_EQ(pickers.openProjectDirectory(), "C:/Books/Novel");
  EXPECT_EQ(lastShown().kind, Kind::OpenDirectory);
  EXPECT_EQ(lastShown().request, (DialogRequest{"Select Project Directory", std::nullopt, {}}));
  EXPECT_EQ(recent.getLastProjectDirectory(), "C:/Books");
  EXPECT_EQ(recent.getLastProjectHandle(), "C:/Books/Novel");

  // The next dialog starts where the last one left off.
  dialogs.choose("/home/a/Books/Other");
  EXPECT_EQ(pickers.openProjectDirectory(), "/home/a/Books/Other");
  EXPECT_EQ(lastShown().request.defaultPath, "C:/Books");
  EXPECT_EQ(recent.getLastProjectDirectory(), "/home/a/Books");
}

TEST_F(StoragePickers, ContainerDirectoryRemembersItself) {
  recent.setLastProjectDirectory("/home/a");
  dialogs.choose("/home/a/Books/");
  EXPECT_EQ(pickers.openContainerDirectory(), "/home/a/Books");
  EXPECT_EQ(lastShown().request, (DialogRequest{"Select Project Location", "/home/a", {}}));
  // Unlike openProjectDirectory, which would have stored the parent /home/a, this picker stores
  // the chosen folder itself, because new projects are placed inside it.
  EXPECT_EQ(recent.getLastProjectDirectory(), "/home/a/Books");
  EXPECT_FALSE(recent.getLastProjectHandle().has_value()) << "a location is not a project";
}

TEST_F(StoragePickers, CancelAndFailureAnswerNothingAndRememberNothing) {
  dialogs.cancel();
  EXPECT_FALSE(pickers.openProjectDirectory().has_value());
  dialogs.fail("portal crashed");
  EXPECT_FALSE(pickers.openFilesForImport().has_value());
  dialogs.fail("portal crashed");
  EXPECT_FALSE(pickers.openResearchFile().has_value());
  // Nothing is queued at this point: the cancel and both failures were used up by the three calls
  // before it.
  EXPECT_FALSE(pickers.openImageFile().has_value()) << "no scripted answer is a failing dialog";
  EXPECT_FALSE(recent.getLastProjectDirectory().has_value());
  EXPECT_FALSE(recent.getLastImportDirectory().has_value());
  EXPECT_FALSE(recent.getLastProjectHandle().has_value());

  // Without a host argument there is nothing to show, and the picker answers nothing, just as for
  // a cancelled dialog.
  Pickers headless(recent);
  EXPECT_FALSE(headless.openContainerDirectory().has_value());
}

TEST_F(StoragePickers, FilesForImport) {
  dialogs.choose(std::vector<std::string>{"/imports/drafts/notes.txt"});
  EXPECT_THAT(pickers.openFilesForImport().value(), ElementsAre("/imports/drafts/notes.txt"));
  EXPECT_EQ(lastShown().kind, Kind::OpenFiles);
  EXPECT_EQ(lastShown().request,
            (DialogRequest{"Import Manuscript",
                           std::nullopt,
                           {{"Manuscripts", {"md", "markdown", "txt", "docx", "epub"}}}}));
  EXPECT_EQ(recent.getLastImportDirectory(), "/imports/drafts");

  // Two files from different folders: the first one decides what is remembered, so C:/In is stored
  // and C:/Other is not.
  dialogs.choose(std::vector<std::string>{"C:\\In\\a.docx", "C:\\Other\\b.md"});
  EXPECT_THAT(pickers.openFilesForImport().value(), ElementsAre("C:/In/a.docx", "C:/Other/b.md"));
  EXPECT_EQ(lastShown().request.defaultPath, "/imports/drafts");
  EXPECT_EQ(recent.getLastImportDirectory(), "C:/In");
}

TEST_F(StoragePickers, FolderForImportCollectsManuscriptsOnly) {
  const fs::path folder = scratch / "drafts";
  writeBytes(folder / "notes.txt", "n");
  writeBytes(folder / "draft.md", "d");
  // A hidden folder hides its content too: x.md has an accepted extension and a plain name, yet it
  // must not be listed.
  writeBytes(folder / ".hidden/x.md", "h");
  writeBytes(folder / ".secret.md", "s");
  // The upper-case extension must still match the lower-case filter entry docx.
  writeBytes(folder / "Part Two/chapter.DOCX", "c");
  writeBytes(folder / "b/book.epub", "e");
  writeBytes(folder / "Appendix.markdown", "a");
  writeBytes(folder / "image.png", "i");
  // The link points back at its own parent. Following it would list the same manuscripts again
  // under loop/, and the exact list below would fail.
  fs::create_directory_symlink(folder, folder / "loop");

  dialogs.choose(folder.string());
  auto files = pickers.openFolderForImport();
  ASSERT_TRUE(files.has_value());
  // A plain byte comparison would put "Part Two" ahead of "b" and "draft", since capitals have
  // lower codes.
  const std::string base = folder.string();
  // Locale-aware: case does not split the list into upper and lower halves.
  EXPECT_THAT(*files, ElementsAre(base + "/Appendix.markdown", base + "/b/book.epub",
                                  base + "/draft.md", base + "/Part Two/chapter.DOCX"));
  EXPECT_EQ(lastShown().request, (DialogRequest{"Import Folder", std::nullopt, {}}));
  // The parent of the chosen folder is remembered, so the next import dialog opens where its
  // sibling folders are visible.
  EXPECT_EQ(recent.getLastImportDirectory(), scratch.str());
}

TEST_F(StoragePickers, SingleFilePickersAndTheirFilters) {
  dialogs.choose("/art/star.svg");
  EXPECT_EQ(pickers.openImageFile(), "/art/star.svg");
  EXPECT_EQ(lastShown().kind, Kind::OpenFile);
  EXPECT_EQ(lastShown().request,
            (DialogRequest{"Import Ornament Image",
                           std::nullopt,
                           {{"Images", {"svg", "png", "jpg", "jpeg", "webp"}}}}));

  dialogs.choose("C:\\Research\\map.pdf");
  EXPECT_EQ(pickers.openResearchFile(), "C:/Research/map.pdf");
  // Binding to a member of the returned temporary keeps that whole temporary alive until the end
  // of the test, so the reference stays valid.
  const auto& filters = lastShown().request.filters;
  ASSERT_EQ(filters.size(), 5u);
  EXPECT_EQ(lastShown().request.title, "Add Research File");
  EXPECT_EQ(filters[0], (FileFilter{"All Supported",
                                    {"pdf", "png", "jpg", "jpeg", "webp", "gif", "svg", "html",
                                     "htm", "mhtml", "txt", "md", "rtf"}}));
  EXPECT_EQ(filters[1], (FileFilter{"PDF Documents", {"pdf"}}));
  EXPECT_EQ(filters[2], (FileFilter{"Images", {"png", "jpg", "jpeg", "webp", "gif", "svg"}}));
  EXPECT_EQ(filters[3], (FileFilter{"Web Archives", {"html", "htm", "mhtml"}}));
  EXPECT_EQ(filters[4], (FileFilter{"Text Files", {"txt", "md", "rtf"}}));
}

TEST_F(StoragePickers, ImportFolderAnswersTheFolderAndRemembersItsParent) {
  recent.setLastImportDirectory("/imports");
  dialogs.choose("/imports/drafts/");
  EXPECT_EQ(pickers.openImportFolder(), "/imports/drafts");
  EXPECT_EQ(lastShown().request, (DialogRequest{"Import Folder", "/imports", {}}));
  // The value equals the one set at the start because the parent of /imports/drafts is /imports;
  // storing the answer itself would show up here.
  EXPECT_EQ(recent.getLastImportDirectory(), "/imports");
  dialogs.cancel();
  EXPECT_FALSE(pickers.openImportFolder().has_value());
}

TEST_F(StoragePickers, ExportPathsCarryTheFormatsExtension) {
  recent.setLastProjectDirectory("/home/a/Books");
  struct Case {
    ExportFormat format;
    std::string suggestion;
    std::string title;
    FileFilter filter;
    std::string suggested;
    std::string typed;
    std::string answer;
  };
  // A suggestion without the extension gains it (my-book gives my-book.docx), while one that is a
  // path or only an extension becomes "untitled". A typed name is kept if it ends in the right
  // extension in either case (Draft.DOCX); otherwise the extension is appended, so b.zip.txt
  // becomes b.zip.txt.zip.
  const std::vector<Case> cases = {
      {ExportFormat::Pdf,
       "my-book.pdf",
       "Export PDF",
       {"PDF", {"pdf"}},
       "/home/a/Books/my-book.pdf",
       "/out/my-book.pdf",
       "/out/my-book.pdf"},
      {ExportFormat::Epub,
       "my-book.epub",
       "Export EPUB",
       {"EPUB", {"epub"}},
       "/home/a/Books/my-book.epub",
       "/out/final",
       "/out/final.epub"},
      {ExportFormat::Docx,
       "my-book",
       "Export Word Document",
       {"Word Document", {"docx"}},
       "/home/a/Books/my-book.docx",
       "/out/Draft.DOCX",
       "/out/Draft.DOCX"},
      {ExportFormat::Archive,
       "../../etc/passwd",
       "Export Project Archive",
       {"ZIP Archive", {"zip"}},
       "/home/a/Books/untitled.zip",
       "C:\\out\\b.zip.txt",
       "C:/out/b.zip.txt.zip"},
      {ExportFormat::Pdf,
       ".pdf",
       "Export PDF",
       {"PDF", {"pdf"}},
       "/home/a/Books/untitled.pdf",
       "/out/x.pdf",
       "/out/x.pdf"},
  };
  for (const Case& c : cases) {
    dialogs.choose(c.typed);
    EXPECT_EQ(pickers.chooseExportPath(c.format, c.suggestion), c.answer) << c.suggestion;
    EXPECT_EQ(lastShown().kind, Kind::SaveFile);
    EXPECT_EQ(lastShown().request, (DialogRequest{c.title, c.suggested, {c.filter}}))
        << c.suggestion;
  }
  dialogs.cancel();
  EXPECT_FALSE(pickers.chooseExportPath(ExportFormat::Pdf, "a.pdf").has_value());
  EXPECT_EQ(recent.getLastProjectDirectory(), "/home/a/Books") << "an export moves nothing";

  // Lookup by name is case-sensitive, so "PDF" finds no format although "docx" and "zip" do.
  EXPECT_EQ(exportFormatNamed("zip"), ExportFormat::Archive);
  EXPECT_EQ(exportFormatNamed("docx"), ExportFormat::Docx);
  EXPECT_FALSE(exportFormatNamed("PDF").has_value());
  EXPECT_STREQ(exportExtension(ExportFormat::Epub), "epub");
}

} // namespace
} // namespace folio::storage
