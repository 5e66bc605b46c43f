/*
 * Lets the crash test and the writer it kills share one table that maps each store name to a Write
 * and a Check. Write builds one version, chosen by a letter, through the program's own class and
 * returns that class's save result. Check loads the file back the same way and asks OneLetter
 * whether the letters it finds have the full count and all match. Letters walks a search list and
 * its folders so that both search stores can be checked this way.
 */
#pragma once
// The program's stores in two complete versions ("a" and "b"), each written
// by the class the program writes it with, and a check that a file holds one
// of them whole. Shared by the crash test and the writer it kills.
#include <QFileInfo>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/app/IniFile.h"
#include "core/app/Prefs.h"
#include "core/app/Settings.h"
#include "core/search/ListedItemIDs.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchActionList.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/watch/FavoriteFolders.h"
#include "core/watch/Favorites.h"

namespace StoreVersions {

// Sizes that make a write take a while, so a kill meets it in the middle.
constexpr int kActions = 1500;
constexpr int kListed = 50000;
// Only even indexes go into the folder, so a complete file holds 20000 watched numbers and 10000
// filed ones.
constexpr int kWatched = 20000;
constexpr int kTabKeys = 20000;

// Write returns whether the save succeeded; Check returns a fault text, which the crash test
// reports along with the round.
struct TStore {
  std::function<bool(const QString& path, QChar letter)> Write;
  // Empty when the file is complete and one version; else what is wrong.
  std::function<QString(const QString& path)> Check;
};

// The length is checked first; the callers pass positive sizes, so front() only runs on text that
// is not empty. For example, "aab" with size 3 has two 'a' out of 3 characters, which reports
// mixed versions.
inline QString OneLetter(const QString& text, int size) {
  if (text.size() != size) return QStringLiteral("cut to %1 of %2").arg(text.size()).arg(size);
  if (text.count(text.front()) != text.size()) return QStringLiteral("two versions mixed");
  return QString();
}

// The keywords are eight copies of the letter followed by the index, for example 'a' and 12 give
// "aaaaaaaa12"; the first character shows the version, and the index keeps every query distinct.
inline std::unique_ptr<TSearchAction> Search(QChar letter, int i) {
  TAdvancedSearchRequest request;
  request.SiteID = 77;
  request.QueryKeywords = QString(8, letter) + QString::number(i);
  return std::make_unique<TSearchAction>(request);
}

// Every action's query of a list (and its folders), its letters only.
inline QString Letters(const TSearchActionList& list) {
  QString out;
  for (int i = 0; i < list.Count(); ++i) {
    // Folders are walked recursively where they stand, so nested actions add their letters in list
    // order.
    if (const TSearchActionList* folder = list.Folders(i)) {
      out += Letters(*folder);
    } else if (const TSearchAction* action = list.Items(i)) {
      const auto request = action->CreateRequest();
      const auto* adv = dynamic_cast<const TAdvancedSearchRequest*>(request.get());
      // An action whose request is not an advanced search adds "?", which OneLetter then reports
      // as mixed versions.
      out += adv ? adv->QueryKeywords.left(1) : QStringLiteral("?");
    }
  }
  return out;
}

inline const std::map<std::string, TStore>& Stores() {
  // A function-local static, built on the first call; its keys are the STORE names the writer
  // takes on its command line.
  static const std::map<std::string, TStore> stores = {
      {"prefs",
       {[](const QString& path, QChar letter) {
          TSettings settings;
          // A name of 200000 characters makes the prefs write large enough for a kill to land in
          // the middle of it.
          settings.Set(TSettingKey::EBayUserName, QString(200000, letter));
          TIniFile ini;
          settings.Write(ini);
          return ini.SaveAs(path);
        },
        [](const QString& path) {
          const TIniFile ini(path);
          const QString fault = OneLetter(
              ini.ReadString(QStringLiteral("Application"), QStringLiteral("EBayUserName"), {}),
              200000);
          if (!fault.isEmpty()) return QStringLiteral("the user name: ") + fault;
          // The name alone could be complete in a file that was cut later, so the Network section
          // must also be present.
          if (!ini.SectionExists(QStringLiteral("Network")))
            return QStringLiteral("a later section is missing");
          return QString();
        }}},
      {"tabstate",
       {[](const QString& path, QChar letter) {
          TIniFile ini;
          ini.WriteInteger(QStringLiteral("Panels"), QStringLiteral("ControllerPage"), 260);
          for (int i = 0; i < kTabKeys; ++i)
            ini.WriteString(QStringLiteral("ItemList"), QStringLiteral("Column%1").arg(i),
                            QString(4, letter));
          // BigThumbs is true only in version "b"; the check compares it with the first column's
          // letter, so "a" columns next to a true flag count as mixed.
          ini.WriteBool(QStringLiteral("Gallery"), QStringLiteral("BigThumbs"), letter == 'b');
          return ini.SaveAs(path);
        },
        [](const QString& path) {
          const TIniFile ini(path);
          QString all;
          for (int i = 0; i < kTabKeys; ++i)
            all += ini.ReadString(QStringLiteral("ItemList"), QStringLiteral("Column%1").arg(i), {})
                       .left(1);
          const QString fault = OneLetter(all, kTabKeys);
          if (!fault.isEmpty()) return QStringLiteral("the columns: ") + fault;
          if (!ini.SectionExists(QStringLiteral("Gallery")))
            return QStringLiteral("the last section is missing");
          if (ini.ReadBool(QStringLiteral("Gallery"), QStringLiteral("BigThumbs"), false) !=
              (all.front() == QLatin1Char('b')))
            return QStringLiteral("two versions mixed");
          return QString();
        }}},
      {"history",
       {[](const QString& path, QChar letter) {
          TSearchActionList list;
          for (int i = 0; i < kActions; ++i)
            list.Add(Search(letter, i));
          return list.SaveToFile(path);
        },
        [](const QString& path) {
          TSearchActionList list;
          if (!list.LoadFromFile(path)) return QStringLiteral("does not read");
          return OneLetter(Letters(list), kActions);
        }}},
      {"savedsearches",
       {[](const QString& path, QChar letter) {
          TSearchActionList tree;
          for (int f = 0; f < 10; ++f) {
            TSearchActionList* folder = tree.AddFolder(QStringLiteral("Folder %1").arg(f));
            for (int i = 0; i < kActions / 10; ++i)
              folder->Add(Search(letter, i));
          }
          // Takes the directory with a trailing slash and picks the file name itself, while Check
          // reads the given path, so the two names have to agree.
          return tree.SaveSearchFavorites(QFileInfo(path).absolutePath() + QLatin1Char('/'));
        },
        [](const QString& path) {
          TSearchActionList tree;
          if (!tree.LoadTreeFromFile(path)) return QStringLiteral("does not read");
          // Ten folders of kActions / 10 actions each, 150, add up to the 1500 letters checked
          // next.
          if (tree.Count() != 10) return QStringLiteral("%1 folders").arg(tree.Count());
          return OneLetter(Letters(tree), kActions);
        }}},
      {"listed",
       {[](const QString& path, QChar letter) {
          TListedItemIDs ids;
          // The versions use separate number ranges: "a" covers 110000000000 to 110000049999 and
          // "b" covers 220000000000 to 220000049999.
          const qint64 base = letter == 'a' ? 110000000000 : 220000000000;
          for (int i = 0; i < kListed; ++i)
            ids.AddListed(QByteArray::number(base + i));
          return ids.Save(path);
        },
        [](const QString& path) {
          TListedItemIDs ids;
          ids.Load(path);
          if (ids.Count() != kListed) return QStringLiteral("%1 numbers").arg(ids.Count());
          // A mix of the two ranges could still add up to 50000 numbers, so within each range the
          // first and last number must be either both listed or both absent.
          for (qint64 base : {110000000000, 220000000000}) {
            const bool first = ids.IsListed(QByteArray::number(base));
            const bool last = ids.IsListed(QByteArray::number(base + kListed - 1));
            if (first != last) return QStringLiteral("two versions mixed");
          }
          return QString();
        }}},
      {"watchlist",
       {[](const QString& path, QChar letter) {
          TFavoriteFolders folders;
          TFavorites favorites(folders);
          TTreeNode* folder = folders.CreateFolder(QStringLiteral("Kameras"));
          const qint64 base = letter == 'a' ? 110000000000 : 220000000000;
          for (int i = 0; i < kWatched; ++i) {
            const QByteArray id = QByteArray::number(base + i);
            favorites.Add(id);
            favorites.SetComment(id, QString(3, letter));
            // Even indexes are filed, so the folder gets kWatched / 2 numbers, 10000.
            if (i % 2 == 0) folders.PutIntoFolder(id, folder);
          }
          return favorites.Save(path, true);
        },
        [](const QString& path) {
          TFavoriteFolders folders;
          TFavorites favorites(folders);
          QString error;
          const QList<QByteArray> ids = favorites.Load(path, &error);
          // Any load error Favorites reports is returned as the fault, ahead of the count check.
          if (!error.isEmpty()) return error;
          if (ids.size() != kWatched) return QStringLiteral("%1 numbers").arg(ids.size());
          QString comments;
          for (const QByteArray& id : ids)
            comments += favorites.Comment(id).left(1);
          const QString fault = OneLetter(comments, kWatched);
          if (!fault.isEmpty()) return QStringLiteral("the comments: ") + fault;
          const TFavoriteDirNode* folder = folders.FindFolder(QStringLiteral("Kameras"));
          // The union of folder items must hold exactly the 10000 filed numbers.
          if (!folder || folders.Union().size() != kWatched / 2)
            return QStringLiteral("the folder is incomplete");
          return QString();
        }}},
  };
  return stores;
}

}  // namespace StoreVersions
