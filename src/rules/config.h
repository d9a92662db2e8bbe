#pragma once
// The settings store: the six settings in one six-line file in the player's
// folder (beside the program when it can be written), created from the defaults whenever it is missing, loaded once at
// start-up, shown on each screen as it loads, and saved only when the player
// agrees at exit.
#include "core/module1.h"

#include <QByteArray>
#include <QString>

// "Kelvora.config", and its path in the player's folder.
QString Config_FileName();
QString Config_Path();

// The file's exact bytes for a record: six CR LF-terminated lines.
QByteArray Config_Format(const SettingsRecord& settings);

// A file's content read back. Every field that is missing or does not parse
// or fit keeps its default, and `complete` says whether that happened.
struct ConfigParsed {
    SettingsRecord settings;
    bool complete = true;
};
ConfigParsed Config_Parse(const QByteArray& content);

void Config_Default();
void Config_Check();
// Writes the record atomically; a failure is reported and returns false.
bool Config_Save();
void Config_Load();
// Shows the settings on a screen, chosen by its name ("Form1", "Form2",
// "Form3", compared exactly); any other name means the full-screen display.
// Callers pass Screen_IdName(...), never a spelt-out name.
void Config_Apply(const QString& screenName);
void Config_AskSave();
