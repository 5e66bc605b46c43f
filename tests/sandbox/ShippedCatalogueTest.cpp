// The catalogue on the category trees the program ships: a sandbox started
// from the build folder reads SiteData/Categories.xml there, puts every
// listing into a leaf of its site's tree, finds below a category what lies
// below it, and lists titles among categories that fit them.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

const char* kShipped = QUARN_BUILD_DIR "/SiteData/Categories.xml";

// One site's tree as the file has it.
struct SiteTree {
  std::map<std::string, std::string> parent;  // category id -> parent id, "" at the top
  std::set<std::string> inner;                // ids of categories with subcategories
  std::vector<std::string> tops;

  bool IsLeaf(const std::string& id) const { return parent.count(id) && !inner.count(id); }
  bool IsBelow(std::string id, const std::string& ancestor) const {
    while (parent.count(id)) {
      id = parent.at(id);
      if (id == ancestor) return true;
    }
    return false;
  }
  // The category on the path from the top down to id at depth (1 = top).
  std::string AncestorAt(const std::string& id, size_t depth) const {
    std::vector<std::string> path = {id};
    while (!parent.at(path.back()).empty())
      path.push_back(parent.at(path.back()));
    return depth <= path.size() ? path[path.size() - depth] : "";
  }
};

std::string Prop(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

bool IsCategory(xmlNode* n) {
  return n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), "Category") == 0;
}

void Walk(xmlNode* element, const std::string& parentId, SiteTree& tree) {
  for (xmlNode* c = element->children; c; c = c->next) {
    if (!IsCategory(c)) continue;
    const std::string id = Prop(c, "ID");
    tree.parent[id] = parentId;
    if (parentId.empty()) tree.tops.push_back(id);
    if (!parentId.empty()) tree.inner.insert(parentId);
    Walk(c, id, tree);
  }
}

const std::map<int, SiteTree>& Shipped() {
  static const std::map<int, SiteTree> sites = [] {
    std::map<int, SiteTree> out;
    xmlDoc* doc = xmlReadFile(kShipped, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) return out;
    for (xmlNode* s = xmlDocGetRootElement(doc)->children; s; s = s->next) {
      if (s->type == XML_ELEMENT_NODE) Walk(s, "", out[std::stoi(Prop(s, "ID"))]);
    }
    xmlFreeDoc(doc);
    return out;
  }();
  return sites;
}

// Started like the program's folder starts it: no --categories.
SandboxProcess& FromBuildFolder() {
  static SandboxProcess sandbox({"--port", "0", "--seed", "5", "--clock-speed", "0"});
  return sandbox;
}

std::unique_ptr<XmlAnswer> Find(int site, const std::string& inner) {
  auto r = FromBuildFolder().Call("FindItemsAdvanced", inner, site);
  return std::make_unique<XmlAnswer>(r ? r->body : std::string());
}

int Total(const XmlAnswer& a) {
  return std::stoi("0" + a.Text("/*/e:TotalItems"));
}

std::string InCategory(const std::string& id, int entries) {
  return "<CategoryID>" + id + "</CategoryID><MaxEntries>" + std::to_string(entries) +
         "</MaxEntries>";
}

TEST(ShippedCatalogue, TheSandboxInTheBuildFolderReadsTheShippedFile) {
  ASSERT_EQ(Shipped().size(), 25u) << kShipped;
  ASSERT_TRUE(FromBuildFolder().Running());
  EXPECT_NE(
      FromBuildFolder().Client().Get("/sandbox/state")->body.find("\"categoriesFromFile\":true"),
      std::string::npos);
}

// The large sites, the UK and a small Dutch one.
TEST(ShippedCatalogue, ListingsLieInLeavesAndCategoriesHoldWhatLiesBelowThem) {
  for (int site : {77, 0, 3, 146}) {
    SCOPED_TRACE("site " + std::to_string(site));
    ASSERT_TRUE(Shipped().count(site));
    const SiteTree& tree = Shipped().at(site);
    auto all = Find(site, "<MaxEntries>200</MaxEntries>");
    const int total = Total(*all);
    ASSERT_GT(total, 0);
    const auto ids = all->Texts("//e:Item/e:PrimaryCategoryID");
    ASSERT_EQ(ids.size(), 200u);
    for (const auto& id : ids)
      EXPECT_TRUE(tree.IsLeaf(id)) << id;

    // Inner categories above some of the listings: their tops and the
    // categories below those.
    std::set<std::string> inner;
    for (size_t i = 0; i < ids.size() && inner.size() < 6; i += 40) {
      for (size_t depth : {1, 2}) {
        std::string ancestor = tree.AncestorAt(ids[i], depth);
        if (!ancestor.empty() && !tree.IsLeaf(ancestor)) inner.insert(ancestor);
      }
    }
    ASSERT_GE(inner.size(), 3u);
    for (const auto& category : inner) {
      auto below = Find(site, InCategory(category, 200));
      const auto found = below->Texts("//e:Item/e:PrimaryCategoryID");
      EXPECT_FALSE(found.empty()) << category;
      for (const auto& id : found) {
        EXPECT_TRUE(tree.IsLeaf(id)) << id;
        EXPECT_TRUE(tree.IsBelow(id, category)) << id << " is not below " << category;
      }
    }

    // The top-level categories share the site's listings out among them.
    int sum = 0;
    for (const auto& top : tree.tops)
      sum += Total(*Find(site, InCategory(top, 1)));
    EXPECT_EQ(sum, total);
  }
}

TEST(ShippedCatalogue, TitlesAreListedAmongCategoriesThatFitThem) {
  struct Case {
    int site;
    const char* keyword;  // a word only the titles of one kind of product have
    const char* area;     // where all of them are listed
  };
  const Case cases[] = {
      {77, "Grafikkarte", "Computer, Tablets & Netzwerk:"},
      {77, "Digitalkamera", "Foto & Camcorder:"},
      {0, "Laptop", "Computers/Tablets & Networking:"},
      {3, "Locomotive", "Toys & Games:"},
      {71, "Roman", "Livres, BD, revues:"},
      {146, "Munt", "Munten:"},
      {186, "Vaqueros", "Ropa, calzado y complementos:"},
      {193, "Akkuschrauber", "Haus & Garten:"},
      {212, "Lokomotywa", "Zabawki:"},
      {100, "Motorcycle", "Motorcycles:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " " + c.keyword);
    auto a = Find(c.site, std::string("<QueryKeywords>") + c.keyword +
                              "</QueryKeywords><MaxEntries>100</MaxEntries>");
    const auto paths = a->Texts("//e:Item/e:PrimaryCategoryName");
    EXPECT_FALSE(paths.empty());
    for (const auto& p : paths)
      EXPECT_EQ(p.rfind(c.area, 0), 0u) << p;
  }
}

}  // namespace
