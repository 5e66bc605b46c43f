// The user manuals in both languages: every picture they show is one that
// scripts/screenshots made (its checksum in pictures/SHA256SUMS), every link
// inside them and the program's own links into them lead somewhere.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace {

// Ends in a slash, so pages and picture sources are appended as they stand and every path below is
// relative to data/help/.
const QString kHelp = QStringLiteral(QUARN_SOURCE_DIR "/data/help/");

// An unreadable or missing file gives an empty array, which later checks treat as absent.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values of an attribute over a page, by XPath (e.g. "//img/@src").
QStringList Values(const QString& page, const char* xpath) {
  const QByteArray bytes = ReadFile(kHelp + page);
  // Each result is owned by a unique_ptr, so every early return frees it: first the XPath result,
  // then the context, then the document.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
      xmlFreeDoc);
  if (!doc) return {};
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
      xmlXPathNewContext(doc.get()), xmlXPathFreeContext);
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context.get()),
      xmlXPathFreeObject);
  QStringList out;
  // A failed evaluation, or an expression that yields no node set, gives an empty list rather than
  // a failure.
  if (!found || !found->nodesetval) return out;
  for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
    xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
    out << QString::fromUtf8(reinterpret_cast<const char*>(text));
    xmlFree(text);
  }
  return out;
}

// pictures/SHA256SUMS: "checksum  de/name.png" per line.
QMap<QString, QByteArray> Checksums() {
  QMap<QString, QByteArray> sums;
  const QList<QByteArray> lines =
      ReadFile(kHelp + QStringLiteral("pictures/SHA256SUMS")).split('\n');
  for (const QByteArray& line : lines) {
    // Each line is a checksum, two spaces, then the name, as sha256sum writes them. Lines without
    // that gap are skipped, such as the empty one after a final newline. For "ab12  de/x.png" the
    // gap is at 4, so the key is "de/x.png" and the value is "ab12".
    const qsizetype gap = line.indexOf("  ");
    if (gap > 0) sums.insert(QString::fromUtf8(line.mid(gap + 2)), line.left(gap));
  }
  return sums;
}

// Pairs a manual's page with the folder of its screenshots, so each language is checked only
// against its own pictures.
struct TManual {
  const char* Page;
  const char* Pictures;  // the folder below pictures/
};
const TManual kManuals[] = {{"Quarn_de.html", "de"}, {"Quarn_en.html", "en"}};

TEST(Manual, ShowsOnlyThePicturesTheScriptMadeAndAllOfThem) {
  const QMap<QString, QByteArray> sums = Checksums();
  ASSERT_FALSE(sums.isEmpty()) << "no pictures/SHA256SUMS: run scripts/screenshots";
  for (const TManual& m : kManuals) {
    SCOPED_TRACE(m.Page);
    const QString folder = QStringLiteral("pictures/%1/").arg(QLatin1String(m.Pictures));
    QSet<QString> shown;
    for (const QString& source : Values(QLatin1String(m.Page), "//img/@src")) {
      ASSERT_TRUE(source.startsWith(folder)) << qPrintable(source);
      // Drops "pictures/" so the name takes the form of the SHA256SUMS keys: "pictures/de/a.png"
      // becomes "de/a.png".
      const QString name = source.mid(QStringLiteral("pictures/").size());
      const QByteArray bytes = ReadFile(kHelp + source);
      ASSERT_FALSE(bytes.isEmpty()) << "missing: " << qPrintable(source);
      ASSERT_TRUE(sums.contains(name)) << "not made by scripts/screenshots: " << qPrintable(name);
      // The hex checksum is compared byte for byte with the stored text, so the stored checksum
      // must be written in lower case, as toHex writes it.
      EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), sums[name])
          << "changed since scripts/screenshots made it: " << qPrintable(name);
      shown.insert(name);
    }
    // Every picture of the language is shown somewhere.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
      if (it.key().startsWith(QLatin1String(m.Pictures) + QLatin1Char('/')))
        EXPECT_TRUE(shown.contains(it.key())) << "not shown: " << qPrintable(it.key());
  }
}

TEST(Manual, LinksInsideAndIntoTheManualsLeadSomewhere) {
  // Parses the page again on each call. leads calls it once for every link that has a fragment.
  const auto ids = [](const QString& page) {
    const QStringList list = Values(page, "//*[@id]/@id");
    return QSet<QString>(list.begin(), list.end());
  };
  // Returns why a link leads nowhere, or an empty string if it leads somewhere. Failures therefore
  // print the reason.
  const auto leads = [&](const QString& from, const QString& link) -> QString {
    const QUrl url(link);
    // A fragment-only link such as "#search" is looked up in the page it sits on.
    // "Quarn_en.html#alarm" checks that file for an id "alarm".
    const QString page = url.path().isEmpty() ? from : url.path();
    if (!QFile::exists(kHelp + page)) return QStringLiteral("no page ") + page;
    if (url.hasFragment() && !ids(page).contains(url.fragment()))
      return QStringLiteral("no place ") + url.fragment() + QStringLiteral(" in ") + page;
    return QString();
  };
  const QStringList sections = {
      QStringLiteral("first-start"), QStringLiteral("search"),   QStringLiteral("results"),
      QStringLiteral("gallery"),     QStringLiteral("listings"), QStringLiteral("watch-list"),
      QStringLiteral("alarm"),       QStringLiteral("history"),  QStringLiteral("settings"),
      QStringLiteral("network"),     QStringLiteral("files")};
  for (const TManual& m : kManuals) {
    SCOPED_TRACE(m.Page);
    const QString page = QLatin1String(m.Page);
    const QSet<QString> here = ids(page);
    for (const QString& id : sections)
      EXPECT_TRUE(here.contains(id)) << "no section " << qPrintable(id);
    int local = 0;
    for (const QString& link : Values(page, "//a/@href") + Values(page, "//link/@href")) {
      // Only web and mail links are left out. Every other href, from a as well as link elements,
      // must resolve within data/help.
      if (QUrl(link).scheme().startsWith(QLatin1String("http")) ||
          QUrl(link).scheme() == QLatin1String("mailto"))
        continue;
      ++local;
      EXPECT_EQ(leads(page, link), QString()) << qPrintable(link);
    }
    // More local links than the 11 sections: at least one contents entry per section plus the link
    // to the other language.
    EXPECT_GT(local, sections.size()) << "a table of contents and the other language";
  }

  // The program's own links: the help button's page and the wizard's link
  // to the network part, in both languages of the language file.
  const QString lang =
      QString::fromUtf8(ReadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini")));
  // With the multiline option, ^ and $ match at each line of Lang.ini. captured(2) is the path
  // after "help/".
  const QRegularExpression entry(
      QStringLiteral("^(HELP_FILE|WIZ_NET_MORE_INFO_URL)=help/(\\S+)\\s*$"),
      QRegularExpression::MultilineOption);
  int links = 0;
  // links is counted in the increment, so it ends as the number of matches.
  for (auto it = entry.globalMatch(lang); it.hasNext(); ++links) {
    const QRegularExpressionMatch match = it.next();
    EXPECT_EQ(leads(QString(), match.captured(2)), QString()) << qPrintable(match.captured(0));
  }
  // Two keys in each of the two languages give four.
  EXPECT_EQ(links, 4) << "HELP_FILE and WIZ_NET_MORE_INFO_URL in both languages";
}

}  // namespace
