#pragma once

#include <QList>
#include <QSplitter>
#include <QWidget>

class QToolButton;
class TIniFile;

// One panel of a TPanelStack: a caption bar that folds the content away and
// back, and the content below it.
class TCollapsiblePanel : public QWidget {
  Q_OBJECT
 public:
  TCollapsiblePanel(const QString& objectName, const QString& caption, QWidget* content,
                    QWidget* parent = nullptr);

  QWidget* Content() const { return FContent; }
  QToolButton* CaptionButton() const { return FCaption; }
  bool Minimized() const { return FMinimized; }
  void SetMinimized(bool minimized);
  int CaptionHeight() const;

 Q_SIGNALS:
  void MinimizedChanged(TCollapsiblePanel* panel, bool minimized);

 private:
  QToolButton* FCaption;
  QWidget* FContent;
  bool FMinimized = false;
};

// Panels stacked above one another, each folding to its caption; the space
// of a folded panel goes to the others. The heights (as shares of the
// stack), the order and the folded state are kept in an INI file, one
// section per panel named after it: "Height" (0–100 percent; above 100:
// pixels), "Index", "Minimized".
class TPanelStack : public QSplitter {
  Q_OBJECT
 public:
  explicit TPanelStack(QWidget* parent = nullptr);

  TCollapsiblePanel* AddPanel(const QString& objectName, const QString& caption, QWidget* content);
  QList<TCollapsiblePanel*> Panels() const;  // in their order
  TCollapsiblePanel* Panel(const QString& objectName) const;
  // Moves a panel to a position of the stack.
  void MovePanel(TCollapsiblePanel* panel, int index);

  void SaveState(TIniFile& ini) const;
  // Restores what the file holds: a panel whose section is missing keeps its
  // state. False when the file holds none of the panels.
  bool LoadState(const TIniFile& ini);
  // Copies heights, order and folded states to another stack with the same panels.
  void CopyStateTo(TPanelStack& other) const;

 private:
  void Refold(TCollapsiblePanel* panel, bool minimized);
  QList<int> FOpenSizes;  // the height a folded panel had before
};
