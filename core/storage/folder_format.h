#pragma once
// Names on disk. Every file and folder name of a project derives from a title or a name
// (its slug) and, for ordered records, from the position: one set of rules, so the loader,
// the writers and the tools agree on where a record lives.

#include "storage/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace folio::storage {

/// Lower-cased, trimmed, white space runs turned into "-", then everything but ASCII letters,
/// digits, "_" and "-" dropped, "-" runs collapsed and trimmed. May be empty.
std::string slugify(std::string_view text);

/// True for a name the format may store or follow: one safe path segment that does not begin
/// with "." (archives and backups leave dot-files out, and "." names hide on most systems).
bool isStoredName(std::string_view name);

/// Answers whether a candidate name is already used by another record (or by the disk).
using NameTaken = std::function<bool(const std::string&)>;

/// `base` when free, else `base` + "-2", "-3", … (the first free one), before `extension`.
std::string firstFreeName(const std::string& base, std::string_view extension,
                          const NameTaken& taken);

/// The chapter folder name before the clash suffix: the title's slug, else the slug of the
/// chapter type, else the type itself when it is a stored name, else "chapter".
std::string chapterDirBaseName(std::string_view title, std::string_view chapterType);
/// chapterDirBaseName made unique with "-2", "-3", ….
std::string chapterDirName(std::string_view title, std::string_view chapterType,
                           const NameTaken& taken);

/// "012--cafe-noir.md": the 1-based order padded to three digits, "--", the title's slug or
/// "untitled". `order` is the record's 0-based order.
std::string sceneFileName(int order, std::string_view title);
/// "001--title-page.md"; a type without a slug gives "section".
std::string sectionFileName(int order, std::string_view type);

/// A character or location file: the slug of the name (or `fallback` when it has none), with the
/// clash suffix, then ".json". `current`, when it already has that form for this name and is
/// not taken by another record, is kept so a save does not rename files needlessly.
std::string sideRecordFileName(std::string_view name, std::string_view fallback,
                               const std::optional<std::string>& current, const NameTaken& taken);

/// Notebook item: slug of the title (or "item"), "-", the first 6 characters of the id.
Result<std::string> notebookFileName(std::string_view title, std::string_view id);
/// Chat conversation: "chat-" and the first 8 characters of the id.
Result<std::string> chatFileName(std::string_view id);
/// Style template: the id, then ".json".
Result<std::string> templateFileName(std::string_view id);

/// The chapter title a folder name stands for when its metadata is missing: "-" becomes a space
/// and every word starts with a capital ("the-long-night" → "The Long Night").
std::string titleFromDirname(std::string_view dirname);

} // namespace folio::storage
