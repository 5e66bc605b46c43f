/*
 * Exercises the Shopping API request classes by building requests, rendering their headers or XML,
 * and feeding canned answers (fixtures or inline strings) through the parsing entry points. The
 * Build helper turns a request's XML into a root name and a "Name=text" list of its children, so
 * the expected element order can be compared as a single list. Answers pass through DecodeResponse
 * or TResponseText::FromBody before ParseResponse or ParseSearchResult. HandleResponseData takes
 * raw bytes and routes outcomes to the OnError, OnWarning, OnItem and OnTime callbacks. The time
 * test injects TickSource so the clock arithmetic is deterministic.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/EShoppingEmptyResult.h"
#include "core/shopping/EShoppingReturnError.h"
#include "core/shopping/EShoppingReturnOther.h"
#include "core/shopping/MultipleItemsDetailDataRequest.h"
#include "core/shopping/MultipleItemsMinimalDataRequest.h"
#include "core/shopping/MultipleItemsStatusDataRequest.h"
#include "core/shopping/SellerSearchRequest.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/TimeRequest.h"
#include "shopping/ShoppingTestUtil.h"

using namespace ShoppingTest;

namespace {

// "Name=text" for every child of the request's root, in order, and the root's name.
struct TBuilt {
  // Local name of the document element; Build checks its namespace separately.
  QString Root;
  QStringList Children;
  // Raw bytes from RequestXML, kept so a test can check the XML declaration text itself.
  QByteArray Xml;
};

// Renders the request with RequestXML, parses it back into a TXMLDocument and collects the root
// and its direct child elements. Failures are recorded as non-fatal expectations, so the caller
// still gets whatever was built.
TBuilt Build(TBaseRequest& request) {
  TBuilt built;
  built.Xml = request.RequestXML();
  TXMLDocument doc;
  // On a parse failure the raw XML is printed with the message, which shows exactly what the
  // request produced.
  EXPECT_TRUE(doc.LoadXMLBytes(built.Xml)) << built.Xml.constData();
  const TDomNode root = doc.DocumentElement();
  built.Root = root.LocalName();
  // Every element must sit in the eBay base-components namespace; a child written without the
  // default namespace fails here even when its name is right.
  EXPECT_EQ(root.NamespaceURI(), "urn:ebay:apis:eBLBaseComponents");
  // Walks only element siblings, so whitespace or text nodes between children never enter the
  // list.
  for (TDomNode child = root.FirstChildElement(); child; child = child.NextSiblingElement()) {
    EXPECT_EQ(child.NamespaceURI(), "urn:ebay:apis:eBLBaseComponents");
    built.Children << child.LocalName() + QLatin1Char('=') + child.Text();
  }
  return built;
}

TEST(BaseRequest, HeadersAddressTheCall) {
  // The AppID lives in shared ShoppingAPIAccess state, so it is cleared and reinstalled to make
  // the header check independent of other tests.
  ShoppingAPIAccess().AppID.clear();
  InstallShoppingApiAppID();
  // 36 characters is the length of the installed test ID that appears in the first header below.
  EXPECT_EQ(ShoppingAPIAccess().AppID.size(), 36);

  TAdvancedSearchRequest search;
  // SiteID -1 means unset: no site header is sent, and only four headers appear.
  EXPECT_EQ(search.SiteID, -1);
  EXPECT_EQ(search.GetHeaders(),
            QStringList({"X-EBAY-API-APP-ID=Brisk7d21-f0c8-3b96-d7e4-2a8f39b10e7",
                         "X-EBAY-API-VERSION=567", "X-EBAY-API-REQUEST-ENCODING=XML",
                         "X-EBAY-API-CALL-NAME=FindItemsAdvanced"}));
  // Once SiteID is 0 or more, the site header is inserted at index 1, after the app ID, giving
  // five headers.
  search.SiteID = 0;
  EXPECT_EQ(search.GetHeaders().at(1), "X-EBAY-API-SITE-ID=0");

  // One row per request class, giving the call name it puts in the header and the root element its
  // XML must have. The seller and category searches share the advanced search call.
  struct Case {
    std::unique_ptr<TBaseRequest> Request;
    const char* CallName;
    const char* Root;
  };
  std::vector<Case> cases;
  cases.push_back(
      {std::make_unique<TSellerSearchRequest>(), "FindItemsAdvanced", "FindItemsAdvancedRequest"});
  cases.push_back({std::make_unique<TCategorySearchRequest>(), "FindItemsAdvanced",
                   "FindItemsAdvancedRequest"});
  cases.push_back({std::make_unique<TMultipleItemsMinimalDataRequest>(), "GetMultipleItems",
                   "GetMultipleItemsRequest"});
  cases.push_back({std::make_unique<TMultipleItemsStatusDataRequest>(), "GetItemStatus",
                   "GetItemStatusRequest"});
  cases.push_back({std::make_unique<TMultipleItemsDetailDataRequest>(), "GetSingleItem",
                   "GetSingleItemRequest"});
  cases.push_back({std::make_unique<TTimeRequest>(), "GeteBayTime", "GeteBayTimeRequest"});
  // SiteID 77 is an arbitrary non-negative value; it must appear verbatim at index 1 for every
  // request type.
  for (Case& c : cases) {
    SCOPED_TRACE(c.CallName);
    c.Request->SiteID = 77;
    const QStringList headers = c.Request->GetHeaders();
    ASSERT_EQ(headers.size(), 5);
    EXPECT_EQ(headers[1], "X-EBAY-API-SITE-ID=77");
    EXPECT_EQ(headers.last(), QStringLiteral("X-EBAY-API-CALL-NAME=") + c.CallName);
    const TBuilt built = Build(*c.Request);
    EXPECT_EQ(built.Root, c.Root);
    // startsWith compares bytes, so the declaration must say utf-8 in lower case exactly as
    // written here.
    EXPECT_TRUE(built.Xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  }
}

// DecodeResponse turns the UTF-8 bytes into a QString and rewrites the encoding declaration to
// utf-16, so an XML parser reading the string agrees with its actual encoding. The match ignores
// case but stops after the first hit.
TEST(BaseRequest, OnlyTheFirstUtf8DeclarationIsRewritten) {
  EXPECT_EQ(TBaseRequest::DecodeResponse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>"),
            "<?xml version=\"1.0\" encoding=\"utf-16\"?><r/>");
  // The second encoding="Utf-8" sits inside element text and must stay as it is; only the first
  // occurrence is rewritten.
  EXPECT_EQ(
      TBaseRequest::DecodeResponse("<?xml encoding=\"utf-8\"?><r>encoding=\"Utf-8\" stays</r>"),
      "<?xml encoding=\"utf-16\"?><r>encoding=\"Utf-8\" stays</r>");
  // The literal is split before "e" because C++ would otherwise read \x9Fe as a single hex escape.
  EXPECT_EQ(TBaseRequest::DecodeResponse("<r>Gr\xC3\xBC\xC3\x9F"
                                         "e</r>"),
            QString::fromUtf8("<r>Grüße</r>"));
  // Bytes that are not UTF-8 decode to replacement characters, never a crash.
  EXPECT_TRUE(TBaseRequest::DecodeResponse("<r>\xFF\xFE</r>").startsWith("<r>"));
}

// TResponseText keeps two forms of one body. Utf8 holds the bytes, made valid UTF-8 if they were
// not. Text holds the decoded string with the declaration rewritten the way DecodeResponse does
// it.
TEST(BaseRequest, ResponseTextRepairsBrokenUtf8) {
  const TResponseText good = TResponseText::FromBody("<?xml encoding=\"UTF-8\"?><r>\xC3\xBC</r>");
  // Valid input passes through byte for byte, including its upper-case declaration; only Text gets
  // utf-16.
  EXPECT_EQ(good.Utf8(), "<?xml encoding=\"UTF-8\"?><r>\xC3\xBC</r>");
  EXPECT_EQ(good.Text(), QString::fromUtf8("<?xml encoding=\"utf-16\"?><r>ü</r>"));
  // 0xFF is never valid in UTF-8, and a lone 0xC3 lacks its continuation byte, so both must be
  // repaired.
  const TResponseText broken = TResponseText::FromBody("<r>\xFF ok \xC3</r>");
  EXPECT_TRUE(broken.Utf8().isValidUtf8());
  // fromUtf8 replaces the same bad bytes with U+FFFD, so the expected value is the repaired text,
  // not the raw input.
  EXPECT_EQ(broken.Text(), QString::fromUtf8("<r>\xFF ok \xC3</r>"));
  // Repaired text still parses: the bad bytes became replacement characters.
  TMultipleItemsMinimalDataRequest request;
  std::unique_ptr<TXMLDocument> document;
  request.ParseResponse(broken, document);
  // The document is handed back through the unique_ptr out-parameter.
  ASSERT_NE(document, nullptr);
  // U+FFFD is the Unicode replacement character that stands in for each bad byte.
  EXPECT_TRUE(document->DocumentElement().Text().contains(QChar(0xFFFD)));
}

// Each row names the answer, the exception class ParseResponse must throw (nullptr when the answer
// is accepted), and the start of the message. An empty expected message means the exception's
// message must itself be empty.
TEST(BaseRequest, AcknowledgementDecidesTheException) {
  struct Case {
    const char* Name;
    QByteArray Answer;
    const char* Class;  // nullptr: accepted
    const char* Message;
  };
  // Among these rows, Success, Warning and a missing Ack are accepted, and Failure gives
  // EShoppingReturnError. Other ack values, including lower-case "success", give
  // EShoppingReturnOther carrying the first Errors entry's short message. Text that fails to load
  // gives a plain EShopping.
  const Case cases[] = {
      {"success", Fixture("GetMultipleItems_response_ebay-us_2007-07.xml"), nullptr, ""},
      {"no ack",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R xmlns=\"urn:ebay:apis:eBLBaseComponents\"/>",
       nullptr, ""},
      {"failure", Fixture("FindItems_failure_RequestError.xml"), "EShoppingReturnError",
       "Input data is invalid."},
      {"timeout", Fixture("FindItems_failure_timeout.xml"), "EShoppingReturnError",
       "The request timed out."},
      // A warning comes with complete results: they are used (OnWarning has the message).
      {"warning",
       "<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Warning</Ack><Errors><ShortMessage>w"
       "</ShortMessage></Errors></R>",
       nullptr, ""},
      {"other",
       "<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>PartialFailure</Ack><Errors>"
       "<ShortMessage>first</ShortMessage></Errors><Errors><ShortMessage>second</ShortMessage>"
       "</Errors></R>",
       "EShoppingReturnOther", "first"},
      {"bare other", "<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>success</Ack></R>",
       "EShoppingReturnOther", ""},
      // In another namespace "Ack" is not eBay's acknowledgement.
      {"wrong namespace", "<R xmlns=\"urn:other\"><Ack>Failure</Ack></R>", nullptr, ""},
      {"not xml", "<html><body>Service Unavailable</body>", "EShopping",
       "XML-Daten konnten nicht geladen werden. \n\r"},
      {"truncated", Fixture("GetMultipleItems_response_ebay-us_2007-07.xml").left(700), "EShopping",
       "XML-Daten konnten nicht geladen werden. "},
      {"empty", "", "EShopping", "XML-Daten konnten nicht geladen werden. "},
  };
  // A fresh request for each row, so no state carries over from one answer to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMultipleItemsMinimalDataRequest request;
    std::unique_ptr<TXMLDocument> document;
    try {
      // DecodeResponse is applied first, since ParseResponse expects decoded text.
      request.ParseResponse(TBaseRequest::DecodeResponse(c.Answer), document);
      EXPECT_EQ(c.Class, nullptr);
      EXPECT_NE(document, nullptr);
    } catch (const EShopping& e) {
      ASSERT_NE(c.Class, nullptr) << e.what();
      EXPECT_STREQ(e.ClassName(), c.Class);
      // A non-empty expected message is checked only as a prefix, because load failures append the
      // parser's reason to the fixed text.
      if (*c.Message)
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Message))) << e.what();
      else
        EXPECT_TRUE(e.Message().isEmpty()) << e.what();
      // A parse that throws must leave the out-parameter null, so callers never see a half-checked
      // document.
      EXPECT_EQ(document, nullptr);
    }
  }
  // The long message and the code come along.
  TMultipleItemsMinimalDataRequest request;
  std::unique_ptr<TXMLDocument> document;
  // EShoppingReturnError also carries the failure's long message and error code as fields.
  try {
    request.ParseResponse(
        TBaseRequest::DecodeResponse(Fixture("FindItems_failure_RequestError.xml")), document);
    FAIL();
  } catch (const EShoppingReturnError& e) {
    EXPECT_EQ(
        e.LongMessage,
        "Input data for the given tag is invalid or missing. Please check API documentation.");
    // The error code is compared as text, as it appears in the fixture.
    EXPECT_EQ(e.ErrorCode, "1.22");
  }
  // A warning's results stand; its message (long before short) goes to OnWarning.
  QStringList warnings;
  // The same request that just failed must still accept a warning answer and yield a document.
  request.OnWarning = [&](TBaseRequest*, const QString& m) { warnings << m; };
  request.ParseResponse(
      TResponseText::FromBody("<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Warning</Ack>"
                              "<Errors><ShortMessage>short</ShortMessage><LongMessage>Ignored "
                              "input.</LongMessage></Errors><Item><ItemID>7</ItemID></Item></R>"),
      document);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->SelectSingleNode("//ebay:ItemID"));
  // When both are present, the long message is passed to OnWarning instead of the short one.
  EXPECT_EQ(warnings, QStringList{QStringLiteral("Ignored input.")});
  // The message of a broken answer names the reason and quotes the line.
  try {
    // The broken element is on the second line, so the message quotes "<a>1</b>" and not the whole
    // body.
    request.ParseResponse(TResponseText::FromBody("<r>\n<a>1</b>\n</r>"), document);
    FAIL();
  } catch (const EShopping& e) {
    EXPECT_TRUE(e.Message().endsWith(" in <a>1</b>")) << e.what();
  }
}

// HandleResponseData catches parse exceptions and hands them to OnError with the request as
// sender, instead of letting them escape.
TEST(BaseRequest, HandleResponseDataDeliversErrorsToOnError) {
  TMultipleItemsMinimalDataRequest request;
  std::vector<std::string> errors;
  request.OnError = [&](TBaseRequest* sender, const EShopping& e) {
    EXPECT_EQ(sender, &request);
    errors.push_back(e.ClassName());
  };
  request.HandleResponseData(Fixture("FindItems_failure_timeout.xml"));
  request.HandleResponseData("not xml at all");
  request.HandleResponseData(Fixture("GetMultipleItems_response_ebay-us_2007-07.xml"));
  // Two errors for three answers: the successful fixture raises none.
  EXPECT_EQ(errors, std::vector<std::string>({"EShoppingReturnError", "EShopping"}));
}

// Add returns -1 for a name the selector does not allow and a non-negative value otherwise.
// Matching ignores case, and Text joins the accepted names in their canonical spelling, sorted and
// comma-separated.
TEST(IncludeSelector, AcceptsOnlyAllowedValuesCaseInsensitively) {
  TFindItemsAdvancedIncludeSelector search;
  EXPECT_GE(search.Add("sellerinfo"), 0);
  EXPECT_EQ(search.Add("Description"), -1);
  // Adding the same name again, in any case, is accepted without a new entry, so Count stays 2.
  EXPECT_EQ(search.Add("Details"), 0);
  EXPECT_EQ(search.Add("DETAILS"), 0);
  EXPECT_EQ(search.Count(), 2);
  EXPECT_EQ(search.Text(), "Details,SellerInfo");
  EXPECT_TRUE(search.Contains("sellerINFO"));

  // The single-item selector has its own allowed set: Description is accepted here but refused by
  // the advanced search selector, and SellerInfo the other way round.
  TGetSingleItemIncludeSelector single;
  EXPECT_EQ(single.Add("ShippingCosts"), 0);
  EXPECT_EQ(single.Add("Description"), 0);
  EXPECT_EQ(single.Add("SellerInfo"), -1);
  EXPECT_EQ(single.Text(), "Description,ShippingCosts");

  // The base selector allows nothing, so every Add fails and Text stays empty.
  TBaseIncludeSelector nothingAllowed;
  EXPECT_EQ(nothingAllowed.Add("Details"), -1);
  EXPECT_EQ(nothingAllowed.Text(), "");
}

// Fields left at their defaults produce no element, and setting PageNumber to its default of 1 is
// treated the same way.
TEST(SearchRequest, DefaultsSendOnlyTheRoot) {
  TAdvancedSearchRequest request;
  EXPECT_TRUE(Build(request).Children.isEmpty());
  request.MaxEntries = 50;
  request.SortOrder = TSortOrder::Descending;  // never without a sort key
  request.PageNumber = 1;
  // MaxEntries 50 differs from the default of 20 (seen after loading further down), so it is the
  // one element sent.
  EXPECT_EQ(Build(request).Children, QStringList({"MaxEntries=50"}));
  TSellerSearchRequest seller;
  seller.SellerID = QStringLiteral("kamera-kiste");
  EXPECT_EQ(Build(seller).Children, QStringList({"SellerID=kamera-kiste"}));
}

// Elements come out in a fixed order owned by the request, not in the order the fields were set:
// Condition, set early, is written near the end.
TEST(SearchRequest, AdvancedRequestWritesEveryElementInOrder) {
  TAdvancedSearchRequest r;
  r.SiteID = 77;
  r.ItemSort = TItemSort::Distance;
  r.SortOrder = TSortOrder::Ascending;
  r.PageNumber = 3;
  r.MaxEntries = 50;
  r.IncludeSelector.Add("SellerInfo");
  r.IncludeSelector.Add("Details");
  r.CategoryID = "4687";
  r.Condition = TItemCondition::Used;
  // The angle brackets and ampersand must be escaped in the XML and read back unchanged.
  r.QueryKeywords = QStringLiteral("leica m6 <schwarz> & mehr");
  r.BidCountMin = 0;
  r.BidCountMax = 10;
  r.ItemType = TItemType::AuctionItemsOnly;
  r.PostalCode = "80331";
  r.MaxDistance = 50;
  // Prices are TMoney in ten-thousandths: 50000 is written as "5" and 1250000 as "125".
  r.PriceMin = 50000;
  r.PriceMax = 1250000;
  // Each flag becomes its own SearchFlag element, and FreeShipping precedes Gallery although it
  // was added second.
  r.IncludeSearchFlag(TSearchFlag::Gallery);
  r.IncludeSearchFlag(TSearchFlag::FreeShipping);
  r.IncludeSearchFlag(TSearchFlag::NotSet);  // never sent
  r.SellerBusinessType = TSellerBusinessType::Private;
  r.DescriptionSearch = true;
  r.ItemsAvailableTo = "DE";
  r.ItemsLocatedIn = "AT";
  EXPECT_EQ(Build(r).Children, QStringList({"ItemSort=Distance",
                                            "SortOrder=Ascending",
                                            "PageNumber=3",
                                            "MaxEntries=50",
                                            "IncludeSelector=Details,SellerInfo",
                                            "CategoryID=4687",
                                            "QueryKeywords=leica m6 <schwarz> & mehr",
                                            "BidCountMin=0",
                                            "BidCountMax=10",
                                            "ItemType=AuctionItemsOnly",
                                            "PostalCode=80331",
                                            "MaxDistance=50",
                                            "PriceMin=5",
                                            "PriceMax=125",
                                            "SearchFlag=FreeShipping",
                                            "SearchFlag=Gallery",
                                            "SellerBusinessType=Private",
                                            "Condition=Used",
                                            "DescriptionSearch=true",
                                            "ItemsAvailableTo=DE",
                                            "ItemsLocatedIn=AT"}));
  // The category search keeps the condition to itself.
  TCategorySearchRequest category;
  // TCategorySearchRequest leaves Condition out, so only the category element is produced.
  category.CategoryID = "4687";
  category.Condition = TItemCondition::Used;
  EXPECT_EQ(Build(category).Children, QStringList({"CategoryID=4687"}));
}

// Each row sets postal code, distance, sort and minimum price, then lists the elements expected.
// The postal code is sent only with a distance or a distance sort, and a distance without a postal
// code is dropped.
TEST(SearchRequest, PostalCodeDistanceAndPriceConditions) {
  struct Case {
    const char* PostalCode;
    int MaxDistance;
    TItemSort Sort;
    TMoney PriceMin;
    QStringList Expected;
  };
  // -1 means unset for the integers and for TMoney, while 0 is a real value and is sent. 125000
  // shows a fraction ("12.5"), and 1 the smallest step ("0.0001").
  const Case cases[] = {
      {"80331", -1, TItemSort::NotSet, -1, {}},
      {"80331", -1, TItemSort::Distance, -1, {"ItemSort=Distance", "PostalCode=80331"}},
      {"80331", 0, TItemSort::NotSet, -1, {"PostalCode=80331", "MaxDistance=0"}},
      {"", 25, TItemSort::NotSet, -1, {}},
      {"", -1, TItemSort::NotSet, 0, {"PriceMin=0"}},
      {"", -1, TItemSort::NotSet, 125000, {"PriceMin=12.5"}},
      {"", -1, TItemSort::NotSet, 1, {"PriceMin=0.0001"}},
  };
  for (const Case& c : cases) {
    // The rows have no name, so the trace joins their values instead.
    SCOPED_TRACE(c.PostalCode + std::to_string(c.MaxDistance) + std::to_string(c.PriceMin));
    TAdvancedSearchRequest r;
    r.PostalCode = c.PostalCode;
    r.MaxDistance = c.MaxDistance;
    r.ItemSort = c.Sort;
    r.PriceMin = c.PriceMin;
    EXPECT_EQ(Build(r).Children, c.Expected);
  }
}

// SaveData writes a Data element tagged with the class name in its Type attribute. CreateFromData
// reads that attribute to pick the class and loads the fields back.
TEST(SearchRequest, SaveAndLoadRoundTrip) {
  TAdvancedSearchRequest r;
  r.SiteID = 77;
  r.QueryKeywords = QStringLiteral("Grüße & <Tags>");
  r.DescriptionSearch = true;
  r.IncludeSearchFlag(TSearchFlag::FreeShipping);
  r.IncludeSearchFlag(TSearchFlag::Gallery);
  r.PriceMin = 50000;
  r.PriceMax = 125000;
  r.CategoryID = "4687";
  r.Condition = TItemCondition::New;
  r.BidCountMax = 3;
  r.ItemType = TItemType::StoreInventoryOnly;
  r.ItemsAvailableTo = "DE";
  r.MaxDistance = 20;
  r.PostalCode = "80331";
  r.SellerBusinessType = TSellerBusinessType::Commercial;
  // Sorting, page and selector are not kept.
  r.ItemSort = TItemSort::EndTime;
  r.SortOrder = TSortOrder::Descending;
  r.PageNumber = 4;
  r.MaxEntries = 50;
  r.IncludeSelector.Add("Details");

  const std::unique_ptr<TXMLDocument> saved = r.SaveData();
  const TDomNode data = saved->DocumentElement();
  EXPECT_EQ(data.LocalName(), "Data");
  EXPECT_EQ(data.Attribute("Type"), "TAdvancedSearchRequest");
  QStringList order;
  for (TDomNode c = data.FirstChildElement(); c; c = c.NextSiblingElement())
    order << c.LocalName();
  // Fields still at their defaults, such as BidCountMin and ItemsLocatedIn, are left out of the
  // saved data.
  EXPECT_EQ(order, QStringList({"SiteID", "CategoryID", "Condition", "QueryKeywords", "BidCountMax",
                                "ItemType", "ItemsAvailableTo", "MaxDistance", "PostalCode",
                                "PriceMin", "PriceMax", "SearchFlags", "SellerBusinessType"}));
  // Saved prices use the same decimal text as the request XML: 50000 is stored as "5".
  EXPECT_EQ(GetNodeText(data, "./PriceMin", ""), "5");
  EXPECT_EQ(GetNodeText(data, "./PriceMax", ""), "12.5");

  // Through text, as the history file keeps it.
  TXMLDocument reread;
  // Serializing and reparsing catches anything that survives only in memory, such as the escaping
  // of the keywords.
  ASSERT_TRUE(reread.LoadXMLBytes(saved->Xml()));
  const std::unique_ptr<TBaseSearchRequest> loaded =
      TBaseSearchRequest::CreateFromData(reread.DocumentElement());
  ASSERT_NE(loaded, nullptr);
  // CreateFromData returns the base type; the cast checks that the Type attribute picked the right
  // class.
  auto* l = dynamic_cast<TAdvancedSearchRequest*>(loaded.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->SiteID, 77);
  EXPECT_EQ(l->QueryKeywords, r.QueryKeywords);
  EXPECT_TRUE(l->DescriptionSearch);
  EXPECT_EQ(l->SearchFlags, r.SearchFlags);
  EXPECT_EQ(l->PriceMin, 50000);
  EXPECT_EQ(l->PriceMax, 125000);
  EXPECT_EQ(l->CategoryID, "4687");
  EXPECT_EQ(l->Condition, TItemCondition::New);
  EXPECT_EQ(l->BidCountMin, -1);
  EXPECT_EQ(l->BidCountMax, 3);
  EXPECT_EQ(l->ItemType, TItemType::StoreInventoryOnly);
  EXPECT_EQ(l->ItemsAvailableTo, "DE");
  EXPECT_EQ(l->ItemsLocatedIn, "");
  EXPECT_EQ(l->MaxDistance, 20);
  EXPECT_EQ(l->PostalCode, "80331");
  EXPECT_EQ(l->SellerBusinessType, TSellerBusinessType::Commercial);
  // Sort, sort order, page, page size and selector were not saved, so they come back at their
  // defaults: NotSet, page 1, 20 entries and an empty selector.
  EXPECT_EQ(l->ItemSort, TItemSort::NotSet);
  EXPECT_EQ(l->SortOrder, TSortOrder::NotSet);
  EXPECT_EQ(l->PageNumber, 1);
  EXPECT_EQ(l->MaxEntries, 20);
  EXPECT_EQ(l->IncludeSelector.Count(), 0);

  // The seller search goes through the same factory without the text round trip, and its own
  // SellerID field survives.
  TSellerSearchRequest seller;
  seller.SellerID = QStringLiteral("kamera-kiste");
  seller.SiteID = 3;
  const auto sellerData = seller.SaveData();
  const auto sellerBack = TBaseSearchRequest::CreateFromData(sellerData->DocumentElement());
  ASSERT_NE(dynamic_cast<TSellerSearchRequest*>(sellerBack.get()), nullptr);
  EXPECT_EQ(static_cast<TSellerSearchRequest*>(sellerBack.get())->SellerID, "kamera-kiste");
  EXPECT_EQ(sellerBack->SiteID, 3);
}

// LoadData resets the request first, then reads what it can. A number that does not parse or does
// not fit comes back as -1, and an unknown enum name as NotSet.
TEST(SearchRequest, LoadDataCopesWithDamagedStorage) {
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadXMLBytes(
      "<Data Type=\"TAdvancedSearchRequest\"><SiteID>-1</SiteID><BidCountMin>many</BidCountMin>"
      "<MaxDistance>99999999999</MaxDistance><PriceMin>cheap</PriceMin><ItemType>Any</ItemType>"
      "<SearchFlags><SearchFlag>Gallery</SearchFlag><SearchFlag>Sparkles</SearchFlag>"
      "<Other>Lot</Other></SearchFlags><Condition>mint</Condition></Data>"));
  TAdvancedSearchRequest r;
  r.QueryKeywords = QStringLiteral("gone after reset");
  // QueryKeywords is absent from the data, so its old value is cleared by the reset rather than
  // kept.
  r.LoadData(doc.DocumentElement());
  EXPECT_EQ(r.SiteID, -1);
  EXPECT_EQ(r.QueryKeywords, "");
  EXPECT_EQ(r.BidCountMin, -1);
  EXPECT_EQ(r.MaxDistance, -1);
  EXPECT_EQ(r.PriceMin, -1);
  EXPECT_EQ(r.ItemType, TItemType::NotSet);
  EXPECT_EQ(r.Condition, TItemCondition::NotSet);
  // The unknown flag becomes ordinal 0, which is kept but never sent.
  EXPECT_TRUE(r.HasSearchFlag(TSearchFlag::NotSet));
  EXPECT_TRUE(r.HasSearchFlag(TSearchFlag::Gallery));
  // Only SearchFlag children count; the Other element inside SearchFlags is ignored, so Lot stays
  // unset.
  EXPECT_FALSE(r.HasSearchFlag(TSearchFlag::Lot));
  // Of the two flags held, only Gallery is written.
  EXPECT_EQ(Build(r).Children, QStringList({"SearchFlag=Gallery"}));

  TXMLDocument bad;
  ASSERT_TRUE(bad.LoadXMLBytes("<Data Type=\"TSellerSearchRequest\"><SiteID>DE</SiteID></Data>"));
  // A SiteID that is not a number makes the factory throw instead of returning a half-loaded
  // request.
  EXPECT_THROW(TBaseSearchRequest::CreateFromData(bad.DocumentElement()), EShopping);
  TXMLDocument unknown;
  ASSERT_TRUE(unknown.LoadXMLBytes("<Data Type=\"TEvilRequest\"/>"));
  // An unknown Type yields nullptr, so callers must check the result before use.
  EXPECT_EQ(TBaseSearchRequest::CreateFromData(unknown.DocumentElement()), nullptr);
}

// ParseSearchResult fills the list from SearchResult/ItemArray and stamps each item with the page
// number and its position on the page. It throws if either node is missing.
TEST(SearchRequest, ParseSearchResultNeedsItsStructure) {
  TAdvancedSearchRequest request;
  TSimpleItemList list;
  // Turned off so the list does not start detail requests of its own for new items.
  list.SetAutoFetchDetails(false);
  std::unique_ptr<TXMLDocument> document;

  request.ParseSearchResult(
      TBaseRequest::DecodeResponse(Fixture("FindItemsAdvanced_response_ebay-us_2007-07.xml")), list,
      document);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(list.Count(), 2);
  // Items is zero-based, so index 1 is the second listing; its PagePosition is 2 because positions
  // count from 1.
  EXPECT_EQ(list.Items(1)->ItemID(), "123000268898");
  EXPECT_EQ(list.Items(1)->PageNumber, 1);
  EXPECT_EQ(list.Items(1)->PagePosition, 2);
  // 1777980000 in ten-thousandths is 177798.
  EXPECT_EQ(list.Items(1)->CurrentPrice, 1777980000);
  // Each item's Owner points back to the list that holds it.
  EXPECT_EQ(list.Items(1)->Owner.data(), &list);

  struct Case {
    const char* Name;
    QByteArray Answer;
    const char* Class;
    const char* Message;
  };
  // Each answer must throw with this exact class and message, and leave document null.
  const Case cases[] = {
      {"no results", Fixture("FindItems_response_noresults_2008-01.xml"), "EShoppingEmptyResult",
       "Keine Artikel gefunden. SearchResult-Knoten nicht vorhanden."},
      {"no item array",
       "<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack><SearchResult/></R>",
       "EShopping", "Der ItemArray-Knoten wurde nicht gefunden."},
      {"failure", Fixture("FindItems_failure_RequestError.xml"), "EShoppingReturnError",
       "Input data is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      request.ParseSearchResult(TBaseRequest::DecodeResponse(c.Answer), list, document);
      FAIL();
    } catch (const EShopping& e) {
      EXPECT_STREQ(e.ClassName(), c.Class);
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
      EXPECT_EQ(document, nullptr);
    }
  }
  // Failed parses neither clear nor add to the list, so the first parse's two items remain.
  EXPECT_EQ(list.Count(), 2);

  // A page number that is no number counts as 0; an unreadable listing is
  // skipped and reported, the rest of the page arrives.
  std::vector<QString> itemErrors;
  list.Clear();
  // The fourth argument receives per-item errors; the item with a non-numeric BidCount is reported
  // through it and skipped.
  request.ParseSearchResult(
      TResponseText::FromBody(
          "<R xmlns=\"urn:ebay:apis:eBLBaseComponents\"><SearchResult><ItemArray>"
          "<Item><ItemID>1</ItemID></Item><Item><ItemID>2</ItemID><BidCount>two</BidCount></Item>"
          "<Item><ItemID>3</ItemID></Item></ItemArray></SearchResult><PageNumber>x</PageNumber></"
          "R>"),
      list, document, [&](const EShopping& e) { itemErrors.push_back(e.Message()); });
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(1)->ItemID(), "3");
  // Position 3 counts the skipped listing, so positions follow the answer, not the list.
  EXPECT_EQ(list.Items(1)->PagePosition, 3);
  EXPECT_EQ(list.Items(1)->PageNumber, 0);
  EXPECT_EQ(itemErrors.size(), 1u);
}

// The minimal request writes only the first ten of its 12 IDs, as ItemID elements 1 to 10.
TEST(MultipleItemsRequest, BatchesAndSelectorInTheDocument) {
  TMultipleItemsMinimalDataRequest multiple;
  for (int i = 1; i <= 12; ++i)
    multiple.ItemIDs.append(QByteArray::number(i));
  const TBuilt built = Build(multiple);
  EXPECT_EQ(built.Root, "GetMultipleItemsRequest");
  EXPECT_EQ(built.Children.size(), 10);
  EXPECT_EQ(built.Children.first(), "ItemID=1");
  EXPECT_EQ(built.Children.last(), "ItemID=10");

  TMultipleItemsDetailDataRequest single;
  single.ItemIDs = {"250123456789", "2"};
  // With BatchSize 1 only the first ID is sent, and the selector follows the ID.
  EXPECT_EQ(Build(single).Children, QStringList({"ItemID=250123456789"}));
  single.IncludeSelector.Add("ShippingCosts");
  single.IncludeSelector.Add("Details");
  EXPECT_EQ(Build(single).Children,
            QStringList({"ItemID=250123456789", "IncludeSelector=Details,ShippingCosts"}));
  EXPECT_EQ(single.BatchSize, 1);
}

// HandleResponseData passes the ID and node of each item to OnItem. Here the callback feeds a
// TSimpleItemList, so later status answers can update the same entries.
TEST(MultipleItemsRequest, EveryItemOfAnAnswerReachesOnItem) {
  TMultipleItemsStatusDataRequest request;
  std::vector<QByteArray> ids;
  std::vector<QString> errors;
  TSimpleItemList list;
  list.SetAutoFetchDetails(false);
  request.OnItem = [&](TBaseMultipleItemsRequest*, const QByteArray& id, TDomNode item) {
    ids.push_back(id);
    list.ApplyItemNode(id, item);
  };
  request.OnError = [&](TBaseRequest*, const EShopping& e) { errors.push_back(e.Message()); };
  request.HandleResponseData(Fixture("GetMultipleItems_response_ebay-us_2007-07.xml"));
  // The fixture's three item IDs, in document order.
  EXPECT_EQ(ids, std::vector<QByteArray>({"190000456297", "280000052600", "9600579283"}));
  // The first entry has no ItemID and never reaches OnItem, so only 5 and 6 are added to ids.
  request.HandleResponseData(ItemsAnswer({"<Title>no number</Title>",
                                          "<ItemID>5</ItemID>"
                                          "<BidCount>1.5</BidCount>",
                                          "<ItemID>6</ItemID>"}));
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.back(), "6");
  // This answer reports one error, and item 5, whose bid count is not whole, reaches OnItem but is
  // not in the list.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOfID("5"), -1);
  // The status fixture's values land on entries already in the list, found by ID.
  request.HandleResponseData(Fixture("GetItemStatus_response.xml"));
  EXPECT_EQ(list.FindByID("190000456297")->ListingStatus, TListingStatus::Completed);
  // 150000 in ten-thousandths is 15.
  EXPECT_EQ(list.FindByID("280000052600")->BuyItNowPrice, 150000);
}

// TickSource replaces the millisecond tick counter, so tick can be moved by hand. The estimate is
// the answer's timestamp plus the round trip plus the ticks elapsed since the answer.
TEST(TimeRequest, ClockArithmeticOnTheTick) {
  TTimeRequest time;
  quint32 tick = 1000;
  time.TickSource = [&] { return tick; };
  int onTime = 0;
  time.OnTime = [&](TTimeRequest*) { ++onTime; };
  // Before any answer there is no time, so both getters return an invalid QDateTime.
  EXPECT_FALSE(time.CurrentEBayTimeUTC().isValid());
  EXPECT_FALSE(time.CurrentEBayTime().isValid());

  // ResponseTick holds the send tick until the answer arrives. Then RoundTripMs becomes the
  // difference, and ResponseTick becomes the answer tick.
  time.ResponseTick = tick;  // as PrepareHTTP leaves it
  tick += 400;
  time.HandleResponseData(Fixture("GeteBayTime_response.xml"));
  EXPECT_EQ(onTime, 1);
  // 1400 - 1000 = 400.
  EXPECT_EQ(time.RoundTripMs, 400u);
  EXPECT_EQ(time.ResponseTick, 1400u);
  const QDateTime tenOClock(QDate(2008, 5, 20), QTime(10, 0), Qt::UTC);
  EXPECT_EQ(time.EBayTime, tenOClock);
  // At the answer tick no time has elapsed, so the estimate is 10:00 plus the 400 ms round trip.
  EXPECT_EQ(time.CurrentEBayTimeUTC(), tenOClock.addMSecs(400));
  tick += 2500;
  // 2500 ms later the estimate is 400 + 2500 = 2900 ms past the timestamp.
  EXPECT_EQ(time.CurrentEBayTimeUTC(), tenOClock.addMSecs(2900));
  EXPECT_EQ(time.CurrentEBayTime(), tenOClock.addMSecs(2900).toLocalTime());

  // The tick wraps after 2^32 ms; differences still come out right.
  time.ResponseTick = 0xFFFFFF00u;
  tick = 0x90;
  time.HandleResponseData(Fixture("GeteBayTime_response.xml"));
  EXPECT_EQ(time.RoundTripMs, 0x190u);
  tick = 0x90 + 100;
  EXPECT_EQ(time.CurrentEBayTimeUTC(), tenOClock.addMSecs(0x190 + 100));

  // A failure keeps the time and is reported; an answer without a usable
  // timestamp clears it.
  int errors = 0;
  time.OnError = [&](TBaseRequest*, const EShopping&) { ++errors; };
  // The failure fixture reaches OnError and leaves EBayTime as it was.
  time.HandleResponseData(Fixture("FindItems_failure_timeout.xml"));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(time.EBayTime, tenOClock);
  time.HandleResponseData(
      "<GeteBayTimeResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>"
      "<Timestamp>2008-13-01T00:00:00.000Z</Timestamp></GeteBayTimeResponse>");
  // Month 13 makes the timestamp unusable, so EBayTime, RoundTripMs and the current estimate are
  // all cleared rather than keeping the earlier answer.
  EXPECT_FALSE(time.EBayTime.isValid());
  EXPECT_EQ(time.RoundTripMs, 0u);
  EXPECT_FALSE(time.CurrentEBayTimeUTC().isValid());
  EXPECT_EQ(onTime, 2);
}

}  // namespace
