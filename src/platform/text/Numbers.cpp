#include "platform/text/Numbers.h"

#include "platform/text/OutsideText.h"

#include <QLocale>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavo {

std::optional<int> parseInteger(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    long long v = 0;
    for (QChar c : t) {
        int d;
        if (c >= '0' && c <= '9') d = c.unicode() - '0';
        else if (base == 16 && c.toLower() >= 'a' && c.toLower() <= 'f') d = c.toLower().unicode() - 'a' + 10;
        else return std::nullopt;
        v = v * base + d;
        if (v > 0x100000000LL) return std::nullopt;
    }
    if (neg) v = -v;
    if (base == 16 && !neg && v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL) v -= 0x100000000LL;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

int StrToIntDef(const QString& text, int def)
{
    auto v = parseInteger(text);
    return v ? *v : def;
}

QString FloatToStr(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0.0) return "0";
    // d.dddddddddddddde±xx: 15 significant digits, "." in every locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));
    const int e = s.indexOf('e');
    QString mant = s.left(e);
    const int exp = s.mid(e + 1).toInt();
    const bool neg = mant.startsWith('-');
    if (neg) mant = mant.mid(1);
    QString digits = mant;
    digits.remove('.');
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    QString out;
    const double mag = std::fabs(value);
    if (exp < 15 && mag >= 0.00001 - 1e-20) {
        if (exp >= 0) {
            QString intPart = digits.left(exp + 1);
            while (intPart.size() < exp + 1) intPart += '0';
            const QString frac = digits.mid(exp + 1);
            out = frac.isEmpty() ? intPart : intPart + '.' + frac;
        } else {
            out = "0." + QString(-exp - 1, '0') + digits;
        }
    } else {
        out = digits.left(1);
        if (digits.size() > 1) out += '.' + digits.mid(1);
        out += 'E' + QString::number(exp);
    }
    return neg ? '-' + out : out;
}

std::optional<double> parseFloat(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    t.replace(',', '.');
    const QByteArray b = t.toLatin1();
    for (char c : b)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    // from_chars reads "." whatever the process locale says.
    const char* first = b.constData();
    const char* last = first + b.size();
    // One sign at most: "+5" is read, "+-5" is not a number.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) return std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return std::nullopt;
    return v;
}

namespace {

// A number text written with "." as the screen shows it.
QString withShownSeparator(QString text)
{
    const QString separator = QLocale().decimalPoint();
    if (separator != ".") text.replace('.', separator);
    return text;
}

}  // namespace

QString shownNumberText(double value) { return withShownSeparator(FloatToStr(value)); }

QString fixedText(double value, int decimals)
{
    return withShownSeparator(QString::number(value, 'f', std::clamp(decimals, 0, kMaxDecimals)));
}

QString fixedText(std::optional<double> value, int decimals)
{
    return value ? fixedText(*value, decimals) : QString();
}

QString shortFixedText(double value, int decimals)
{
    QString t = QString::number(value, 'f', std::clamp(decimals, 0, kMaxDecimals));
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    if (t == "-0") t = "0";
    return withShownSeparator(t);
}

bool floatTooLarge(const QString& text)
{
    QString t = text.trimmed();
    t.replace(',', '.');
    if (t.isEmpty() || parseFloat(t)) return false;
    for (QChar c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    // The C locale reads the number whatever its size: an overflow is an
    // infinity, a text that is no number is not ok and not infinite.
    bool ok = false;
    return std::isinf(QLocale::c().toDouble(t, &ok));
}

bool integerTooLarge(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith('+') || t.startsWith('-')) t = t.mid(1);
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < '0' || c > '9') return false;
    return !parseInteger(text);
}

QString refusedNumberText(const QString& fieldName, const QString& text, bool mayBeEmpty)
{
    // A readable part of what was typed or pasted, its control characters
    // (a pasted line break) written out.
    const QString shown = quotedOutsideText(text.trimmed(), 40);
    const QString orEmpty = mayBeEmpty ? ", or leave it empty." : ".";
    if (floatTooLarge(text))
        return QString("\"%1\" is too large to be held as a number. Enter a smaller number in \"%2\"%3")
            .arg(shown, fieldName, orEmpty);
    return QString("\"%1\" is not a number. Enter a number in \"%2\" (\".\" or \",\" as the decimal mark)%3")
        .arg(shown, fieldName, orEmpty);
}

}  // namespace tavo
