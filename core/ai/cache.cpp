/*
 * Derives a key from the resolved request and keeps answers in a least-recently-used store. The
 * list holds the entries by recency and the map points into it, so both must change together under
 * the mutex.
 */
#include "ai/cache.h"

#include <openssl/evp.h>

namespace folio::ai {

std::optional<std::string> cacheKey(const ResolvedRequest& r) {
  if (r.temperature != 0)
    return std::nullopt;
  Json messages = Json::array();
  for (const ChatMessage& m : r.messages)
    messages.push_back({m.role, m.content});
  // A fixed-position array, with null for an absent option, keeps a value in one field from
  // passing for the same value in another.
  const Json identity = {r.modelKey,
                         r.baseUrl,
                         r.systemPrompt,
                         r.userPrompt,
                         r.chat,
                         messages,
                         r.temperature,
                         r.maxTokens,
                         r.topP ? Json(*r.topP) : Json(),
                         r.responseFormat ? *r.responseFormat : Json(),
                         r.schema ? *r.schema : Json()};
  const std::string text = identity.dump();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return std::nullopt;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::optional<AIResult> ResponseCache::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end())
    return std::nullopt;
  // Splicing moves the node without invalidating its iterator, so the map entry stays right.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void ResponseCache::put(const std::string& key, const AIResult& result) {
  if (!result.ok || result.error || capacity_ == 0)
    return;
  std::lock_guard lock(mutex_);
  // An older answer under this key goes first, so a key never has two nodes.
  if (auto it = index_.find(key); it != index_.end()) {
    order_.erase(it->second);
    index_.erase(it);
  }
  AIResult kept = result;
  kept.cached = false;
  order_.emplace_front(key, std::move(kept));
  index_[key] = order_.begin();
  while (order_.size() > capacity_) {
    // The map entry goes first because its key is read from the node that pop_back destroys.
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::size_t ResponseCache::size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

} // namespace folio::ai
