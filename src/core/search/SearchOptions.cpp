/*
 * Backs the keyword search page's options: a postal-code history file and a fixed tree model of
 * search options. TPostalCodeHistory reads ZIPs.txt into a capped, de-duplicated list, and Record
 * moves a code to the top and rewrites the whole file. TSearchOptionsModel builds one node per
 * TOption in enum order and keeps the node pointers and raw values in two arrays indexed by the
 * enum. GroupOf relies on that order, so every group must precede its children. Cell edits flow
 * through setData, EditorOf and SetValue or SetCountry, then ShowValue; ApplyTo copies checked
 * groups into a request and LoadFrom does the reverse.
 */
#include "core/search/SearchOptions.h"

#include <QFile>

#include "core/app/AtomicFile.h"
#include "core/app/LanguageTable.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CountryList.h"
#include "core/shopping/Money.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"

namespace {

using TOption = TSearchOptionsModel::TOption;
using TCheck = TTreeNode::TCheckKind;

// Must stay in ascending enum order: GroupOf takes the last entry not above an option.
constexpr TOption kGroups[] = {TOption::Price,       TOption::Condition, TOption::ItemType,
                               TOption::SellerType,  TOption::Distance,  TOption::World,
                               TOption::FreeShipping};

// A whole number of ASCII digits within min..max; nullopt otherwise (signs,
// blanks and decimals included).
std::optional<int> WholeNumber(const QString& text, int min, int max) {
  // Nine digits at most (999999999) keeps toInt within int range. An empty text has no digits, so
  // it is refused here.
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int value = text.toInt();
  if (value < min || value > max) return std::nullopt;
  return value;
}

// A country without a name is shown by its alpha-2 code instead of a blank.
QString CountryNameOf(const TCountry& country) {
  return country.Name.isEmpty() ? QString::fromUtf8(country.Code(TCountryCodeType::ISO3166Alpha2))
                                : country.Name;
}

}  // namespace

// --- TPostalCodeHistory ---

QString TPostalCodeHistory::FileIn(const QString& settingsFolder) {
  // An empty folder yields the bare "ZIPs.txt"; a folder already ending in "/" gets no second
  // slash.
  if (settingsFolder.isEmpty() || settingsFolder.endsWith(QLatin1Char('/')))
    return settingsFolder + QStringLiteral("ZIPs.txt");
  return settingsFolder + QStringLiteral("/ZIPs.txt");
}

bool TPostalCodeHistory::Load() {
  // Cleared first, so a failed open leaves an empty history rather than the previous one.
  FCodes.clear();
  QFile file(FFileName);
  if (FFileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  // When exactly kMaxReadBytes came back and more remains, everything after the last newline is
  // dropped. With no newline at all, lastIndexOf gives -1 and the buffer is truncated to nothing.
  QByteArray bytes = file.read(kMaxReadBytes);
  // A line cut off by the limit is no code.
  if (bytes.size() == kMaxReadBytes && !file.atEnd()) bytes.truncate(bytes.lastIndexOf('\n') + 1);
  // Splitting on '\n' leaves the '\r' of the "\r\n" that Record writes; trimmed removes it.
  for (const QByteArray& line : bytes.split('\n')) {
    if (FCodes.size() >= kMaxEntries) break;
    const QString code = QString::fromUtf8(line).trimmed();
    // IsValidPostalCode accepts an empty text, so blank lines need the explicit isEmpty check.
    if (code.isEmpty() || !TSearchOptionsModel::IsValidPostalCode(code) || FCodes.contains(code))
      continue;
    FCodes.append(code);
  }
  // True even when no line survived; false only when the file could not be opened.
  return true;
}

bool TPostalCodeHistory::Record(const QString& postalCode, QString* error) {
  const QString code = postalCode.trimmed();
  if (code.isEmpty() || !TSearchOptionsModel::IsValidPostalCode(code)) {
    // The message quotes the text as given, not the trimmed form.
    if (error) *error = QStringLiteral("\"%1\" is not a postal code").arg(postalCode);
    return false;
  }
  // Removing before prepending moves an existing code to the top instead of duplicating it.
  // Example: "B","A" plus "A" gives "A","B".
  FCodes.removeAll(code);
  FCodes.prepend(code);
  // Only the oldest entries are dropped, so the code just recorded always stays.
  while (FCodes.size() > kMaxEntries)
    FCodes.removeLast();
  // The whole list is rewritten each time, one code per line with CRLF endings.
  QByteArray data;
  for (const QString& c : std::as_const(FCodes))
    data += c.toUtf8() + "\r\n";
  return AtomicFile::Write(FFileName, data, error);
}

// --- TSearchOptionsModel ---

TSearchOptionsModel::TSearchOptionsModel(const QStringList& postalCodeHistory, QObject* parent)
    : TTreeModel(parent) {
  SetColumnCount(2);
  // Starts with the first history entry that is non-blank and valid, trimmed; it stays empty when
  // there is none.
  QString postalCode;
  for (const QString& code : postalCodeHistory) {
    if (!code.trimmed().isEmpty() && IsValidPostalCode(code)) {
      postalCode = code.trimmed();
      break;
    }
  }
  // Nodes must be added in enum order: AddNode looks up the group node for a child, so the group
  // must already exist.
  AddNode(TOption::Price, QStringLiteral("SEARCH_PRICE_BORDER_CAPTION"), TCheck::CheckBox, {});
  AddNode(TOption::PriceMin, QStringLiteral("MINIMUM"), TCheck::CheckBox, QStringLiteral("1"));
  AddNode(TOption::PriceMax, QStringLiteral("MAXIMUM"), TCheck::CheckBox, QStringLiteral("50"));
  AddNode(TOption::Condition, QStringLiteral("SEARCH_ITEM_STATE_CAPTION"), TCheck::CheckBox, {});
  // A radio's value is the text that ApplyTo converts to a request field and that LoadChoice
  // matches.
  AddNode(TOption::ConditionNew, QStringLiteral("ITEM_STATE_NEW"), TCheck::Radio,
          QStringLiteral("New"));
  AddNode(TOption::ConditionUsed, QStringLiteral("ITEM_STATE_USED"), TCheck::Radio,
          QStringLiteral("Used"));
  AddNode(TOption::ItemType, QStringLiteral("SEARCH_SALE_CLASS"), TCheck::CheckBox, {});
  AddNode(TOption::AuctionsOnly, QStringLiteral("SEARCH_SALE_CLASS_AUCTIONS"), TCheck::Radio,
          QStringLiteral("AuctionItemsOnly"));
  AddNode(TOption::FixedPriceOnly, QStringLiteral("SEARCH_SALE_CLASS_BIN"), TCheck::Radio,
          QStringLiteral("FixedPricedItem"));
  AddNode(TOption::StoreInventoryOnly, QStringLiteral("SEARCH_SALE_CLASS_SHOP"), TCheck::Radio,
          QStringLiteral("StoreInventoryOnly"));
  AddNode(TOption::ExcludeStoreInventory, QStringLiteral("SEARCH_SALE_CLASS_SHOP_EXCLUDE"),
          TCheck::Radio, QStringLiteral("ExcludeStoreInventory"));
  AddNode(TOption::SellerType, QStringLiteral("SEARCH_SELLER_TYPE"), TCheck::CheckBox, {});
  AddNode(TOption::PrivateSeller, QStringLiteral("SEARCH_SELLER_TYPE_PRIVATE"), TCheck::Radio,
          QStringLiteral("Private"));
  AddNode(TOption::CommercialSeller, QStringLiteral("SEARCH_SELLER_TYPE_COMMERCIAL"), TCheck::Radio,
          QStringLiteral("Commercial"));
  AddNode(TOption::Distance, QStringLiteral("SEARCH_RANGE"), TCheck::CheckBox, {});
  AddNode(TOption::PostalCode, QStringLiteral("SEARCH_RANGE_POSTAL_CODE"), TCheck::None,
          postalCode);
  AddNode(TOption::Radius, QStringLiteral("RADIUS_KM"), TCheck::None, QStringLiteral("10"));
  AddNode(TOption::World, QStringLiteral("SEARCH_WORLD"), TCheck::CheckBox, {});
  // These two radios carry no value; ApplyTo reads their check state, not their value.
  AddNode(TOption::AvailableTo, QStringLiteral("SEARCH_WORLD_AVAILABLE"), TCheck::Radio, {});
  AddNode(TOption::LocatedIn, QStringLiteral("SEARCH_WORLD_PLACE"), TCheck::Radio, {});
  AddNode(TOption::Country, {}, TCheck::None, {});
  AddNode(TOption::FreeShipping, QStringLiteral("SEARCH_FREE_SHIPPING"), TCheck::CheckBox, {});
  // Puts the placeholder prompt on the country node, which was added with no text.
  SetCountryNode({}, {});
}

TTreeNode* TSearchOptionsModel::AddNode(TOption option, const QString& nameKey,
                                        TTreeNode::TCheckKind kind, const QString& value) {
  // An empty key yields an empty name; only the country node uses one, and its text is set later.
  auto node = std::make_unique<TTreeNode>(nameKey.isEmpty() ? QString() : TranslateOrKey(nameKey));
  node->SetCheckKind(kind);
  switch (option) {
    case TOption::PriceMin:
    case TOption::PriceMax:
    case TOption::PostalCode:
    case TOption::Radius:
      // Only the value column is editable, except for the country, where both columns open the
      // country editor.
      node->SetEditable(true, 1);
      break;
    case TOption::Country:
      node->SetEditable(true, 0);
      node->SetEditable(true, 1);
      break;
    default:
      break;
  }
  // Groups are top-level; each child goes under the group that GroupOf picks from the enum order.
  TTreeNode* parent = IsGroup(option) ? nullptr : Node(GroupOf(option));
  TTreeNode* added = AppendChild(parent, std::move(node));
  FNodes[size_t(option)] = added;
  FValues[size_t(option)] = value;
  // Runs after the node and value are stored, since ShowValue reads both through the arrays.
  ShowValue(option);
  return added;
}

std::optional<TOption> TSearchOptionsModel::OptionOf(const TTreeNode* node) const {
  if (!node) return std::nullopt;
  // Linear search over all nodes; a node from outside this model gives nullopt.
  for (int i = 0; i < kOptionCount; ++i)
    if (FNodes[size_t(i)] == node) return TOption(i);
  return std::nullopt;
}

TOption TSearchOptionsModel::GroupOf(TOption option) {
  TOption group = kGroups[0];
  // Example: Radius (16) passes Price 0, Condition 3, ItemType 6, SellerType 11 and Distance 14,
  // and stops before World 17, so its group is Distance.
  for (TOption g : kGroups)
    if (int(g) <= int(option)) group = g;
  return group;
}

void TSearchOptionsModel::ShowValue(TOption option) {
  TTreeNode* node = Node(option);
  const QString& value = FValues[size_t(option)];
  QVariant shown;
  QVariant edited;
  switch (option) {
    case TOption::PriceMin:
    case TOption::PriceMax:
      // Example: value "50" with symbol "€" displays "50 €" and edits as "50".
      shown = FCurrencySymbol.isEmpty() ? value : value + QLatin1Char(' ') + FCurrencySymbol;
      edited = value;
      break;
    case TOption::PostalCode:
    case TOption::Radius:
      shown = value;
      edited = value;
      break;
    default:  // groups, radios and the country show no value
      break;
  }
  // The node's own data always holds the raw value, even for options that show nothing.
  node->SetData(value);
  // When both cells already match, nothing is written, so an unchanged value causes no display
  // update.
  if (node->CellData(1, Qt::DisplayRole) == shown && node->CellData(1, Qt::EditRole) == edited)
    return;
  node->SetCellData(1, Qt::EditRole, edited);
  // The display text goes through the model's SetCellData; the edit role was set directly on the
  // node just above.
  SetCellData(node, 1, Qt::DisplayRole, shown);
}

bool TSearchOptionsModel::IsValidPostalCode(const QString& text) {
  // An empty text passes every check, so callers that need a code test for emptiness themselves.
  if (text.size() > kPostalCodeMaxLength) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                    u == ' ' || u == '-';
    if (!ok) return false;
  }
  return true;
}

bool TSearchOptionsModel::IsValidValue(TOption option, const QString& text) {
  switch (option) {
    case TOption::PriceMin:
    case TOption::PriceMax:
      return WholeNumber(text, kPriceMin, kPriceMax).has_value();
    case TOption::Radius:
      return WholeNumber(text, kRadiusMin, kRadiusMax).has_value();
    case TOption::PostalCode:
      return IsValidPostalCode(text);
    default:
      // Groups, radios and the country have fixed values and can't be set this way.
      return false;
  }
}

bool TSearchOptionsModel::SetValue(TOption option, const QString& text) {
  if (!IsValidValue(option, text)) return false;
  QString value = text;
  // Validation saw the untrimmed text: blanks are allowed characters and count toward the length
  // limit.
  if (option == TOption::PostalCode)
    value = text.trimmed();
  else  // "007" is 7
    value = QString::number(text.toInt());
  FValues[size_t(option)] = value;
  ShowValue(option);
  return true;
}

// Node never returns null once the constructor has run, because every option gets a node.
bool TSearchOptionsModel::IsChecked(TOption option) const {
  return Node(option)->CheckState() == Qt::Checked;
}

bool TSearchOptionsModel::SetChecked(TOption option, bool checked) {
  return SetCheckState(Node(option), checked ? Qt::Checked : Qt::Unchecked);
}

QString TSearchOptionsModel::CountryName() const {
  // Tested through the value because, with no code, the node's text is the prompt, not a name.
  return Value(TOption::Country).isEmpty() ? QString() : Node(TOption::Country)->Text();
}

void TSearchOptionsModel::SetCountryNode(const QString& name, const QString& code) {
  TTreeNode* node = Node(TOption::Country);
  FValues[size_t(TOption::Country)] = code;
  node->SetData(code);
  const bool placeholder = code.isEmpty();
  // The role is set only for the prompt and cleared when a country is shown.
  node->SetCellData(0, PlaceholderRole, placeholder ? QVariant(true) : QVariant());
  SetText(node, placeholder ? TranslateOrKey(QStringLiteral("SEARCH_WORLD_COUNTRY_SELECT")) : name);
}

bool TSearchOptionsModel::SetCountry(const QByteArray& code) {
  const TCountry* country =
      CountryListAccess().FindByCode(TCountryCodeType::ISO3166Alpha2, code.trimmed());
  if (!country) {
    SetCountryNode({}, {});
    // An unknown code clears the country. It counts as success only when the input was blank, that
    // is, a deliberate clear.
    return code.trimmed().isEmpty();
  }
  SetCountryNode(CountryNameOf(*country),
                 QString::fromUtf8(country->Code(TCountryCodeType::ISO3166Alpha2)));
  return true;
}

void TSearchOptionsModel::SetCurrencySymbol(const QString& symbol) {
  // An unchanged symbol skips the redraw of both prices.
  if (symbol == FCurrencySymbol) return;
  FCurrencySymbol = symbol;
  ShowValue(TOption::PriceMin);
  ShowValue(TOption::PriceMax);
}

TSearchOptionsModel::TEditor TSearchOptionsModel::EditorOf(const TTreeNode* node,
                                                           int column) const {
  const std::optional<TOption> option = OptionOf(node);
  if (!option) return TEditor::None;
  if (*option == TOption::Country)
    return column == 0 || column == 1 ? TEditor::Country : TEditor::None;
  if (column != 1) return TEditor::None;
  switch (*option) {
    case TOption::PriceMin:
    case TOption::PriceMax:
      return TEditor::Price;
    case TOption::Radius:
      return TEditor::Radius;
    case TOption::PostalCode:
      return TEditor::PostalCode;
    default:
      return TEditor::None;
  }
}

TSearchOptionsModel::TEditor TSearchOptionsModel::EditorOf(const QModelIndex& index) const {
  return EditorOf(NodeFromIndex(index), index.column());
}

bool TSearchOptionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Check-state and other roles are left to the base tree model.
  if (role != Qt::EditRole) return TTreeModel::setData(index, value, role);
  const TTreeNode* node = NodeFromIndex(index);
  switch (EditorOf(node, index.column())) {
    case TEditor::None:
      return false;
    case TEditor::Country:
      return SetCountry(value.toString().toUtf8());
    default:
      // OptionOf can't be empty here: EditorOf gives a non-None editor only for a node of this
      // model.
      return SetValue(*OptionOf(node), value.toString());
  }
}

std::optional<TOption> TSearchOptionsModel::CheckedChild(TOption group) const {
  // Walks the indices after the group for as long as they still belong to it. Only radios count,
  // so the Price group never has a checked child.
  for (int i = int(group) + 1; i < kOptionCount && GroupOf(TOption(i)) == group; ++i) {
    const TTreeNode* node = FNodes[size_t(i)];
    if (node->CheckKind() == TCheck::Radio && node->CheckState() == Qt::Checked) return TOption(i);
  }
  return std::nullopt;
}

void TSearchOptionsModel::ApplyTo(TAdvancedSearchRequest& request) const {
  if (IsChecked(TOption::Price)) {
    TMoney price = 0;
    // Values are checked again before parsing; a failed parse leaves that request field alone.
    if (IsChecked(TOption::PriceMin) && IsValidValue(TOption::PriceMin, Value(TOption::PriceMin)) &&
        Money::TryParse(Value(TOption::PriceMin), price))
      request.PriceMin = price;
    if (IsChecked(TOption::PriceMax) && IsValidValue(TOption::PriceMax, Value(TOption::PriceMax)) &&
        Money::TryParse(Value(TOption::PriceMax), price))
      request.PriceMax = price;
  }
  if (IsChecked(TOption::Condition)) {
    if (const auto child = CheckedChild(TOption::Condition)) {
      const auto condition = TShoppingEnumTypeConverter::FromText<TItemCondition>(Value(*child));
      // A value the converter doesn't know (NotSet) leaves the request's field as it was.
      if (condition != TItemCondition::NotSet) request.Condition = condition;
    }
  }
  if (IsChecked(TOption::ItemType)) {
    if (const auto child = CheckedChild(TOption::ItemType)) {
      const auto type = TShoppingEnumTypeConverter::FromText<TItemType>(Value(*child));
      if (type != TItemType::NotSet) request.ItemType = type;
    }
  }
  if (IsChecked(TOption::SellerType)) {
    if (const auto child = CheckedChild(TOption::SellerType)) {
      const auto type = TShoppingEnumTypeConverter::FromText<TSellerBusinessType>(Value(*child));
      if (type != TSellerBusinessType::NotSet) request.SellerBusinessType = type;
    }
  }
  // A radius means nothing without the place it is around.
  const QString postalCode = Value(TOption::PostalCode);
  // The radius is sent only together with a valid postal code, and only if it is in range.
  if (IsChecked(TOption::Distance) && !postalCode.isEmpty() && IsValidPostalCode(postalCode)) {
    request.PostalCode = postalCode.toUtf8();
    if (const auto radius = WholeNumber(Value(TOption::Radius), kRadiusMin, kRadiusMax))
      request.MaxDistance = *radius;
  }
  const QByteArray country = CountryCode();
  if (IsChecked(TOption::World) && !country.isEmpty()) {
    // The country goes to exactly one field, with AvailableTo taking precedence; with neither
    // radio checked nothing is set.
    if (IsChecked(TOption::AvailableTo))
      request.ItemsAvailableTo = country;
    else if (IsChecked(TOption::LocatedIn))
      request.ItemsLocatedIn = country;
  }
  // Only adds the flag; an unchecked group never removes a flag already in the request.
  if (IsChecked(TOption::FreeShipping)) request.IncludeSearchFlag(TSearchFlag::FreeShipping);
}

void TSearchOptionsModel::LoadChoice(TOption group, const QString& text) {
  // An empty text, or one that no child's value matches, unchecks the group; the child radios keep
  // their states.
  if (!text.isEmpty()) {
    for (int i = int(group) + 1; i < kOptionCount && GroupOf(TOption(i)) == group; ++i) {
      if (FValues[size_t(i)] == text) {
        SetChecked(TOption(i), true);
        SetChecked(group, true);
        return;
      }
    }
  }
  SetChecked(group, false);
}

// Each group shows the request's field when it is set and goes off when it is
// not; a value the tree cannot hold (a price of a million, a radius of 0) goes
// off too rather than leaving an old value in play. Only the country group
// stays as it was when the request names no country.
void TSearchOptionsModel::LoadFrom(const TAdvancedSearchRequest& request) {
  const auto loadPrice = [this](TOption option, TMoney price) {
    // The amount is scaled down to whole units by integer division, so anything below one kScale
    // becomes 0.
    const TMoney whole = price > 0 ? price / Money::kScale : 0;
    // SetValue runs only for a positive amount. A zero or rejected amount unchecks the node and
    // keeps its old value.
    SetChecked(option, whole > 0 && SetValue(option, QString::number(whole)));
  };
  // The group follows whether either price is positive, apart from whether each child's value was
  // accepted.
  SetChecked(TOption::Price, request.PriceMin > 0 || request.PriceMax > 0);
  loadPrice(TOption::PriceMin, request.PriceMin);
  loadPrice(TOption::PriceMax, request.PriceMax);

  LoadChoice(TOption::Condition, TShoppingEnumTypeConverter::ToText(request.Condition));
  LoadChoice(TOption::ItemType, TShoppingEnumTypeConverter::ToText(request.ItemType));
  LoadChoice(TOption::SellerType, TShoppingEnumTypeConverter::ToText(request.SellerBusinessType));

  const QString postalCode = QString::fromUtf8(request.PostalCode);
  const bool distance =
      !postalCode.trimmed().isEmpty() && SetValue(TOption::PostalCode, postalCode);
  // A radius of 0 or less keeps the old radius; one over kRadiusMax is rejected by SetValue and
  // likewise keeps it.
  if (distance && request.MaxDistance > 0)
    SetValue(TOption::Radius, QString::number(request.MaxDistance));
  SetChecked(TOption::Distance, distance);

  if (!request.ItemsAvailableTo.isEmpty() || !request.ItemsLocatedIn.isEmpty()) {
    const bool availableTo = !request.ItemsAvailableTo.isEmpty();
    SetChecked(TOption::World, true);
    SetChecked(availableTo ? TOption::AvailableTo : TOption::LocatedIn, true);
    // An unknown code clears the country but leaves World and the radio checked.
    SetCountry(availableTo ? request.ItemsAvailableTo : request.ItemsLocatedIn);
  }

  SetChecked(TOption::FreeShipping, request.HasSearchFlag(TSearchFlag::FreeShipping));
}

void TSearchOptionsModel::Reset() {
  // Only the seven group nodes are touched.
  for (TOption group : kGroups)
    SetChecked(group, false);
}
