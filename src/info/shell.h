#pragma once
// Documents and links opened with the desktop's default handler, from the
// program's folder, without waiting and without a report of their own.
#include <QString>

void Shell_Open(const QString& target);
// "READ ME.txt" beside the program.
void ReadMe_Open();
