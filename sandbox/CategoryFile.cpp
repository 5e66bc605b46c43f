#include "CategoryFile.h"

#include <libxml/xmlreader.h>

#include <cstring>
#include <vector>

#include "TextUtil.h"

namespace {

using Trees = std::map<int, std::unique_ptr<CategoryTree>>;

// The file is read as a stream: a full document tree of the shipped file
// (25 sites, over 100 000 categories) would take several times the time and
// memory of the category trees themselves.

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

bool Is(const xmlChar* name, const char* wanted) {
  return name && std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "";
  std::string out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return out;
}

// The text of the element the reader stands on (its start tag).
std::string ElementText(xmlTextReaderPtr reader) {
  xmlChar* value = xmlTextReaderReadString(reader);
  if (!value) return "";
  std::string out = TextUtil::Trim(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

bool IsTrue(const std::string& text) {
  return TextUtil::Lower(TextUtil::Trim(text)) == "true";
}

// An open "Category" element. Its node is added to the tree once its ID and
// name are known: at its first child category or at its end, so fields given
// as child elements count as long as they come before the subcategories.
struct OpenCategory {
  int depth;  // element depth in the document
  std::string id;
  std::string name;
  bool productFinder = false;
  int index = -2;  // -2: not added yet, -1: left out (no ID), else the node
};

class Reader {
 public:
  explicit Reader(xmlTextReaderPtr reader) : reader_(reader) {}

  // Reads the whole file; false when it is not well-formed.
  bool Run(Trees& sites) {
    int status = 0;
    while ((status = xmlTextReaderRead(reader_)) == 1) {
      const int type = xmlTextReaderNodeType(reader_);
      const int depth = xmlTextReaderDepth(reader_);
      const xmlChar* name = xmlTextReaderConstLocalName(reader_);
      if (type == XML_READER_TYPE_ELEMENT) {
        const bool empty = xmlTextReaderIsEmptyElement(reader_);
        StartElement(name, depth);
        if (empty) EndElement(name, depth, sites);
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        EndElement(name, depth, sites);
      }
    }
    return status == 0;
  }

 private:
  void StartElement(const xmlChar* name, int depth) {
    if (depth == 1 && Is(name, "Site")) {
      tree_ = std::make_unique<CategoryTree>();
      siteId_ = Attribute(reader_, "ID");
      if (siteId_.empty()) siteId_ = Attribute(reader_, "SiteID");
      open_.clear();
      return;
    }
    if (!tree_) return;
    if (Is(name, "Category")) {
      // Categories nest directly in their site or parent category.
      const int parentDepth = open_.empty() ? 1 : open_.back().depth;
      if (depth != parentDepth + 1) return;
      if (!open_.empty()) Commit(open_.back());
      OpenCategory c{depth, Attribute(reader_, "ID"), Attribute(reader_, "Name")};
      if (c.id.empty()) c.id = Attribute(reader_, "CategoryID");
      if (c.name.empty()) c.name = Attribute(reader_, "CategoryName");
      c.productFinder = IsTrue(Attribute(reader_, "HasProductFinder"));
      open_.push_back(std::move(c));
      return;
    }
    // A field given as a child element.
    if (open_.empty()) {
      if (depth == 2 && siteId_.empty() && (Is(name, "ID") || Is(name, "SiteID")))
        siteId_ = ElementText(reader_);
      return;
    }
    OpenCategory& c = open_.back();
    if (depth != c.depth + 1 || c.index != -2) return;
    if (c.id.empty() && (Is(name, "ID") || Is(name, "CategoryID"))) {
      c.id = ElementText(reader_);
    } else if (c.name.empty() && (Is(name, "Name") || Is(name, "CategoryName"))) {
      c.name = ElementText(reader_);
    } else if (Is(name, "HasProductFinder")) {
      c.productFinder = c.productFinder || IsTrue(ElementText(reader_));
    }
  }

  void EndElement(const xmlChar* name, int depth, Trees& sites) {
    if (!tree_) return;
    if (depth == 1 && Is(name, "Site")) {
      int64_t id = 0;
      if (TextUtil::ParseInt(siteId_, id) && !tree_->Empty())
        sites[static_cast<int>(id)] = std::move(tree_);
      tree_.reset();
      return;
    }
    if (Is(name, "Category") && !open_.empty() && open_.back().depth == depth) {
      Commit(open_.back());
      open_.pop_back();
    }
  }

  void Commit(OpenCategory& c) {
    if (c.index != -2) return;
    const int parent = open_.size() > 1 ? open_[open_.size() - 2].index : -1;
    // A category without an ID is left out with everything below it.
    if (c.id.empty() || (parent == -1 && open_.size() > 1)) {
      c.index = -1;
      return;
    }
    c.index = tree_->Add(parent, std::move(c.id), std::move(c.name), c.productFinder);
  }

  xmlTextReaderPtr reader_;
  std::unique_ptr<CategoryTree> tree_;  // the site being read
  std::string siteId_;
  std::vector<OpenCategory> open_;
};

}  // namespace

bool CategoryFile::Load(const std::string& path, std::string& error) {
  sites_.clear();
  xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, kOptions);
  if (!reader) {
    error = "cannot read " + path;
    return false;
  }
  Trees trees;
  const bool wellFormed = Reader(reader).Run(trees);
  xmlFreeTextReader(reader);
  if (!wellFormed) {
    error = "cannot parse " + path;
    return false;
  }
  if (trees.empty()) {
    error = "no usable Site element in " + path;
    return false;
  }
  for (auto& [id, tree] : trees) {
    sites_[id] = std::make_unique<SiteTree>();
    sites_[id]->tree = std::move(tree);
  }
  return true;
}

const CategoryTree* CategoryFile::Site(int siteId) const {
  auto it = sites_.find(siteId);
  if (it == sites_.end()) return nullptr;
  SiteTree& site = *it->second;
  std::call_once(site.finished, [&site] { site.tree->Finish(); });
  return site.tree.get();
}
