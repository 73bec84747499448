/*
 * Shared base of the providers: a locked record of refused formats, best-effort logging, and
 * default calls that a subclass overrides. The default executeChat() leads to execute(), so a
 * service without native chat needs only the latter.
 */
#include "ai/providers/provider.h"

#include <stdexcept>

namespace folio::ai {

bool FormatMemory::rejected(const std::string& key, const std::string& format) const {
  std::lock_guard lock(mutex_);
  // find() rather than operator[], which would insert an entry for each key asked about.
  auto it = rejected_.find(key);
  return it != rejected_.end() && it->second.count(format) > 0;
}

void FormatMemory::reject(const std::string& key, const std::string& format) {
  std::lock_guard lock(mutex_);
  rejected_[key].insert(format);
}

void FormatMemory::clear() {
  std::lock_guard lock(mutex_);
  rejected_.clear();
}

void ProviderContext::write(LogEntry entry) const {
  // Both a null pointer and an empty function mean no logging.
  if (!log || !*log)
    return;
  // The log is best effort: a failing sink never fails a request.
  try {
    (*log)(entry);
  } catch (...) {
  }
}

Provider::Provider(std::string name) : name_(std::move(name)) {
  // Tests the member, since `name` has been moved from.
  if (name_.empty())
    throw std::invalid_argument("Provider requires a name");
}

ModelCapabilities Provider::getModelCapabilities(std::string_view) const { return {}; }

ProviderResult Provider::execute(const ProviderParams&, ProviderContext&) const {
  ProviderFailure failure;
  failure.kind = FailureKind::Http;
  failure.message = name_ + ": execute() not implemented";
  return ProviderResult::fail(std::move(failure));
}

ProviderResult Provider::executeChat(const ProviderParams& params, ProviderContext& context) const {
  ProviderParams flat = params;
  if (params.messages)
    flat.userPrompt = flattenChat(*params.messages);
  // Cleared so that execute() sees a plain single-prompt request.
  flat.messages.reset();
  return execute(flat, context);
}

std::string flattenChat(const std::vector<ChatMessage>& messages) {
  std::string out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Separators go only between messages; an empty chat gives an empty string.
    if (i > 0)
      out += "\n\n";
    out += messages[i].role + ": " + messages[i].content;
  }
  return out;
}

} // namespace folio::ai
