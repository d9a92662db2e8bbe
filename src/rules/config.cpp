#include "rules/config.h"

#include "core/desktop.h"
#include "core/numtext.h"
#include "core/savefile.h"
#include "core/screens.h"
#include "core/settingsscreen.h"

#include <QFile>

using Module1::Settings;

namespace {

const QByteArray TrueText = "#TRUE#";
const QByteArray FalseText = "#FALSE#";

QByteArray flagText(Flag f)
{
    return Flag_IsTrue(f) ? TrueText : FalseText;
}

std::optional<Flag> parseFlag(const QByteArray& line)
{
    if (line == TrueText)
        return FlagTrue;
    if (line == FalseText)
        return FlagFalse;
    return std::nullopt;
}

template <class T>
void take(const std::optional<qint64>& v, T& field, bool& complete)
{
    if (v)
        field = static_cast<T>(*v);
    else
        complete = false;
}

} // namespace

QString Config_FileName()
{
    return QStringLiteral("Kelvora.config");
}

QString Config_Path()
{
    return Module1::DataPath(Config_FileName());
}

QByteArray Config_Format(const SettingsRecord& s)
{
    QByteArray out;
    for (const QByteArray& line :
         {QByteArray::number(s.PlusColor), QByteArray::number(s.MinusColor), QByteArray::number(s.BackgroundColor),
          flagText(s.MaxDisplay), flagText(s.SoundOff), QByteArray::number(s.MaxFontSize)})
        out += line + "\r\n";
    return out;
}

ConfigParsed Config_Parse(const QByteArray& content)
{
    ConfigParsed parsed;
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();  // also drops the CR of CR LF
    while (lines.size() < 6) {
        lines.append(QByteArray());
    }
    auto number = [&](int i, qint64 low, qint64 high) {
        return Num_Strict(QString::fromLatin1(lines[i]), low, high);
    };
    SettingsRecord& s = parsed.settings;
    bool& ok = parsed.complete;
    take(number(0, 0, 0xFFFFFF), s.PlusColor, ok);
    take(number(1, 0, 0xFFFFFF), s.MinusColor, ok);
    take(number(2, 0, 0xFFFFFF), s.BackgroundColor, ok);
    for (auto [index, field] : {std::pair{3, &s.MaxDisplay}, std::pair{4, &s.SoundOff}}) {
        if (auto f = parseFlag(lines[index]))
            *field = *f;
        else
            ok = false;
    }
    take(number(5, 0, 32767), s.MaxFontSize, ok);
    return parsed;
}

void Config_Default()
{
    Settings = SettingsRecord{};
}

void Config_Check()
{
    if (QFile::exists(Config_Path()))
        return;
    Msg_Show(QStringLiteral("設定ファイルが確認できません。自動生成します。"), QStringLiteral("自動生成"));
    Config_Default();
    Config_Save();
}

bool Config_Save()
{
    if (File_SaveAtomically(Config_Path(), Config_Format(Settings)))
        return true;
    Msg_Fail(QStringLiteral("設定ファイルを保存できませんでした。\n") + Config_Path(), QStringLiteral("保存報告"));
    return false;
}

void Config_Load()
{
    QFile file(Config_Path());
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing could be read at all (a folder in the file's place, no
        // permission): all the defaults, and the file left as it is.
        Settings = SettingsRecord{};
        Msg_Fail(QStringLiteral("設定ファイルを読み込めなかったため、既定値を使用します。\n") + Config_Path(),
                 QStringLiteral("確認"));
        return;
    }
    // Six short lines; anything far larger is not a settings file.
    const ConfigParsed parsed = Config_Parse(file.read(4096));
    file.close();
    Settings = parsed.settings;
    if (!parsed.complete)
        Msg_Show(QStringLiteral("設定ファイルの一部が読み込めなかったため、既定値を使用しました。"),
                 QStringLiteral("確認"));
}

void Config_Apply(const QString& screenName)
{
    // The first exact match decides; anything else is the full-screen display.
    ScreenId id = ScreenId::Form7;
    for (ScreenId main : {ScreenId::Form1, ScreenId::Form2, ScreenId::Form3})
        if (screenName == Screen_IdName(main)) {
            id = main;
            break;
        }
    auto* screen = dynamic_cast<SettingsScreen*>(Screen_Slot(id));
    if (!screen)
        return;
    // The selection screen has no number label; the display has no menu.
    if (id != ScreenId::Form2)
        screen->Settings_ShowColours(Settings.PlusColor, Settings.BackgroundColor);
    if (id != ScreenId::Form7)
        screen->Settings_ShowChecks(Flag_IsTrue(Settings.MaxDisplay), Flag_IsTrue(Settings.SoundOff));
}

void Config_AskSave()
{
    // Where nothing can be kept the player heard so at start-up; a question
    // whose Yes saves nowhere would only mislead.
    if (!Flag_IsTrue(Module1::ConfigChanged) || !Module1::FilesKept)
        return;
    if (Msg_Ask(QStringLiteral("設定が変更されています。保存しますか？"), QStringLiteral("確認"))) {
        if (Config_Save())
            Msg_Show(QStringLiteral("保存しました。"), QStringLiteral("保存報告"));
    } else {
        Msg_Show(QStringLiteral("保存しませんでした。"), QStringLiteral("キャンセル報告"));
    }
}
