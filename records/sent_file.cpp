#include "records/sent_file.h"

#include <openssl/evp.h>

#include <array>
#include <utility>

namespace volmar::records {

SentFile SentFileOf(std::string name, std::span<const uint8_t> sent, uint64_t whole_size) {
  SentFile file;
  file.name = std::move(name);
  file.size = sent.size();
  file.whole_size = whole_size;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // Fails only without memory; the record then keeps the size alone.
  if (EVP_Digest(sent.data(), sent.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return file;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  file.sha256.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    file.sha256 += kHex[digest[i] >> 4];
    file.sha256 += kHex[digest[i] & 0x0F];
  }
  return file;
}

}  // namespace volmar::records
