// The sites' flags in quarn_flag_resources: linked in without any set-up,
// 30 x 18 pictures filled edge to edge, each the flag of its site's country.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "SiteFlags.h"

namespace {

// Every site but eBay Motors.
const int kSites[] = {0,   2,   3,   15,  16,  23,  71,  77,  101, 123, 146, 186,
                      193, 196, 201, 203, 205, 207, 210, 211, 212, 216, 218, 223};

TEST(SiteFlags, EverySiteButEbayMotorsHasAFullPicture) {
  for (int site : kSites) {
    SCOPED_TRACE("site " + std::to_string(site));
    const QString path = SiteFlagResource(site);
    EXPECT_EQ(path, QStringLiteral(":/SITE_%1").arg(site));
    const QImage flag(path);
    ASSERT_FALSE(flag.isNull());
    EXPECT_EQ(flag.size(), QSize(30, 18));
    for (QPoint corner : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 17), QPoint(29, 17)})
      EXPECT_EQ(qAlpha(flag.pixel(corner)), 255) << corner.x() << "," << corner.y();
  }
  EXPECT_TRUE(SiteFlagResource(100).isEmpty());
  EXPECT_TRUE(QImage(QStringLiteral(":/SITE_100")).isNull());
}

// A colour is close enough when every channel is within a fifth of the range.
bool Near(QRgb pixel, QColor want) {
  return std::abs(qRed(pixel) - want.red()) < 52 && std::abs(qGreen(pixel) - want.green()) < 52 &&
         std::abs(qBlue(pixel) - want.blue()) < 52;
}

TEST(SiteFlags, EachShowsTheFlagOfItsCountry) {
  const QColor black(0, 0, 0), red(215, 20, 30), gold(255, 206, 0), white(255, 255, 255),
      blue(0, 40, 140), green(20, 110, 10), orange(255, 136, 62);
  struct Spot {
    int site;
    QPoint at;
    QColor colour;
  };
  const Spot spots[] = {
      {77, {15, 2}, black},  {77, {15, 9}, red},    {77, {15, 15}, gold},    // Germany
      {16, {15, 2}, red},    {16, {15, 9}, white},  {16, {15, 15}, red},     // Austria
      {71, {3, 9}, blue},    {71, {15, 9}, white},  {71, {26, 9}, red},      // France
      {23, {3, 9}, black},   {23, {15, 9}, gold},   {23, {26, 9}, red},      // Belgium
      {123, {3, 9}, black},  {123, {15, 9}, gold},  {123, {26, 9}, red},     // Belgium
      {101, {3, 9}, green},  {101, {15, 9}, white}, {101, {26, 9}, red},     // Italy
      {205, {3, 9}, green},  {205, {15, 9}, white}, {205, {26, 9}, orange},  // Ireland
      {212, {15, 3}, white}, {212, {15, 14}, red},                           // Poland
      {193, {2, 2}, red},    {193, {15, 9}, white},                          // Switzerland
      {2, {2, 9}, red},      {2, {15, 1}, white},   {2, {27, 9}, red},       // Canada
      {210, {2, 9}, red},    {210, {15, 1}, white}, {210, {27, 9}, red},     // Canada
  };
  for (const Spot& s : spots) {
    const QImage flag(SiteFlagResource(s.site));
    ASSERT_FALSE(flag.isNull()) << s.site;
    const QRgb pixel = flag.pixel(s.at);
    EXPECT_TRUE(Near(pixel, s.colour)) << "site " << s.site << " at " << s.at.x() << "," << s.at.y()
                                       << ": " << QColor(pixel).name().toStdString()
                                       << " instead of about " << s.colour.name().toStdString();
  }
}

}  // namespace
