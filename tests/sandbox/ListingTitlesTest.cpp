// Listing titles as the sandbox makes them, on every site: brand, model,
// noun, details and the seller's words share words often ("Apple Leather Case"
// and "Case", "NEW" and "like new"), and a title says each word only once.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

// Every site the sandbox plays.
const int kSites[] = {0,   2,   3,   15,  16,  23,  71,  77,  100, 101, 123, 146, 186,
                      193, 196, 201, 203, 205, 207, 210, 211, 212, 216, 218, 223};

// The first word of the title that comes again, in any letter case; "" when none does.
QString RepeatedWord(const std::string& title) {
  QSet<QString> seen;
  QString word;
  const QString text = QString::fromStdString(title).toLower() + QLatin1Char(' ');
  for (const QChar c : text) {
    if (c.isLetterOrNumber()) {
      word += c;
    } else if (!word.isEmpty()) {
      if (seen.contains(word)) return word;
      seen.insert(word);
      word.clear();
    }
  }
  return QString();
}

TEST(ListingTitles, TheWordFinderSeesRepeatsInAnyLetterCase) {
  const struct {
    const char* Title;
    const char* Repeated;
  } cases[] = {
      {"Apple Leather Case Case iPhone X", "case"},
      {"Tefal Ingenio Frying Pan NEW like new", "new"},
      {"Canyon Grand Canyon Mountainbike 27.5\"", "canyon"},
      {"Apple USB-C 20W Charger Micro USB", "usb"},
      {"Tommy Hilfiger Veste Taille 38 NEUF comme neuf", "neuf"},
      {"Canon EOS 450D 12 MP wie neu", ""},
      {"Canyon Grand Canyon 山地自行车 全新", "canyon"},
      {"Apple Leather Case Handyhülle iPhone X NEU", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RepeatedWord(c.Title), QString::fromUtf8(c.Repeated)) << c.Title;
}

// Every listing of every site, with the built-in category trees (the seed the
// other tests use) and with the shipped ones (other kinds, another seed).
TEST(ListingTitles, NoTitleSaysAWordTwice) {
  SandboxProcess shipped(
      {"--port", "0", "--seed", "5", "--items-per-site", "3000", "--clock-speed", "0"});
  const struct {
    const char* Name;
    const SandboxProcess* Sandbox;
  } catalogues[] = {{"built-in trees", &SandboxProcess::Frozen()}, {"shipped trees", &shipped}};
  std::vector<std::string> repeating;  // "title: word"
  size_t seen = 0;
  for (const auto& catalogue : catalogues) {
    ASSERT_TRUE(catalogue.Sandbox->Running()) << catalogue.Name;
    for (const int site : kSites) {
      SCOPED_TRACE(std::string(catalogue.Name) + ", site " + std::to_string(site));
      std::set<std::string> ids;
      int total = -1;
      for (int page = 1;; ++page) {
        auto r = catalogue.Sandbox->Call(
            "FindItemsAdvanced",
            "<MaxEntries>200</MaxEntries><PageNumber>" + std::to_string(page) + "</PageNumber>",
            site);
        ASSERT_TRUE(r && r->status == 200);
        const XmlAnswer answer(r->body);
        total = std::stoi("0" + answer.Text("/*/e:TotalItems"));
        const std::vector<std::string> titles = answer.Texts("//e:Item/e:Title");
        if (titles.empty()) break;
        for (const auto& id : answer.Texts("//e:Item/e:ItemID"))
          ids.insert(id);
        for (const auto& title : titles) {
          const QString repeated = RepeatedWord(title);
          if (!repeated.isEmpty()) repeating.push_back(title + ": " + repeated.toStdString());
        }
      }
      // The whole site was seen, not a page of it.
      EXPECT_GT(total, 0);
      EXPECT_EQ(ids.size(), static_cast<size_t>(total));
      seen += ids.size();
    }
  }
  std::string some;
  for (size_t i = 0; i < repeating.size() && i < 10; ++i)
    some += "\n  " + repeating[i];
  EXPECT_TRUE(repeating.empty()) << repeating.size() << " of " << seen
                                 << " titles say a word twice, among them:" << some;
}

}  // namespace
