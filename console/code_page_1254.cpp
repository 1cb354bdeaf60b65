/*
 * Converts both ways between QString and code page 1254 bytes; encoding keeps one byte per code
 * point, so positions and lengths hold.
 */
#include "console/code_page_1254.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace volmar {

namespace {
constexpr const char* kCodePage = "windows-1254";
}

QByteArray EncodeForTerminal(const QString& text) {
  QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
  QByteArray bytes;
  // By code points, not UTF-16 units: an emoji gives one "?", not two.
  for (const uint ucs4 : text.toUcs4()) {
    // Character by character, so that each one gives exactly one byte.
    const char32_t code_point = ucs4;
    encoder.resetState();
    const QByteArray one = encoder.encode(QString::fromUcs4(&code_point, 1));
    bytes.append(!encoder.hasError() && one.size() == 1 ? one[0] : '?');
  }
  return bytes;
}

QString DecodeFromTerminal(std::string_view bytes) {
  // Without a zero byte, find gives npos and the whole view is decoded.
  const size_t shown = std::min(bytes.find('\0'), bytes.size());
  QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(shown)));
}

}  // namespace volmar
