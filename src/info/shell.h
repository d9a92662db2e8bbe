#pragma once
// Documents and links opened with the desktop's default handler, from the
// program's folder, without waiting and without a report of their own.
#include <QString>

void Shell_Open(const QString& target);
// "READ ME.txt" from its folder (Module1::ReadMeDir).
void ReadMe_Open();
