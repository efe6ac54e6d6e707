// Every number a user types goes through the one number reader: no part of
// the program takes a widget that reads or drops keys on its own. Held on
// the built program, not on its source text: the symbols it takes from the
// widget library may name no spin box, no validator and no input mask, with
// no exception; a field of whole numbers is a WholeNumberEdit.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

// What the program takes from the shared libraries, demangled.
QStringList importedSymbols()
{
    QProcess nm;
    nm.start(QStringLiteral(TAVO_NM), {"-D", "-C", "--undefined-only", QStringLiteral(TAVO_PROGRAM_FILE)});
    if (!nm.waitForFinished(120000) || nm.exitCode() != 0) return {};
    QStringList out;
    // "                 U QLineEdit::setValidator(QValidator const*)@Qt_6"
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString t = line.trimmed();
        out << (t.size() > 2 && t[1] == ' ' ? t.mid(2) : t);
    }
    return out;
}

TEST(NumberDoor, TheProgramTakesNoSpinBoxValidatorOrInputMask)
{
    const QStringList symbols = importedSymbols();
    // The list is read, and names what the program does use.
    ASSERT_TRUE(symbols.filter("QLineEdit::QLineEdit(").size() > 0) << symbols.size() << " symbols";
    ASSERT_TRUE(symbols.filter("QDateEdit::QDateEdit(").size() > 0);
    const QStringList banned = {
        // Spin boxes read their own keys; a subclass of their base would too.
        "QSpinBox::", "QDoubleSpinBox::", "QAbstractSpinBox::QAbstractSpinBox(",
        // A validator or a mask drops or rewrites keys before the reader.
        "QLineEdit::setValidator(", "QComboBox::setValidator(", "QLineEdit::setInputMask(", "QValidator::QValidator(",
        "QIntValidator::", "QDoubleValidator::", "QRegularExpressionValidator::",
        // The input dialog's number modes are spin boxes.
        "QInputDialog::getInt(", "QInputDialog::getDouble(", "QInputDialog::setIntValue(",
        "QInputDialog::setDoubleValue(", "QInputDialog::setInputMode("};
    QStringList found;
    for (const QString& symbol : symbols)
        for (const QString& b : banned)
            if (symbol.startsWith(b)) found << symbol;
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

}  // namespace
