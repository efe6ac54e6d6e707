#pragma once
// What the media pages share: a page over one media record of the sample with
// one main grid described by a sheet description, laid out in a scroll area
// with room to the right for lists. The fill and the gather go through the
// description; a page adds what its grid does not hold (lists, check boxes,
// selectors) in fillMore and gatherMore.

#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/SamplePage.h"

#include <QBoxLayout>

namespace tavo {

class PickedNameList;

// The scrolled body of a page: the main column (grids) and the side column.
struct PageBody {
    QVBoxLayout* Main = nullptr;
    QVBoxLayout* Side = nullptr;
};
PageBody makePageBody(QWidget* page);
// The two lists of minerals and secondary elements, both picked from the
// rock mineralogies.
PickedNameList* addNameList(QVBoxLayout* column, const char* objectName, const QString& label,
                            const QString& addHint, const QString& removeHint);

template <class R>
class MediaSheetPage : public SamplePage {
public:
    MediaSheetPage(R SAMPLESPACE::TSampleData::*member, const grid::SheetRows<R>& rows, const char* gridName,
                   QWidget* parent)
        : SamplePage(parent), m_member(member), m_rows(rows)
    {
        m_body = makePageBody(this);
        Grid = new MediaGrid(this);
        Grid->setObjectName(gridName);
        Grid->setRows(rows);
        m_body.Main->addWidget(Grid);
        connect(Grid, &MediaGrid::edited, this, [this](int, int) { emit changed(); });
    }

    MediaGrid* Grid = nullptr;

    void fillDropDowns(const TAVOLists& lists) override { setGridChoices(*Grid, m_rows, lists); }

    void fill(const SAMPLESPACE::TSampleData& data) override
    {
        fillGrid(*Grid, m_rows, data.*m_member);
        fillMore(data.*m_member);
    }

    QString gather(SAMPLESPACE::TSampleData& data) override
    {
        R record = data.*m_member;
        QString error = gatherGrid(*Grid, m_rows, record);
        if (error.isEmpty()) error = gatherMore(record);
        if (!error.isEmpty()) return error;
        data.*m_member = std::move(record);
        return {};
    }

protected:
    virtual void fillMore(const R&) {}
    virtual QString gatherMore(R&) { return {}; }

    R SAMPLESPACE::TSampleData::*m_member;
    const grid::SheetRows<R>& m_rows;
    PageBody m_body;
};

}  // namespace tavo
