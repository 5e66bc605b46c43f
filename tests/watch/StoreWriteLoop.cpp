// Writes one of the program's stores again and again, alternating between two
// complete versions ("a" and "b"), until it is killed; the crash test kills
// it at random moments.
//
//   store_write_loop PATH STORE loop     rewrite until killed (stderr: "w" as
//                                        a write starts, "d" as it ends)
//
// STORE: one of StoreVersions::Stores().
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "StoreVersions.h"

using StoreVersions::Stores;
using StoreVersions::TStore;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const auto it = Stores().find(argv[2]);
  if (it == Stores().end()) return 2;
  const TStore& store = it->second;
  // "w" before each write and "d" after it, unbuffered: the killer sees
  // whether it stopped a write in the middle.
  for (unsigned round = 0;; ++round) {
    std::fputc('w', stderr);
    store.Write(path, QLatin1Char(round % 2 ? 'b' : 'a'));
    std::fputc('d', stderr);
  }
}
