#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Listing pictures at stable addresses: "<item>/<n>_<w>x<h><flags>.<ext>"
// below /pics/ ("g" instead of n for the gallery picture). The picture is a
// pure function of its address: a JPEG, PNG or GIF of that size that looks
// like a seller's product photo (a backdrop with a soft gradient, a shadow,
// a shaded object with a label or buttons, a highlight, grain in JPEGs), its
// colours taken from the item number, so a listing's pictures go together,
// its object and lighting from the picture number. Flag "t" makes a flat one
// that stays under 1 KB, flag "b" a broken one (a valid signature followed
// by noise). Generated once, then served from memory.
class PictureStore {
 public:
  struct Picture {
    std::string bytes;
    std::string contentType;
  };

  // nullptr when the path is not a picture address.
  std::shared_ptr<const Picture> Get(const std::string& path);

  static constexpr int kMaxSide = 1600;

 private:
  enum class Format { Jpeg, Png, Gif };

  std::shared_ptr<const Picture> Render(const std::string& path, int width, int height, bool flat,
                                        bool broken, Format format);

  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Picture>> cache_;
  size_t cachedBytes_ = 0;
};
