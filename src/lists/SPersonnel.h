#pragma once
// One row of the personnel list (LKP_Personnel).

#include <QString>

namespace tavo {

struct SPersonnel {
    int PersonnelID = 0;
    QString Username;
    QString Password;  // a salted hash (crypto_pwhash_str), never the password itself
    int Type = 0;      // the access level, 0 to 3
    QString FirstName;
    QString LastName;
    QString Department;
    QString Title;
    QString Email;
    QString PhoneNumber;
    QString CellNumber;
    QString CountryCode;
    QString Office;
    QString Notes;
    QString Accreditation;
    bool operator==(const SPersonnel&) const = default;
};

}  // namespace tavo
