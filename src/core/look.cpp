#include "core/look.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QWidget>

QString Face_Name(Face face)
{
    return face == Face::PGothic ? QStringLiteral("ＭＳ Ｐゴシック") : QStringLiteral("ＭＳ ゴシック");
}

QString Face_Family(Face face)
{
    return face == Face::PGothic ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
}

QFont Face_Font(Face face, qreal points, bool bold)
{
    QFont f(Face_Family(face));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void App_SetupFonts()
{
#ifdef Q_OS_WIN
    // Windows has no IPA fonts, and the MS gothics only in its Japanese
    // editions: the program carries the IPA fonts beside itself, so that
    // it looks the same on every Windows, and as its pictures, which the
    // build draws in them.
    for (const char* file : {"ipagp.ttf", "ipag.ttf"}) {
        const QString path = QApplication::applicationDirPath() + QStringLiteral("/fonts/") + QString::fromLatin1(file);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    // Without them (a folder copied without its fonts), the Japanese faces
    // Windows has.
    const QStringList fallbacks{QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI")};
#else
    // Where the IPA fonts are not installed, Noto's Japanese face serves.
    const QStringList fallbacks{QStringLiteral("Noto Sans CJK JP")};
#endif
    for (Face face : {Face::PGothic, Face::Gothic}) {
        // Only where the IPA font is missing: a font with a substitute has
        // its fallback fonts looked up by fontconfig the moment it is first
        // used, once for every script it draws, a noticeable part of
        // start-up; without one that happens only if a glyph is ever
        // missing.
        if (QFontDatabase::hasFamily(Face_Family(face))) {
            QFont::insertSubstitution(Face_Name(face), Face_Family(face));
        } else {
#ifdef Q_OS_WIN
            QFont::insertSubstitutions(Face_Family(face), QStringList{Face_Name(face)} + fallbacks);
#else
            QFont::insertSubstitutions(Face_Family(face), fallbacks);
#endif
            QFont::insertSubstitutions(Face_Name(face), QStringList{Face_Family(face)} + fallbacks);
        }
    }
    // Menus and messages in the screens' own Japanese face: one font to load
    // rather than a Latin one with a Japanese fallback beside it.
    QFont ui = QApplication::font();
    ui.setFamily(Face_Family(Face::PGothic));
    QApplication::setFont(ui);
}
