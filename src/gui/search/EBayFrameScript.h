#pragma once

#include <QObject>
#include <QPointer>

class TEBayFrame;

// The search tab as its script modules see it, under the name "EBayFrame":
// NavigateItem opens an item as a click on its row does, CurrentDateTime is
// the marketplace's time (the local time until it is known) as a day number,
// Version the program's version text.
class TEBayFrameScript : public QObject {
  Q_OBJECT
  Q_PROPERTY(double CurrentDateTime READ CurrentDateTime)
  Q_PROPERTY(QString Version READ Version)
 public:
  TEBayFrameScript(TEBayFrame* tab, QString version);
  Q_INVOKABLE void NavigateItem(const QString& itemNumber, bool newTab = false);
  double CurrentDateTime() const;
  QString Version() const { return FVersion; }

 private:
  QPointer<TEBayFrame> FTab;
  QString FVersion;
};
