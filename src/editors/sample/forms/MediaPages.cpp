#include "editors/sample/forms/MediaPages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavo {

namespace {

// A sheet whose observations are not edited here yet: it shows nothing and
// leaves the media record as it was loaded.
class PendingMediaPage final : public SamplePage {
public:
    explicit PendingMediaPage(QWidget* parent) : SamplePage(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("The field observations of this medium are kept as stored.", this));
        layout->addStretch();
    }
    void fill(const SAMPLESPACE::TSampleData&) override {}
    QString gather(SAMPLESPACE::TSampleData&) override { return {}; }
};

}  // namespace

SamplePage* createMediaPage(MediaSheet, QWidget* parent) { return new PendingMediaPage(parent); }

}  // namespace tavo
