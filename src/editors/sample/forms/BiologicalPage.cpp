/*
 * Specialises the media sheet page for biological records. The type row and the four taxonomy rows
 * are located by caption, and fillDropDowns keeps the plant and animal trees. After each fill or
 * value edit, every taxonomy row has its combo choices rebuilt from the names currently in the
 * grid. Until fillDropDowns runs, both trees are empty and no choices are offered.
 */
#include "editors/sample/forms/BiologicalPage.h"

#include "editors/sample/MediaSheetRows.h"
#include "lists/TAVOLists.h"

namespace tavo {

using namespace SAMPLESPACE;

BiologicalPage::BiologicalPage(QWidget* parent)
    : MediaSheetPage(&TSampleData::Biological, media::biologicalRows(), "BioGrid", parent)
{
    m_typeRow = grid::sheetRowOf(m_rows, media::kBioType);
    for (int level = 0; level < 4; ++level) m_speciesRows[level] = grid::sheetRowOf(m_rows, media::kSpeciesCaptions[level]);
    m_body.Main->addStretch();
    connect(Grid, &MediaGrid::edited, this, [this](int row, int column) { edited(row, column); });
}

void BiologicalPage::fillDropDowns(const TAVOLists& lists)
{
    MediaSheetPage::fillDropDowns(lists);
    m_plants = lists.PlantSpecies;
    m_animals = lists.AnimalSpecies;
    // Choices are rebuilt as soon as the trees arrive, against whatever the grid holds now.
    offerSpecies();
}

const TAnimalSpecies& BiologicalPage::tree() const
{
    // Only the exact text "Plant" selects plants; any other type text, an empty one included,
    // selects animals, as speciesTreeOf does.
    return Grid->value(m_typeRow) == "Plant" ? m_plants : m_animals;
}

media::SpeciesPath BiologicalPage::path() const
{
    media::SpeciesPath p;
    for (int level = 0; level < 4; ++level) p[size_t(level)] = Grid->value(m_speciesRows[level]);
    return p;
}

void BiologicalPage::offerSpecies()
{
    MediaGrid::Filling f(*Grid);
    // The path is read once, so all four rows are offered against the same picks.
    const media::SpeciesPath p = path();
    for (int level = 0; level < 4; ++level)
        Grid->model()->setCellEditor(m_speciesRows[level], grid::kSheetValueColumn,
                                     {grid::CellKind::Combo, media::speciesChoices(tree(), p, level)});
}

void BiologicalPage::fillMore(const SBiologicalData&)
{
    m_filled = true;
    // A stored record marks the page filled, so gatherMore leaves its type as stored.
    offerSpecies();
}

QString BiologicalPage::gatherMore(SBiologicalData& r)
{
    // A new sample's type never chosen is stored as an animal; a stored
    // sample's stays as it is stored.
    if (!m_filled && !r.Type) r.Type = 1;
    return {};
}

void BiologicalPage::edited(int row, int column)
{
    if (column != grid::kSheetValueColumn) return;
    // Another tree or another name higher up: the levels below start empty,
    // so that each offers the choices under the new pick.
    int level = -1;
    // A type change keeps level -1 and clears all four taxonomy rows; a change at level 1 clears
    // levels 2 and 3; edits to other rows return untouched.
    if (row == m_typeRow) level = -1;
    else {
        for (int l = 0; l < 4; ++l)
            if (m_speciesRows[l] == row) level = l;
        if (level < 0) return;
    }
    {
        MediaGrid::Filling f(*Grid);
        for (int below = level + 1; below < 4; ++below) Grid->setValueText(m_speciesRows[below], QString());
    }
    offerSpecies();
}

}  // namespace tavo
