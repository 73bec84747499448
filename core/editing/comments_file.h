#pragma once
// The comments file, "reference/comments.json": `type` "comments" and `scenes`, from scene id
// to that scene's records (only scenes that have any). Reading is all or nothing: a file this
// version cannot read whole is left to the caller to keep untouched, since writing back the
// part it understood would lose the rest.

#include "editing/comments.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace folio::editing {

inline constexpr const char* kCommentsFilePath = "reference/comments.json";

/// Fills the store from the file's content. False, with the store left empty, when the value
/// is not a comments file (another `type`, `scenes` not an object, a record without a valid
/// id, an id used twice, a field of the wrong type).
bool loadCommentsFile(CommentStore& store, const nlohmann::ordered_json& value);

/// The file's content for the store's records; nothing when no scene has a record left (the
/// file is then removed, so deleted comments do not come back).
std::optional<nlohmann::ordered_json> commentsFileValue(const CommentStore& store);

} // namespace folio::editing
