/*
 * Runs SVG text through sanitizeSvg and checkLibrarySvg and compares the answers with tables of
 * expected results. Accepted markup is compared with the whole rewritten text, refused markup by
 * its error code and closing full stop, and library drawings by the number of problems found. Two
 * further tests build large input in code, one nested too deeply and one too long. The cases share
 * no state, so their order does not matter.
 */
#include "design/svg.h"

#include <gtest/gtest.h>

namespace folio::design {
namespace {

constexpr const char* kOpen = R"x(<svg xmlns="http://www.w3.org/2000/svg">)x";

// The tables write markup as raw strings with the delimiter x, because a value such as url(#g)
// followed by a quote contains the two characters that would end a plain raw string.
struct Clean {
  const char* input;
  // Compared as exact text, so attribute order and the short form of empty elements count. A root
  // without xmlns is expected to gain it.
  const char* output;
};
class SvgSanitising : public ::testing::TestWithParam<Clean> {};

TEST_P(SvgSanitising, KeepsTheDrawingAndDropsTheRest) {
  auto r = sanitizeSvg(GetParam().input);
  // Must stop the test here, since the next line reads a value that a refused result does not
  // have.
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), GetParam().output);
}

// A dropped element takes its children with it: in the third case the path inside the link goes
// too, which leaves the root empty and written as a single self-closing tag.
INSTANTIATE_TEST_SUITE_P(
    Svg, SvgSanitising,
    ::testing::Values(
        Clean{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48"><path d="M0 0L4 4" fill="currentColor"/></svg>)x",
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48"><path d="M0 0L4 4" fill="currentColor"/></svg>)x"},
        // Scripts, event attributes, styles and embedded documents go.
        Clean{
            R"x(<svg onload="alert(1)"><script>alert(1)</script><style>*{}</style><circle r="2" onclick="x()" style="fill:url(http://e/x)"/><foreignObject><div/></foreignObject></svg>)x",
            R"x(<svg xmlns="http://www.w3.org/2000/svg"><circle r="2"/></svg>)x"},
        // Links and images go, whatever the namespace prefix.
        Clean{
            R"x(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><a href="javascript:x()"><path d="M0 0"/></a><image xlink:href="http://e/x.png"/><use href="#a"/></svg>)x",
            R"x(<svg xmlns="http://www.w3.org/2000/svg"/>)x"},
        // References inside the drawing stay; outside ones go.
        Clean{
            R"x(<svg><defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs><rect width="2" height="2" fill="url(#g)"/><rect fill="url(http://e/#g)" width="1"/></svg>)x",
            R"x(<svg xmlns="http://www.w3.org/2000/svg"><defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs><rect width="2" height="2" fill="url(#g)"/><rect width="1"/></svg>)x"},
        // Editor metadata, comments, declarations and text are dropped; entities are re-escaped.
        Clean{
            R"x(<?xml version="1.0"?><!-- made by hand --><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"><svg xmlns:ink="urn:x"><ink:namedview/><title>Leaf &amp; vine</title><g transform="translate(1 2)"><path d="M0 0" data-x="&quot;"/></g>text</svg>)x",
            R"x(<svg xmlns="http://www.w3.org/2000/svg"><g transform="translate(1 2)"><path d="M0 0"/></g></svg>)x"},
        // A nested svg and a data: value are not kept.
        Clean{R"x(<svg><svg><path d="M1 1"/></svg><path d="M2 2" fill="data:x"/></svg>)x",
              R"x(<svg xmlns="http://www.w3.org/2000/svg"><path d="M2 2"/></svg>)x"}));

class SvgRefused : public ::testing::TestWithParam<const char*> {};
TEST_P(SvgRefused, WithOneSentence) {
  auto r = sanitizeSvg(GetParam());
  ASSERT_FALSE(r.ok()) << GetParam();
  EXPECT_EQ(r.error().code, "invalid_svg");
  // back() needs a non-empty string, so a refusal must carry a message as well as a code.
  EXPECT_EQ(r.error().message.back(), '.');
}
// A missing namespace is accepted by the table above, but a wrong one is refused here. Likewise a
// document type alone is accepted there, while the one below declares entities and uses one.
INSTANTIATE_TEST_SUITE_P(
    Svg, SvgRefused,
    ::testing::Values(
        "", "not markup", "<svg><path></svg>", "<svg>", "<html><body/></html>",
        R"x(<svg xmlns="http://www.w3.org/1999/xhtml"/>)x", "<svg a=1/>", R"x(<svg a="1" a="2"/>)x",
        R"x(<svg><path d="&unknown;"/></svg>)x", R"x(<svg/><svg/>)x",
        // Entities declared in a document type are never expanded.
        R"x(<!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><svg><path d="&b;"/></svg>)x"));

// A plain TEST can reuse this suite name because the parameterised suite is registered as
// Svg/SvgSanitising.
TEST(SvgSanitising, DeepNestingIsRefusedNotRecursedWithoutEnd) {
  std::string deep = kOpen;
  for (int i = 0; i < 5000; ++i)
    deep += "<g>";
  // Closes all 5000 groups, so the markup is well formed and a missing end tag cannot be what
  // causes the refusal.
  for (int i = 0; i < 5000; ++i)
    deep += "</g>";
  deep += "</svg>";
  EXPECT_FALSE(sanitizeSvg(deep).ok());
}

TEST(SvgSanitising, OversizedMarkupIsRefused) {
  // The spaces alone fill the limit, and the 40 characters of the start tag and 6 of the end tag
  // take the text 46 bytes over it.
  std::string big = kOpen + std::string(kMaxSvgBytes, ' ') + "</svg>";
  EXPECT_FALSE(sanitizeSvg(big).ok());
}

struct Rules {
  const char* svg;
  std::size_t problems;
};
class LibraryRules : public ::testing::TestWithParam<Rules> {};
TEST_P(LibraryRules, CountBrokenRules) {
  auto problems = checkLibrarySvg(GetParam().svg);
  // Prints the first problem to explain a wrong count; the empty check keeps problems[0] from
  // being read when there is none.
  EXPECT_EQ(problems.size(), GetParam().problems) << GetParam().svg << "\n"
                                                  << (problems.empty() ? "" : problems[0]);
}
// Stricter than the sanitiser: a missing xmlns, which sanitizeSvg fills in, counts as a problem
// here. Problems add up within a drawing, so the path with an id and a fixed colour expects 2,
// while markup that cannot be parsed expects 1.
INSTANTIATE_TEST_SUITE_P(
    Svg, LibraryRules,
    ::testing::Values(
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48"><path d="M0 0" fill="none" stroke="currentColor"/><circle r="1" fill="currentColor"/></svg>)x",
            0},
        Rules{R"x(<svg width="48" height="48" viewBox="0 0 48 48"/>)x", 1},
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="48.5" height="48" viewBox="0 0 48 48"/>)x",
            1},
        Rules{R"x(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48"/>)x", 1},
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4" viewBox="0 0 4 4"><text>A</text></svg>)x",
            2},
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4" viewBox="0 0 4 4"><path id="p" d="M0 0" fill="#000"/></svg>)x",
            2},
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4" viewBox="0 0 4 4"><image href="x.png"/></svg>)x",
            2},
        Rules{
            R"x(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4" viewBox="0 0 4 4"><path style="fill:red" d="M0 0" fill="url(#g)"/></svg>)x",
            2},
        Rules{"<svg><path></svg>", 1}));

} // namespace
} // namespace folio::design
