#pragma once
// The few exact ways this program turns numbers into text and back. Every
// conversion goes through here so that a chooser, the answer box, the
// ranking and the settings file all agree on what a number is.
#include <QString>
#include <optional>

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
double Num_RoundEven(double value);

// The number a text starts with: leading blanks skipped, an optional sign,
// digits with an optional fraction. A text that does not start with a number
// gives 0 ("12abc" -> 12, "abc" -> 0, "" -> 0, " -3.5" -> -3.5).
double Num_Leading(const QString& text);

// The answer box's test: the whole text, blanks allowed at either end, must be
// a plain decimal with an optional sign and an optional fraction. Full-width
// digits and signs from a Japanese input method count as their ASCII forms,
// and so does the long-vowel mark "ー" that kana mode types for minus.
// The value is rounded halves to even; a value outside 32 bits is not numeric.
std::optional<qint32> Num_Answer(const QString& text);

// Plain decimal: a leading minus for negatives, nothing for positives, no
// grouping.
QString Num_Text(qint64 value);

// A whole number in [low, high] from a text that holds only that number
// (blanks around it allowed); nullopt for anything else.
std::optional<qint64> Num_Strict(const QString& text, qint64 low, qint64 high);
