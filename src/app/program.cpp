#include "app/program.h"

#include "app/form2.h"
#include "app/settingscommands.h"
#include "core/accessible.h"
#include "core/look.h"
#include "core/menu.h"
#include "core/style.h"
#include "display/form7.h"
#include "game/form1.h"
#include "game/form3.h"
#include "game/form5.h"
#include "info/form8.h"
#include "info/shell.h"
#include "ranking/form4.h"
#include "ranking/form6.h"
#include "rules/ranking.h"

#include "core/pictures.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

const char* App_Id()
{
    // Given by the build, which names the files after it.
    return KELVORA_APP_ID;
}

void App_Prepare()
{
    // The program decides when it ends: once every screen is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Art_AppIcon());
    App_Setup();
    // Qt's own dialogs (the colour chooser) speak Japanese like the rest.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
}

void App_Setup()
{
    // The name also names the per-user folder of the player's files.
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    // Desktops link the windows to the desktop entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(App_Id()));
    QApplication::setStyle(Look_Style());
    App_SetupFonts();
    App_SetupAccessibility();
    App_DefineScreens();
}

void App_DefineScreens()
{
    Screen_Define<Form1>([](Form1* f) { Menu_Wire(f->Menus); });
    Screen_Define<Form2>([](Form2* f) { Menu_Wire(f->Menus); });
    Screen_Define<Form3>([](Form3* f) { Menu_Wire(f->Menus); });
    Screen_Define<Form4>();
    Screen_Define<Form5>();
    Screen_Define<Form6>();
    Screen_Define<Form7>();
    Screen_Define<Form8>();
}

void Menu_Wire(SharedMenu& m)
{
    const std::pair<QAction*, void (*)()> commands[] = {
        {m.IDMPlus, Color_Plus},     {m.IDMMinus, Color_Minus},   {m.IDMBack, Color_Back},
        {m.IDMMax, Max_Toggle},      {m.IDMSound, Sound_Toggle},  {m.IDMRefresh, Ranking_Reset},
        {m.IDMRCustom, Config_Reset}, {m.IDMReadMe, ReadMe_Open},    {m.IDMVersion, Version_Show},
    };
    for (const auto& [item, command] : commands)
        QObject::connect(item, &QAction::triggered, item, [command = command] { command(); });
}
