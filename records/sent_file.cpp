/*
 * Describes a sent file for the records by its name, its two sizes and the SHA-256 of the bytes
 * sent, which are read during the call and not kept.
 */
#include "records/sent_file.h"

#include <openssl/evp.h>

#include <array>
#include <utility>

namespace volmar::records {

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0x3F gives "3f", and 0x05 keeps its leading zero as
    // "05".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

SentFile SentFileOf(std::string name, std::span<const uint8_t> sent, uint64_t whole_size) {
  SentFile file;
  file.name = std::move(name);
  file.size = sent.size();
  file.whole_size = whole_size;
  // Empty only without memory; the record then keeps the sizes alone.
  file.sha256 = Sha256Hex(sent);
  return file;
}

}  // namespace volmar::records
