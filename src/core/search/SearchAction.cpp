/*
 * Keeps one search as a small XML document. Its Data part holds the request's parameters and its
 * Info part holds run bookkeeping. Constructors either keep a parsed Action document, import a
 * given element, or build a fresh one in MakeEmpty; the first two then call EnsureParts so that
 * Data and Info exist. Setters reach their element through DataNode, InfoNode or InfoChild, which
 * create it when it is missing. Fingerprint flattens Data's values into text and hashes it, while
 * Caption rebuilds the request through CreateRequest and words it by its class. Country names come
 * from one lookup shared by all actions.
 */
#include "core/search/SearchAction.h"

#include <QCryptographicHash>
#include <QtDebug>
#include <climits>
#include <vector>

#include "core/app/AppCore.h"
#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/app/VersionInfo.h"
#include "core/dom/DomTools.h"
#include "core/search/CategoryLookup.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/Currency.h"
#include "core/shopping/SellerSearchRequest.h"

namespace {

// One lookup for the whole program, held in a function-local static; an empty function makes every
// country name empty.
TSearchAction::TCountryNameLookup& CountryNames() {
  static TSearchAction::TCountryNameLookup lookup;
  return lookup;
}

QString CountryName(const QByteArray& code) {
  const TSearchAction::TCountryNameLookup& lookup = CountryNames();
  return lookup ? lookup(code) : QString();
}

bool IsTextOrCData(TDomNode node) {
  const TDomNode::TNodeType type = node.NodeType();
  return type == TDomNode::TNodeType::Text || type == TDomNode::TNodeType::CData;
}

// Only blank, tab, CR and LF count as blank, and a text with no characters counts as blank too.
bool IsBlankText(TDomNode node) {
  for (const QChar c : node.Text())
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
        c != QLatin1Char('\n'))
      return false;
  return true;
}

// A condition with a blank, a control character or a comma in it is set off
// by blanks, its own blanks doubled, so the joined list still reads as a list.
QString JoinConditions(const QStringList& conditions) {
  // Example: "A:x" and "B: y z" join as "A:x, B:  y  z "; the second is set off because it holds a
  // blank.
  QStringList parts;
  parts.reserve(conditions.size());
  for (const QString& condition : conditions) {
    bool setOff = false;
    for (const QChar c : condition)
      if (c.unicode() <= 0x20 || c == QLatin1Char(',')) {
        setOff = true;
        break;
      }
    if (!setOff) {
      parts.append(condition);
      continue;
    }
    QString doubled = condition;
    doubled.replace(QLatin1Char(' '), QLatin1String("  "));
    parts.append(QLatin1Char(' ') + doubled + QLatin1Char(' '));
  }
  return parts.join(QLatin1Char(','));
}

QString Key(const char* key) {
  return Translate(QLatin1String(key));
}

QString PriceCondition(const TAdvancedSearchRequest& request) {
  // With only a minimum, the text is the caption word, a colon, the FROM word and the amount. With
  // both, a blank and the TO part follow. The site currency's symbol always ends it, and amounts
  // are divided by Money::kScale before printing.
  QString text = Key("ILC_PRICE_CAPTION") + QLatin1Char(':');
  if (request.PriceMin > 0) {
    text += Key("FROM") + QLatin1Char(' ') + QString::number(request.PriceMin / Money::kScale);
    if (request.PriceMax > 0) text += QLatin1Char(' ');
  }
  if (request.PriceMax > 0)
    text += Key("TO") + QLatin1Char(' ') + QString::number(request.PriceMax / Money::kScale);
  text += QLatin1Char(' ') + TCurrency::CurrencySymbol(TCurrency::SiteCurrency(request.SiteID));
  return text;
}

QString ItemTypeText(TItemType type) {
  switch (type) {
    case TItemType::AuctionItemsOnly:
      return Key("SEARCH_SALE_CLASS_AUCTIONS");
    case TItemType::ExcludeStoreInventory:
      return Key("SEARCH_SALE_CLASS_SHOP_EXCLUDE");
    case TItemType::FixedPricedItem:
      return Key("SEARCH_SALE_CLASS_BIN");
    case TItemType::StoreInventoryOnly:
      return Key("SEARCH_SALE_CLASS_SHOP");
    default:
      return QString();
  }
}

QString SellerTypeText(TSellerBusinessType type) {
  switch (type) {
    case TSellerBusinessType::Commercial:
      return Key("SEARCH_SELLER_TYPE_COMMERCIAL");
    case TSellerBusinessType::Private:
      return Key("SEARCH_SELLER_TYPE_PRIVATE");
    default:
      return QString();
  }
}

// Main text and conditions of a keyword search; main holds the category path so far.
void KeywordCaption(const TAdvancedSearchRequest& request, QString& main, QStringList& conditions) {
  if (!request.QueryKeywords.isEmpty()) {
    // Without a category the keywords are the main text; with one, main becomes the quoted
    // keywords, the IN word and the category path.
    if (main.isEmpty())
      main = request.QueryKeywords;
    else
      main = QLatin1Char('"') + request.QueryKeywords + QLatin1String("\" ") + Key("IN") +
             QLatin1Char(' ') + main;
  }
  if (request.PriceMin > 0 || request.PriceMax > 0) conditions.append(PriceCondition(request));
  // Only New maps to the new-word; any other set value is shown as used.
  if (request.Condition != TItemCondition::NotSet)
    conditions.append(Key("ITEM_STATE") + QLatin1Char(':') +
                      (request.Condition == TItemCondition::New ? Key("ITEM_STATE_NEW")
                                                                : Key("ITEM_STATE_USED")));
  if (request.ItemType != TItemType::NotSet)
    conditions.append(Key("SEARCH_SALE_CLASS") + QLatin1Char(':') + ItemTypeText(request.ItemType));
  if (request.SellerBusinessType != TSellerBusinessType::NotSet)
    conditions.append(Key("SEARCH_SELLER_TYPE") + QLatin1Char(':') +
                      SellerTypeText(request.SellerBusinessType));
  // The parenthesis opens right after the SEARCH_RANGE word and closes after the optional radius,
  // so with MaxDistance below 0 only the postal code sits inside.
  if (!request.PostalCode.isEmpty()) {
    QString range = Key("SEARCH_RANGE") + QLatin1Char('(') + Key("SEARCH_RANGE_POSTAL_CODE") +
                    QLatin1Char(':') + QString::fromUtf8(request.PostalCode);
    // A postal code without a radius names no distance rather than a made-up one.
    if (request.MaxDistance >= 0)
      range += QLatin1String(", ") + Key("RADIUS_KM") + QLatin1Char(':') +
               QString::number(request.MaxDistance);
    conditions.append(range + QLatin1Char(')'));
  }
  // Codes are turned into names through the shared lookup; with no lookup installed the quotes are
  // empty.
  if (!request.ItemsAvailableTo.isEmpty())
    conditions.append(Key("SEARCH_WORLD_AVAILABLE") + QLatin1String(" \"") +
                      CountryName(request.ItemsAvailableTo) + QLatin1Char('"'));
  if (!request.ItemsLocatedIn.isEmpty())
    conditions.append(Key("SEARCH_WORLD_PLACE") + QLatin1String(" \"") +
                      CountryName(request.ItemsLocatedIn) + QLatin1Char('"'));
}

}  // namespace

TSearchAction::TSearchAction() {
  MakeEmpty();
}

TSearchAction::TSearchAction(const QString& xmlText) {
  // On success MakeEmpty never runs, so Created, LastCall and CallsCount keep the values from the
  // text; EnsureParts only adds a missing Data or Info.
  if (!xmlText.isEmpty()) {
    auto document = NewXPathDocument();
    if (document->LoadXML(xmlText) && document->DocumentElement().IsElement() &&
        document->DocumentElement().NodeName() == QLatin1String("Action")) {
      FDocument = std::move(document);
      EnsureParts();
      return;
    }
  }
  MakeEmpty();
}

TSearchAction::TSearchAction(const TBaseSearchRequest& request) {
  MakeEmpty();
  SetRequest(request);
}

TSearchAction::TSearchAction(TDomNode actionElement) {
  // The empty action is built first so that a non-element or a failed import still leaves a
  // complete action behind.
  MakeEmpty();
  if (!actionElement.IsElement()) return;
  const TDomNode copy = FDocument->ImportNode(actionElement, true);
  if (!copy) return;
  FDocument->SetDocumentElement(copy);
  EnsureParts();
}

TSearchAction::TSearchAction(const QString& typeName, const TPairs& pairs) {
  MakeEmpty();
  // SetRequestType only changes an existing Type attribute, which MakeEmpty has just created, so
  // the new type takes.
  SetRequestType(typeName);
  SetPairs(pairs);
}

TSearchAction::~TSearchAction() = default;

void TSearchAction::MakeEmpty() {
  // Built node by node rather than parsed from text, so a version string with
  // markup characters in it cannot break the document.
  FDocument = NewXPathDocument();
  TDomNode root = FDocument->CreateElement("Action");
  FDocument->SetDocumentElement(root);
  TDomNode data = root.AppendElementNoNS("Data");
  data.SetAttribute("Type", QStringLiteral("Undefined"));
  data.SetAttribute("Version", TVersionInfo::Current().VersionString);
  TDomNode info = root.AppendElementNoNS("Info");
  // Created and LastCall get the same moment text and CallsCount starts at 1, so a new action
  // counts as run once.
  const QString now = DateTimeText(QuarnClock::LocalNow());
  info.AppendElementNoNS("Created", now);
  info.AppendElementNoNS("LastCall", now);
  info.AppendElementNoNS("CallsCount", QStringLiteral("1"));
}

void TSearchAction::EnsureParts() {
  DataNode();
  InfoNode();
}

void TSearchAction::Assign(const TSearchAction& source) {
  // A deep copy of the source's root is imported into this document and becomes its root,
  // replacing the old content.
  if (&source == this) return;
  const TDomNode copy = FDocument->ImportNode(source.Root(), true);
  if (!copy) return;
  FDocument->SetDocumentElement(copy);
}

std::unique_ptr<TSearchAction> TSearchAction::Clone() const {
  // Starts from an empty action so the copy has its own document, then Assign replaces its root
  // with the source's.
  auto copy = std::make_unique<TSearchAction>();
  copy->Assign(*this);
  return copy;
}

TDomNode TSearchAction::Root() const {
  return FDocument->DocumentElement();
}

TDomNode TSearchAction::FindChild(const char* path) const {
  return Root().SelectSingleNode(path);
}

TDomNode TSearchAction::DataNode() {
  if (const TDomNode data = FindChild("./Data")) return data;
  return Root().AppendElementNoNS("Data");
}

TDomNode TSearchAction::InfoNode() {
  if (const TDomNode info = FindChild("./Info")) return info;
  return Root().AppendElementNoNS("Info");
}

TDomNode TSearchAction::InfoChild(const char* name) {
  TDomNode info = InfoNode();
  const QByteArray path = QByteArray("./") + name;
  if (const TDomNode child = info.SelectSingleNode(path.constData())) return child;
  return info.AppendElementNoNS(name);
}

QString TSearchAction::RequestType() const {
  return FindChild("./Data").Attribute("Type");
}

void TSearchAction::SetRequestType(const QString& typeName) {
  TDomNode data = DataNode();
  if (data.HasAttribute("Type")) data.SetAttribute("Type", typeName);
}

bool TSearchAction::IsSearchRequest() const {
  return SearchKindHasRequest(Kind());
}

std::unique_ptr<TBaseSearchRequest> TSearchAction::CreateRequest() const {
  const TDomNode data = FindChild("./Data");
  // An action without Data yields no request; otherwise building it is left to
  // TBaseSearchRequest::CreateFromData.
  if (!data) return nullptr;
  return TBaseSearchRequest::CreateFromData(data);
}

void TSearchAction::SetRequest(const TBaseSearchRequest& request) {
  // The request writes its parameters into a document of its own. Its root is deep-copied here,
  // stamped with the running version, and put in place of the old Data element, taking any old
  // parameters with it.
  const std::unique_ptr<TXMLDocument> stored = request.SaveData();
  TDomNode copy = FDocument->ImportNode(stored->DocumentElement(), true);
  if (!copy) return;
  copy.SetAttribute("Version", TVersionInfo::Current().VersionString);
  DataNode().ReplaceWith(copy);
}

void TSearchAction::SetPairs(const TPairs& pairs) {
  TDomNode data = DataNode();
  // Every child of Data is removed first, text nodes included, so the pairs become its only
  // content, appended in list order.
  while (TDomNode child = data.FirstChild())
    child.Free();
  for (const auto& [key, value] : pairs) {
    const QByteArray name = key.toUtf8();
    if (!TDomNode::IsValidName(name)) {
      // Only the first 60 bytes of the key appear in the warning.
      qWarning("Search action: \"%s\" is no element name, pair left out",
               name.left(60).constData());
      continue;
    }
    data.AppendElementNoNS(name.constData(), value);
  }
}

int TSearchAction::CallsCount() const {
  const TDomNode count = FindChild("./Info/CallsCount");
  if (!count) return 0;
  bool ok = false;
  // Blanks around the number are ignored; text such as "12x" or an empty element gives 0.
  const int value = count.Text().trimmed().toInt(&ok);
  return ok ? value : 0;
}

void TSearchAction::SetCallsCount(int count) {
  InfoChild("CallsCount").SetText(QString::number(count));
}

QString TSearchAction::PairValue(const QString& key) const {
  for (TDomNode child = FindChild("./Data").FirstChildElement(); child;
       child = child.NextSiblingElement()) {
    // Only direct element children of Data are compared, by exact name; the first match wins.
    if (child.NodeName() == key) return child.Text();
  }
  return QString();
}

QString TSearchAction::CustomCaption() const {
  return FindChild("./Info/CustomCaption").Text();
}

void TSearchAction::SetCustomCaption(const QString& caption) {
  InfoChild("CustomCaption").SetText(caption);
}

void TSearchAction::SetLastCall(const QDateTime& moment) {
  InfoChild("LastCall").SetText(DateTimeText(moment));
}

void TSearchAction::RegisterCall() {
  SetLastCall(QuarnClock::LocalNow());
  const int count = CallsCount();
  // At INT_MAX the count stays put instead of overflowing.
  SetCallsCount(count < INT_MAX ? count + 1 : count);
}

QString TSearchAction::FingerprintText() const {
  QString text;
  const TDomNode data = FindChild("./Data");
  if (!data) return text;
  // Depth first, parents before their children, without recursion.
  std::vector<TDomNode> pending;
  // Children are pushed last to first so the first child is popped first, which keeps document
  // order. <Data><A>lamp</A><B>77</B></Data> gives "A=lamp;B=77;". Data's own attributes never
  // enter the text, which is why type and version do not change the fingerprint.
  for (TDomNode child = data.LastChild(); child; child = child.PreviousSibling())
    pending.push_back(child);
  while (!pending.empty()) {
    const TDomNode node = pending.back();
    pending.pop_back();
    if (!node.IsElement()) continue;
    // Only an element's first child counts. An element whose value is split by child elements
    // contributes just its leading text, and one with only child elements contributes nothing
    // itself.
    const TDomNode first = node.FirstChild();
    const bool nested = bool(node.FirstChildElement());
    // Blank text in front of child elements is the indentation of a saved
    // file, not a value: without this, a search read back from the history
    // would no longer match the same search made in a tab.
    if (IsTextOrCData(first) &&
        !(nested && first.NodeType() == TDomNode::TNodeType::Text && IsBlankText(first)))
      text += node.NodeName() + QLatin1Char('=') + first.Text() + QLatin1Char(';');
    if (nested)
      for (TDomNode child = node.LastChild(); child; child = child.PreviousSibling())
        pending.push_back(child);
  }
  return text;
}

QString TSearchAction::Fingerprint() const {
  // Digests the UTF-8 bytes of FingerprintText with MD5.
  return QString::fromLatin1(
      QCryptographicHash::hash(FingerprintText().toUtf8(), QCryptographicHash::Md5).toHex());
}

QString TSearchAction::Caption() const {
  QString main;
  QStringList conditions;
  std::unique_ptr<TBaseSearchRequest> request;
  // Only types naming a search request class are turned into a request; for others request stays
  // null and only a custom caption can show.
  if (IsSearchRequest()) {
    try {
      request = CreateRequest();
    } catch (const EShopping& error) {
      // A damaged list entry still gets a line in the list: its custom caption.
      qWarning("Search action: %s", qPrintable(error.Message()));
    }
  }
  // If the same request is also a TAdvancedSearchRequest, the category path found here becomes the
  // tail of KeywordCaption's main text.
  if (const auto* category = dynamic_cast<const TCategorySearchRequest*>(request.get()))
    if (!category->CategoryID.isEmpty())
      // The category itself first, then its parent, nothing above that.
      main = TCategoryLookup::Current()
                 .FormatPath(category->SiteID, category->CategoryID, QString(), 2, true)
                 .value_or(QString());
  if (const auto* keyword = dynamic_cast<const TAdvancedSearchRequest*>(request.get()))
    KeywordCaption(*keyword, main, conditions);
  else if (const auto* seller = dynamic_cast<const TSellerSearchRequest*>(request.get()))
    main = seller->SellerID;

  QString caption;
  // Conditions show only alongside a main text; a search without keywords, category or seller
  // shows none of them.
  if (!main.isEmpty()) {
    caption = main;
    if (!conditions.isEmpty())
      caption += QLatin1String(" [") + JoinConditions(conditions) + QLatin1Char(']');
  }
  const QString custom = CustomCaption();
  // The custom caption leads and the built caption follows in parentheses: "Lamps" and "lamp" give
  // "Lamps(lamp)".
  if (!custom.isEmpty())
    caption = caption.isEmpty() ? custom : custom + QLatin1Char('(') + caption + QLatin1Char(')');
  return caption;
}

TSearchKind TSearchAction::Kind() const {
  return SearchKindOfType(RequestType());
}

QByteArray TSearchAction::Xml() const {
  return FDocument->Xml();
}

QString TSearchAction::DateTimeText(const QDateTime& moment) {
  const TFixedFormats formats;
  QString text = moment.date().toString(formats.ShortDateFormat);
  if (moment.time() != QTime(0, 0))
    text += QLatin1Char(' ') + moment.time().toString(formats.LongTimeFormat);
  return text;
}

void TSearchAction::SetCountryNameLookup(TCountryNameLookup lookup) {
  // Replaces the lookup for every action, including captions worded later by actions already
  // loaded.
  CountryNames() = std::move(lookup);
}
