/*
 * Holds one site's categories as a flat vector in pre-order. Builtin, or a file reader, calls Add
 * once per node with its parent's index. Finish then derives each node's subtree end, its name
 * path, the leaf list and the id index, which Find, IsLeaf, Leaves and Contains rely on.
 */
#include "CategoryTree.h"

#include "Vocabulary.h"

namespace {

// The built-in categories with a product finder.
bool HasProductFinder(std::string_view id) {
  for (std::string_view finder : {"9355", "31388", "11450", "15724", "1059", "63889", "6001"}) {
    if (id == finder) return true;
  }
  return false;
}

}  // namespace

CategoryTree CategoryTree::Builtin(Lang lang, bool motorsOnly) {
  CategoryTree tree;
  const auto& all = Vocabulary::Categories();
  const size_t l = static_cast<size_t>(lang);
  // eBay Motors lists its own tree: the vehicle categories are its top level.
  if (motorsOnly) {
    for (const BuiltinCategory& c : all) {
      // Only entries whose parent id is "6000" are taken, each as a top-level node; all other
      // entries are left out of this tree.
      if (std::string_view(c.parentId) == "6000")
        tree.Add(-1, c.id, std::string(c.names[l]), HasProductFinder(c.id));
    }
  } else {
    int top = -1;
    for (const BuiltinCategory& c : all) {
      // An entry with an empty parent id opens a new area, and later entries go below the latest
      // one, so the vocabulary must list each area before its categories.
      if (*c.parentId == '\0') {
        top = tree.Add(-1, c.id, std::string(c.names[l]), HasProductFinder(c.id));
      } else {
        tree.Add(top, c.id, std::string(c.names[l]), HasProductFinder(c.id));
      }
    }
  }
  tree.Finish();
  return tree;
}

int CategoryTree::Add(int parent, std::string id, std::string name, bool productFinder) {
  CategoryNode node;
  node.id = std::move(id);
  node.name = std::move(name);
  node.productFinder = productFinder;
  node.parent = parent;
  node.depth = parent < 0 ? 1 : nodes_[static_cast<size_t>(parent)].depth + 1;
  // Each node starts as its own whole subtree; Finish widens last over its descendants.
  node.last = static_cast<uint32_t>(nodes_.size());
  int index = static_cast<int>(nodes_.size());
  nodes_.push_back(std::move(node));
  return index;
}

void CategoryTree::Finish() {
  leaves_.clear();
  byId_.clear();
  byId_.reserve(nodes_.size());
  // Children follow their parent, so walking backwards lets every node pass
  // its range on to its parent.
  for (size_t i = nodes_.size(); i-- > 0;) {
    int p = nodes_[i].parent;
    // Example: parents [-1, 0, 1, 0] give node 0 the range [0, 3] (from node 3) and node 1 the
    // range [1, 2]; node 1's 2 does not lower node 0's 3.
    if (p >= 0 && nodes_[static_cast<size_t>(p)].last < nodes_[i].last) {
      nodes_[static_cast<size_t>(p)].last = nodes_[i].last;
    }
  }
  for (size_t i = 0; i < nodes_.size(); ++i) {
    int p = nodes_[i].parent;
    // Pre-order puts the parent earlier, so its path is already built.
    nodes_[i].namePath =
        p < 0 ? nodes_[i].name : nodes_[static_cast<size_t>(p)].namePath + ":" + nodes_[i].name;
    if (nodes_[i].last == i) leaves_.push_back(static_cast<uint32_t>(i));
    byId_.emplace(nodes_[i].id, static_cast<int>(i));  // a repeated id keeps its first node
  }
}

int CategoryTree::Find(std::string_view id) const {
  auto it = byId_.find(std::string(id));
  return it == byId_.end() ? -1 : it->second;
}

uint32_t CategoryTree::TopOf(uint32_t i) const {
  while (nodes_[i].parent >= 0)
    i = static_cast<uint32_t>(nodes_[i].parent);
  return i;
}
