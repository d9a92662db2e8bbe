#pragma once
// The maker's addresses and notice, fixed texts of the program, kept in this
// one place. The addresses are under the reserved example domain until real
// ones exist.
#include <QString>

inline QString Maker_WebAddress()
{
    return QStringLiteral("https://www.example.com/kelvora/");
}

inline QString Maker_MailAddress()
{
    return QStringLiteral("kelvora@example.com");
}

inline QString Maker_Notice()
{
    return QStringLiteral("Kelvora フラッシュ暗算トレーナー");
}
