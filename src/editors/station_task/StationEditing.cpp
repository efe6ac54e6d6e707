#include "editors/station_task/StationEditing.h"

#include "data/Identifiers.h"
#include "data/SaveChain.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "editors/sample/SampleEditing.h"
#include "platform/text/DayNumber.h"

#include <algorithm>

namespace tavo {

const std::array<const char*, kStationInfoRows> kStationInfoHeaders = {
    "Description:",         "Required for Permit:",   "Station Type:",          "Purpose:",
    "Date Created:",        "Elevation:",             "Elevation Method:",      "Elevation Datum:",
    "Alternate X-Coordinate:", "Alternate Y-Coordinate:", "Survey Method:",      "Survey Accuracy:",
    "Survey Datum:",        "Data Source:",           "Source Scale:",          "Reference Point:",
    "Within Site Boundary:", "Station Construction:", "Station Decommissioning:", "Contractor:"};

QString stationNumberText(double value) { return QString::number(value, 'g', 15); }

QString stationDateText(double dayNumber)
{
    if (dayNumber == 0) return {};
    return dateOfDayNumber(dayNumber).toString(Qt::ISODate);
}

static QString yesNo(bool v) { return v ? "Yes" : "No"; }

StationInfoTexts stationInfoTexts(const SAMPLESPACE::TStationData& d, const TLaboratories& contractors)
{
    StationInfoTexts t;
    t[kInfoDescription] = d.Description;
    t[kInfoPermit] = yesNo(d.PermitRequired);
    t[kInfoType] = d.Type;
    t[kInfoPurpose] = d.Purpose;
    t[kInfoDateCreated] = stationDateText(d.DateCreated);
    t[kInfoElevation] = stationNumberText(d.Elevation);
    t[kInfoElevMethod] = d.ElevMethod;
    t[kInfoElevDatum] = d.ElevDatum;
    t[kInfoAltX] = stationNumberText(d.AltXCoord);
    t[kInfoAltY] = stationNumberText(d.AltYCoord);
    t[kInfoSurveyMethod] = d.SurveyMethod;
    t[kInfoAccuracy] = stationNumberText(d.HorzAccuracy);
    t[kInfoSurveyDatum] = d.HorzDatum;
    t[kInfoDataSource] = d.DataSource;
    t[kInfoSourceScale] = d.SourceScale;
    t[kInfoReferencePoint] = d.ReferencePoint;
    t[kInfoWithinBoundary] = yesNo(d.WithinBoundary);
    t[kInfoConstruction] = d.Construction;
    t[kInfoDecommissioning] = d.Decommissioning;
    for (const SCompanies& c : contractors)
        if (c.CompanyID == d.ContractorID) {
            t[kInfoContractor] = c.CompanyName;
            break;
        }
    return t;
}

std::optional<double> readCoordinate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) return 0.0;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

StationGatherResult gatherStationInfo(const StationInfoTexts& t, const TLaboratories& contractors,
                                      SAMPLESPACE::TStationData& data)
{
    SAMPLESPACE::TStationData d = data;
    const auto number = [&](int row, double& out) {
        const std::optional<double> v = readCoordinate(t[size_t(row)]);
        if (v) out = *v;
        return v.has_value();
    };
    for (const auto& [row, field] : {std::pair{int(kInfoElevation), &d.Elevation},
                                     std::pair{int(kInfoAltX), &d.AltXCoord}, std::pair{int(kInfoAltY), &d.AltYCoord},
                                     std::pair{int(kInfoAccuracy), &d.HorzAccuracy}})
        if (!number(row, *field))
            return {false, "'" + t[size_t(row)] + "' is not a valid number (" +
                               QString(kStationInfoHeaders[size_t(row)]).chopped(1) + ")."};
    const QString date = t[kInfoDateCreated].trimmed();
    if (date.isEmpty()) d.DateCreated = 0;
    else {
        const QDate parsed = QDate::fromString(date, Qt::ISODate);
        if (!parsed.isValid()) return {false, "'" + date + "' is not a valid date (Date Created)."};
        // A date that is the one shown keeps the stored time of day.
        if (stationDateText(data.DateCreated) != date) d.DateCreated = toDayNumber(parsed);
    }
    d.Description = t[kInfoDescription];
    d.PermitRequired = t[kInfoPermit] == "Yes";
    d.Type = t[kInfoType];
    d.Purpose = t[kInfoPurpose];
    d.ElevMethod = t[kInfoElevMethod];
    d.ElevDatum = t[kInfoElevDatum];
    d.SurveyMethod = t[kInfoSurveyMethod];
    d.HorzDatum = t[kInfoSurveyDatum];
    d.DataSource = t[kInfoDataSource];
    d.SourceScale = t[kInfoSourceScale];
    d.ReferencePoint = t[kInfoReferencePoint];
    d.WithinBoundary = t[kInfoWithinBoundary] == "Yes";
    d.Construction = t[kInfoConstruction];
    d.Decommissioning = t[kInfoDecommissioning];
    const QString contractor = t[kInfoContractor];
    int id = 0;
    for (const SCompanies& c : contractors)
        if (c.CompanyID == data.ContractorID && c.CompanyName == contractor) id = c.CompanyID;
    if (id == 0)
        for (const SCompanies& c : contractors)
            if (c.CompanyName == contractor && !contractor.isEmpty()) {
                id = c.CompanyID;
                break;
            }
    d.ContractorID = id;
    data = std::move(d);
    return {true, {}};
}

QString newStationID(int personnelID, const StationList& stations)
{
    std::vector<QString> ids;
    ids.reserve(size_t(stations.GetCount()));
    for (int i = 0; i < stations.GetCount(); ++i) ids.push_back(stations.GetStation(i)->GetStationID());
    return nextRecordID(personnelID, ids);
}

StationSampleDefaults sampleDefaultsFromStation(const SAMPLESPACE::TStationData& d, const TLaboratories& labs)
{
    StationSampleDefaults s;
    s.StationID = d.StationID;
    s.XCoord = d.XCoord;
    s.YCoord = d.YCoord;
    s.MediaType = d.MediaType;
    s.SubMediaType = d.SubMediaType;
    s.Methodology = d.Methodology;
    s.Variances = d.Variances;
    s.CaptureMethod = d.CaptureMethod;
    for (size_t i = 0; i < labs.size(); ++i)
        if (d.LabID != 0 && labs[i].CompanyID == d.LabID) {
            s.LabIndex = int(i);
            break;
        }
    for (const SAMPLESPACE::SPersonnel& p : d.Personnel) {
        if (p.FirstName.isEmpty() && p.LastName.isEmpty()) continue;
        SPersonnel person;
        person.PersonnelID = p.ID;
        person.FirstName = p.FirstName;
        person.LastName = p.LastName;
        s.Personnel.push_back(person);
    }
    s.AccessRights = d.AccessRights;
    s.Requests = d.Parameters;
    return s;
}

std::vector<QString> listedSampleUSIDs(const SAMPLESPACE::TStationData& data, const SampleList& samples)
{
    std::vector<QString> out;
    for (const QString& usid : data.USIDs)
        if (samples.FindSample(usid) && std::find(out.begin(), out.end(), usid) == out.end()) out.push_back(usid);
    return out;
}

bool addUSID(std::vector<QString>& usids, const QString& usid)
{
    if (usid.isEmpty() || std::find(usids.begin(), usids.end(), usid) != usids.end()) return false;
    usids.push_back(usid);
    return true;
}

bool removeUSID(std::vector<QString>& usids, const QString& usid)
{
    const auto it = std::find(usids.begin(), usids.end(), usid);
    if (it == usids.end()) return false;
    usids.erase(it);
    return true;
}

LinkQuestion linkQuestion(const QString& sampleStationID, const QString& stationID)
{
    if (sampleStationID.isEmpty() || sampleStationID == "0" || sampleStationID == stationID) return LinkQuestion::None;
    return LinkQuestion::MoveFromOtherStation;
}

QString stationMailBody(const QString& projectID, const SAMPLESPACE::TStationData& data)
{
    QString b = "The following station has been collected and is attached to this email:\n";
    b += "\n   Project ID: " + projectID;
    b += "\n   Station Name: " + data.Name;
    b += "\n   Station Type: " + data.Type;
    b += "\n   Date Created: " + shortDateText(data.DateCreated);
    b += "\n\n\nThis message contains confidential information intended for a specific individual and purpose. ";
    b += "If you are not the intended recipient, you should delete this message and are hereby notified that any "
         "disclosure, ";
    b += "copying, or distribution of this message, or the taking of any action based on it, is strictly prohibited.";
    return b;
}

const SCompanies* selectedLaboratory(const TLaboratories& laboratories, int labIndex)
{
    if (labIndex < 0 || labIndex >= static_cast<int>(laboratories.size()))
        return nullptr;
    return &laboratories[static_cast<std::size_t>(labIndex)];
}

QString stationPersonnelText(const std::vector<StationPersonRow>& people)
{
    QStringList names;
    for (const auto& p : people)
        names << p.FirstName + ' ' + p.LastName;
    return names.join(", ");
}

StationDocumentInput stationDocumentInput(const QString& stationName, const QString& mediaText,
                                          const QString& subMediaText,
                                          const std::vector<StationPersonRow>& people,
                                          const QStringList& sampleNumbers, bool samplesEnabled,
                                          const TLaboratories& laboratories, int labIndex)
{
    StationDocumentInput in;
    in.MediaText = mediaText;
    in.SubMediaText = subMediaText;
    in.PersonnelText = stationPersonnelText(people);
    in.StationNames = {stationName};
    if (samplesEnabled)
        in.ExistingSamples = sampleNumbers;
    if (const SCompanies* lab = selectedLaboratory(laboratories, labIndex)) {
        in.LabID = lab->CompanyID;
        in.LabName = lab->CompanyName;
    }
    return in;
}

StationSampleNaming readBackSampleNaming(const StationSampleNaming& old, bool includeExisting,
                                         bool addStationName, bool incrementAcross, int samplesPerStation,
                                         const QString& startText, const QString& prefix)
{
    StationSampleNaming n = old;
    n.IncludeExistingSamples = includeExisting;
    n.AddStationName = addStationName;
    n.IncrementAcrossStations = incrementAcross;
    n.SamplesPerStation = samplesPerStation;
    bool ok = false;
    const int start = startText.trimmed().toInt(&ok);
    if (ok) {
        n.StartingSampleNumber = start;
        n.SamplePrefix = prefix;
    }
    return n;
}

}  // namespace tavo



namespace tavo {

bool relinkStoredSample(db::Connection& c, const QString& usid, const QString& stationID, const QString& fromStationID)
{
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] {
        c.execute("UPDATE \"TA_Sample\" SET \"StationID\" = ?1 WHERE \"USID\" = ?2", {stationID, usid});
    }}};
    if (linkQuestion(fromStationID, stationID) == LinkQuestion::MoveFromOtherStation)
        steps.push_back({"SaveStationUSIDs()", [&] {
            c.execute("DELETE FROM \"TA_StationUSIDs\" WHERE \"StationID\" = ?1 AND \"USID\" = ?2", {fromStationID, usid});
        }});
    return store::runSaveChain(c, steps);
}

}  // namespace tavo
