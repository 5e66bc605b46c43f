#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/app/TreeModel.h"

// What a node of the watch list's folder tree stands for.
enum class TFavoriteNodeKind : quint8 {
  All,            // every watched listing
  Unsorted,       // watched, in no folder of the user's
  Automatic,      // the parent of the three below; choosing it changes nothing
  Current,        // running
  EndingShortly,  // running and ending today or tomorrow
  Ended,          // over
  MyFolders,      // in any folder of the user's
  UserFolder,     // one folder of the user's
};

// One node of the folder tree: the fixed nodes and the user's folders, each
// of which keeps its item numbers in the order they were put in.
class TFavoriteDirNode : public TTreeNode {
 public:
  TFavoriteDirNode(TFavoriteNodeKind kind, const QString& caption);

  TFavoriteNodeKind Kind() const { return FKind; }
  const QString& Caption() const { return FCaption; }
  // A user folder's numbers (no number twice, except as loaded from a file
  // that repeats one, until the next save).
  QList<QByteArray> Items;

 private:
  friend class TFavoriteFolders;
  TFavoriteNodeKind FKind;
  QString FCaption;
};

// Captions of the fixed nodes, in the language of the moment.
struct TFavoriteCaptions {
  QString All = QStringLiteral("All");
  QString Unsorted = QStringLiteral("Unsorted");
  QString Automatic = QStringLiteral("Automatic folders");
  QString Current = QStringLiteral("Current");
  QString EndingShortly = QStringLiteral("Ending shortly");
  QString Ended = QStringLiteral("Ended");
  QString MyFolders = QStringLiteral("My folders");
};

// The watch list's folder tree: All, Unsorted, Automatic folders (Current,
// Ending shortly, Ended), My folders with the user's folders below. It knows
// which listings a node shows and where dragged rows may go; the favourites
// tab shows it and the favourites store keeps it.
class TFavoriteFolders : public TTreeModel {
  Q_OBJECT
 public:
  using TCaptions = TFavoriteCaptions;
  // Icons of the tree's image list: 0 all, 1 unsorted, 2 folder; -1 none.
  static int IconOf(TFavoriteNodeKind kind);

  explicit TFavoriteFolders(const TCaptions& captions = TCaptions(), QObject* parent = nullptr);

  TFavoriteDirNode* Node(TFavoriteNodeKind kind) const;  // a fixed node
  static TFavoriteDirNode* DirNode(TTreeNode* node);     // nullptr: not one of ours
  static const TFavoriteDirNode* DirNode(const TTreeNode* node);
  // The text as one line of the store: line breaks become spaces.
  static QString OneLine(QString text);

  // --- the user's folders ---
  // A new folder at the end of My folders. Line breaks in a name become
  // spaces: a name is one line of the store.
  TFavoriteDirNode* CreateFolder(const QString& name);
  // The first folder of exactly that name, or nullptr.
  TFavoriteDirNode* FindFolder(const QString& name) const;
  // The names in tree order; nullopt when there is no folder.
  std::optional<QStringList> FolderNames() const;
  QList<TFavoriteDirNode*> UserFolders() const;
  // Appends the number to a user folder that lacks it; other nodes: nothing.
  // True when the folder changed.
  bool PutIntoFolder(const QByteArray& itemID, TTreeNode* node);
  // The same without the check, as a loaded file has it.
  void AppendLoaded(TFavoriteDirNode* folder, const QByteArray& itemID);
  bool RemoveFromFolder(const QByteArray& itemID, TTreeNode* node);
  // Takes the number out of every user folder.
  void RemoveFromAll(const QByteArray& itemID);
  void ClearFolder(TTreeNode* node);
  bool DeleteFolder(TTreeNode* node);
  // A different name (the empty one too) becomes the folder's caption.
  bool RenameFolder(TTreeNode* node, const QString& name);
  // The numbers of every user folder together.
  QSet<QByteArray> Union() const;
  // Any folder changed (made, renamed, filled, emptied, deleted) since the last call.
  bool TakeChanged();

  // --- what a node shows ---
  // Whether a listing shows with the node chosen: its number, its end time
  // (invalid: none known), the moment now, and how it shows at present
  // (kept for Automatic folders). union_ is Union(), computed once per pass.
  static bool Visible(const TFavoriteDirNode& node, const QByteArray& itemID,
                      const QDateTime& endTime, const QDateTime& now, bool shownNow,
                      const QSet<QByteArray>& union_);
  // Whether rows dragged from the list may be dropped on target while focused
  // is the chosen node: user folders always, Unsorted only to take rows out
  // of the chosen user folder, no other node.
  static bool CanDrop(const TFavoriteDirNode* target, const TFavoriteDirNode* focused);

 private:
  void UpdateCaption(TFavoriteDirNode* node);
  TFavoriteDirNode* Fixed(TFavoriteNodeKind kind, const QString& caption, TTreeNode* parent);

  QList<TFavoriteDirNode*> FFixed;
  bool FChanged = false;
};
