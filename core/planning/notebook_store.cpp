/*
 * Holds the notebook's items and folders in memory between loading and saving. load fills the
 * lists from parsed files; edits then change the fields, record what must be written in dirtyIds_,
 * foldersDirty_ and deletedFiles_, and call changed(). Saving takes its JSON from itemFileValue
 * and foldersValue, and markItemSaved and markDeletionDone clear the records once the disk agrees.
 * A loaded note's content is parsed only when contentOf first needs it, and the folded search text
 * is cached per item, so whatever changes a title or content must rebuild that text.
 */
#include "planning/notebook_store.h"

#include "base/ascii.h"
#include "content/content.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/plain_text.h"
#include "storage/assets.h"
#include "storage/folder_format.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <map>

namespace folio::planning {

namespace {

// Unicode case folding rather than ASCII lowering, so "STRASSE" and "Straße" fold to the same
// text. Queries and search texts both go through here and can then be compared byte by byte.
std::string fold(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

std::string stringOf(const OrderedJson& value, const char* key) {
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalStringOf(const OrderedJson& value, const char* key) {
  auto it = value.find(key);
  // An empty string counts as no value, so a folderId or parentId of "" means the top level.
  if (it == value.end() || !it->is_string() || it->get<std::string>().empty())
    return std::nullopt;
  return it->get<std::string>();
}

std::optional<int> orderOf(const OrderedJson& value) {
  auto it = value.find("order");
  if (it == value.end() || !it->is_number())
    return std::nullopt;
  const double d = it->get<double>();
  // Converting a double that does not fit an int is undefined, so orders beyond a thousand million
  // either way are treated as missing. A fraction is cut off: 2.7 becomes 2.
  if (d < -1e9 || d > 1e9)
    return std::nullopt;
  return static_cast<int>(d);
}

std::vector<std::string> stringsOf(const OrderedJson& value, const char* key) {
  std::vector<std::string> out;
  auto it = value.find(key);
  if (it == value.end() || !it->is_array())
    return out;
  for (const auto& entry : *it) {
    // Entries that are not strings are skipped, and a repeated one keeps its first place: ["b", 3,
    // "a", "b"] gives "b", "a".
    if (entry.is_string() && std::find(out.begin(), out.end(), entry) == out.end())
      out.push_back(entry.get<std::string>());
  }
  return out;
}

OrderedJson optionalJson(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

std::string taskListHtml(std::string_view text) {
  std::string html = "<ul data-type=\"taskList\"><li data-type=\"taskItem\" "
                     "data-checked=\"false\"><p>";
  content::appendEscapedText(html, text);
  html += "</p></li></ul>";
  return html;
}

/// A note's content in the note vocabulary and its plain text, from one reading of it.
struct NoteText {
  std::string html;
  std::string plain;
};

NoteText readNote(std::string_view html) {
  content::ParseOptions options;
  options.note = true;
  // One parse feeds both results, so the HTML and the plain text cannot differ in what they were
  // made from.
  const content::Document doc = content::parseHtml(html, options);
  return {content::writeHtml(doc), content::plainText(doc)};
}

} // namespace

std::optional<std::string> attachmentPath(const NotebookItem& item) {
  auto a = item.value.find("attachment");
  if (a == item.value.end() || !a->is_object())
    return std::nullopt;
  auto name = a->find("filename");
  if (name == a->end() || !name->is_string())
    return std::nullopt;
  const std::string filename = name->get<std::string>();
  // The name comes from the item's file, so it must pass isStoredName and hold neither kind of
  // slash. The path then names an entry directly inside the research folder; any other name gives
  // no path.
  if (!storage::isStoredName(filename) || filename.find_first_of("/\\") != std::string::npos)
    return std::nullopt;
  return std::string(storage::kResearchFolder) + "/" + filename;
}

bool NotebookItem::isAttachment() const {
  auto it = value.find("itemType");
  return it != value.end() && *it == "attachment";
}

std::string researchMimeType(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  // Only the text after the last dot counts, in any case: "notes.v2.MD" gives "md" and so
  // text/markdown. A name without a dot gives an empty extension, which is not in the table.
  const std::string ext =
      dot == std::string_view::npos ? std::string() : ascii::lower(fileName.substr(dot + 1));
  static const std::map<std::string, std::string, std::less<>> types{
      {"pdf", "application/pdf"},  {"png", "image/png"},   {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},      {"webp", "image/webp"}, {"gif", "image/gif"},
      {"svg", "image/svg+xml"},    {"html", "text/html"},  {"htm", "text/html"},
      {"mhtml", "message/rfc822"}, {"txt", "text/plain"},  {"md", "text/markdown"},
      {"rtf", "text/rtf"}};
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::string appendTaskToContent(std::string_view html, std::string_view text) {
  content::ParseOptions options;
  options.note = true;
  content::Document doc = content::parseHtml(html, options);
  // The task is parsed with the same options as the note, so its nodes have the shape the parser
  // gives a stored task list and can be moved straight into the document.
  content::Document task = content::parseHtml(taskListHtml(text), options);
  if (task.blocks.empty())
    return content::writeHtml(doc);
  content::Node& list = task.blocks.front();
  // A note that already ends in a bullet list gets the task as one more item of that list.
  // Otherwise the whole new list is added as the last block.
  if (!doc.blocks.empty() && doc.blocks.back().type == content::NodeType::BulletList) {
    content::Node& last = doc.blocks.back();
    content::Node item = std::move(list.children.front());
    // A plain bullet list holds plain items: the note editor would drop a task item there.
    if (!last.taskList)
      item.taskChecked.reset();
    last.children.push_back(std::move(item));
  } else {
    doc.blocks.push_back(std::move(list));
  }
  return content::writeHtml(doc);
}

NotebookStore::NotebookStore(Options options) : options_(std::move(options)) {}

std::string NotebookStore::newId() const { return options_.newId ? options_.newId() : ""; }
std::string NotebookStore::now() const { return options_.now ? options_.now() : ""; }

// Clears the view state, such as the search query, filter tags and active ids, together with the
// data and the records of unsaved work. Changes not yet saved are forgotten.
void NotebookStore::reset() {
  items_.clear();
  folders_.clear();
  dirtyIds_.clear();
  deletedFiles_.clear();
  foldersDirty_ = false;
  activeItemId_.reset();
  activeFolderId_.reset();
  searchQuery_.clear();
  filterTags_.clear();
  addToNotebookText_.clear();
  changed();
}

// Answers the paths of the files it did not take: those that are not objects, have no id, or
// repeat an id seen earlier. The first file with an id wins.
std::vector<std::string> NotebookStore::load(std::vector<LoadedItem> files,
                                             const OrderedJson* folders) {
  reset();
  std::vector<std::string> refused;
  std::set<std::string> seen;
  for (LoadedItem& file : files) {
    const OrderedJson& v = file.value;
    const std::string id = v.is_object() ? stringOf(v, "id") : std::string();
    if (id.empty() || !seen.insert(id).second) {
      refused.push_back(file.path);
      continue;
    }
    NotebookItem item;
    item.id = id;
    item.title = stringOf(v, "title");
    // The content stays unparsed in value until contentOf is called, so opening a large notebook
    // does not parse each note.
    item.contentRead = false;
    item.tags = stringsOf(v, "tags");
    item.linkedSceneIds = stringsOf(v, "linkedSceneIds");
    item.folderId = optionalStringOf(v, "folderId");
    item.order = orderOf(v).value_or(0);
    item.createdAt = stringOf(v, "createdAt");
    item.modifiedAt = stringOf(v, "modifiedAt");
    item.file = std::move(file.path);
    // The value is moved last because v refers to it, and the reads above need it whole.
    item.value = std::move(file.value);
    items_.push_back(std::move(item));
  }

  if (folders && folders->is_array()) {
    std::set<std::string> folderIds;
    std::set<int> orders;
    bool renumber = false;
    for (const OrderedJson& v : *folders) {
      if (!v.is_object())
        continue;
      NotebookFolder f;
      f.id = stringOf(v, "id");
      // A folder without an id, or with one already taken, is dropped without being reported; the
      // refused list is for item files.
      if (f.id.empty() || !folderIds.insert(f.id).second)
        continue;
      f.name = stringOf(v, "name");
      f.parentId = optionalStringOf(v, "parentId");
      f.createdAt = stringOf(v, "createdAt");
      const std::optional<int> order = orderOf(v);
      // One missing or repeated order is enough to renumber the whole list by name. Folders "b"
      // and "A", both with order 0, become "A" with 0 and "b" with 1.
      if (!order || !orders.insert(*order).second)
        renumber = true;
      f.order = order.value_or(0);
      f.value = v;
      folders_.push_back(std::move(f));
    }
    if (renumber) {
      std::stable_sort(folders_.begin(), folders_.end(),
                       [](const NotebookFolder& a, const NotebookFolder& b) {
                         return fold(a.name) < fold(b.name);
                       });
      for (std::size_t i = 0; i < folders_.size(); ++i)
        folders_[i].order = static_cast<int>(i);
      // The new numbers exist only in memory, so the folders are marked for saving. This has to
      // come after reset(), which clears the flag.
      foldersDirty_ = true;
    }
  }
  // Items of a folder that no longer exists show at the top level.
  for (NotebookItem& item : items_) {
    if (item.folderId && !findFolder(*item.folderId))
      item.folderId.reset();
  }
  // From here on folders_ is kept in ascending order. addFolder appends with the highest number
  // and reorderFolders relies on the position in the list.
  std::stable_sort(
      folders_.begin(), folders_.end(),
      [](const NotebookFolder& a, const NotebookFolder& b) { return a.order < b.order; });
  changed();
  return refused;
}

NotebookItem* NotebookStore::item(const std::string& id) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const NotebookItem& item) { return item.id == id; });
  return it == items_.end() ? nullptr : &*it;
}

NotebookFolder* NotebookStore::folder(const std::string& id) {
  auto it = std::find_if(folders_.begin(), folders_.end(),
                         [&](const NotebookFolder& f) { return f.id == id; });
  return it == folders_.end() ? nullptr : &*it;
}

const NotebookItem* NotebookStore::findItem(const std::string& id) const {
  // The const lookups borrow the mutable ones, which only search and change nothing. The pointer
  // goes into the vector, so it must not be kept across an add or a delete.
  return const_cast<NotebookStore*>(this)->item(id);
}

const NotebookFolder* NotebookStore::findFolder(const std::string& id) const {
  return const_cast<NotebookStore*>(this)->folder(id);
}

// One more than the highest order in the folder, not the number of items, since deletions leave
// gaps: orders 0, 1 and 4 give 5. An empty folder gives 0.
int NotebookStore::nextOrderIn(const std::optional<std::string>& folderId) const {
  int next = 0;
  for (const NotebookItem& item : items_) {
    if (item.folderId == folderId)
      next = std::max(next, item.order + 1);
  }
  return next;
}

// Used where the note itself was edited or moved to another folder. Reordering and folder deletion
// add to dirtyIds_ directly and leave modifiedAt alone.
void NotebookStore::touch(NotebookItem& item) {
  item.modifiedAt = now();
  dirtyIds_.insert(item.id);
  changed();
}

void NotebookStore::refreshSearchText(NotebookItem& item) {
  // Made now rather than at the first search, so no query waits for thousands of notes.
  item.searchText.reset();
  searchTextOf(item);
}

// Parses the stored content on the first call and keeps both forms; later calls return the kept
// HTML. Missing or non-text content is read as an empty note.
const std::string& NotebookStore::contentOf(const NotebookItem& item) {
  if (!item.contentRead) {
    auto stored = item.value.find("content");
    NoteText text = readNote(stored != item.value.end() && stored->is_string()
                                 ? std::string_view(stored->get_ref<const std::string&>())
                                 : std::string_view());
    item.content = std::move(text.html);
    item.plainText = std::move(text.plain);
    item.contentRead = true;
  }
  return item.content;
}

// Builds at most `limit` missing search texts and answers how many are still missing, so the work
// can be spread over several calls. With 5 missing and a limit of 2, it builds 2 and returns 3.
std::size_t NotebookStore::prepareSearch(std::size_t limit) {
  std::size_t left = 0;
  for (const NotebookItem& item : items_) {
    if (item.searchText)
      continue;
    if (limit == 0) {
      ++left;
      continue;
    }
    searchTextOf(item);
    --limit;
  }
  return left;
}

const std::string& NotebookStore::searchTextOf(const NotebookItem& item) {
  if (!item.searchText) {
    contentOf(item);
    if (!item.plainText)
      item.plainText = content::htmlToPlainText(item.content);
    std::string text = fold(item.title);
    // The line break keeps a one-line query from matching across the end of the title and the
    // start of the text.
    text += '\n';
    text += fold(*item.plainText);
    item.searchText = std::move(text);
  }
  return *item.searchText;
}

std::string NotebookStore::addItem(const std::optional<std::string>& folderId) {
  NotebookItem item;
  item.id = newId();
  // An unknown folder is not an error here: the item goes to the top level. moveItem, by contrast,
  // refuses one.
  item.folderId = folderId && findFolder(*folderId) ? folderId : std::nullopt;
  item.order = nextOrderIn(item.folderId);
  item.createdAt = now();
  item.modifiedAt = item.createdAt;
  refreshSearchText(item);
  // The id is copied before the item is moved into the list, because the moved-from item can no
  // longer be relied on for it.
  const std::string id = item.id;
  items_.push_back(std::move(item));
  dirtyIds_.insert(id);
  activeItemId_ = id;
  changed();
  return id;
}

// Only the fields set in `changes` are replaced, and a given list replaces the old one whole. Tags
// are trimmed, and empty or repeated ones dropped. A found item is marked dirty even when the new
// values equal the old.
bool NotebookStore::updateItem(const std::string& id, const ItemChanges& changes) {
  NotebookItem* found = item(id);
  if (!found)
    return false;
  if (changes.title)
    found->title = *changes.title;
  if (changes.content) {
    NoteText text = readNote(*changes.content);
    found->content = std::move(text.html);
    found->plainText = std::move(text.plain);
    found->contentRead = true;
  }
  if (changes.tags) {
    found->tags.clear();
    for (const std::string& tag : *changes.tags) {
      const std::string trimmed(ascii::trim(tag));
      if (!trimmed.empty() &&
          std::find(found->tags.begin(), found->tags.end(), trimmed) == found->tags.end())
        found->tags.push_back(trimmed);
    }
  }
  if (changes.linkedSceneIds) {
    found->linkedSceneIds.clear();
    for (const std::string& scene : *changes.linkedSceneIds) {
      if (std::find(found->linkedSceneIds.begin(), found->linkedSceneIds.end(), scene) ==
          found->linkedSceneIds.end())
        found->linkedSceneIds.push_back(scene);
    }
  }
  // The search text is made of the title and the content alone, so changes to tags or scene links
  // leave it valid.
  if (changes.title || changes.content)
    refreshSearchText(*found);
  touch(*found);
  return true;
}

bool NotebookStore::deleteItem(const std::string& id) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const NotebookItem& item) { return item.id == id; });
  if (it == items_.end())
    return false;
  // The file is only queued here and stays in the list until markDeletionDone names it. An item
  // that was never saved has no file to queue.
  if (!it->file.empty())
    deletedFiles_.push_back(it->file);
  items_.erase(it);
  dirtyIds_.erase(id);
  if (activeItemId_ == id)
    activeItemId_.reset();
  changed();
  return true;
}

bool NotebookStore::moveItem(const std::string& id, const std::optional<std::string>& folderId) {
  NotebookItem* found = item(id);
  if (!found || (folderId && !findFolder(*folderId)))
    return false;
  if (found->folderId == folderId)
    return true;
  // The order is taken before folderId changes; afterwards the item would count itself among the
  // folder's items.
  found->order = nextOrderIn(folderId);
  found->folderId = folderId;
  touch(*found);
  return true;
}

bool NotebookStore::reorderItems(const std::string& draggedId, const std::string& targetId) {
  NotebookItem* dragged = item(draggedId);
  NotebookItem* target = item(targetId);
  if (!dragged || !target || dragged->folderId != target->folderId || dragged == target)
    return false;
  std::vector<NotebookItem*> list;
  for (NotebookItem& i : items_) {
    if (i.folderId == dragged->folderId)
      list.push_back(&i);
  }
  std::stable_sort(list.begin(), list.end(), [](const NotebookItem* a, const NotebookItem* b) {
    return a->order < b->order;
  });
  // Taking the dragged item out before looking up the target puts it directly in front of the
  // target in both directions. With A, B, C, dragging A onto C gives B, A, C, and dragging C onto
  // A gives C, A, B.
  list.erase(std::find(list.begin(), list.end(), dragged));
  const auto at = std::find(list.begin(), list.end(), target) - list.begin();
  list.insert(list.begin() + at, dragged);
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i]->order = static_cast<int>(i);
    // Each item of the folder is marked, since any of their numbers may have changed. Items of
    // other folders are untouched.
    dirtyIds_.insert(list[i]->id);
  }
  changed();
  return true;
}

std::string NotebookStore::addAttachmentItem(const std::optional<std::string>& folderId,
                                             const Attachment& attachment) {
  const std::string id = addItem(folderId);
  // The reference points into items_, so nothing may be added to the list while it is in use.
  // addItem has already marked the item dirty and made it active.
  NotebookItem& added = *item(id);
  added.title = attachment.originalName.empty() ? "Untitled Attachment" : attachment.originalName;
  // The item's own keys first, as every item file has them (and `check --resave` writes them).
  added.value = itemFileValue(added);
  added.value["itemType"] = "attachment";
  added.value["attachment"] = {{"filename", attachment.filename},
                               {"originalName", attachment.originalName},
                               {"mimeType", attachment.mimeType},
                               {"size", attachment.size},
                               {"addedAt", attachment.addedAt}};
  // addItem built the search text while the title was still empty, so it is made again with the
  // attachment's name.
  refreshSearchText(added);
  return id;
}

bool NotebookStore::appendTaskToItem(const std::string& id, std::string_view text) {
  NotebookItem* found = item(id);
  if (!found)
    return false;
  // contentOf parses a note that was not yet read, so the task is added to the stored text rather
  // than to an empty note, and contentRead is set before the content is replaced.
  NoteText filed = readNote(appendTaskToContent(contentOf(*found), text));
  found->content = std::move(filed.html);
  found->plainText = std::move(filed.plain);
  refreshSearchText(*found);
  touch(*found);
  return true;
}

std::string NotebookStore::addItemWithTask(const std::optional<std::string>& folderId,
                                           std::string title, std::string_view text) {
  const std::string id = addItem(folderId);
  NotebookItem& added = *item(id);
  added.title = std::move(title);
  NoteText filed = readNote(appendTaskToContent("", text));
  // addItem has already been through contentOf, so contentRead is set and later reads return this
  // content instead of going back to value.
  added.content = std::move(filed.html);
  added.plainText = std::move(filed.plain);
  refreshSearchText(added);
  return id;
}

std::string NotebookStore::addFolder(const std::optional<std::string>& parentId, std::string name) {
  NotebookFolder f;
  f.id = newId();
  f.name = name.empty() ? "New Folder" : std::move(name);
  f.parentId = parentId && findFolder(*parentId) ? parentId : std::nullopt;
  f.createdAt = now();
  // Folder orders run through one list for all parents, unlike item orders, which count within a
  // folder. The new folder therefore sorts after every other one.
  int next = 0;
  for (const NotebookFolder& other : folders_)
    next = std::max(next, other.order + 1);
  f.order = next;
  const std::string id = f.id;
  folders_.push_back(std::move(f));
  foldersDirty_ = true;
  // The new folder becomes the active one, so getFilteredItems lists only its items, none at
  // first, until another folder or none is chosen.
  activeFolderId_ = id;
  changed();
  return id;
}

// The outer optional of `parentId` says whether to move at all; the inner one names the new
// parent, and an empty inner value means the top level. The parent is checked before anything is
// assigned, so a refused move leaves the name unchanged too.
bool NotebookStore::updateFolder(const std::string& id, const std::optional<std::string>& name,
                                 const std::optional<std::optional<std::string>>& parentId) {
  NotebookFolder* found = folder(id);
  if (!found)
    return false;
  if (parentId) {
    // A folder never moves under itself or under one of its own subfolders.
    for (std::optional<std::string> p = *parentId; p;) {
      if (*p == id)
        return false;
      const NotebookFolder* up = findFolder(*p);
      if (!up)
        return false;
      p = up->parentId;
    }
    found->parentId = *parentId;
  }
  if (name)
    found->name = *name;
  foldersDirty_ = true;
  changed();
  return true;
}

bool NotebookStore::deleteFolder(const std::string& id) {
  auto it = std::find_if(folders_.begin(), folders_.end(),
                         [&](const NotebookFolder& f) { return f.id == id; });
  if (it == folders_.end())
    return false;
  // Copied before the erase, which makes `it` invalid.
  const std::optional<std::string> parent = it->parentId;
  folders_.erase(it);
  // Subfolders move up to the deleted folder's parent rather than being stranded.
  for (NotebookFolder& f : folders_) {
    if (f.parentId == id)
      f.parentId = parent;
  }
  // Items go to the top level, not to the parent as subfolders do. They are marked dirty so that
  // their files stop naming the deleted folder, but their orders stay as they were.
  for (NotebookItem& i : items_) {
    if (i.folderId == id) {
      i.folderId.reset();
      dirtyIds_.insert(i.id);
    }
  }
  if (activeFolderId_ == id)
    activeFolderId_.reset();
  foldersDirty_ = true;
  changed();
  return true;
}

bool NotebookStore::reorderFolders(const std::string& draggedId, const std::string& targetId) {
  auto from = std::find_if(folders_.begin(), folders_.end(),
                           [&](const NotebookFolder& f) { return f.id == draggedId; });
  auto to = std::find_if(folders_.begin(), folders_.end(),
                         [&](const NotebookFolder& f) { return f.id == targetId; });
  if (from == folders_.end() || to == folders_.end() || from == to)
    return false;
  // The index is taken before the erase, which invalidates both iterators. The dragged folder ends
  // up in the target's old place: with A, B, C, dragging A onto C gives B, C, A, and dragging C
  // onto A gives C, A, B.
  const auto target = to - folders_.begin();
  NotebookFolder moved = std::move(*from);
  folders_.erase(from);
  folders_.insert(folders_.begin() + target, std::move(moved));
  for (std::size_t i = 0; i < folders_.size(); ++i)
    folders_[i].order = static_cast<int>(i);
  foldersDirty_ = true;
  changed();
  return true;
}

// Decides only what is displayed: the stored parentId stays as it is, and foldersValue writes it
// unchanged. A missing parent also shows the folder at the top.
std::optional<std::string> NotebookStore::shownParent(const NotebookFolder& f) const {
  if (!f.parentId || !findFolder(*f.parentId))
    return std::nullopt;
  // A folder inside a cycle of parents shows at the top; one hanging below a cycle stays under
  // its parent, which itself shows at the top.
  std::set<std::string> visited;
  // Walks up from the parent; meeting f again means f is part of the cycle. If A and B are each
  // other's parent, both show at the top. The visited set ends the walk when the cycle lies above
  // f and does not contain it.
  for (std::optional<std::string> p = f.parentId; p && visited.insert(*p).second;) {
    if (*p == f.id)
      return std::nullopt;
    const NotebookFolder* up = findFolder(*p);
    if (!up)
      break;
    p = up->parentId;
  }
  return f.parentId;
}

bool NotebookStore::setActiveItem(const std::optional<std::string>& id) {
  // An empty id clears the selection; an unknown one is refused and the current selection stays.
  if (id && !findItem(*id))
    return false;
  activeItemId_ = id;
  changed();
  return true;
}

bool NotebookStore::setActiveFolder(const std::optional<std::string>& id) {
  if (id && !findFolder(*id))
    return false;
  activeFolderId_ = id;
  changed();
  return true;
}

void NotebookStore::setSearchQuery(std::string query) {
  searchQuery_ = std::move(query);
  changed();
}

void NotebookStore::setFilterTags(std::vector<std::string> tags) {
  filterTags_ = std::move(tags);
  changed();
}

void NotebookStore::toggleFilterTag(const std::string& tag) {
  auto it = std::find(filterTags_.begin(), filterTags_.end(), tag);
  if (it == filterTags_.end())
    filterTags_.push_back(tag);
  else
    filterTags_.erase(it);
  changed();
}

void NotebookStore::setAddToNotebookText(std::string text) {
  addToNotebookText_ = std::move(text);
  changed();
}

void NotebookStore::clearAddToNotebook() {
  addToNotebookText_.clear();
  changed();
}

// An item must pass the folder, the query and the tags. The pointers go into items_ and are valid
// only until that list changes.
std::vector<const NotebookItem*> NotebookStore::getFilteredItems() const {
  const std::string query = fold(ascii::trim(searchQuery_));
  std::vector<const NotebookItem*> out;
  for (const NotebookItem& i : items_) {
    // Only items directly in the active folder pass, not those of its subfolders. Without an
    // active folder, items of all folders are searched.
    if (activeFolderId_ && i.folderId != activeFolderId_)
      continue;
    if (!query.empty() && searchTextOf(i).find(query) == std::string::npos)
      continue;
    // The item needs every filter tag, compared exactly and with case. all_of is true for an empty
    // list, so no filter lets everything through.
    const bool allTags = std::all_of(filterTags_.begin(), filterTags_.end(), [&](const auto& t) {
      return std::find(i.tags.begin(), i.tags.end(), t) != i.tags.end();
    });
    if (allTags)
      out.push_back(&i);
  }
  // Orders count within a folder, so in a list across folders equal numbers are common; the stable
  // sort keeps such items in the order of items_.
  std::stable_sort(out.begin(), out.end(), [](const NotebookItem* a, const NotebookItem* b) {
    return a->order < b->order;
  });
  return out;
}

std::vector<std::string> NotebookStore::getAllTags() const {
  std::set<std::string> tags;
  for (const NotebookItem& i : items_)
    tags.insert(i.tags.begin(), i.tags.end());
  return {tags.begin(), tags.end()};
}

OrderedJson NotebookStore::itemFileValue(const NotebookItem& i) const {
  // Starts from the JSON as loaded or last saved and overwrites the known keys, so keys the store
  // does not know about survive a save.
  OrderedJson v = i.value.is_object() ? i.value : OrderedJson::object();
  v["id"] = i.id;
  v["title"] = i.title;
  // Content never read is written as it was stored.
  if (i.contentRead)
    v["content"] = i.content;
  else if (!v.contains("content"))
    v["content"] = "";
  v["tags"] = i.tags;
  v["linkedSceneIds"] = i.linkedSceneIds;
  v["folderId"] = optionalJson(i.folderId);
  v["order"] = i.order;
  v["createdAt"] = i.createdAt;
  v["modifiedAt"] = i.modifiedAt;
  return v;
}

OrderedJson NotebookStore::foldersValue() const {
  // Without folders the value is null rather than an empty array, which lets the caller tell that
  // there is nothing to write.
  if (folders_.empty())
    return nullptr;
  OrderedJson list = OrderedJson::array();
  for (const NotebookFolder& f : folders_) {
    OrderedJson v = f.value.is_object() ? f.value : OrderedJson::object();
    v["id"] = f.id;
    v["name"] = f.name;
    v["parentId"] = optionalJson(f.parentId);
    v["order"] = f.order;
    v["createdAt"] = f.createdAt;
    list.push_back(std::move(v));
  }
  return list;
}

void NotebookStore::setItemFile(const std::string& id, std::string file) {
  if (NotebookItem* found = item(id))
    found->file = std::move(file);
}

void NotebookStore::markItemSaved(const std::string& id) {
  // The value now matches what was written, so a later itemFileValue starts from the saved state.
  // Call this only after the write succeeded, because it also takes the item off the dirty list.
  if (NotebookItem* found = item(id))
    found->value = itemFileValue(*found);
  dirtyIds_.erase(id);
}

void NotebookStore::markDeletionDone(const std::string& file) { std::erase(deletedFiles_, file); }

// The state for the page. Note contents are left out, so building it does not put their HTML into
// the result; with a search query set, getFilteredItems may still parse notes that have no search
// text yet.
nlohmann::json NotebookStore::toJson() const {
  nlohmann::json items = nlohmann::json::array();
  for (const NotebookItem& i : items_) {
    nlohmann::json v = {{"id", i.id},
                        {"title", i.title},
                        {"tags", i.tags},
                        {"linkedSceneIds", i.linkedSceneIds},
                        {"folderId", i.folderId ? nlohmann::json(*i.folderId) : nullptr},
                        {"order", i.order},
                        {"createdAt", i.createdAt},
                        {"modifiedAt", i.modifiedAt}};
    if (i.isAttachment()) {
      v["itemType"] = "attachment";
      auto a = i.value.find("attachment");
      // OrderedJson and nlohmann::json are different types, so the attachment is carried over by
      // writing it out and parsing it again.
      v["attachment"] =
          a != i.value.end() && a->is_object() ? nlohmann::json::parse(a->dump()) : nullptr;
      const std::optional<std::string> stored = attachmentPath(i);
      v["attachmentPath"] = stored ? nlohmann::json(*stored) : nullptr;
    }
    items.push_back(std::move(v));
  }
  nlohmann::json folders = nlohmann::json::array();
  for (const NotebookFolder& f : folders_) {
    const std::optional<std::string> parent = shownParent(f);
    folders.push_back({{"id", f.id},
                       {"name", f.name},
                       {"parentId", parent ? nlohmann::json(*parent) : nullptr},
                       {"order", f.order},
                       {"createdAt", f.createdAt}});
  }
  nlohmann::json filtered = nlohmann::json::array();
  // Only the ids are listed, in display order, because the items themselves are already in
  // "items".
  for (const NotebookItem* i : getFilteredItems())
    filtered.push_back(i->id);
  auto opt = [](const std::optional<std::string>& s) {
    return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
  };
  return {{"items", items},
          {"folders", folders},
          {"activeItemId", opt(activeItemId_)},
          {"activeFolderId", opt(activeFolderId_)},
          {"searchQuery", searchQuery_},
          {"filterTags", filterTags_},
          {"addToNotebookText", addToNotebookText_},
          {"filteredItemIds", filtered},
          {"allTags", getAllTags()}};
}

} // namespace folio::planning
