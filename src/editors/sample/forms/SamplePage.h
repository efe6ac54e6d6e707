#pragma once
// One tab page of the sample editor. The editor keeps a copy of the sample's
// data, fills every page from it when a sample is shown, and gathers every page
// back into a copy when it saves. A page reports each user edit through
// changed(), which clears the editor's Saved flag.

#include "data/SampleData.h"

#include <QString>
#include <QWidget>

namespace tavo {

class TAVOLists;

class SamplePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~SamplePage() override = default;

    // Fills the page's drop-downs from the lookup lists (once, at first show,
    // and again after a list import).
    virtual void fillDropDowns(const TAVOLists& lists) { (void)lists; }
    // Shows the sample's values; emits nothing.
    virtual void fill(const SAMPLESPACE::TSampleData& data) = 0;
    // Writes the page's values into data. A value that cannot be stored (a
    // number cell that holds no number, say) leaves data unchanged, selects the
    // offending cell and returns the message to show; empty when all is well.
    virtual QString gather(SAMPLESPACE::TSampleData& data) = 0;
    // The media drop-down changed (a page shared by two media, surface water
    // and fluid, adapts to it); subMediaType is the solid or fluid type.
    virtual void setMediaType(const QString& mediaType, const QString& subMediaType)
    {
        (void)mediaType;
        (void)subMediaType;
    }

signals:
    void changed();
};

}  // namespace tavo
