// Bad input: each damaged project loads what it can (or fails with one clear sentence), names
// the file or path at fault, never reads or writes outside the project, and keeps the previous
// files byte for byte through a later save and through `check --resave`.

#include "storage/project_check.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"
#include "storage_test_support.h"

#include "editing/editor_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <unistd.h>

namespace folio::storage {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

/// Every entry below `dir` (files with their bytes, folders and links by name).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by relative path, so two snapshots compare equal regardless of the order in which the
  // file system lists entries. The iterator does not descend into linked folders by default, so
  // such a link is one entry holding its target.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), dir).generic_string();
    // This test has to come first: is_regular_file follows links, so a link to a file would
    // otherwise be recorded with the bytes of its target.
    if (it->is_symlink())
      out[rel] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      out[rel] = readBytes(it->path());
    else
      out[rel] = "dir";
  }
  return out;
}

// Stands in the body of outside/secret.md. Finding it in loaded text proves that a path led the
// loader out of the project.
const char* kSecret = "SECRET OUTSIDE TEXT";

/// A valid project in <scratch>/book with one chapter "c" (scene 001--a.md) and one
/// front-matter section, beside <scratch>/outside holding a file that must never be read.
struct Fixture {
  ScratchDir scratch;
  fs::path book = scratch.path() / "book";
  fs::path outside = scratch.path() / "outside";

  Fixture() {
    // The front matter is well formed on purpose: if the loader did reach this file, it would load
    // as an ordinary scene and its text would be found.
    writeBytes(outside / "secret.md",
               std::string("---\nid: secret\ntitle: Secret\n---\n\n") + kSecret + "\n");
    // With its own _meta.yaml the outside folder looks like a complete chapter folder, so only the
    // path check can keep it out.
    writeBytes(outside / "_meta.yaml", "id: evil\ntitle: Evil\n");
    writeBytes(book / "content/body/c/_meta.yaml", "id: c1\ntitle: C\nstatus: draft\n");
    writeBytes(book / "content/body/c/001--a.md",
               "---\nid: s1\ntitle: A\nstatus: draft\nwordCount: 1\n---\n\nFirst.\n");
    writeBytes(book / "content/frontMatter/001--dedication.md",
               "---\nid: f1\ntype: dedication\ncategory: front\nwordCount: 1\n---\n\nFor you.\n");
    manifest(
        R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}]})",
        R"({"type": "dedication", "id": "f1", "file": "001--dedication.md"})");
  }

  // Rewrites project.json only. Both arguments are pasted between the list brackets as raw JSON,
  // so several entries need their own commas, and entries may name files that do not exist on
  // disk.
  void manifest(const std::string& body, const std::string& front) {
    writeBytes(book / "project.json",
               R"({"id": "p", "title": "T", "settings": {}, "structure": {"frontMatter": [)" +
                   front + R"(], "body": [)" + body + R"(], "backMatter": []}})");
  }
};

// One way to damage a valid project and what must come of it. A loadError of "*" asks for a failed
// load with some non-empty message, without fixing its wording. When loadError is set, named stays
// empty, because a failed load gives no report to search.
struct BadCase {
  std::string name;
  std::function<void(Fixture&)> damage;
  /// Empty: the load succeeds with a report; else the sentence the load fails with.
  std::string loadError;
  /// A path the report must name (unreadable, rejected or manifest problem), if any.
  std::string named;
};

// Files match by prefix, so naming a folder also accepts a problem with a file inside it:
// "content/body/linked" matches "content/body/linked/secret.md". Manifest problems are whole
// sentences, so there the path may stand anywhere.
bool reportNames(const LoadReport& r, const std::string& path) {
  for (const auto* list : {&r.unreadableFiles, &r.rejectedPaths}) {
    for (const FileProblem& p : *list) {
      // rfind with position 0 can only match at the start, which makes this a starts-with test.
      if (p.path.rfind(path, 0) == 0)
        return true;
    }
  }
  for (const std::string& m : r.manifestProblems) {
    if (m.find(path) != std::string::npos)
      return true;
  }
  return false;
}

// The same healthy chapter entry that the fixture writes. Cases that append a bad entry to it keep
// c1 loadable, which shows that one bad entry does not take its neighbours down.
const std::string kChapter =
    R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}]})";
const std::string kFront = R"({"type": "dedication", "id": "f1", "file": "001--dedication.md"})";

// Each damage function gets a fresh Fixture and changes only what its case is about. Expected
// paths are the parent folder plus the name exactly as the manifest gives it, without tidying:
// "/etc" below content/body is reported as "content/body//etc".
std::vector<BadCase> badCases() {
  return {
      {"malformed project.json",
       [](Fixture& f) { writeBytes(f.book / "project.json", "{\"id\": "); },
       "Could not read project.json: it is not valid JSON.", ""},
      {"project.json not an object",
       [](Fixture& f) { writeBytes(f.book / "project.json", "[1, 2]"); },
       "Could not read project.json: it is not a JSON object.", ""},
      {"project.json not UTF-8",
       [](Fixture& f) { writeBytes(f.book / "project.json", "{\"title\": \"\xC3\x28\"}"); }, "*",
       ""},
      {"missing project.json", [](Fixture& f) { fs::remove(f.book / "project.json"); }, "*", ""},
      {"malformed _meta.yaml",
       [](Fixture& f) {
         // The bracket opens a YAML list that is not closed before the end of the file.
         writeBytes(f.book / "content/body/c/_meta.yaml", "id: c1\ntitle: [oops\n");
       },
       "", "content/body/c/_meta.yaml"},
      {"_meta.yaml not UTF-8",
       [](Fixture& f) { writeBytes(f.book / "content/body/c/_meta.yaml", "title: \xFF\n"); }, "",
       "content/body/c/_meta.yaml"},
      {"malformed scene front matter",
       [](Fixture& f) {
         writeBytes(f.book / "content/body/c/001--a.md", "---\nid: s1\ntitle: 'open\n---\n\nx\n");
       },
       "", "content/body/c/001--a.md"},
      {"scene not UTF-8",
       [](Fixture& f) {
         // These three bytes encode the surrogate U+D800, which UTF-8 does not allow, although
         // they have the shape of a three-byte character.
         writeBytes(f.book / "content/body/c/001--a.md", "---\nid: s1\n---\n\n\xED\xA0\x80\n");
       },
       "", "content/body/c/001--a.md"},
      {"deeply nested front matter",
       [](Fixture& f) {
         // 50000 open brackets ask for 50000 nested lists. A parser that recurses for each level
         // could run out of stack, so this must end as a reported file, not as a crash.
         writeBytes(f.book / "content/body/c/001--a.md",
                    "---\nid: " + std::string(50000, '[') + "\n---\n\nx\n");
       },
       "", "content/body/c/001--a.md"},
      {"section not UTF-8",
       [](Fixture& f) {
         // An overlong two-byte form of "/", which strict UTF-8 decoding has to refuse.
         writeBytes(f.book / "content/frontMatter/001--dedication.md", "\xC0\xAF");
       },
       "", "content/frontMatter/001--dedication.md"},
      {"malformed character file",
       [](Fixture& f) { writeBytes(f.book / "reference/characters/anna.json", "{\"name\":"); }, "",
       "reference/characters/anna.json"},
      {"manifest names a missing folder",
       [](Fixture& f) {
         f.manifest(
             kChapter +
                 R"(, {"type": "chapter", "id": "c2", "dir": "gone", "children": [{"type": "scene", "id": "s2", "file": "001--x.md"}]})",
             kFront);
       },
       "", "content/body/gone/001--x.md"},
      {"manifest names a missing scene file",
       [](Fixture& f) {
         // The good scene s1 stays listed before the absent s9, so the chapter still has something
         // to load.
         f.manifest(
             R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}, {"type": "scene", "id": "s9", "file": "009--gone.md"}]})",
             kFront);
       },
       "", "content/body/c/009--gone.md"},
      {"chapter folder name with ..",
       [](Fixture& f) {
         f.manifest(
             kChapter +
                 R"(, {"type": "chapter", "id": "c2", "dir": "../outside", "children": [{"type": "scene", "id": "s2", "file": "secret.md"}]})",
             kFront);
       },
       "", "content/body/../outside"},
      {"absolute chapter folder name",
       [](Fixture& f) {
         f.manifest(kChapter +
                        R"(, {"type": "chapter", "id": "c2", "dir": "/etc", "children": []})",
                    kFront);
       },
       "", "content/body//etc"},
      {"scene file name with ..",
       [](Fixture& f) {
         f.manifest(
             R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}, {"type": "scene", "id": "s2", "file": "../../../outside/secret.md"}]})",
             kFront);
       },
       "", "content/body/c/../../../outside/secret.md"},
      {"section file name with ..",
       [](Fixture& f) {
         f.manifest(kChapter,
                    R"({"type": "dedication", "id": "f2", "file": "../../outside/secret.md"})");
       },
       "", "content/frontMatter/../../outside/secret.md"},
      {"dot-file chapter folder",
       [](Fixture& f) {
         // The folder really exists, so the report has to come from the leading dot in its name
         // and not from a failed lookup.
         fs::create_directories(f.book / "content/body/.hidden");
         f.manifest(kChapter +
                        R"(, {"type": "chapter", "id": "c2", "dir": ".hidden", "children": []})",
                    kFront);
       },
       "", "content/body/.hidden"},
      {"symlinked chapter folder",
       [](Fixture& f) {
         // The manifest name "linked" is harmless in itself, and the target holds a loadable
         // chapter. Only looking at the file type of the entry reveals that it leads outside.
         fs::create_directory_symlink(f.outside, f.book / "content/body/linked");
         f.manifest(
             kChapter +
                 R"(, {"type": "chapter", "id": "c2", "dir": "linked", "children": [{"type": "scene", "id": "s2", "file": "secret.md"}]})",
             kFront);
       },
       "", "content/body/linked"},
      {"symlinked scene file",
       [](Fixture& f) {
         fs::create_symlink(f.outside / "secret.md", f.book / "content/body/c/002--s.md");
         f.manifest(
             R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}, {"type": "scene", "id": "s2", "file": "002--s.md"}]})",
             kFront);
       },
       "", "content/body/c/002--s.md"},
      {"symlinked _unassigned folder",
       [](Fixture& f) {
         // The manifest is left alone here: the loader looks for _unassigned on its own, so that
         // folder needs the same link check as the listed ones.
         fs::create_directory_symlink(f.outside, f.book / "content/body/_unassigned");
       },
       "", "content/body/_unassigned"},
      {"structure.body is not a list",
       [](Fixture& f) {
         // An object where a list belongs. The chapter folder c stays on disk while no chapter
         // reaches memory, which is the state the save has to refuse further down.
         writeBytes(f.book / "project.json",
                    R"({"id": "p", "title": "T", "structure": {"body": {"oops": 1}}})");
       },
       "", "structure.body"},
  };
}

// Joins the text that a stray read would end up in, scene titles included, so that one search for
// kSecret covers it.
std::string loadedText(const editing::ProjectData& data) {
  std::string all;
  for (const auto& s : data.scenes)
    all += s.content + s.title;
  for (const auto& s : data.frontMatter)
    all += s.content;
  return all;
}

// Takes each case through load, check, check with resave, edit, save and second load, comparing
// the tree with the snapshot on the way. A failing ASSERT leaves the whole test, so later cases do
// not run; SCOPED_TRACE tells which case it was.
TEST(ProjectFormatBadInput, EachCaseIsReportedAndChangesNothing) {
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.damage(f);
    // Taken after the damage, so the damaged bytes themselves are what must survive.
    const auto before = snapshot(f.scratch.path());

    auto loaded = loadProjectFolder(f.book.string());
    if (!c.loadError.empty()) {
      ASSERT_FALSE(loaded.ok());
      if (c.loadError != "*") {
        EXPECT_EQ(loaded.error().message, c.loadError);
      }
      EXPECT_FALSE(loaded.error().message.empty());
    } else {
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      const LoadReport& report = loaded.value().report;
      EXPECT_FALSE(report.clean());
      EXPECT_TRUE(reportNames(report, c.named)) << "report does not name " << c.named;
      EXPECT_EQ(loadedText(loaded.value().data).find(kSecret), std::string::npos);
      // Every case but one must keep at least one chapter. With structure.body broken there is no
      // list to take chapters from.
      EXPECT_EQ(loaded.value().data.chapters.size() >= 1 ||
                    c.name == "structure.body is not a list",
                true);
    }
    EXPECT_EQ(snapshot(f.scratch.path()), before) << "the load wrote something";

    // Resaving is refused while the project has problems: the exit code is 1 and the tree is
    // unchanged in both modes.
    for (bool resave : {false, true}) {
      CheckResult check = checkProject(f.book.string(), resave);
      EXPECT_EQ(check.exitCode, 1) << check.report.dump(2);
      EXPECT_EQ(check.report["ok"], false);
      EXPECT_EQ(snapshot(f.scratch.path()), before) << "check wrote something";
    }

    // A load that failed leaves no project to edit or save, so these cases end here.
    if (!loaded)
      continue;
    // The author keeps working and saves: every damaged file is still there, unchanged.
    editing::EditorState state;
    ASSERT_TRUE(state.loadProject(loaded.value().data).ok());
    // Marking every scene dirty and editing every chapter gives the save a reason to rewrite each
    // loaded record, which is when it could overwrite or remove a damaged file.
    for (const model::Scene& s : state.manuscript().scenes)
      (void)state.markSceneDirty(s.id);
    for (const model::Chapter& ch : state.manuscript().chapters) {
      (void)state.updateChapter(ch.id, {{"synopsis", "Edited."}});
    }
    SaveReport saved = saveProject(loaded.value().folder, state);
    if (c.name == "structure.body is not a list") {
      // Nothing in memory while a chapter folder exists: the empty-state guard refuses.
      EXPECT_FALSE(saved.ok());
    } else {
      EXPECT_TRUE(saved.ok()) << saved.error->message;
    }
    const auto after = snapshot(f.scratch.path());
    // Records that loaded may change, since they were edited above. Everything else from before
    // the save must still exist with the same bytes, including links and their targets.
    for (const auto& [path, bytes] : before) {
      if (path == "book/project.json" || path.find("_meta.yaml") != std::string::npos ||
          path == "book/content/body/c/001--a.md") {
        continue; // records that loaded are saved again
      }
      ASSERT_TRUE(after.count(path)) << path << " was removed";
      EXPECT_EQ(after.at(path), bytes) << path << " was changed";
    }
    // Looks only for new entries under outside/. A change to secret.md is caught by the loop
    // before this one.
    for (const auto& [path, bytes] : after) {
      EXPECT_EQ(path.rfind("outside", 0) == 0 && !before.count(path), false)
          << path << " written outside";
    }
    // The loop above skips _meta.yaml files and 001--a.md even when one of them is the damaged
    // file, so that file is compared here. Some cases name a path with no entry in the snapshot,
    // such as "structure.body", hence the count first.
    if (!c.named.empty() && before.count("book/" + c.named)) {
      EXPECT_EQ(after.at("book/" + c.named), before.at("book/" + c.named));
    }
    if (saved.ok()) {
      // The entry that did not load is still in the manifest, so the next open tries it again.
      auto again = loadProjectFolder(f.book.string());
      ASSERT_TRUE(again.ok());
      EXPECT_TRUE(reportNames(again.value().report, c.named)) << "second open lost " << c.named;
    }
  }
}

// Two files lose all permissions. The rest of the project must load and save around them, and both
// must load normally once they can be read again.
TEST(ProjectFormatBadInput, AnUnreadableFileIsReportedAndKept) {
  Fixture f;
  writeBytes(f.book / "content/body/c/002--b.md", "---\nid: s2\ntitle: B\n---\n\nSecond.\n");
  f.manifest(
      R"({"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}, {"type": "scene", "id": "s2", "file": "002--b.md"}]})",
      kFront);
  for (const auto& e : fs::recursive_directory_iterator(f.book)) {
    // Giving files to another user takes root rights on Linux, so the test fails here when run as
    // an ordinary user.
    ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
  }
  // The iterator yields only what lies below the book folder, so the folder itself is handed over
  // separately.
  ASSERT_EQ(::chown(f.book.c_str(), 65534, 65534), 0);
  // Root may read a file whatever its mode, so these modes only bite inside the unprivileged run
  // that follows.
  fs::permissions(f.book / "content/body/c/002--b.md", fs::perms::none);
  fs::permissions(f.book / "content/frontMatter/001--dedication.md", fs::perms::none);

  // The outcome comes back as one string, so the problems, the save result and the exit code are
  // all compared by a single check outside.
  const std::string answer = testing::runUnprivileged([&] {
    auto loaded = loadProjectFolder(f.book.string());
    if (!loaded)
      return "load failed: " + loaded.error().message;
    std::string out;
    for (const FileProblem& p : loaded.value().report.unreadableFiles)
      out += p.path + "|" + p.message + "\n";
    editing::EditorState state;
    (void)state.loadProject(loaded.value().data);
    (void)state.updateScene("s1", {{"title", "B"}}); // wants 001--b.md; fine
    (void)state.reorderScenes("s1", "s1");
    SaveReport saved = saveProject(loaded.value().folder, state);
    out += saved.ok() ? "saved" : "save failed: " + saved.error->message;
    // The save succeeds, yet the check still answers 1, because both files remain unreadable. That
    // gives the closing "saved|1".
    out += "|" + std::to_string(checkProject(f.book.string(), true).exitCode);
    return out;
  });
  EXPECT_EQ(answer,
            "content/body/c/002--b.md|Failed to load scene file: c/002--b.md (Permission denied)\n"
            "content/frontMatter/001--dedication.md|Failed to load section file: "
            "frontMatter/001--dedication.md (Permission denied)\n"
            "saved|1");
  fs::permissions(f.book / "content/body/c/002--b.md", fs::perms(0644));
  fs::permissions(f.book / "content/frontMatter/001--dedication.md", fs::perms(0644));
  // The save knew of these files only by name and had no content for them, so their original bytes
  // must still be there.
  EXPECT_EQ(readBytes(f.book / "content/body/c/002--b.md"),
            "---\nid: s2\ntitle: B\n---\n\nSecond.\n");
  EXPECT_EQ(readBytes(f.book / "content/frontMatter/001--dedication.md"),
            "---\nid: f1\ntype: dedication\ncategory: front\nwordCount: 1\n---\n\nFor you.\n");
  // Readable again, both load.
  auto loaded = loadProjectFolder(f.book.string());
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded.value().report.clean());
  EXPECT_EQ(loaded.value().data.scenes.size(), 2u);
  EXPECT_EQ(loaded.value().data.frontMatter.size(), 1u);
}

} // namespace
} // namespace folio::storage
