/*
 * Turns text into numbers with differing strictness, and numbers into text. Num_Leading and
 * Num_Answer share readDecimal, which reports how many characters it consumed: the first accepts a
 * number at the start, the second requires that count to cover the whole trimmed text. Num_Strict
 * does its own digit scan and takes neither fractions nor full-width forms.
 */
#include "core/numtext.h"

#include <cmath>
#include <limits>

double Num_RoundEven(double value)
{
    // The default floating-point environment rounds to nearest, ties to even.
    return std::nearbyint(value);
}

namespace {

// The ideographic space matters to Num_Leading, which does not fold its text first.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// Reads [sign] digits [. digits] at pos; returns the characters consumed
// (0 when no digit was found) and the value.
qsizetype readDecimal(const QString& s, qsizetype pos, double* value, bool allowSign)
{
    const qsizetype start = pos;
    bool negative = false;
    if (allowSign && pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
        negative = s[pos] == u'-';
        ++pos;
    }
    QString digits;
    bool seenDigit = false;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        digits += s[pos++];
        seenDigit = true;
    }
    if (pos < s.size() && s[pos] == u'.') {
        // A second index looks past the point, and pos moves only if a digit stands on either
        // side. So "5." and ".5" are consumed whole, while a lone "." consumes nothing.
        qsizetype p = pos + 1;
        QString frac;
        while (p < s.size() && s[p] >= u'0' && s[p] <= u'9')
            frac += s[p++];
        if (seenDigit || !frac.isEmpty()) {
            digits += u'.' + frac;
            seenDigit = true;
            pos = p;
        }
    }
    // A sign without digits also counts as nothing consumed, and *value stays untouched.
    if (!seenDigit)
        return 0;
    const double v = digits.toDouble();
    *value = negative ? -v : v;
    return pos - start;
}

// Full-width forms an input method may produce, folded to ASCII. A Japanese
// input method in kana mode types the long-vowel mark for the minus key.
QString foldWidth(const QString& text)
{
    QString out;
    // Each character folds to exactly one, so the length does not change.
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            out += QChar(char16_t(u - 0xFF10 + '0'));
        else if (u == 0xFF0B)
            out += u'+';
        else if (u == 0xFF0D || u == 0x2212 || u == 0x30FC)
            out += u'-';
        else if (u == 0xFF0E)
            out += u'.';
        else if (u == 0x3000)
            out += u' ';
        else
            out += c;
    }
    return out;
}

} // namespace

double Num_Leading(const QString& text)
{
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    double value = 0;
    return readDecimal(text, pos, &value, true) ? value : 0.0;
}

std::optional<qint32> Num_Answer(const QString& text)
{
    const QString s = foldWidth(text);
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    const QString core = s.mid(begin, end - begin);
    double value = 0;
    // "12abc" consumes 2 of 5 characters and is refused. A lone "-" consumes 0 of 1, and since
    // core is not empty, 0 can never pass as a match.
    if (readDecimal(core, 0, &value, true) != core.size())
        return std::nullopt;
    const double r = Num_RoundEven(value);
    // Tested after rounding and before the cast, which is undefined for a value out of range:
    // 2147483647.4 rounds down and passes, 2147483647.5 rounds to 2147483648 and is refused.
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(r);
}

QString Num_Text(qint64 value)
{
    return QString::number(value);
}

std::optional<qint64> Num_Strict(const QString& text, qint64 low, qint64 high)
{
    const QString core = text.trimmed();
    if (core.isEmpty())
        return std::nullopt;
    qsizetype pos = 0;
    if (core[0] == u'-' || core[0] == u'+')
        ++pos;
    if (pos == core.size())
        return std::nullopt;
    for (qsizetype i = pos; i < core.size(); ++i)
        if (core[i] < u'0' || core[i] > u'9')
            return std::nullopt;
    bool ok = false;
    // Digits too many for 64 bits clear ok, so the range test alone would not be enough.
    const qint64 v = core.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}
