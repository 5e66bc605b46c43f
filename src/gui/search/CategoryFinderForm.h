#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TEBayFrame;

// The category finder: searches the current tab's site for categories by
// words (see TCategoryFinderQuery) and hands the chosen one back to the tab,
// to select in its tree or to search in. One finder serves the whole program;
// it stays on top and keeps its last results.
class TCategoryFinderForm : public QDialog {
  Q_OBJECT
 public:
  // The finder, made on first use.
  static TCategoryFinderForm* Instance();
  // The finder exists (without making it).
  static bool Exists();

  // Opened from a tab's category search box: takes the box's text when it is
  // not blank, shows itself, searches and puts the focus into its query.
  void OpenFor(TEBayFrame* tab);
  TEBayFrame* CurrentTab() const { return FTab; }

  // Runs the query against the current tab's site.
  void startKatSearchClick();
  void OKButtonClick();
  void CatSearchButtonClick();

  QLineEdit* KatSearchQuery;
  QPushButton* startKatSearch;
  QCheckBox* completePath;
  QTreeWidget* katResult;
  QLabel* matchedCount;
  QPushButton* OKButton;
  QPushButton* CatSearchButton;
  QPushButton* CancelButton;

 private:
  explicit TCategoryFinderForm(QWidget* parent = nullptr);
  QByteArray FocusedCategoryID() const;

  QPointer<TEBayFrame> FTab;
};
