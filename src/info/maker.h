#pragma once
// The maker's addresses and notice, kept in this one place. The addresses
// are the build's (the CMake cache variables KELVORA_WEB_ADDRESS and
// KELVORA_MAIL_ADDRESS), fixed in the program once it is built; their
// defaults are placeholders under the reserved example domain.
#include <QString>

inline QString Maker_WebAddress()
{
    return QStringLiteral(KELVORA_WEB_ADDRESS);
}

inline QString Maker_MailAddress()
{
    return QStringLiteral(KELVORA_MAIL_ADDRESS);
}

inline QString Maker_Notice()
{
    return QStringLiteral("Kelvora フラッシュ暗算トレーナー");
}
