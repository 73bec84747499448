#pragma once
// Internal to the editor state's implementation files: the frame every operation runs in. It
// notes the state before the operation and, at the end, fills in what changed that the
// operation did not name itself (fields, dirty bookkeeping, history), hands a selection change
// to the navigation history and advances the manifest revision.

#include "editing/editor_state.h"

namespace folio::editing {

struct EditorState::Scope {
  explicit Scope(EditorState& state);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  template <class T> Edit<T> finish(Edit<T> edit) {
    if (edit.ok())
      complete(edit.changes);
    return edit;
  }

  EditorState& state;
  Json fieldsBefore;
  DirtyState dirtyBefore;
  NavigationSnapshot navigationBefore;
  ViewSettings viewBefore;
  std::uint64_t historyBefore = 0;
  /// Off for loading, resetting and history travel: those selection changes are not the
  /// author's navigation and not unsaved bookkeeping.
  bool watchNavigation = true;
  bool stamped = false;

private:
  void complete(ChangeSet& changes);
};

template <class T> Edit<T> EditorState::fail(const char* code, std::string message) const {
  Edit<T> edit;
  edit.error = Error{code, std::move(message), {}};
  return edit;
}

} // namespace folio::editing
