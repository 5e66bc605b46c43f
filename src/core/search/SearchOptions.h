#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/app/TreeModel.h"

class TAdvancedSearchRequest;

// The postal codes the user searched around, most recent first, kept in
// "ZIPs.txt" in the settings folder (one a line, UTF-8). Only valid postal
// codes are kept, each once; the list never grows past kMaxEntries.
class TPostalCodeHistory {
 public:
  static constexpr int kMaxEntries = 50;
  // Only the start of a larger file is read: 50 codes never need more.
  static constexpr qint64 kMaxReadBytes = 64 * 1024;

  TPostalCodeHistory() = default;
  explicit TPostalCodeHistory(const QString& fileName) : FFileName(fileName) {}
  // The history file of a settings folder ("" or a folder with or without "/").
  static QString FileIn(const QString& settingsFolder);

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  const QStringList& Codes() const { return FCodes; }

  // Reads the file; a missing or unreadable file gives an empty history and
  // false. Blank lines, invalid codes and repeats are skipped.
  bool Load();
  // Puts the code at the top (moving it up when it is there already) and
  // writes the file at once. An invalid code changes nothing and gives false;
  // a failed write keeps the new order in memory and gives false with *error.
  bool Record(const QString& postalCode, QString* error = nullptr);

 private:
  QString FFileName;
  QStringList FCodes;
};

// The options tree of the keyword search page: price range, condition, item
// type, seller type, distance, country and free shipping. Column 0 holds the
// option's name and check box or radio button, column 1 its value. Each group
// applies to a request only while its top-level node is checked.
class TSearchOptionsModel : public TTreeModel {
  Q_OBJECT
 public:
  // Every node, in tree order.
  enum class TOption : quint8 {
    Price,
    PriceMin,
    PriceMax,
    Condition,
    ConditionNew,
    ConditionUsed,
    ItemType,
    AuctionsOnly,
    FixedPriceOnly,
    StoreInventoryOnly,
    ExcludeStoreInventory,
    SellerType,
    PrivateSeller,
    CommercialSeller,
    Distance,
    PostalCode,
    Radius,
    World,
    AvailableTo,
    LocatedIn,
    Country,
    FreeShipping,
  };
  static constexpr int kOptionCount = int(TOption::FreeShipping) + 1;

  // The inline editor a cell takes.
  enum class TEditor : quint8 { None, Price, Radius, PostalCode, Country };

  enum TOptionRole {
    // bool, column 0: the text shown is a prompt (the country node without a
    // country), to be painted as such.
    PlaceholderRole = TTreeModel::FirstFreeRole,
  };

  static constexpr int kPriceMin = 1;
  static constexpr int kPriceMax = 999999;
  static constexpr int kRadiusMin = 1;
  static constexpr int kRadiusMax = 1000;
  static constexpr int kPostalCodeMaxLength = 10;

  // The names come from the language table now; the postal code starts as the
  // history's first entry.
  explicit TSearchOptionsModel(const QStringList& postalCodeHistory = {},
                               QObject* parent = nullptr);

  TTreeNode* Node(TOption option) const { return FNodes[size_t(option)]; }
  std::optional<TOption> OptionOf(const TTreeNode* node) const;
  // The top-level node a node belongs to (the node itself for a group).
  static TOption GroupOf(TOption option);
  static bool IsGroup(TOption option) { return GroupOf(option) == option; }

  // The value: the number of a price or radius, the postal code, the eBay code
  // text of a radio node, the country's ISO 3166 alpha-2 code; empty for groups.
  QString Value(TOption option) const { return FValues[size_t(option)]; }
  // Takes a value for the minimum, maximum, postal code or radius when
  // IsValidValue allows it; otherwise leaves the old value and gives false.
  bool SetValue(TOption option, const QString& text);
  // Prices: a whole number kPriceMin..kPriceMax; radius: kRadiusMin..kRadiusMax;
  // postal code: up to kPostalCodeMaxLength ASCII letters, digits, blanks and
  // hyphens. False for the options whose value is fixed.
  static bool IsValidValue(TOption option, const QString& text);
  static bool IsValidPostalCode(const QString& text);

  bool IsChecked(TOption option) const;
  // Checking a radio node unchecks its siblings; false for the country node.
  bool SetChecked(TOption option, bool checked);

  // The country by its ISO 3166 alpha-2 code, named from the process-wide
  // country list; a code the list does not know clears name and code.
  bool SetCountry(const QByteArray& code);
  QByteArray CountryCode() const { return Value(TOption::Country).toUtf8(); }
  // The country's name; empty while none is chosen.
  QString CountryName() const;

  // Shown after the price values, e.g. "€".
  void SetCurrencySymbol(const QString& symbol);
  const QString& CurrencySymbol() const { return FCurrencySymbol; }

  TEditor EditorOf(const TTreeNode* node, int column) const;
  TEditor EditorOf(const QModelIndex& index) const;

  // Writes the checked groups' options into the request; fields of unchecked
  // groups are left as they are.
  void ApplyTo(TAdvancedSearchRequest& request) const;
  // Shows the request's options (see the .cpp for what each field does).
  void LoadFrom(const TAdvancedSearchRequest& request);
  // Unchecks the groups; the nodes below keep their values and states.
  void Reset();

  // Edits of a value cell go through SetValue or SetCountry.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  TTreeNode* AddNode(TOption option, const QString& nameKey, TTreeNode::TCheckKind kind,
                     const QString& value);
  void ShowValue(TOption option);
  void SetCountryNode(const QString& name, const QString& code);
  // The first checked radio of a group; nullopt when none is.
  std::optional<TOption> CheckedChild(TOption group) const;
  // Checks the group and its child whose value is text; unchecks the group
  // when there is no such child.
  void LoadChoice(TOption group, const QString& text);

  std::array<TTreeNode*, kOptionCount> FNodes{};
  std::array<QString, kOptionCount> FValues;
  QString FCurrencySymbol;
};
