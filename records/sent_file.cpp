/*
 * Reads a file once, in pieces of 64 KiB, and takes size and SHA-256 from the same bytes, so the
 * two belong together.
 */
#include "records/sent_file.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace volmar::records {

namespace {
// Frees the digest context on every return path, the early ones included.
struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
}  // namespace

std::optional<SentFile> ReadSentFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  SentFile sent;
  sent.name = path;
  std::array<char, 64 * 1024> chunk{};
  while (file) {
    file.read(chunk.data(), chunk.size());
    const auto got = static_cast<size_t>(file.gcount());
    // Reached when the size is zero or a multiple of the chunk: the last read then finds nothing.
    if (got == 0) break;
    sent.size += got;
    if (EVP_DigestUpdate(context.get(), chunk.data(), got) != 1) return std::nullopt;
  }
  // The loop ends alike at the end of the file and on a read error; only bad() tells that the
  // digest would be partial.
  if (file.bad()) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0xA7 gives "a7".
    sent.sha256 += kHex[digest[i] >> 4];
    sent.sha256 += kHex[digest[i] & 0x0F];
  }
  return sent;
}

}  // namespace volmar::records
