// Broken language-model answers of 200 KB to 2 MB, one file per failure kind and size, and the
// time extraction takes on each. `generate DIR` writes the corpus (each answer with the value
// it should give beside it); `time DIR` reads it back and prints one line per file:
//   <file> <bytes> <median ms per call> <recovered 0|1> <strategy>
// "Recovered" means the extracted value equals the intended one.

#include "ai/extraction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using OJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

/// How strings and punctuation are written for one failure kind.
struct Style {
  // The defaults write ordinary JSON, so a failure kind sets only what it breaks. Keys have their
  // own quotes so that they can go wrong while the string values stay right.
  std::string open = "\"", close = "\"", keyOpen = "\"", keyClose = "\"";
  bool trailingCommas = false;
  bool invisible = false;
};

struct Scene {
  std::string synopsis;
  std::vector<std::string> characters;
  int tension = 1;
  std::vector<std::string> beats;
  std::string note;
};

const char* const kWords[] = {"rain",    "door",    "letter", "harbour", "silence", "caf\u00e9",
                              "morning", "lantern", "road",   "winter",  "promise", "na\u00efve"};
const char* const kNames[] = {"Mara", "Tom\u00e1s", "Ines", "Bo", "Ada", "Kwame"};

// Takes the remainder of the raw generator output, whose sequence the C++ standard fixes, instead
// of a library distribution, whose results may differ between implementations. The same seed
// therefore gives the same words everywhere.
std::string sentence(std::mt19937& rng, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i)
      s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s + ".";
}

// Adds scenes until the estimated size reaches the target, so the last one may overshoot it, and a
// target of 0 gives an empty list.
std::vector<Scene> scenes(std::size_t targetBytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Scene> out;
  std::size_t bytes = 0;
  while (bytes < targetBytes) {
    Scene s;
    s.synopsis = sentence(rng, 25);
    // Names are drawn independently, so one may appear twice in a scene; the expected value keeps
    // the repeat.
    for (int i = 0; i < 3; ++i)
      s.characters.push_back(kNames[rng() % std::size(kNames)]);
    s.tension = static_cast<int>(rng() % 10) + 1;
    for (int i = 0; i < 4; ++i)
      s.beats.push_back(sentence(rng, 8));
    s.note = sentence(rng, 12);
    // An estimate: the synopsis and note are measured and the rest counts as a fixed 310 bytes. A
    // synopsis of 150 and a note of 75 add 535. The written files are therefore only near their
    // nominal size.
    bytes += 40 + s.synopsis.size() + s.note.size() + 4 * 60 + 30;
    out.push_back(std::move(s));
  }
  return out;
}

// The keys stand in the order in which write() emits them. ordered_json keeps insertion order and
// compares members in that order, so a change to one function needs the same change in the other.
OJson expectedOf(const std::vector<Scene>& list) {
  OJson arr = OJson::array();
  for (const Scene& s : list)
    arr.push_back(OJson{{"synopsis", s.synopsis},
                        {"characters_present", s.characters},
                        {"tension_level", s.tension},
                        {"narrative_beats", s.beats},
                        {"note", s.note}});
  return OJson{{"scenes", arr}};
}

/// Writes the value the way a model that gets one thing wrong would.
std::string write(const std::vector<Scene>& list, const Style& st) {
  std::string o;
  // The zero-width space goes after colons and between beats, outside the quotes, so the intended
  // value stays the same.
  const std::string zw = st.invisible ? "\u200b" : "";
  // Nothing is escaped here: a quote, line break or backslash inside a scene's text reaches the
  // output as it is. The kinds that put such characters into the scenes depend on this.
  auto str = [&](const std::string& v) { o += st.open + v + st.close; };
  auto key = [&](const char* k) { o += st.keyOpen + k + st.keyClose + ":" + zw + " "; };
  auto tc = [&] { o += st.trailingCommas ? "," : ""; };
  o += (st.invisible ? "\ufeff" : "");
  o += "{";
  key("scenes");
  o += "[\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Scene& s = list[i];
    o += "  {";
    key("synopsis");
    str(s.synopsis);
    o += ", ";
    key("characters_present");
    o += "[";
    for (std::size_t c = 0; c < s.characters.size(); ++c) {
      if (c)
        o += ", ";
      str(s.characters[c]);
    }
    tc();
    o += "], ";
    key("tension_level");
    o += std::to_string(s.tension) + ", ";
    key("narrative_beats");
    o += "[";
    for (std::size_t c = 0; c < s.beats.size(); ++c) {
      if (c)
        o += ", " + zw;
      str(s.beats[c]);
    }
    tc();
    o += "], ";
    key("note");
    str(s.note);
    tc();
    o += "}";
    // Without trailing commas this only separates scenes; with them the last scene gets a comma
    // too, as tc() does for the inner lists, the note and the outer object.
    if (i + 1 < list.size() || st.trailingCommas)
      o += ",";
    o += "\n";
  }
  o += "]";
  tc();
  o += "}";
  return o;
}

// make takes the scenes by value so it can alter its own copy, and answers the broken text first
// and the value it should yield second.
struct Kind {
  const char* name;
  std::function<std::pair<std::string, OJson>(std::vector<Scene>)> make;
};

std::vector<Kind> kinds() {
  return {
      {"fence",
       [](std::vector<Scene> l) {
         // The default Style leaves the JSON itself intact; only the fence and the sentences
         // around it are in the way.
         return std::make_pair("Here is the analysis you asked for:\n```json\n" + write(l, {}) +
                                   "\n```\nLet me know if you need anything else.",
                               expectedOf(l));
       }},
      {"prose",
       [](std::vector<Scene> l) {
         return std::make_pair("Sure! " + write(l, {}) + " I hope this helps.", expectedOf(l));
       }},
      {"trailing_commas",
       [](std::vector<Scene> l) {
         Style st;
         st.trailingCommas = true;
         return std::make_pair(write(l, st), expectedOf(l));
       }},
      {"curly_quotes",
       [](std::vector<Scene> l) {
         Style st;
         st.open = st.keyOpen = "\u201c";
         st.close = st.keyClose = "\u201d";
         return std::make_pair(write(l, st), expectedOf(l));
       }},
      {"interior_quotes",
       [](std::vector<Scene> l) {
         for (Scene& s : l)
           s.note = "She said \"wait\" and " + s.note;
         // Taken after the notes were changed, so the recovered value must contain the quotation
         // marks around "wait".
         OJson expected = expectedOf(l);
         std::string text = write(l, {});
         // Written raw, as models do, instead of escaped.
         std::string raw;
         for (std::size_t i = 0; i < text.size(); ++i) {
           if (text.compare(i, 2, "\\\"") == 0) {
             raw += '"';
             ++i;
           } else {
             raw += text[i];
           }
         }
         return std::make_pair(raw, expected);
       }},
      {"raw_newlines",
       [](std::vector<Scene> l) {
         for (Scene& s : l)
           s.synopsis = "First line.\nSecond line: " + s.synopsis;
         // Taken after the change as well, so the line break belongs to the expected synopsis.
         OJson expected = expectedOf(l);
         std::string text = write(l, {});
         std::string raw;
         for (std::size_t i = 0; i < text.size(); ++i) {
           if (text.compare(i, 2, "\\n") == 0) {
             raw += '\n';
             ++i;
           } else {
             raw += text[i];
           }
         }
         return std::make_pair(raw, expected);
       }},
      {"mismatched_bracket",
       [](std::vector<Scene> l) {
         std::string text = write(l, {});
         // The first scene's list of characters is closed with a brace.
         const std::size_t at = text.find("], \"tension_level\"");
         // The search finds the first scene, because write() puts the tension level right after
         // the characters. It needs at least one scene and exactly this spacing, since the result
         // of find is used as an index unchecked.
         text[at] = '}';
         return std::make_pair(text, expectedOf(l));
       }},
      {"single_quotes",
       [](std::vector<Scene> l) {
         Style st;
         // Only the keys change; string values keep their double quotes.
         st.keyOpen = st.keyClose = "'";
         return std::make_pair(write(l, st), expectedOf(l));
       }},
      {"invisible_characters",
       [](std::vector<Scene> l) {
         Style st;
         st.invisible = true;
         return std::make_pair(write(l, st), expectedOf(l));
       }},
      {"invalid_escapes",
       [](std::vector<Scene> l) {
         // Copied before the scenes change, because text and value differ here: the answer
         // contains `path \qdata`, where \q is no JSON escape, and the expected note reads `path
         // qdata`, without the backslash.
         OJson expected = expectedOf(l);
         for (auto& s : expected["scenes"])
           s["note"] = "path qdata " + s["note"].get<std::string>();
         for (Scene& s : l)
           s.note = "path \\qdata " + s.note;
         return std::make_pair(write(l, {}), expected);
       }},
  };
}

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int generate(const fs::path& dir) {
  fs::create_directories(dir);
  const std::size_t sizes[] = {200 * 1024, 500 * 1024, 1024 * 1024, 2 * 1024 * 1024};
  // Each file takes the next seed, 1 to 40 for ten kinds in four sizes. Inserting or reordering a
  // kind shifts the seeds after it and so changes the content of those files.
  unsigned seed = 1;
  for (const Kind& k : kinds()) {
    for (std::size_t size : sizes) {
      auto [text, expected] = k.make(scenes(size, seed++));
      const std::string base = std::string(k.name) + "_" + std::to_string(size / 1024) + "k";
      std::ofstream(dir / (base + ".txt"), std::ios::binary) << text;
      // The extension of this name is ".json", so the ".txt" filter in timeAll passes over it.
      std::ofstream(dir / (base + ".expected.json"), std::ios::binary) << expected.dump();
    }
  }
  return 0;
}

int timeAll(const fs::path& dir, double minSeconds) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".txt")
      files.push_back(e.path());
  // Directory iteration has no defined order; sorting keeps the output lines comparable between
  // runs.
  std::sort(files.begin(), files.end());
  // Drops the warnings handed to the sink, so they do not get between the result lines.
  folio::ai::setAIWarningSink([](std::string_view) {});
  for (const fs::path& f : files) {
    const std::string text = readAll(f);
    fs::path expectedPath = f;
    // Replaces just ".txt": fence_200k.txt leads to fence_200k.expected.json. If that file is
    // missing, parsing the empty text throws.
    expectedPath.replace_extension(".expected.json");
    const OJson expected = OJson::parse(readAll(expectedPath));
    std::vector<double> ms;
    folio::ai::Extraction x;
    const auto begin = std::chrono::steady_clock::now();
    // Runs at least 3 times, then until minSeconds have passed or 200 calls are made. With 0.5 s,
    // a call of 300 ms stops after 3, and one of 1 ms stops at 200, after about 0.2 s.
    do {
      const auto t0 = std::chrono::steady_clock::now();
      x = folio::ai::extractJSONWithDiagnostics(text);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    } while (ms.size() < 3 || (std::chrono::steady_clock::now() - begin <
                                   std::chrono::duration<double>(minSeconds) &&
                               ms.size() < 200));
    std::sort(ms.begin(), ms.end());
    // Compared after the loop, outside the timing, on the result of the last call.
    const bool recovered = x.result == expected;
    std::printf("%s %zu %.3f %d %s\n", f.filename().string().c_str(), text.size(),
                ms[ms.size() / 2], recovered ? 1 : 0,
                x.strategy.empty() ? "-" : x.strategy.c_str());
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "generate")
    return generate(argv[2]);
  // The optional third argument is the least time per file in seconds; std::stod throws if it is
  // not a number.
  if (argc >= 3 && std::string(argv[1]) == "time")
    return timeAll(argv[2], argc >= 4 ? std::stod(argv[3]) : 0.5);
  std::cerr << "usage: extract_json_tool generate DIR | time DIR [MIN_SECONDS]\n";
  return 2;
}
