#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

// The code forms a country can be looked up by; the text of each is the
// "Type" attribute of its "Code" element in CountryList.xml.
enum class TCountryCodeType : quint8 { ISO3166Alpha2 = 0, ISO3166Alpha3 = 1, ISO3166Numeric = 2 };

constexpr int kCountryCodeTypeCount = 3;
const char* CountryCodeTypeName(TCountryCodeType type);

// A set of code types (only the three above exist).
class TCountryCodeTypes {
 public:
  TCountryCodeTypes() = default;
  TCountryCodeTypes(std::initializer_list<TCountryCodeType> types);
  bool Contains(TCountryCodeType type) const { return FBits & Bit(type); }
  bool operator==(const TCountryCodeTypes& other) const = default;

 private:
  static quint8 Bit(TCountryCodeType type) { return quint8(1u << static_cast<int>(type)); }
  quint8 FBits = 0;
};

class TCountry {
 public:
  QString Name;  // in the list's language; empty when the file has none in it
  std::array<QByteArray, kCountryCodeTypeCount> Codes;  // empty for types not loaded
  int EBaySiteID = -1;
  qint64 Population = 0;
  int Index = 0;  // position in the file, from 0

  const QByteArray& Code(TCountryCodeType type) const { return Codes[static_cast<int>(type)]; }
};

// The countries of CountryList.xml with their names in one language and the
// chosen code forms. Changing the file, language or code types makes the list
// load again: at once for a list of its own, on the next CountryListAccess()
// for the process-wide one.
//
// A missing or malformed file gives an empty list that is tried again on every
// access. A country whose site id or population is not a number keeps its
// name and codes; the value is left at its default and the problem is named
// in Warnings().
class TCountryList {
 public:
  TCountryList() = default;
  TCountryList(const QString& fileName, const QString& language,
               TCountryCodeTypes codeTypes = {TCountryCodeType::ISO3166Alpha2});

  bool Loaded() const { return FLoaded; }
  const QString& FileName() const { return FFileName; }
  const QString& Language() const { return FLanguage; }
  TCountryCodeTypes CodeTypes() const { return FCodeTypes; }
  void SetFileName(const QString& fileName);
  void SetLanguage(const QString& language);
  void SetCodeTypes(TCountryCodeTypes codeTypes);

  // Reads the file; false (with LastError()) when it is missing or malformed.
  bool Load();
  const QString& LastError() const { return FLastError; }
  const QStringList& Warnings() const { return FWarnings; }

  int Count() const { return static_cast<int>(FCountries.size()); }
  const TCountry& operator[](int index) const { return *FCountries[index]; }
  // The first country whose code of that type is exactly code; nullptr when none.
  const TCountry* FindByCode(TCountryCodeType type, const QByteArray& code) const;
  // Its name, or empty text.
  QString NameByCode(TCountryCodeType type, const QByteArray& code) const;

 private:
  friend void InitCountryList(const QString&, const QString&, TCountryCodeTypes);
  friend TCountryList& CountryListAccess();
  void Changed();

  bool FLoaded = false;
  bool FProcessWide = false;
  QString FFileName;
  QString FLanguage = QStringLiteral("de");
  TCountryCodeTypes FCodeTypes{TCountryCodeType::ISO3166Alpha2};
  QString FLastError;
  QStringList FWarnings;
  std::vector<std::unique_ptr<TCountry>> FCountries;
};

// Start-up: creates the process-wide list (or marks it not loaded) and sets
// its file, language and code types.
void InitCountryList(const QString& fileName, const QString& language,
                     TCountryCodeTypes codeTypes = {TCountryCodeType::ISO3166Alpha2});
// The process-wide list, loaded first when it is not.
TCountryList& CountryListAccess();
