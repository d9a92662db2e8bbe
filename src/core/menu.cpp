/*
 * Builds the shared menu tree and afterwards sets its enabled state and check marks from what
 * callers pass in. Menu_Build returns plain pointers to items that the bar and its menus own, so
 * the struct must not be used once the bar is destroyed. The other two functions need a struct
 * that Menu_Build has filled, since they follow its pointers unchecked.
 */
#include "core/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

SharedMenu Menu_Build(QMenuBar* bar)
{
    bar->setAccessibleName(QStringLiteral("メニューバー"));
    SharedMenu m;
    m.IDMCustom = bar->addMenu(QStringLiteral("設定(&C)"));
    m.IDMColor = m.IDMCustom->addMenu(QStringLiteral("配色(&C)"));
    m.IDMFore = m.IDMColor->addMenu(QStringLiteral("文字色(&F)"));
    m.IDMPlus = m.IDMFore->addAction(QStringLiteral("プラス色(&P)"));
    m.IDMMinus = m.IDMFore->addAction(QStringLiteral("マイナス色(&M)"));
    m.IDMBack = m.IDMColor->addAction(QStringLiteral("背景色(&B)"));
    m.IDMMax = m.IDMCustom->addAction(QStringLiteral("数値表示を最大化(&M)"));
    // A checkable action flips itself before it emits triggered, so the handler connected below
    // receives the new state and puts the old one back: a click on an unticked item arrives as
    // true and sets false.
    m.IDMMax->setCheckable(true);
    m.IDMSound = m.IDMCustom->addAction(QStringLiteral("効果音の無効(&S)"));
    m.IDMSound->setCheckable(true);
    m.IDMCustom->addSeparator();
    m.IDMRefresh = m.IDMCustom->addAction(QStringLiteral("ランキングの初期化(&R)"));
    m.IDMRCustom = m.IDMCustom->addAction(QStringLiteral("設定の初期化(&E)"));
    m.IDMCustom->addSeparator();
    m.IDMEnd = m.IDMCustom->addAction(QStringLiteral("終了(&X)"));
    m.IDMHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    m.IDMReadMe = m.IDMHelp->addAction(QStringLiteral("READ MEを開く(&R)"));
    m.IDMHelp->addSeparator();
    m.IDMVersion = m.IDMHelp->addAction(QStringLiteral("バージョン情報(&V)"));

    // The check marks show the settings, which only Config_Apply changes: a
    // click must not tick them by itself. This runs before any command that
    // the click starts.
    for (QAction* toggle : {m.IDMMax, m.IDMSound})
        QObject::connect(toggle, &QAction::triggered, toggle, [toggle](bool checked) { toggle->setChecked(!checked); });
    return m;
}

void Menu_SetEnabled(SharedMenu& menu, bool enabled)
{
    menu.IDMCustom->menuAction()->setEnabled(enabled);
    menu.IDMHelp->menuAction()->setEnabled(enabled);
}

void Menu_ShowChecks(SharedMenu& menu, bool maxDisplay, bool soundOff)
{
    // setChecked emits toggled but not triggered, so the handler from Menu_Build does not undo
    // these.
    menu.IDMMax->setChecked(maxDisplay);
    menu.IDMSound->setChecked(soundOff);
}
