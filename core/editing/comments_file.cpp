/*
 * Turns the JSON value of the comments file into store records and back. Loading checks each
 * record with readRecord and gathers the results in a local map; the store is filled only after
 * the last check has passed, so a refused value leaves it as it was. Keys the code does not know
 * travel in the extra objects of the records and of the file, and a save writes them after the
 * known keys.
 */
#include "editing/comments_file.h"

#include <set>

namespace folio::editing {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Must name each field that commentsFileValue writes itself. A field left out would also land in
// extra, and since extra is written last, its old value would overwrite the current one on save.
constexpr const char* kRecordKeys[] = {"id", "text", "createdAt", "modifiedAt", "resolved"};

bool isRecordKey(const std::string& key) {
  for (const char* k : kRecordKeys) {
    if (key == k)
      return true;
  }
  return false;
}

// An absent or null key succeeds and leaves the record's empty default in place; only a value of
// another type fails.
bool readString(const OrderedJson& record, const char* key, std::string& out) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null())
    return true;
  if (!it->is_string())
    return false;
  out = it->get<std::string>();
  return true;
}

std::optional<CommentRecord> readRecord(const OrderedJson& value) {
  if (!value.is_object())
    return std::nullopt;
  CommentRecord record;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string() || !isCommentId(id->get<std::string>()))
    return std::nullopt;
  record.id = id->get<std::string>();
  if (!readString(value, "text", record.text) ||
      !readString(value, "createdAt", record.createdAt) ||
      !readString(value, "modifiedAt", record.modifiedAt)) {
    return std::nullopt;
  }
  if (const auto resolved = value.find("resolved"); resolved != value.end()) {
    // Unlike the text fields, a null here refuses the record, and with it the whole file.
    if (!resolved->is_boolean())
      return std::nullopt;
    record.resolved = resolved->get<bool>();
  }
  for (const auto& [key, item] : value.items()) {
    if (!isRecordKey(key))
      record.extra[key] = item;
  }
  return record;
}

} // namespace

bool loadCommentsFile(CommentStore& store, const OrderedJson& value) {
  if (!value.is_object())
    return false;
  if (const auto type = value.find("type");
      type != value.end() && !(type->is_string() && type->get<std::string>() == "comments")) {
    return false;
  }
  std::map<std::string, std::vector<CommentRecord>> scenes;
  // Shared by all scenes, so an id used in two scenes fails just like one used twice in the same
  // scene.
  std::set<std::string> seen;
  if (const auto list = value.find("scenes"); list != value.end() && !list->is_null()) {
    if (!list->is_object())
      return false;
    for (const auto& [sceneId, records] : list->items()) {
      if (sceneId.empty() || !records.is_array())
        return false;
      for (const OrderedJson& item : records) {
        std::optional<CommentRecord> record = readRecord(item);
        if (!record || !seen.insert(record->id).second)
          return false;
        scenes[sceneId].push_back(std::move(*record));
      }
    }
  }
  OrderedJson extra = OrderedJson::object();
  for (const auto& [key, item] : value.items()) {
    if (key != "type" && key != "scenes")
      extra[key] = item;
  }
  for (auto& [sceneId, records] : scenes)
    store.loadSceneComments(sceneId, std::move(records));
  store.setFileExtra(std::move(extra));
  return true;
}

std::optional<OrderedJson> commentsFileValue(const CommentStore& store) {
  if (store.sceneComments().empty())
    return std::nullopt;
  OrderedJson scenes = OrderedJson::object();
  for (const auto& [sceneId, unsorted] : store.sceneComments()) {
    OrderedJson list = OrderedJson::array();
    // The map supplies the scene id; the records come from this call because it returns them
    // oldest first.
    for (const CommentRecord& r : store.getCommentsForScene(sceneId)) {
      OrderedJson item = OrderedJson::object();
      item["id"] = r.id;
      item["text"] = r.text;
      item["createdAt"] = r.createdAt;
      item["modifiedAt"] = r.modifiedAt;
      item["resolved"] = r.resolved;
      for (const auto& [key, extra] : r.extra.items())
        item[key] = extra;
      list.push_back(std::move(item));
    }
    scenes[sceneId] = std::move(list);
  }
  OrderedJson file = OrderedJson::object();
  file["type"] = "comments";
  file["scenes"] = std::move(scenes);
  for (const auto& [key, item] : store.fileExtra().items())
    file[key] = item;
  return file;
}

} // namespace folio::editing
