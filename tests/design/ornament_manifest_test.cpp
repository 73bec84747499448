// The shipped library against its rules: ids, names and metadata of every entry, every file
// well-formed by xmllint and within the SVG rules, and every file drawn by Chromium with ink and
// unlike every other at 32 px.

#include "design/ornament_library.h"
#include "design/svg.h"
#include "test_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace folio::design {
namespace {

namespace fs = std::filesystem;

// The entries are in manifest order, and the folder holds one SVG file per entry, named after its
// id.
struct Generated {
  std::vector<OrnamentDefinition> entries;
  fs::path folder;
};

// Parses the manifest once for all tests in this file. It reads the JSON directly and not through
// OrnamentLibrary, so the checks apply to the shipped data itself.
const Generated& generated() {
  static Generated g = [] {
    Generated out;
    out.folder = testing::resources() / "ornaments" / "generated";
    std::ifstream in(testing::resources() / "ornaments" / "manifest.json");
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // reports as a test failure.
    Json manifest = Json::parse(in, nullptr, false);
    EXPECT_FALSE(manifest.is_discarded());
    for (const Json& e : manifest.value("ornaments", Json::array())) {
      auto parsed = ornamentFromJson(e);
      // An entry that does not parse is reported with its JSON and left out, so the file count
      // compared later will no longer match either.
      EXPECT_TRUE(parsed.ok()) << e.dump();
      if (parsed.ok())
        out.entries.push_back(parsed.value());
    }
    return out;
  }();
  return g;
}

// Binary mode keeps the bytes as stored, so the sizes added up later are true file sizes. A file
// that cannot be opened gives an empty string and no error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Derives the display name from the id. Dashes and underscores become spaces, the first character
// of each word is raised and the rest lowered, so knot-1-023 becomes "Knot 1 023" and inner
// capitals are lost.
std::string expectedName(const std::string& id) {
  std::string out;
  bool start = true;
  for (char c : id) {
    if (c == '-' || c == '_') {
      out += ' ';
      start = true;
    } else {
      // The cast is needed because toupper and tolower are undefined for negative values, which a
      // plain char can hold.
      out += start ? char(std::toupper(static_cast<unsigned char>(c)))
                   : char(std::tolower(static_cast<unsigned char>(c)));
      start = false;
    }
  }
  return out;
}

// "{set}-{NNN}" or "{set}-{n}-{NNN}": letters, an optional subset number, three digits.
bool isLibraryIdForm(const std::string& id) {
  // Splits at every dash and keeps empty pieces: knot-1-023 gives knot, 1 and 023, while knot-001-
  // gives knot, 001 and an empty last piece that fails the length check.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dash; (dash = id.find('-', start)) != std::string::npos; start = dash + 1)
    parts.push_back(id.substr(start, dash - start));
  parts.push_back(id.substr(start));
  // The empty test matters because all_of is true for an empty range, and knot--001 would
  // otherwise pass with its empty middle piece. The int parameter type also selects the plain C
  // overload of isalpha and isdigit.
  auto all = [](const std::string& s, int (*pred)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [pred](char c) {
      return pred(static_cast<unsigned char>(c)) != 0;
    });
  };
  // Also protects the access to parts[1] in the final line.
  if (parts.size() < 2 || parts.size() > 3)
    return false;
  if (!all(parts.front(), std::isalpha) || parts.back().size() != 3 ||
      !all(parts.back(), std::isdigit))
    return false;
  return parts.size() == 2 || all(parts[1], std::isdigit);
}

bool hasTool(const char* path) { return fs::exists(path); }

// Returns what the command writes to standard output. The status is the one from pclose, where 0
// means a clean exit, or -1 if the pipe could not be opened.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  std::array<char, 4096> buf{};
  // Reads until fread returns 0, before pclose waits for the process. Closing earlier could cut
  // the command off while it is still writing.
  while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe))
    out.append(buf.data(), n);
  status = pclose(pipe);
  return out;
}

TEST(OrnamentManifest, EntriesFollowTheLibraryRules) {
  const auto& g = generated();
  // Stops on a short or unreadable manifest, which would otherwise let the loop below pass with
  // little or nothing to check.
  ASSERT_GE(g.entries.size(), 500u);
  // A generated ornament with a new preview glyph needs that glyph added here.
  const std::set<std::string> glyphs{"◆", "❆", "❧", "❀", "✿", "┘", "─", "✦", "❦",
                                     "◇", "✤", "⌘", "☽", "✝", "·", "⚔", "☠", "❤"};
  std::set<std::string> genres;
  for (const auto& genre : ornamentGenres())
    genres.insert(std::string(genre.id));
  std::set<std::string> seen;
  auto lib = OrnamentLibrary::load(testing::resources());
  ASSERT_TRUE(lib.ok());
  std::set<std::string> builtinIds;
  for (const auto& b : (lib.value())->builtins())
    builtinIds.insert(b.id);
  // A set drops duplicates, so a smaller set means that an id occurs twice, be it within the
  // generated part or between it and the hand-made ornaments.
  EXPECT_EQ(builtinIds.size(), (lib.value())->builtins().size()) << "ids repeat across the library";
  for (const OrnamentDefinition& o : g.entries) {
    SCOPED_TRACE(o.id);
    EXPECT_TRUE(seen.insert(o.id).second) << "repeated id";
    EXPECT_TRUE(isLibraryIdForm(o.id));
    EXPECT_EQ(o.name, expectedName(o.id));
    EXPECT_EQ(o.type, "svg");
    // The markup stays in the file, so an entry must not carry any itself.
    EXPECT_FALSE(o.value.has_value());
    EXPECT_TRUE(glyphs.count(o.previewText)) << o.previewText;
    EXPECT_FALSE(getOrnamentCategories(o).empty());
    for (const std::string& genre : o.genre)
      EXPECT_TRUE(genres.count(genre)) << genre;
    EXPECT_EQ(o.defaultSize, 1.0);
    EXPECT_EQ(o.defaultSpacingAbove, "18pt");
    EXPECT_EQ(o.defaultSpacingBelow, "18pt");
    EXPECT_TRUE(fs::exists(g.folder / (o.id + ".svg")));
  }
  // Tests the two helpers above, so that a mistake in them does not quietly weaken the checks on
  // the manifest.
  EXPECT_EQ(expectedName("NewYears-001"), "Newyears 001");
  for (const char* good : {"NewYears-001", "knot-1-023"})
    EXPECT_TRUE(isLibraryIdForm(good)) << good;
  for (const char* bad : {"knot-1-23", "knot--001", "1-001", "knot-a-001", "knot-001-", "knot"})
    EXPECT_FALSE(isLibraryIdForm(bad)) << bad;
  // Nothing in the folder that the manifest does not list.
  std::size_t files = 0;
  for (const auto& f : fs::directory_iterator(g.folder))
    files += f.path().extension() == ".svg";
  // The ids are unique and each has its file, as checked above, so equal counts leave no room for
  // an unlisted SVG.
  EXPECT_EQ(files, g.entries.size());
}

TEST(OrnamentManifest, EveryFileKeepsTheSvgRules) {
  const auto& g = generated();
  std::size_t bytes = 0;
  for (const OrnamentDefinition& o : g.entries) {
    std::string svg = readFile(g.folder / (o.id + ".svg"));
    bytes += svg.size();
    auto problems = checkLibrarySvg(svg);
    EXPECT_TRUE(problems.empty()) << o.id << ": " << (problems.empty() ? "" : problems.front());
  }
  // The limit is for all files together: 5 MiB, or 5,242,880 bytes.
  EXPECT_LT(bytes, 5u * 1024 * 1024);
  auto lib = OrnamentLibrary::load(testing::resources());
  ASSERT_TRUE(lib.ok());
  // Built-ins with inline markup must keep the same rules. Generated ones have no value and are
  // passed over, since their files were checked above.
  for (const OrnamentDefinition& o : (lib.value())->builtins())
    if (o.type == "svg" && o.value) {
      auto problems = checkLibrarySvg(*o.value);
      EXPECT_TRUE(problems.empty()) << o.id << ": " << (problems.empty() ? "" : problems.front());
    }
}

TEST(OrnamentManifest, EveryFilePassesXmllint) {
  if (!hasTool("/usr/bin/xmllint"))
    GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils).";
  const auto& g = generated();
  // Changing into the folder first lets the command use short file names, and one process checks
  // all of them.
  std::string command = "cd '" + g.folder.string() + "' && /usr/bin/xmllint --noout";
  for (const OrnamentDefinition& o : g.entries)
    command += " '" + o.id + ".svg'";
  int status = 0;
  // Error output is merged into standard output because run only captures the latter.
  std::string out = run(command + " 2>&1", status);
  EXPECT_EQ(status, 0) << out;
  // Catches warnings too, which can be printed even when the exit status is 0.
  EXPECT_TRUE(out.empty()) << out;
}

// One page draws every file into a canvas the way a browser shows it, counts its ink, and
// compares each with every earlier one at 32 px.
TEST(OrnamentManifest, ChromiumDrawsEveryFileWithInkAndNoTwoAlike) {
  if (!hasTool("/usr/bin/chromium"))
    GTEST_SKIP() << "Chromium is not installed.";
  const auto& g = generated();
  // The process id keeps test runs that overlap on one machine out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("folio-ornaments-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ostringstream page;
  page << "<!doctype html><html><body><pre id=out>running</pre><script>\nconst items=[\n";
  for (const OrnamentDefinition& o : g.entries) {
    std::string svg = readFile(g.folder / (o.id + ".svg"));
    // Dumping as JSON gives quoted and escaped strings that JavaScript can read as they are,
    // whatever quotes or line breaks the markup contains.
    page << "[" << Json(o.id).dump() << "," << Json(svg).dump() << "],\n";
  }
  // Each image is scaled by its longer side and centred, so 64 by 32 becomes 32 by 16 at offset 8
  // from the top. Ink is the sum of the pixels' opacity from 0 to 1, out of 1024, and less than 4
  // counts as empty. Two drawings are alike when their summed difference is under 8 percent of the
  // larger ink: with ink 100, a difference of 6 is reported and 10 is not.
  page << R"(];
const S=32;
function draw(svg){return new Promise(res=>{const img=new Image();img.onload=()=>{
  const c=document.createElement('canvas');c.width=S;c.height=S;const x=c.getContext('2d');
  const k=S/Math.max(img.naturalWidth,img.naturalHeight);const w=img.naturalWidth*k,h=img.naturalHeight*k;
  x.drawImage(img,(S-w)/2,(S-h)/2,w,h);const d=x.getImageData(0,0,S,S).data;const a=new Float32Array(S*S);
  for(let i=0;i<S*S;i++)a[i]=d[i*4+3]/255;res(a);};img.onerror=()=>res(null);
  img.src='data:image/svg+xml;charset=utf-8,'+encodeURIComponent(svg);});}
(async()=>{const rs=[];const lines=[];for(const [id,svg] of items){const a=await draw(svg);
  if(!a){lines.push('FAILED '+id);rs.push(null);continue;}let ink=0;for(const v of a)ink+=v;
  if(ink<4)lines.push('EMPTY '+id);rs.push([id,a,ink]);}
  for(let i=0;i<rs.length;i++){if(!rs[i])continue;for(let j=0;j<i;j++){if(!rs[j])continue;
    let d=0;const A=rs[i][1],B=rs[j][1];for(let k=0;k<S*S;k++)d+=Math.abs(A[k]-B[k]);
    if(d/Math.max(rs[i][2],rs[j][2])<0.08)lines.push('ALIKE '+rs[i][0]+' '+rs[j][0]);}}
  lines.push('DONE '+rs.filter(r=>r).length);document.getElementById('out').textContent=lines.join('\n');})();
</script></body></html>)";
  // The temporary stream closes at the end of this statement, so the page is fully written before
  // the browser opens it.
  std::ofstream(dir / "check.html") << page.str();
  int status = 0;
  std::string dom = run(std::string(hasTool("/usr/bin/timeout") ? "/usr/bin/timeout 300 " : "") +
                            "/usr/bin/chromium --headless --no-sandbox --disable-gpu "
                            "--virtual-time-budget=60000 --dump-dom 'file://" +
                            (dir / "check.html").string() + "' 2>/dev/null",
                        status);
  // Removed before the first ASSERT, which would leave the function and the folder behind.
  fs::remove_all(dir);
  ASSERT_EQ(status, 0);
  // The page is written with an unquoted id, and the browser's dump adds the quotes. Cutting out
  // this element matters because the script text itself contains the words EMPTY, FAILED and
  // ALIKE.
  std::size_t start = dom.find("<pre id=\"out\">");
  ASSERT_NE(start, std::string::npos) << dom.substr(0, 500);
  std::string out = dom.substr(start, dom.find("</pre>", start) - start);
  // The count appears only when the script has run to its end, so a page cut short fails here and
  // does not pass for lack of complaints.
  EXPECT_NE(out.find("DONE " + std::to_string(g.entries.size())), std::string::npos) << out;
  EXPECT_EQ(out.find("EMPTY"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
  EXPECT_EQ(out.find("ALIKE"), std::string::npos) << out;
}

} // namespace
} // namespace folio::design
