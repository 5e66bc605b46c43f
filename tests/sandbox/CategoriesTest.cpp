// Categories from a Categories.xml: the real German and US trees of the
// shared reference data, small files of other forms; sites the file lacks
// keep the built-in tree.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

const char* kRealCategories = QUARN_SHARED_DIR "/data/RealCategories.xml";

// The real trees are 2 MB of reference data kept beside the repository, not
// in it: a plain clone runs everything else and skips what compares against them.
bool HaveRealCategories() {
  return std::ifstream(kRealCategories).good();
}

const char* kNoRealCategories =
    "../shared/data/RealCategories.xml not found: the real category file is not part of the "
    "repository; tests that compare against it are skipped";

std::set<std::string> CategoryIds(const std::string& site) {
  std::set<std::string> ids;
  xmlDoc* doc = xmlReadFile(kRealCategories, nullptr, XML_PARSE_NONET);
  if (!doc) return ids;
  xmlXPathContext* ctx = xmlXPathNewContext(doc);
  std::string path = "/*/Site[@ID='" + site + "']//Category/@ID";
  xmlXPathObject* r = xmlXPathEvalExpression(BAD_CAST path.c_str(), ctx);
  for (int i = 0; r && r->nodesetval && i < r->nodesetval->nodeNr; ++i) {
    xmlChar* t = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
    ids.insert(reinterpret_cast<const char*>(t));
    xmlFree(t);
  }
  if (r) xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
  xmlFreeDoc(doc);
  return ids;
}

std::vector<std::string> WithCategories(const std::string& file) {
  return {"--port", "0", "--items-per-site", "300", "--clock-speed", "0", "--categories", file};
}

TEST(Categories, ListingsLiveInTheTreesOfCategoriesXml) {
  if (!HaveRealCategories()) GTEST_SKIP() << kNoRealCategories;
  SandboxProcess s(WithCategories(kRealCategories));
  ASSERT_TRUE(s.Running());
  EXPECT_NE(s.Client().Get("/sandbox/state")->body.find("\"categoriesFromFile\":true"),
            std::string::npos);
  const std::string all = "<MaxEntries>200</MaxEntries><IncludeSelector>Details</IncludeSelector>";
  for (const char* site : {"77", "0"}) {
    auto known = CategoryIds(site);
    ASSERT_GT(known.size(), 10000u);
    XmlAnswer a(s.Call("FindItemsAdvanced", all, std::stoi(site))->body);
    auto ids = a.Texts("//e:Item/e:PrimaryCategoryID");
    ASSERT_EQ(ids.size(), 200u);
    for (const auto& id : ids)
      EXPECT_TRUE(known.count(id)) << site << ": " << id;
  }
  // A camera is listed among cameras, found by the names of the real tree.
  XmlAnswer cameras(
      s.Call("FindItemsAdvanced",
             "<QueryKeywords>Digitalkamera</QueryKeywords><MaxEntries>50</MaxEntries>", 77)
          ->body);
  auto paths = cameras.Texts("//e:Item/e:PrimaryCategoryName");
  ASSERT_FALSE(paths.empty());
  for (const auto& p : paths)
    EXPECT_NE(p.find("amera"), std::string::npos) << p;
  // A top-level category of the real tree holds what is listed below it.
  XmlAnswer photo(
      s.Call("FindItemsAdvanced", "<CategoryID>625</CategoryID><MaxEntries>200</MaxEntries>", 77)
          ->body);
  EXPECT_GT(photo.Count("//e:Item"), 0);
  for (const auto& p : photo.Texts("//e:Item/e:PrimaryCategoryName"))
    EXPECT_EQ(p.rfind("Foto & Camcorder:", 0), 0u) << p;
  // The UK is not in the file: the built-in tree serves it.
  XmlAnswer uk(
      s.Call("FindItemsAdvanced", "<CategoryID>625</CategoryID><MaxEntries>5</MaxEntries>", 3)
          ->body);
  EXPECT_EQ(uk.Text("//e:Item/e:PrimaryCategoryName").rfind("Cameras & Photo:", 0), 0u);
}

TEST(Categories, AnUnusableFileFallsBackToTheBuiltInTrees) {
  std::string path = ::testing::TempDir() + "/broken-categories.xml";
  std::ofstream(path) << "<Categories><Site ID=\"77\"><Category ID=\"1\"";
  SandboxProcess s(WithCategories(path));
  ASSERT_TRUE(s.Running());
  XmlAnswer a(
      s.Call("FindItemsAdvanced", "<CategoryID>31388</CategoryID><MaxEntries>5</MaxEntries>")
          ->body);
  EXPECT_EQ(a.Text("//e:Item/e:PrimaryCategoryName"), "Foto & Camcorder:Digitalkameras");
  std::remove(path.c_str());

  SandboxProcess missing(WithCategories("/no/such/Categories.xml"));
  EXPECT_FALSE(missing.Running());
}

// IDs and names given as child elements count; a category without an ID is
// left out with everything below it; kinds with no place in a tree are not
// sold, the others go where their words are.
TEST(Categories, ASmallFileWithFieldsAsElementsHoldsWhatFitsIt) {
  std::string path = ::testing::TempDir() + "/small-categories.xml";
  std::ofstream(path) << R"(<?xml version="1.0" encoding="utf-8"?>
<Categories>
  <Site>
    <SiteID>77</SiteID>
    <Category>
      <CategoryID>900</CategoryID>
      <CategoryName>Foto &amp; Camcorder</CategoryName>
      <Category ID="901" Name="Digitalkameras"/>
      <Category Name="Ohne Nummer"><Category ID="903" Name="Darunter"/></Category>
    </Category>
    <Category ID="910" Name="Computer"><Category ID="911"><Name>Notebooks</Name></Category></Category>
  </Site>
</Categories>
)";
  SandboxProcess s(
      {"--port", "0", "--items-per-site", "200", "--clock-speed", "0", "--categories", path});
  ASSERT_TRUE(s.Running());
  auto find = [&s](const std::string& inner) {
    return std::make_unique<XmlAnswer>(s.Call("FindItemsAdvanced", inner)->body);
  };
  auto all = find("<MaxEntries>200</MaxEntries>");
  std::map<std::string, int> paths;
  for (const auto& p : all->Texts("//e:Item/e:PrimaryCategoryName"))
    ++paths[p];
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_GT(paths["Foto & Camcorder:Digitalkameras"], 0);
  EXPECT_GT(paths["Computer:Notebooks"], 0);
  for (const auto& t :
       find("<CategoryID>911</CategoryID><MaxEntries>200</MaxEntries>")->Texts("//e:Item/e:Title"))
    EXPECT_NE(t.find("Notebook"), std::string::npos) << t;
  EXPECT_EQ(find("<CategoryID>903</CategoryID>")->Text("/*/e:TotalItems"), "0");
  std::remove(path.c_str());
}

// Trees named as the US and British sites name them: a kind goes where its
// own noun is rather than where only the words of its built-in category are,
// the top-level category holding any of its words is its area, and a brand
// the tree has no category for goes to the "Other" beside the brands.
TEST(Categories, KindsGoWhereTheirOwnWordsAreInUsAndBritishTrees) {
  std::string path = ::testing::TempDir() + "/us-uk-categories.xml";
  std::ofstream(path) << R"(<?xml version="1.0" encoding="utf-8"?>
<Categories>
  <Site ID="0">
    <Category ID="11116" Name="Coins &amp; Paper Money">
      <Category ID="256" Name="Coins: US"/>
      <Category ID="45086" Name="Coins: World"/>
      <Category ID="3412" Name="Paper Money: World"/>
    </Category>
    <Category ID="11700" Name="Home &amp; Garden">
      <Category ID="20625" Name="Kitchen, Dining &amp; Bar"><Category ID="21" Name="Bakeware"/></Category>
      <Category ID="20667" Name="Small Kitchen Appliances">
        <Category ID="22" Name="Stand Mixers &amp; Food Processors"/>
      </Category>
    </Category>
    <Category ID="6000" Name="eBay Motors">
      <Category ID="6001" Name="Cars &amp; Trucks"><Category ID="61" Name="Ford"/></Category>
      <Category ID="6028" Name="Car &amp; Truck Parts &amp; Accessories">
        <Category ID="62" Name="Car Audio"/>
      </Category>
      <Category ID="6029" Name="Wheels, Tires &amp; Parts"><Category ID="63" Name="Tires"/></Category>
    </Category>
    <Category ID="888" Name="Sporting Goods">
      <Category ID="7294" Name="Cycling">
        <Category ID="71" Name="Mountain Bikes">
          <Category ID="711" Name="Trek"/>
          <Category ID="712" Name="Brompton"/>
          <Category ID="713" Name="Other"/>
        </Category>
        <Category ID="72" Name="BMX Bikes"/>
      </Category>
    </Category>
  </Site>
  <Site ID="3">
    <Category ID="11450" Name="Clothes, Shoes &amp; Accessories">
      <Category ID="93427" Name="Men's Shoes">
        <Category ID="15709" Name="Trainers"/><Category ID="11498" Name="Boots"/>
      </Category>
    </Category>
    <Category ID="9800" Name="Cars, Motorcycles &amp; Vehicles">
      <Category ID="9801" Name="Cars"/><Category ID="422" Name="Motorcycles &amp; Scooters"/>
    </Category>
    <Category ID="131090" Name="Vehicle Parts &amp; Accessories">
      <Category ID="9886" Name="Wheels, Tyres &amp; Trims"/>
    </Category>
    <Category ID="220" Name="Toys &amp; Games">
      <Category ID="222" Name="Diecast &amp; Toy Vehicles"><Category ID="2221" Name="Cars"/></Category>
    </Category>
  </Site>
</Categories>
)";
  SandboxProcess s(
      {"--port", "0", "--items-per-site", "600", "--clock-speed", "0", "--categories", path});
  ASSERT_TRUE(s.Running());
  struct Case {
    int site;
    const char* keyword;  // the kind's noun in its titles
    const char* path;     // where all of them are listed
    const char* brand;    // set: below path, the brand's category or else "Other"
  };
  const Case cases[] = {
      {0, "Banknote", "Coins & Paper Money:Paper Money: World", nullptr},
      {0, "Coin", "Coins & Paper Money:Coins: World", nullptr},
      {0, "Mixer", "Home & Garden:Small Kitchen Appliances:Stand Mixers & Food Processors",
       nullptr},
      {0, "Car", "eBay Motors:Cars & Trucks:Ford", nullptr},
      {0, "Tyres", "eBay Motors:Wheels, Tires & Parts:Tires", nullptr},
      {0, "Mountain", "Sporting Goods:Cycling:Mountain Bikes", "Trek"},
      {3, "Sneakers", "Clothes, Shoes & Accessories:Men's Shoes:Trainers", nullptr},
      {3, "Car", "Cars, Motorcycles & Vehicles:Cars", nullptr},
      {3, "Motorcycle", "Cars, Motorcycles & Vehicles:Motorcycles & Scooters", nullptr},
      {3, "Tyres", "Vehicle Parts & Accessories:Wheels, Tyres & Trims", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " " + c.keyword);
    XmlAnswer a(s.Call("FindItemsAdvanced",
                       std::string("<QueryKeywords>") + c.keyword +
                           "</QueryKeywords><MaxEntries>100</MaxEntries>",
                       c.site)
                    ->body);
    const auto titles = a.Texts("//e:Item/e:Title");
    const auto paths = a.Texts("//e:Item/e:PrimaryCategoryName");
    ASSERT_FALSE(paths.empty());
    ASSERT_EQ(titles.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string expected = c.path;
      if (c.brand)
        expected += titles[i].rfind(c.brand, 0) == 0 ? ":" + std::string(c.brand) : ":Other";
      EXPECT_EQ(paths[i], expected) << titles[i];
    }
  }
  std::remove(path.c_str());
}

}  // namespace
