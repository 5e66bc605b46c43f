// The cached attribute forms and the search action a submitted form makes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/search/AttributeForms.h"
#include "core/search/SearchAction.h"

namespace {

// The cache name is the folder plus "Attributes.<category>.html". Characters such as dots,
// slashes, spaces and backslashes are dropped, so "../../etc/passwd" becomes "etcpasswd". A
// category that ends up with nothing left gives an empty path.
TEST(AttributeForms, CacheFilesStayInTheirFolder) {
  const struct {
    const char* Category;
    const char* File;
  } cases[] = {
      {"173471", "/tmp/Quarn/Attributes.173471.html"},
      {"../../etc/passwd", "/tmp/Quarn/Attributes.etcpasswd.html"},
      {"a b/c\\\\d", "/tmp/Quarn/Attributes.abcd.html"},
      {"ÄÖ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        AttributeForms::CacheFile(QStringLiteral("/tmp/Quarn/"), QString::fromUtf8(c.Category)),
        QLatin1String(c.File))
        << c.Category;
  }
  // A folder without a trailing slash still gets one before the file name.
  EXPECT_EQ(AttributeForms::CacheFile(QStringLiteral("/tmp/Quarn"), QStringLiteral("1")),
            QStringLiteral("/tmp/Quarn/Attributes.1.html"));
}

TEST(AttributeForms, FormsAreKeptAsUtf16WithoutByteOrderMark) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Attributes.1.html"));
  const QString html = QStringLiteral("<html>Größe: 42 — 🙂</html>");
  ASSERT_TRUE(AttributeForms::WriteForm(file, html));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // The size must be exactly two bytes per UTF-16 unit, so any byte order mark or other encoding
  // fails here. The emoji counts as two units in html.size().
  EXPECT_EQ(bytes.size(), html.size() * 2);
  // "<" followed by a zero byte shows little-endian order from the very first byte.
  EXPECT_EQ(bytes.left(4), QByteArray("<\0h\0", 4));
  EXPECT_EQ(AttributeForms::ReadForm(file), html);
  // A missing file reads back as an empty string.
  EXPECT_TRUE(AttributeForms::ReadForm(dir.filePath(QStringLiteral("missing"))).isEmpty());
  QString error;
  // A write into a folder that does not exist fails and fills in the optional error text.
  EXPECT_FALSE(
      AttributeForms::WriteForm(dir.filePath(QStringLiteral("no/such/dir/x.html")), html, &error));
  EXPECT_FALSE(error.isEmpty());
}

// Only http and https addresses count as submissions. The cached form's own file name, even over
// http, and the redirect case do not count.
TEST(AttributeForms, OnlyWebAddressesOutsideTheCacheAreSubmissions) {
  const struct {
    const char* Url;
    bool Submission;
  } cases[] = {
      {"http://127.0.0.1:8870/sch/attr.html?a1=Neu&pf=Suchen", true},
      {"https://www.ebay.de/sch/attr.html?a1=Neu", true},
      {"file:///tmp/Quarn/Attributes.173471.html", false},
      {"http://host/Attributes.173471.html", false},
      {"http://host/redirect?to=about:blank", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AttributeForms::IsSubmission(QUrl(QLatin1String(c.Url))), c.Submission) << c.Url;
}

TEST(AttributeForms, ASubmittedFormBecomesAnAttributeSearch) {
  const QString address = QStringLiteral("http://host/sch/attr.html?a2=Apple");
  const auto action = AttributeForms::MakeAction(77, address, QStringLiteral(" Marke: Apple "),
                                                 QStringLiteral("Handys"));
  EXPECT_EQ(action->Kind(), TSearchKind::Attributes);
  EXPECT_EQ(action->PairValue(QStringLiteral("SiteID")), QStringLiteral("77"));
  EXPECT_EQ(action->PairValue(QStringLiteral("AttributeSearchURL")), address);
  // The fingerprint text holds only the site and the search address, so captions cannot tell two
  // searches apart.
  EXPECT_EQ(action->FingerprintText(),
            QStringLiteral("SiteID=77;AttributeSearchURL=") + address + QLatin1Char(';'));
  // The description is trimmed of its outer spaces before it becomes the caption.
  EXPECT_EQ(action->Caption(), QStringLiteral("Marke: Apple"));
  // Without a description the fallback names it; without either, nothing.
  EXPECT_EQ(AttributeForms::MakeAction(77, address, QString(), QStringLiteral("Handys"))->Caption(),
            QStringLiteral("Handys"));
  // With neither a description nor a fallback, the caption stays empty.
  EXPECT_TRUE(AttributeForms::MakeAction(77, address, QString())->Caption().isEmpty());
  // The same form sent twice is the same search, whatever its caption.
  EXPECT_EQ(AttributeForms::MakeAction(77, address, QStringLiteral("x"))->Fingerprint(),
            action->Fingerprint());
}

}  // namespace
