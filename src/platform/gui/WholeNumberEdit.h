#pragma once
// The field of every whole number a user types (counts, hours, ports,
// starting numbers): the text stays as typed, key by key, and is read only
// by the one number reader ("1.500" is 1500 under de_DE; "1,5" is refused
// as no whole number). Up and Down, Page Up and Page Down, the wheel while
// it has the focus, and the two arrows at its end step it within its range.

#include <QLineEdit>

#include <initializer_list>
#include <optional>

namespace tavo {

class WholeNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    // fieldName names the field in its refusal (its label without the colon).
    WholeNumberEdit(const QString& fieldName, int minimum, int maximum, QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    const QString& fieldName() const { return m_fieldName; }

    // Shows value in plain digits.
    void setValue(int value);
    // The whole number of the range that the text holds, as the user's
    // locale writes numbers; nothing for any other text.
    std::optional<int> value() const;
    // The words that refuse the text; empty when value() holds a number.
    QString refusal() const;
    // Steps the number by steps within the range (a text that holds none
    // steps from the nearest end of the range).
    void stepBy(int steps);

    // The first shown field of fields whose text is refused; nullptr when
    // every one holds a number.
    static WholeNumberEdit* firstRefused(std::initializer_list<WholeNumberEdit*> fields);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QString m_fieldName;
    int m_minimum;
    int m_maximum;
};

}  // namespace tavo
