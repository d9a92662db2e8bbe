#pragma once
// The fonts and colours the screens are laid out in, each named once, so that
// a misspelt face cannot silently fall back to another font.
#include "core/module1.h"

#include <QFont>
#include <QString>

// The two faces the layouts ask for: the proportional and the fixed-pitch
// Japanese gothic of a Windows desktop. App_SetupFonts maps them onto the
// IPA fonts, a Debian desktop's own and on Windows the program's.
enum class Face { PGothic, Gothic };

// The Windows face a layout asks for ("ＭＳ Ｐゴシック", "ＭＳ ゴシック").
QString Face_Name(Face face);
// The installed family that stands for it (IPAPGothic, IPAGothic). Fonts
// are made with this name: asking for the Windows name first makes Qt search
// the whole font database for it before it takes the substitute.
QString Face_Family(Face face);
QFont Face_Font(Face face, qreal points, bool bold = false);

// The number displays and the ranking table before any setting is applied:
// green on black (0x00BBGGRR).
constexpr Colour Layout_Green = 0x00FF00;
constexpr Colour Layout_Black = 0x000000;

// Maps the two faces onto the installed Japanese fonts, so that glyphs and
// metrics do not depend on the locale.
void App_SetupFonts();
