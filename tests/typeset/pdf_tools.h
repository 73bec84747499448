#pragma once
// Reading compiled PDFs back with poppler's command-line tools, so the tests check what a PDF
// reader sees rather than what our own code believes it wrote.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace folio::typeset::testing {

/// A temporary file removed when the value goes out of scope.
class TempFile {
public:
  TempFile(const std::string& bytes, const std::string& suffix) {
    static int counter = 0;
    path_ =
        std::filesystem::temp_directory_path() /
        ("folio-typeset-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + suffix);
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

/// Standard output of `command`.
inline std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return output;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
    output.append(chunk, n);
  ::pclose(pipe);
  return output;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline std::string pdfText(const std::string& pdf) {
  TempFile file(pdf, ".pdf");
  return run("pdftotext -layout " + quoted(file.path()) + " -");
}

struct PdfFont {
  std::string name; // without the subset prefix
  bool embedded = false;
};

/// The rows of `pdffonts`: name, type, encoding, emb, sub, uni, object, generation.
inline std::vector<PdfFont> pdfFonts(const std::string& pdf) {
  TempFile file(pdf, ".pdf");
  std::string listing = run("pdffonts " + quoted(file.path()));
  std::vector<PdfFont> fonts;
  size_t start = 0;
  int line = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos)
      end = listing.size();
    std::string row = listing.substr(start, end - start);
    start = end + 1;
    if (++line <= 2 || row.empty())
      continue; // header and rule
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < row.size()) {
      size_t wordStart = row.find_first_not_of(' ', pos);
      if (wordStart == std::string::npos)
        break;
      size_t wordEnd = row.find(' ', wordStart);
      words.push_back(row.substr(wordStart, wordEnd - wordStart));
      pos = wordEnd == std::string::npos ? row.size() : wordEnd;
    }
    if (words.size() < 7)
      continue;
    PdfFont font;
    font.name = words[0];
    if (size_t plus = font.name.find('+'); plus != std::string::npos)
      font.name = font.name.substr(plus + 1);
    // Counted from the end: the type column may hold several words ("CID Type 0C").
    font.embedded = words[words.size() - 5] == "yes";
    fonts.push_back(font);
  }
  return fonts;
}

} // namespace folio::typeset::testing
