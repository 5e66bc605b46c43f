/*
 * Reads CountryList.xml into countries, each with a name in one language, the chosen code forms, a
 * site id and a population, and finds countries by code. A list constructed with a file loads in
 * its constructor and again on each setting change; the process-wide list, marked by FProcessWide,
 * only marks itself unloaded and is read in CountryListAccess. Load rebuilds the whole list,
 * putting a fatal problem in LastError and per-country problems in Warnings.
 */
#include "core/shopping/CountryList.h"

#include <QDir>
#include <QFile>
#include <limits>
#include <type_traits>

#include "core/dom/XMLDocument.h"

namespace {

constexpr TCountryCodeType kAllTypes[] = {TCountryCodeType::ISO3166Alpha2,
                                          TCountryCodeType::ISO3166Alpha3,
                                          TCountryCodeType::ISO3166Numeric};

std::unique_ptr<TCountryList>& ProcessWide() {
  static std::unique_ptr<TCountryList> list;
  return list;
}

// The text of the first element that path selects below node, trimmed.
QString ChildText(TDomNode node, const QByteArray& path) {
  const TDomNode child = node.SelectSingleNode(path.constData());
  return child ? child.Text().trimmed() : QString();
}

// Values go into XPath literals: a quote would end the literal.
QByteArray Literal(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.replace('"', "");
  return bytes;
}

}  // namespace

const char* CountryCodeTypeName(TCountryCodeType type) {
  switch (type) {
    case TCountryCodeType::ISO3166Alpha2:
      return "ISO3166Alpha2";
    case TCountryCodeType::ISO3166Alpha3:
      return "ISO3166Alpha3";
    case TCountryCodeType::ISO3166Numeric:
      return "ISO3166Numeric";
  }
  // Reached only for a value outside the enum, which gives an empty Type in the XPath.
  return "";
}

// A repeated type sets the same bit again.
TCountryCodeTypes::TCountryCodeTypes(std::initializer_list<TCountryCodeType> types) {
  for (TCountryCodeType type : types)
    FBits |= Bit(type);
}

TCountryList::TCountryList(const QString& fileName, const QString& language,
                           TCountryCodeTypes codeTypes)
    : FFileName(fileName), FLanguage(language), FCodeTypes(codeTypes) {
  Load();
}

void TCountryList::SetFileName(const QString& fileName) {
  if (fileName == FFileName) return;
  FFileName = fileName;
  Changed();
}

void TCountryList::SetLanguage(const QString& language) {
  if (language == FLanguage) return;
  FLanguage = language;
  Changed();
}

void TCountryList::SetCodeTypes(TCountryCodeTypes codeTypes) {
  if (codeTypes == FCodeTypes) return;
  FCodeTypes = codeTypes;
  Changed();
}

// FLoaded is cleared for both kinds of list; only the process-wide one leaves the reading to
// CountryListAccess.
void TCountryList::Changed() {
  FLoaded = false;
  if (!FProcessWide) Load();
}

bool TCountryList::Load() {
  // Everything is cleared first, so a failed load leaves an empty list with FLoaded false.
  FCountries.clear();
  FWarnings.clear();
  FLastError.clear();
  FLoaded = false;
  const QString shown = QDir::toNativeSeparators(FFileName);
  if (!QFile::exists(FFileName)) {
    FLastError = QStringLiteral("%1 is missing").arg(shown);
    return false;
  }
  TXMLDocument document;
  if (!document.Load(FFileName)) {
    FLastError = QStringLiteral("%1 cannot be read: %2").arg(shown, document.ParseError().Reason);
    return false;
  }
  const TDomNode root = document.DocumentElement();
  // Example: language "de" gives ./Name[@xml:lang="de"].
  const QByteArray namePath = "./Name[@xml:lang=\"" + Literal(FLanguage) + "\"]";
  int index = 0;
  // Every element child of the root counts as a country whatever its name, and Index numbers them
  // from 0.
  for (TDomNode node = root ? root.FirstChildElement() : TDomNode(); node;
       node = node.NextSiblingElement()) {
    auto country = std::make_unique<TCountry>();
    country->Index = index++;
    country->Name = ChildText(node, namePath);
    for (TCountryCodeType type : kAllTypes) {
      if (!FCodeTypes.Contains(type)) continue;
      const QByteArray path =
          QByteArray("./Code[@Type=\"") + CountryCodeTypeName(type) + QByteArray("\"]");
      // Types outside FCodeTypes keep empty codes, and FindByCode rejects an empty code.
      country->Codes[static_cast<int>(type)] = ChildText(node, path).toUtf8();
    }
    // Checks the value against the range of the field's own type: "3000000000" for the int
    // EBaySiteID is out of range, so a warning is added and the field stays -1. A missing or empty
    // element leaves the default without a warning.
    const auto readNumber = [&](const char* path, const char* what, auto& field) {
      const QString text = ChildText(node, path);
      if (text.isEmpty()) return;
      bool ok = false;
      const qint64 value = text.toLongLong(&ok);
      if (ok && value >= std::numeric_limits<std::remove_reference_t<decltype(field)>>::min() &&
          value <= std::numeric_limits<std::remove_reference_t<decltype(field)>>::max()) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
      } else {
        // The warning numbers countries from 1.
        FWarnings << QStringLiteral("%1: country %2 (%3): %4 \"%5\" is not a number")
                         .arg(shown)
                         .arg(country->Index + 1)
                         .arg(country->Name.isEmpty() ? QStringLiteral("no name") : country->Name,
                              QLatin1String(what), text);
      }
    };
    readNumber("./eBay-SiteID", "eBay-SiteID", country->EBaySiteID);
    readNumber("./Population", "Population", country->Population);
    FCountries.push_back(std::move(country));
  }
  FLoaded = true;
  return true;
}

const TCountry* TCountryList::FindByCode(TCountryCodeType type, const QByteArray& code) const {
  if (code.isEmpty()) return nullptr;  // not a code: countries without one would match
  // A linear scan in file order, so the first country with the code wins.
  for (const auto& country : FCountries)
    if (country->Code(type) == code) return country.get();
  return nullptr;
}

QString TCountryList::NameByCode(TCountryCodeType type, const QByteArray& code) const {
  const TCountry* country = FindByCode(type, code);
  return country ? country->Name : QString();
}

void InitCountryList(const QString& fileName, const QString& language,
                     TCountryCodeTypes codeTypes) {
  auto& list = ProcessWide();
  if (!list) {
    list = std::make_unique<TCountryList>();
    list->FProcessWide = true;
  }
  // The fields are set directly, bypassing the setters, so nothing is read until
  // CountryListAccess.
  list->FLoaded = false;
  list->FFileName = fileName;
  list->FLanguage = language;
  list->FCodeTypes = codeTypes;
}

TCountryList& CountryListAccess() {
  auto& list = ProcessWide();
  // Without InitCountryList the file name is empty, so Load reports it missing; FLoaded stays
  // false and every access tries again.
  if (!list) {
    list = std::make_unique<TCountryList>();
    list->FProcessWide = true;
  }
  if (!list->Loaded()) list->Load();
  return *list;
}
