// Fuzzes the stored searches: the input is XML text, read as one search action
// (a search tab's stored search) and as a list file (SearchHistory.xml as a
// flat list, SearchFavorites.xml as a tree with folders). Every action is
// captioned, fingerprinted and turned into its search request; what is written
// (an action's XML, a request's stored fields, a saved list) must read back as
// the same searches. The list files live in a scratch folder of the target's
// own. An action may name a search that cannot be made (EShopping); anything
// else that escapes, and every sanitizer report, is a finding.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/search/CategoryLookup.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchActionList.h"
#include "core/shopping/BaseSearchRequest.h"
#include "core/shopping/EShopping.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Fuzz::Fail;

// Folders nested deeper are not walked; the document's own depth limit is far below.
constexpr int kMaxDepth = 300;

// A category tree that knows every category: captions of category searches
// show a path.
class TAnyCategory : public TCategoryLookup {
 public:
  QList<TPathEntry> CategoryPath(int, const QByteArray& categoryID) const override {
    return {{"1", QStringLiteral("Sammeln & Seltenes")},
            {categoryID, QStringLiteral("Kategorie ") + QString::fromUtf8(categoryID)}};
  }
};

bool IsFingerprint(const QString& text) {
  if (text.size() != 32) return false;
  for (const QChar c : text)
    if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f'))) return false;
  return true;
}

// The search request of an action, stored in a new action and made again:
// the request's own fields must survive that.
void CheckRequest(const TSearchAction& action) {
  std::unique_ptr<TBaseSearchRequest> request;
  try {
    request = action.CreateRequest();
  } catch (const EShopping&) {
    return;
  }
  if (!request) {
    if (action.IsSearchRequest() && action.Root().SelectSingleNode("./Data"))
      Fail("a search action of a search type gives no request");
    return;
  }
  (void)request->RequestXML().size();
  (void)request->GetHeaders().size();
  const TSearchAction stored(*request);
  std::unique_ptr<TBaseSearchRequest> again = stored.CreateRequest();
  if (!again) Fail("a stored request does not give a request again");
  if (TSearchAction(*again).Fingerprint() != stored.Fingerprint())
    Fail("a stored request reads back as another search");
  if (stored.Kind() != action.Kind()) Fail("a stored request changes its kind");
}

void CheckAction(const TSearchAction& action) {
  if (!action.Root().IsElement() || action.Root().NodeName() != QLatin1String("Action"))
    Fail("a search action without its Action element");
  const QString fingerprint = action.Fingerprint();
  if (!IsFingerprint(fingerprint)) Fail("a fingerprint that is not 32 hex digits");
  const QString caption = action.Caption();
  (void)action.RequestType().size();
  (void)action.CallsCount();
  (void)action.PairValue(QStringLiteral("SiteID")).size();
  CheckRequest(action);

  const std::unique_ptr<TSearchAction> clone = action.Clone();
  if (clone->Fingerprint() != fingerprint || clone->Caption() != caption)
    Fail("a copy of a search action is another search");
  // The action's own text, as a search tab stores it, read again.
  const TSearchAction reread(QString::fromUtf8(action.Xml()));
  if (reread.Fingerprint() != fingerprint || reread.Caption() != caption)
    Fail("a search action reads back from its own XML as another search");
}

// Every entry of a list, folders first-class, as a flat record.
void Walk(const TSearchActionList& list, int depth, QStringList& entries) {
  if (depth > kMaxDepth) return;
  for (int i = 0; i < list.Count(); ++i) {
    if (const TSearchAction* action = list.Items(i)) {
      CheckAction(*action);
      entries << action->Fingerprint() + QLatin1Char(' ') + action->Caption();
      if (!list.FindFingerprint(action->Fingerprint())) Fail("a listed fingerprint is not found");
    } else if (const TSearchActionList* folder = list.Folders(i)) {
      if (folder->Parent() != &list) Fail("a folder that does not know its parent");
      entries << QStringLiteral("[") + folder->Caption();
      Walk(*folder, depth + 1, entries);
      entries << QStringLiteral("]");
    } else {
      Fail("a list entry that is neither an action nor a folder");
    }
  }
}

void ReadListFile(const QByteArray& bytes) {
  const QString path = Fuzz::WriteScratch(QStringLiteral("SearchFavorites.xml"), bytes);
  const QString saved = Fuzz::ScratchFolder() + QStringLiteral("Saved.xml");

  TSearchActionList tree;
  if (tree.LoadTreeFromFile(path)) {
    QStringList entries;
    Walk(tree, 0, entries);
    if (!tree.SaveToFile(saved)) Fail("saved searches could not be written");
    TSearchActionList again;
    if (!again.LoadTreeFromFile(saved)) Fail("written saved searches do not read back");
    QStringList againEntries;
    Walk(again, 0, againEntries);
    if (againEntries != entries) Fail("saved searches read back differently");
  }

  // The same file as the history: actions of the top level only, each run again.
  TSearchActionList history;
  if (history.LoadFromFile(path)) {
    TSearchActionList replayed;
    for (int i = 0; i < history.Count(); ++i) {
      const TSearchAction* action = history.Items(i);
      if (!action) Fail("a folder in the history");
      const TSearchAction* entry = replayed.AddToHistory(*action);
      if (!entry || entry->Fingerprint() != action->Fingerprint())
        Fail("a search entered the history as another search");
    }
    if (replayed.Count() > history.Count()) Fail("the history grew beyond its searches");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::Setup();
  Fuzz::LoadProgramTexts();
  Fuzz::ScratchFolder();
  static const TAnyCategory categories;
  TCategoryLookup::SetCurrent(&categories);
  TSearchAction::SetCountryNameLookup([](const QByteArray& code) {
    return code == "DE" ? QStringLiteral("Deutschland") : QString::fromLatin1(code.left(3));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  CheckAction(TSearchAction(QString::fromUtf8(bytes)));
  ReadListFile(bytes);
  return 0;
}
