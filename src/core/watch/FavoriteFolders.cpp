/*
 * Builds and edits the watch list's folder tree on top of the generic tree model. The constructor
 * appends the seven fixed nodes and remembers them in FFixed; user folders go below My folders.
 * Each edit of a user folder sets FChanged, which TakeChanged reads and clears, and refreshes the
 * node's text with its item count. Visible and CanDrop are stateless rules the favourites tab
 * applies to rows and drags; Visible expects the caller's Union of all user folders.
 */
#include "core/watch/FavoriteFolders.h"

TFavoriteDirNode::TFavoriteDirNode(TFavoriteNodeKind kind, const QString& caption)
    : TTreeNode(caption), FKind(kind), FCaption(caption) {}

// The default branch covers Current, EndingShortly and Ended, which get no icon.
int TFavoriteFolders::IconOf(TFavoriteNodeKind kind) {
  switch (kind) {
    case TFavoriteNodeKind::All:
      return 0;
    case TFavoriteNodeKind::Unsorted:
      return 1;
    case TFavoriteNodeKind::Automatic:
    case TFavoriteNodeKind::MyFolders:
    case TFavoriteNodeKind::UserFolder:
      return 2;
    default:
      return -1;
  }
}

TFavoriteFolders::TFavoriteFolders(const TCaptions& captions, QObject* parent)
    : TTreeModel(parent) {
  using K = TFavoriteNodeKind;
  // Fixed appends each node as the last child of its parent, so the tree shows these nodes in this
  // order, with the three automatic ones under Automatic folders.
  Fixed(K::All, captions.All, nullptr);
  Fixed(K::Unsorted, captions.Unsorted, nullptr);
  TFavoriteDirNode* automatic = Fixed(K::Automatic, captions.Automatic, nullptr);
  Fixed(K::Current, captions.Current, automatic);
  Fixed(K::EndingShortly, captions.EndingShortly, automatic);
  Fixed(K::Ended, captions.Ended, automatic);
  Fixed(K::MyFolders, captions.MyFolders, nullptr);
  // Rows of the list may be dropped on the folders; the tree itself is not rearranged.
  for (TFavoriteDirNode* node : FFixed)
    node->SetDropEnabled(node->Kind() == K::Unsorted);
}

// The model receives the node through the unique_ptr. The returned pointer is cast back, which
// holds because the node was made as a TFavoriteDirNode, and is kept in FFixed for Node lookups.
TFavoriteDirNode* TFavoriteFolders::Fixed(TFavoriteNodeKind kind, const QString& caption,
                                          TTreeNode* parent) {
  auto* node = static_cast<TFavoriteDirNode*>(
      AppendChild(parent, std::make_unique<TFavoriteDirNode>(kind, caption)));
  FFixed << node;
  return node;
}

// Linear search over the fixed nodes only; user folders are never in FFixed, so Node(UserFolder)
// gives nullptr.
TFavoriteDirNode* TFavoriteFolders::Node(TFavoriteNodeKind kind) const {
  for (TFavoriteDirNode* node : FFixed)
    if (node->Kind() == kind) return node;
  return nullptr;
}

// dynamic_cast yields nullptr for a node of another type, which the folder edits below use to
// reject it.
TFavoriteDirNode* TFavoriteFolders::DirNode(TTreeNode* node) {
  return dynamic_cast<TFavoriteDirNode*>(node);
}

const TFavoriteDirNode* TFavoriteFolders::DirNode(const TTreeNode* node) {
  return dynamic_cast<const TFavoriteDirNode*>(node);
}

// CR LF is replaced first so a Windows line break becomes one space, not two: "a\r\nb" gives "a
// b".
QString TFavoriteFolders::OneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// The name passes through OneLine so Lines can write it as a single "[name]" line. Names are not
// checked against existing ones, so two folders may share a caption.
TFavoriteDirNode* TFavoriteFolders::CreateFolder(const QString& name) {
  auto folder = std::make_unique<TFavoriteDirNode>(TFavoriteNodeKind::UserFolder, OneLine(name));
  folder->SetDropEnabled(true);
  FChanged = true;
  return static_cast<TFavoriteDirNode*>(
      AppendChild(Node(TFavoriteNodeKind::MyFolders), std::move(folder)));
}

// Only direct children of My folders that are TFavoriteDirNode count, in tree order.
QList<TFavoriteDirNode*> TFavoriteFolders::UserFolders() const {
  QList<TFavoriteDirNode*> folders;
  for (const auto& child : Node(TFavoriteNodeKind::MyFolders)->Children())
    if (auto* folder = DirNode(child.get())) folders << folder;
  return folders;
}

TFavoriteDirNode* TFavoriteFolders::FindFolder(const QString& name) const {
  for (TFavoriteDirNode* folder : UserFolders())
    if (folder->Caption() == name) return folder;
  return nullptr;
}

// Gives nullopt instead of an empty list when no user folder exists.
std::optional<QStringList> TFavoriteFolders::FolderNames() const {
  QStringList names;
  for (const TFavoriteDirNode* folder : UserFolders())
    names << folder->Caption();
  if (names.isEmpty()) return std::nullopt;
  return names;
}

// A folder holding three numbers shows "Books (3)"; an empty one shows the bare caption. SetText
// is called only when the text differs.
void TFavoriteFolders::UpdateCaption(TFavoriteDirNode* node) {
  const QString text = node->Items.isEmpty()
                           ? node->Caption()
                           : QStringLiteral("%1 (%2)").arg(node->Caption()).arg(node->Items.size());
  if (node->Text() != text) SetText(node, text);
}

bool TFavoriteFolders::PutIntoFolder(const QByteArray& itemID, TTreeNode* node) {
  TFavoriteDirNode* folder = DirNode(node);
  // Contains rejects a node that is no longer in this model's tree, and a number already in the
  // folder is not added a second time.
  if (!folder || folder->Kind() != TFavoriteNodeKind::UserFolder || !Contains(folder) ||
      folder->Items.contains(itemID))
    return false;
  folder->Items << itemID;
  FChanged = true;
  UpdateCaption(folder);
  return true;
}

// There is no duplicate or kind check here, and FChanged stays untouched, so loading a file does
// not count as a change.
void TFavoriteFolders::AppendLoaded(TFavoriteDirNode* folder, const QByteArray& itemID) {
  if (!folder || !Contains(folder)) return;
  folder->Items << itemID;
  UpdateCaption(folder);
}

bool TFavoriteFolders::RemoveFromFolder(const QByteArray& itemID, TTreeNode* node) {
  TFavoriteDirNode* folder = DirNode(node);
  if (!folder || folder->Kind() != TFavoriteNodeKind::UserFolder) return false;
  // removeAll also drops repeats that a loaded file brought in; when nothing was removed, no
  // change is recorded.
  if (folder->Items.removeAll(itemID) == 0) return false;
  FChanged = true;
  UpdateCaption(folder);
  return true;
}

void TFavoriteFolders::RemoveFromAll(const QByteArray& itemID) {
  for (TFavoriteDirNode* folder : UserFolders())
    RemoveFromFolder(itemID, folder);
}

void TFavoriteFolders::ClearFolder(TTreeNode* node) {
  TFavoriteDirNode* folder = DirNode(node);
  // An already empty folder returns without setting FChanged.
  if (!folder || folder->Kind() != TFavoriteNodeKind::UserFolder || folder->Items.isEmpty()) return;
  folder->Items.clear();
  FChanged = true;
  UpdateCaption(folder);
}

bool TFavoriteFolders::DeleteFolder(TTreeNode* node) {
  TFavoriteDirNode* folder = DirNode(node);
  if (!folder || folder->Kind() != TFavoriteNodeKind::UserFolder) return false;
  // FChanged is set before RemoveNode, so it is set whatever RemoveNode returns.
  FChanged = true;
  return RemoveNode(folder);
}

bool TFavoriteFolders::RenameFolder(TTreeNode* node, const QString& name) {
  TFavoriteDirNode* folder = DirNode(node);
  if (!folder || folder->Kind() != TFavoriteNodeKind::UserFolder) return false;
  const QString oneLine = OneLine(name);
  if (oneLine == folder->Caption()) return false;
  // Writes FCaption directly through friendship; UpdateCaption then rebuilds the shown text with
  // the item count.
  folder->FCaption = oneLine;
  FChanged = true;
  UpdateCaption(folder);
  return true;
}

QSet<QByteArray> TFavoriteFolders::Union() const {
  QSet<QByteArray> all;
  for (const TFavoriteDirNode* folder : UserFolders())
    for (const QByteArray& id : folder->Items)
      all.insert(id);
  return all;
}

// Read and clear: a second call without new edits returns false.
bool TFavoriteFolders::TakeChanged() {
  const bool changed = FChanged;
  FChanged = false;
  return changed;
}

bool TFavoriteFolders::Visible(const TFavoriteDirNode& node, const QByteArray& itemID,
                               const QDateTime& endTime, const QDateTime& now, bool shownNow,
                               const QSet<QByteArray>& union_) {
  // A listing without an end time ended long ago, as far as the folders go.
  const bool running = endTime.isValid() && now < endTime;
  switch (node.Kind()) {
    case TFavoriteNodeKind::All:
      return true;
    case TFavoriteNodeKind::Unsorted:
      // Unsorted and My folders split the watched numbers between them: each number shows in
      // exactly one of the two.
      return !union_.contains(itemID);
    case TFavoriteNodeKind::MyFolders:
      return union_.contains(itemID);
    case TFavoriteNodeKind::UserFolder:
      return node.Items.contains(itemID);
    case TFavoriteNodeKind::Current:
      return running;
    case TFavoriteNodeKind::EndingShortly: {
      if (!running) return false;
      // Compared by local calendar day, not by 24 or 48 hours: at 23:00, a listing ending at 01:00
      // two days later is not shown.
      const QDate day = endTime.toLocalTime().date();
      const QDate today = now.toLocalTime().date();
      return day == today || day == today.addDays(1);
    }
    // Current uses a strict "now < end" and Ended a strict "now > end", so at the exact end time
    // neither node shows the listing.
    case TFavoriteNodeKind::Ended:
      return !endTime.isValid() || now > endTime;
    case TFavoriteNodeKind::Automatic:
      // Automatic folders leaves each row shown or hidden as it is now.
      return shownNow;
  }
  // Reached only for a value outside the enum.
  return shownNow;
}

// With a user folder chosen, a drop on Unsorted is allowed, to take rows out of that folder; with
// All chosen, it is refused.
bool TFavoriteFolders::CanDrop(const TFavoriteDirNode* target, const TFavoriteDirNode* focused) {
  if (!target) return false;
  if (target->Kind() == TFavoriteNodeKind::UserFolder) return true;
  return target->Kind() == TFavoriteNodeKind::Unsorted && focused &&
         focused->Kind() == TFavoriteNodeKind::UserFolder;
}
