#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include "core/search/SearchOptions.h"

// The options tree of the keyword search page. A group opens while it is
// checked. Clicking an option's name checks it (and opens its editor) or
// unchecks it; clicking its value, or moving onto a node below the groups,
// opens the editor: spin boxes for prices and radius, the postal codes used
// before, the country list. Enter ends an edit, Escape drops it, Up and Down
// go on to the next node.
class TSearchOptionsView : public QTreeView {
  Q_OBJECT
 public:
  // The postal code history lives in settingsFolder ("ZIPs.txt").
  explicit TSearchOptionsView(const QString& settingsFolder, QWidget* parent = nullptr);

  TSearchOptionsModel* Model() const { return FModel; }
  const TPostalCodeHistory& PostalCodes() const { return FPostalCodes; }
  // Records a postal code at the top of the history (and its file).
  bool RecordPostalCode(const QString& postalCode);

  // Opens the node's editor after the current event (nothing for nodes
  // without one, nor while another edit runs).
  void StartEditor(TSearchOptionsModel::TOption option);
  // The open editor widget; nullptr when no edit runs.
  QWidget* Editor() const;
  bool IsEditing() const { return state() == EditingState; }
  // Ends an open edit: keeps what was typed (commit) or drops it.
  void EndEdit(bool commit = true);

 Q_SIGNALS:
  // Enter on the tree outside an editor.
  void EnterPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class TSearchOptionsDelegate;
  // The click on a node's name or value; true when it was taken.
  bool Click(QMouseEvent* event);
  // Checks an unchecked node (and opens its editor); unchecks a checked one.
  void Toggle(TTreeNode* node);
  void QueueEditor(const QModelIndex& index);
  void OpenQueuedEditor();
  // From an editor: Up or Down.
  void MoveCurrent(int step);
  void FollowCheck(TTreeNode* node, int column, int role);

  TSearchOptionsModel* FModel;
  TPostalCodeHistory FPostalCodes;
  QPointer<QWidget> FEditor;  // the last editor made
  QPersistentModelIndex FEditedIndex;
  QPersistentModelIndex FQueuedEditor;
  bool FEditorQueued = false;
  bool FNoEditorOnSelect = false;
};
