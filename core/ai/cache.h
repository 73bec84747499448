#pragma once
// Identical requests answered once: a request at temperature 0 with the same model, address,
// prompts, sampling and schema gets the same complete answer again at no cost. Only complete
// answers are kept (never a cut or refused one); the cache is bounded and belongs to one
// project.

#include "ai/router.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace folio::ai {

/// SHA-256 (hex) over everything that shapes the answer; nothing when the request is not
/// cacheable (a temperature above 0).
std::optional<std::string> cacheKey(const ResolvedRequest& request);

class ResponseCache {
public:
  explicit ResponseCache(std::size_t capacity = 256) : capacity_(capacity) {}

  std::optional<AIResult> get(const std::string& key);
  /// Keeps `result` when it is a complete answer.
  void put(const std::string& key, const AIResult& result);
  std::size_t size() const;

private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<std::pair<std::string, AIResult>> order_; // most recent first
  std::unordered_map<std::string, std::list<std::pair<std::string, AIResult>>::iterator> index_;
};

} // namespace folio::ai
