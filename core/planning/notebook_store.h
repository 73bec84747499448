#pragma once
// The notebook: notes and research attachments in nested folders, with tags, scene links, a
// search and a tag filter, and the filing of passages as to-do items.
//
// Items keep the file they were read from (a name, once given, never changes) and every key
// they were read with. Folders live in project.json's settings; the store hands back the list
// to write when it changed. Note content is reduced to the note vocabulary on the way in, so
// the page only ever sees content the note editor can hold.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::planning {

using OrderedJson = nlohmann::ordered_json;

inline constexpr const char* kNotebookFolder = "knowledge/notebook";

struct NotebookFolder {
  std::string id;
  std::string name;
  std::optional<std::string> parentId;
  int order = 0;
  std::string createdAt;
  /// Every key as read, so keys this store does not know survive a save.
  OrderedJson value = OrderedJson::object();
};

struct NotebookItem {
  std::string id;
  std::string title;
  /// In the note vocabulary once read; a note loaded from a file reads its stored content (in
  /// `value`) at the first use, through `NotebookStore::contentOf`, so opening a notebook of
  /// thousands of notes parses none of them.
  mutable std::string content;
  mutable bool contentRead = true;
  std::vector<std::string> tags;
  std::vector<std::string> linkedSceneIds;
  std::optional<std::string> folderId;
  int order = 0;
  std::string createdAt;
  std::string modifiedAt;
  /// Project-relative file; empty until the first save names it.
  std::string file;
  /// Every key as read or last written.
  OrderedJson value = OrderedJson::object();
  /// The content's words, without markup; made when first needed.
  mutable std::optional<std::string> plainText;
  /// Case-folded title and plain text, what the search looks in; made at the first search.
  mutable std::optional<std::string> searchText;

  bool isAttachment() const;
};

/// What a research file became when it was copied into the project.
struct Attachment {
  std::string filename;
  std::string originalName;
  std::string mimeType;
  std::uintmax_t size = 0;
  std::string addedAt;
};

/// An attachment's stored file, project-relative, when its stored name is one plain segment.
std::optional<std::string> attachmentPath(const NotebookItem& item);

/// The MIME type the notebook gives a research file by its extension.
std::string researchMimeType(std::string_view fileName);

/// The changes `updateItem` accepts; absent fields stay.
struct ItemChanges {
  std::optional<std::string> title;
  std::optional<std::string> content;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<std::string>> linkedSceneIds;
};

/// A file the store read, by its project-relative path.
struct LoadedItem {
  std::string path;
  OrderedJson value;
};

/// `html` with `text` (taken literally) filed as an unchecked task: into the last block when it
/// is a task or bullet list (a bullet list takes it as a plain item, the only kind it holds),
/// else in a new task list at the end.
std::string appendTaskToContent(std::string_view html, std::string_view text);

class NotebookStore {
public:
  struct Options {
    std::function<std::string()> now;
    std::function<std::string()> newId;
  };
  explicit NotebookStore(Options options);

  /// Replaces everything with what a project holds: its item files and `settings.notebookFolders`
  /// (null or absent when none). Folders with missing or repeated orders are renumbered by name
  /// and marked for saving. Answers the files that did not hold an item.
  std::vector<std::string> load(std::vector<LoadedItem> files, const OrderedJson* folders);
  void reset();

  // Items.
  std::string addItem(const std::optional<std::string>& folderId);
  bool updateItem(const std::string& id, const ItemChanges& changes);
  bool deleteItem(const std::string& id);
  bool moveItem(const std::string& id, const std::optional<std::string>& folderId);
  bool reorderItems(const std::string& draggedId, const std::string& targetId);
  std::string addAttachmentItem(const std::optional<std::string>& folderId,
                                const Attachment& attachment);
  bool appendTaskToItem(const std::string& id, std::string_view text);
  std::string addItemWithTask(const std::optional<std::string>& folderId, std::string title,
                              std::string_view text);

  // Folders.
  std::string addFolder(const std::optional<std::string>& parentId, std::string name);
  bool updateFolder(const std::string& id, const std::optional<std::string>& name,
                    const std::optional<std::optional<std::string>>& parentId);
  bool deleteFolder(const std::string& id);
  bool reorderFolders(const std::string& draggedId, const std::string& targetId);

  // View state.
  bool setActiveItem(const std::optional<std::string>& id);
  bool setActiveFolder(const std::optional<std::string>& id);
  void setSearchQuery(std::string query);
  void setFilterTags(std::vector<std::string> tags);
  void toggleFilterTag(const std::string& tag);
  void setAddToNotebookText(std::string text);
  void clearAddToNotebook();

  /// Makes the search text of up to `limit` more items (reading their bodies); answers how
  /// many are still without one.
  std::size_t prepareSearch(std::size_t limit);

  // Reading.
  std::vector<const NotebookItem*> getFilteredItems() const;
  std::vector<std::string> getAllTags() const;
  const NotebookItem* findItem(const std::string& id) const;
  /// The item's content in the note vocabulary, read from its file at the first call.
  static const std::string& contentOf(const NotebookItem& item);
  const NotebookFolder* findFolder(const std::string& id) const;
  const std::vector<NotebookItem>& items() const { return items_; }
  const std::vector<NotebookFolder>& folders() const { return folders_; }
  /// The parent a folder shows under: none when its parent is missing or in a cycle.
  std::optional<std::string> shownParent(const NotebookFolder& folder) const;
  std::uint64_t revision() const { return revision_; }
  const std::optional<std::string>& activeFolderId() const { return activeFolderId_; }

  // Saving.
  bool isDirty() const { return foldersDirty_ || !dirtyIds_.empty() || !deletedFiles_.empty(); }
  const std::set<std::string>& dirtyItemIds() const { return dirtyIds_; }
  const std::vector<std::string>& deletedFiles() const { return deletedFiles_; }
  bool foldersDirty() const { return foldersDirty_; }
  /// The item's file content: its keys in their order, content as stored.
  OrderedJson itemFileValue(const NotebookItem& item) const;
  /// `settings.notebookFolders` as it should be written (null when there are no folders).
  OrderedJson foldersValue() const;
  void setItemFile(const std::string& id, std::string file);
  void markItemSaved(const std::string& id);
  void markDeletionDone(const std::string& file);
  void markFoldersSaved() { foldersDirty_ = false; }

  /// The whole state for the page: items (with folder, without content, which the page asks
  /// for one note at a time), folders in shown order, view state, the filtered ids and every
  /// tag.
  nlohmann::json toJson() const;

private:
  NotebookItem* item(const std::string& id);
  NotebookFolder* folder(const std::string& id);
  std::string newId() const;
  std::string now() const;
  int nextOrderIn(const std::optional<std::string>& folderId) const;
  void touch(NotebookItem& item);
  void refreshSearchText(NotebookItem& item);
  static const std::string& searchTextOf(const NotebookItem& item);
  void changed() { ++revision_; }

  Options options_;
  std::vector<NotebookItem> items_;
  std::vector<NotebookFolder> folders_;
  std::set<std::string> dirtyIds_;
  std::vector<std::string> deletedFiles_;
  bool foldersDirty_ = false;
  std::optional<std::string> activeItemId_;
  std::optional<std::string> activeFolderId_;
  std::string searchQuery_;
  std::vector<std::string> filterTags_;
  std::string addToNotebookText_;
  std::uint64_t revision_ = 0;
};

} // namespace folio::planning
