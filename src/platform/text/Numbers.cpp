#include "platform/text/Numbers.h"

#include "platform/text/OutsideText.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

// A finite, non-zero value laid out as FloatToStr lays it out, from its
// significant digits as to_chars writes them in scientific form.
std::string laidOut(double value, const char* first, const char* last)
{
    const std::string_view s(first, std::size_t(last - first));
    const std::size_t e = s.find('e');
    std::string_view mant = s.substr(0, e);
    int exp = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    const bool neg = !mant.empty() && mant.front() == '-';
    if (neg) mant.remove_prefix(1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    const double mag = std::fabs(value);
    if (exp < 15 && mag >= 0.00001 - 1e-20) {
        if (exp >= 0) {
            std::string intPart = digits.substr(0, std::min(digits.size(), std::size_t(exp + 1)));
            intPart.resize(std::size_t(exp + 1), '0');
            out += intPart;
            if (digits.size() > std::size_t(exp + 1)) out += '.' + digits.substr(std::size_t(exp + 1));
        } else {
            out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'E' + std::to_string(exp);
    }
    return out;
}

}  // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0.0) return "0";
    // d.dddddddddddddde±xx: 15 significant digits, "." in every locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    return QString::fromStdString(laidOut(value, buf, res.ptr));
}

std::string exactFloatText(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    // The fewest digits that read back to this very double (at most 17).
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return laidOut(value, buf, res.ptr);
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

bool isDigit(QChar c) { return c >= '0' && c <= '9'; }

// Blanks that a locale may group digits with: a text typed with any of them
// groups as the locale does.
bool isBlankMark(QChar c) { return c == ' ' || c == QChar(0xA0) || c == QChar(0x202F) || c == QChar(0x2009); }

// Apostrophes that a locale may group digits with: a keyboard types "'"
// where the locale writes U+2019 ("1'500" under de_CH).
bool isApostropheMark(QChar c) { return c == '\'' || c == QChar(0x2019); }

bool sameMark(QChar c, QChar mark)
{
    return c == mark || (isBlankMark(mark) && isBlankMark(c)) || (isApostropheMark(mark) && isApostropheMark(c));
}

// How a locale groups the digits of a whole part: the last group holds
// Primary digits, those before it Secondary ("12,34,567" under en_IN: 3 and
// 2), and the first group up to First digits (a locale that leaves a short
// first group unmarked writes "1234 567": 4).
struct Grouping {
    int Primary = 3;
    int Secondary = 3;
    int First = 3;
    bool operator==(const Grouping&) const = default;
};

// The digits of a number's text (no sign, no exponent) read with dec as its
// decimal mark and grp as the mark between its groups (a null QChar: none)
// as grouping says, as "1234.5"; nullopt when the text cannot be read so.
std::optional<QByteArray> digitsRead(const QString& text, QChar dec, QChar grp, const Grouping& grouping = {})
{
    QString whole = text, fraction;
    bool hasFraction = false;
    if (!dec.isNull()) {
        const qsizetype at = text.indexOf(dec);
        if (at < 0 || text.indexOf(dec, at + 1) >= 0) return std::nullopt;
        whole = text.left(at);
        fraction = text.mid(at + 1);
        hasFraction = true;
    }
    QByteArray out;
    for (QChar c : fraction)
        if (!isDigit(c)) return std::nullopt;
    QList<int> groups{0};
    for (QChar c : whole) {
        if (isDigit(c)) {
            out += char(c.unicode());
            ++groups.last();
        } else if (!grp.isNull() && sameMark(c, grp)) {
            groups << 0;
        } else {
            return std::nullopt;
        }
    }
    if (groups.size() > 1) {
        // Grouped: a first group of one digit or more (no leading zero),
        // then groups of the locale's sizes.
        if (groups.first() < 1 || groups.first() > grouping.First || out.startsWith('0')) return std::nullopt;
        for (qsizetype i = 1; i + 1 < groups.size(); ++i)
            if (groups[i] != grouping.Secondary) return std::nullopt;
        if (groups.last() != grouping.Primary) return std::nullopt;
    }
    if (out.isEmpty() && fraction.isEmpty()) return std::nullopt;
    if (out.isEmpty()) out = "0";
    if (hasFraction && !fraction.isEmpty()) out += '.' + fraction.toLatin1();
    return out;
}

// A plain number text ("-1234.5e3") as a double; TooLarge beyond the
// largest, TooSmall for a fraction nearer to zero than any double but 0.
NumberReading::Outcome valueOf(const QByteArray& plain, double& value)
{
    const char* first = plain.constData();
    const char* last = first + plain.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last) return NumberReading::Outcome::Number;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the largest double, or a fraction too small to hold: never
        // stored as 0 or as an infinity.
        bool ok = false;
        const double v = QLocale::c().toDouble(QString::fromLatin1(plain), &ok);
        if (std::isinf(v)) return NumberReading::Outcome::TooLarge;
        if (v == 0) return NumberReading::Outcome::TooSmall;
        value = v;
        return NumberReading::Outcome::Number;
    }
    return NumberReading::Outcome::NotANumber;
}

// Marks that give text its direction and no meaning: a locale writes them
// around a sign ("\u061C-" under ar_EG), and a paste may bring them anywhere.
bool isDirectionMark(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// A text as the reader takes it: direction marks dropped, every decimal
// digit of any script as its ASCII digit ("١٢" is "12"), the minus sign
// U+2212 as "-".
QString plainDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isDirectionMark(c)) continue;
        if (c == 0x2212) {
            out += '-';
        } else if (c > '9' && QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0) {
            out += QChar('0' + QChar::digitValue(c));
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

// How the locale groups the whole part of the numbers it writes, learnt from
// the locale itself, once per locale and thread.
Grouping groupingOf(const QLocale& locale)
{
    thread_local QHash<QString, Grouping> known;
    const QString key = locale.name() + '|' + locale.groupSeparator();
    if (const auto it = known.constFind(key); it != known.cend()) return *it;
    Grouping g;
    const QString mark = locale.groupSeparator();
    if (mark.size() == 1) {
        bool first = true;
        g.First = 1;
        for (qint64 v = 1234567890123456LL; v >= 1000; v /= 10) {
            QList<int> sizes{0};
            for (const QChar c : plainDigits(locale.toString(v))) {
                if (isDigit(c)) ++sizes.last();
                else if (c == mark[0]) sizes << 0;
            }
            if (sizes.size() < 2) continue;
            if (first) {
                g.Primary = sizes.last();
                g.Secondary = sizes.size() > 2 ? sizes[sizes.size() - 2] : sizes.last();
                first = false;
            }
            g.First = std::max(g.First, int(sizes.first()));
        }
        g.First = std::max(g.First, g.Secondary);
    }
    known.insert(key, g);
    return g;
}

// The reading of a text, with the plain digits of the reading taken
// ("-1234.5e3"), from which a whole number is told without a double.
NumberReading readingOf(const QString& text, const QLocale& locale, QByteArray* plain)
{
    using Outcome = NumberReading::Outcome;
    NumberReading out;
    QString t = plainDigits(text).trimmed();
    if (t.isEmpty()) {
        out.Result = Outcome::Empty;
        return out;
    }
    QByteArray sign;
    const QString minus = plainDigits(locale.negativeSign());
    const QString plus = plainDigits(locale.positiveSign());
    if (!minus.isEmpty() && t.startsWith(minus)) {
        sign = "-";
        t = t.mid(minus.size());
    } else if (t.startsWith('-')) {
        sign = "-";
        t = t.mid(1);
    } else if (!plus.isEmpty() && t.startsWith(plus)) {
        t = t.mid(plus.size());
    } else if (t.startsWith('+')) {
        t = t.mid(1);
    }
    // An exponent: "e", "E" or the locale's own mark ("×10^", "اس"), an
    // optional sign and digits.
    const QString exponentMark = plainDigits(locale.exponential());
    if (!exponentMark.isEmpty() && exponentMark.compare("e", Qt::CaseInsensitive) != 0)
        t.replace(exponentMark, "e", Qt::CaseInsensitive);
    QByteArray exponent;
    qsizetype e = t.indexOf('e');
    if (e < 0) e = t.indexOf('E');
    if (e >= 0) {
        QString x = t.mid(e + 1);
        t = t.left(e);
        if (x.startsWith('+') || x.startsWith('-')) {
            exponent = x.left(1).toLatin1();
            x = x.mid(1);
        }
        if (x.isEmpty()) return out;
        for (QChar c : x)
            if (!isDigit(c)) return out;
        exponent = "e" + exponent + x.toLatin1();
    }
    const QString decimals = plainDigits(locale.decimalPoint());
    const QString groupings = plainDigits(locale.groupSeparator());
    const QChar localDec = decimals.size() == 1 ? decimals[0] : QChar('.');
    const QChar localGrp = groupings.size() == 1 ? groupings[0] : QChar();
    const Grouping localGrouping = groupingOf(locale);
    // Every way of reading the marks: no decimal mark, "." or "," (and the
    // locale's own, "٫" under ar_EG); grouping with none, the other of the
    // two, or the locale's own grouping mark, in groups of three or as the
    // locale groups.
    struct Way {
        double value;
        bool local;
        QByteArray plain;
    };
    std::vector<Way> ways;
    bool tooLarge = false, tooSmall = false;
    std::vector<QChar> decimalMarks{QChar(), QChar('.'), QChar(',')};
    if (localDec != '.' && localDec != ',') decimalMarks.push_back(localDec);
    for (const QChar dec : decimalMarks) {
        for (const QChar grp : {QChar(), QChar('.'), QChar(','), localGrp}) {
            if (!grp.isNull() && grp == dec) continue;
            const bool local = (dec.isNull() || dec == localDec) && (grp.isNull() || sameMark(grp, localGrp));
            std::optional<QByteArray> digits = digitsRead(t, dec, grp);
            if (!digits && local && !grp.isNull() && !(localGrouping == Grouping{}))
                digits = digitsRead(t, dec, grp, localGrouping);
            if (!digits) continue;
            double v = 0;
            const QByteArray read = sign + *digits + exponent;
            const Outcome o = valueOf(read, v);
            if (o == Outcome::TooLarge) tooLarge = true;
            if (o == Outcome::TooSmall) tooSmall = true;
            if (o != Outcome::Number) continue;
            ways.push_back({v, local, read});
        }
    }
    if (ways.empty()) {
        out.Result = tooLarge ? Outcome::TooLarge : (tooSmall ? Outcome::TooSmall : Outcome::NotANumber);
        return out;
    }
    // One number whichever way: that number. Two: the locale's reading, when
    // it has one.
    std::vector<double> values, localValues;
    for (const Way& w : ways) {
        if (std::find(values.begin(), values.end(), w.value) == values.end()) values.push_back(w.value);
        if (w.local && std::find(localValues.begin(), localValues.end(), w.value) == localValues.end())
            localValues.push_back(w.value);
    }
    if (values.size() == 1 || localValues.size() == 1) {
        out.Result = Outcome::Number;
        out.Value = values.size() == 1 ? values.front() : localValues.front();
        if (plain) {
            // The digits of the reading taken, the locale's first.
            plain->clear();
            for (const Way& w : ways)
                if (w.value == out.Value && (w.local || plain->isEmpty())) {
                    *plain = w.plain;
                    if (w.local) break;
                }
        }
        return out;
    }
    out.Result = Outcome::TwoWays;
    out.Value = values[0];
    out.Other = values[1];
    return out;
}

// What the plain digits of a reading ("-1234.000") hold as a whole number,
// told from the digits themselves: a fraction however small, or an
// exponent, is none.
struct Whole {
    enum class Kind { Number, Fraction, Exponent } kind = Kind::Fraction;
    long long value = 0;  // clamped to +-10^18 beyond it
};

Whole wholeOf(const QByteArray& plain)
{
    Whole out;
    QByteArray t = plain;
    const bool negative = t.startsWith('-');
    if (negative) t = t.mid(1);
    if (t.contains('e') || t.contains('E')) {
        out.kind = Whole::Kind::Exponent;
        return out;
    }
    const qsizetype dot = t.indexOf('.');
    if (dot >= 0) {
        for (const char c : t.mid(dot + 1))
            if (c != '0') return out;  // a fraction
        t = t.left(dot);
    }
    while (t.size() > 1 && t.startsWith('0')) t = t.mid(1);
    long long v = 0;
    if (t.size() > 18) {
        v = 1000000000000000000LL;
    } else {
        for (const char c : t) v = v * 10 + (c - '0');
    }
    out.kind = Whole::Kind::Number;
    out.value = negative ? -v : v;
    return out;
}

}  // namespace

NumberReading readNumberText(const QString& text, const QLocale& locale) { return readingOf(text, locale, nullptr); }

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    const NumberReading r = readNumberText(text, locale);
    if (!r || !std::isfinite(r.Value)) return std::nullopt;
    return r.Value;
}

std::optional<int> readWholeNumber(const QString& text, const QLocale& locale)
{
    QByteArray plain;
    const NumberReading r = readingOf(text, locale, &plain);
    if (!r) return std::nullopt;
    const Whole w = wholeOf(plain);
    if (w.kind != Whole::Kind::Number || w.value < std::numeric_limits<int>::min() ||
        w.value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(w.value);
}

std::optional<int> readWholeNumberIn(const QString& text, int minimum, int maximum, const QLocale& locale)
{
    const std::optional<int> v = readWholeNumber(text, locale);
    if (!v || *v < minimum || *v > maximum) return std::nullopt;
    return v;
}

QString wholeNumberRangeText(int minimum, int maximum)
{
    if (minimum == std::numeric_limits<int>::min() && maximum == std::numeric_limits<int>::max()) return {};
    const QLocale locale;
    return QString("from %1 to %2").arg(locale.toString(minimum), locale.toString(maximum));
}

QString refusedWholeNumberText(const QString& fieldName, const QString& text, int minimum, int maximum,
                               bool mayBeEmpty)
{
    using Outcome = NumberReading::Outcome;
    const QString shown = quotedOutsideText(text.trimmed(), 40);
    const QString range = wholeNumberRangeText(minimum, maximum);
    const QString wanted = range.isEmpty() ? QString("a whole number") : "a whole number " + range;
    const QString orEmpty = mayBeEmpty ? ", or leave it empty." : ".";
    QByteArray plain;
    const NumberReading r = readingOf(text, QLocale(), &plain);
    switch (r.Result) {
    case Outcome::Empty:
        if (mayBeEmpty) return {};
        return QString("\"%1\" is empty. Enter %2 in it.").arg(fieldName, wanted);
    case Outcome::TwoWays:
        return QString("\"%1\" could mean two numbers, %2 or %3. Enter the one meant in \"%4\" without grouping "
                       "marks%5")
            .arg(shown, shownNumberText(r.Value), shownNumberText(r.Other), fieldName, orEmpty);
    case Outcome::TooLarge:
        return QString("\"%1\" is too large to be held as a number. Enter %2 in \"%3\"%4")
            .arg(shown, wanted, fieldName, orEmpty);
    case Outcome::NotANumber:
        return QString("\"%1\" is not a number. Enter %2 in \"%3\"%4").arg(shown, wanted, fieldName, orEmpty);
    case Outcome::TooSmall:
    case Outcome::Number: break;
    }
    const Whole whole = r.Result == Outcome::Number ? wholeOf(plain) : Whole{};
    if (whole.kind != Whole::Kind::Number)
        return QString("\"%1\" is not a whole number. Enter %2 in \"%3\"%4").arg(shown, wanted, fieldName, orEmpty);
    if (whole.value < minimum || whole.value > maximum) {
        const QLocale locale;
        return QString("\"%1\" is too %2. Enter a whole number from %3 to %4 in \"%5\"%6")
            .arg(shown, whole.value > maximum ? "large" : "small", locale.toString(minimum), locale.toString(maximum),
                 fieldName, orEmpty);
    }
    return {};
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
    const NumberReading r = readNumberText(text);
    const QString examples = QString("(such as %1 or %2)").arg(shownNumberText(12.5), QLocale().toString(1500.25, 'f', 2));
    if (r.Result == NumberReading::Outcome::Empty)
        return QString("\"%1\" is empty. Enter a number in it %2.").arg(fieldName, examples);
    if (r.Result == NumberReading::Outcome::TooSmall)
        return QString("\"%1\" is too near to zero to be held as a number. Enter 0 or a larger number in \"%2\"%3")
            .arg(shown, fieldName, orEmpty);
    if (r.Result == NumberReading::Outcome::TooLarge || floatTooLarge(text))
        return QString("\"%1\" is too large to be held as a number. Enter a smaller number in \"%2\"%3")
            .arg(shown, fieldName, orEmpty);
    if (r.Result == NumberReading::Outcome::TwoWays)
        return QString("\"%1\" could mean two numbers, %2 or %3. Enter the one meant in \"%4\" without grouping "
                       "marks%5")
            .arg(shown, shownNumberText(r.Value), shownNumberText(r.Other), fieldName, orEmpty);
    return QString("\"%1\" is not a number. Enter a number in \"%2\" %3%4").arg(shown, fieldName, examples, orEmpty);
}

}  // namespace tavo
