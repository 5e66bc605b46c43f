/*
 * Small widget helpers used across the windows: opening addresses in the system browser, keeping
 * combo-box lists and history, sizing a two-pane splitter, picking fonts from a list of preferred
 * families, testing whether the pointer is over a widget, and loading button pictures from
 * resources. The only state kept is the list font, which is chosen once and then reused.
 */
#include "gui/common/QuarnLibGui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QSplitter>
#include <QUrl>

namespace QuarnLibGui {

void OpenInDefaultBrowser(const QString& address) {
  if (address.trimmed().isEmpty()) return;
  // fromUserInput also accepts text without a scheme, such as a bare host name or a local path.
  QDesktopServices::openUrl(QUrl::fromUserInput(address.trimmed()));
}

QStringList ComboItems(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i)
    items << box->itemText(i);
  return items;
}

void SetLeadingSize(QSplitter* splitter, int size) {
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = size;
  // When the size is not below the two panes' total, the second pane keeps its size: panes of 300
  // and 200 given 600 end as 600 and 200.
  if (total > size) sizes[1] = total - size;
  splitter->setSizes(sizes);
}

void SetComboItems(QComboBox* box, const QStringList& items) {
  // The typed text is read before clearing and written back after, so replacing the items does not
  // lose it.
  const QString typed = box->currentText();
  box->clear();
  box->addItems(items);
  box->setEditText(typed);
}

void AddToComboHistory(QComboBox* box, const QString& text) {
  if (!box) return;
  const QString entry = (text.isEmpty() ? box->currentText() : text).trimmed();
  if (entry.isEmpty()) return;
  for (int i = 0; i < box->count(); ++i) {
    // Duplicates are found by exact text, so entries that differ only in case are both kept.
    if (box->itemText(i) == entry) return;
  }
  box->addItem(entry);
}

namespace {
QString FirstInstalled(std::initializer_list<const char*> names) {
  const QStringList families = QFontDatabase::families();
  for (const char* n : names) {
    // Matching ignores case, but the name as written in the list is returned, not the installed
    // family's spelling.
    if (families.contains(QLatin1String(n), Qt::CaseInsensitive)) return QLatin1String(n);
  }
  return QString();
}
}  // namespace

QFont ChooseWindowFont() {
  QFont font = QApplication::font();
  const QString family = FirstInstalled({"Tahoma", "Verdana", "MS Sans Serif"});
  if (!family.isEmpty()) font.setFamily(family);
  return font;
}

QFont ChooseListFont() {
  QFont font = QApplication::font();
  const QStringList families = QFontDatabase::families();
  // This family is taken on its own and gets a fixed 12-pixel size; the fallback families keep the
  // application font's size.
  if (families.contains(QStringLiteral("Arial Unicode MS"), Qt::CaseInsensitive)) {
    font.setFamily(QStringLiteral("Arial Unicode MS"));
    font.setPixelSize(12);
    return font;
  }
  const QString family = FirstInstalled({"Tahoma", "Verdana", "MS Sans Serif"});
  if (!family.isEmpty()) font.setFamily(family);
  return font;
}

void ApplyListFont(QWidget* control) {
  if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control)) {
    // Chosen once, at the first call for a list widget, then reused; fonts installed later are not
    // noticed.
    static const QFont listFont = ChooseListFont();
    control->setFont(listFont);
  }
}

bool MouseOverControl(const QWidget* control) {
  if (!control) return false;
  const QPoint p = control->mapFromGlobal(QCursor::pos());
  // The comparisons use <=, so a point one pixel past the right or bottom edge still counts as
  // over the widget.
  return p.x() >= 0 && p.x() <= control->width() && p.y() >= 0 && p.y() <= control->height();
}

bool LoadButtonGlyphs(QAbstractButton* button, const QString& name) {
  const QString base = QStringLiteral(":/buttons/") + name;
  if (!button || !QFile::exists(base + QStringLiteral(".png"))) return false;
  QIcon icon(base + QStringLiteral(".png"));
  const QString disabled = base + QStringLiteral("_DISABLED.png");
  if (QFile::exists(disabled)) icon.addFile(disabled, QSize(), QIcon::Disabled);
  button->setIcon(icon);
  return true;
}

}  // namespace QuarnLibGui
