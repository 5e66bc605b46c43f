// The Shopping API calls of quarn-sandbox against a frozen clock: answer
// shapes in eBay's element order, the item calls, failures and compression.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>

#include "sandbox/SandboxProcess.h"
#include "sandbox/SchemaOrder.h"
#include "sandbox/XmlAnswer.h"

namespace {

SandboxProcess& Sandbox() {
  SandboxProcess& s = SandboxProcess::Frozen();
  EXPECT_TRUE(s.Running());
  return s;
}

std::string Body(const httplib::Result& r) {
  return r ? r->body : std::string();
}

// Item numbers of the first page of a search.
std::vector<std::string> SomeItemIds(const std::string& inner, int site = 77) {
  XmlAnswer a(Body(Sandbox().Call("FindItemsAdvanced", inner, site)));
  return a.Texts("//e:Item/e:ItemID");
}

// Inflates a whole compressed body in 16 KiB steps, appending whatever each inflate call produced.
// By zlib's convention, windowBits 31 expects a gzip wrapper and 15 a zlib wrapper. Any return
// code other than Z_OK ends the loop, so a stream error stops it as well as the stream's end.
// *complete is true only when inflate reached Z_STREAM_END, so a body cut short returns its
// partial output with false.
std::string Inflate(const std::string& data, int windowBits, bool* complete) {
  z_stream z{};
  inflateInit2(&z, windowBits);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    // A truncated stream runs out of input before its end and inflate then answers Z_BUF_ERROR;
    // this check covers that case.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  if (complete) *complete = rc == Z_STREAM_END;
  inflateEnd(&z);
  return out;
}

TEST(ShoppingApi, GeteBayTimeAnswersTheSandboxClock) {
  auto r = Sandbox().Call("GeteBayTime", "");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/xml;charset=utf-8");
  XmlAnswer a(r->body);
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(a.RootName(), "GeteBayTimeResponse");
  EXPECT_EQ(a.Text("/e:GeteBayTimeResponse/e:Ack"), "Success");
  EXPECT_EQ(a.Text("/e:GeteBayTimeResponse/e:Timestamp"), "2024-05-01T12:00:00.000Z");
  EXPECT_EQ(a.ChildNames("/*")[0],
            (std::vector<std::string>{"Timestamp", "Ack", "Build", "Version"}));
}

// Checks each answer's child order, and that of its nested types, against an element-order file
// loaded from the source tree. The bidded search looks for auctions with at least one bid, so
// HighBidder elements occur in the item answers.
TEST(ShoppingApi, AnswersFollowTheSchemasElementOrder) {
  SchemaOrder schema;
  ASSERT_TRUE(schema.Load(
      QUARN_SOURCE_DIR
      "/tests/data/shopping/Shopping_2009-WSDL_element-order_FindItemsAdvanced_etc.txt"));
  auto bidded = SomeItemIds(
      "<MaxEntries>20</MaxEntries><ItemType>AuctionItemsOnly</ItemType><BidCountMin>1</"
      "BidCountMin>");
  ASSERT_FALSE(bidded.empty());
  // The found numbers as a run of ItemID elements, shared by the multi-item cases.
  std::string ids;
  for (const auto& id : bidded)
    ids += "<ItemID>" + id + "</ItemID>";
  // The cases together should produce every element type named in the inner loop. The last case
  // asks for item 1, which is expected to fail, so an Errors element is present.
  struct Case {
    std::string call, inner;
  } cases[] = {
      {"FindItemsAdvanced",
       "<MaxEntries>100</MaxEntries><PostalCode>10115</"
       "PostalCode><IncludeSelector>Details,SellerInfo,ItemSpecifics,"
       "SearchDetails,CategoryHistogram,ExpansionItemCount</IncludeSelector>"},
      {"FindItemsAdvanced",
       "<ItemSort>BestMatchCategoryGroup</ItemSort><MaxEntries>30</MaxEntries>"},
      {"GetMultipleItems",
       ids + "<IncludeSelector>Details,Description,ItemSpecifics,ShippingCosts</IncludeSelector>"},
      {"GetMultipleItems", ids},
      {"GetItemStatus", ids},
      {"GetSingleItem",
       "<ItemID>" + bidded[0] +
           "</ItemID><IncludeSelector>Description,Details,ItemSpecifics,ShippingCosts</"
           "IncludeSelector>"},
      {"GeteBayTime", ""},
      {"GetSingleItem", "<ItemID>1</ItemID>"},  // a failure: Errors
  };
  // Counts each element type over all cases. The closing loop requires each count to be above
  // zero, so no type-order check passes only because that type never appeared.
  std::map<std::string, int> seen;  // every checked type must have been seen
  for (const Case& c : cases) {
    XmlAnswer a(Body(Sandbox().Call(c.call, c.inner)));
    ASSERT_TRUE(a.Ok()) << c.call;
    EXPECT_EQ(a.RootName(), c.call + "Response");
    for (const char* e : {"Item", "Seller", "HighBidder", "ShippingCostSummary", "SearchResult",
                          "Errors", "CategoryHistogram", "ItemSpecifics", "Description",
                          "DistanceFromBuyer", "CategoryGroupIDPath"}) {
      seen[e] += a.Count(std::string("//e:") + e);
    }
    // SchemaOrder::Check is expected to return an empty string when the names follow the type's
    // order; any other text is the failure message.
    EXPECT_EQ(schema.Check(c.call + "ResponseType", a.ChildNames("/*")[0]), "") << c.call;
    for (const auto& names : a.ChildNames("//e:Item"))
      EXPECT_EQ(schema.Check("SimpleItemType", names), "") << c.call;
    // Seller and HighBidder are both checked as SimpleUserType, so one union query covers both.
    for (const auto& names : a.ChildNames("//e:Seller | //e:HighBidder"))
      EXPECT_EQ(schema.Check("SimpleUserType", names), "");
    for (const auto& names : a.ChildNames("//e:ShippingCostSummary")) {
      EXPECT_EQ(schema.Check("ShippingCostSummaryType", names), "");
    }
    for (const auto& names : a.ChildNames("//e:SearchResult"))
      EXPECT_EQ(schema.Check("SearchResultType", names), "");
    for (const auto& names : a.ChildNames("//e:Errors"))
      EXPECT_EQ(schema.Check("ErrorType", names), "");
    // Only the Category children of a histogram are checked as CategoryType, not the histogram
    // element itself.
    for (const auto& names : a.ChildNames("//e:CategoryHistogram/e:Category")) {
      EXPECT_EQ(schema.Check("CategoryType", names), "");
    }
  }
  for (const auto& [element, count] : seen)
    EXPECT_GT(count, 0) << element;
}

// Uses 21 known numbers. The first 20 go into `twenty`. The 21st goes into `all`, which is then
// prefixed with `twenty`, so `all` holds 21 ItemID elements, one more than the calls accept.
TEST(ShoppingApi, ItemCallsAnswerEveryKnownNumberInOrder) {
  auto ids = SomeItemIds("<MaxEntries>21</MaxEntries>");
  ASSERT_EQ(ids.size(), 21u);
  std::string twenty, all;
  for (size_t i = 0; i < ids.size(); ++i)
    (i < 20 ? twenty : all) += "<ItemID>" + ids[i] + "</ItemID>";
  all = twenty + all;
  for (const char* call : {"GetMultipleItems", "GetItemStatus"}) {
    XmlAnswer ok(Body(Sandbox().Call(call, twenty)));
    EXPECT_EQ(ok.Text("//e:Ack"), "Success") << call;
    // The items must come back in the order the numbers were asked, not in some other order.
    EXPECT_EQ(ok.Texts("//e:Item/e:ItemID"),
              std::vector<std::string>(ids.begin(), ids.begin() + 20))
        << call;

    XmlAnswer tooMany(Body(Sandbox().Call(call, all)));
    // Asking for 21 numbers fails the whole call, and the error names ItemID as its parameter.
    EXPECT_EQ(tooMany.Text("//e:Ack"), "Failure") << call;
    EXPECT_EQ(tooMany.Text("//e:Errors/e:ErrorParameters/e:Value"), "ItemID") << call;

    // Unknown numbers are left out; when none is known the call fails.
    XmlAnswer mixed(
        Body(Sandbox().Call(call, "<ItemID>999</ItemID><ItemID>" + ids[3] + "</ItemID>")));
    // Item 999 is unknown, so only ids[3] comes back and the call still returns an answer.
    EXPECT_EQ(mixed.Texts("//e:Item/e:ItemID"), std::vector<std::string>{ids[3]}) << call;
    XmlAnswer none(Body(Sandbox().Call(call, "<ItemID>999</ItemID>")));
    // With only unknown numbers the call fails with error code 10.12, the same code as the
    // unknown-item failure case further down.
    EXPECT_EQ(none.Text("//e:Errors/e:ErrorCode"), "10.12") << call;
  }
}

// Each case lists the Item children that one IncludeSelector value must add and those it must
// leave out. The empty selector gives the base answer. The lower-case "shippingcosts" case expects
// the selector to be matched regardless of letter case.
TEST(ShoppingApi, GetSingleItemIncludeSelectorAddsItsParts) {
  // A listing with pictures and specifics, so every part has something to show.
  auto ids = SomeItemIds(
      "<MaxEntries>50</MaxEntries><SearchFlag>Picture</SearchFlag><Condition>Used</Condition>");
  ASSERT_FALSE(ids.empty());
  struct Case {
    std::string selector;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"",
       {"PictureURL", "Location", "Country", "Title"},
       {"Description", "ItemSpecifics", "Seller", "StartTime", "ShippingCostSummary"}},
      {"Description", {"Description"}, {"ItemSpecifics", "Seller"}},
      {"ItemSpecifics", {"ItemSpecifics"}, {"Description", "Seller"}},
      {"Details",
       {"Seller", "StartTime", "PaymentMethods", "CurrentPrice", "Site", "PostalCode"},
       {"Description"}},
      {"shippingcosts", {"ShippingCostSummary"}, {"Description", "Seller"}},
  };
  for (const Case& c : cases) {
    std::string inner = "<ItemID>" + ids[0] + "</ItemID>";
    // An empty selector sends no IncludeSelector element at all rather than an empty one.
    if (!c.selector.empty()) inner += "<IncludeSelector>" + c.selector + "</IncludeSelector>";
    XmlAnswer a(Body(Sandbox().Call("GetSingleItem", inner)));
    EXPECT_EQ(a.Text("//e:Ack"), "Success");
    for (const auto& e : c.present)
      EXPECT_GT(a.Count("//e:Item/e:" + e), 0) << c.selector << " lacks " << e;
    for (const auto& e : c.absent)
      EXPECT_EQ(a.Count("//e:Item/e:" + e), 0) << c.selector << " has " << e;
  }
  XmlAnswer specifics(Body(Sandbox().Call(
      "GetSingleItem",
      "<ItemID>" + ids[0] + "</ItemID><IncludeSelector>ItemSpecifics</IncludeSelector>")));
  // The search asked for used listings, so this listing's Condition specific is expected in
  // German, "Gebraucht".
  EXPECT_EQ(specifics.Text("//e:NameValueList[e:Name='Condition']/e:Value"), "Gebraucht");
}

// Only the fields in `allowed` may appear in a GetItemStatus item. The search asks for at least
// one bid, so a HighBidder with a UserID is expected.
TEST(ShoppingApi, GetItemStatusCarriesOnlyWhatChanges) {
  auto ids = SomeItemIds("<MaxEntries>10</MaxEntries><BidCountMin>1</BidCountMin>");
  ASSERT_FALSE(ids.empty());
  XmlAnswer a(Body(Sandbox().Call("GetItemStatus", "<ItemID>" + ids[0] + "</ItemID>")));
  const std::set<std::string> allowed = {
      "ItemID",        "BuyItNowAvailable", "ConvertedBuyItNowPrice", "EndTime",
      "ListingType",   "BidCount",          "ConvertedCurrentPrice",  "HighBidder",
      "ListingStatus", "TimeLeft"};
  auto names = a.ChildNames("//e:Item");
  ASSERT_EQ(names.size(), 1u);
  for (const auto& n : names[0])
    EXPECT_TRUE(allowed.count(n)) << n;
  EXPECT_NE(a.Text("//e:HighBidder/e:UserID"), "");
  EXPECT_EQ(a.Text("//e:ListingStatus"), "Active");
}

// Posts each request directly with its own headers instead of through Call. This lets the app id,
// site and header call name differ from the body. Every failure still answers HTTP 200 with a
// Failure Ack. The root is named after the header's call, as the disagreeing case shows, where the
// body is GetItemStatus but the root is GeteBayTimeResponse. An empty `parameter` means no
// ErrorParameters value is expected.
TEST(ShoppingApi, FailuresLookLikeEbays) {
  struct Case {
    const char* what;
    std::string call, body, appId;
    int site;
    std::string code, root, parameter;
  } cases[] = {
      {"foreign application id", "GeteBayTime", SandboxProcess::Document("GeteBayTime", ""),
       "SomeoneElse-0000", 77, "1.20", "GeteBayTimeResponse", ""},
      {"unknown call", "GetUserProfile", SandboxProcess::Document("GetUserProfile", ""),
       SandboxProcess::kAppId, 77, "1.21", "GetUserProfileResponse", ""},
      {"malformed", "FindItemsAdvanced",
       "<FindItemsAdvancedRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Query",
       SandboxProcess::kAppId, 77, "1.22", "FindItemsAdvancedResponse", ""},
      {"unknown item", "GetSingleItem",
       SandboxProcess::Document("GetSingleItem", "<ItemID>123456789012</ItemID>"),
       SandboxProcess::kAppId, 77, "10.12", "GetSingleItemResponse", "ItemID"},
      {"bad enumeration", "FindItemsAdvanced",
       SandboxProcess::Document("FindItemsAdvanced", "<ItemSort>Cheapest</ItemSort>"),
       SandboxProcess::kAppId, 77, "1.22", "FindItemsAdvancedResponse", "ItemSort"},
      {"unknown site", "GeteBayTime", SandboxProcess::Document("GeteBayTime", ""),
       SandboxProcess::kAppId, 42, "1.22", "GeteBayTimeResponse", "X-EBAY-API-SITE-ID"},
      {"header and body disagree", "GeteBayTime",
       SandboxProcess::Document("GetItemStatus", "<ItemID>1</ItemID>"), SandboxProcess::kAppId, 77,
       "1.22", "GeteBayTimeResponse", "X-EBAY-API-CALL-NAME"},
  };
  for (const Case& c : cases) {
    httplib::Headers headers = {{"X-EBAY-API-APP-ID", c.appId},
                                {"X-EBAY-API-SITE-ID", std::to_string(c.site)},
                                {"X-EBAY-API-VERSION", "567"},
                                {"X-EBAY-API-CALL-NAME", c.call}};
    // The truncated "<Query" body in the malformed case must produce an error answer, not an HTTP
    // failure.
    auto r = Sandbox().Client().Post("/shopping?", headers, c.body, "text/xml;charset=utf-8");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 200) << c.what;
    XmlAnswer a(r->body);
    ASSERT_TRUE(a.Ok()) << c.what;
    EXPECT_EQ(a.RootName(), c.root) << c.what;
    EXPECT_EQ(a.Text("/*/e:Ack"), "Failure") << c.what;
    EXPECT_EQ(a.Text("/*/e:Errors/e:ErrorCode"), c.code) << c.what;
    EXPECT_EQ(a.Text("/*/e:Errors/e:SeverityCode"), "Error") << c.what;
    EXPECT_EQ(a.Text("/*/e:Errors/e:ErrorClassification"), "RequestError") << c.what;
    EXPECT_NE(a.Text("/*/e:Errors/e:ShortMessage"), "") << c.what;
    EXPECT_NE(a.Text("/*/e:Errors/e:LongMessage"), "") << c.what;
    EXPECT_EQ(a.Text("/*/e:Errors/e:ErrorParameters/e:Value"), c.parameter) << c.what;
    // A failure carries no search result and no item.
    EXPECT_EQ(a.Count("/*/e:SearchResult | /*/e:Item"), 0) << c.what;
  }
}

// `plain` is the same search sent without Accept-Encoding. It must be uncompressed and is the
// reference each encoded answer is inflated back to.
TEST(ShoppingApi, AnswersAreCompressedWhenAsked) {
  const std::string request =
      SandboxProcess::Document("FindItemsAdvanced", "<MaxEntries>50</MaxEntries>");
  httplib::Headers base = {{"X-EBAY-API-APP-ID", SandboxProcess::kAppId},
                           {"X-EBAY-API-SITE-ID", "77"}};
  auto plain = Sandbox().Client().Post("/shopping?", base, request, "text/xml");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  // Expected choices: "gzip;q=0" rules gzip out, so deflate is chosen. "br" is not expected to be
  // served, so gzip is chosen. "identity" gets no encoding. A windowBits of 0 marks that
  // uncompressed case.
  struct Case {
    const char* accept;
    const char* encoding;
    int windowBits;
  } cases[] = {{"gzip", "gzip", 31},
               {"deflate", "deflate", 15},
               {"gzip;q=0, deflate", "deflate", 15},
               {"br, gzip", "gzip", 31},
               {"identity", "", 0}};
  for (const Case& c : cases) {
    httplib::Headers headers = base;
    headers.emplace("Accept-Encoding", c.accept);
    auto r = Sandbox().Client().Post("/shopping?", headers, request, "text/xml");
    ASSERT_TRUE(r) << c.accept;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding) << c.accept;
    // Content-Length must describe the compressed bytes actually sent, not the plain length.
    EXPECT_EQ(std::stoul(r->get_header_value("Content-Length")), r->body.size());
    if (c.windowBits == 0) {
      EXPECT_EQ(r->body, plain->body);
      continue;
    }
    // A 50-item answer is expected to compress to under a third of its plain size.
    EXPECT_LT(r->body.size(), plain->body.size() / 3) << c.accept;
    bool complete = false;
    EXPECT_EQ(Inflate(r->body, c.windowBits, &complete), plain->body) << c.accept;
    EXPECT_TRUE(complete) << c.accept;
  }
}

// Fetches one listing, found through a site-77 search, as seen from sites 77, 0 and 193. The
// converted price follows the requesting site's currency. CurrentPrice stays in the listing's own
// currency, EUR, and keeps the same amount on every site.
TEST(ShoppingApi, ConvertedPricesAreInTheRequestedSitesCurrency) {
  auto ids = SomeItemIds("<MaxEntries>1</MaxEntries>");
  ASSERT_EQ(ids.size(), 1u);
  std::string inner = "<ItemID>" + ids[0] + "</ItemID><IncludeSelector>Details</IncludeSelector>";
  XmlAnswer german(Body(Sandbox().Call("GetSingleItem", inner, 77)));
  XmlAnswer american(Body(Sandbox().Call("GetSingleItem", inner, 0)));
  XmlAnswer swiss(Body(Sandbox().Call("GetSingleItem", inner, 193)));
  EXPECT_EQ(german.Text("//e:ConvertedCurrentPrice/@currencyID"), "EUR");
  EXPECT_EQ(american.Text("//e:ConvertedCurrentPrice/@currencyID"), "USD");
  EXPECT_EQ(swiss.Text("//e:ConvertedCurrentPrice/@currencyID"), "CHF");
  // The listing's own price stays in its site's currency.
  EXPECT_EQ(american.Text("//e:CurrentPrice/@currencyID"), "EUR");
  EXPECT_EQ(american.Text("//e:CurrentPrice"), german.Text("//e:CurrentPrice"));
  EXPECT_NE(american.Text("//e:ConvertedCurrentPrice"), german.Text("//e:ConvertedCurrentPrice"));
}

// For each site, the 200-item search must use exactly that site's words for the Condition values,
// at least one specific named with the site's brand word, and the site's currency in every
// currencyID attribute.
TEST(ShoppingApi, ListingsAreWrittenInTheSitesLanguage) {
  struct Case {
    int site;
    const char* currency;
    std::set<std::string> conditions;
    const char* brandName;
  } cases[] = {{77, "EUR", {"Neu", "Gebraucht"}, "Marke"},
               {0, "USD", {"New", "Used"}, "Brand"},
               {71, "EUR", {"New", "Used"}, "Marque"},
               {3, "GBP", {"New", "Used"}, "Brand"}};
  for (const Case& c : cases) {
    XmlAnswer a(Body(Sandbox().Call(
        "FindItemsAdvanced",
        "<MaxEntries>200</MaxEntries><IncludeSelector>Details,ItemSpecifics</IncludeSelector>",
        c.site)));
    std::set<std::string> conditions;
    for (const auto& v : a.Texts("//e:NameValueList[e:Name='Condition']/e:Value"))
      conditions.insert(v);
    EXPECT_EQ(conditions, c.conditions) << c.site;
    EXPECT_GT(a.Count(std::string("//e:NameValueList[e:Name='") + c.brandName + "']"), 0) << c.site;
    for (const auto& cur : a.Texts("//@currencyID"))
      ASSERT_EQ(cur, c.currency) << c.site;
    // Pictures at the sandbox's own address: some listings have none, a few
    // addresses carry a query and an upper-case extension.
    auto pictures = a.Texts("//e:PictureURL");
    // More than 200 pictures on a page of at most 200 items means some listings carry several
    // pictures.
    EXPECT_GT(pictures.size(), 200u);
    for (const auto& p : pictures)
      EXPECT_EQ(p.rfind(Sandbox().Address() + "pics/", 0), 0u) << p;
    // Fewer than 200 items with a PictureURL means that, on a full page, at least one listing has
    // none.
    EXPECT_LT(a.Count("//e:Item[e:PictureURL]"), 200);
    bool upperWithQuery = false;
    for (const auto& p : pictures)
      upperWithQuery |= p.find(".JPG?") != std::string::npos;
    EXPECT_TRUE(upperWithQuery) << c.site;
  }
}

}  // namespace
