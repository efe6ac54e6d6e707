#pragma once
// The biological sheet: its grid, with the taxonomy rows offering the classes,
// orders, families and species under the level picked above, from the plant
// or the animal tree as the type row says.

#include "data/MediaRecords.h"
#include "editors/sample/TaxonPicks.h"
#include "editors/sample/forms/MediaSheetPage.h"

namespace tavo {

class BiologicalPage final : public MediaSheetPage<SAMPLESPACE::SBiologicalData> {
    Q_OBJECT
public:
    explicit BiologicalPage(QWidget* parent = nullptr);

    void fillDropDowns(const TAVOLists& lists) override;

protected:
    void fillMore(const SAMPLESPACE::SBiologicalData& r) override;
    QString gatherMore(SAMPLESPACE::SBiologicalData& r) override;

private:
    void edited(int row, int column);
    media::SpeciesPath path() const;
    const TAnimalSpecies& tree() const;
    // Gives the four taxonomy rows the choices under the names above them.
    void offerSpecies();

    TAnimalSpecies m_plants;
    TAnimalSpecies m_animals;
    int m_typeRow = -1;
    // Whether the page shows a stored record (not a new sample's).
    bool m_filled = false;
    int m_speciesRows[4] = {-1, -1, -1, -1};
};

}  // namespace tavo
