#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

struct TItemListRow;

// How the watch list marks its rows, in place of a result list's colours:
// ended listings grey, end times of today red and of tomorrow dark red, the
// rows on which the user leads green (pale while running), and in the title
// column an image for a listing being refreshed or one with a comment.
struct TFavoritesLook {
  static constexpr quint32 kEndedText = 0xFF808080u;
  static constexpr quint32 kTodayText = 0xFFFF0000u;
  static constexpr quint32 kTomorrowText = 0xFFC00000u;
  static constexpr quint32 kLeadingEnded = 0xFFAAFF99u;
  static constexpr quint32 kLeadingRunning = 0xFFDFFFD9u;
  // Images of the list's image list beyond its own three.
  static constexpr int kPendingImage = 4;
  static constexpr int kCommentImage = 5;

  QString EBayUserName;  // the user's eBay name (settings); empty: nobody leads
  std::function<bool(const QByteArray& itemID)> IsPending;
  std::function<bool(const QByteArray& itemID)> HasComment;

  // The answer for a cell (the list model's TextColorRole, BackgroundColorRole,
  // or ImageIndexRole); invalid: the list's own rule (for the
  // background: none).
  QVariant Style(const TItemListRow& row, int column, int role, const QDateTime& now) const;
};
