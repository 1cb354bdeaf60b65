// Texts between the window and the terminal: one byte per character in
// code page 1254 (Turkish).
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace volmar {

// One byte per character; a character code page 1254 cannot hold goes out as "?".
QByteArray EncodeForTerminal(const QString& text);

// What a window field shows of terminal bytes: those before the first zero byte.
QString DecodeFromTerminal(std::string_view bytes);

}  // namespace volmar
