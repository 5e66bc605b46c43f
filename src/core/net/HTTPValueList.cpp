#include "core/net/HTTPValueList.h"

#include "core/app/Pcre.h"
#include "core/app/TextCodec.h"
#include "core/net/HTTPDownload.h"

namespace {

const TPcre& PairPattern() {
  using O = TPcre::TOption;
  static const TPcre pattern(QByteArray(R"re((?P<key>[\w\-]+)="(?P<value>.*?)"\s*(\r|\n))re"),
                             O::Caseless | O::DotAll);
  return pattern;
}

}  // namespace

THTTPValueList::THTTPValueList(const QString& address, const THTTPThreadManager& scheduler,
                               const QString& userAgent) {
  THTTPDownload download(scheduler);
  download.Client().UserAgent = userAgent;
  download.Client().MaxBodyBytes = kMaxAnswerBytes;
  if (!download.Get(address)) {
    FError = download.ErrorText().isEmpty() ? QStringLiteral("HTTP %1").arg(download.StatusCode())
                                            : download.ErrorText();
    return;
  }
  Parse(download.Body());
}

bool THTTPValueList::Parse(const QByteArray& body) {
  FError.clear();
  const TPcre& pattern = PairPattern();
  const std::vector<TPcre::TMatch> matches = pattern.MatchAll(body);
  // A body made to make the pattern backtrack ends at the match limit: the
  // pairs before that point still count.
  if (!pattern.ErrorText().isEmpty()) FError = pattern.ErrorText();
  for (const TPcre::TMatch& m : matches) {
    const QByteArray key = TPcre::Group(body, m, 1);
    // Values are taken byte for byte; the server writes UTF-8, older
    // answers may be in the Western code page.
    FValues.insert(QString::fromLatin1(key), TextCodec::DecodeText(TPcre::Group(body, m, 2)));
  }
  FLoaded = !matches.empty();
  if (!FLoaded && FError.isEmpty()) FError = QStringLiteral("no key=\"value\" line in the answer");
  return FLoaded;
}
