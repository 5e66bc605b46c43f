/*
 * Checks TSearchAction, which keeps a search as an XML tree: an Action root, a Data element with
 * the request parameters and its Type and Version attributes, and an Info element with the
 * creation time, last call, call count and custom caption. The fixture pins the clock, loads the
 * German language table, and installs a fake category tree and a country name lookup, so that time
 * stamps and captions come out the same on every run. TearDown removes these global hooks again,
 * so later suites see none of them. The tests cover how bad texts are parsed, how lenient the
 * reading is, the fingerprint of the Data texts, request round trips, the mapping of type names to
 * kinds, attribute pairs, captions, and copying.
 */
#include "core/search/SearchAction.h"

#include <gtest/gtest.h>

#include <QHash>
#include <functional>

#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/app/VersionInfo.h"
#include "core/search/CategoryLookup.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/SellerSearchRequest.h"

namespace {

// The pinned local time that the clock returns in every test. Its time of day is not midnight, so
// DateTimeText writes the time part as well.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// A small category tree of the German site: Leica below Analogkameras below
// Foto & Camcorder.
class TFakeCategoryTree : public TCategoryLookup {
 public:
  // Answers only for site 77 and two category IDs. Any other site or ID gives an empty path, which
  // the caption tests use as "not in the tree". Entries run from the top level down to the
  // category asked for.
  QList<TPathEntry> CategoryPath(int siteID, const QByteArray& categoryID) const override {
    if (siteID != 77) return {};
    if (categoryID == "15230")
      return {{"625", QStringLiteral("Foto & Camcorder")},
              {"15229", QStringLiteral("Analogkameras")},
              {"15230", QStringLiteral("Leica")}};
    if (categoryID == "625") return {{"625", QStringLiteral("Foto & Camcorder")}};
    return {};
  }
};

class SearchActionTest : public ::testing::Test {
 protected:
  // The hooks are global and must be set before any action is built, because a new action reads
  // the clock while it is being constructed.
  void SetUp() override {
    // German texts are needed because the expected captions use the German labels from this file.
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("Deutsch"));
    QuarnClock::SetLocalSource([] { return kNow; });
    // Tree is a fixture member, so it outlives every action in the test, and TearDown clears the
    // pointer before the fixture is destroyed.
    TCategoryLookup::SetCurrent(&Tree);
    // Only "DE" has a name. Every other code maps to an empty string, which a caption shows as
    // empty quotes.
    TSearchAction::SetCountryNameLookup([](const QByteArray& code) {
      return code == "DE" ? QStringLiteral("Deutschland") : QString();
    });
  }
  // Resetting to null stops the pinned clock and a pointer to the destroyed Tree from reaching
  // other suites.
  void TearDown() override {
    QuarnClock::SetLocalSource(nullptr);
    TCategoryLookup::SetCurrent(nullptr);
    TSearchAction::SetCountryNameLookup(nullptr);
  }

  TFakeCategoryTree Tree;
};

// Reads the text of the single node at a path relative to the action's root.
QString Text(const TSearchAction& action, const char* path) {
  return action.Root().SelectSingleNode(path).Text();
}

// A default action has the Undefined type, no request and no caption. Both time stamps equal the
// pinned clock, and the call count starts at one.
TEST_F(SearchActionTest, NewActionIsUndefinedMadeNowAndRunOnce) {
  TSearchAction action;
  EXPECT_EQ(action.Root().NodeName(), "Action");
  EXPECT_EQ(action.RequestType(), "Undefined");
  EXPECT_EQ(action.Root().SelectSingleNode("./Data").Attribute("Version"),
            TVersionInfo::Current().VersionString);
  // Ensures that the version equality above does not pass merely because both sides are empty.
  EXPECT_FALSE(TVersionInfo::Current().VersionString.isEmpty());
  EXPECT_EQ(Text(action, "./Info/Created"), "2024-03-05 14:07:09");
  EXPECT_EQ(Text(action, "./Info/LastCall"), "2024-03-05 14:07:09");
  EXPECT_EQ(action.CallsCount(), 1);
  EXPECT_FALSE(action.IsSearchRequest());
  EXPECT_EQ(action.CreateRequest(), nullptr);
  EXPECT_EQ(action.Kind(), TSearchKind::Other);
  EXPECT_EQ(action.Caption(), "");

  // Texts that are empty, broken or of another root give the same new action.
  for (const char* text : {"", "<Action><Data>", "plain words", "<Other/>"}) {
    // The four texts are empty, not well formed, not XML at all, and of a different root. Each one
    // falls back to a fresh action, and because the clock is pinned, the XML matches the default
    // one exactly.
    TSearchAction parsed{QString::fromLatin1(text)};
    EXPECT_EQ(parsed.Xml(), action.Xml()) << text;
  }
  // Midnight leaves the time out.
  EXPECT_EQ(TSearchAction::DateTimeText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "2024-03-05");
}

// A call count that is not a number reads as 0 instead of failing, and a Data element that is
// missing is added on load.
TEST_F(SearchActionTest, MissingPartsAreCreatedAndTheCountReadsLeniently) {
  TSearchAction action(
      QStringLiteral("<Action><Info><CallsCount>zwei</CallsCount></Info></Action>"));
  EXPECT_TRUE(action.Root().SelectSingleNode("./Data"));
  EXPECT_EQ(action.CallsCount(), 0);
  // Data without a Type stays without one.
  action.SetRequestType(QStringLiteral("TSellerSearchRequest"));
  // SetRequestType only rewrites a Type attribute that already exists. It never adds one.
  EXPECT_FALSE(action.Root().SelectSingleNode("./Data").HasAttribute("Type"));

  // Moving the clock to midnight shows two things: RegisterCall takes the time at the moment of
  // the call, and the stored text drops the time part.
  QuarnClock::SetLocalSource([] { return QDateTime(QDate(2024, 4, 1), QTime(0, 0)); });
  action.RegisterCall();
  EXPECT_EQ(action.CallsCount(), 1);
  EXPECT_EQ(Text(action, "./Info/LastCall"), "2024-04-01");
  action.RegisterCall();
  EXPECT_EQ(action.CallsCount(), 2);
  // RegisterCall rewrites the single LastCall element instead of appending another one.
  EXPECT_EQ(action.Root().SelectNodes("./Info/LastCall").size(), 1u);
}

// FingerprintText writes name=text; for each element under Data that has text. The expected digest
// is fixed here, so any change to either the text or the digest breaks the test.
TEST_F(SearchActionTest, FingerprintDigestsTheTextsOfDataDepthFirst) {
  TSearchAction example(QStringLiteral(
      "<Action><Data Type=\"Attributes\"><SiteID>77</SiteID><CategoryID>12</CategoryID></Data>"
      "</Action>"));
  EXPECT_EQ(example.FingerprintText(), "SiteID=77;CategoryID=12;");
  EXPECT_EQ(example.Fingerprint(), "0c30397d8f678384a6a53782c015bb2c");

  // Attributes and empty elements take no part, a blank value does, CDATA
  // counts like text, children follow their parent, and only the first text
  // of an element is taken.
  TSearchAction nested(QStringLiteral(
      "<Action><Data Type=\"X\"><SiteID Kind=\"a\">3</SiteID><CategoryID/>"
      "<QueryKeywords> </QueryKeywords><Note><![CDATA[a<b]]></Note>"
      "<SearchFlags><SearchFlag>Gallery</SearchFlag><SearchFlag>Lot</SearchFlag></SearchFlags>"
      "<Mixed>x<Part>y</Part>z</Mixed></Data></Action>"));
  // Traced: the attribute on SiteID is ignored, the empty CategoryID is skipped, the single blank
  // of QueryKeywords is kept, and the CDATA comes out unescaped. Each SearchFlag follows in order.
  // Mixed keeps only its first text "x", its child Part follows as its own entry, and the trailing
  // "z" is dropped.
  EXPECT_EQ(nested.FingerprintText(),
            "SiteID=3;QueryKeywords= ;Note=a<b;SearchFlag=Gallery;SearchFlag=Lot;Mixed=x;Part=y;");
}

// Only the child texts of Data count. So two actions with equal parameters but different Type and
// Version attributes share a fingerprint.
TEST_F(SearchActionTest, FingerprintIgnoresTypeVersionTimesCountsAndCaption) {
  const QString data = QStringLiteral("<SiteID>77</SiteID><CategoryID>15230</CategoryID>");
  TSearchAction category(QStringLiteral("<Action><Data Type=\"TCategorySearchRequest\">") + data +
                         QStringLiteral("</Data></Action>"));
  TSearchAction keyword(
      QStringLiteral("<Action><Data Type=\"TAdvancedSearchRequest\" Version=\"1.0\">") + data +
      QStringLiteral("</Data></Action>"));
  const QString fingerprint = category.Fingerprint();
  EXPECT_EQ(keyword.Fingerprint(), fingerprint);

  keyword.SetCustomCaption(QStringLiteral("Meine Leicas"));
  keyword.RegisterCall();
  keyword.SetLastCall(kNow.addDays(3));
  // Caption, call count and last call all live in Info, outside Data, so changing them leaves the
  // fingerprint as it was.
  EXPECT_EQ(keyword.Fingerprint(), fingerprint);

  TSellerSearchRequest seller;
  seller.SiteID = 77;
  seller.SellerID = QStringLiteral("15230");
  // The same two values under other element names (SellerID instead of CategoryID) give another
  // fingerprint, because element names are part of the fingerprint text.
  EXPECT_NE(TSearchAction(seller).Fingerprint(), fingerprint);
}

TEST_F(SearchActionTest, RequestsRoundTripThroughTheAction) {
  TAdvancedSearchRequest request;
  request.SiteID = 77;
  request.CategoryID = "15230";
  // The keywords carry XML special characters and quotes, to show they are escaped when stored and
  // read back unchanged.
  request.QueryKeywords = QStringLiteral("leica <m6> & \"summicron\"");
  // 10000 money units make one whole currency unit, as the captions below show, so this is 10.5.
  request.PriceMin = 105000;
  request.ItemType = TItemType::AuctionItemsOnly;
  request.IncludeSearchFlag(TSearchFlag::Gallery);

  // Building from a request writes its Data with the current version and takes Kind from the
  // request's type name.
  const TSearchAction action(request);
  EXPECT_EQ(action.RequestType(), "TAdvancedSearchRequest");
  EXPECT_EQ(action.Root().SelectSingleNode("./Data").Attribute("Version"),
            TVersionInfo::Current().VersionString);
  EXPECT_TRUE(action.IsSearchRequest());
  EXPECT_EQ(action.Kind(), TSearchKind::Keywords);
  EXPECT_EQ(action.CallsCount(), 1);

  // CreateRequest builds a new object of the stored type from Data, and the caller owns it.
  const std::unique_ptr<TBaseSearchRequest> created = action.CreateRequest();
  const auto* copy = dynamic_cast<const TAdvancedSearchRequest*>(created.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->SiteID, 77);
  EXPECT_EQ(copy->CategoryID, "15230");
  EXPECT_EQ(copy->QueryKeywords, request.QueryKeywords);
  EXPECT_EQ(copy->PriceMin, 105000);
  EXPECT_EQ(copy->ItemType, TItemType::AuctionItemsOnly);
  EXPECT_EQ(copy->SearchFlags, request.SearchFlags);

  // Another request replaces the parameters in place; Info stays.
  TSearchAction changed;
  changed.SetCustomCaption(QStringLiteral("x"));
  changed.SetRequest(request);
  TSellerSearchRequest seller;
  seller.SiteID = 3;
  seller.SellerID = QStringLiteral("camera-corner");
  changed.SetRequest(seller);
  EXPECT_EQ(changed.RequestType(), "TSellerSearchRequest");
  EXPECT_EQ(changed.Root().SelectNodes("./Data").size(), 1u);
  EXPECT_EQ(changed.Root().FirstChildElement().NodeName(), "Data");
  EXPECT_EQ(changed.CustomCaption(), "x");
  EXPECT_EQ(changed.Kind(), TSearchKind::Seller);
}

// Every kind round-trips through its stored name, and its request class
// writes that name again.
TEST_F(SearchActionTest, SearchKindsFollowTheStoredType) {
  // The lowercase name shows that type names are matched case-sensitively. Undefined and unknown
  // names both map to Other.
  const std::pair<const char*, TSearchKind> cases[] = {
      {"TCategorySearchRequest", TSearchKind::Category},
      {"TAdvancedSearchRequest", TSearchKind::Keywords},
      {"TSellerSearchRequest", TSearchKind::Seller},
      {"Attributes", TSearchKind::Attributes},
      {"TBaseSearchRequest", TSearchKind::Plain},
      {"Undefined", TSearchKind::Other},
      {"tcategorysearchrequest", TSearchKind::Other}};
  for (const auto& [type, kind] : cases) {
    TSearchAction action;
    action.SetRequestType(QString::fromLatin1(type));
    EXPECT_EQ(action.Kind(), kind) << type;
    EXPECT_EQ(action.IsSearchRequest(), SearchKindHasRequest(kind)) << type;
    // Other has no type name and no request class, so the rest of the loop does not apply to it.
    if (kind == TSearchKind::Other) continue;
    EXPECT_EQ(SearchKindTypeName(kind), QLatin1String(type));
    // Only kinds for which Create gives a request are checked further. That request must report
    // the same kind and write the same Type name into its saved data.
    if (std::unique_ptr<TBaseSearchRequest> request = TBaseSearchRequest::Create(kind)) {
      EXPECT_EQ(request->Kind(), kind);
      EXPECT_EQ(request->SaveData()->DocumentElement().Attribute("Type"), QLatin1String(type));
    }
  }
}

// Attribute searches store raw name and value pairs instead of a request, so no request can be
// created from them.
TEST_F(SearchActionTest, AttributeSearchesKeepTheirPairsAndShowOnlyTheCustomCaption) {
  const TSearchAction::TPairs pairs = {
      {QStringLiteral("SiteID"), QStringLiteral("77")},
      {QStringLiteral("AttributeSearchURL"), QStringLiteral("http://search/?a=1&b=<2>")},
      {QStringLiteral("not a name"), QStringLiteral("left out")}};
  TSearchAction action(QStringLiteral("Attributes"), pairs);
  EXPECT_EQ(action.RequestType(), "Attributes");
  EXPECT_EQ(action.Kind(), TSearchKind::Attributes);
  EXPECT_FALSE(action.IsSearchRequest());
  EXPECT_EQ(action.CreateRequest(), nullptr);
  // The ampersand and angle brackets of the value come back as plain text.
  EXPECT_EQ(action.FingerprintText(), "SiteID=77;AttributeSearchURL=http://search/?a=1&b=<2>;");
  // Attribute searches build no caption of their own, so the caption is empty until a custom one
  // is set.
  EXPECT_EQ(action.Caption(), "");
  action.SetCustomCaption(QStringLiteral("Analoge Kameras"));
  EXPECT_EQ(action.Caption(), "Analoge Kameras");

  // New pairs replace the old ones completely.
  action.SetPairs({{QStringLiteral("SiteID"), QStringLiteral("3")}});
  EXPECT_EQ(action.FingerprintText(), "SiteID=3;");
}

// One caption case: a name reported on failure, a factory for a fresh request, the custom caption
// to set, and the expected text.
struct TCaptionCase {
  const char* Name;
  std::function<std::unique_ptr<TBaseSearchRequest>()> Request;
  const char* CustomCaption;
  QString Expected;
};

// A keyword request on site 77 with a query. The optional fill changes fields before the request
// is returned.
std::unique_ptr<TBaseSearchRequest> Keyword(
    const std::function<void(TAdvancedSearchRequest&)>& fill = nullptr) {
  auto request = std::make_unique<TAdvancedSearchRequest>();
  request->SiteID = 77;
  request->QueryKeywords = QStringLiteral("leica");
  if (fill) fill(*request);
  return request;
}

std::unique_ptr<TBaseSearchRequest> Category(const char* id) {
  auto request = std::make_unique<TCategorySearchRequest>();
  request->SiteID = 77;
  request->CategoryID = id;
  request->Condition = TItemCondition::New;  // shown for keyword searches only
  return request;
}

// A built caption is the main text followed by the conditions in brackets, joined by commas in a
// fixed order. The spacing comes from the German label texts. Example: on site 3, a minimum of
// 109900 is 10.99 units and shows as 10, and a maximum of 2500000 shows as 250, both with the
// pound sign.
TEST_F(SearchActionTest, CaptionsShowTheSearchAndItsConditions) {
  const TCaptionCase cases[] = {
      {"query alone", [] { return Keyword(); }, "", QStringLiteral("leica")},
      {"minimum price, blanks doubled",
       [] { return Keyword([](auto& r) { r.PriceMin = 100000; }); }, "",
       QStringLiteral("leica [ Preis:ab  10  € ]")},
      {"both limits zero", [] { return Keyword([](auto& r) { r.PriceMin = r.PriceMax = 0; }); }, "",
       QStringLiteral("leica")},
      {"both limits, whole numbers, pound site",
       [] {
         return Keyword([](auto& r) {
           r.SiteID = 3;
           r.PriceMin = 109900;
           r.PriceMax = 2500000;
         });
       },
       "", QStringLiteral("leica [ Preis:ab  10  bis  250  £ ]")},
      {"maximum only", [] { return Keyword([](auto& r) { r.PriceMax = 2500000; }); }, "",
       QStringLiteral("leica [ Preis:bis  250  € ]")},
      {"condition alone is written unchanged",
       [] { return Keyword([](auto& r) { r.Condition = TItemCondition::New; }); }, "",
       QStringLiteral("leica [Zustand:Neu]")},
      {"conditions joined by commas in order",
       [] {
         return Keyword([](auto& r) {
           r.SellerBusinessType = TSellerBusinessType::Commercial;
           r.Condition = TItemCondition::Used;
           // The caption orders these entries as price, condition and seller type, whatever order
           // they are set in here.
           r.PriceMin = 100000;
         });
       },
       "", QStringLiteral("leica [ Preis:ab  10  € ,Zustand:Gebraucht,Verkäufertyp:Gewerblich]")},
      {"item types",
       [] { return Keyword([](auto& r) { r.ItemType = TItemType::AuctionItemsOnly; }); }, "",
       QStringLiteral("leica [ Angebotsformat:Nur  Auktionen ]")},
      {"other item types name only the field",
       [] { return Keyword([](auto& r) { r.ItemType = TItemType::AllItems; }); }, "",
       QStringLiteral("leica [Angebotsformat:]")},
      {"private sellers",
       [] { return Keyword([](auto& r) { r.SellerBusinessType = TSellerBusinessType::Private; }); },
       "", QStringLiteral("leica [Verkäufertyp:Privat]")},
      {"postal code and radius",
       [] {
         return Keyword([](auto& r) {
           r.PostalCode = "10115";
           r.MaxDistance = 25;
         });
       },
       "", QStringLiteral("leica [ Entfernung(PLZ:10115,  Umkreis  (km):25) ]")},
      {"countries by name",
       [] {
         return Keyword([](auto& r) {
           r.ItemsAvailableTo = "DE";
           // "XX" has no name in the lookup, so its quotes stay empty.
           r.ItemsLocatedIn = "XX";
         });
       },
       "", QStringLiteral("leica [ Lieferbar  nach  \"Deutschland\" , Artikelstandort  \"\" ]")},
      {"query in a category: leaf first, two levels",
       [] { return Keyword([](auto& r) { r.CategoryID = "15230"; }); }, "",
       QStringLiteral("\"leica\" in Leica < Analogkameras")},
      {"category search", [] { return Category("15230"); }, "",
       QStringLiteral("Leica < Analogkameras")},
      {"top-level category", [] { return Category("625"); }, "",
       QStringLiteral("Foto & Camcorder")},
      {"category not in the tree", [] { return Category("99999"); }, "", QString()},
      {"category not in the tree, custom caption", [] { return Category("99999"); }, "Meine",
       QStringLiteral("Meine")},
      {"custom caption heads the built one",
       [] { return Keyword([](auto& r) { r.Condition = TItemCondition::New; }); }, "Meine",
       QStringLiteral("Meine(leica [Zustand:Neu])")},
      {"conditions without a main text show nothing",
       [] {
         return Keyword([](auto& r) {
           // With no query there is no main text, and then the conditions are not shown either.
           r.QueryKeywords.clear();
           r.PriceMin = 100000;
         });
       },
       "", QString()},
      {"seller search",
       [] {
         auto r = std::make_unique<TSellerSearchRequest>();
         r->SiteID = 77;
         r->SellerID = QStringLiteral("fotohaus-berlin");
         // Converted to the base pointer so that the lambda's return type matches the factory's
         // signature.
         return std::unique_ptr<TBaseSearchRequest>(std::move(r));
       },
       "", QStringLiteral("fotohaus-berlin")},
      {"plain base search", [] { return std::make_unique<TBaseSearchRequest>(); }, "", QString()},
  };
  for (const TCaptionCase& c : cases) {
    TSearchAction action(*c.Request());
    // An empty custom caption leaves the built caption showing on its own.
    action.SetCustomCaption(QString::fromUtf8(c.CustomCaption));
    EXPECT_EQ(action.Caption(), c.Expected) << c.Name;
  }
}

TEST_F(SearchActionTest, CaptionsWithoutLookupsOrWithDamagedDataDoNotFail) {
  TCategoryLookup::SetCurrent(nullptr);
  TSearchAction::SetCountryNameLookup(nullptr);
  // With no category tree the category search has no names, so its caption is empty.
  EXPECT_EQ(TSearchAction(*Category("15230")).Caption(), "");
  // With no country lookup, every country name shows as empty quotes.
  EXPECT_EQ(TSearchAction(*Keyword([](auto& r) { r.ItemsAvailableTo = "DE"; })).Caption(),
            "leica [ Lieferbar  nach  \"\" ]");

  // A stored SiteID that is no number: the request cannot be made, the
  // caption falls back to the custom caption.
  TSearchAction damaged(QStringLiteral(
      "<Action><Data Type=\"TAdvancedSearchRequest\"><SiteID>abc</SiteID>"
      "<QueryKeywords>leica</QueryKeywords></Data><Info><CustomCaption>Alt</CustomCaption></Info>"
      "</Action>"));
  // A SiteID that is not a number makes CreateRequest throw EShopping. Caption does not throw and
  // returns the stored custom caption instead.
  EXPECT_THROW(damaged.CreateRequest(), EShopping);
  EXPECT_EQ(damaged.Caption(), "Alt");
}

TEST_F(SearchActionTest, AssignAndCloneMakeSeparateCopies) {
  TSearchAction original(*Keyword());
  original.SetCustomCaption(QStringLiteral("a"));
  const std::unique_ptr<TSearchAction> clone = original.Clone();
  TSearchAction assigned;
  // Assigning an action to itself must leave its contents intact.
  assigned.Assign(original);
  assigned.Assign(assigned);
  // Changing the original after the copies are made must not reach them, so they share no nodes
  // with it.
  original.SetCustomCaption(QStringLiteral("b"));
  EXPECT_EQ(clone->Xml(), assigned.Xml());
  EXPECT_EQ(clone->CustomCaption(), "a");
  // The fingerprint ignores the caption, so it still matches the changed original.
  EXPECT_EQ(clone->Fingerprint(), original.Fingerprint());
}

}  // namespace
