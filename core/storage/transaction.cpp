#include "storage/transaction.h"

#include "model/ids.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "storage/temp_sweep.h"

#include <cerrno>
#include <iostream>

#include <unistd.h>

namespace folio::storage {

Status beginTransaction(std::string_view projectDir, const OrderedJson& metadata) {
  if (!metadata.is_object() && !metadata.is_null()) {
    return Error{codes::kInvalidPath, "The transaction details must be an object.",
                 "metadata is not an object"};
  }
  OrderedJson marker = OrderedJson::object();
  marker["startedAt"] = model::nowTimestamp();
  if (metadata.is_object()) {
    for (const auto& [key, value] : metadata.items()) {
      if (key != "startedAt")
        marker[key] = value;
    }
  }
  return writeFile(projectDir, kTransactionMarkerName, serializeJson(marker));
}

Status endTransaction(std::string_view projectDir) {
  auto r = resolveProjectPath(projectDir, kTransactionMarkerName, LinkPolicy::ActOnLink);
  if (!r)
    return r.error();
  if (::unlink(r.value().path.c_str()) != 0) {
    if (errno == ENOENT)
      return {};
    return systemError(errno, "remove", kTransactionMarkerName);
  }
  // Without this a crash right after a completed operation could bring the marker back and
  // report an interruption that did not happen.
  return syncDirectory(r.value().root);
}

Status withTransaction(std::string_view projectDir, const OrderedJson& metadata,
                       const std::function<Status()>& operation) {
  if (projectDir.empty())
    return operation();
  if (auto begun = beginTransaction(projectDir, metadata); !begun)
    return begun;
  Status result = operation();
  if (!result)
    return result;
  if (auto ended = endTransaction(projectDir); !ended) {
    std::cerr << "[withTransaction] could not remove the marker: " << ended.error().message << '\n';
  }
  return result;
}

std::optional<OrderedJson> readInterruptedTransaction(std::string_view projectDir) {
  if (!canonicalProjectRoot(projectDir))
    return std::nullopt;
  auto text = readFile(projectDir, kTransactionMarkerName);
  if (!text) {
    if (text.error().is(codes::kNotFound))
      return std::nullopt;
    std::cerr << "[readInterruptedTransaction] " << text.error().message << '\n';
    return OrderedJson::object();
  }
  try {
    OrderedJson marker = OrderedJson::parse(text.value());
    if (marker.is_object())
      return marker;
  } catch (const OrderedJson::parse_error& e) {
    std::cerr << "[readInterruptedTransaction] the marker is not valid JSON: " << e.what() << '\n';
    return OrderedJson::object();
  }
  std::cerr << "[readInterruptedTransaction] the marker is not a JSON object\n";
  return OrderedJson::object();
}

Status clearInterruptedTransaction(std::string_view projectDir) {
  return endTransaction(projectDir);
}

OpenCheck checkProjectOnOpen(std::string_view projectDir) {
  OpenCheck check;
  check.removedTempFiles = cleanupStaleTempFiles(projectDir);
  check.interruptedTransaction = readInterruptedTransaction(projectDir);
  return check;
}

} // namespace folio::storage
