/*
 * Panels fold to their caption bar inside a vertical splitter, and the stack rebalances heights
 * when one folds or opens. A panel only flips its own state and announces it through
 * MinimizedChanged; the stack's Refold then reassigns the splitter sizes. FOpenSizes holds one
 * entry per widget index, kept in step with the widget order by AddPanel and MovePanel. SaveState
 * writes heights as percentages of the total, using a folded panel's height from before it folded.
 * LoadState applies order, then heights, then folded state, and the folded state in turn fires
 * Refold.
 */
#include "gui/common/PanelStack.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app/IniFile.h"

// ---- TCollapsiblePanel ----------------------------------------------------------

TCollapsiblePanel::TCollapsiblePanel(const QString& objectName, const QString& caption,
                                     QWidget* content, QWidget* parent)
    : QWidget(parent), FContent(content) {
  setObjectName(objectName);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  FCaption = new QToolButton(this);
  FCaption->setObjectName(objectName + QStringLiteral("Caption"));
  FCaption->setText(caption);
  FCaption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FCaption->setArrowType(Qt::DownArrow);
  FCaption->setAutoRaise(true);
  FCaption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  v->addWidget(FCaption);
  // The content is reparented to the panel, so it is destroyed with it.
  content->setParent(this);
  v->addWidget(content, 1);
  connect(FCaption, &QToolButton::clicked, this, [this] { SetMinimized(!FMinimized); });
}

int TCollapsiblePanel::CaptionHeight() const {
  return FCaption->sizeHint().height();
}

void TCollapsiblePanel::SetMinimized(bool minimized) {
  // Setting the current state again changes and emits nothing, so LoadState can reapply a saved
  // state without a needless Refold.
  if (minimized == FMinimized) return;
  FMinimized = minimized;
  FContent->setVisible(!minimized);
  FCaption->setArrowType(minimized ? Qt::RightArrow : Qt::DownArrow);
  // A folded panel can be no taller than its caption; unfolding lifts the limit.
  setMaximumHeight(minimized ? CaptionHeight() : QWIDGETSIZE_MAX);
  Q_EMIT MinimizedChanged(this, minimized);
}

// ---- TPanelStack ----------------------------------------------------------------

TPanelStack::TPanelStack(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  // Panels cannot be dragged down to zero height, so each caption stays reachable.
  setChildrenCollapsible(false);
  setHandleWidth(4);
}

TCollapsiblePanel* TPanelStack::AddPanel(const QString& objectName, const QString& caption,
                                         QWidget* content) {
  auto* panel = new TCollapsiblePanel(objectName, caption, content, this);
  addWidget(panel);
  // One remembered open height per added widget, 0 until the panel is first folded.
  FOpenSizes.append(0);
  connect(panel, &TCollapsiblePanel::MinimizedChanged, this, &TPanelStack::Refold);
  return panel;
}

QList<TCollapsiblePanel*> TPanelStack::Panels() const {
  QList<TCollapsiblePanel*> panels;
  for (int i = 0; i < count(); ++i)
    if (auto* p = qobject_cast<TCollapsiblePanel*>(widget(i))) panels << p;
  return panels;
}

TCollapsiblePanel* TPanelStack::Panel(const QString& objectName) const {
  for (TCollapsiblePanel* p : Panels())
    if (p->objectName() == objectName) return p;
  return nullptr;
}

void TPanelStack::MovePanel(TCollapsiblePanel* panel, int index) {
  const int from = indexOf(panel);
  // An unknown panel, an out-of-range target or a move to its own place leaves the stack
  // unchanged.
  if (from < 0 || index < 0 || index >= count() || index == from) return;
  QList<int> heights = sizes();
  // The heights travel with the panel: sizes 100, 200, 300 with index 0 moved to 2 become 200,
  // 300, 100, and FOpenSizes is reordered the same way.
  const int height = heights.takeAt(from);
  heights.insert(index, height);
  FOpenSizes.move(from, index);
  insertWidget(index, panel);
  setSizes(heights);
}

void TPanelStack::Refold(TCollapsiblePanel* panel, bool minimized) {
  const int i = indexOf(panel);
  if (i < 0) return;
  QList<int> heights = sizes();
  if (minimized) {
    // The panel keeps its caption; its room goes to the next open panel.
    FOpenSizes[i] = heights[i];
    const int freed = heights[i] - panel->CaptionHeight();
    heights[i] = panel->CaptionHeight();
    // The search starts below the folded panel and wraps around, so folding the last panel gives
    // its room to the first open panel from the top; with no other open panel, nobody receives it.
    for (int j = 0; j < heights.size(); ++j) {
      const int k = (i + 1 + j) % int(heights.size());
      auto* other = qobject_cast<TCollapsiblePanel*>(widget(k));
      if (k != i && other && !other->Minimized()) {
        heights[k] += freed;
        break;
      }
    }
  } else {
    // Reopens at its height from before folding, but at least four caption heights: with a caption
    // of 20 and no earlier fold (0), that is 80.
    const int want = std::max(FOpenSizes[i], 4 * panel->CaptionHeight());
    int needed = want - heights[i];
    heights[i] = want;
    // Taken from the open panels, the largest first.
    for (int j = 0; j < heights.size() && needed > 0; ++j) {
      int largest = -1;
      for (int k = 0; k < heights.size(); ++k) {
        auto* other = qobject_cast<TCollapsiblePanel*>(widget(k));
        if (k != i && other && !other->Minimized() &&
            (largest < 0 || heights[k] > heights[largest]))
          largest = k;
      }
      if (largest < 0) break;
      // Each donor gives at most what it has above four caption heights; when the largest open
      // panel has nothing to spare, the loop stops and the rest of the need goes unmet.
      const int take = std::min(needed, std::max(0, heights[largest] - 4 * panel->CaptionHeight()));
      heights[largest] -= take;
      needed -= take;
      if (take == 0) break;
    }
  }
  setSizes(heights);
}

void TPanelStack::SaveState(TIniFile& ini) const {
  const QList<int> heights = sizes();
  int total = 0;
  for (int h : heights)
    total += h;
  for (int i = 0; i < count(); ++i) {
    auto* panel = qobject_cast<TCollapsiblePanel*>(widget(i));
    if (!panel) continue;
    const QString section = panel->objectName();
    // A folded panel saves its height from before folding, so a restore reopens it at that size.
    const int height = panel->Minimized() && FOpenSizes[i] > 0 ? FOpenSizes[i] : heights[i];
    ini.WriteInteger(section, QStringLiteral("Height"),
                     total > 0 ? std::clamp(height * 100 / total, 1, 100) : 0);
    ini.WriteInteger(section, QStringLiteral("Index"), i);
    ini.WriteBool(section, QStringLiteral("Minimized"), panel->Minimized());
  }
}

bool TPanelStack::LoadState(const TIniFile& ini) {
  const QList<TCollapsiblePanel*> panels = Panels();
  bool any = false;
  // Order first: each panel to its index, lowest index first.
  QList<QPair<int, TCollapsiblePanel*>> order;
  for (TCollapsiblePanel* p : panels) {
    if (!ini.SectionExists(p->objectName())) continue;
    any = true;
    // A section without Index keeps the panel at its current position.
    order.append({ini.ReadInteger(p->objectName(), QStringLiteral("Index"), indexOf(p)), p});
  }
  if (!any) return false;
  // Applied lowest target first; panels with equal targets keep their current relative order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, panel] : order)
    MovePanel(panel, std::clamp(index, 0, count() - 1));

  // Heights: 1–100 a share of the stack, above 100 pixels, 0 leaves it.
  int total = 0;
  for (int h : sizes())
    total += h;
  // While the splitter reports no sizes, the widget's own height serves as the total.
  if (total <= 0) total = height();
  QList<int> heights = sizes();
  for (int i = 0; i < count(); ++i) {
    auto* panel = qobject_cast<TCollapsiblePanel*>(widget(i));
    if (!panel || !ini.SectionExists(panel->objectName())) continue;
    const int h = ini.ReadInteger(panel->objectName(), QStringLiteral("Height"), 0);
    if (h >= 1 && h <= 100)
      heights[i] = total * h / 100;
    else if (h > 100)
      heights[i] = h;
  }
  setSizes(heights);
  // Folding comes after the heights are set, so Refold takes the restored heights as its starting
  // point.
  for (int i = 0; i < count(); ++i) {
    auto* panel = qobject_cast<TCollapsiblePanel*>(widget(i));
    if (panel && ini.SectionExists(panel->objectName()))
      panel->SetMinimized(
          ini.ReadBool(panel->objectName(), QStringLiteral("Minimized"), panel->Minimized()));
  }
  return true;
}

void TPanelStack::CopyStateTo(TPanelStack& other) const {
  // A scratch INI object carries the state between the two stacks; the other stack's LoadState
  // result is not used.
  TIniFile state;
  SaveState(state);
  other.LoadState(state);
}
